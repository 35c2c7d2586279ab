/*
 * Tests the database layer through real connections (pooled sessions, bound values, transactions,
 * units, dates, errors), then how the data folder and its connection settings are worked out. Qt
 * Test runs the private slots in the order they are declared, and the slot ending in _data
 * supplies the rows for its namesake. Each database test starts with HLM_REQUIRE_TESTDB, opens
 * sessions and makes the tables it needs with plain CREATE TABLE, so it relies on those names
 * being free. The session pool and the Database configuration are shared by the whole process: a
 * test that depends on which connection it gets clears the pool first. The data folder test points
 * the configuration at a missing file, so a test added after it must configure a database before
 * opening a session.
 */
#include "platform/system/DataFolder.h"
#include "platform/db/CaptureFlag.h"
#include "platform/db/Database.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "TestDb.h"
#include "platform/text/UKFormat.h"
#include "platform/db/Unit.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace hlm;

class TstDatabase : public QObject {
    Q_OBJECT

private slots:
    void sessionsHoldSeparateConnections();
    void sessionOpensLazilyAndMoves();
    void pooledSessionComesBackClean();
    void valuesRoundTripUnchanged_data();
    void valuesRoundTripUnchanged();
    void listsAreBoundAndEmptySelectsNothing();
    void transactionRollsBackUnlessCommitted();
    void unitIsOneCommand();
    void datesRoundTrip();
    void badSqlRaisesDbError();
    void sqliteFunctionsOnEveryConnection();
    void dataFolderErrors();
    void connectionSetting();
};

void TstDatabase::sessionsHoldSeparateConnections()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession a;
    TDBWithSession b;
    // Both sessions are opened while the other is alive, so neither can be handed a connection the
    // other gave back.
    a.db();
    b.db();
    QVERIFY(a.connectionName() != b.connectionName());
    sql::exec(a.db(), Database::dialect().createTempTable(QStringLiteral("Scratch"), QStringLiteral("N INTEGER")));
    sql::exec(a.db(), QStringLiteral("INSERT INTO Scratch (N) VALUES (?)"), {42});
    QCOMPARE(sql::scalar(a.db(), QStringLiteral("SELECT N FROM Scratch")).toInt(), 42);
    // A temporary table is private to its connection: the same name exists for a and not for b,
    // which proves that the two names stand for two real connections.
    QVERIFY(Database::dialect().tableExists(a.db(), QStringLiteral("Scratch")));
    QVERIFY(!Database::dialect().tableExists(b.db(), QStringLiteral("Scratch")));
    QVERIFY_THROWS_EXCEPTION(DbError, sql::exec(b.db(), QStringLiteral("SELECT N FROM Scratch")));

    // The temporary table dies with its session.
    a = TDBWithSession();
    // Assigning an empty session made a give up its connection, so c may well receive that same
    // one from the pool and must still find no Scratch.
    TDBWithSession c;
    QVERIFY(!Database::dialect().tableExists(c.db(), QStringLiteral("Scratch")));
}

void TstDatabase::sessionOpensLazilyAndMoves()
{
    HLM_REQUIRE_TESTDB(tdb);
    // With an empty pool, the name reused at the end can only be the connection opened by this
    // test.
    TDBWithSession::clearPool();
    TDBWithSession a;
    QVERIFY(!a.isOpen());
    a.db();
    QVERIFY(a.isOpen());
    const QString name = a.connectionName();
    QVERIFY(QSqlDatabase::contains(name));
    {
        TDBWithSession moved(std::move(a));
        QVERIFY(moved.isOpen());
        // The moved-from session is read on purpose: it must be closed, or two sessions would both
        // give back the same connection.
        QVERIFY(!a.isOpen());
        // An unchanged name shows that the open connection was handed over and not opened a second
        // time.
        QCOMPARE(moved.connectionName(), name);
        QCOMPARE(sql::scalar(moved.db(), QStringLiteral("SELECT 1")).toInt(), 1);
    }
    // The next routine reuses the connection instead of opening another.
    TDBWithSession next;
    next.db();
    QCOMPARE(next.connectionName(), name);
}

