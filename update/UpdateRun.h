#pragma once

#include "UpdateLog.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

namespace hlm {

class DatabaseLock;

// Steps of the run after the tables are up to date (addresses, geocoding of
// stored rows, the settings upgrade and renumbering, the letter upgrade). Each
// is called at its place in the run and returns true when it did its work; the
// defaults do nothing and return false, and the run then logs "<step>: nothing
// to do yet" rather than claim work that was not done. A run given no steps
// uses UpgradeSteps (UpgradeSteps.h).
class UpdateRunSteps {
public:
    virtual ~UpdateRunSteps() = default;
    // Told before the first of these steps: this branch's mnemonic (empty for a
    // new database) and the data folder.
    virtual void prepare(const QString& thisBranchRef, const QString& dataFolder) { (void)thisBranchRef; (void)dataFolder; }
    virtual bool RestructureAddresses(QSqlDatabase&) { return false; }
    virtual bool UpdateNamesAndAddresses(QSqlDatabase&) { return false; }
    virtual bool GeocodeStoredRows(QSqlDatabase&) { return false; }
    virtual bool UpgradeSettings(QSqlDatabase&) { return false; }
    virtual bool RenumberReferences(QSqlDatabase&) { return false; }
    virtual bool UpgradeLetterMergeFields(QSqlDatabase&) { return false; }
    // Spans of recurring diary series (the single appointments are done by the run).
    virtual bool CalculateRecurringDiaryRanges(QSqlDatabase&) { return false; }
};

// How a run that stopped on an error is told: the program's own words for the
// user (what happened and what to do) with the driver's text as the detail.
struct UpdateFailure {
    QString message;
    QString detail;
    // message and detail together, for the message dialog and the console.
    QString text() const;
    // One line for the end of Update.Log.
    QString logLine() const;
};
UpdateFailure DescribeUpdateFailure(const std::exception& e);

// What the command line asks of a run.
struct UpdateOptions {
    QString dataFolder;
    bool install = false;      // "INSTALL": make a new default database
    bool console = false;      // "--console": progress on standard output even with a display
    static constexpr const char* InstallArgument = "INSTALL";
    static constexpr const char* ConsoleArgument = "--console";
};

// Reads the command line: "--data DIR" or "--data=DIR", "INSTALL" (exactly so)
// for a new database (any other spelling of "install" upgrades), "--console" for
// a run without the window. Anything else, and an empty folder after --data, is
// refused: error receives the message and nothing is returned.
bool ParseUpdateArguments(const QStringList& arguments, UpdateOptions& options, QString& error);

// The whole job of the Update program, in its fixed order: obsolete tables
// removed, capture triggers dropped, every table created or brought up to date
// with its data migrations, the later conversions, the routines and capture
// triggers made again, and the data folder tidied. Every step is shown and logged.
class UpdateRun {
public:
    UpdateRun(const UpdateOptions& options, UpdateReporter& reporter, UpdateRunSteps* steps = nullptr);
    ~UpdateRun();

    // Opens the database; on failure logs why it could not and returns false
    // (error holds the message), changing nothing.
    bool Open(QString& error);
    // Runs steps 1 to 19. Errors reach the caller (the run stops there; the
    // database keeps what was done, and the next run resumes from it).
    void RunUpdate();

    bool Updating() const { return m_updating; }
    bool Upgrading() const { return m_upgrading; }
    bool RestructureProb() const { return m_restructureProb; }
    bool HousesRestructured() const { return m_housesRestructured; }
    QString ThisBranchRef() const { return m_thisBranchRef; }
    int BranchCount() const { return m_branchCount; }
    bool AllBranchesInOneDatabase() const { return m_allBranchesInOneDatabase; }
    bool DoLetters() const { return m_doLetters; }
    QString finalMessage() const;

    static QString problemMessage();
    static QString otherUpdateMessage();
    static QString usersLoggedInMessage(const QStringList& users);
    // The names of the users whose running copy of the program holds its login lock.
    static QStringList LoggedInUsers(QSqlDatabase& db);
    // Tables of earlier releases that no longer exist.
    static const QStringList& obsoleteTables();

private:
    // Takes the database-wide Update lock and refuses while users are logged in.
    bool lockDatabase(QSqlDatabase& db, QString& error);
    void readBranchState(QSqlDatabase& db);
    void readAdminFlags(QSqlDatabase& db);
    // Logs and shows caption, runs the hook, and says so when it did nothing.
    void runHook(const QString& caption, bool (UpdateRunSteps::*hook)(QSqlDatabase&), QSqlDatabase& db);
    void calculateDiaryRanges(QSqlDatabase& db);
    void advance();

    UpdateOptions m_options;
    UpdateReporter& m_reporter;
    std::unique_ptr<UpdateRunSteps> m_ownSteps; // the upgrade's own steps
    UpdateRunSteps* m_steps;
    QString m_connection;
    std::unique_ptr<DatabaseLock> m_databaseLock;

    bool m_updating = true;
    bool m_upgrading = false;
    bool m_restructureProb = false;
    bool m_housesRestructured = false;
    QString m_thisBranchRef;
    int m_branchCount = 0;
    bool m_allBranchesInOneDatabase = false;
    bool m_doLetters = false;
};

} // namespace hlm
