/*
 * Checks that the property, client and viewing windows open the letter window with the right
 * caller, recipients and template. Each test fills the tables, calls RegisterLettersModules(),
 * triggers the command in the calling window and inspects the letter form that results. From the
 * property and viewing windows the form is found as a child that stays open; from the client
 * window it runs as a dialog that a scripted step must answer. The registrations live in a
 * registry shared by the tests, so cleanup() takes them out again.
 */
#include "PropertyWindowFixture.h"
#include "contacts/ClientFrm.h"
#include "letters/NewLetterFrm.h"
#include "letters/api/LettersModules.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/db/Unit.h"
#include "platform/widgets/HWMisc.h"
#include "property/record/HouseDet.h"
#include "sales/viewings/ViewingDetailsFrm.h"
#include "sales/viewings/ViewingRules.h"
#include "shell/data/DataModule.h"
#include "shell/common/ModuleRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

// The property and client windows open the communications window through the
// registry once the letters subsystem has registered it.
class TstCommunications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fx.start()); }
    void cleanupTestCase() { m_fx.stop(); }
    void init()
    {
        QVERIFY(m_fx.begin({QStringLiteral("Events"), QStringLiteral("PropStat2"), QStringLiteral("Houses"),
                            QStringLiteral("Vendors"), QStringLiteral("AddVendors"), QStringLiteral("Clients"),
                            QStringLiteral("Telephones"), QStringLiteral("StandardLetters"),
                            QStringLiteral("UserDefaults"), QStringLiteral("Viewings"), QStringLiteral("Prospects"),
                            QStringLiteral("AddProspects"), QStringLiteral("Diary"), QStringLiteral("AutomatedViewings"),
                            QStringLiteral("CSVNotes")}));
        // One template for each customer type: the property window must offer the "V" letter and
        // the client window the "M" letter.
        InsertRow(db(), QStringLiteral("StandardLetters"),
                  {{"CustomerType", "V"}, {"Desc", "Vendor letter"}, {"Letter", QByteArray("<p>Hello</p>")}});
        InsertRow(db(), QStringLiteral("StandardLetters"),
                  {{"CustomerType", "M"}, {"Desc", "Marketing"}, {"Letter", QByteArray("<p>News</p>")}});
    }
    void cleanup()
    {
        // A registration left in the shared registry would let a later test start with its letter
        // command already on, and the check that it waits would fail.
        ModuleRegistry::instance().remove<TNewLetterRequest>();
        ModuleRegistry::instance().remove<TPropertyLetterRequest>();
        m_fx.end();
    }

    void propertyWindowWritesToItsVendors();
    void clientWindowWritesToTheClient();
    void viewingConfirmationOpensItsLetter();

private:
    QSqlDatabase& db() { return m_fx.db(); }
    test::PropertyWindowFixture m_fx;
};

void TstCommunications::propertyWindowWritesToItsVendors()
{
    const QString main = m_fx.addClient(QStringLiteral("Ash"), QStringLiteral("1 Mill Lane"));
    const QString other = m_fx.addClient(QStringLiteral("Birch"), QStringLiteral("1 Mill Lane"));
    const QString house = test::AddTestProperty(db(), QStringLiteral("1 Mill Lane\r\nHollowmere"), {}, {}, main);
    // The second owner is linked through this row, and the recipients must list the property's own
    // client first and this one after it.
    InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", house}, {"ClientGUID", other}});
    auto w = m_fx.openWindow(house);
    auto* letters = w->findChild<QAction*>(QStringLiteral("aGenerateLetter"));
    QVERIFY(letters);
    QVERIFY(!letters->isEnabled()); // waits for the window
    // The window is already open at this point, so the action has to follow the registry by
    // itself; nothing is reopened between the two checks.
    RegisterLettersModules();
    QVERIFY(letters->isEnabled());
    letters->trigger();
    // trigger() returns with the form still open, so it can be searched for among the window's
    // children and no scripted answer is needed.
    auto* form = w->findChild<letters::TNewLetterForm*>();
    QVERIFY(form);
    QCOMPARE(form->Caller.CallingForm, TCallingForm::cfHouseDetailsForm);
    QCOMPARE(form->Caller.HouseGUID, house);
    const QList<letters::TRecipient> rows = form->Recipients();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].ClientGUID, main);
    QCOMPARE(rows[1].ClientGUID, other);
    QCOMPARE(form->cbFindLetter->currentText(), QStringLiteral("Vendor letter"));
    form->close();
}