void TstDatabase::pooledSessionComesBackClean()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession::clearPool();
    QString name;
    {
        TDBWithSession a;
        // Made before the transaction starts, so the table outlives the rollback and only the row
        // inserted later should vanish.
        sql::exec(a.db(), QStringLiteral("CREATE TABLE Kept (N INTEGER)"));
        sql::exec(a.db(), Database::dialect().createTempTable(QStringLiteral("Scratch"), QStringLiteral("N INTEGER")));
        // Set to the opposite of the default, so the later check cannot pass by chance, whichever
        // value the default has.
        SetCaptureFlag(a.db(), !CaptureDefault());
        // A lock from pg_advisory_lock belongs to the session and not to the transaction, so a
        // rollback alone would leave it held for the next user of the connection.
        if (tdb.engine() == Engine::PostgreSQL)
            sql::scalar(a.db(), QStringLiteral("SELECT pg_advisory_lock(?)"), {4242});
        // A transaction left open by a routine that failed half-way, its last statement refused.
        QVERIFY(a.db().transaction());
        sql::exec(a.db(), QStringLiteral("INSERT INTO Kept (N) VALUES (1)"));
        // On PostgreSQL a failed statement aborts the transaction, and further statements are
        // refused until a rollback; without one, b would fail on its first query.
        QVERIFY_THROWS_EXCEPTION(DbError, sql::exec(a.db(), QStringLiteral("SELECT * FROM NoSuchTable")));
        name = a.connectionName();
    }
    TDBWithSession b;
    b.db();
    // The checks below mean something only if b really got the used connection, which the equal
    // name proves.
    QCOMPARE(b.connectionName(), name);
    QCOMPARE(CaptureFlag(b.db()), CaptureDefault());
    if (tdb.engine() == Engine::PostgreSQL)
        QCOMPARE(sql::scalar(b.db(), QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = ? AND pid = pg_backend_pid()"),
                             {QStringLiteral("advisory")})
                     .toInt(),
                 0);
    QVERIFY(!Database::dialect().tableExists(b.db(), QStringLiteral("Scratch")));
    // The table is there but empty: the row from the open transaction was rolled back, not
    // committed when the session ended.
    QCOMPARE(sql::scalar(b.db(), QStringLiteral("SELECT COUNT(*) FROM Kept")).toInt(), 0);
    // The same temporary name can be made again.
    sql::exec(b.db(), Database::dialect().createTempTable(QStringLiteral("Scratch"), QStringLiteral("N INTEGER")));
    // A database configured anew never gets a connection of the old one.
    Database::configure(tdb.settings());
    TDBWithSession c;
    c.db();
    QVERIFY(c.connectionName() != name);
}

void TstDatabase::valuesRoundTripUnchanged_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << QStringLiteral("O'Brien's house");
    // Spliced into the INSERT, this text would end the literal and drop the very table the test
    // uses; bound as a parameter it stays plain text.
    QTest::newRow("injection") << QStringLiteral("x'); DROP TABLE Notes; --");
    QTest::newRow("keywords") << QStringLiteral("SELECT * FROM Users WHERE 1=1 OR \"GUID\" LIKE '%'");
    QTest::newRow("quotes") << QStringLiteral("\"double\" and 'single' and `back`");
    QTest::newRow("non-ascii") << QStringLiteral("Zoë Ünal, Ōsaka — £250,000 ✓");
    QTest::newRow("newlines") << QStringLiteral("line 1\nline 2\r\n\ttabbed");
    QTest::newRow("backslash") << QStringLiteral("C:\\Docs\\100%_done\\");
    QTest::newRow("empty") << QStringLiteral("");
}

