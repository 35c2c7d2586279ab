/*
 * Stores PDF documents against a property in StoredDocs and reads files from disk that may be
 * briefly unavailable. StoreDocument replaces a document of the same name or adds it, while
 * AddStoredDocument inserts without looking. Both write in the caller's unit and refuse an empty
 * property key or a bad name by throwing, so a file name goes through StoredDocNameFor first.
 */
#include "shell/data/StoredDocs.h"

#include "platform/db/Dataset.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "TableNames.h"
#include "platform/db/Unit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <stdexcept>

namespace hlm {

bool IsValidStoredDocName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (const char* c = StoredDocNameBadChars; *c; ++c)
        if (name.contains(QLatin1Char(*c)))
            return false;
    return true;
}

QString StoredDocNameFor(const QString& fileName)
{
    QString name = fileName.trimmed();
    // Bad characters are replaced one for one, so the length tested below is that of the trimmed
    // name.
    for (const char* c = StoredDocNameBadChars; *c; ++c)
        name.replace(QLatin1Char(*c), QLatin1Char('-'));
    if (name.size() <= StoredDocNameMax)
        return name;
    // Only a short extension without blanks counts: a dot inside a long
    // template name is no extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension. The size tested next includes the dot, so ".pdf"
    // counts as 4.
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    if (ext.size() < 2 || ext.size() > 10 || ext.contains(QLatin1Char(' ')))
        return name.left(StoredDocNameMax).trimmed();
    // The stem gives way so the extension survives: with ".pdf" it keeps at most StoredDocNameMax
    // less 4 characters.
    return name.left(StoredDocNameMax - ext.size()).trimmed() + ext;
}

QStringList StoredDocNames(QSqlDatabase& db, const QString& houseGUID)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT StoredName FROM StoredDocs WHERE HouseGUID = ? ORDER BY StoredName"),
                            {houseGUID});
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

TStoreResult StoreDocument(db::Unit& unit, const QString& houseGUID, const QString& name, const QByteArray& pdf)
{
    if (houseGUID.isEmpty())
        throw std::invalid_argument("A stored document needs its property");
    if (!IsValidStoredDocName(name))
        throw std::invalid_argument("Not a valid document name: " + name.toStdString());
    QSqlDatabase& db = unit.db();
    // RecRv is read along with the key so that the update can tell whether the row has changed
    // since.
    const QSqlRecord row = sql::firstRow(
        db, QStringLiteral("SELECT \"GUID\", RecRv FROM StoredDocs WHERE HouseGUID = ? AND StoredName = ?"),
        {houseGUID, name});
    if (row.isEmpty()) {
        sql::exec(db, QStringLiteral("INSERT INTO StoredDocs (HouseGUID, StoredName, StoredDoc, IsPDF) VALUES (?, ?, ?, ?)"),
                  {houseGUID, name, pdf, true});
        return TStoreResult::Added;
    }
    // The update matches only while RecRv still has the value just read. If another user has
    // changed or deleted the row in between, no row is affected and the exception below reports
    // it.
    const int n = sql::execAffected(
        db, QStringLiteral("UPDATE StoredDocs SET StoredDoc = ?, IsPDF = ? WHERE \"GUID\" = ? AND RecRv = ?"),
        {pdf, true, row.value(0), row.value(1)});
    if (n == 0)
        throw ERecordChanged(QStringLiteral("Another user has changed the stored document \"%1\" since it was read; "
                                            "nothing was saved.")
                                 .arg(name));
    return TStoreResult::Replaced;
}

QString AddStoredDocument(db::Unit& unit, const QString& houseGUID, const QString& name, const QByteArray& pdf)
{
    if (houseGUID.isEmpty())
        throw std::invalid_argument("A stored document needs its property");
    if (!IsValidStoredDocName(name))
        throw std::invalid_argument("Not a valid document name: " + name.toStdString());
    // The key is made here rather than left to the insert, because both unit.wrote and the caller
    // need it.
    const QString guid = NewGuid();
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO StoredDocs (\"GUID\", HouseGUID, StoredName, StoredDoc, IsPDF) VALUES (?, ?, ?, ?, ?)"),
              {guid, houseGUID, name, pdf, true});
    unit.wrote(QStringLiteral("StoredDocs"), guid);
    return guid;
}

bool ReadFileWithRetry(const QString& path, QByteArray* data, int attempts, int pauseMs)
{
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            *data = file.readAll();
            // readAll can return part of a file when reading fails, so the error state decides.
            // After a false result, data may hold such a part.
            if (file.error() == QFileDevice::NoError)
                return true;
        }
        // No pause follows the last try. With attempts below 1 the file is never opened and the
        // result is false.
        if (attempt == attempts)
            break;
        // pauseMs must not be negative, as QDeadlineTimer takes that as no deadline.
        const QDeadlineTimer until(pauseMs);
        while (!until.hasExpired()) {
            // Windows can repaint during the wait while user input is held back. Timers and other
            // events still run, so a caller must expect its own handlers to be entered here.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
            QThread::msleep(20);
        }
    }
    return false;
}

} // namespace hlm
