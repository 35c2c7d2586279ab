#include "OfferFixture.h"
#include "StandInFrame.h"
#include "RowDiary.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "property/api/PropertyWindows.h"
#include "property/record/HouseDet.h"
#include "sales/api/SalesModules.h"
#include "sales/api/SalesWindows.h"
#include "sales/progression/PurchDetFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QFocusEvent>
#include <QtTest>

using namespace hlm;

namespace {

// A fixed clock for the diary. The agreed date in the first test is this same day, and the
// exchange and completion dates fall after it.
const QDateTime Now(QDate(2026, 6, 15), QTime(12, 0));

} // namespace

class TstSalesFromProperty : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls init and cleanup around each test function, and cleanup still runs when a
    // QVERIFY has left the test early.
    void init() { f.begin(); }
    void cleanup() { f.end(); }

    void agreeASaleAndSeeItInThePropertyWindowAndTheDiary();
    void propertyNoLongerShownReopensForItsClassifications();

private:
    test::OfferFixture f;
};

void TstSalesFromProperty::initTestCase()
{
    // A failed start returns here, so nothing is registered without a working fixture.
    QVERIFY(f.start());
    RegisterPropertyWindows();
    RegisterSalesModules();
}

void TstSalesFromProperty::cleanupTestCase()
{
    // The registry is a singleton that outlives this object, so it is emptied by hand.
    ModuleRegistry::instance().clear();
    f.stop();
}

// From the property window: the sale agreed to an applicant, with its
// provisional exchange and completion, saved. The property window shows the
// new status without being opened again; the diary holds the completion.
void TstSalesFromProperty::agreeASaleAndSeeItInThePropertyWindowAndTheDiary()
{
    test::RowDiary diary(Now);
    const QString a = f.addApplicant(QStringLiteral("Able"));
    // The house starts at status 1, so finding 4 later proves the save changed it. Number and
    // street are also given as separate fields: the diary subject expected below is "12 High
    // Street", without the town.
    const QString house = f.addProperty(QStringLiteral("12 High Street, Anytown"),
                                        {{"SaleStatusInt", 1},
                                         {"TaxBand", "D"},
                                         {"LeaseInt", 1},
                                         {"InstructionDate", QDate(2026, 3, 1)},
                                         {"Address_HouseNo", "12"},
                                         {"Address_Street", "High Street"}});
    test::StandInFrame frame;
    frame.resize(1280, 900);
    auto* property = qobject_cast<THouseDetailsForm*>(OpenDocument(&frame, TPropertyWindowRequest{.houseGUID = house}));
    QVERIFY(property);
    QCoreApplication::processEvents();
    auto* sales = property->findChild<QAction*>(QStringLiteral("aSales"));
    QVERIFY(sales);
    // Triggering a disabled action does nothing, so this is checked first, with the tooltip as the
    // failure text.
    QVERIFY2(sales->isEnabled(), qPrintable(sales->toolTip()));
    sales->trigger();
    QCOMPARE(frame.documents.size(), 2);
    auto* w = qobject_cast<TPurchaserForm*>(frame.documents.last().data());
    QVERIFY(w);
    QVERIFY(w->windowTitle().startsWith(QStringLiteral("Sales Status - ")));
    QCOMPARE(w->ParentForm.data(), property);

    // The applicants are read in as the user goes to the box.
    QFocusEvent in(QEvent::FocusIn);
    // sendEvent delivers at once, so the list is filled before Choose looks for the applicant. It
    // also leaves ownership of the event here, which a stack object needs.
    QCoreApplication::sendEvent(w->cbPurchaser, &in);
    test::Choose(w->cbPurchaser, a);
    test::Choose(w->cbSaleStatus, 4);
    test::TypeInto(w->edSalePrice, QStringLiteral("245k"));
    w->qHouses().FieldByName("SaleAgreedDate").SetValue(QDate(2026, 6, 15));
    w->qHouses().FieldByName("EstExchangeDate").SetValue(QDate(2026, 7, 10));
    w->qHouses().FieldByName("EstCompletionDate").SetValue(QDate(2026, 7, 31));
    QVERIFY(w->aSave->isEnabled());
    // No answers are scripted: the save is expected to go through without a single dialog.
    ScriptedDialogRunner runner;
    w->aSave->trigger();
    QCOMPARE(runner.seen().size(), 0);
    QVERIFY(!w->isVisible());

    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), 4);
    QCOMPARE(f.value("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?", {house}).toString(), a);
    // An exact count of one catches a duplicate row as well as a missing one.
    QCOMPARE(f.count("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 3", {house}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND Comments = ?",
                     {house, "Property status changed to \"Sale Agreed\""}),
             1);
    const QSqlRecord entry = sql::firstRow(
        f.db(),
        QStringLiteral("SELECT StartTime, EndTime, Subject FROM Diary WHERE ParentGUID = ? AND AppointType = 'C'"),
        {house});
    QVERIFY(!entry.isEmpty());
    // The completion was entered as a date only; the entry runs from 9:00 to 9:15 on that day, 31
    // July.
    QCOMPARE(VariantToDateTime(entry.value(0)), QDateTime(QDate(2026, 7, 31), QTime(9, 0)));
    QCOMPARE(VariantToDateTime(entry.value(1)), QDateTime(QDate(2026, 7, 31), QTime(9, 15)));
    QCOMPARE(entry.value(2).toString(), QStringLiteral("Agreed Completion: 12 High Street"));

    // The same property window, read again on the notice of the save.
    TChangeHub::deliverPending();
    QCOMPARE(frame.documents.size(), 2);
    QCOMPARE(property->memTblHouses().FieldByName("SaleStatusInt").AsInteger(), 4);
    QCOMPARE(property->tblHouses().FieldByName("ProspGUID").AsString(), a);
    QCOMPARE(property->cbSaleStatus->currentText(), QStringLiteral("Sale Agreed"));
    frame.closeAll();
}

