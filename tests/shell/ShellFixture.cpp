/*
 * Builds the database and the logged-in state that window tests run on, and offers helpers that
 * insert rows, work widgets and search for leftover GUIDs. WindowFixture creates the database once
 * in start() and refills the settings, branch and user in begin(), so begin() and end() belong
 * between start() and stop(). The row and search helpers take column names and quoting from the
 * built-in catalogue.
 */
#include "ShellFixture.h"

#include "platform/net/Geocode.h"

#include "schema/Catalogue.h"
#include "schema/CreateDB.h"
#include "platform/system/DataFolder.h"
#include "shell/data/DataModule.h"
#include "schema/DeliveredTables.h"
#include "platform/db/Guid.h"
#include "platform/security/PasswordHash.h"
#include "schema/ScreenSize.h"
#include "platform/db/Sql.h"
#include "schema/Triggers.h"
#include "schema/UpdateProgress.h"
#include "shell/data/ChangeHub.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

namespace hlm::test {

// The tables come first because the capture triggers are attached to them. The fixed screen size
// keeps the result independent of the machine.
void CreateFullDatabase(QSqlDatabase& db)
{
    NullUpdateProgress progress;
    const FixedScreenSize screen(QSize(1920, 1080));
    CreateDB(Catalogue::builtIn(), progress, screen).CreateUpdateAllTables(db);
    CreateDeliveredTables(db, &progress);
    // As Update leaves it: one database for its branches, with its capture triggers.
    CreateRoutinesAndTriggers(db, true, 1, false, progress);
}

void ResetSettingsTables(QSqlDatabase& db)
{
    for (const char* table : {"Users", "Branches", "Comm", "PLBranches", "NewClasses", "SubClasses", "DefAddresses",
                              "SearchDef", "SearchDefLettings", "Admin", "SyncOptions"})
        sql::exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    sql::exec(db, QStringLiteral("INSERT INTO Admin (Options) VALUES ('OPTIONS')"));
    sql::exec(db, QStringLiteral("INSERT INTO SyncOptions (RecType) VALUES ('TIMING')"));
}

QString InsertRow(QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    // A table unknown to the built-in catalogue gets no generated GUID, and the function then
    // returns an empty string.
    const TableDef* def = Catalogue::builtIn().find(table);
    QVariantMap row = values;
    QString guid;
    if (def && def->column(QStringLiteral("GUID"))) {
        // A GUID given by the caller is kept; otherwise a new one is made.
        guid = row.value(QStringLiteral("GUID"), NewGuid()).toString();
        row.insert(QStringLiteral("GUID"), guid);
    }
    QStringList columns;
    QVariantList params;
    // Columns and parameters are filled in the same pass, so each placeholder lines up with its
    // column.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        columns << sql::ident(table, it.key());
        params << it.value();
    }
    sql::exec(db,
              QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(sql::ident(table), columns.join(QStringLiteral(", ")), sql::placeholders(int(params.size()))),
              params);
    return guid;
}

// The extra map is a copy, so the caller's stays as it was. Name and branch replace entries of the
// same key, but a Password in extra wins and is stored as given, without hashing.
QString AddUser(QSqlDatabase& db, const QString& name, const QString& branch, const QString& password, QVariantMap extra)
{
    extra.insert(QStringLiteral("UserName"), name);
    extra.insert(QStringLiteral("UserBranch"), branch);
    if (!extra.contains(QStringLiteral("Password")))
        extra.insert(QStringLiteral("Password"), password.isEmpty() ? QString() : HashPassword(password));
    return InsertRow(db, QStringLiteral("Users"), extra);
}

QString AddBranch(QSqlDatabase& db, const QString& name, const QString& mnem, bool thisBranch, QVariantMap extra)
{
    extra.insert(QStringLiteral("BranchName"), name);
    extra.insert(QStringLiteral("Mnem"), mnem);
    extra.insert(QStringLiteral("ThisBranch"), thisBranch);
    return InsertRow(db, QStringLiteral("Branches"), extra);
}

void WriteConnectionSettings(const ScratchDb& tdb)
{
    if (tdb.engine() != Engine::PostgreSQL)
        return;
    QSettings ini(connectionSettingsFile(tdb.folder()), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Database"));
    ini.setValue(QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
    ini.setValue(QStringLiteral("Host"), tdb.settings().host);
    ini.setValue(QStringLiteral("Port"), tdb.settings().port);
    ini.setValue(QStringLiteral("Name"), tdb.settings().databaseName);
    ini.setValue(QStringLiteral("User"), tdb.settings().userName);
    ini.endGroup();
    ini.sync();
}

std::unique_ptr<THWDataModule> LoggedInDataModule(const ScratchDb& tdb, const QString& userGUID, const QString& initials)
{
    auto dm = std::make_unique<THWDataModule>();
    dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), tdb.folder()});
    if (!dm->DatabaseOpen()) {
        // qFail marks the test as failed but does not leave the calling function, so callers have
        // to check for null, as begin() does.
        QTest::qFail("the data module did not open the test database", __FILE__, __LINE__);
        return nullptr;
    }
    dm->Session.LoginGUID = userGUID;
    if (!initials.isEmpty())
        dm->Session.LoginInits = initials;
    dm->LoadBranches();
    dm->LoadUserList();
    dm->LoadAdminSettings();
    dm->LoadClassifications();
    dm->LoadSalesStatusColours();
    return dm;
}

