#pragma once

#include "Database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace hlm::test {

// The engine a database test runs on, chosen by HLM_TEST_ENGINE (sqlite or
// postgresql). Each TestDb is a fresh, empty database of its own: a file in a
// temporary folder, or a new database on the test server that is dropped after.
class TestDb {
public:
    TestDb();
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    // False when the run asked for PostgreSQL but provides no server; the test
    // then skips (outside CI) or fails (in CI).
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

} // namespace hlm::test

// Opens a fresh database for the test function, or skips/fails as above.
#define HLM_REQUIRE_TESTDB(var)                                                    \
    hlm::test::TestDb var;                                                         \
    if (!var.available()) {                                                        \
        if (qEnvironmentVariableIsSet("CI"))                                       \
            QFAIL(qPrintable(var.skipReason()));                                   \
        QSKIP(qPrintable(var.skipReason()));                                       \
    }                                                                              \
    var.activate()