// Saved from a property window that shows another property now: the user is
// told, and the property opens in a window of its own to have its
// classifications filled in.
void TstSalesFromProperty::propertyNoLongerShownReopensForItsClassifications()
{
    f.dm().AdminSettings.ValidateClassifications = true;
    // One class is set up, and only the first house is given a ClassVal01. The second has none,
    // which leads to the "must be set" message.
    f.dm().Classifications.memTblClasses = {TClassRow{1, QStringLiteral("Parking")}};
    const QString shown = f.addProperty(QStringLiteral("1 Mill Lane"), {{"ClassVal01", 1}});
    const QString other = f.addProperty(QStringLiteral("2 Mill Lane"),
                                        {{"TaxBand", "C"}, {"LeaseInt", 1}, {"InstructionDate", QDate(2026, 3, 1)}});
    test::StandInFrame frame;
    frame.resize(1280, 900);
    QWidget* property = OpenDocument(&frame, TPropertyWindowRequest{.houseGUID = shown});
    QVERIFY(property);
    // Opened by direct request so that the parent window shows one house while the sale concerns
    // another.
    auto* w = qobject_cast<TPurchaserForm*>(
        OpenDocument(&frame,
                     TSalesProgressionRequest{.houseForm = property,
                                              .houseGUID = other,
                                              .isSale = true,
                                              .caption = QStringLiteral("Sales Status - 2 Mill Lane")}));
    QVERIFY(w);
    test::TypeInto(w->edOwnRefNo, QStringLiteral("R12"));
    ScriptedDialogRunner runner;
    // One answer for each expected dialog, queued before the save: first the notice of reopening,
    // then the missing classification.
    runner.answer(mrOk);
    runner.answer(mrOk);
    w->aSave->trigger();
    // Read before events are processed: the reference is already stored, so the missing
    // classification does not hold back the save.
    QCOMPARE(f.value("SELECT OwnRefNo FROM Houses WHERE \"GUID\" = ?", {other}).toString(), QStringLiteral("R12"));
    QCoreApplication::processEvents();
    QCOMPARE(runner.seen().size(), 2);
    QVERIFY2(runner.seen().at(0).text.contains(QStringLiteral("will be re-opened in a new screen!")),
             qPrintable(runner.seen().at(0).text));
    QVERIFY2(runner.seen().at(1).text.contains(QStringLiteral("\"Parking\" must be set")),
             qPrintable(runner.seen().at(1).text));
    // The first property window, the sales window and the reopened property window.
    QCOMPARE(frame.documents.size(), 3);
    auto* reopened = dynamic_cast<IPropertyRecordWindow*>(frame.documents.last().data());
    QVERIFY(reopened);
    QCOMPARE(reopened->ShownHouseGUID(), other);
    frame.closeAll();
}

// Supplies main with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TstSalesFromProperty)
#include "tst_salesfromproperty.moc"