// The callback holds this. A QObject member can be neither copied nor moved, so a HeardChanges
// stays at one address and the pointer remains valid while it lives.
HeardChanges::HeardChanges()
{
    TChangeHub::instance().subscribe(&m_owner, [this](const db::ChangeSet& c) { m_notices << c; });
}

QList<db::ChangeSet> HeardChanges::take()
{
    TChangeHub::deliverPending();
    // The exchange hands over the list and leaves an empty one, so the next call returns only what
    // came in between.
    return std::exchange(m_notices, {});
}

bool WindowFixture::start()
{
    m_tdb = std::make_unique<TestDb>();
    if (!m_tdb->available())
        return false;
    // The database has to be active before the session is made, because the session opens on it.
    m_tdb->activate();
    m_session = std::make_unique<TDBWithSession>();
    CreateFullDatabase(m_session->db());
    WriteConnectionSettings(*m_tdb);
    // The client window locates postcodes; here it finds none.
    PostcodeLocator() = [](const QString&, const QString&, QString& lat, QString& lng) { lat = lng = "0"; };
    return true;
}

void WindowFixture::stop()
{
    m_session.reset();
    m_tdb.reset();
}

bool WindowFixture::begin(const QStringList& emptied)
{
    for (const QString& t : emptied)
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(sql::ident(t)));
    for (const char* t : {"MaxRefs", "Branches", "Users"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    ResetSettingsTables(db());
    AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true);
    const QString user = AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), {});
    // Made before the data module and dropped after it in end(), so the module lives entirely
    // under the fixed time, 11:00 on 15 June 2026.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = LoggedInDataModule(*m_tdb, user, QStringLiteral("JQP"));
    if (!m_dm)
        return false;
    m_main = std::make_unique<QWidget>();
    m_main->resize(1280, 900);
    return true;
}

// Windows that have m_main as parent are deleted with it, while the data module they may use still
// exists.
void WindowFixture::end()
{
    m_main.reset();
    m_dm.reset();
    m_clock.reset();
}

int WindowFixture::count(const QString& sql, const QVariantList& params)
{
    return sql::scalar(db(), sql, params).toInt();
}

// Selecting the old text makes the first typed character replace it. keyClicks sends neither
// Return nor a change of focus, so editingFinished is emitted by hand.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    emit edit->editingFinished();
}

void Choose(QComboBox* combo, const QVariant& value)
{
    const int i = combo->findData(value);
    // On failure this leaves only Choose: the test is marked as failed, but the calling code goes
    // on.
    QVERIFY2(i >= 0, qPrintable(combo->objectName()));
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
    // slots on that signal need the emit below.
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

namespace {

// The names come back in SQL form, quotes included, ready for a statement. A caller that compares
// them or looks them up must allow for the quotes.
QList<QPair<QString, QString>> catalogueGuidColumns()
{
    QList<QPair<QString, QString>> out;
    for (const TableDef& t : Catalogue::builtIn().tables()) {
        if (t.name.startsWith(QLatin1String("Sync"), Qt::CaseInsensitive))
            continue;
        for (const ColumnDef& c : t.columns)
            if (c.type == ColumnType::Guid)
                out << qMakePair(t.sqlName(), c.sqlName());
    }
    return out;
}

} // namespace

QStringList GuidReferences(QSqlDatabase& db, const QStringList& guids)
{
    QStringList found;
    // No GUIDs would mean an IN list without values, so there is nothing to ask.
    if (guids.isEmpty())
        return found;
    QVariantList values;
    for (const QString& g : guids)
        values << g;
    for (const auto& [table, column] : catalogueGuidColumns()) {
        QSqlQuery q = sql::exec(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, table, sql::inList(column, int(values.size()))),
            values);
        while (q.next())
            found << table + QLatin1Char('.') + column + QLatin1Char('=') + q.value(0).toString();
    }
    return found;
}

QStringList RowsReferringTo(QSqlDatabase& db, const QString& guid)
{
    QStringList rows;
    for (const auto& [table, column] : catalogueGuidColumns()) {
        // A row's own key is not a reference to it. The comparison includes the quotes because the
        // column is in SQL form.
        if (column == QLatin1String("\"GUID\""))
            continue;
        const TableDef* def = Catalogue::builtIn().find(QString(table).remove(QLatin1Char('"')));
        // Rows are reported by their GUID, so a table without that column is passed over. A row
        // that holds the GUID in two columns is listed twice, since the columns are queried one at
        // a time.
        if (!def || !def->column(QStringLiteral("GUID")))
            continue;
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\" FROM %1 WHERE %2 = ?").arg(table, column), {guid});
        while (q.next())
            rows << q.value(0).toString();
    }
    return rows;
}

} // namespace hlm::test
