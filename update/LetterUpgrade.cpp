/*
 * Turns angle-bracket tokens in stored letters into merge field links. UpgradeLetterMergeFields
 * reads each letter as UTF-8 and gives it to UpgradeMergeTokens, which copies the tags as they are
 * and sends the body text between them through convertText. The count of fields made travels back
 * up and decides whether a letter is logged and written.
 */
#include "LetterUpgrade.h"

#include "HWText.h"
#include "Sql.h"
#include "UpdateProgress.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace hlm {

namespace {

constexpr int kLongestName = 60;

// The ampersand is replaced last; done first, "&amp;quot;" would turn into "&quot;" and then into
// a quotation mark.
QString unescape(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&nbsp;"), QLatin1String(" "))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

bool looksLikeField(const QString& name)
{
    static const QRegularExpression address(QStringLiteral("@|://|^www\\.|^mailto:"), QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= kLongestName && !address.match(trimmed).hasMatch();
}

// One text stretch between tags, tokens made into fields.
QString convertText(const QString& text, int& count)
{
    // The brackets are matched in their escaped form, as they stand in HTML text. No entity but
    // the four listed may occur between them, so an unclosed bracket cannot swallow a later token.
    static const QRegularExpression token(QStringLiteral("&lt;([^<>&\\n]|&amp;|&quot;|&#39;|&nbsp;)+?&gt;"));
    return ReplaceMatches(text, token, [&](const QRegularExpressionMatch& m) -> std::optional<QString> {
        // Both "&lt;" and "&gt;" are four characters long: "&lt;Title&gt;" has 13, and the middle
        // 5 are the name.
        const QString inner = m.captured(0).mid(4, m.capturedLength(0) - 8);
        const QString name = unescape(inner).trimmed();
        if (!looksLikeField(name))
            return std::nullopt;
        ++count;
        // The link target is escaped afresh from the plain name, while the shown text reuses the
        // letter's own entities.
        const QString attr = QString(name).toHtmlEscaped();
        return QStringLiteral("<a href=\"mergefield:%1\">\u00AB%2\u00BB</a>").arg(attr, inner.trimmed());
    });
}

} // namespace

QString UpgradeMergeTokens(const QString& html, int* count)
{
    int made = 0;
    if (count)
        *count = 0;
    if (html.contains(QLatin1String("mergefield:")))
        return html;
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString out;
    qsizetype from = 0;
    // Without a body tag the whole input counts as body; otherwise text before the tag, such as a
    // title, is copied unchanged.
    bool inBody = !html.contains(QLatin1String("<body"), Qt::CaseInsensitive);
    // Set inside style and script elements, whose content must stay as it is.
    bool inHead = false;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString text = html.mid(from, m.capturedStart(0) - from);
        out += inBody && !inHead ? convertText(text, made) : text;
        const QString t = m.captured(0).toLower();
        if (t.startsWith(QLatin1String("<body")))
            inBody = true;
        else if (t.startsWith(QLatin1String("<style")) || t.startsWith(QLatin1String("<script")))
            inHead = true;
        else if (t.startsWith(QLatin1String("</style")) || t.startsWith(QLatin1String("</script")))
            inHead = false;
        out += m.captured(0);
        from = m.capturedEnd(0);
    }
    const QString rest = html.mid(from);
    out += inBody && !inHead ? convertText(rest, made) : rest;
    if (count)
        *count = made;
    return made > 0 ? out : html;
}

int UpgradeLetterMergeFields(QSqlDatabase& db, UpdateProgress& progress)
{
    sql::Transaction tx(db);
    QList<QVariantList> changed;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", \"Desc\", Letter FROM StandardLetters WHERE Letter IS NOT NULL"));
    while (q.next()) {
        const QString html = QString::fromUtf8(q.value(2).toByteArray());
        int count = 0;
        const QString upgraded = UpgradeMergeTokens(html, &count);
        if (count == 0)
            continue;
        progress.WriteLog(QStringLiteral("  Updated Standard Letter \"%1\" %2 mailmerge fields changed").arg(q.value(1).toString()).arg(count));
        changed.append({upgraded.toUtf8(), q.value(0)});
    }
    // Releases the result set before the same table is updated.
    q.finish();
    for (const QVariantList& row : changed)
        sql::exec(db, QStringLiteral("UPDATE StandardLetters SET Letter = ? WHERE \"GUID\" = ?"), row);
    tx.commit();
    return int(changed.size());
}

} // namespace hlm