void TstCommunications::clientWindowWritesToTheClient()
{
    const QString client = m_fx.addClient(QStringLiteral("Ash"), QStringLiteral("1 Mill Lane"));
    RegisterLettersModules();
    TClientForm window({.owner = m_fx.mainWindow(), .clientGUID = client});
    window.show();
    QVERIFY(window.aNewLetter->isEnabled());
    ScriptedDialogRunner runner;
    // The step is queued before trigger() because the dialog runs inside that call. The cast to a
    // reference throws if some other dialog comes up.
    runner.expect([&](QDialog& d) {
        auto& form = dynamic_cast<letters::TNewLetterForm&>(d);
        QCOMPARE(form.Caller.CallingForm, TCallingForm::cfClientForm);
        QCOMPARE(form.Recipients().size(), 1);
        QCOMPARE(form.Recipients()[0].ClientGUID, client);
        QCOMPARE(form.LetterName, QStringLiteral("Marketing"));
        d.reject();
    });
    window.aNewLetter->trigger();
    QCOMPARE(runner.faults(), 0);
    // A failed check inside the step leaves just the lambda, and a step that never ran checks
    // nothing. One dialog seen shows that the letter form did come up.
    QCOMPARE(runner.seen().size(), 1);
}

void TstCommunications::viewingConfirmationOpensItsLetter()
{
    const QString vendor = m_fx.addClient(QStringLiteral("Ash"), QStringLiteral("1 Mill Lane"));
    const QString buyer = m_fx.addClient(QStringLiteral("Elm"), QStringLiteral("2 Elm Row"));
    const QString house = test::AddTestProperty(db(), QStringLiteral("1 Mill Lane\r\nHollowmere"), {}, {}, vendor);
    const QString prosp = InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", buyer}});
    // Two letters of the same customer type are stored, so a match on type alone could pick
    // "Viewing arranged". The GUID kept from the second is what the setting names, and the form
    // must follow it.
    InsertRow(db(), QStringLiteral("StandardLetters"),
              {{"CustomerType", "B"}, {"Desc", "Viewing arranged"}, {"Letter", QByteArray("<p>Arranged</p>")}});
    const QString confirmation =
        InsertRow(db(), QStringLiteral("StandardLetters"),
                  {{"CustomerType", "B"}, {"Desc", "Viewing confirmed"}, {"Letter", QByteArray("<p>Confirmed</p>")}});
    m_fx.dm().AdminSettings.AutoViewingEmails = false;
    m_fx.dm().AdminSettings.AutoViewingEmailConfLetter = confirmation;
    viewings::TViewing v = viewings::NewViewing(m_fx.dm(), house, prosp);
    v.Date = QDate(2026, 6, 17);
    v.Time = QTime(10, 0);
    {
        // Committed in its own scope before the form is built, so that the form finds the viewing
        // among the stored rows.
        db::Unit unit(db());
        viewings::SaveViewing(unit, m_fx.dm(), v, std::nullopt);
        unit.commit();
    }
    RegisterLettersModules();
    viewings::ViewingsHandOver h;
    h.choice = viewings::TViewingsChoice::Property;
    h.guid = house;
    viewings::TViewingDetailsForm w(m_fx.mainWindow(), m_fx.dm(), h);
    w.show();
    w.chkVConf->setChecked(true);
    w.chkAConf->setChecked(true);
    ScriptedDialogRunner runner;
    // The answer must be waiting before Save(), which asks its question during the call. With
    // automatic viewing e-mails off, this yes is what leads to the letter.
    runner.answer(mrYes);
    QVERIFY(w.Save());
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().value(0).text.contains(QStringLiteral("Do you want to send a viewing confirmation?")));
    auto* form = w.findChild<letters::TNewLetterForm*>();
    QVERIFY(form);
    QCOMPARE(form->Caller.CallingForm, TCallingForm::cfViewingDetailsForm);
    QCOMPARE(form->Caller.OfferOrViewingGUID, v.GUID);
    // The recipient is the buyer, reached from the viewing through the Prospects row, and not the
    // vendor of the property.
    QCOMPARE(form->Recipients().value(0).ClientGUID, buyer);
    QCOMPARE(form->LetterName, QStringLiteral("Viewing confirmed"));
    form->close();
}

QTEST_MAIN(TstCommunications)
#include "tst_communications.moc"
