#pragma once

#include "Database.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace hlm::test {

// The engine a database test runs on, chosen by HLM_TEST_ENGINE (sqlite or
// postgresql). Each TestDb is a fresh, empty database of its own: a file in a
// temporary folder, or a new database on the test server that is dropped after.
//
// A run asks for PostgreSQL when HLM_TEST_PG_HOST names a server, or when
// HLM_TEST_PG_REQUIRED=1 or CI is set (scripts/test.sh and CI always do). Then
// a missing or unreachable server fails every database test with the reason.
// A run that does not ask for it (a plain ctest without a server) skips the
// PostgreSQL tests whole: the test program says so and stops before its first
// test function, and CTest shows the test as skipped.
class TestDb {
public:
    TestDb();
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    // False when the database cannot be had; skipReason() says why.
    bool available() const { return m_available; }
    QString skipReason() const { return m_reason; }
    Engine engine() const { return m_settings.engine; }
    const ConnectionSettings& settings() const { return m_settings; }
    QString folder() const { return m_dir.path(); }

    // Makes this database the process's configured one.
    void activate() const;

private:
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    QString m_pgDatabase;
    bool m_available = false;
    QString m_reason;
};

Engine requestedEngine();
QString engineName(Engine e);

// True when the run asks for PostgreSQL (see TestDb).
bool postgresRequired();

// The line a PostgreSQL test program prints when it skips itself; CTest's
// SKIP_REGULAR_EXPRESSION for those tests matches it.
inline constexpr char PostgresSkipMarker[] = "HLM-SKIP: PostgreSQL tests not run";

} // namespace hlm::test

// Fails the test function when the test database cannot be had.
#define HLM_VERIFY_TESTDB(tdb)                                                     \
    do {                                                                           \
        if (!(tdb).available())                                                    \
            QFAIL(qPrintable((tdb).skipReason()));                                     \
    } while (false)

// Opens a fresh database for the test function, or fails as above.
#define HLM_REQUIRE_TESTDB(var)                                                    \
    hlm::test::TestDb var;                                                         \
    HLM_VERIFY_TESTDB(var);                                                        \
    var.activate()
