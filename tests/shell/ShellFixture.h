#pragma once

#include "platform/db/TDBWithSession.h"
#include "platform/system/Clock.h"
#include "platform/db/ChangeSet.h"
#include "TestDb.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class QComboBox;
class QLineEdit;

namespace hlm {
class THWDataModule;
}

namespace hlm::test {

// Makes every table of the program's catalogue, the delivered reference tables,
// the stored routines and the capture triggers in the database the test has
// activated, as Update does.
void CreateFullDatabase(QSqlDatabase& db);

// Empties the tables the settings loaders and the login read, and puts the
// Admin and SyncOptions rows back to their defaults.
void ResetSettingsTables(QSqlDatabase& db);

// Inserts a row; the values map columns (as the catalogue names them) to values.
// Returns the new row's "GUID" when the table has one.
QString InsertRow(QSqlDatabase& db, const QString& table, const QVariantMap& values);

// A user of a branch; password in the clear (hashed here), empty for none.
QString AddUser(QSqlDatabase& db, const QString& name, const QString& branch, const QString& password,
                QVariantMap extra = {});
QString AddBranch(QSqlDatabase& db, const QString& name, const QString& mnem, bool thisBranch, QVariantMap extra = {});

// Lets the data module find the test database through its data folder
// ("--data folder"): PostgreSQL needs the connection setting file there.
void WriteConnectionSettings(const ScratchDb& tdb);

// A data module on the test database as the login leaves it for the user:
// branches, users, administrator settings, classifications and status colours
// loaded. Null (with the test failed) when the database does not open.
std::unique_ptr<THWDataModule> LoggedInDataModule(const ScratchDb& tdb, const QString& userGUID,
                                                  const QString& initials = {});

// A full database with one branch (HOL) and a logged-in user, the data module
// loaded from it, and a stand-in main window for record windows.
class WindowFixture {
public:
    // In initTestCase / cleanupTestCase.
    bool start();
    void stop();
    // In init: empties the tables named, then settings, branch, user and module.
    bool begin(const QStringList& emptied);
    // In cleanup.
    void end();

    QSqlDatabase& db() { return m_session->db(); }
    THWDataModule& dm() { return *m_dm; }
    QWidget* mainWindow() { return m_main.get(); }
    int count(const QString& sql, const QVariantList& params = {});

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<QWidget> m_main;
};

// What a record's permanent delete leaves, over every GUID column of the
// catalogue (the change logs aside, which name every row they ever saw):
// "table.column=value" wherever a GUID column holds one of the GUIDs, and the
// GUIDs of the rows that name the GUID in another of their GUID columns.
QStringList GuidReferences(QSqlDatabase& db, const QStringList& guids);
QStringList RowsReferringTo(QSqlDatabase& db, const QString& guid);

// Types into a line edit as a user would (its text replaced), then leaves it.
void TypeInto(QLineEdit* edit, const QString& text);
// Chooses the item of the combo that holds the value, as a user would.
void Choose(QComboBox* combo, const QVariant& value);

// Every change notice the hub hands out while it lives.
class HeardChanges {
public:
    HeardChanges();
    // The notices so far (those still queued delivered first); the list starts anew.
    QList<db::ChangeSet> take();

private:
    QObject m_owner;
    QList<db::ChangeSet> m_notices;
};

} // namespace hlm::test

// In initTestCase: a fresh database on the requested engine with every table, and a
// session on it; fails when the engine is not available.
#define HLM_REQUIRE_FULL_TESTDB(tdb, session)                                      \
    tdb = std::make_unique<hlm::test::TestDb>();                                   \
    HLM_VERIFY_TESTDB(*tdb);                                                       \
    tdb->activate();                                                               \
    session = std::make_unique<hlm::TDBWithSession>();                             \
    hlm::test::CreateFullDatabase(session->db())
