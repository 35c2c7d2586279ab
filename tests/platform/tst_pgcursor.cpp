#include "platform/db/PgCursor.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"

#include <QtTest>

using namespace hlm;

// Lists read a page at a time; on PostgreSQL through a cursor on a session of their
// own. The same rows must come as a whole read would give them, on both engines.
class TstPgCursor : public QObject {
    Q_OBJECT

private slots:
    void placeholdersAreNumbered_data();
    void placeholdersAreNumbered();
    void longListReadsEveryRowInOrder();
    void listSeesWhatTheCallerSees();
    void tableKnowsItsCounterColumn();
};

void TstPgCursor::placeholdersAreNumbered_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("numbered");
    QTest::newRow("plain") << "SELECT * FROM T WHERE A = ? AND B > ?" << "SELECT * FROM T WHERE A = $1 AND B > $2";
    QTest::newRow("quoted") << "SELECT '?', \"a?\" FROM T WHERE A = ?" << "SELECT '?', \"a?\" FROM T WHERE A = $1";
    QTest::newRow("comments") << "SELECT 1 -- why?\nFROM T /* ? */ WHERE A = ?::int"
                              << "SELECT 1 -- why?\nFROM T /* ? */ WHERE A = $1::int";
    QTest::newRow("none") << "SELECT 1" << "SELECT 1";
}

void TstPgCursor::placeholdersAreNumbered()
{
    QFETCH(QString, sql);
    QFETCH(QString, numbered);
    QCOMPARE(PgCursor::numberedPlaceholders(sql), numbered);
}

void TstPgCursor::longListReadsEveryRowInOrder()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    sql::exec(db, QStringLiteral("CREATE TABLE Lots (N INTEGER, Txt VARCHAR(20), Flag BOOLEAN, Seen DATE)"));
    const int rows = PgCursor::PageRows * 2 + 7;
    {
        sql::Transaction t(db);
        for (int i = 0; i < rows; ++i)
            sql::exec(db, QStringLiteral("INSERT INTO Lots (N, Txt, Flag, Seen) VALUES (?, ?, ?, ?)"),
                      {i, QStringLiteral("O'Brien %1").arg(i), i % 2 == 0, QDate(2024, 3, 1).addDays(i % 30)});
        t.commit();
    }
    // Values of every kind bound into the cursor's statement.
    TQuery q(db, QStringLiteral("SELECT N, Txt FROM Lots WHERE N >= ? AND Txt LIKE ? AND Flag = ? AND Seen >= ? "
                                "ORDER BY N"));
    q.SetParams({0, QStringLiteral("O'B%"), true, QDate(2024, 3, 1)});
    q.Open();
    QVERIFY(q.LoadedRowCount() < rows);
    if (tdb.engine() == Engine::PostgreSQL) // the rest waits in a cursor of another session
        QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                                                "AND datname = current_database() AND state = ?"),
                             {QStringLiteral("idle in transaction")})
                     .toInt(),
                 1);
    if (tdb.engine() == Engine::PostgreSQL) {
        // A table looks its counter columns up (a kept statement) just before it
        // opens; that leaves the connection free for the list to read by cursor,
        // the first time and when opened again.
        for (int round = 0; round < 2; ++round) {
            TTable t(db, QStringLiteral("Lots"));
            t.Open();
            QVERIFY(t.LoadedRowCount() < rows);
            QCOMPARE(sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                                                    "AND datname = current_database() AND state = ?"),
                                 {QStringLiteral("idle in transaction")})
                         .toInt(),
                     2);
        }
    }
    int expected = 0;
    for (; !q.Eof(); q.Next(), expected += 2) {
        QCOMPARE(q.FieldByName(QStringLiteral("N")).AsInteger(), expected);
        QCOMPARE(q.FieldByName(QStringLiteral("Txt")).AsString(), QStringLiteral("O'Brien %1").arg(expected));
    }
    QCOMPARE(expected, (rows + 1) / 2 * 2);
    // A list left open keeps no write of the caller waiting.
    TQuery open(db, QStringLiteral("SELECT N FROM Lots ORDER BY N"));
    open.Open();
    QCOMPARE(sql::execAffected(db, QStringLiteral("UPDATE Lots SET Txt = ? WHERE N = ?"), {QStringLiteral("x"), 1}), 1);
    QCOMPARE(open.FieldByName(QStringLiteral("N")).AsInteger(), 0);
}

// Inside the caller's transaction, and over its temporary tables, the list reads
// on the caller's connection.
void TstPgCursor::listSeesWhatTheCallerSees()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    sql::exec(db, QStringLiteral("CREATE TABLE Few (N INTEGER)"));
    sql::exec(db, QStringLiteral("CREATE TEMP TABLE Scratch (N INTEGER)"));
    sql::exec(db, QStringLiteral("INSERT INTO Scratch (N) VALUES (?)"), {5});
    {
        TQuery q(db, QStringLiteral("SELECT N FROM Scratch WHERE N > ?"));
        q.SetParams({0});
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("N")).AsInteger(), 5);
    }
    sql::Transaction t(db);
    sql::exec(db, QStringLiteral("INSERT INTO Few (N) VALUES (?)"), {7});
    TQuery q(db, QStringLiteral("SELECT N FROM Few WHERE N > ?"));
    q.SetParams({0});
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("N")).AsInteger(), 7);
}

// The counter column is looked up as the list opens (on PostgreSQL together with
// the cursor's own statements), whether the rows fill a page or not.
void TstPgCursor::tableKnowsItsCounterColumn()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    sql::exec(db, tdb.engine() == Engine::PostgreSQL
                      ? QStringLiteral("CREATE TABLE Counted (Id INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                       "Txt VARCHAR(20))")
                      : QStringLiteral("CREATE TABLE Counted (Id INTEGER PRIMARY KEY AUTOINCREMENT, Txt VARCHAR(20))"));
    for (const int rows : {3, PgCursor::PageRows + 1}) {
        while (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Counted")).toInt() < rows)
            sql::exec(db, QStringLiteral("INSERT INTO Counted (Txt) VALUES (?)"), {QStringLiteral("row")});
        TTable t(db, QStringLiteral("Counted"));
        t.Open();
        QCOMPARE(t.FieldByName(QStringLiteral("Id")).DataType(), ftAutoInc);
        QCOMPARE(t.FieldByName(QStringLiteral("Txt")).DataType(), ftString);
    }
}

QTEST_GUILESS_MAIN(TstPgCursor)
#include "tst_pgcursor.moc"
