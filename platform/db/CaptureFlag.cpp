/*
 * Holds one capture flag per open connection, plus a process-wide default that initCaptureFlag
 * applies to each new one. On SQLite the flag is a heap object reached through two SQL functions;
 * otherwise it is the session setting hlm.capture. On SQLite those functions must be registered
 * before SetCaptureFlag, CaptureFlag or SQL containing captureFlagSql can run.
 */
#include "platform/db/CaptureFlag.h"

#include "platform/db/Sql.h"

#include <atomic>
#include <sqlite3.h>

namespace hlm {

namespace {

std::atomic<bool> g_captureDefault{false};

// One flag per SQLite connection, owned by the connection's hlm_capture function
// and freed with it when the connection closes.
struct SqliteFlag {
    std::atomic<bool> on;
};

void captureGet(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* flag = static_cast<SqliteFlag*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, flag->on.load() ? 1 : 0);
}

void captureSet(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* flag = static_cast<SqliteFlag*>(sqlite3_user_data(ctx));
    // SQLite reads NULL or non-numeric text as 0 here, so either switches the flag off.
    flag->on.store(sqlite3_value_int(argv[0]) != 0);
    sqlite3_result_int(ctx, flag->on.load() ? 1 : 0);
}

} // namespace

void SetCaptureDefault(bool on)
{
    g_captureDefault.store(on);
}

bool CaptureDefault()
{
    return g_captureDefault.load();
}

void installSqliteCaptureFunctions(sqlite3* handle)
{
    auto* flag = new SqliteFlag{};
    flag->on.store(false);
    // hlm_capture owns the flag; hlm_set_capture shares it and is registered
    // without a destructor, so the flag is freed exactly once.
    const int rc = sqlite3_create_function_v2(handle, "hlm_capture", 0, SQLITE_UTF8, flag, captureGet, nullptr,
                                              nullptr, [](void* p) { delete static_cast<SqliteFlag*>(p); });
    // No delete before the throw: SQLite runs the destructor itself when this registration fails.
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("Cannot register the capture flag: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    if (sqlite3_create_function_v2(handle, "hlm_set_capture", 1, SQLITE_UTF8, flag, captureSet, nullptr, nullptr,
                                   nullptr)
        != SQLITE_OK)
        throw DbError(QStringLiteral("Cannot register the capture flag."));
}

void initCaptureFlag(QSqlDatabase& db)
{
    if (sqliteHandle(db))
        installSqliteCaptureFunctions(sqliteHandle(db));
    // Only "on" has to be passed on, since a new SQLite flag starts off and an unset session
    // setting reads as off.
    if (CaptureDefault())
        SetCaptureFlag(db, true);
}

void SetCaptureFlag(QSqlDatabase& db, bool on)
{
    if (sqliteHandle(db))
        sql::exec(db, QStringLiteral("SELECT hlm_set_capture(?)"), {on ? 1 : 0});
    else
        sql::exec(db, QStringLiteral("SELECT set_config('hlm.capture', ?, false)"),
                  {on ? QStringLiteral("on") : QStringLiteral("off")});
}

bool CaptureFlag(QSqlDatabase& db)
{
    if (sqliteHandle(db))
        return sql::scalar(db, QStringLiteral("SELECT hlm_capture()")).toInt() != 0;
    // The argument true makes PostgreSQL return NULL for a setting never made, instead of an
    // error; NULL becomes empty text and so reads as off.
    return sql::scalar(db, QStringLiteral("SELECT current_setting('hlm.capture', true)")).toString()
           == QLatin1String("on");
}

QString captureFlagSql(Engine engine)
{
    // COALESCE keeps the condition a plain false while the setting is unset, where a bare
    // comparison would give NULL.
    return engine == Engine::SQLite ? QStringLiteral("hlm_capture()")
                                    : QStringLiteral("COALESCE(current_setting('hlm.capture', true), '') = 'on'");
}

} // namespace hlm
