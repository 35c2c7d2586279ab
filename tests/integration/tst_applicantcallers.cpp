// The property window's commands that wait for the applicant window, with the
// real applicant window registered: a vendor registered as an applicant, and
// the vendor's applicant record opened from "Buying thru Us".
#include "ApplicantFixture.h"
#include "PropertyWindowFixture.h"
#include "TestHelpers.h"

#include "applicants/aml/AMLRiskFrm.h"
#include "applicants/aml/AMLRiskRules.h"
#include "applicants/api/ApplicantWindows.h"
#include "applicants/api/ApplicantsModules.h"
#include "applicants/record/ProspectDet.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "property/api/PropertyWindows.h"
#include "property/map/PortfolioFrm.h"
#include "property/record/HouseDet.h"
#include "property/record/HouseVendors.h"
#include "shell/common/ModuleRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// The applicant windows open now, newest last.
QList<TProspPurchaserForm*> applicantWindows()
{
    // Qt's top-level list also holds hidden widgets and other kinds of window, so both the type
    // and the visibility are tested.
    QList<TProspPurchaserForm*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TProspPurchaserForm*>(w); f && f->isVisible())
            found << f;
    return found;
}

} // namespace

// Each test first shows a command disabled, then registers the module that serves it and expects
// the same window to enable it. The registry is a single shared instance, so whatever a test
// registers has to be taken out again before the next one starts.
class TestApplicantCallers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init()
    {
        QVERIFY(f.begin({"Events", "PropStat2", "Houses", "Vendors", "Clients", "Telephones", "Prospects", "ProspectsSC",
                         "ProspectsSearch", "MaxRefs", "Solicitors", "NewClasses", "SubClasses", "Viewings", "NewImages", "AMLRisk"}));
    }
    void cleanup()
    {
        // A failed check returns from its test at once, so an applicant window may still be open
        // here, perhaps in the middle of an edit. The loop runs over a list built beforehand, so
        // deleting windows does not disturb it.
        for (TProspPurchaserForm* w : applicantWindows()) {
            w->DiscardRecord();
            delete w;
        }
        // Left registered, it would make the next test's "not enabled yet" check fail.
        ModuleRegistry::instance().remove<TApplicantsRequest>();
        f.end();
    }

    void vendorRegisteredAsApplicant();
    void portfolioRegistersWithOutlineViewings();
    void applicantRegisteredAsVendor();
    void vendorRiskAssessedFromThePropertyWindow();

private:
    PropertyWindowFixture f;
};

