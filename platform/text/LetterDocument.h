#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QTextDocument;

namespace hlm {

// A letter's page: A4 with margins, all in twips (1/1440 inch).
struct LetterPageSetup {
    int widthTwips = 11906;
    int heightTwips = 16838;
    int marginLeft = 1440;
    int marginTop = 1440;
    int marginRight = 1440;
    int marginBottom = 1440;
    bool operator==(const LetterPageSetup&) const = default;
};

// A merge field is a run of text anchored "mergefield:NAME". The name is the
// text after the prefix as it stands: exact, case-sensitive, never
// percent-decoded, so "Vendor & Co / 50%: Name" is one name.
inline constexpr char MergeFieldScheme[] = "mergefield:";
// Page numbers in a header or footer are runs anchored "pagefield:page" and
// "pagefield:pages"; they show the page's number and the number of pages.
inline constexpr char PageFieldScheme[] = "pagefield:";

// The anchored run that shows a merge field before it is merged: «NAME».
QString MergeFieldHtml(const QString& name);
// The anchored runs of page numbers, for headers and footers.
QString PageNumberHtml();
QString PageCountHtml();

// One letter: its body, page settings and optional header and footer, kept
// together as one UTF-8 HTML text. The page settings, header and footer ride
// in <meta> elements of the head, which the text engine itself ignores.
class LetterDocument {
public:
    LetterDocument();
    ~LetterDocument();
    LetterDocument(LetterDocument&&) noexcept;
    LetterDocument& operator=(LetterDocument&&) noexcept;
    LetterDocument(const LetterDocument& other);
    LetterDocument& operator=(const LetterDocument& other);

    // Reads the stored HTML (plain text with no markup is taken as text).
    static LetterDocument fromHtml(const QString& html);
    static LetterDocument fromUtf8(const QByteArray& stored) { return fromHtml(QString::fromUtf8(stored)); }
    QString toHtml() const;
    QByteArray toUtf8() const { return toHtml().toUtf8(); }

    QTextDocument& body() { return *m_body; }
    const QTextDocument& body() const { return *m_body; }

    LetterPageSetup page;
    // HTML of the header and footer; empty for none.
    QString headerHtml;
    QString footerHtml;

    // The merge fields of the body, each once, in order of first appearance.
    QStringList mergeFieldNames() const;

private:
    std::unique_ptr<QTextDocument> m_body;
};

// Loads HTML into a text document, registering pictures embedded as data
// URLs (data:image/...;base64,...) so that they show and are written back
// under the same source.
void SetDocumentHtml(QTextDocument& doc, const QString& html);

} // namespace hlm
