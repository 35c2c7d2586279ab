#pragma once

#include "platform/db/Dataset.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QAbstractItemDelegate;
class QObject;

namespace hlm {

// What a grid column shows.
enum class TGridColumnKind {
    Field,       // a field of the dataset, by name
    ColourStrip, // a narrow strip painted in the colour TGrid::OnStripColour gives
    Tick,        // a check box per row kept by the grid, not in the data (by row key)
};

// How rows are gathered when a column is grouped.
enum class TGroupInterval {
    Value, // one group per shown value
    Month, // dates and date-times: one group per calendar month ("December 2026")
};

// One entry of a column's value list: the combo items of a pick list, or the
// pictures of an image list (an entry with an icon and no text shows the picture).
struct TGridValueItem {
    QString Text;
    QVariant Value;
    QIcon Icon;
};
using TGridValueList = std::function<QList<TGridValueItem>()>;

// A summary under a column (footer) or on each group row (group summary).
struct TGridSummary {
    TAggregateKind Kind = TAggregateKind::Count;
    // A number display format (see FormatNumberPattern), e.g. "0, Properties",
    // ",0 Records", "£,0"; empty: money as £, other numbers plain.
    QString Format;
    // Shown without its sign: a sum of flags kept as -1 for "set" reads as a count.
    bool Unsigned = false;
};

// The definition of one column of a TGrid. Build with the helpers below and set
// the rest by name:
//     auto c = TGridColumn::Field("gHousesAddress", "AddressStringLower", "Address");
//     c.Width = 240;
//     c.Footer = TGridSummary{TAggregateKind::Count, "0, Properties"};
struct TGridColumn {
    QString Name;      // unique in the grid; the key of the user's layout
    TGridColumnKind Kind = TGridColumnKind::Field;
    QString FieldName; // Field columns: the dataset field
    QString Caption;   // the header; also what filters and the column chooser offer
    QString Hint;      // the header's tooltip
    bool Visible = true;
    int Width = 100;   // pixels
    // The narrowest the column may become, by the user or a stored layout (0: no limit).
    int MinWidth = 0;
    // Stays at the left while the other columns scroll sideways. Frozen columns
    // come first, in their order, and the user cannot move others before them.
    bool Frozen = false;
    bool ReadOnly = false;
    // Whether the user may sort by this column from its header.
    bool Sortable = true;
    // Whether the column chooser offers the column (the key or strip columns may not).
    bool Choosable = true;
    // Long texts wrap at the column's width and their rows grow to show them
    // whole (for short lists: rows are then measured one by one).
    bool WrapText = false;

    // Editing and display.
    // A shared editor by its definition name ("OffOnCheckBox", "DatedNotesDate"...),
    // made by the factory the program registers (SetGridEditorFactory).
    QString Editor;
    // Values shown and chosen through their texts (a combo), or their pictures.
    TGridValueList Values;
    bool PicturesOnly = false;
    // A number format for the cells (FormatNumberPattern), e.g. "£,0".
    QString DisplayFormat;
    // Text shown for any value: overrides the format and the value list.
    std::function<QString(const QVariant&)> OnGetText;

    // Summaries.
    std::optional<TGridSummary> Footer;
    std::optional<TGridSummary> GroupSummary;
    TGroupInterval GroupInterval = TGroupInterval::Value;

    static TGridColumn Field(const QString& name, const QString& fieldName, const QString& caption = {})
    {
        TGridColumn c;
        c.Name = name;
        c.FieldName = fieldName;
        c.Caption = caption;
        return c;
    }
    static TGridColumn Strip(const QString& name, int width = 6)
    {
        TGridColumn c;
        c.Name = name;
        c.Kind = TGridColumnKind::ColourStrip;
        c.Width = width;
        c.Sortable = false;
        c.Choosable = false;
        return c;
    }
    static TGridColumn Tick(const QString& name, const QString& caption = {})
    {
        TGridColumn c;
        c.Name = name;
        c.Kind = TGridColumnKind::Tick;
        c.Caption = caption;
        c.Width = 24;
        c.Sortable = false;
        return c;
    }
};

// A row as the style and colour callbacks see it: values by field name, read
// without moving the dataset.
class TGridRow {
public:
    TGridRow(TDataSet& ds, int row) : m_ds(ds), m_row(row) {}
    int Row() const { return m_row; }
    // The typed value (QDate, Money, qint64, bool, QString...); invalid for an unknown field.
    QVariant Value(const QString& fieldName) const;
    QString Text(const QString& fieldName) const;

private:
    TDataSet& m_ds;
    int m_row;
};

// How a cell is drawn, as a style callback leaves it; unset parts keep the grid's.
struct TGridCellStyle {
    std::optional<QFont> Font;
    std::optional<QColor> Text;
    std::optional<QColor> Background;
    // Shorthand for a struck-out font (the "StrikeThru" style).
    bool StrikeOut = false;
    bool Bold = false;
};

// The program's shared editors for grid cells: a delegate for an editor
// definition name, owned by parent; null for a name it does not know.
using TGridEditorFactory = std::function<QAbstractItemDelegate*(const QString& editorName, QObject* parent)>;
void SetGridEditorFactory(TGridEditorFactory factory);
const TGridEditorFactory& GridEditorFactory();

} // namespace hlm