void TestApplicantCallers::vendorRegisteredAsApplicant()
{
    const QString house = f.addProperty(QStringLiteral("1 Mill Lane"));
    // addProperty gives back the property's GUID; the client behind it is reached through the
    // Vendors row. This GUID is what the new applicant must carry.
    const QString owner = sql::scalar(f.db(), QStringLiteral("SELECT ClientGUID FROM Vendors WHERE HouseGUID = ?"), {house})
                              .toString();
    InsertRow(f.db(), QStringLiteral("Telephones"), {{"ClientGUID", owner}, {"DeviceType", 2}, {"Address", "07700 900000"}});
    // The applicant statuses.
    InsertRow(f.db(), QStringLiteral("NewClasses"), {{"ClassID", -1}, {"ClassName", "Sale Status"}});
    InsertRow(f.db(), QStringLiteral("SubClasses"), {{"ClassID", -1}, {"SubID", 1}, {"SubName", "First Time Buyer"}});
    // Has to follow the two inserts, since it loads the classifications from the tables. SubID 1
    // is the status chosen on the applicant window further down.
    f.dm().LoadClassifications();
    // A message nobody expects fails the test instead of waiting for a person.
    ScriptedDialogRunner unexpected;
    auto w = f.openWindow(house);
    // A reference into the window, so w must stay alive for as long as page is used.
    THouseVendorPage& page = *w->VendorPage;
    // Waiting for the applicant window until it registers.
    QVERIFY(!page.aRegisterAsApp->isEnabled());
    RegisterApplicantsModules();
    // The page was opened before the registration and is not reopened, so the command has to react
    // to the registry changing.
    QVERIFY(page.aRegisterAsApp->isEnabled());

    page.aRegisterAsApp->trigger();
    // The test runs without an event loop of its own, so queued work gets its turn only through
    // calls like these, before the windows are counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(applicantWindows().size(), 1);
    TProspPurchaserForm* app = applicantWindows().constFirst();
    QVERIFY(app->IsEditing());
    QCOMPARE(app->tblProspects().FieldByName(QStringLiteral("ClientGUID")).AsString(), owner);
    // Only the prefix is compared, so the check does not depend on the number that follows it.
    QCOMPARE(app->tblProspects().FieldByName(QStringLiteral("ProspRef")).AsString().left(3), QStringLiteral("HOL"));
    Choose(app->cbOwnStatus, 1);
    TypeInto(app->edMaxPrice, QStringLiteral("300k"));
    app->aTBSave->trigger();
    // Leaving edit mode is the sign that the save went through; the query below then confirms the
    // Prospects row.
    QVERIFY(!app->IsEditing());
    const QString prosp = sql::scalar(f.db(), QStringLiteral("SELECT \"GUID\" FROM Prospects WHERE ClientGUID = ?"), {owner})
                              .toString();
    QVERIFY(!prosp.isEmpty());
    // Once the client has an applicant record the command is disabled, so the same vendor cannot
    // be registered through it twice.
    QVERIFY(!page.aRegisterAsApp->isEnabled());
    // Closed first, so that the single window counted after "Buying thru Us" can only be the newly
    // opened one.
    delete app;

    // The vendor now buys through the agency: its applicant record opens on it.
    QVERIFY(page.aBuyingThruUs->isEnabled());
    page.aBuyingThruUs->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(applicantWindows().size(), 1);
    // The existing record is opened for viewing, not a second one for editing.
    QCOMPARE(applicantWindows().constFirst()->currentGUID(), prosp);
    QVERIFY(!applicantWindows().constFirst()->IsEditing());
    QCOMPARE(unexpected.seen().size(), 0);
}

