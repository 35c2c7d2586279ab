#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QTextDocument;

namespace hlm {

// A paragraph of a rich table cell: text (bold or not), or a JPEG picture,
// either of them a link when url is a web address. A picture that cannot be
// read is left out.
struct MergeParagraph {
    QString text;
    bool bold = false;
    QString url;
    QByteArray jpeg;
};
using MergeCell = QList<MergeParagraph>;

// A table value: bordered cells whose widths are proportions of the table
// (they add up to 100); a header row, when given, is shaded. Plain rows come
// first, then rich rows, each with its own background (invalid: none).
struct MergeTable {
    QList<double> widths;
    QStringList header;
    QList<QStringList> rows;
    QList<QList<MergeCell>> richRows;
    QList<QColor> richShades;
};

// What a merge field shows.
struct MergeValue {
    enum class Kind { Text, Fragment, Table, Picture, Link, Tables };
    Kind kind = Kind::Text;
    QString text;       // Text: plain text (line breaks start new lines); Link: the text shown
    QString html;       // Fragment: formatted text
    MergeTable table;   // Table
    QList<MergeTable> tables; // Tables: one after another, all of them the field's value
    QByteArray jpeg;    // Picture: JPEG bytes
    QString name;       // Picture: its name, e.g. "SignatureBlock"
    QString url;        // Link: the address, http or https only

    static MergeValue plain(const QString& t) { return {Kind::Text, t}; }
    static MergeValue fragment(const QString& h) { MergeValue v; v.kind = Kind::Fragment; v.html = h; return v; }
    static MergeValue ofTable(MergeTable t) { MergeValue v; v.kind = Kind::Table; v.table = std::move(t); return v; }
    static MergeValue picture(const QByteArray& bytes, const QString& name = {})
    {
        MergeValue v; v.kind = Kind::Picture; v.jpeg = bytes; v.name = name; return v;
    }
    static MergeValue ofTables(QList<MergeTable> t) { MergeValue v; v.kind = Kind::Tables; v.tables = std::move(t); return v; }
    static MergeValue link(const QString& shown, const QString& address)
    {
        MergeValue v; v.kind = Kind::Link; v.text = shown; v.url = address; return v;
    }
};

// The shading of a table's header row: RGB 128,128,128 at 30 %, over white.
inline constexpr int MergeTableHeaderShade = 30;

// Asks the value of one merge field by its name.
using MergeHandler = std::function<MergeValue(const QString& name)>;

// Fills every merge field of the document with its handler's value. Each
// inserted value stays marked as its field, so merging again (for another
// recipient) replaces every value, tables and pictures too, and leaves the
// rest of the document, the user's edits included, as it is. A link whose
// address is not http or https is inserted as its text. Returns the number of
// fields filled.
int MergeLetter(QTextDocument& doc, const MergeHandler& handler);

// The stored forms of a merged letter: every field reduced to its plain text
// (no mergefield: anchors remain), and optionally without pictures.
QString LetterWithoutMergeFields(const QString& html);
QString LetterWithoutImages(const QString& html);

// A stored letter (HTML) without its pictures: every <img> element removed and,
// since the letter is kept for the record only, its merge fields turned into
// their plain text («NAME» stays, the field's link goes). A letter with no
// picture comes back unchanged. images receives the number of pictures removed.
QString StripLetterImages(const QString& html, int* images = nullptr);

} // namespace hlm
