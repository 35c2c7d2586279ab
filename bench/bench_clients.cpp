// The client look-up by a surname prefix over 200,000 clients (or --rows=N): the
// look-up's own list filled as the look-up window fills it (every row read into
// memory), beside the same statement with the same bound values run raw (the
// SQLite C API; libpq on PostgreSQL when HLM_TEST_PG_HOST names a server). Prints
// each engine's plan, which must name the upper-case surname index, and
// lookup/raw (goal: at most 1.5).
#include "BenchDb.h"
#include "shell/clients/ClientLookup.h"
#include "platform/db/Database.h"
#include "platform/db/PgCursor.h"
#include "platform/db/Sql.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace hlm;
using bench::median;
using bench::secondsOf;

namespace {

// main replaces this with the run's row count before any database is filled.
int Rows = 200000;

// 40 x 50 surnames, each on Rows / 2,000 clients.
const char* const First[] = {"Smi", "Jon", "Bro", "Wil", "Tay", "Dav", "Eva", "Tho", "Rob", "Wal", "Whi", "Hug",
                             "Gre", "Har", "Cla", "Lew", "Mor", "Woo", "Hal", "Hil", "Coo", "War", "Kin", "Gri",
                             "Mar", "Edw", "All", "Bak", "Car", "Phi", "O'B", "Mac", "Ste", "Fis", "Law", "Ree",
                             "Pri", "Bel", "Kni", "Pal"};
// A few endings occur twice (son, ds, en, l), so the surnames made with them get double the
// clients.
const char* const Second[] = {"th", "es", "wn", "son", "lor", "ies", "ns", "mas", "erts", "ker", "te", "hes",
                              "en", "ris", "rke", "is", "gan", "ds", "l", "ls", "per", "ds", "g", "ffin",
                              "tin", "ards", "en", "er", "ter", "lips", "rien", "ay", "wart", "her", "son", "ves",
                              "ce", "l", "ght", "mer", "dge", "lby", "nt", "ck", "ll", "ne", "ry", "sh", "x", "z"};

// Prefixes the runs look up in turn (the surname's first five letters, typed in
// other cases), each matching about Rows / 2,000 clients.
const QStringList Prefixes{QStringLiteral("smith"), QStringLiteral("JONES"), QStringLiteral("o'bri"),
                           QStringLiteral("Tayls"), QStringLiteral("walke")};

// The first part changes with every client and the second after every 40, so the pattern repeats
// after 2,000. Client 0 is Smith-Hyde, client 1 is Jonth, client 40 is Smies and client 2000 is
// plain Smith. As 2,000 is not a multiple of 3, the suffix reaches a third of the clients of each
// surname, not the same surnames each time.
QString surname(int i)
{
    return QString::fromLatin1(First[i % 40]) + QString::fromLatin1(Second[(i / 40) % 50]) +
           (i % 3 == 0 ? QStringLiteral("-Hyde") : QString());
}

QString sqliteConnection;
QString pgConnection;

QSqlDatabase connection(const QString& name)
{
    // The false keeps Qt from trying to open the connection if it is closed.
    return QSqlDatabase::database(name, false);
}

void fill(QSqlDatabase& db)
{
    bench::createAllTables(db);
    // One transaction holds all the inserts; without it each row would be committed on its own and
    // the fill would be far slower.
    sql::Transaction t(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Clients (\"GUID\", ClientRef, Surname, FirstNames, Category, "
                             "NameAndAddressString) VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < Rows; ++i) {
        const QString name = surname(i);
        // The row number in eight hexadecimal digits makes each key unique: row 255 gives
        // {000000FF-0000-0000-0000-000000000000}. The values are bound by position, so these calls
        // must keep the order of the column list.
        q.addBindValue(QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(i, 8, 16, QLatin1Char('0')).toUpper());
        q.addBindValue(QStringLiteral("HLM%1").arg(i, 7, 10, QLatin1Char('0')));
        q.addBindValue(name);
        q.addBindValue(QStringLiteral("Ann"));
        // As 40 is a multiple of 10, the category follows the first part of the surname: all
        // clients starting with Smi, Whi, Coo or O'B get 4, the others 0.
        q.addBindValue(i % 10 == 0 ? 4 : 0);
        q.addBindValue(QStringLiteral("%1 Ann,%2 High Street, Bigtown, AB1 2CD").arg(name).arg(i % 300 + 1));
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    t.commit();
    // Gathers statistics once the rows are committed, since the planner's choice of index can
    // depend on them.
    sql::execBatch(db, {Database::engine() == Engine::SQLite ? QStringLiteral("ANALYZE")
                                                            : QStringLiteral("ANALYZE Clients")});
}

// The filter must stay equal to the one in passLookup, or the raw passes would time a different
// statement.
SqlFragment lookupSql(const Dialect& d, const QString& prefix)
{
    TClientLookupFilter f;
    f.surname = prefix;
    f.surnamePrefix = true;
    return ClientLookupSql(d, f);
}

// The look-up as its window fills it: every row read into its list.
int passLookup(QSqlDatabase& db, const Dialect& d, const QString& prefix)
{
    TClientLookupFilter f;
    f.surname = prefix;
    f.surnamePrefix = true;
    TClientLookupList list;
    list.Load(db, d, f);
    // The fields are looked up by name once, before the loop, and then give the value of whichever
    // row is current.
    const TField& name = list.FieldByName(QStringLiteral("NameAndAddressString"));
    const TField& type = list.FieldByName(QStringLiteral("ClientType"));
    qint64 sum = 0;
    int rows = 0;
    while (!list.Eof()) {
        sum += name.AsString().size() + type.AsInteger();
        ++rows;
        list.Next();
    }
    // Using the sum keeps the compiler from dropping the reads that built it.
    benchmark::DoNotOptimize(sum);
    return rows;
}

// The same statement and values through the SQLite C API.
int passRawSqlite(QSqlDatabase& db, const Dialect& d, const QString& prefix)
{
    const SqlFragment f = lookupSql(d, prefix);
    const QByteArray text = f.text.toUtf8();
    // If preparing fails this stays null, stepping returns an error instead of a row, and runPass
    // reports the count of 0.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(sqliteHandle(db), text.constData(), -1, &stmt, nullptr);
    std::vector<QByteArray> values;
    for (const QVariant& v : f.params)
        values.push_back(v.toString().toUtf8());
    // SQLITE_STATIC makes SQLite use these bytes without copying them, so values must stay
    // unchanged until the statement is finalized. Parameters count from 1, the vector from 0.
    for (int i = 0; i < int(values.size()); ++i)
        sqlite3_bind_text(stmt, i + 1, values[size_t(i)].constData(), int(values[size_t(i)].size()), SQLITE_STATIC);
    qint64 sum = 0;
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Columns are read by position and count from 0, so this depends on the column order that
        // ClientLookupSql writes.
        sum += sqlite3_column_bytes(stmt, 2) + sqlite3_column_int(stmt, 1);
        ++rows;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
    return rows;
}

int passRawPostgres(QSqlDatabase& db, const Dialect& d, const QString& prefix)
{
    const SqlFragment f = lookupSql(d, prefix);
    // libpq takes numbered parameters ($1, $2) where the shared statement has question marks.
    const QByteArray text = PgCursor::numberedPlaceholders(f.text).toUtf8();
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    for (const QVariant& v : f.params)
        values.push_back(v.toString().toUtf8());
    // Pointers are collected only after values is complete, and values must outlive the call
    // below.
    for (const QByteArray& v : values)
        pointers.push_back(v.constData());
    // Passing no types leaves them for the server to infer, and no lengths are needed because text
    // parameters end at their null byte. The last 0 asks for results as text, hence the atoi
    // below.
    PGresult* res = PQexecParams(postgresHandle(db), text.constData(), int(values.size()), nullptr, pointers.data(),
                                 nullptr, nullptr, 0);
    // A failed query gives -1, so the loop below runs zero times and runPass reports an error.
    const int rows = PQresultStatus(res) == PGRES_TUPLES_OK ? PQntuples(res) : -1;
    qint64 sum = 0;
    for (int r = 0; r < rows; ++r)
        sum += PQgetlength(res, r, 2) + std::atoi(PQgetvalue(res, r, 1));
    PQclear(res);
    benchmark::DoNotOptimize(sum);
    return rows;
}

using Pass = int (*)(QSqlDatabase&, const Dialect&, const QString&);

void runPass(benchmark::State& state, const QString& connectionName, Pass pass)
{
    QSqlDatabase db = connection(connectionName);
    // The dialect comes from the connection itself, because both databases can be open at the same
    // time.
    const Dialect& d = dialectFor(db.driverName() == QLatin1String("QSQLITE") ? Engine::SQLite : Engine::PostgreSQL);
    int i = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        // Takes the prefixes in turn: with five of them, the sixth iteration looks up the first
        // again.
        const int n = pass(db, d, Prefixes.at(i++ % Prefixes.size()));
        if (n <= 0)
            state.SkipWithError("no rows found");
        rows += n;
    }
    state.counters["rows/lookup"] = double(rows) / double(std::max<qint64>(1, state.iterations()));
}

// Connection names are read when a benchmark runs, not when it is registered.
void BM_LookupSqlite(benchmark::State& s) { runPass(s, sqliteConnection, passLookup); }
void BM_RawSqlite(benchmark::State& s) { runPass(s, sqliteConnection, passRawSqlite); }
void BM_LookupPostgres(benchmark::State& s) { runPass(s, pgConnection, passLookup); }
void BM_RawPostgres(benchmark::State& s) { runPass(s, pgConnection, passRawPostgres); }

// The engine's plan of the look-up for one prefix, the values written in (EXPLAIN
// cannot be prepared on PostgreSQL).
void printPlan(const QString& connectionName, Engine engine)
{
    QSqlDatabase db = connection(connectionName);
    const SqlFragment f = lookupSql(dialectFor(engine), Prefixes.first());
    QString text = f.text;
    // Each pass replaces the first question mark left, so the values must come in placeholder
    // order and hold no question mark themselves. Quotes are doubled: o'bri would be written
    // 'o''bri'.
    for (const QVariant& v : f.params)
        text.replace(text.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + v.toString().replace("'", "''") + QLatin1Char('\''));
    const bool lite = engine == Engine::SQLite;
    QSqlQuery q = sql::exec(db, (lite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + text);
    std::printf("\nPlan (%s):\n", lite ? "sqlite" : "postgresql");
    // SQLite puts the readable step in the fourth column of its plan, PostgreSQL in its only one.
    while (q.next())
        std::printf("  %s\n", qPrintable(q.value(lite ? 3 : 0).toString()));
}

// lookup/raw from rounds that run both passes one after the other over every prefix.
void printRatio(const char* engine, const QString& connectionName, Pass lookup, Pass raw)
{
    QSqlDatabase db = connection(connectionName);
    const Dialect& d = dialectFor(db.driverName() == QLatin1String("QSQLITE") ? Engine::SQLite : Engine::PostgreSQL);
    std::vector<double> tLookup, tRaw, ratio;
    for (int round = 0; round < 15; ++round) {
        tRaw.push_back(secondsOf([&] {
            int n = 0;
            for (const QString& p : Prefixes)
                n += raw(db, d, p);
            return n;
        }));
        tLookup.push_back(secondsOf([&] {
            int n = 0;
            for (const QString& p : Prefixes)
                n += lookup(db, d, p);
            return n;
        }));
        // The median is taken over these per-round ratios, so it can differ a little from the
        // quotient of the two printed medians.
        ratio.push_back(tLookup.back() / tRaw.back());
    }
    // A round covers every prefix, so times are divided by their number: a 10 ms round over five
    // prefixes is 2 ms per look-up.
    const double per = double(Prefixes.size());
    std::printf("  %-10s raw %7.3f ms   look-up %7.3f ms   lookup/raw %.2f\n", engine, median(tRaw) * 1000 / per,
                median(tLookup) * 1000 / per, median(ratio));
}

} // namespace

int main(int argc, char** argv)
{
    Rows = bench::startRun(&argc, argv, Rows);
    QCoreApplication app(argc, argv);
    sqliteConnection = QStringLiteral("bench-sqlite");
    const auto lite = bench::filledDatabase(Engine::SQLite, sqliteConnection, fill);
    benchmark::RegisterBenchmark("BM_RawSqlite", BM_RawSqlite)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_LookupSqlite", BM_LookupSqlite)->Unit(benchmark::kMicrosecond);
    pgConnection = QStringLiteral("bench-pg");
    // Null when there is no PostgreSQL database to run on; each later PostgreSQL step checks for
    // this.
    const auto pgDb = bench::filledDatabase(Engine::PostgreSQL, pgConnection, fill);
    if (pgDb) {
        benchmark::RegisterBenchmark("BM_RawPostgres", BM_RawPostgres)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_LookupPostgres", BM_LookupPostgres)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printPlan(sqliteConnection, Engine::SQLite);
    if (pgDb)
        printPlan(pgConnection, Engine::PostgreSQL);
    std::printf("\nLook-up of a surname prefix over %d clients, per look-up, median of 15 rounds:\n", Rows);
    printRatio("sqlite", sqliteConnection, passLookup, passRawSqlite);
    if (pgDb)
        printRatio("postgresql", pgConnection, passLookup, passRawPostgres);
    // The connections are closed before lite and pgDb are destroyed at the end of main.
    if (pgDb)
        Database::closeConnection(pgConnection);
    Database::closeConnection(sqliteConnection);
    return 0;
}