void TestApplicantCallers::portfolioRegistersWithOutlineViewings()
{
    InsertRow(f.db(), QStringLiteral("NewClasses"), {{"ClassID", -1}, {"ClassName", "Sale Status"}});
    InsertRow(f.db(), QStringLiteral("SubClasses"), {{"ClassID", -1}, {"SubID", 1}, {"SubName", "First Time Buyer"}});
    f.dm().LoadClassifications();
    const QString house = f.addProperty(QStringLiteral("1 Mill Lane"), {{"SaleStatusInt", 1}, {"AskPrice", 200000}});
    // The portfolio shows properties with a main picture.
    InsertRow(f.db(), QStringLiteral("NewImages"), {{"HouseGUID", house}, {"ImageType", 0}, {"LargeImage", Jpeg(Qt::blue)}});
    auto portfolio = std::make_unique<TPortfolioForm>(nullptr, house, f.dm());
    // The unique_ptr owns the form. With delete-on-close left on, closing it would free it once
    // and the pointer would free it again.
    portfolio->setAttribute(Qt::WA_DeleteOnClose, false);
    {
        // Each step has its own runner in its own block, so one step's script is gone before the
        // next begins. This one is given no answers and must have seen no dialog.
        ScriptedDialogRunner shown;
        portfolio->show();
        QCoreApplication::processEvents();
        QCOMPARE(shown.seen().size(), 0);
    }
    // Without a current property there would be nothing for ViewingExecute to work on.
    QVERIFY(portfolio->Current());
    {
        ScriptedDialogRunner runner;
        // The answer is queued before the call, because the dialog is dealt with inside
        // ViewingExecute.
        runner.answer(mrOk);
        portfolio->ViewingExecute();
    }
    // An outline viewing, but no applicant window yet.
    QVERIFY(!portfolio->aRegister->isEnabled());
    RegisterApplicantsModules();
    QVERIFY(portfolio->aRegister->isEnabled());
    // These search limits must turn up as the new applicant's requirements: 275000 is shown as
    // "£275,000" in the maximum price box, and 2 is stored in NumBeds.
    portfolio->Criteria.ActiveMax = 275000;
    portfolio->Criteria.ActiveNumBeds = 2;
    // The client window makes the new applicant's client.
    QString client;
    // Stands in for the client window: it adds a client row and reports it as accepted. It writes
    // to the local variable client, so it must not stay registered after this test.
    ModuleRegistry::instance().add<TClientRequest>([this, &client](const TClientRequest&) {
        client = AddApplicantClient(f.db(), QStringLiteral("Walker"));
        return TClientOutcome{.accepted = true, .clientGUID = client, .newClientRef = QStringLiteral("HOL0000077")};
    });
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Continue"));
        portfolio->aRegister->trigger();
        QCOMPARE(runner.faults(), 0);
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ModuleRegistry::instance().remove<TClientRequest>();
    QCOMPARE(applicantWindows().size(), 1);
    TProspPurchaserForm* app = applicantWindows().constFirst();
    QVERIFY(app->IsEditing());
    QCOMPARE(app->tblProspects().FieldByName(QStringLiteral("ClientGUID")).AsString(), client);
    QCOMPARE(app->edMaxPrice->text(), QStringLiteral("£275,000"));
    QCOMPARE(app->tblProspects().FieldByName(QStringLiteral("NumBeds")).AsInteger(), 2);
    // The portfolio has already handed over its outline viewings, although none is in the database
    // yet. Until the save, the applicant window is what carries them.
    QVERIFY(portfolio->Marks.Viewings.isEmpty());
    // The outline viewing is written with the applicant, not before.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Viewings")), 0);
    Choose(app->cbOwnStatus, 1);
    app->aTBSave->trigger();
    QVERIFY(!app->IsEditing());
    // The row needs the applicant's GUID, so it is looked up by property and applicant together,
    // and there must be exactly one.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Viewings WHERE HouseGUID = ? AND ProspGUID = ?"),
                     {house, app->currentGUID()}),
             1);

    // Once it buys the property, "Buying" opens the property window on it.
    sql::exec(f.db(), QStringLiteral("UPDATE Houses SET ProspGUID = ? WHERE \"GUID\" = ?"), {app->currentGUID(), house});
    app->aRefreshExecute();
    // Still disabled although the purchase is recorded, because nothing answers
    // TPropertyWindowRequest yet. Both conditions are needed.
    QVERIFY(!app->aBuying->isEnabled());
    ModuleRegistry::instance().add<TPropertyWindowRequest>([](const TPropertyWindowRequest& r) -> QWidget* {
        auto* w = new THouseDetailsForm(r.owner, r.houseGUID, r.archived);
        // The name lets the loop below pick out this window among all the top-level ones.
        w->setObjectName(QStringLiteral("BoughtProperty"));
        return w;
    });
    QVERIFY(app->aBuying->isEnabled());
    app->aBuying->trigger();
    QCoreApplication::processEvents();
    ModuleRegistry::instance().remove<TPropertyWindowRequest>();
    THouseDetailsForm* bought = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("BoughtProperty"))
            bought = qobject_cast<THouseDetailsForm*>(w);
    QVERIFY(bought);
    QCoreApplication::processEvents();
    // The window must have been asked for the property bought, and LastGUID shows which one it
    // took.
    QCOMPARE(bought->LastGUID, house);
    delete bought;
}

