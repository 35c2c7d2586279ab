/*
 * Drives a live TPurchaserForm, the window on a property's sale or letting, and checks both what
 * it shows and what reaches the database. A test seeds rows through the shared fixture, opens the
 * window, edits through its widgets or the dataset behind them, triggers an action and reads the
 * tables back. Message boxes are answered by a ScriptedDialogRunner, which must be alive, with its
 * answers queued in the order the boxes come, before the action that raises them. Windows of other
 * modules are replaced by handlers in the global ModuleRegistry; as the registry outlives the
 * window, a test that adds a handler also removes it.
 */
#include "OfferFixture.h"
#include "RowDiary.h"
#include "Shots.h"
#include "TestHelpers.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/report/ReportOutput.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ClientWindow.h"
#include "letters/api/LetterWindows.h"
#include "sales/api/SalesWindows.h"
#include "sales/progression/PurchDetFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/common/PickLists.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QComboBox>
#include <QGroupBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QFocusEvent>
#include <QtTest>

using namespace hlm;

namespace {

// Takes whole pounds, so seeded prices carry no pence, and gives the variant that goes into a
// money column.
QVariant pounds(qint64 p)
{
    return Money::fromPounds(p).toVariant();
}

// Looks for the word in the widget's own style sheet. A mark made through the palette, or with the
// colour written as a hex code, would not be found.
bool yellow(QWidget* w)
{
    return w->styleSheet().contains(QStringLiteral("yellow"));
}

// On the window, or the caption of one of its ribbon's actions.
bool shows(QWidget& w, const QString& text)
{
    // The widgets are asked first; group titles and ribbon captions are looked up separately
    // below.
    if (test::ShowsText(w, text))
        return true;
    // A group box on a hidden page does not count, so a title is found only where the user could
    // read it.
    for (QGroupBox* g : w.findChildren<QGroupBox*>())
        if (g->isVisible() && g->title() == text)
            return true;
    // Actions are not widgets and are matched whether shown or not. A caption listed as absent
    // must therefore not exist on any action belonging to the window.
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == text)
            return true;
    return false;
}

} // namespace

class TstPurchaserForm : public QObject {
    Q_OBJECT

private slots:
    // When this check fails, Qt Test runs none of the test functions, so no test starts on a
    // fixture that is not up.
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    // Qt Test calls init() and cleanup() around each data row and not just each function, so a
    // test with five rows begins and ends the fixture five times.
    void init() { f.begin(); }
    void cleanup() { f.end(); }

    void informationTabOfASaleAndALetting_data();
    void informationTabOfASaleAndALetting();
    void failingRuleMarksAndFocusesTheField();
    void taxBandAndTenureBothMarkedNoneFocused();
    void backOnTheMarketAsksBeforeTheReset_data();
    void backOnTheMarketAsksBeforeTheReset();
    void pageChangePostsWithoutTheRules();
    void closeQuestion_data();
    void closeQuestion();
    void ownStatusesWrittenOnlyWhenChanged();
    void saleAgreedKeptForAdministratorsWhereRestricted();
    void purchaserListReadOnFirstUse();
    void warningNoteShownWhenOpenedFromTheReview_data();
    void warningNoteShownWhenOpenedFromTheReview();
    void chainSeededAndOpenedOnlyForASale_data();
    void chainSeededAndOpenedOnlyForASale();
    void partyActionsWaitForThePurchaser();
    void newLetterSavesThenOffersTheMemorandumLetters();
    void memoActionsEnabled_data();
    void memoActionsEnabled();
    void salesMemoSavesThenPreviews_data();
    void salesMemoSavesThenPreviews();
    void emailMemoGoesToTheVendorsSolicitor();
    void milestoneDatesSavedWithTheRecord_data();
    void milestoneDatesSavedWithTheRecord();

private:
    // Opens the window on the property with this GUID, as a sale unless told otherwise. The caller
    // owns it, and as a local it is destroyed before cleanup() ends the fixture whose data module
    // it was given.
    std::unique_ptr<TPurchaserForm> open(const QString& house, bool sale = true)
    {
        auto w = std::make_unique<TPurchaserForm>(nullptr, nullptr, sale, false, house, f.dm());
        // The unique_ptr deletes the window. Were it also to delete itself on closing, the tests
        // that close it and then look at its state would touch a dead object, and it would be
        // freed twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1024, 740);
        w->show();
        return w;
    }
    // A property under offer to this applicant, filled so that it passes the sale rules as it
    // stands: a test breaks one rule by spoiling one field. A key in extra is added to the row or,
    // if already there, replaces its value.
    QString agreedHouse(const QString& prosp, const QVariantMap& extra = {})
    {
        QVariantMap row{{"SaleStatusInt", 4},
                        {"ProspGUID", prosp},
                        {"AskPrice", pounds(250000)},
                        {"SalePrice", pounds(245000)},
                        {"SaleAgreedDate", QDate(2026, 6, 1)},
                        {"InstructionDate", QDate(2026, 3, 1)},
                        {"TaxBand", "D"},
                        {"LeaseInt", 1}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return f.addProperty(QStringLiteral("12 High Street, Anytown"), row);
    }
    // The vendor's solicitor, reached at this address.
    void vendorSolicitor(const QString& house, const QString& address)
    {
        // The client comes first because both the telephone row and the solicitor row point to its
        // GUID.
        const QString client = test::InsertRow(f.db(), QStringLiteral("Clients"),
                                               {{"Surname", "Law"}, {"Company", "Vendorside LLP"}, {"Category", 2}});
        test::InsertRow(f.db(), QStringLiteral("Telephones"),
                        {{"ClientGUID", client}, {"DeviceType", 4}, {"Address", address}});
        const QString solicitor = test::InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", client}});
        // An UPDATE adds no row, so the property must already have its Vendors row when this is
        // called. Call it after the property is made and before the window is opened.
        sql::exec(f.db(), QStringLiteral("UPDATE Vendors SET SolicitorGUID = ? WHERE HouseGUID = ?"),
                  {solicitor, house});
    }
    test::OfferFixture f;
};

void TstPurchaserForm::informationTabOfASaleAndALetting_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    // Captions that differ between the two kinds are listed as shown in one row and absent in the
    // other. "Vendor Dates", for example, must appear for a sale and be missing for a letting, so
    // a caption left on for both fails.
    QTest::newRow("sale") << true << QStringList{"Purchaser",           "Vendor Dates",       "Exchange (Provisional)",
                                                 "Dependent on Survey", "AML Risk Purchaser", "Sale Agreed"}
                          << QStringList{"Lettee", "Rental", "Deposit"};
    QTest::newRow("letting") << false << QStringList{"Lettee",  "Landlord Dates",    "Rental",
                                                     "Deposit", "AML Risk Landlord", "Let Agreed"}
                             << QStringList{"Exchange (Provisional)", "Exchange (Actual)", "Solicitor Instructed",
                                            "Dependent on Survey", "Vendor Dates"};
}