void TstDatabase::valuesRoundTripUnchanged()
{
    HLM_REQUIRE_TESTDB(tdb);
    QFETCH(QString, value);
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("CREATE TABLE Notes (\"GUID\" VARCHAR(38), Memo TEXT)"));
    const QString key = NewGuid();
    sql::exec(s.db(), QStringLiteral("INSERT INTO Notes (\"GUID\", Memo) VALUES (?, ?)"), {key, value});
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT Memo FROM Notes WHERE \"GUID\" = ?"), {key}).toString(), value);
    // Searching by the value checks it as a parameter in a condition too, not only as stored data.
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT \"GUID\" FROM Notes WHERE Memo = ?"), {value}).toString(), key);
    // The first placeholder takes the doubled text and the second the original, so exactly one row
    // changes only if values are bound in order of appearance.
    QCOMPARE(sql::execAffected(s.db(), QStringLiteral("UPDATE Notes SET Memo = ? WHERE Memo = ?"), {value + value, value}), 1);
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Notes")).toInt(), 1);
    QVERIFY(Database::dialect().tableExists(s.db(), QStringLiteral("Notes")));
}

void TstDatabase::listsAreBoundAndEmptySelectsNothing()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("CREATE TABLE Codes (Code VARCHAR(20))"));
    // The third code would turn a spliced list into a condition true for every row. Asking for two
    // of the three codes must therefore count 2, not 3.
    const QStringList codes = {QStringLiteral("A'1"), QStringLiteral("B;2"), QStringLiteral("C) OR (1=1")};
    for (const QString& c : codes)
        sql::exec(s.db(), QStringLiteral("INSERT INTO Codes (Code) VALUES (?)"), {c});

    const QVariantList two = {codes.at(0), codes.at(2)};
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Codes WHERE ") + sql::inList(QStringLiteral("Code"), 2), two)
                 .toInt(),
             2);
    // PostgreSQL rejects an empty IN (), so for zero items inList has to give a condition that is
    // valid, needs no parameters and matches nothing.
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Codes WHERE ") + sql::inList(QStringLiteral("Code"), 0))
                 .toInt(),
             0);
}

void TstDatabase::transactionRollsBackUnlessCommitted()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("CREATE TABLE T (N INTEGER)"));
    try {
        // The guard rolls back in its destructor: the second INSERT throws, commit is skipped, and
        // unwinding undoes the first row before the handler runs.
        sql::Transaction tx(s.db());
        sql::exec(s.db(), QStringLiteral("INSERT INTO T (N) VALUES (1)"));
        sql::exec(s.db(), QStringLiteral("INSERT INTO NoSuchTable (N) VALUES (2)"));
        tx.commit();
        QFAIL("the second statement should have failed");
    } catch (const DbError&) {
    }
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
    {
        sql::Transaction tx(s.db());
        sql::exec(s.db(), QStringLiteral("INSERT INTO T (N) VALUES (3)"));
        tx.commit();
    }
    // The count is 1, not 2: the row inserted before the failure stays gone, and the connection
    // could start a new transaction after it.
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
}

