#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <optional>

class QTextDocument;

namespace hlm::db {
class Unit;
}

namespace hlm::letters {

// A template row (WordTemp) as the editor reads it.
struct TWordTempRow {
    QString Name;
    int Type = 0;
    QByteArray Doc;
};
std::optional<TWordTempRow> ReadWordTemp(QSqlDatabase& db, const QString& guid);

// Templates this editor saves are .docx.
inline constexpr int DocxTemplateType = 2;

// Saves the template: the row of that GUID gets the document (its name
// stays); without a GUID, or when the row has gone, a row of the name is
// added. Returns the row's GUID.
QString SaveWordTemplate(db::Unit& unit, const QString& guid, const QString& name, const QByteArray& docx);

// A stored document of the property by name; nothing when there is none.
std::optional<QByteArray> ReadStoredDoc(QSqlDatabase& db, const QString& houseGUID, const QString& storedName);

// The document as a PDF: A4, margins 12.7 mm, header and footer 6.35 mm from
// the edge, author "HLM", subject "PDF Template", title " PDF Template".
// headerHtml and footerHtml may be empty. Empty when it cannot be painted.
QByteArray TemplatePDF(const QTextDocument& body, const QString& headerHtml = {}, const QString& footerHtml = {});

// What a stored document is, read from its first bytes.
enum class TDocFormat { Docx, WordBinary, Rtf, Pdf, Other };
TDocFormat DetectDocFormat(const QByteArray& bytes);

} // namespace hlm::letters