// What a negotiator sees first: every group of the details, the purchaser, and
// the captions of a sale or of a letting.
void TstPurchaserForm::informationTabOfASaleAndALetting()
{
    QFETCH(bool, sale);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    // The applicant and the property get the same sale type, 1 for a sale and 3 for a letting, to
    // match the flag the window is opened with.
    const QString a = f.addApplicant(QStringLiteral("Able"), {{"SaleTypeInt", sale ? 1 : 3}});
    const QString house = agreedHouse(a,
                                      {{"SaleTypeInt", sale ? 1 : 3},
                                       {"Deposit", pounds(1200)},
                                       {"EstCompletionDate", QDate(2026, 7, 31)},
                                       {"SpecialConditions", "Carpets and curtains included"}});
    auto w = open(house, sale);
    w->setWindowTitle((sale ? QStringLiteral("Sales Status - ") : QStringLiteral("Letting Status - "))
                      + QStringLiteral("12 High Street, Anytown"));
    QCOMPARE(w->PageControl->tabText(w->PageControl->currentIndex()), QStringLiteral("Information"));
    QCOMPARE(w->ribbonTab->caption(), QStringLiteral("Status"));
    QCOMPARE(w->cbPurchaser->currentData().toString(), a);
    QCOMPARE(w->cbPurchaser->currentText(), QStringLiteral("Able, 2 Buyer Lane"));
    QCOMPARE(w->edSalePrice->text(), QStringLiteral("£245,000"));
    QCOMPARE(w->cbTaxBand->currentText(), QStringLiteral("D"));
    // The vendor is no applicant: nothing to set for him.
    QVERIFY(!w->cbVendorStatus->isEnabled());
    // Events posted while the window was being shown are delivered first, as shows() depends on
    // what is visible by now.
    QCoreApplication::processEvents();
    for (const QString& text : shown)
        QVERIFY2(shows(*w, text), qPrintable(text));
    for (const QString& text : absent)
        QVERIFY2(!shows(*w, text), qPrintable(text));
    // No band stored reads "Unknown"; the K key widens a price.
    w->cbTaxBand->setCurrentIndex(0);
    QCOMPARE(w->cbTaxBand->currentText(), QStringLiteral("Unknown"));
    test::TypeInto(w->edAskPrice, QStringLiteral("260k"));
    // The typed text has to reach the dataset without a save: "260k" becomes 260,000 pounds in the
    // pending row.
    QCOMPARE(w->qHouses().FieldByName("AskPrice").AsMoney(), Money::fromPounds(260000));
    // Puts the stored band back, so that the picture taken next does not show "Unknown".
    w->cbTaxBand->setCurrentIndex(w->cbTaxBand->findText(QStringLiteral("D")));
    test::Shoot(
        *w, sale ? QStringLiteral("progression/information-sale") : QStringLiteral("progression/information-letting"));
    // Drops the price and band edits, which were made only to look at the widgets; nothing of them
    // is to be stored.
    w->qHouses().Cancel();
}