// A unit's writes are seen by other sessions only once its owner commits; one
// left without commit, or whose work fails, leaves nothing.
void TstDatabase::unitIsOneCommand()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("CREATE TABLE T (N INTEGER)"));
    // Counts through s, a connection apart from the units below, so it shows only what has been
    // committed.
    const auto rows = [&s] { return sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(); };
    {
        db::Unit unit;
        sql::exec(unit.db(), QStringLiteral("INSERT INTO T (N) VALUES (1)"));
        QCOMPARE(rows(), 0);
    }
    QCOMPARE(rows(), 0);
    // InOwnUnit commits once the work returns and passes its result on, here the one affected row.
    QCOMPARE(db::InOwnUnit([](db::Unit& unit) {
                 return sql::execAffected(unit.db(), QStringLiteral("INSERT INTO T (N) VALUES (2)"));
             }),
             1);
    QCOMPARE(rows(), 1);
    // The error reaches the caller after the rollback, so the row with 3 is lost although its own
    // INSERT succeeded.
    QVERIFY_THROWS_EXCEPTION(DbError, db::InOwnUnit([](db::Unit& unit) {
                                 sql::exec(unit.db(), QStringLiteral("INSERT INTO T (N) VALUES (3)"));
                                 sql::exec(unit.db(), QStringLiteral("INSERT INTO NoSuchTable (N) VALUES (4)"));
                             }));
    QCOMPARE(rows(), 1);

    // On the caller's connection: its own reads see the writes at once.
    TDBWithSession caller;
    {
        db::Unit unit(caller.db());
        sql::exec(unit.db(), QStringLiteral("INSERT INTO T (N) VALUES (5)"));
        // Two rows for the caller: the committed 2 and its own pending 5. Through s there is still
        // one.
        QCOMPARE(sql::scalar(caller.db(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
        QCOMPARE(rows(), 1);
        unit.commit();
        QVERIFY(unit.committed());
        // A unit can be committed once only; a second commit raises an error instead of passing
        // silently.
        QVERIFY_THROWS_EXCEPTION(DbError, unit.commit());
    }
    QCOMPARE(rows(), 2);
    // The connection is free for the next unit.
    db::Unit next(caller.db());
    next.commit();
}

void TstDatabase::datesRoundTrip()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    sql::exec(s.db(), QStringLiteral("CREATE TABLE D (\"Date\" DATE, Stamp TIMESTAMP)"));
    // A summer time and a winter time, so an engine converting to UTC would show.
    const QList<QDateTime> stamps = {QDateTime(QDate(2026, 7, 1), QTime(9, 30, 15)),
                                     QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59))};
    for (const QDateTime& dt : stamps) {
        sql::exec(s.db(), QStringLiteral("DELETE FROM D"));
        sql::exec(s.db(), QStringLiteral("INSERT INTO D (\"Date\", Stamp) VALUES (?, ?)"), {dt.date(), dt});
        // Finding the row by its stamp also checks that a bound date-time compares equal to its
        // stored form.
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT \"Date\", Stamp FROM D WHERE Stamp = ?"), {dt});
        QVERIFY(q.next());
        // SQLite has no date type of its own, so the raw value may differ by engine; the helpers
        // bring it back to a QDate or QDateTime before comparing.
        QCOMPARE(VariantToDate(q.value(0)), dt.date());
        QCOMPARE(VariantToDateTime(q.value(1)), dt);
    }
}

void TstDatabase::badSqlRaisesDbError()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    try {
        sql::exec(s.db(), QStringLiteral("SELEKT nothing"));
        QFAIL("no error raised");
    } catch (const DbError& e) {
        // The error carries the statement exactly as it was passed in, along with a message.
        QCOMPARE(e.statement(), QStringLiteral("SELEKT nothing"));
        QVERIFY(!e.message().isEmpty());
    }
}

void TstDatabase::sqliteFunctionsOnEveryConnection()
{
    HLM_REQUIRE_TESTDB(tdb);
    if (tdb.engine() != Engine::SQLite)
        QSKIP("stored routines of the server are made with the schema");
    // The callback receives the raw SQLite handle of a connection, since SQLite keeps functions
    // per connection. It is registered before a and b are opened, and both must know Twice.
    Database::addSqliteFunctions(QStringLiteral("test.twice"), [](sqlite3* h) {
        sqlite3_create_function_v2(
            h, "Twice", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                sqlite3_result_int64(ctx, 2 * sqlite3_value_int64(argv[0]));
            },
            nullptr, nullptr, nullptr);
    });
    TDBWithSession a;
    TDBWithSession b;
    QCOMPARE(sql::scalar(a.db(), QStringLiteral("SELECT Twice(?)"), {21}).toInt(), 42);
    // Nested calls on the other connection: 5 becomes 10, then 20.
    QCOMPARE(sql::scalar(b.db(), QStringLiteral("SELECT Twice(Twice(5))")).toInt(), 20);
}

