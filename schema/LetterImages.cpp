#include "schema/LetterImages.h"

#include "platform/db/Database.h"
#include "schema/Migrations.h"
#include "platform/db/Sql.h"
#include "schema/UpdateProgress.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace hlm {

QString StripLetterImages(const QString& html, int* images)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression image(QStringLiteral("^</?img\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchorOpen(QStringLiteral("^<a\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchorClose(QStringLiteral("^</a\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fieldLink(QStringLiteral("href\\s*=\\s*[\"']mergefield:"), QRegularExpression::CaseInsensitiveOption);
    int removed = 0;
    QString out;
    qsizetype from = 0;
    // Anchors open at this point, each marked whether it is a merge field, so
    // that only a field's closing tag is dropped with it.
    QList<bool> anchors;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(from, m.capturedStart(0) - from);
        from = m.capturedEnd(0);
        const QString t = m.captured(0);
        if (image.match(t).hasMatch()) {
            if (!t.startsWith(QLatin1String("</")))
                ++removed;
            continue;
        }
        if (anchorOpen.match(t).hasMatch()) {
            const bool field = fieldLink.match(t).hasMatch();
            anchors.append(field);
            if (field)
                continue;
        } else if (anchorClose.match(t).hasMatch() && !anchors.isEmpty()) {
            if (anchors.takeLast())
                continue;
        }
        out += t;
    }
    out += html.mid(from);
    if (images)
        *images = removed;
    return removed > 0 ? out : html;
}

bool UpdateSteps::RemoveLetterImages(QSqlDatabase& db)
{
    const qint64 size = dialectOf(db).tableSizeBytes(db, QStringLiteral("CustomerLetters"));
    m_progress.WriteLog(QStringLiteral("CustomerLetters File size is %1").arg(size));
    if (size < m_state.LetterImageLimit)
        return false;
    m_progress.WriteLogAndPanel(QStringLiteral("Removing Images from CustomerLetters"));
    // Keys first, then one letter at a time: a history of gigabytes is never
    // held whole. A letter without pictures is left as it is, so a run cut
    // anywhere carries on where it stopped.
    QList<QVariant> keys;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\" FROM CustomerLetters WHERE Letter IS NOT NULL ORDER BY \"GUID\""));
    while (q.next())
        keys.append(q.value(0));
    q.finish();
    m_progress.setTableProgress(QStringLiteral("CustomerLetters"), 0);
    int changed = 0;
    constexpr int kBatch = 100;
    for (qsizetype i = 0; i < keys.size(); i += kBatch) {
        sql::Transaction tx(db);
        for (qsizetype j = i; j < qMin(keys.size(), i + kBatch); ++j) {
            const QString html = QString::fromUtf8(
                sql::scalar(db, QStringLiteral("SELECT Letter FROM CustomerLetters WHERE \"GUID\" = ?"), {keys.at(j)}).toByteArray());
            int images = 0;
            const QString stripped = StripLetterImages(html, &images);
            if (images == 0)
                continue;
            sql::exec(db, QStringLiteral("UPDATE CustomerLetters SET Letter = ? WHERE \"GUID\" = ?"), {stripped.toUtf8(), keys.at(j)});
            ++changed;
        }
        tx.commit();
        m_progress.setTableProgress(QStringLiteral("CustomerLetters"), int((i + kBatch) * 100 / qMax<qsizetype>(1, keys.size())));
    }
    m_progress.setTableProgress(QString(), 0);
    if (changed > 0)
        m_progress.WriteLog(QStringLiteral("  Pictures removed from %1 letters").arg(changed));
    // Packed in any case: a history this large is worth packing.
    return true;
}

} // namespace hlm
