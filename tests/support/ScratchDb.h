#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QTemporaryDir>

namespace hlm {

// A fresh, empty database of its own on the given engine, for tests and
// benchmarks: a file in a temporary folder, or a new database on the server the
// run provides (HLM_TEST_PG_HOST, _PORT, _USER) that is dropped afterwards.
class ScratchDb {
public:
    explicit ScratchDb(Engine engine);
    ~ScratchDb();
    ScratchDb(const ScratchDb&) = delete;
    ScratchDb& operator=(const ScratchDb&) = delete;

    // False when the database cannot be had; skipReason() says why.
    bool available() const { return m_available; }
    QString skipReason() const { return m_reason; }
    Engine engine() const { return m_settings.engine; }
    const ConnectionSettings& settings() const { return m_settings; }
    QString folder() const { return m_dir.path(); }

    // Makes this database the process's configured one.
    void activate() const;

protected:
    void setSkipReason(const QString& reason) { m_reason = reason; }

private:
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    QString m_pgDatabase;
    bool m_available = false;
    QString m_reason;
};

// Whether the run provides a PostgreSQL server for scratch databases.
bool scratchServerProvided();

} // namespace hlm
