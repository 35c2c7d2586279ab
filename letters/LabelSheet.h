#pragma once

#include "platform/office/XmlTree.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;

namespace hlm::letters {

// A sheet of label stationery, every length in twips (1/1440 inch).
struct TLabelSheet {
    int PageWidth = 11906;
    int PageHeight = 16838;
    int ColCount = 2;
    int RowCount = 5;
    int TopMargin = 0;
    int LeftMargin = 0;
    int RightMargin = 0;
    int BottomMargin = 0;
    int HorzMargin = 0; // gap between labels across
    int VertMargin = 0; // gap between labels down
    bool operator==(const TLabelSheet&) const = default;

    // The settings by their names in the definitions file, in file order.
    static const QStringList& SettingNames();
    int* setting(const QString& name);
    int value(const QString& name) const;

    // One label's size, and the label at row and column (from 0) on the sheet.
    QSizeF LabelSize() const;
    QRectF LabelRect(int row, int col) const;
};

// The sheet of the printer's paper: its size, and margins at the printer's
// own page offsets (right as left, bottom as top).
TLabelSheet SheetFromPrinter(const QPrinter& printer);

// Where the copies go: from the start position (row and column from 1),
// filled across and then down, onto further sheets when one is full.
struct TLabelPlace {
    int page = 0; // from 0
    int row = 0;  // from 0
    int col = 0;
};
QList<TLabelPlace> LabelPlaces(const TLabelSheet& sheet, int startRow, int startCol, int copies);

// Paints the label text on each place, the device's pages being the sheets
// (the device's page is set to the sheet, without margins). A preview also
// outlines every label of the sheet. Returns the number of sheets, 0 when
// nothing could be painted.
int PaintLabels(const QTextDocument& label, const TLabelSheet& sheet, int startRow, int startCol, int copies,
                QPagedPaintDevice& device, bool outlines = false);

// The address of a letter for its label: the first block of non-empty
// paragraphs (empty ones before it skipped), at most 8, each trimmed.
QStringList LetterAddressLines(const QTextDocument& letter);

// The named sheet definitions kept in the label definitions file
// (labeldef.xml): a root holding "Labels", holding one "Def" per definition
// with its "Name" and one child element per setting.
class TLabelDefinitions {
public:
    explicit TLabelDefinitions(QString fileName);

    QString FileName() const { return m_file; }
    // Reads the file; a missing one holds no definitions. A file that cannot
    // be read as definitions is moved aside as "<file>.bad", never written
    // over, and false comes back with the reason in *error.
    bool Load(QString* error);
    QStringList Names() const;
    // Sets what the definition holds; a setting missing from it or not a
    // number keeps its value. False when there is no such definition.
    bool Find(const QString& name, TLabelSheet& sheet) const;
    // Writes the definition, replacing one of the same name, else appended.
    void Put(const QString& name, const TLabelSheet& sheet);
    bool Remove(const QString& name);
    // Writes the whole file at once (never half).
    bool Save(QString* error) const;

    static inline const QString Current = QStringLiteral("current");

private:
    XmlNode* labels() const;
    XmlNode* def(const QString& name) const;
    QString m_file;
    std::optional<XmlTree> m_tree;
};

} // namespace hlm::letters
