#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>

namespace hlm::report {

// A report layout as data: paper, margins and bands of components, all lengths
// in millimetres. Written to and read from JSON, so a layout can be kept in the
// database or beside the program and changed without code.
enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

enum class ComponentKind {
    Text,        // a fixed caption
    FieldText,   // one field's value in a display format
    Memo,        // a field or text that wraps, grows its band and splits across pages
    Picture,     // an image from a field's bytes or from a file
    Line,        // from the rectangle's top-left to its bottom-right
    Rect,
    RoundRect,   // a box with rounded corners and a fill colour
    SystemValue, // page number, page N of M, the print date
    Calc,        // a count or sum over the rows of a group or of the report
};

enum class SystemValueKind { PageNumber, PageCount, PageNofM, PrintDate, PrintDateTime };
enum class CalcKind { Count, Sum };

struct TFontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const TFontSpec&) const = default;
};

struct TReportComponent {
    ComponentKind kind = ComponentKind::Text;
    QString name;     // what events are keyed by; unique within the report
    QRectF rect;      // within its band
    QString text;     // caption (Text, Memo without a field), file (Picture without a field)
    QString field;    // the field shown, summed or pictured
    QString dataSet;  // the dataset of the field; empty: the band's
    // Display format of values: "" (the field's own display text), "currency0"
    // (£, whole pounds, thousands separated), "currency2", "integer" (thousands
    // separated), "date" (dd/MM/yyyy), "datetime", "check" (a ticked box for true).
    QString displayFormat;
    TFontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor colour = Qt::black;  // text and pen
    QColor fill;                // invalid: no fill
    double penWidth = 0.3;
    double radius = 2;          // RoundRect corners
    SystemValueKind system = SystemValueKind::PageNumber;
    CalcKind calc = CalcKind::Count;
    bool visible = true;
};

struct TReportBand {
    BandKind kind = BandKind::Detail;
    QString name;
    double height = 6;
    QString groupField; // GroupHeader/GroupFooter: the field whose change starts a group
    QString dataSet;    // Detail: the dataset whose rows it prints; empty: the master
    bool visible = true;
    QList<TReportComponent> components;

    TReportComponent* component(const QString& name);
};

// The master's detail bands printed in columns, as on a sheet of labels: each
// row takes the next column across, and a line is full before the next one
// starts below it. In columns every band keeps its own height (a memo shows
// the lines its box holds), so the sheet's grid never shifts.
struct TColumnLayout {
    QList<double> positions; // left edge of each column, from the paper's left edge
    double width = 0;        // of each column
    bool active() const { return !positions.isEmpty(); }
    bool operator==(const TColumnLayout&) const = default;
};

struct TReportTemplate {
    static constexpr int CurrentVersion = 1;

    QString name;
    QString documentName; // the print job's and the preview's caption
    QPageSize::PageSizeId paper = QPageSize::A4;
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10};
    TColumnLayout columns; // none: one band under the other across the page
    QList<TReportBand> bands;

    QSizeF pageSizeMM() const;
    QRectF printableMM() const;
    TReportBand* band(const QString& name);
    TReportComponent* component(const QString& name);

    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    // Throws std::runtime_error for a layout of a later version or one that is not a layout.
    static TReportTemplate fromJson(const QJsonObject& json);
    static TReportTemplate fromJsonText(const QByteArray& text);
};

} // namespace hlm::report
