/*
 * Checks, on a real test database, when prepared statements are kept for reuse and when they must
 * go. The tests run SQL through the sql helpers and watch the number of kept statements with
 * StatementCache::size, or judge by the results when a second connection has changed the data or
 * schema in between. Each test sets up its database with HLM_REQUIRE_TESTDB before it opens a
 * session, and creates the tables it needs.
 */
#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "platform/db/StatementCache.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"

#include <QtTest>

using namespace hlm;
using sql::StatementCache;

class TstStatementCache : public QObject {
    Q_OBJECT

private slots:
    void repeatedStatementsArePreparedOnce();
    void boundedAndGoneWithTheConnection();
    void keptStatementFollowsAnotherConnectionsSchemaChange();
    void keptLookUpDoesNotHoldItsRead();
    void failedStatementIsNotKept();
};

namespace {

// Statements the server holds prepared for this connection (PostgreSQL).
int serverPrepared(QSqlDatabase& db, const QString& like)
{
    // The pattern is bound, not written into the SQL, so this query's own text does not contain it
    // and is not counted. The view covers the current session alone: pass the connection whose
    // statements are meant.
    return sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE ?"), {like})
        .toInt();
}

} // namespace

void TstStatementCache::repeatedStatementsArePreparedOnce()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    sql::exec(db, QStringLiteral("CREATE TABLE Notes (N INTEGER, Txt VARCHAR(20))"));
    QCOMPARE(StatementCache::size(db), 0);
    for (int i = 0; i < 5; ++i) {
        sql::exec(db, QStringLiteral("INSERT INTO Notes (N, Txt) VALUES (?, ?)"), {i, QStringLiteral("n%1").arg(i)});
        QCOMPARE(sql::execAffected(db, QStringLiteral("UPDATE Notes SET Txt = ? WHERE N = ?"), {QStringLiteral("x"), i}), 1);
        // Rows 0 to i exist by now, so i = 3 gives 4. A kept statement that held on to its earlier
        // values or result would give a smaller count.
        QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Notes WHERE N <= ?"), {i}).toInt(), i + 1);
    }
    // Fifteen runs, but three different SQL texts: the text decides what is reused, not the bound
    // values.
    QCOMPARE(StatementCache::size(db), 3);
    const QSqlRecord row = sql::firstRow(db, QStringLiteral("SELECT N, Txt FROM Notes WHERE N = ?"), {3});
    QCOMPARE(row.value(0).toInt(), 3);
    QCOMPARE(row.value(1).toString(), QStringLiteral("x"));
    // The same text as just before, now with no match: the record must be empty and not the row
    // left from the last run.
    QVERIFY(sql::firstRow(db, QStringLiteral("SELECT N, Txt FROM Notes WHERE N = ?"), {99}).isEmpty());
    if (tdb.engine() == Engine::PostgreSQL)
        QCOMPARE(serverPrepared(db, QStringLiteral("%INSERT INTO Notes%")), 1);
}

void TstStatementCache::boundedAndGoneWithTheConnection()
{
    HLM_REQUIRE_TESTDB(tdb);
    // Starts from a connection opened anew, with nothing kept on it from before.
    TDBWithSession::clearPool();
    QString name;
    {
        TDBWithSession s;
        QSqlDatabase& db = s.db();
        name = s.connectionName();
        // The number is written into the SQL to make each text different, while the 1 is bound:
        // for i = 4 it is "SELECT ? + 4", giving 5. Ten texts more than fit are run, so older ones
        // have to make way.
        for (int i = 0; i < StatementCache::Capacity + 10; ++i)
            QCOMPARE(sql::scalar(db, QStringLiteral("SELECT ? + %1").arg(i), {1}).toInt(), i + 1);
        QCOMPARE(StatementCache::size(db), StatementCache::Capacity);
        // Schema changes through the helpers leave nothing kept on the connection.
        sql::exec(db, QStringLiteral("CREATE TABLE Other (N INTEGER)"));
        QCOMPARE(StatementCache::size(db), 0);
        sql::scalar(db, QStringLiteral("SELECT ? + 1"), {1});
        QCOMPARE(StatementCache::size(db), 1);
    }
    TDBWithSession::clearPool();
    QVERIFY(!QSqlDatabase::contains(name));
    // The name is unknown by now, so Qt returns an invalid connection; asking for its size must
    // give 0, not fail.
    QCOMPARE(StatementCache::size(QSqlDatabase::database(name, false)), 0);
}

