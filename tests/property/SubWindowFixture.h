#pragma once

#include "ClientFrm.h"
#include "ClientRecord.h"
#include "ClientRules.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "Geocode.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "Sql.h"

#include <QDir>
#include <QLabel>
#include <QSqlDatabase>
#include <QWidget>
#include <QString>
#include <QtTest>
#include <initializer_list>
#include <memory>

namespace hlm::test {

// Empties the tables a test writes, and puts the settings rows back.
inline void ResetTables(QSqlDatabase& db, std::initializer_list<const char*> tables)
{
    for (const char* t : tables)
        sql::exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    ResetSettingsTables(db);
}

// The program's data module on the test's database, with the branches, the
// administrator's settings and the users' lists loaded; null when it cannot open.
inline std::unique_ptr<THWDataModule> OpenDataModule(const TestDb& tdb)
{
    auto dm = std::make_unique<THWDataModule>();
    dm->DataModuleCreate({"HLM", "--data", tdb.folder()});
    if (!dm->DatabaseOpen())
        return nullptr;
    dm->LoadBranches();
    dm->LoadAdminSettings();
    dm->LoadUserList();
    return dm;
}

// A text of exactly size characters: line over and over.
inline QString RepeatedText(const QString& line, int size = 10000)
{
    QString text;
    while (text.size() < size)
        text += line;
    return text.left(size);
}

// The rows of a test of something only administrators get: the user's rights
// level and whether it is there.
inline void AdministratorRows()
{
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("shown");
    QTest::newRow("user") << 0 << false;
    QTest::newRow("administrator") << 1 << true;
}

// Answers the client record window opened for a new professional: fills in a
// firm of that name and saves it. The client window locates no postcodes here.
inline ScriptedDialogRunner::Step NewFirmStep(const QString& surname, const QString& company, QString* banner)
{
    PostcodeLocator() = [](const QString&, const QString&, QString& lat, QString& lng) { lat = lng = "0"; };
    return [=](QDialog& d) {
        auto& form = dynamic_cast<TClientForm&>(d);
        *banner = form.lblBanner->text();
        TDataSet& c = form.qClient();
        c.FieldByName("Surname").SetValue(surname);
        c.FieldByName("Company").SetValue(company);
        c.FieldByName("Salutation").SetValue("Mr");
        c.FieldByName("Initials").SetValue("K");
        c.FieldByName("Address").SetValue("1 Firm Street");
        c.FieldByName("UserCategory").SetValue(1);
        form.AddContactEntry();
        TDataSet& t = form.record().qTelephones();
        t.FieldByName("DeviceType").SetValue(4);
        t.FieldByName("Address").SetValue("office@firm.example");
        form.PostContactEntry();
        form.SaveAndExit();
    };
}

} // namespace hlm::test
