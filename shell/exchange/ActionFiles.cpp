/*
 * Turns an action file into queue entries for the properties it names. Both the record list and
 * the processing go through one line reader, which hands over the lines of the [RECORDS] section.
 * Processing takes the references from each line, looks up the property's GUID and queues it,
 * inside one unit of work that is committed after the last line.
 */
#include "ActionFiles.h"

#include "Sql.h"
#include "Unit.h"
#include "SyncQueue.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSet>

namespace hlm {

namespace {

const QString HouseRefTag = QStringLiteral("HOUSEREF:");
// Must agree with the pattern in ActionFileHouseRefs: three letters or digits plus seven digits
// make ten characters.
constexpr int HouseRefLength = 10;
constexpr qint64 MaxLineBytes = 4096;

} // namespace

bool IsActionFileFor(const QString& fileName, const QString& branchMnem)
{
    // An empty mnemonic is refused first, because the bare prefix "actions" would match the files
    // of other branches too.
    return !branchMnem.isEmpty() && fileName.startsWith(QStringLiteral("actions") + branchMnem);
}

namespace {

// Reads the [RECORDS] section line by line, handing each record line to take.
void readRecords(QIODevice& content, const std::function<void(const QString&)>& take)
{
    bool inRecords = false;
    while (!content.atEnd()) {
        // A line longer than any record is read in pieces, never whole.
        const QString line = QString::fromUtf8(content.readLine(MaxLineBytes)).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A header switches the state on or off, so "[ records ]" starts the section and a
            // following "[OTHER]" ends it.
            inRecords = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("RECORDS"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inRecords && !line.isEmpty() && !line.startsWith(QLatin1Char(';')))
            take(line);
    }
}

} // namespace

QStringList ActionFileRecords(const QByteArray& content)
{
    // QBuffer wants a non-const array; the copy shares its bytes with content.
    QByteArray copy = content;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QStringList records;
    readRecords(buffer, [&records](const QString& line) { records << line; });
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
        // Near the end of a line mid() gives fewer than ten characters, which the pattern then
        // refuses: "HOUSEREF:ABC0001234" yields ABC0001234, "HOUSEREF:ABC12" is reported.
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
    QByteArray copy = content;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ProcessActionFile(db, buffer, log);
}

QString ProcessActionFile(QSqlDatabase& db, QIODevice& content, const std::function<void(const QString&)>& log)
{
    bool anyRecord = false;
    QSet<QString> seen;
    hlm::db::Unit unit(db);
    readRecords(content, [&](const QString& line) {
        anyRecord = true;
        for (const QString& ref : ActionFileHouseRefs({line}, log)) {
            if (seen.contains(ref))
                continue;
            // Marked before the lookup, so an unknown reference is also looked up and reported
            // just once per file.
            seen.insert(ref);
            const QString guid =
                sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Houses WHERE HouseRef = ? LIMIT 1"), {ref}).toString();
            if (guid.isEmpty()) {
                if (log)
                    log(QStringLiteral("No property %1 for the action file").arg(ref));
                continue;
            }
            QueueHouseForSync(db, guid);
        }
    });
    // The test is for record lines, not references: a file whose records name no known property
    // still returns an empty message.
    if (!anyRecord)
        return QStringLiteral("No records found in action file");
    unit.commit();
    return {};
}

} // namespace hlm