// The Update program changes a table while the program holds a statement over it.
void TstStatementCache::keptStatementFollowsAnotherConnectionsSchemaChange()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    sql::exec(db, QStringLiteral("CREATE TABLE Rooms (N INTEGER, Txt VARCHAR(20))"));
    sql::exec(db, QStringLiteral("INSERT INTO Rooms (N, Txt) VALUES (?, ?)"), {1, QStringLiteral("Kitchen")});
    const QString select = QStringLiteral("SELECT * FROM Rooms WHERE N = ?");
    QCOMPARE(sql::firstRow(db, select, {1}).count(), 2);
    // The INSERT and the SELECT; the CREATE TABLE has left nothing.
    QCOMPARE(StatementCache::size(db), 2);

    const QString other = Database::uniqueConnectionName(QStringLiteral("update"));
    {
        // The inner block ends this handle before the connection is closed, as Qt wants no copy of
        // a QSqlDatabase in use when its connection is removed.
        QSqlDatabase u = Database::openConnection(other);
        sql::execBatch(u, {QStringLiteral("ALTER TABLE Rooms ADD COLUMN Area INTEGER")});
        sql::execBatch(u, {QStringLiteral("UPDATE Rooms SET Area = 12")});
    }
    Database::closeConnection(other);

    // The first round meets the statement prepared for two columns, the second whatever the first
    // has left in its place. Both must return the new column.
    for (int round = 0; round < 2; ++round) {
        const QSqlRecord row = sql::firstRow(db, select, {1});
        QCOMPARE(row.count(), 3);
        QCOMPARE(row.value(QStringLiteral("Area")).toInt(), 12); // field names match in any case
    }
    sql::exec(db, QStringLiteral("INSERT INTO Rooms (N, Txt) VALUES (?, ?)"), {2, QStringLiteral("Hall")});
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Rooms WHERE N > ?"), {0}).toInt(), 2);
}

// A kept look-up is reset once read: SQLite would otherwise keep the connection on
// its old snapshot, and its next write after another connection's would fail.
void TstStatementCache::keptLookUpDoesNotHoldItsRead()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession a;
    TDBWithSession b;
    sql::exec(a.db(), QStringLiteral("CREATE TABLE Keys (N INTEGER)"));
    sql::exec(a.db(), QStringLiteral("INSERT INTO Keys (N) VALUES (?)"), {1});
    sql::exec(a.db(), QStringLiteral("INSERT INTO Keys (N) VALUES (?)"), {2});
    // Two rows match but scalar takes the first, so the statement is not read to its end. That is
    // what would leave the read open if it were not reset.
    QCOMPARE(sql::scalar(a.db(), QStringLiteral("SELECT N FROM Keys WHERE N >= ? ORDER BY N"), {1}).toInt(), 1);
    sql::exec(b.db(), QStringLiteral("INSERT INTO Keys (N) VALUES (?)"), {3});
    {
        // The write that would fail on SQLite if the look-up above still held the state from
        // before the other session's insert.
        sql::Transaction t(a.db());
        sql::exec(a.db(), QStringLiteral("INSERT INTO Keys (N) VALUES (?)"), {4});
        t.commit();
    }
    QCOMPARE(sql::scalar(a.db(), QStringLiteral("SELECT COUNT(*) FROM Keys WHERE N >= ?"), {1}).toInt(), 4);
}

void TstStatementCache::failedStatementIsNotKept()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    sql::exec(db, QStringLiteral("CREATE TABLE Uniq (N INTEGER PRIMARY KEY)"));
    const QString insert = QStringLiteral("INSERT INTO Uniq (N) VALUES (?)");
    sql::exec(db, insert, {1});
    QVERIFY_THROWS_EXCEPTION(DbError, sql::exec(db, insert, {1}));
    // The first insert succeeded with the same text, so a failure must also drop a statement that
    // had worked before.
    QCOMPARE(StatementCache::size(db), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, sql::scalar(db, QStringLiteral("SELECT Missing FROM Uniq WHERE N = ?"), {1}));
    // The text that failed is prepared afresh and works with a new value, leaving rows 1 and 2.
    sql::exec(db, insert, {2});
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Uniq WHERE N > ?"), {0}).toInt(), 2);
}

QTEST_GUILESS_MAIN(TstStatementCache)
#include "tst_statementcache.moc"
