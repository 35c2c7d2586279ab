#pragma once

#include "Database.h"

#include <QString>
#include <QStringList>

namespace hlm {

// The folder that holds the database, logs and installation settings. Both
// programs find it the same way: "--data DIR" on the command line, else the
// HLM_DATA environment variable, else the user's XDG data location. An empty
// folder after --data throws DataFolderError.
QString resolveDataFolder(const QStringList& arguments);
// The message for a command line whose --data names no folder ("--data ''",
// "--data=", or --data last); empty when the command line is sound.
QString dataFolderArgumentError(const QStringList& arguments);

// Throws DataFolderError with a message a person can act on when the folder is
// missing (and may not be made), is not a folder, or cannot be read or written.
// A folder it makes is for its owner only (0700).
void checkDataFolder(const QString& folder, bool createIfMissing);

// From here on, every folder and file the process makes is its user's alone
// (umask 077: folders 0700, files 0600): the database with its -wal and -shm
// files, logs, settings, lock files and temporary files hold the agency's data.
// Both programs call it first thing.
void KeepNewFilesPrivate();

// Makes an existing data folder its owner's alone, as a new one is made: the
// folder and its "Locks" and "Error Logs" folders 0700, every file in them 0600
// (the database with its -wal and -shm files, logs, settings, lock files).
// Modes already as tight are left alone; one that cannot be changed is left too.
void TightenDataFolder(const QString& folder);

// The SQLite file of the default installation.
QString sqliteDatabasePath(const QString& folder);

// Name of the connection setting file in the data folder. Without it the
// database is the SQLite file; with "Engine=PostgreSQL" it names a server.
// The password is never kept there: libpq's own password file or PGPASSWORD serve.
QString connectionSettingsFile(const QString& folder);
ConnectionSettings connectionSettingsFor(const QString& folder);

} // namespace hlm
