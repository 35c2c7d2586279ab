#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace hlm {

// A SELECT read straight from SQLite on a connection's handle. The datasets read
// their rows through it: the QtSql driver turns every text into UTF-16 inside
// SQLite and copies it again, which costs more than the rest of a dataset together.
// Values are bound with the rules of sql::bindable. Writing stays with QtSql.
class SqliteStatement {
public:
    // Prepares and binds; throws DbError.
    SqliteStatement(sqlite3* db, const QString& sql, const QVariantList& params);
    // Binds a statement prepared before and kept by its owner, to whom giveBack
    // hands it, reset and its values cleared, at the end instead of finalising
    // it. Throws DbError (having given the statement back).
    SqliteStatement(sqlite3* db, sqlite3_stmt* kept, const QString& sql, const QVariantList& params,
                    std::function<void(sqlite3_stmt*)> giveBack);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Runs the statement again from its start with other values (a statement
    // kept for a run of look-ups); throws DbError.
    void rebind(const QVariantList& params);
    // Ends the current run, so that the statement holds no read lock until it
    // runs again.
    void reset();

    // Moves to the next row; false at the end. Throws DbError.
    bool step();
    int columnCount() const { return m_columns; }
    QString columnName(int i) const;
    QByteArray declaredType(int i) const;
    // The storage class of column i in the current row (SQLITE_INTEGER...).
    int columnType(int i) const;
    // The value of column i as stored, without conversion.
    qint64 int64(int i) const;
    double real(int i) const;
    QByteArrayView text(int i) const; // as UTF-8
    QByteArrayView blob(int i) const;
    // NULL as an invalid QVariant, INTEGER as qint64, FLOAT as double, TEXT as
    // QString, BLOB as QByteArray.
    QVariant value(int i) const;

private:
    void bind(const QVariantList& params);
    void release();

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    std::function<void(sqlite3_stmt*)> m_giveBack;
    int m_columns = 0;
};

} // namespace hlm
