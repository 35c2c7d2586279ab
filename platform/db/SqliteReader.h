#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>

struct sqlite3;

namespace hlm {

class SqliteStatement;

// A private read connection to the SQLite database of a caller's connection, for a
// list that reads its rows a page at a time: the caller's connection stays free
// for writes between pages, and the list reads one snapshot of what was committed.
//
// Opening a connection makes SQLite read the whole schema, which costs more than a
// page of rows; so the user-interface thread keeps the readers it gave back open
// and hands them out again, for the same database file (the same file, not only
// the same name) of the same configuration. Elsewhere a reader lives as long as
// its lease.
class SqliteReader {
public:
    // A reader to like's database, pooled or new; throws DbError.
    static std::unique_ptr<SqliteReader> take(QSqlDatabase& like);
    // A pooled reader to like's database; null when none is idle.
    static std::unique_ptr<SqliteReader> takeIdle(QSqlDatabase& like);
    // Gives the reader back; every statement on it must be finished by then.
    ~SqliteReader();
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;

    sqlite3* handle() const { return m_handle; }

    // The statement for sql with its values, on this reader. Statements are kept
    // prepared on the reader's connection from one lease to the next, so a list
    // opened again is not compiled again; they are finalised before the
    // connection closes (clearPool, the end of the application object or of the
    // thread). The statement must end before the reader is given back. Throws
    // DbError.
    std::unique_ptr<SqliteStatement> statement(const QString& sql, const QVariantList& params);

    // Closes the pooled readers of the calling thread (tests, shutdown).
    static void clearPool();

private:
    SqliteReader(const QString& name, const QString& key, sqlite3* handle, quint64 generation);

    QString m_name;
    QString m_key; // the database file as identified on disk
    sqlite3* m_handle = nullptr;
    quint64 m_generation = 0;
};

} // namespace hlm
