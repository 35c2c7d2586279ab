#include "ActionFiles.h"

#include "Sql.h"
#include "Unit.h"
#include "SyncQueue.h"

#include <QRegularExpression>

namespace hlm {

namespace {

const QString HouseRefTag = QStringLiteral("HOUSEREF:");
constexpr int HouseRefLength = 10;

} // namespace

bool IsActionFileFor(const QString& fileName, const QString& branchMnem)
{
    return !branchMnem.isEmpty() && fileName.startsWith(QStringLiteral("actions") + branchMnem);
}

QStringList ActionFileRecords(const QByteArray& content)
{
    QStringList records;
    bool inRecords = false;
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inRecords = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("RECORDS"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inRecords && !line.isEmpty() && !line.startsWith(QLatin1Char(';')))
            records << line;
    }
    return records;
}

QStringList ActionFileHouseRefs(const QStringList& records, const std::function<void(const QString&)>& log)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{3}[0-9]{7}$"));
    QStringList refs;
    for (const QString& line : records) {
        const qsizetype at = line.indexOf(HouseRefTag);
        if (at < 0)
            continue;
        const QString ref = line.mid(at + HouseRefTag.size(), HouseRefLength);
        if (form.match(ref).hasMatch())
            refs << ref;
        else if (log)
            log(QStringLiteral("Not a property reference in action file: \"%1\"").arg(ref.left(HouseRefLength)));
    }
    return refs;
}

QString ProcessActionFile(QSqlDatabase& db, const QByteArray& content, const std::function<void(const QString&)>& log)
{
    const QStringList records = ActionFileRecords(content);
    if (records.isEmpty())
        return QStringLiteral("No records found in action file");
    hlm::db::Unit unit(db);
    for (const QString& ref : ActionFileHouseRefs(records, log)) {
        const QString guid =
            sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Houses WHERE HouseRef = ? LIMIT 1"), {ref}).toString();
        if (guid.isEmpty()) {
            if (log)
                log(QStringLiteral("No property %1 for the action file").arg(ref));
            continue;
        }
        QueueHouseForSync(db, guid);
    }
    unit.commit();
    return {};
}

} // namespace hlm