void TestApplicantCallers::applicantRegisteredAsVendor()
{
    InsertRow(f.db(), QStringLiteral("NewClasses"), {{"ClassID", -1}, {"ClassName", "Sale Status"}});
    InsertRow(f.db(), QStringLiteral("SubClasses"), {{"ClassID", -1}, {"SubID", 1}, {"SubName", "First Time Buyer"}});
    f.dm().LoadClassifications();
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Seller"));
    const QString prosp = AddApplicant(f.db(), client);
    // Opened on a saved applicant, so the command is disabled at first only for want of a property
    // window.
    auto app = std::make_unique<TProspPurchaserForm>(nullptr, prosp, false);
    app->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!app->aRegisterAsVendor->isEnabled()); // waits for the property window
    RegisterPropertyWindows();
    QVERIFY(app->aRegisterAsVendor->isEnabled());
    app->aRegisterAsVendor->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Disabled again once used, so a second click cannot start another property for the same
    // applicant.
    QVERIFY(!app->aRegisterAsVendor->isEnabled());
    THouseDetailsForm* house = nullptr;
    // Hidden property windows are skipped, so house is one the user would see.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<THouseDetailsForm*>(w); h && h->isVisible())
            house = h;
    QVERIFY(house);
    // A new property of the applicant's client, waiting for its details.
    QVERIFY(house->IsEditing());
    // The link between the two records is the client: the vendor row must reuse the applicant's
    // client instead of creating another.
    QCOMPARE(house->tblVendors().FieldByName(QStringLiteral("ClientGUID")).AsString(), client);
    QCOMPARE(house->memTblHouses().FieldByName(QStringLiteral("Vendor")).AsString(),
             QStringLiteral("Seller, 1 High Street, Hollowmere, HM1 1AA"));
    // The new property is still being edited and was never saved, so the edit is dropped before
    // the window is deleted.
    house->DiscardRecord();
    delete house;
    // Empties the whole registry, since cleanup removes only TApplicantsRequest and the property
    // windows registered here would otherwise reach the next test.
    ModuleRegistry::instance().clear();
}

void TestApplicantCallers::vendorRiskAssessedFromThePropertyWindow()
{
    const QString house = f.addProperty(QStringLiteral("2 Mill Lane"));
    auto w = f.openWindow(house);
    THouseVendorPage& page = *w->VendorPage;
    QVERIFY(!page.btnAMLRisks->isEnabled()); // waits for the assessment window
    // The same call that supplies the applicant window also supplies the risk assessment, so one
    // registration enables both commands.
    RegisterApplicantsModules();
    QVERIFY(page.btnAMLRisks->isEnabled());
    ScriptedDialogRunner runner;
    // Set up before the trigger, because the dialog is handled while trigger() is running. A
    // failed QVERIFY in here leaves only this lambda, and the test goes on to the checks after it.
    runner.expect([](QDialog& d) {
        auto* aml = qobject_cast<TAMLRiskForm*>(&d);
        QVERIFY(aml);
        // A vendor is asked about ownership, not funding.
        QVERIFY(aml->Answers.at(kAMLOwnershipQuestion)->isVisible());
        QVERIFY(!aml->Answers.at(kAMLFundingQuestion)->isVisible());
        // Only the first question is answered, with 3, so the saved row is expected to have a
        // TotalScore of 3.
        Choose(aml->Answers.at(0), 3);
        aml->cbReferred->click();
        aml->btnSave->click();
    });
    page.btnAMLRisks->trigger();
    QCOMPARE(runner.faults(), 0);
    // For a vendor the assessment hangs on the property: ParentGUID holds the house GUID, and
    // IsVendor marks it as the vendor's.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM AMLRisk WHERE ParentGUID = ? AND IsVendor = ? AND TotalScore = 3"),
                     {house, true}),
             1);
    // Saving must also leave exactly one PropStat2 row for the property, besides the assessment
    // itself.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 14"), {house}), 1);
    ModuleRegistry::instance().clear();
}

QTEST_MAIN(TestApplicantCallers)
#include "tst_applicantcallers.moc"