// A save that breaks a rule: beep, message, the Information page, the field
// yellow with the focus; once mended, the mark goes.
void TstPurchaserForm::failingRuleMarksAndFocusesTheField()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a);
    auto w = open(house);
    // clear() empties the box from code, which QLineEdit does not report as an edit by the user.
    // The empty text is therefore typed in as well, and editing() confirms that the row is now
    // pending.
    w->edSalePrice->clear();
    test::TypeInto(w->edSalePrice, QString());
    QVERIFY(w->editing());
    ScriptedDialogRunner runner;
    // One answer serves both saves of this test: the first raises the message, and the second must
    // raise none, which the count of 1 further down proves.
    runner.answer(mrOk);
    QVERIFY(w->aSave->isEnabled());
    w->aSave->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY2(runner.seen().first().text.contains(QStringLiteral("\"Price - Agreed\" must be set!")),
             qPrintable(runner.seen().first().text));
    QVERIFY(w->isVisible());
    QVERIFY(yellow(w->edSalePrice));
    QCOMPARE(w->focusWidget(), w->edSalePrice);
    // The rejected save must not have touched the table: the agreed price is still there although
    // the box is empty.
    QCOMPARE(f.value("SELECT SalePrice FROM Houses WHERE \"GUID\" = ?", {house}).isNull(), false);
    // 246,000 differs from the seeded 245,000, so finding it in the table proves that the second
    // save wrote and that the value is not just the old one.
    test::TypeInto(w->edSalePrice, QStringLiteral("246000"));
    w->aSave->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(!yellow(w->edSalePrice));
    QCOMPARE(Money::fromVariant(f.value("SELECT SalePrice FROM Houses WHERE \"GUID\" = ?", {house})),
             Money::fromPounds(246000));
}

// Leaves the band unset and the tenure at 0, so that two fields break a rule at once. One message
// covers both, both turn yellow, and the focus stays where the user had it, unlike the rule on a
// single field.
void TstPurchaserForm::taxBandAndTenureBothMarkedNoneFocused()
{
    const QString house = f.addProperty(
        QStringLiteral("3 Low Road"),
        {{"SaleStatusInt", 5}, {"LeaseInt", 0}, {"AskPrice", pounds(100000)}, {"InstructionDate", QDate(2026, 6, 1)}});
    auto w = open(house);
    test::Choose(w->cbSaleStatus, 1);
    // Puts the focus on a field that neither rule concerns; if the failed save moved it to the
    // band or the tenure, the later check would notice.
    w->edInvoiceNo->setFocus();
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    w->aSave->trigger();
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Council tax band and tenure are mandatory!")));
    QVERIFY(yellow(w->cbTaxBand));
    QVERIFY(yellow(w->cbTenure));
    QCOMPARE(w->focusWidget(), w->edInvoiceNo);
    // The status chosen on screen was 1, but as the save failed the table keeps the 5 it was
    // seeded with.
    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), 5);
}

void TstPurchaserForm::backOnTheMarketAsksBeforeTheReset_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("then");
    // The last column is the text of a second message, and so is empty where the reset is accepted
    // and no second message comes.
    QTest::newRow("re-set") << "Re-set" << true << QString();
    QTest::newRow("don't re-set") << "Don't Re-set" << false << "\"Purchaser\" should not be set!";
}

// A sale agreed back to Available with its fall-through date: asked before
// the purchaser and the sale dates go; kept, the purchaser then fails the save.
void TstPurchaserForm::backOnTheMarketAsksBeforeTheReset()
{
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    QFETCH(QString, then);
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a, {{"EstCompletionDate", QDate(2026, 7, 31)}});
    auto w = open(house);
    test::Choose(w->cbSaleStatus, 1);
    // Set on the dataset behind the window and not through a widget. Together with the new status
    // it makes a pending edit that the save below has to judge.
    w->qHouses().FieldByName("FallThroughDate").SetValue(QDate(2026, 6, 14));
    ScriptedDialogRunner runner;
    // The button is picked by its caption because this question has wording of its own in place of
    // the usual OK and Cancel.
    runner.click(answer);
    // Declining the reset leads to a second box, where the rule on the purchaser fails, so an
    // answer for it is queued behind the first.
    if (!saved)
        runner.answer(mrOk);
    w->aSave->trigger();
    QVERIFY2(runner.seen().first().text.contains(QStringLiteral("Do you wish to do this?")),
             qPrintable(runner.seen().first().text));
    // Accepted, the status goes from 4 to 1; declined, the row stays at 4 because the rule that
    // follows stops the save.
    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), saved ? 1 : 4);
    if (saved) {
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(f.value("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?", {house}).isNull());
        QVERIFY(f.value("SELECT SalePrice FROM Houses WHERE \"GUID\" = ?", {house}).isNull());
        QCOMPARE(f.count("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 6", {house}), 1);
    } else {
        QCOMPARE(runner.seen().size(), 2);
        QVERIFY(runner.seen().at(1).text.contains(then));
        QVERIFY(yellow(w->cbPurchaser));
        // The purchaser is marked but not removed: declining the reset leaves him chosen in the
        // box.
        QCOMPARE(w->cbPurchaser->currentData().toString(), a);
        w->qHouses().Cancel();
    }
}

