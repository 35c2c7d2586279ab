#pragma once

#include "shell/common/ModuleRegistry.h"
#include "PropertyWindowFixture.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QtTest>

namespace hlm::test {

// A test of the property window over the shared property fixture, made and
// ended around each test function.
class HouseWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup() { f.end(); }

protected:
    PropertyWindowFixture f;
    // The logged-in user.
    QString user() { return f.dm().Session.LoginGUID; }
    QString vendorClientOf(const QString& house);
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
    // The windows made and still open: they go with the recorder.
    QList<QPointer<QWidget>> m_windows;
};

} // namespace hlm::test
