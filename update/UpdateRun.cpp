#include "UpdateRun.h"

#include "CreateDB.h"
#include "DataFolder.h"
#include "Database.h"
#include "DatabaseLock.h"
#include "DeliveredTables.h"
#include "FolderCleanUp.h"
#include "Geocode.h"
#include "InstallSettings.h"
#include "Migrations.h"
#include "Sql.h"
#include "Triggers.h"
#include "UpgradeSteps.h"
#include "Views.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace hlm {

bool ParseUpdateArguments(const QStringList& arguments, UpdateOptions& options, QString& error)
{
    bool install = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // The folder of --data is checked and resolved below.
        if (a == QLatin1String("--data")) {
            ++i;
        } else if (a.startsWith(QLatin1String("--data="))) {
            continue;
        } else if (a == QLatin1String(UpdateOptions::InstallArgument)) {
            install = true;
        } else if (a == QLatin1String(UpdateOptions::ConsoleArgument)) {
            options.console = true;
        } else if (a.compare(QLatin1String(UpdateOptions::InstallArgument), Qt::CaseInsensitive) == 0) {
            // Only the exact upper-case word makes a new database; other spellings upgrade.
        } else {
            error = QStringLiteral("Unknown argument \"%1\". Use INSTALL to create a new database, "
                                   "--data DIR to name the data folder, --console to run without the window, "
                                   "or nothing to upgrade.")
                        .arg(a);
            return false;
        }
    }
    error = dataFolderArgumentError(arguments);
    if (!error.isEmpty())
        return false;
    options.dataFolder = resolveDataFolder(arguments);
    options.install = install;
    return true;
}

QString UpdateFailure::text() const
{
    return detail.isEmpty() ? message : message + QStringLiteral("\n\nDetail: ") + detail;
}

QString UpdateFailure::logLine() const
{
    QString line = detail.isEmpty() ? message : message + QStringLiteral(" Detail: ") + detail;
    return line.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
}

