#include "Database.h"
#include "LetterMerge.h"
#include "Migrations.h"
#include "Sql.h"
#include "UpdateProgress.h"

#include <QSqlQuery>

namespace hlm {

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
