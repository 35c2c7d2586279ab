#pragma once

#include "applicants/api/ApplicantWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "PropertyWindowFixture.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QtTest>
#include <any>
#include <functional>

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

// Adds windows to the module registry whose factories keep each request they
// are handed; the windows are taken back when it goes.
class ModuleRecorder {
public:
    ~ModuleRecorder();
    // A document window (a plain widget named name); fields, when given, says
    // what each request handed over, for the tests that compare by field name.
    template <class Request>
    void addWindow(const QString& name, std::function<QVariantMap(const Request&)> fields = {})
    {
        add<Request>(name, std::move(fields), [] { return new QWidget; });
    }
    // A modal window: an AnswerDialog named name, filled by prepare before it is shown.
    template <class Request>
    void addDialog(const QString& name, std::function<void(AnswerDialog&)> prepare = {},
                   std::function<QVariantMap(const Request&)> fields = {})
    {
        add<Request>(name, std::move(fields), [prepare] {
            auto* d = new AnswerDialog;
            if (prepare)
                prepare(*d);
            return d;
        });
    }
    // The requests of one type, in the order handed.
    template <class Request>
    QList<Request> requests() const
    {
        QList<Request> out;
        for (const Entry& e : m_log) {
            if (const auto* r = std::any_cast<Request>(&e.request))
                out << *r;
        }
        return out;
    }
    // What the windows named name were handed, as their fields put it.
    QList<QVariantMap> handed(const QString& name) const;
    int total() const { return int(m_log.size()); }

private:
    struct Entry {
        QString name;
        std::any request;
        QVariantMap fields;
    };
    template <class Request>
    void add(const QString& name, std::function<QVariantMap(const Request&)> fields, std::function<QWidget*()> make)
    {
        m_removers << [] { ModuleRegistry::instance().remove<Request>(); };
        ModuleRegistry::instance().add<Request>([this, name, fields, make](const Request& r) -> QWidget* {
            m_log.append({name, r, fields ? fields(r) : QVariantMap{}});
            QWidget* w = make();
            w->setObjectName(name);
            m_windows << w;
            return w;
        });
    }

    QList<Entry> m_log;
    QList<std::function<void()>> m_removers;
    // The windows made and still open: they go with the recorder.
    QList<QPointer<QWidget>> m_windows;
};

} // namespace hlm::test