// Changing page commits the row as it stands: the sale rules are not asked.
void TstPurchaserForm::pageChangePostsWithoutTheRules()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a);
    auto w = open(house);
    w->edSalePrice->clear();
    test::TypeInto(w->edSalePrice, QString());
    ScriptedDialogRunner runner;
    // The handler is called directly, without switching the tab. The agreed price was emptied just
    // as in the failing rule test, where Save refuses it.
    w->PageChanged();
    QCOMPARE(runner.seen().size(), 0);
    QVERIFY(!w->editing());
    // The missing price really is stored, which shows that this path passes the sale rules by and
    // does not merely put the question off.
    QVERIFY(f.value("SELECT SalePrice FROM Houses WHERE \"GUID\" = ?", {house}).isNull());
    QVERIFY(w->HousesChanged);
}

void TstPurchaserForm::closeQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    // Only "Save" leaves text in the table. "Don't Save" and "Cancel" both expect it empty, and
    // what tells them apart is whether the window closes.
    QTest::newRow("save") << "Save" << true << "Key with neighbour";
    QTest::newRow("don't save") << "Don't Save" << true << QString();
    QTest::newRow("cancel") << "Cancel" << false << QString();
}

void TstPurchaserForm::closeQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a);
    auto w = open(house);
    w->edInvoiceNo->setFocus();
    test::TypeInto(w->edOwnRefNo, QStringLiteral("Key with neighbour"));
    ScriptedDialogRunner runner;
    runner.click(answer);
    // close() returns whether the window accepted being closed, so "Cancel" has to make it return
    // false.
    QCOMPARE(w->close(), closed);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Do you wish to save changes made?")));
    QCOMPARE(f.value("SELECT OwnRefNo FROM Houses WHERE \"GUID\" = ?", {house}).toString(), stored);
    // After "Cancel" the typed text is still pending in the window; on the other two ways out
    // nothing may be left in edit.
    QCOMPARE(w->editing(), !closed);
    if (!closed) {
        // "Cancel && Exit" instead: nothing kept, nothing asked.
        w->aCancel->trigger();
        QVERIFY(!w->isVisible());
        QVERIFY(w->HasBeenCancelled);
        QCOMPARE(runner.seen().size(), 1);
        QCOMPARE(f.value("SELECT OwnRefNo FROM Houses WHERE \"GUID\" = ?", {house}).toString(), QString());
    }
}

// The purchaser's status and the vendor's (the vendor also an applicant) are
// written with the save, and only when changed.
void TstPurchaserForm::ownStatusesWrittenOnlyWhenChanged()
{
    // The list is refilled with known codes before the window opens, so the 1 and 2 used below do
    // not depend on what the fixture provides.
    TPickList& own = f.dm().PickList(QStringLiteral("OwnStatusCombo"));
    own.Clear();
    own.Add(QStringLiteral("Needs to sell"), 1);
    own.Add(QStringLiteral("Sold STC"), 2);
    const QString a = f.addApplicant(QStringLiteral("Able"), {{"OwnStatusInt", 1}});
    const QString house = agreedHouse(a);
    // The vendor counts as an applicant through a Prospects row for the same client as his. Its
    // GUID is what the window has to find as VendorProspGUID.
    const QString vendorApplicant = test::InsertRow(
        f.db(), QStringLiteral("Prospects"),
        {{"ClientGUID", f.vendorClientOf(house)}, {"Archived", false}, {"SaleTypeInt", 1}, {"OwnStatusInt", 1}});
    auto w = open(house);
    QVERIFY(w->cbPurchaserStatus->isEnabled());
    QVERIFY(w->cbVendorStatus->isEnabled());
    QCOMPARE(w->VendorProspGUID, vendorApplicant);
    // Neither status is a column of the property, yet changing one must put the window in edit, or
    // the save would have nothing to do.
    test::Choose(w->cbPurchaserStatus, 2);
    QVERIFY(w->editing());
    QVERIFY(w->PostRecords());
    QCOMPARE(f.value("SELECT OwnStatusInt FROM Prospects WHERE \"GUID\" = ?", {a}).toInt(), 2);
    // Only the purchaser's status was changed, from 1 to 2, so the vendor's must still read 1
    // after the same save.
    QCOMPARE(f.value("SELECT OwnStatusInt FROM Prospects WHERE \"GUID\" = ?", {vendorApplicant}).toInt(), 1);
    // Cleared, the purchaser's status goes with him and is left alone.
    w->btnClearPurchaser->click();
    QVERIFY(!w->cbPurchaserStatus->isEnabled());
    QCOMPARE(w->cbPurchaserStatus->currentIndex(), 0);
    w->qHouses().Cancel();
}

