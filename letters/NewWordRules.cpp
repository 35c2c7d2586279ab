/*
 * Reads and writes the template and stored-document rows, renders a text document as a PDF, and
 * recognises a document's format from its leading bytes. Rendering copies the body into a letter
 * with fixed margins, paints that into memory, and then patches the document information in the
 * finished bytes. Saving goes through a unit of work, which is told the table and GUID of the row
 * written.
 */
#include "letters/NewWordRules.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "platform/report/LetterLayout.h"
#include "platform/text/LetterDocument.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

namespace hlm::letters {

namespace {

// 12.7 mm in twips.
constexpr int TemplateMarginTwips = 720;

// The writer names only a title and a creator in the document information;
// the creator is written as a marker of fixed length that is then overwritten
// in place (same length, so no offset moves) with the author and subject.
const QString CreatorMarker = QStringLiteral("HLMINFOHLMINFOHLMINFOHLMINFOHLMINFOHLMINFO");

// The 42 characters of the marker become 88 bytes: bracket and byte order mark 3, two bytes per
// character 84, closing bracket 1. The search in setInformation depends on this matching the
// writer's output byte for byte.
QByteArray encodedMarker()
{
    // As the writer puts a text into the document information: UTF-16 with its mark.
    QByteArray out("(\xfe\xff", 3);
    for (const QChar c : CreatorMarker) {
        out.append(char(c.row()));
        out.append(char(c.cell()));
    }
    out.append(')');
    return out;
}

// The replacement starts with the creator's own value, since the marker stood in that place, and
// then adds the two further keys. When the marker is not found the PDF stays as the writer made
// it.
void setInformation(QByteArray& pdf)
{
    const QByteArray marker = encodedMarker();
    const qsizetype at = pdf.indexOf(marker);
    if (at < 0)
        return;
    QByteArray info("(HLM)\n/Author (HLM)\n/Subject (PDF Template)");
    if (info.size() > marker.size())
        return;
    // Spaces between entries mean nothing in a PDF dictionary, so they fill the gap: the text is
    // 43 bytes, and 45 spaces bring it to 88.
    info.append(QByteArray(marker.size() - info.size(), ' '));
    pdf.replace(at, marker.size(), info);
}

} // namespace

std::optional<TWordTempRow> ReadWordTemp(QSqlDatabase& db, const QString& guid)
{
    const QSqlRecord r = sql::firstRow(db, QStringLiteral("SELECT Name, \"Type\", Doc FROM WordTemp WHERE \"GUID\" = ?"), {guid});
    if (r.isEmpty())
        return std::nullopt;
    return TWordTempRow{r.value(0).toString(), r.value(1).toInt(), r.value(2).toByteArray()};
}

QString SaveWordTemplate(db::Unit& unit, const QString& guid, const QString& name, const QByteArray& docx)
{
    // The update doubles as the test for the row's existence: no affected row means falling
    // through to the insert. The name is used only by that insert.
    QSqlDatabase& db = unit.db();
    if (!guid.isEmpty()
        && sql::execAffected(db, QStringLiteral("UPDATE WordTemp SET \"Type\" = ?, Doc = ? WHERE \"GUID\" = ?"),
                             {DocxTemplateType, docx, guid})
               > 0) {
        unit.wrote(QStringLiteral("WordTemp"), guid);
        return guid;
    }
    // A row that has gone is added again under its old GUID, so references to that GUID still find
    // it.
    const QString made = guid.isEmpty() ? NewGuid() : guid;
    sql::exec(db, QStringLiteral("INSERT INTO WordTemp (\"GUID\", Name, \"Type\", Doc) VALUES (?, ?, ?, ?)"),
              {made, name, DocxTemplateType, docx});
    unit.wrote(QStringLiteral("WordTemp"), made);
    return made;
}

std::optional<QByteArray> ReadStoredDoc(QSqlDatabase& db, const QString& houseGUID, const QString& storedName)
{
    const QSqlRecord r = sql::firstRow(db, QStringLiteral("SELECT StoredDoc FROM StoredDocs WHERE HouseGUID = ? AND StoredName = ?"),
                                       {houseGUID, storedName});
    // No row gives nothing, whereas a row with an empty document gives an empty array; callers can
    // tell the two apart.
    if (r.isEmpty())
        return std::nullopt;
    return r.value(0).toByteArray();
}

QByteArray TemplatePDF(const QTextDocument& body, const QString& headerHtml, const QString& footerHtml)
{
    LetterDocument letter;
    letter.page.marginLeft = letter.page.marginTop = letter.page.marginRight = letter.page.marginBottom = TemplateMarginTwips;
    letter.headerHtml = headerHtml;
    letter.footerHtml = footerHtml;
    letter.body().setDefaultFont(body.defaultFont());
    // The page margins already give the white border; the text document's own margin would be
    // added to them.
    letter.body().setDocumentMargin(0);
    QTextCursor(&letter.body()).insertFragment(QTextDocumentFragment(&body));
    // The pictures go with their names.
    for (QTextBlock b = body.begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QUrl url(f.toImageFormat().name());
                letter.body().addResource(QTextDocument::ImageResource, url,
                                          const_cast<QTextDocument&>(body).resource(QTextDocument::ImageResource, url));
            }
        }
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(QStringLiteral(" PDF Template"));
        writer.setCreator(CreatorMarker);
        if (PaintLetter(letter, writer) <= 0)
            return {};
    }
    setInformation(pdf);
    return pdf;
}

// The checks look at signatures at the very start and do not open the contents: the ZIP signature
// alone gives Docx. Empty or unrecognised input gives Other.
TDocFormat DetectDocFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("PK\x03\x04"))
        return TDocFormat::Docx;
    if (bytes.startsWith("\xD0\xCF\x11\xE0"))
        return TDocFormat::WordBinary;
    if (bytes.startsWith("{\\rtf"))
        return TDocFormat::Rtf;
    if (bytes.startsWith("%PDF"))
        return TDocFormat::Pdf;
    return TDocFormat::Other;
}

} // namespace hlm::letters
