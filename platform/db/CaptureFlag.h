#pragma once

#include "platform/db/Database.h"

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace hlm {

// The branch exchange records a change only when the connection that wrote it has
// its capture flag on. The main program turns the flag on for every connection it
// opens; Update leaves it off, so that its own migrations are not sent to the
// other branches. The capture triggers test the flag through captureFlagSql().

// Whether connections opened from now on start with the flag on (default off).
void SetCaptureDefault(bool on);
bool CaptureDefault();

// Switches the flag of one open connection. On PostgreSQL the flag is a session
// setting: switched inside a transaction that is rolled back, it goes back too.
void SetCaptureFlag(QSqlDatabase& db, bool on);
bool CaptureFlag(QSqlDatabase& db);

// The SQL condition that is true while the writing connection's flag is on.
QString captureFlagSql(Engine engine);

// Called by Database for every new connection: registers the flag's SQL functions
// on SQLite and gives the connection the process default.
void initCaptureFlag(QSqlDatabase& db);
void installSqliteCaptureFunctions(sqlite3* handle);

} // namespace hlm