// Where withdrawn dates are kept for administrators, a sale agreed offers a
// user only the way back to the market or on to exchange.
void TstPurchaserForm::saleAgreedKeptForAdministratorsWhereRestricted()
{
    f.dm().AdminSettings.RestrictWithdrawnDateAccess = true;
    f.dm().Session.AdminAccessRights = 1;
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a);
    auto w = open(house);
    QStringList offered;
    for (int i = 0; i < w->cbSaleStatus->count(); ++i)
        offered << w->cbSaleStatus->itemText(i);
    // Four entries for a user without the right: the three moves open to him, and the present
    // status, which has to stay in the list for the box to be able to show it.
    QCOMPARE(offered, (QStringList{"Available", "Available Again", "Exchanged", "Sale Agreed"}));
    QCOMPARE(w->cbSaleStatus->currentText(), QStringLiteral("Sale Agreed"));
    QVERIFY(!w->edWithdrawn->isEnabled());
    // The first window is destroyed before the rights change, so the full list is checked in a
    // window opened under the new rights.
    w.reset();
    f.dm().Session.AdminAccessRights = 2;
    w = open(house);
    QCOMPARE(w->cbSaleStatus->count(), 10);
    QVERIFY(w->edWithdrawn->isEnabled());
}

// The applicants are read in when the user first goes to the box: the live
// ones, and the purchaser chosen even once archived.
void TstPurchaserForm::purchaserListReadOnFirstUse()
{
    // Three cases in one list: Able is archived but is the purchaser, Baker is live, and Carter is
    // archived and has no part in the sale.
    const QString a = f.addApplicant(QStringLiteral("Able"), {{"Archived", true}});
    const QString b = f.addApplicant(QStringLiteral("Baker"));
    f.addApplicant(QStringLiteral("Carter"), {{"Archived", true}});
    const QString house = agreedHouse(a);
    auto w = open(house);
    // Opening the window reads in no more than it needs: two entries now, against three once the
    // box has been used.
    QCOMPARE(w->cbPurchaser->count(), 2);
    // The focus event is sent by hand, as real focus depends on the platform making the window
    // active. It is this event that makes the box read its applicants.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->cbPurchaser, &in);
    QStringList listed;
    for (int i = 0; i < w->cbPurchaser->count(); ++i)
        listed << w->cbPurchaser->itemText(i);
    // The empty entry comes first, then the live applicant, then the archived purchaser; Carter is
    // left out.
    QCOMPARE(listed, (QStringList{QString(), "Baker, 2 Buyer Lane", "Able, 2 Buyer Lane"}));
    QCOMPARE(w->cbPurchaser->currentData().toString(), a);
    test::Choose(w->cbPurchaser, b);
    QCOMPARE(w->qHouses().FieldByName("ProspGUID").AsString(), b);
    // The Delete key empties the box.
    QTest::keyClick(w->cbPurchaser, Qt::Key_Delete);
    QVERIFY(w->qHouses().FieldByName("ProspGUID").IsNull());
    QCOMPARE(w->cbPurchaser->currentIndex(), 0);
    w->qHouses().Cancel();
}

void TstPurchaserForm::warningNoteShownWhenOpenedFromTheReview_data()
{
    QTest::addColumn<bool>("fromReview");
    QTest::newRow("from the review") << true;
    QTest::newRow("from elsewhere") << false;
}

void TstPurchaserForm::warningNoteShownWhenOpenedFromTheReview()
{
    QFETCH(bool, fromReview);
    const QString house = f.addProperty(QStringLiteral("3 Low Road"), {{"WarningNote", "Dog on the premises"}});
    ScriptedDialogRunner runner;
    QString note;
    // Runs while the note is open, so the text is read before accept() closes the dialog, and it
    // is kept in a local to be compared afterwards.
    runner.expect([&](QDialog& d) {
        note = d.findChild<QPlainTextEdit*>(QStringLiteral("WarningMemo"))->toPlainText();
        d.accept();
    });
    // Built here and not with open(), which does not pass the last argument, the one saying that
    // the window was opened from the review.
    auto w = std::make_unique<TPurchaserForm>(nullptr, nullptr, true, false, house, f.dm(), fromReview);
    w->show();
    // Gives a note that is shown through the event loop the chance to appear. The row expecting
    // none needs this as well, or a late note would escape the count.
    QCoreApplication::processEvents();
    QCOMPARE(runner.seen().size(), fromReview ? 1 : 0);
    if (fromReview) {
        QCOMPARE(runner.seen().first().className, QStringLiteral("hlm::TWarningForm"));
        QCOMPARE(note, QStringLiteral("Dog on the premises"));
    }
}

void TstPurchaserForm::chainSeededAndOpenedOnlyForASale_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("opened");
    QTest::newRow("sale agreed") << 4 << true;
    QTest::newRow("available") << 1 << false;
}

