/*
 * Turns a letter's one stored HTML text into an editable QTextDocument with page settings, header
 * and footer, and back. Reading lifts the three meta elements out of the text, decodes them into
 * the public fields and loads what is left into the body. Writing goes the other way: the body
 * makes its own HTML and the meta elements are put into its head. The two directions must agree on
 * element names, attribute escaping and the order of the page numbers.
 */
#include "LetterDocument.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace hlm {

namespace {

const QString kPageMeta = QStringLiteral("hlm-page");
const QString kHeaderMeta = QStringLiteral("hlm-header");
const QString kFooterMeta = QStringLiteral("hlm-footer");

// Undoes the escaping of metaElement. The ampersand has to come last: "&amp;lt;" must end as the
// text "&lt;", and decoding "&amp;" first would turn it into "<".
QString unescapeAttribute(QString s)
{
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// Escaping the quotes keeps the content within the quoted attribute that fromHtml's pattern reads.
// Both values go into one arg call, so a "%1" in a header is not taken for a place marker.
QString metaElement(const QString& name, const QString& content)
{
    return QStringLiteral("<meta name=\"%1\" content=\"%2\" />").arg(name, content.toHtmlEscaped());
}

// The order is the one parsePage reads; the default page gives "11906,16838,1440,1440,1440,1440".
QString pageText(const LetterPageSetup& p)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(p.widthTwips)
        .arg(p.heightTwips)
        .arg(p.marginLeft)
        .arg(p.marginTop)
        .arg(p.marginRight)
        .arg(p.marginBottom);
}

// A page setting that cannot be read keeps the default: a damaged setting must
// not make a letter unprintable.
LetterPageSetup parsePage(const QString& text)
{
    LetterPageSetup p;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 6)
        return p;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok || v[i] < 0)
            return p;
    }
    // Each side must be at least an inch and the margins must leave some room: the default width
    // leaves 11906 - 2880 = 9026 twips for text.
    if (v[0] < 1440 || v[1] < 1440 || v[2] + v[4] >= v[0] || v[3] + v[5] >= v[1])
        return p;
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

} // namespace

QString MergeFieldHtml(const QString& name)
{
    return QStringLiteral("<a href=\"%1%2\">\u00AB%3\u00BB</a>")
        .arg(QLatin1String(MergeFieldScheme), name.toHtmlEscaped(), name.toHtmlEscaped());
}

QString PageNumberHtml()
{
    return QStringLiteral("<a href=\"%1page\">#</a>").arg(QLatin1String(PageFieldScheme));
}

QString PageCountHtml()
{
    return QStringLiteral("<a href=\"%1pages\">#</a>").arg(QLatin1String(PageFieldScheme));
}

void SetDocumentHtml(QTextDocument& doc, const QString& html)
{
    // Group 1 is the whole source, which becomes the resource's name because the img element asks
    // for it by that text; group 2 is the base64 data alone. A picture that cannot be decoded is
    // not registered.
    static const QRegularExpression dataImage(
        QStringLiteral("src\\s*=\\s*\"(data:image/[A-Za-z0-9.+-]+;base64,([A-Za-z0-9+/=\\s]*))\""));
    auto it = dataImage.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QImage image;
        if (image.loadFromData(QByteArray::fromBase64(m.captured(2).toLatin1())))
            doc.addResource(QTextDocument::ImageResource, QUrl(m.captured(1)), image);
    }
    if (Qt::mightBeRichText(html) || html.isEmpty())
        doc.setHtml(html);
    else
        doc.setPlainText(html);
}

LetterDocument::LetterDocument() : m_body(std::make_unique<QTextDocument>()) {}
LetterDocument::~LetterDocument() = default;
LetterDocument::LetterDocument(LetterDocument&&) noexcept = default;
LetterDocument& LetterDocument::operator=(LetterDocument&&) noexcept = default;

// The clone gives each copy a body of its own, so editing one letter leaves the other as it was.
LetterDocument::LetterDocument(const LetterDocument& other)
    : page(other.page), headerHtml(other.headerHtml), footerHtml(other.footerHtml),
      m_body(std::unique_ptr<QTextDocument>(other.m_body->clone()))
{
}

LetterDocument& LetterDocument::operator=(const LetterDocument& other)
{
    if (this != &other) {
        LetterDocument copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LetterDocument LetterDocument::fromHtml(const QString& html)
{
    static const QRegularExpression meta(
        QStringLiteral("<meta\\s+name=\"(hlm-page|hlm-header|hlm-footer)\"\\s+content=\"([^\"]*)\"\\s*/?>"),
        QRegularExpression::CaseInsensitiveOption);
    LetterDocument letter;
    QString rest = html;
    auto it = meta.globalMatch(html);
    // Matching runs over html while only rest is cut, so the removals do not disturb the search.
    // When a setting occurs twice, the later one wins.
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).toLower();
        const QString content = unescapeAttribute(m.captured(2));
        if (name == kPageMeta)
            letter.page = parsePage(content);
        else if (name == kHeaderMeta)
            letter.headerHtml = content;
        else
            letter.footerHtml = content;
        rest.replace(m.captured(0), QString());
    }
    SetDocumentHtml(*letter.m_body, rest);
    return letter;
}

QString LetterDocument::toHtml() const
{
    QString html = m_body->toHtml();
    QString metas = metaElement(kPageMeta, pageText(page));
    if (!headerHtml.isEmpty())
        metas += metaElement(kHeaderMeta, headerHtml);
    if (!footerHtml.isEmpty())
        metas += metaElement(kFooterMeta, footerHtml);
    // The 6 is the length of the tag searched for. Without a head the elements go in front, where
    // fromHtml finds them just as well.
    const qsizetype head = html.indexOf(QLatin1String("<head>"));
    if (head >= 0)
        html.insert(head + 6, metas);
    else
        html.prepend(metas);
    return html;
}

QStringList LetterDocument::mergeFieldNames() const
{
    QStringList names;
    const QString scheme = QLatin1String(MergeFieldScheme);
    for (QTextBlock b = m_body->begin(); b.isValid(); b = b.next()) {
        for (auto f = b.begin(); !f.atEnd(); ++f) {
            const QString href = f.fragment().charFormat().anchorHref();
            if (href.startsWith(scheme)) {
                const QString name = href.mid(scheme.size());
                // One field can span several fragments when parts of it are formatted differently,
                // and may also occur repeatedly.
                if (!names.contains(name))
                    names.append(name);
            }
        }
    }
    return names;
}

} // namespace hlm