void TstDatabase::dataFolderErrors()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // The second argument says whether a missing folder may be created: false raises an error,
    // true makes it.
    QVERIFY_THROWS_EXCEPTION(DataFolderError, checkDataFolder(missing, false));
    checkDataFolder(missing, true);
    QVERIFY(QFileInfo(missing).isDir());

    const QString file = dir.filePath(QStringLiteral("plain-file"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Permission to create does not help when a plain file already has the name.
    QVERIFY_THROWS_EXCEPTION(DataFolderError, checkDataFolder(file, true));
    QVERIFY_THROWS_EXCEPTION(DataFolderError, checkDataFolder(QString(), true));

    // Opening a database that is not there is an error, not a new empty file.
    Database::configure(ConnectionSettings::sqlite(dir.filePath(QStringLiteral("missing/Hollowmere.db"))));
    TDBWithSession s;
    // Configuring does not open anything; the error comes with the first db(). The parent folder
    // exists by now, so only the file is missing.
    QVERIFY_THROWS_EXCEPTION(DbError, s.db());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing/Hollowmere.db"))));

    // Resolution order: --data, then HLM_DATA, then the user's data location.
    qputenv("HLM_DATA", dir.path().toUtf8());
    // HLM_DATA names another folder at this point, so getting this one back proves that the
    // argument wins.
    QCOMPARE(resolveDataFolder({QStringLiteral("HLM"), QStringLiteral("--data"), missing}), missing);
    QCOMPARE(resolveDataFolder({QStringLiteral("HLM"), QStringLiteral("--data=") + missing}), missing);
    QCOMPARE(resolveDataFolder({QStringLiteral("HLM")}), QDir::cleanPath(dir.path()));
    // An empty folder after --data is refused, never the default folder.
    for (const QStringList& args : {QStringList{"HLM", "--data", ""}, QStringList{"HLM", "--data=  "}, QStringList{"HLM", "--data"}}) {
        // HLM_DATA is still set here, so a quiet fallback would return a folder instead of
        // throwing.
        QVERIFY(!dataFolderArgumentError(args).isEmpty());
        QVERIFY_THROWS_EXCEPTION(DataFolderError, resolveDataFolder(args));
    }
    QVERIFY(dataFolderArgumentError({"HLM", "--data", missing, "INSTALL"}).isEmpty());
    // Cleared so that the last choice, the user's data location, is reached.
    qunsetenv("HLM_DATA");
    QVERIFY(resolveDataFolder({QStringLiteral("HLM")}).endsWith(QStringLiteral("/Hollowmere")));
}

void TstDatabase::connectionSetting()
{
    QTemporaryDir dir;
    // Without a settings file the folder gets SQLite, with the database file inside it.
    QCOMPARE(connectionSettingsFor(dir.path()).engine, Engine::SQLite);
    QCOMPARE(connectionSettingsFor(dir.path()).sqlitePath, dir.filePath(QStringLiteral("Hollowmere.db")));

    // Each call replaces the whole file, so no key from an earlier case survives. The file is
    // closed when the lambda returns, which puts the text on disk before it is read.
    auto write = [&](const QByteArray& text) {
        QFile f(connectionSettingsFile(dir.path()));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write("[Database]\nEngine=PostgreSQL\nHost=db.example\nPort=6543\nName=agency\nUser=hlm\n");
    const ConnectionSettings pg = connectionSettingsFor(dir.path());
    QCOMPARE(pg.engine, Engine::PostgreSQL);
    QCOMPARE(pg.host, QStringLiteral("db.example"));
    QCOMPARE(pg.port, 6543);
    QCOMPARE(pg.databaseName, QStringLiteral("agency"));
    QCOMPARE(pg.userName, QStringLiteral("hlm"));
    // A password absent from the file is left empty and is not an error at this stage.
    QVERIFY(pg.password.isEmpty());

    // An unknown engine is refused instead of falling back to SQLite, which would open a different
    // database from the one intended.
    write("[Database]\nEngine=Oracle\n");
    QVERIFY_THROWS_EXCEPTION(DataFolderError, connectionSettingsFor(dir.path()));
    write("[Database]\nEngine=PostgreSQL\nPort=notaport\n");
    QVERIFY_THROWS_EXCEPTION(DataFolderError, connectionSettingsFor(dir.path()));
}

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
