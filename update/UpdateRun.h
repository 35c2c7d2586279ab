#pragma once

#include "UpdateLog.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

// Steps of the run whose work belongs to other parts of the upgrade (addresses,
// geocoding of stored rows, the settings and letter upgrades, recurring diary
// series). Each is called at its place in the run; the defaults do nothing.
class UpdateRunSteps {
public:
    virtual ~UpdateRunSteps() = default;
    virtual void RestructureAddresses(QSqlDatabase&) {}
    virtual void UpdateNamesAndAddresses(QSqlDatabase&) {}
    virtual void GeocodeStoredRows(QSqlDatabase&) {}
    virtual void UpgradeSettings(QSqlDatabase&) {}
    virtual void UpgradeLetterMergeFields(QSqlDatabase&) {}
};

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
// a run without the window. Anything else is refused: error receives the message
// and nothing is returned.
bool ParseUpdateArguments(const QStringList& arguments, UpdateOptions& options, QString& error);

// The whole job of the Update program, in its fixed order: obsolete tables
// removed, capture triggers dropped, every table created or brought up to date
// with its data migrations, the later conversions, the routines and capture
// triggers made again, and the data folder tidied. Every step is shown and logged.
class UpdateRun {
public:
    UpdateRun(const UpdateOptions& options, UpdateReporter& reporter, UpdateRunSteps* steps = nullptr);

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
    // Tables of earlier releases that no longer exist.
    static const QStringList& obsoleteTables();

private:
    void readBranchState(QSqlDatabase& db);
    void calculateDiaryRanges(QSqlDatabase& db);
    void advance();

    UpdateOptions m_options;
    UpdateReporter& m_reporter;
    UpdateRunSteps m_noSteps;
    UpdateRunSteps* m_steps;
    QString m_connection;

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
