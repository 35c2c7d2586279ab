#pragma once

#include "Clock.h"
#include "DataModule.h"
#include "HouseDet.h"
#include "ModuleRegistry.h"
#include "ShellFixture.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>
#include <memory>

namespace hlm::test {

// The property window on a test database: one branch (HOL) and one user (JANE,
// initials JQP) logged in at a fixed clock.
class HouseWindowFixture {
public:
    void initTestCase();
    void cleanupTestCase();
    void init(const QDateTime& now = QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    void cleanup();

    QSqlDatabase& db() { return m_session->db(); }
    THWDataModule& dm() { return *m_dm; }
    const QString& user() const { return m_user; }
    QString addClient(const QString& surname, const QString& address);
    // A property with its vendor (a new client); extra and vendor add columns.
    QString addProperty(const QString& address, const QVariantMap& extra = {}, const QVariantMap& vendor = {});
    QString vendorClientOf(const QString& house);
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid = {}, bool archive = false);
    int count(const QString& sql, const QVariantList& params = {});

private:
    std::unique_ptr<TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<QWidget> m_main;
    QString m_user;
};

// A module's dialog as the tests answer it: whatever the module's interface asks.
class AnswerDialog : public QDialog, public IDatedNoteCopyDialog, public ITaskDialog, public IMatchOptionsDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    QString chosenGUID, chosenText, noteText;
    QDate taskDate;
    QString taskUser, taskText;
    MatchChoices choices;

    QString ChosenGUID() const override { return chosenGUID; }
    QString ChosenText() const override { return chosenText; }
    QString NoteText() const override { return noteText; }
    QDate TaskDate() const override { return taskDate; }
    QString TaskUserGUID() const override { return taskUser; }
    QString TaskText() const override { return taskText; }
    MatchChoices Choices() const override { return choices; }
};

// Registers modules whose factories keep each request they are handed; the
// modules are unregistered when it goes.
class ModuleRecorder {
public:
    ~ModuleRecorder();
    // A window module (a plain widget) or a dialog module (an AnswerDialog,
    // filled by prepare before it is shown).
    void addWindow(const QString& module);
    void addDialog(const QString& module, std::function<void(AnswerDialog&)> prepare = {});
    const QList<ModuleRequest>& requests(const QString& module) const;
    int total() const;

private:
    QHash<QString, QList<ModuleRequest>> m_requests;
    QStringList m_names;
};

} // namespace hlm::test