// "Chain" checks and saves first; a sale with a purchaser gets its first two
// links and opens the chain, any other property only a warning.
void TstPurchaserForm::chainSeededAndOpenedOnlyForASale()
{
    QFETCH(int, status);
    QFETCH(bool, opened);
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = status == 4
        ? agreedHouse(a)
        : f.addProperty(QStringLiteral("3 Low Road"), {{"InstructionDate", QDate(2026, 3, 1)}});
    QList<TChainRequest> asked;
    // The handler takes the place of the chain window: it keeps the request for the checks and
    // opens nothing.
    ModuleRegistry::instance().add<TChainRequest>([&](const TChainRequest& r) -> QWidget* {
        asked << r;
        return nullptr;
    });
    auto w = open(house);
    // If the action is disabled, its tool tip is printed with the failure, as that is where the
    // window gives the reason.
    QVERIFY2(w->aChain->isEnabled(), qPrintable(w->aChain->toolTip()));
    test::TypeInto(w->edOwnRefNo, QStringLiteral("R7"));
    ScriptedDialogRunner runner;
    // Only the refused case raises a box. For the sale no answer is queued, since its way to the
    // chain asks nothing.
    if (!opened)
        runner.answer(mrOk);
    w->aChain->trigger();
    // Taken out before the checks, because a failing check returns at once and would leave behind
    // a handler that refers to the local list.
    ModuleRegistry::instance().remove<TChainRequest>();
    // The pending text is stored in both cases: the save comes before the test that decides
    // whether the chain may open.
    QCOMPARE(f.value("SELECT OwnRefNo FROM Houses WHERE \"GUID\" = ?", {house}).toString(), QStringLiteral("R7"));
    QCOMPARE(asked.size(), opened ? 1 : 0);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Chain WHERE HouseGUID = ?", {house}), opened ? 2 : 0);
    if (opened) {
        QCOMPARE(asked.first().prospGUID, a);
        QCOMPARE(asked.first().houseGUID, house);
    } else {
        QVERIFY(runner.seen().first().text.contains(QStringLiteral("You cannot access the chain")));
    }
}

// The purchaser's record and assessment wait for a purchaser; the vendor's
// assessment is always there once its window is.
void TstPurchaserForm::partyActionsWaitForThePurchaser()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    // The replies are empty because no window is wanted here; it is the presence of a handler that
    // lets an action be enabled.
    registry.add<TClientRequest>([](const TClientRequest&) { return TClientOutcome{}; });
    registry.add<TAMLRiskRequest>([](const TAMLRiskRequest&) -> QWidget* { return nullptr; });
    const QString house = f.addProperty(QStringLiteral("3 Low Road"));
    auto w = open(house);
    QVERIFY(w->aVendor->isEnabled());
    QVERIFY(w->aAMLVendor->isEnabled());
    QVERIFY(!w->aPurchaser->isEnabled());
    QVERIFY(!w->aAMLPurchaser->isEnabled());
    // The applicant is added with the window already open. He can still be chosen, because the box
    // reads the applicants only on the focus event sent next.
    const QString a = f.addApplicant(QStringLiteral("Able"));
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->cbPurchaser, &in);
    test::Choose(w->cbPurchaser, a);
    QVERIFY(w->aPurchaser->isEnabled());
    QVERIFY(w->aAMLPurchaser->isEnabled());
    // Removing the handler reaches the open window at once: the action goes off and its tool tip
    // names what it is waiting for.
    registry.remove<TClientRequest>();
    QVERIFY(!w->aVendor->isEnabled());
    QVERIFY(w->aVendor->toolTip().contains(QStringLiteral("client record")));
    registry.remove<TAMLRiskRequest>();
    w->qHouses().Cancel();
}

// "New" saves what is pending (without the sale rules) and opens the
// communications window on the vendor's memorandum letters.
void TstPurchaserForm::newLetterSavesThenOffersTheMemorandumLetters()
{
    QList<TNewLetterRequest> asked;
    ModuleRegistry::instance().add<TNewLetterRequest>([&](const TNewLetterRequest& r) -> QWidget* {
        asked << r;
        return nullptr;
    });
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a);
    auto w = open(house);
    test::TypeInto(w->edOwnRefNo, QStringLiteral("R9"));
    QVERIFY(w->aNewLetter->isEnabled());
    w->aNewLetter->trigger();
    ModuleRegistry::instance().remove<TNewLetterRequest>();
    QCOMPARE(f.value("SELECT OwnRefNo FROM Houses WHERE \"GUID\" = ?", {house}).toString(), QStringLiteral("R9"));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().callingForm == TCallingForm::cfPurchaserForm);
    // The recipient is the vendor's client record; the property and the purchaser travel in fields
    // of their own.
    QCOMPARE(asked.first().recipients, QStringList{f.vendorClientOf(house)});
    QCOMPARE(asked.first().houseGUID, house);
    QCOMPARE(asked.first().prospGUID, a);
    QCOMPARE(asked.first().recipientsCaption, QStringLiteral("Vendor"));
}

void TstPurchaserForm::memoActionsEnabled_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("mailer");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<bool>("emailMemo");
    QTest::newRow("sale, solicitor by e-mail") << true << "ven@law.test" << true << true << true;
    QTest::newRow("no e-mail editor yet") << true << "ven@law.test" << false << true << false;
    QTest::newRow("solicitor without e-mail") << true << "" << true << true << false;
    QTest::newRow("not an address") << true << "law.test" << true << true << false;
    // The two actions part company here: a letting has no sales memo, while the e-mail action asks
    // only for the address and the editor and so is enabled.
    QTest::newRow("letting") << false << "ven@law.test" << true << false << true;
}