UpdateFailure DescribeUpdateFailure(const std::exception& e)
{
    static const QString again = QStringLiteral(" Run Update again when it is put right: it carries on from where it stopped.");
    const auto* db = dynamic_cast<const DbError*>(&e);
    const QString detail = db ? db->message() : QString::fromLocal8Bit(e.what());
    // SQLite's SQLITE_FULL and PostgreSQL's disk full (53100) or failed file extension.
    static const QRegularExpression full(QStringLiteral("disk is full|no space left on device|could not extend file|\\(53100\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (full.match(detail).hasMatch())
        return {QStringLiteral("The update stopped because the disk holding the database is full.") + again, detail};
    static const QRegularExpression damaged(QStringLiteral("malformed|file is not a database"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (damaged.match(detail).hasMatch())
        return {QStringLiteral("The update stopped because the database is damaged. Do not use it: restore it from the "
                               "latest backup, or contact Technical Support."),
                detail};
    if (db && db->kind() == DbError::ConnectionLost)
        return {QStringLiteral("The update stopped because the connection to the database was lost.") + again, detail};
    if (db && db->kind() == DbError::RecordLocked)
        return {QStringLiteral("The update stopped because another program is using the database. "
                               "Close Hollowmere on every computer.") + again,
                detail};
    return {QStringLiteral("The update stopped because of an error. If it happens again, please contact Technical Support."),
            detail};
}

const QStringList& UpdateRun::obsoleteTables()
{
    static const QStringList names = {QStringLiteral("InternalActions"), QStringLiteral("Actions"),
                                      QStringLiteral("AdmActions"),      QStringLiteral("AdmTasks"),
                                      QStringLiteral("DiaryLog"),        QStringLiteral("PDFWordLog")};
    return names;
}

QString UpdateRun::problemMessage()
{
    return QStringLiteral("There was a problem restructuring one or more tables. Please contact Technical Support");
}

UpdateRun::UpdateRun(const UpdateOptions& options, UpdateReporter& reporter, UpdateRunSteps* steps)
    : m_options(options), m_reporter(reporter), m_steps(steps),
      m_connection(Database::uniqueConnectionName(QStringLiteral("update"))), m_upgrading(!options.install)
{
    if (!m_steps) {
        m_ownSteps = std::make_unique<UpgradeSteps>(reporter);
        m_steps = m_ownSteps.get();
    }
}

UpdateRun::~UpdateRun() = default;

bool UpdateRun::Open(QString& error)
{
    try {
        checkDataFolder(m_options.dataFolder, true);
        // Stored rows are geocoded through the service the installation names.
        Geocoder::configure(GeocoderSettings::fromInstallSettings(InstallSettings(m_options.dataFolder)));
        ConnectionSettings settings = connectionSettingsFor(m_options.dataFolder);
        settings.createIfMissing = true;
        Database::configure(settings);
        QSqlDatabase db = Database::openConnection(m_connection);
        if (!lockDatabase(db, error)) {
            db = QSqlDatabase();
            Database::closeConnection(m_connection);
            m_reporter.WriteLog(error);
            return false;
        }
        if (m_upgrading && !Database::dialect().tableExists(db, QStringLiteral("Houses")))
            m_upgrading = false;
        return true;
    } catch (const DataFolderError& e) {
        error = e.message();
    } catch (const DbError& e) {
        error = e.message();
        m_reporter.WriteLog(QStringLiteral("Failed to open database (%1) \"%2\"").arg(m_options.dataFolder, error));
    }
    return false;
}

QString UpdateRun::otherUpdateMessage()
{
    return QStringLiteral("Another Update is already running on this database, perhaps on another computer. "
                          "Wait for it to finish before running Update again.");
}

QString UpdateRun::usersLoggedInMessage(const QStringList& users)
{
    return QStringLiteral("Hollowmere is in use: %1 %2 logged in. Changes made while Update runs would not reach "
                          "the other branches. Ask every user to close Hollowmere, then run Update again.")
        .arg(users.join(QStringLiteral(", ")), users.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

QStringList UpdateRun::LoggedInUsers(QSqlDatabase& db)
{
    QStringList names;
    const Dialect& dialect = Database::dialect();
    if (!dialect.tableExists(db, QStringLiteral("Users")))
        return names;
    // An older layout may name its users otherwise: the key then stands for the name.
    const bool named = dialect.columnNames(db, QStringLiteral("Users")).contains(QStringLiteral("UserName"), Qt::CaseInsensitive);
    QSqlQuery q = sql::exec(db, named ? QStringLiteral("SELECT \"GUID\", UserName FROM Users ORDER BY UserName")
                                      : QStringLiteral("SELECT \"GUID\", \"GUID\" FROM Users"));
    while (q.next()) {
        const QString guid = q.value(0).toString();
        if (guid.isEmpty())
            continue;
        // A lock this run can take is no one's; it goes again at once.
        if (!dialect.tryLock(Database::settings(), LoginLockPurpose, loginLockKey(guid), 0))
            names << q.value(1).toString();
    }
    return names;
}

bool UpdateRun::lockDatabase(QSqlDatabase& db, QString& error)
{
    // Held to the end of the run: a second Update and every login wait for it.
    m_databaseLock = Database::dialect().tryLock(Database::settings(), UpdateLockPurpose, updateLockKey(), 0);
    if (!m_databaseLock) {
        error = otherUpdateMessage();
        return false;
    }
    // The triggers are dropped while the tables change: whatever a logged-in
    // user saved meanwhile would never be captured.
    const QStringList users = LoggedInUsers(db);
    if (!users.isEmpty()) {
        m_databaseLock.reset();
        error = usersLoggedInMessage(users);
        return false;
    }
    return true;
}

QString UpdateRun::finalMessage() const
{
    return m_upgrading ? QStringLiteral("Hollowmere has been successfully upgraded to the latest version.")
                       : QStringLiteral("Hollowmere database has been successfully installed.");
}

void UpdateRun::advance()
{
    m_reporter.advanceOverall();
}

void UpdateRun::readBranchState(QSqlDatabase& db)
{
    if (Database::dialect().tableExists(db, QStringLiteral("Branches"))) {
        m_thisBranchRef = sql::scalar(db, QStringLiteral("SELECT Mnem FROM Branches WHERE ThisBranch = ? LIMIT 1"), {true})
                              .toString()
                              .left(3);
        m_branchCount = sql::scalar(db, QStringLiteral("SELECT COUNT(Mnem) FROM Branches")).toInt();
    }
    // Whole bathrooms only, on the table as it was before this run.
    const QStringList houseColumns = Database::dialect().columnNames(db, QStringLiteral("Houses"));
    if (houseColumns.contains(QStringLiteral("NumBaths"), Qt::CaseInsensitive))
        sql::exec(db, QStringLiteral("UPDATE Houses SET NumBaths = ROUND(NumBaths) WHERE NumBaths <> ROUND(NumBaths)"));
    readAdminFlags(db);
}

void UpdateRun::readAdminFlags(QSqlDatabase& db)
{
    // An older Admin row may lack these flags; both then stay false.
    try {
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT AllBranchesInOneDatabase, SyncCustomerLetters FROM Admin "
                                                   "WHERE Options = 'OPTIONS'"));
        if (q.next()) {
            m_allBranchesInOneDatabase = q.value(0).toBool();
            m_doLetters = q.value(1).toBool();
        }
    } catch (const DbError&) {
        m_allBranchesInOneDatabase = false;
        m_doLetters = false;
    }
}

void UpdateRun::calculateDiaryRanges(QSqlDatabase& db)
{
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(ActualStartTime) FROM Diary")).toInt() != 0)
        return;
    m_reporter.WriteLogAndPanel(QStringLiteral("Calculating Diary Start/Finish Ranges"));
    // A single appointment spans its own start and end. The spans of recurring
    // series (from the first start to the end of the last occurrence) are the
    // hook's. One transaction: the step runs only while no row has a span, so a
    // stop between the two would leave the series with wrong spans for good.
    sql::Transaction tx(db);
    sql::exec(db, QStringLiteral("UPDATE Diary SET ActualStartTime = StartTime, ActualEndTime = EndTime "
                                 "WHERE ActualStartTime IS NULL"));
    const QString recurring = QStringLiteral("Calculating Recurring Diary Ranges");
    if (!m_steps->CalculateRecurringDiaryRanges(db))
        m_reporter.WriteLog(NothingToDoYet(recurring));
    tx.commit();
}

void UpdateRun::runHook(const QString& caption, bool (UpdateRunSteps::*hook)(QSqlDatabase&), QSqlDatabase& db)
{
    m_reporter.WriteLogAndPanel(caption);
    if (!(m_steps->*hook)(db))
        m_reporter.WriteLog(NothingToDoYet(caption));
}

void UpdateRun::RunUpdate()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen())
        throw DbError(QStringLiteral("The database is not open."));

    // 1-3
    m_reporter.setMessage(
        m_upgrading ? QStringLiteral("This program is now updating the database to the latest version of Hollowmere. "
                                     "This may take some time to run - please do not abort...")
                    : QStringLiteral("This program is now creating a default database for Hollowmere. "
                                     "This may take some time to run - please do not abort..."));
    m_reporter.log().remove();
    m_reporter.WriteLogAndPanel(QStringLiteral("Update Started"));
    m_reporter.startOverall(CreateDB::TableCount() + 12);

    // A damaged page anywhere, even in a table this run would not touch, stops
    // the run before it changes anything.
    m_reporter.WriteLogAndPanel(QStringLiteral("Checking the database"));
    if (const QString damage = Database::dialect().quickCheck(db); !damage.isEmpty())
        throw DbError(QStringLiteral("database disk image is malformed: ") + damage.left(500));

    // 4. Tables of earlier releases.
    m_reporter.WriteLogAndPanel(QStringLiteral("Deleting unnecessary tables"));
    const QStringList live = Database::dialect().tableNames(db);
    for (const QString& t : obsoleteTables()) {
        if (live.contains(t.toLower()))
            sql::exec(db, QStringLiteral("DROP TABLE ") + t);
    }
    advance();

    // 5. From here until the triggers are made again, no change is captured.
    m_reporter.WriteLogAndPanel(QStringLiteral("Dropping Triggers"));
    DropAllTriggers(db);

    // 6-7
    m_reporter.WriteLogAndPanel(m_upgrading ? QStringLiteral("Upgrading existing database")
                                            : QStringLiteral("Installing new database"));
    m_branchCount = 0;
    // INSTALL over a database that already has its branches keeps their capture:
    // the triggers follow the branches the database has, however it was started.
    readBranchState(db);

    // 8
    m_reporter.WriteLogAndPanel(QStringLiteral("Creating/Updating tables"));
    {
        UpdateSteps steps(m_reporter, UpdateRunState{m_thisBranchRef, m_branchCount, m_allBranchesInOneDatabase});
        CreateDB engine(Catalogue::builtIn(), m_reporter, defaultScreenSize(), &steps);
        engine.CreateUpdateAllTables(db);
        m_restructureProb = engine.RestructureProb();
        m_housesRestructured = engine.HousesRestructured();
        CreateDeliveredTables(db, &m_reporter);
    }

    // 9-14
    m_steps->prepare(m_thisBranchRef, m_options.dataFolder);
    runHook(QStringLiteral("Restructuring Addresses"), &UpdateRunSteps::RestructureAddresses, db);
    advance();
    runHook(QStringLiteral("Updating Names and Addresses"), &UpdateRunSteps::UpdateNamesAndAddresses, db);
    advance();
    sql::exec(db, QStringLiteral("DELETE FROM WordTemp WHERE Name = ?"), {QStringLiteral("HLM Floorplan")});
    advance();
    runHook(QStringLiteral("Geocoding Latitude/Longitude"), &UpdateRunSteps::GeocodeStoredRows, db);
    advance();
    runHook(QStringLiteral("Updating HLM Settings"), &UpdateRunSteps::UpgradeSettings, db);
    runHook(QStringLiteral("Renumbering References"), &UpdateRunSteps::RenumberReferences, db);
    // Views for readers outside the system follow the tables as they now are.
    CreateHousesView(db);
    CreateTelephonesView(db);
    advance();
    runHook(QStringLiteral("Updating Standard Letters Merge Fields"), &UpdateRunSteps::UpgradeLetterMergeFields, db);
    advance();

    // 15
    calculateDiaryRanges(db);
    advance();

    // 16
    m_reporter.WriteLogAndPanel(QStringLiteral("Creating Database Triggers"));
    // The triggers follow the settings row as it now is. Read before the tables
    // were brought up to date, an older row gives false where the row made or
    // completed by this run has its defaults; a run cut after that point and run
    // again would then make other triggers than one run through.
    readAdminFlags(db);
    CreateRoutinesAndTriggers(db, m_allBranchesInOneDatabase, m_branchCount, m_doLetters, m_reporter);

    // 17
    db = QSqlDatabase();
    Database::closeConnection(m_connection);
    advance();

    // 18-19
    CleanUpFolder(m_options.dataFolder, [this](const QString& line) { m_reporter.WriteLog(line); });
    m_reporter.finishOverall();
    m_reporter.WriteLogAndPanel(QStringLiteral("Finished"));
    m_updating = false;
    m_reporter.setMessage(finalMessage());
}

} // namespace hlm
