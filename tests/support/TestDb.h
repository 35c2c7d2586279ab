#pragma once

#include "ScratchDb.h"

#include <QTest>

namespace hlm::test {

// The engine a database test runs on, chosen by HLM_TEST_ENGINE (sqlite or
// postgresql).
Engine requestedEngine();
QString engineName(Engine e);

// A fresh, empty database on the run's engine (see ScratchDb).
//
// A run asks for PostgreSQL when HLM_TEST_PG_HOST names a server, or when
// HLM_TEST_PG_REQUIRED=1 or CI is set (scripts/test.sh and CI always do). Then
// a missing or unreachable server fails every database test with the reason.
// A run that does not ask for it (a plain ctest without a server) skips the
// PostgreSQL tests whole: the test program says so and stops before its first
// test function, and CTest shows the test as skipped.
class TestDb : public ScratchDb {
public:
    TestDb();
};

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
            QFAIL(qPrintable((tdb).skipReason()));                                 \
    } while (false)

// Opens a fresh database for the test function, or fails as above.
#define HLM_REQUIRE_TESTDB(var)                                                    \
    hlm::test::TestDb var;                                                         \
    HLM_VERIFY_TESTDB(var);                                                        \
    var.activate()