// The memorandum is a sale's; e-mailing it needs the vendor solicitor's
// address and the e-mail editor.
void TstPurchaserForm::memoActionsEnabled()
{
    QFETCH(bool, sale);
    QFETCH(QString, email);
    QFETCH(bool, mailer);
    QFETCH(bool, memo);
    QFETCH(bool, emailMemo);
    const QString a = f.addApplicant(QStringLiteral("Able"), {{"SaleTypeInt", sale ? 1 : 3}});
    const QString house = agreedHouse(a, {{"SaleTypeInt", sale ? 1 : 3}});
    if (!email.isEmpty())
        vendorSolicitor(house, email);
    if (mailer)
        ModuleRegistry::instance().add<TMailRequest>([](const TMailRequest&) -> QWidget* { return nullptr; });
    auto w = open(house, sale);
    // Read while the mail handler is still registered. Once it is removed the action must be off
    // in every row, which is checked after it.
    const bool emailEnabled = w->aEmailMemo->isEnabled();
    ModuleRegistry::instance().remove<TMailRequest>();
    QCOMPARE(w->aSalesMemo->isEnabled(), memo);
    QCOMPARE(emailEnabled, emailMemo);
    QVERIFY(w->cbIncludeVendorAddress->isChecked());
    // Without the editor the action says what it waits for.
    QVERIFY(!w->aEmailMemo->isEnabled());
    QCOMPARE(w->aEmailMemo->toolTip().contains(QStringLiteral("e-mail editor")), email.contains(QLatin1Char('@')));
}

void TstPurchaserForm::salesMemoSavesThenPreviews_data()
{
    QTest::addColumn<bool>("vendorAddress");
    QTest::newRow("with the vendor's address") << true;
    QTest::newRow("without") << false;
}

// "Sales Memo" saves what is pending, then previews the memorandum with the
// vendor's address as the tick box says.
void TstPurchaserForm::salesMemoSavesThenPreviews()
{
    QFETCH(bool, vendorAddress);
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a);
    auto w = open(house);
    test::TypeInto(w->edOwnRefNo, QStringLiteral("M1"));
    w->cbIncludeVendorAddress->setChecked(vendorAddress);
    QString previewed;
    // Takes the place of the preview window and keeps the report as plain text, so its contents
    // can be searched. It refers to a local and is therefore unregistered before any check can
    // return.
    report::RegisterPreviewer([&](report::TReport& r, QWidget*) { previewed = report::ReportText(r); });
    w->aSalesMemo->trigger();
    report::UnregisterPreviewer();
    QCOMPARE(f.value("SELECT OwnRefNo FROM Houses WHERE \"GUID\" = ?", {house}).toString(), QStringLiteral("M1"));
    QVERIFY2(previewed.contains(QStringLiteral("MEMORANDUM OF SALE")), qPrintable(previewed));
    QCOMPARE(previewed.contains(QStringLiteral("1 Vendor Row")), vendorAddress);
}

// "Email Memo" saves, writes the memorandum as a PDF and hands it to the
// e-mail editor addressed to the vendor's solicitor; the file goes afterwards.
void TstPurchaserForm::emailMemoGoesToTheVendorsSolicitor()
{
    QTemporaryDir dir;
    // Gives the session a temporary folder of this test's own, which QTemporaryDir deletes with
    // whatever is left in it.
    f.dm().Session.MyTempFolder = dir.path();
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a);
    vendorSolicitor(house, QStringLiteral("ven@law.test"));
    QList<TMailRequest> asked;
    bool attached = false;
    ModuleRegistry::instance().add<TMailRequest>([&](const TMailRequest& r) -> QWidget* {
        asked << r;
        // Whether the PDF exists must be asked inside the handler, since by the time trigger()
        // returns the file has been removed, as the last check confirms.
        attached = r.attachments.size() == 1 && QFile::exists(r.attachments.first());
        return nullptr;
    });
    auto w = open(house);
    test::TypeInto(w->edOwnRefNo, QStringLiteral("M2"));
    QVERIFY(w->aEmailMemo->isEnabled());
    w->aEmailMemo->trigger();
    ModuleRegistry::instance().remove<TMailRequest>();
    QCOMPARE(f.value("SELECT OwnRefNo FROM Houses WHERE \"GUID\" = ?", {house}).toString(), QStringLiteral("M2"));
    QCOMPARE(asked.size(), 1);
    const TMailRequest& m = asked.first();
    QCOMPARE(m.mailTo, QStringLiteral("ven@law.test"));
    QCOMPARE(m.subject, QStringLiteral("Sales Memo"));
    QVERIFY(m.text.contains(QStringLiteral("12 High Street, Anytown")));
    QCOMPARE(m.houseGUID, house);
    QCOMPARE(m.prospGUID, a);
    QCOMPARE(m.clientGUID, f.vendorClientOf(house));
    QVERIFY(attached);
    QVERIFY(!QFile::exists(m.attachments.first()));
}

