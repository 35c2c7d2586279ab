#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <stdexcept>

namespace hlm {

struct TableDef;

// A failure of the branch exchange that ends the upload (the archive cannot be
// made, say); its message is written to the upload's log.
class ExchangeError : public std::runtime_error {
public:
    explicit ExchangeError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The archive the exchange server receives: "v3" + the branch mnemonic + the
// local time "YYYYMMDD.HHNN" + ".ZIP", for example v3ABC20260116.0930.ZIP.
QString ChangeArchiveName(const QString& branchMnem, const QDateTime& localTime);
// The name the server gives it once its size is verified: the same ending in ".Zip".
QString CompletedArchiveName(const QString& archiveName);

// The table files inside the archive, in this order; each is an SQLite database
// file holding one table of the same name (the one named by the file).
inline constexpr const char* ChangeArchiveTables[] = {"Branches", "Classes", "SyncDataUp"};
QString TableFileName(const QString& table); // "<Table>.nx1"

// Writes the table's rows into a new SQLite database file at path: a table of the
// same name with the columns that may leave this database (ExchangeColumns),
// values of the exchange's text forms for dates and times, numbers as numbers,
// blobs as blobs. Throws ExchangeError or DbError.
void WriteTableFile(QSqlDatabase& db, const TableDef& table, const QString& path);

struct TChangeArchive {
    QString path;  // the archive in the folder
    QString name;  // its file name
    int files = 0; // table files it holds
    qint64 size = 0;
};

// Writes the table files into folder and zips them (deflate) into the archive of
// that name. A table this database does not have (Classes) is left out, and so is
// Branches or Classes when its file cannot be made; SyncDataUp must go in.
// Throws ExchangeError or DbError.
TChangeArchive BuildChangeArchive(QSqlDatabase& db, const QString& folder, const QString& archiveName);

} // namespace hlm