void TstPurchaserForm::milestoneDatesSavedWithTheRecord_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed"); // "N/A" through the cell's menu
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QDate>("vendor");
    QTest::addColumn<QDate>("purchaser");
    // Rows: Searches (both sides), Survey (vendor's only), Mortgage Offer (purchaser's only).
    QTest::newRow("vendor's date") << 0 << 1 << "01/07/2026" << false << "01/07/2026" << QDate(2026, 7, 1) << QDate();
    QTest::newRow("purchaser's N/A") << 0 << 2 << "N/A" << false << "N/A" << QDate() << NotApplicableDate;
    // Dates are read day first and written back in full, so "2/7/2026" becomes "02/07/2026", the
    // second of July.
    QTest::newRow("vendor only") << 1 << 1 << "2/7/2026" << false << "02/07/2026" << QDate(2026, 7, 2) << QDate();
    QTest::newRow("purchaser only") << 2 << 2 << "03/07/2026" << false << "03/07/2026" << QDate() << QDate(2026, 7, 3);
    QTest::newRow("not a date") << 0 << 1 << "soon" << false << "" << QDate() << QDate();
    // The typed date does show in the cell and makes the record pending, but no stored date is
    // expected for either side.
    QTest::newRow("Cancel && Exit drops it") << 0 << 1 << "01/07/2026" << true << "01/07/2026" << QDate() << QDate();
}

// A date typed into the milestones grid, or "Set as N/A", makes the record
// pending; the save writes it under the property's SalesChasing row, a cancel
// leaves nothing. A side the milestone lacks takes no date.
void TstPurchaserForm::milestoneDatesSavedWithTheRecord()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(QString, shown);
    QFETCH(QDate, vendor);
    QFETCH(QDate, purchaser);
    TClassifications& classes = f.dm().Classifications;
    // The classifications are shared by whatever uses the data module. The guard puts the old
    // table back on every way out, including the return of a failed check.
    const auto kept = qScopeGuard([&classes, was = classes.memTblSubClasses] { classes.memTblSubClasses = was; });
    // The last value decides which sides a milestone has: 0 both, 1 the vendor's only, 2 the
    // purchaser's only. The flags checked below follow from it.
    classes.memTblSubClasses = {{-3, 1, "Searches", false, 0}, {-3, 2, "Survey", false, 1},
                                {-3, 3, "Mortgage Offer", false, 2}};
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = agreedHouse(a);
    auto w = open(house);
    QCOMPARE(w->PageControl->tabText(1), QStringLiteral("Sales Chasing"));
    QTableWidget* grid = w->grdSCDates;
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("Survey"));
    // The sides a milestone lacks are labels.
    QVERIFY(!(grid->item(1, 2)->flags() & Qt::ItemIsEditable));
    QVERIFY(!(grid->item(2, 1)->flags() & Qt::ItemIsEditable));
    QVERIFY(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    // Survey has no purchaser's side, so the call must refuse and must not leave the record
    // pending either.
    QVERIFY(!w->SetSCDateNotApplicable(1, msApplicant));
    QVERIFY(!w->editing());

    // Column 0 holds the milestone's name, column 1 the vendor's dates and column 2 the
    // purchaser's.
    const TMilestoneSide side = column == 1 ? msVendor : msApplicant;
    if (typed == QLatin1String("N/A"))
        QVERIFY(w->SetSCDateNotApplicable(row, side));
    else
        grid->item(row, column)->setText(typed);
    // The cell shows what was understood and not what was typed: "soon" is no date, so the cell
    // goes back to empty and the record is not pending.
    QCOMPARE(grid->item(row, column)->text(), shown);
    QCOMPARE(w->editing(), !shown.isEmpty());
    QCOMPARE(w->aSave->isEnabled(), !shown.isEmpty());
    if (cancel)
        w->aCancel->trigger();
    else
        QVERIFY(w->SaveChanges());
    QVERIFY(!w->SCDatesChanged);
    const QString stored = QStringLiteral("SELECT %1 FROM SalesChasingDates D JOIN SalesChasing S "
                                          "ON S.\"GUID\" = D.SalesChasingGUID WHERE S.HouseGUID = ?");
    // One stored row carries both sides of a milestone, so a date on either side gives a count of
    // 1, and none at all gives 0.
    const int rows = vendor.isValid() || purchaser.isValid() ? 1 : 0;
    QCOMPARE(f.count(stored.arg(QStringLiteral("COUNT(*)")), {house}), rows);
    if (rows) {
        QCOMPARE(StoredMilestoneDate(f.value(stored.arg(QStringLiteral("D.SCDateV")), {house})), vendor);
        QCOMPARE(StoredMilestoneDate(f.value(stored.arg(QStringLiteral("D.SCDateP")), {house})), purchaser);
        // The stored ID is the milestone's number in the table set above, not its place in the
        // grid: row 0, Searches, is stored as 1.
        QCOMPARE(f.value(stored.arg(QStringLiteral("D.ID")), {house}).toInt(), row + 1);
    }
    // The cancel also clears the grid itself. The window can still be asked after closing because
    // it does not delete itself.
    if (cancel)
        QCOMPARE(w->grdSCDates->item(row, column)->text(), QString());
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TstPurchaserForm)
#include "tst_purchaserform.moc"
