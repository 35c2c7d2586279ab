#include "OfferFixture.h"
#include "Shots.h"
#include "applicants/api/ApplicantLookup.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "property/api/PropertyWindows.h"
#include "property/api/PropertyLookup.h"
#include "platform/db/Sql.h"
#include "platform/report/ReportOutput.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "sales/api/SalesWindows.h"
#include "sales/offers/OfferFrm.h"
#include "sales/offers/RepOffers.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/record/AdminListBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

// Must agree with the date the form gives a new entry: offerTwoEntriesAcceptAndReports() sets only
// the time of its entries, yet expects the reports to print 15/06/2026.
const QDate Today(2026, 6, 15);

// Writes the report to path and reads it back through pdftotext, whose "-" argument sends the text
// to standard output. simplified() turns each run of spaces and line breaks into one space, so
// table cells can be matched as "£245,000 15/06/2026 09:00". Text is empty when writing fails, so
// a check that something is absent means little unless a check for something present goes before
// it.
QString pdfText(report::TReport& report, const QString& path)
{
    if (!report::WritePdf(report, path))
        return {};
    // Kept for a look where pictures are asked for.
    if (const QString shots = test::ShotFolder(QStringLiteral("offers")); !shots.isEmpty())
        QFile::copy(path, QDir(shots).filePath(QFileInfo(path).fileName()));
    // If pdftotext is not on the search path, findExecutable() gives an empty name, nothing starts
    // and the text comes back empty, so the caller's first contains() check fails.
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Ligatures ("ﬀ") read back as the letters they join.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace

// QtTest runs the private slots as tests in the order they are declared, with init() and cleanup()
// around each one and around each data row. A slot ending in _data only supplies rows for the slot
// of the same name, and initTestCase() and cleanupTestCase() run once for the whole class.
class TstOfferForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup();

    void emptyPropertyShowsEmptyGridsAndWaitingActions();
    void offerTwoEntriesAcceptAndReports();
    void fallThroughAskedBeforeTheSave_data();
    void fallThroughAskedBeforeTheSave();
    void acceptedEntryCannotBeDeleted();
    void archivedApplicantGetsNoEntries();
    void closeQuestionSavesEntryAndNoteTogether();
    void entryTypedInTheGrid();
    void noteWithoutReasonRefusedWhereMandatory();
    void flagsSavedAtOnceAndDatesFollowForThePurchaser();
    void applicantWindowAddsThroughThePropertyLookup();
    void lettingsLookupAsksForRentTypes();
    void applicantReportGroupsByProperty();
    void offerContactLinesInPartyOrder();
    void refreshesOnAnotherUsersChange();
    void requestFocusesOrAddsTheOffer();
    void otherWindowsGetTheFocusedOffer();
    void screenshot();

private:
    std::unique_ptr<TOfferForm> open(const QString& house);
    test::OfferFixture f;
    // What the applicant look-up answers. Empty stands for a look-up closed without a choice, and
    // init() empties it, so a test that wants an applicant chosen must set it before triggering
    // aOfferAdd.
    QStringList m_lookupAnswer;
    // What the form passed in its last look-up request. Neither this list nor m_lookupSaleTypes is
    // cleared by init(), so they say something about the current test only once it has triggered a
    // look-up.
    QStringList m_lookupIgnored;
    QList<int> m_lookupSaleTypes;
};

void TstOfferForm::init()
{
    f.begin();
    m_lookupAnswer.clear();
    // The form's Add Offer action is enabled only while this request has a handler, so it is
    // registered before a window is opened. The handler reads m_lookupAnswer when it is called,
    // not now, which lets a test fill it in later.
    ModuleRegistry::instance().add<TApplicantLookupRequest>([this](const TApplicantLookupRequest& r) {
        m_lookupIgnored = r.ignore;
        m_lookupSaleTypes = r.saleTypes;
        return m_lookupAnswer.isEmpty() ? std::optional<QStringList>() : std::optional<QStringList>(m_lookupAnswer);
    });
}

// QtTest calls this after a failed test too, so a handler does not leak into the next one. Both
// removals must cope with a type that has no handler:
// emptyPropertyShowsEmptyGridsAndWaitingActions() has already removed the look-up itself, and most
// tests never register TOffersRequest.
void TstOfferForm::cleanup()
{
    ModuleRegistry::instance().remove<TApplicantLookupRequest>();
    ModuleRegistry::instance().remove<TOffersRequest>();
    f.end();
}

// Opens the window on a property: the house is given and the applicant left empty. The opposite,
// an empty house with an applicant, is built by hand in
// applicantWindowAddsThroughThePropertyLookup().
std::unique_ptr<TOfferForm> TstOfferForm::open(const QString& house)
{
    auto w = std::make_unique<TOfferForm>(nullptr, f.dm(), f.vendorClientOf(house), house, QString(), false);
    // The unique_ptr owns the window. With delete-on-close left on, the close() in
    // closeQuestionSavesEntryAndNoteTogether() would have Qt delete it as well.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1024, 740);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

void TstOfferForm::emptyPropertyShowsEmptyGridsAndWaitingActions()
{
    const QString house = f.addProperty(QStringLiteral("1 Empty Lane"));
    auto w = open(house);
    QVERIFY(w->qOffers->IsEmpty());
    // With no offer to hang entries on, the entries dataset stays closed rather than open and
    // empty, so Active() is tested here and not IsEmpty().
    QVERIFY(!w->qOffersDet->Active());
    QVERIFY(w->aOfferAdd->isEnabled());
    // These actions work on a focused offer, and there is none. Only aOfferAdd can be used,
    // because init() has registered the look-up it needs.
    for (QAction* a : {w->aAdd, w->aAddNote, w->aOfferDelete, w->aAllOffers, w->aThisOffer, w->aNewLetter})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // Other subsystems' windows that are not here yet say what they wait for.
    QVERIFY(!w->aViewings->isEnabled());
    QVERIFY(w->aViewings->toolTip().contains(QStringLiteral("viewings")));
    QVERIFY(!w->aChain->isEnabled());
    QVERIFY(w->aChain->toolTip().contains(QStringLiteral("chain")));
    // Without the applicant look-up an offer cannot be added.
    ModuleRegistry::instance().remove<TApplicantLookupRequest>();
    // Read straight after the removal, with no turn of the event loop between: the form has to
    // react to a change in the registry at once.
    QVERIFY(!w->aOfferAdd->isEnabled());
    QVERIFY(w->aOfferAdd->toolTip().contains(QStringLiteral("applicant look-up")));
    // The ribbon tab's four groups.
    QStringList groups;
    for (RibbonGroup* g : w->ribbon()->tab(QStringLiteral("Offers"))->groups())
        groups << g->caption();
    QCOMPARE(groups, (QStringList{"Communications", "Reports", "View Applicant", "View Vendor"}));
}

// Follows one sale from start to end: an offer added through the look-up, an entry made, a higher
// one accepted, then the property, the window and both reports checked for the result. "Other" has
// an offer without entries from the start, to show what the look-up and the full report leave out.
void TstOfferForm::offerTwoEntriesAcceptAndReports()
{
    const QString other = f.addApplicant(QStringLiteral("Other"));
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("12 High Street, Anytown"));
    f.addOffer(house, other);
    test::InsertRow(f.db(), "Telephones", {{"ClientGUID", f.clientOfApplicant(a)}, {"DeviceType", 2},
                                           {"Address", "07700 900123"}, {"Detail", "Home"}});
    auto w = open(house);
    QCOMPARE(w->qOffers->RecordCount(), 1);

    // A new offer through the applicant look-up, which leaves out those already offering.
    m_lookupAnswer = {a};
    w->aOfferAdd->trigger();
    QCOMPARE(m_lookupIgnored, QStringList{other});
    QCOMPARE(w->qOffers->State(), dsInsert);
    // setText() does not emit editingFinished() as typing and leaving the box would, so the signal
    // is raised by hand to make the form take the text into the dataset.
    w->edFinanceCo->setText(QStringLiteral("Anytown Building Society"));
    w->edFinanceCo->editingFinished();
    w->aOfferSave->trigger();
    QCOMPARE(w->qOffers->State(), dsBrowse);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Offers WHERE ProspGUID = ? AND FinanceCo = ?",
                     {a, "Anytown Building Society"}),
             1);

    // Two entries, the second accepted.
    for (qint64 pounds : {245000, 250000}) {
        QVERIFY(w->aAdd->isEnabled());
        w->aAdd->trigger();
        QCOMPARE(w->qOffersDet->State(), dsInsert);
        w->qOffersDet->FieldByName("Price").SetValue(QVariant::fromValue(Money::fromPounds(pounds)));
        // The entries get different times, 09:00 for 245000 and 11:00 for 250000, so that each can
        // be told apart in the report text.
        w->qOffersDet->FieldByName("OffTime").SetValue(QTime(pounds == 245000 ? 9 : 11, 0));
        // The first entry keeps the status the form gives a new one, which the report prints as
        // "Offer made".
        if (pounds == 250000)
            w->qOffersDet->FieldByName("Status").SetValue(int(osAccepted));
        w->aSave->trigger();
        QCOMPARE(w->qOffersDet->State(), dsBrowse);
        // The save queues change notices. Delivering them here lets the form catch up with its own
        // save before the next round asks whether aAdd is enabled.
        TChangeHub::deliverPending();
    }
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet WHERE ProspGUID = ?", {a}), 2);
    // Accepting an entry reaches beyond OffersDet: the property itself gets sale status 4 and the
    // applicant as its purchaser. The same two values are the starting point that other tests pass
    // to addProperty().
    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), 4);
    QCOMPARE(f.value("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?", {house}).toString(), a);
    // The test never sets Init, so the form stamps the user's initials itself, in capitals here. A
    // note gets them in small letters, as closeQuestionSavesEntryAndNoteTogether() shows.
    QCOMPARE(f.value("SELECT Init FROM OffersDet WHERE ProspGUID = ? AND Price = ?",
                     {a, Money::fromPounds(250000).toVariant()})
                 .toString(),
             QStringLiteral("JQP"));
    QVERIFY(w->DataChanged);
    QCOMPARE(w->PurchaserGUID, a);
    QVERIFY(w->FocusOffer(a));
    QCoreApplication::processEvents();
    // The action's text depends on the focused offer: it reads "Purchaser" when that offer's
    // applicant is the one recorded on the property.
    QCOMPARE(w->aViewApplicant->text(), QStringLiteral("Purchaser"));
    // Both sides' contact entries: here the purchaser's mobile.
    QVERIFY(w->qTelephones->Active());
    QCOMPARE(w->qTelephones->RecordCount(), 1);
    QCOMPARE(w->qTelephones->FieldByName("Address").AsString(), QStringLiteral("07700 900123"));
    QVERIFY(w->aAllOffers->isEnabled());
    QVERIFY(w->aThisOffer->isEnabled());

    // Both reports, as PDFs read back.
    QTemporaryDir dir;
    {
        // The arguments after the parent are applicant and house. A house alone reports on the
        // offers for that property, an applicant alone on the offers that person made, and here
        // below both are given for a single offer.
        TRepOffersForm all(nullptr, QString(), house);
        all.OpenFullReport();
        const QString text = pdfText(all.ppReport, dir.filePath("all.pdf"));
        QVERIFY2(text.contains("ALL OFFERS REPORT"), qPrintable(text));
        QVERIFY(text.contains("12 HIGH STREET, ANYTOWN"));
        // The name is cut because an offer keeps only 30 characters of it: "Mrs Jane Able
        // (Hollowmere Central)" is stored as "Mrs Jane Able (Hollowmere Cent".
        QVERIFY2(text.contains("Applicant: Mrs Jane Able (Hollowmere Cent "), qPrintable(text));
        QVERIFY(text.contains("Anytown Building Society"));
        QVERIFY(text.contains("Agreed Exchange Date:"));
        QVERIFY(text.contains("Details of Conversation"));
        QVERIFY(text.contains(QStringLiteral("£245,000 15/06/2026 09:00")));
        QVERIFY(text.contains(QStringLiteral("£250,000 15/06/2026 11:00")));
        QVERIFY(text.contains("Offer accepted"));
        QVERIFY(text.contains("Offer made"));
        // The other applicant's offer has no entries and is left out.
        QVERIFY(!text.contains("Other"));
    }
    {
        TRepOffersForm one(nullptr, a, house);
        one.OpenOfferReport(w->qOffers->FieldByName("GUID").AsString());
        const QString text = pdfText(one.ppReport, dir.filePath("one.pdf"));
        QVERIFY2(text.contains("OFFER REPORT"), qPrintable(text));
        QVERIFY(text.contains("Property Address 12 High Street, Anytown"));
        // Neither the asking price nor the vendor's name is set in this test. They come from the
        // rows addProperty() creates, so changing the fixture's defaults changes what must be
        // expected here.
        QVERIFY(text.contains(QStringLiteral("Asking Price £260,000")));
        QVERIFY(text.contains("Mr Victor Vendor"));
        QVERIFY(text.contains("Mrs Jane Able"));
        QVERIFY(text.contains("Vendors Solicitors"));
        QVERIFY(text.contains(QStringLiteral("£250,000 15/06/2026 11:00")));
        QVERIFY(text.contains("Contact Details"));
        QVERIFY(text.contains("Purchaser Mobile 07700 900123 Home"));
        QVERIFY(text.contains("Exact Position of Purchaser"));
        QVERIFY(text.contains("Purchasers Mortgage"));
    }
}

// Each row pairs the button pressed with the sale status the property must end on: Yes puts it
// back to 1, No leaves the 4 it started with.
void TstOfferForm::fallThroughAskedBeforeTheSave_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("endStatus");
    QTest::newRow("Yes") << int(mrYes) << 1;
    QTest::newRow("No") << int(mrNo) << 4;
}

// When the purchaser's accepted entry is changed to fallen through, the form asks about the
// property before it saves. The answer decides what happens to the property only: the entry is
// saved as fallen through either way.
void TstOfferForm::fallThroughAskedBeforeTheSave()
{
    QFETCH(int, answer);
    QFETCH(int, endStatus);
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("3 Fall Road"), {{"SaleStatusInt", 4}, {"ProspGUID", a}});
    f.addOffer(house, a);
    f.addEntry(house, a, 250000, osAccepted, Today.addDays(-5));
    auto w = open(house);
    QVERIFY(!w->qOffersDet->IsEmpty());
    w->qOffersDet->Edit();
    w->qOffersDet->FieldByName("Status").SetValue(int(osFallenThru));
    // The runner and its answer must be in place before aSave, since the question comes up inside
    // trigger().
    ScriptedDialogRunner runner;
    runner.answer(answer);
    w->aSave->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Set property back to available?")));
    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), endStatus);
    // osFallenThru is stored as 3. The count is 1 for both answers, while the PropStat2 row and
    // the clearing of PurchaserGUID below happen only on Yes.
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet WHERE Status = 3"), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM PropStat2 WHERE ActionType = 6"), answer == mrYes ? 1 : 0);
    QCOMPARE(w->PurchaserGUID.isEmpty(), answer == mrYes);
}

void TstOfferForm::acceptedEntryCannotBeDeleted()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("4 Keep Close"), {{"SaleStatusInt", 4}, {"ProspGUID", a}});
    f.addOffer(house, a);
    f.addEntry(house, a, 240000, osMade, Today.addDays(-2));
    f.addEntry(house, a, 250000, osAccepted, Today.addDays(-1));
    auto w = open(house);
    // Newest first: the accepted entry is focused.
    QCOMPARE(w->qOffersDet->FieldByName("Status").AsInteger(), int(osAccepted));
    QVERIFY(!w->aDelete->isEnabled());
    // Moves from yesterday's accepted entry to the one made the day before. The rule is applied to
    // the focused entry, so Delete becomes available although the same offer also holds an
    // accepted one.
    w->qOffersDet->Next();
    QCoreApplication::processEvents();
    QVERIFY(w->aDelete->isEnabled());
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Delete"));
    w->aDelete->trigger();
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Do you wish to delete this offer?")));
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet"), 1);
    QCOMPARE(w->qOffersDet->RecordCount(), 1);
}

// An archived applicant's offer stays readable and can be reported on, but nothing may be added to
// it and no letter started.
void TstOfferForm::archivedApplicantGetsNoEntries()
{
    const QString a = f.addApplicant(QStringLiteral("Gone"), {{"Archived", true}});
    const QString house = f.addProperty(QStringLiteral("5 Archive Row"));
    f.addOffer(house, a);
    f.addEntry(house, a, 200000, osMade, Today.addDays(-1));
    auto w = open(house);
    QCOMPARE(w->qOffersDet->RecordCount(), 1);
    QVERIFY(!w->aAdd->isEnabled());
    QVERIFY(!w->aAddNote->isEnabled());
    QVERIFY(!w->aNewLetter->isEnabled());
    QVERIFY(w->aAllOffers->isEnabled());
}

void TstOfferForm::closeQuestionSavesEntryAndNoteTogether()
{
    // With mandatory reasons on, a note without reason and method is refused, as
    // noteWithoutReasonRefusedWhereMandatory() shows, and the close below could not save it.
    f.dm().AdminSettings.MandatoryContactReasons = false;
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("6 Close Street"));
    f.addOffer(house, a);
    auto w = open(house);
    w->aAdd->trigger();
    w->qOffersDet->FieldByName("Price").SetValue(QVariant::fromValue(Money::fromPounds(199000)));
    // Starting the note does not save or drop the entry begun above: both datasets are now in
    // insert, which is the state the close question has to deal with.
    w->aAddNote->trigger();
    QCOMPARE(w->qOfferNotes->State(), dsInsert);
    w->qOfferNotes->FieldByName("Comments").SetValue(QStringLiteral("Buyer rang, keen"));
    QCOMPARE(w->qOfferNotes->FieldByName("Initials").AsString(), QStringLiteral("jqp"));
    ScriptedDialogRunner runner;
    // One scripted answer has to cover both records. close() returns true only if the window
    // accepts closing, so a save that kept it open would fail here.
    runner.click(QStringLiteral("Save"));
    QVERIFY(w->close());
    QCOMPARE(f.count("SELECT COUNT(*) FROM OffersDet WHERE ProspGUID = ?", {a}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM OfferNotes WHERE ProspGUID = ? AND Comments = ?", {a, "Buyer rang, keen"}),
             1);
    // The new entry is logged as an event of type 11. The count of 1 shows that the note saved
    // with it adds no second one.
    QCOMPARE(f.count("SELECT COUNT(*) FROM Events WHERE EventType = 11"), 1);
}

// From the keyboard: Add, the offer typed into its cell, Tab, Save.
void TstOfferForm::entryTypedInTheGrid()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("13 Typing Terrace"));
    f.addOffer(house, a);
    auto w = open(house);
    w->activateWindow();
    // Key events and focusWidget() are only dependable in an active window, so the test waits for
    // that before it opens the cell editor.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->aAdd->trigger();
    QAbstractItemView* view = w->DetailGrid->View();
    const int column = w->DetailGrid->Model()->columnIndex(QStringLiteral("DetailGridPrice"));
    QVERIFY(column >= 0);
    // The grid may order its rows differently from the dataset, so the dataset's current record is
    // translated to a grid row before the cell is edited.
    const QModelIndex cell = w->DetailGrid->Model()->indexOfSourceRow(w->qOffersDet->CurrentIndex(), column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    QWidget* editor = w->focusWidget();
    // Makes sure the focus went to an editor inside the grid. Otherwise the keys below would be
    // typed into some other box of the form.
    QVERIFY(editor && view->viewport()->isAncestorOf(editor));
    // No dialog is expected. The runner is there so that an unwanted message is answered and
    // counted in seen() instead of holding up the test.
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    QTest::keyClicks(editor, QStringLiteral("252000"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(runner.seen().size(), 0);
    QCOMPARE(w->qOffersDet->FieldByName("Price").AsMoney(), Money::fromPounds(252000));
    w->aSave->trigger();
    QCOMPARE(Money::fromVariant(f.value("SELECT Price FROM OffersDet WHERE ProspGUID = ?", {a})),
             Money::fromPounds(252000));
    QCOMPARE(f.value("SELECT Comments FROM Events WHERE EventType = 11").toString(),
             QStringLiteral("Offer made of £252,000"));
}

void TstOfferForm::noteWithoutReasonRefusedWhereMandatory()
{
    f.dm().AdminSettings.MandatoryContactReasons = true;
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("9 Reason Row"));
    f.addOffer(house, a);
    auto w = open(house);
    w->aAddNote->trigger();
    w->qOfferNotes->FieldByName("Comments").SetValue(QStringLiteral("No reason given"));
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    w->aSaveNote->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Contact Reason and Method are mandatory!")));
    // A refused note stays in insert with its text, so the user can add what is missing and save
    // again, which the next steps do.
    QCOMPARE(w->qOfferNotes->State(), dsInsert);
    QCOMPARE(f.count("SELECT COUNT(*) FROM OfferNotes"), 0);
    w->qOfferNotes->FieldByName("ContactReason").SetValue(1);
    w->qOfferNotes->FieldByName("ContactMethod").SetValue(2);
    w->aSaveNote->trigger();
    QCOMPARE(f.count("SELECT COUNT(*) FROM OfferNotes WHERE ProspGUID = ?", {a}), 1);
    // Saved with its words, the note is read-only to a user without the right to edit old notes.
    QVERIFY(!f.dm().Session.CanEditDatedNotes);
    QVERIFY(w->NotesGrid->Column(QStringLiteral("NotesGridComments"))->ReadOnly);
    // The right is changed directly in the session, so UpdateActions() is called by hand to make
    // the form apply it to the comments column.
    f.dm().Session.CanEditDatedNotes = true;
    w->UpdateActions();
    QVERIFY(!w->NotesGrid->Column(QStringLiteral("NotesGridComments"))->ReadOnly);
}

void TstOfferForm::flagsSavedAtOnceAndDatesFollowForThePurchaser()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("10 Flag Street"), {{"SaleStatusInt", 4}, {"ProspGUID", a}});
    const QString offer = f.addOffer(house, a);
    auto w = open(house);
    // From the keyboard: "No" up to "Yes".
    QCOMPARE(w->cbFinanceConfirmed->currentText(), QStringLiteral("No"));
    w->cbFinanceConfirmed->setFocus();
    QTest::keyClick(w->cbFinanceConfirmed, Qt::Key_Up);
    QCOMPARE(w->cbFinanceConfirmed->currentText(), QStringLiteral("Yes"));
    // The flag was written by the key press alone: the dataset is back in browse without
    // aOfferSave. The finance amount further down is different, reaching the table only through
    // that action.
    QCOMPARE(w->qOffers->State(), dsBrowse);
    QCOMPARE(f.value("SELECT FinanceConfirmed FROM Offers WHERE \"GUID\" = ?", {offer}).toBool(), true);
    // The amount from the keyboard, with the thousands shortcut.
    w->edFinanceAmount->setFocus();
    w->edFinanceAmount->clear();
    // Leaving the box turns "180k" into £180,000, so the field is read only after the Tab.
    QTest::keyClicks(w->edFinanceAmount, QStringLiteral("180k"));
    QTest::keyClick(w->edFinanceAmount, Qt::Key_Tab);
    QCOMPARE(w->qOffers->FieldByName("FinanceAmount").AsMoney(), Money::fromPounds(180000));
    w->aOfferSave->trigger();
    QCOMPARE(Money::fromVariant(f.value("SELECT FinanceAmount FROM Offers WHERE \"GUID\" = ?", {offer})),
             Money::fromPounds(180000));
    // The purchaser's estimated exchange date goes to the property as well.
    w->qOffers->Edit();
    // The date is copied to Houses.EstExchangeDate because this offer's applicant is the
    // property's ProspGUID, set up that way at the top of the test.
    w->qOffers->FieldByName("AnticipatedExchDate").SetValue(QDate(2026, 8, 3));
    w->aOfferSave->trigger();
    QCOMPARE(f.value("SELECT EstExchangeDate FROM Houses WHERE \"GUID\" = ?", {house}).toDate(), QDate(2026, 8, 3));
}

void TstOfferForm::applicantWindowAddsThroughThePropertyLookup()
{
    TPropertyLookupRequest asked;
    QString answer;
    // The handler works on the local variables by reference, so answer can be filled in later, but
    // the handler must be gone before they go out of scope. cleanup() does not remove this type.
    ModuleRegistry::instance().add<TPropertyLookupRequest>([&](const TPropertyLookupRequest& r) {
        asked = r;
        return std::optional<QStringList>(QStringList{answer});
    });
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString first = f.addProperty(QStringLiteral("1 First Street"));
    const QString second = f.addProperty(QStringLiteral("2 Second Street"));
    f.addOffer(first, a);
    test::InsertRow(f.db(), "Viewings", {{"HouseGUID", second}, {"ProspGUID", a}, {"Date", Today.addDays(1)},
                                         {"AppointMade", false}, {"Cancelled", false}});
    TOfferForm w(nullptr, f.dm(), f.clientOfApplicant(a), QString(), a, false);
    w.show();
    QVERIFY(w.OfferGrid->ColumnVisible(QStringLiteral("OfferGridDBTableView1HouseGUID")));
    QVERIFY(!w.OfferGrid->ColumnVisible(QStringLiteral("OfferGridDBTableView1ProspGUID")));
    // The only viewing is for the second property while the focused offer is for the first, so
    // none shows until the new offer below moves the focus.
    QCOMPARE(w.qViewings->RecordCount(), 0);
    answer = second;
    w.aOfferAdd->trigger();
    ModuleRegistry::instance().remove<TPropertyLookupRequest>();
    // The property already offered on is left out of the look-up, just as the applicant look-up
    // leaves out those who already have an offer.
    QCOMPARE(asked.ignore, QStringList{first});
    QCOMPARE(asked.saleStatuses, (QList<int>{1, 4, 7, 10}));
    QVERIFY(asked.sales);
    QVERIFY(!asked.withArchived);
    QCOMPARE(w.qOffers->FieldByName("HouseGUID").AsString(), second);
    // The open viewings follow the focused offer's property.
    QCOMPARE(w.qViewings->RecordCount(), 1);
    w.aOfferSave->trigger();
    QCOMPARE(f.count("SELECT COUNT(*) FROM Offers WHERE ProspGUID = ?", {a}), 2);
    QCOMPARE(f.value("SELECT ProspName FROM Offers WHERE HouseGUID = ?", {second}).toString(),
             QStringLiteral("Mrs Jane Able (Hollowmere Central)").left(30));
}

void TstOfferForm::lettingsLookupAsksForRentTypes()
{
    const QString house = f.addProperty(QStringLiteral("3 Let Lane"), {{"SaleTypeInt", 3}});
    TOfferForm w(nullptr, f.dm(), f.vendorClientOf(house), house, QString(), true);
    // m_lookupAnswer is still empty, so the look-up ends without a choice. That is why no insert
    // is started and the Offers table stays empty, while the request itself can still be
    // inspected.
    w.aOfferAdd->trigger();
    // Rent per week, month or quarter; not per annum.
    QCOMPARE(m_lookupSaleTypes, (QList<int>{2, 3, 4}));
    QCOMPARE(w.qOffers->State(), dsBrowse);
    QCOMPARE(f.count("SELECT COUNT(*) FROM Offers"), 0);
}

void TstOfferForm::applicantReportGroupsByProperty()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString first = f.addProperty(QStringLiteral("1 First Street"));
    const QString second = f.addProperty(QStringLiteral("2 Second Street"));
    const QString third = f.addProperty(QStringLiteral("3 Third Street"));
    for (const QString& h : {first, second, third})
        f.addOffer(h, a, {{"ProspName", "Mrs Jane Able (Hollowmere Cent"}});
    f.addEntry(first, a, 200000, osRejected, Today.addDays(-9));
    f.addEntry(second, a, 210000, osFallenThru, Today.addDays(-4));
    f.addEntry(second, a, 215000, osWithdrawn, Today.addDays(-2));
    TRepOffersForm r(nullptr, a, QString());
    r.OpenFullReport();
    // A fixed print time keeps the report text the same whenever the test is run.
    r.ppReport.PrintDateTime = QDateTime(Today, QTime(12, 0));
    // Reads the text straight from the report, without a PDF. Cells are separated by " | " here,
    // unlike the single spaces pdfText() leaves.
    const QString text = report::ReportText(r.ppReport);
    QVERIFY2(text.contains(QStringLiteral("Applicant | Mrs Jane Able (Hollowmere Cent")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("1 FIRST STREET")));
    QVERIFY(text.contains(QStringLiteral("2 SECOND STREET")));
    // A property offered on without entries is left out.
    QVERIFY(!text.contains(QStringLiteral("3 THIRD STREET")));
    QVERIFY(text.contains(QStringLiteral("Offer rejected")));
    QVERIFY(text.contains(QStringLiteral("Offer fallen through")));
    QVERIFY(text.contains(QStringLiteral("Offer Withdrawn")));
    // The property heading must come before its entries. Checking only that both are present would
    // not show that the report groups them.
    QVERIFY(text.indexOf(QStringLiteral("1 FIRST STREET")) < text.indexOf(QStringLiteral("Offer rejected")));
}

void TstOfferForm::offerContactLinesInPartyOrder()
{
    const auto client = [&](const QString& surname) {
        return test::InsertRow(f.db(), "Clients", {{"Surname", surname}});
    };
    const auto phone = [&](const QString& c, int kind, const QString& number) {
        test::InsertRow(f.db(), "Telephones", {{"ClientGUID", c}, {"DeviceType", kind}, {"Address", number}});
    };
    const QString solClient = client(QStringLiteral("Lawyer"));
    const QString solicitor = test::InsertRow(f.db(), "Solicitors", {{"ClientGUID", solClient}});
    const QString agentClient = client(QStringLiteral("Agent"));
    const QString agent = test::InsertRow(f.db(), "EstateAgents", {{"ClientGUID", agentClient}});
    const QString a = f.addApplicant(QStringLiteral("Able"), {{"SolicitorGUID", solicitor}});
    // The two links sit in different places: the solicitor was given with the applicant above,
    // while the estate agent is set on the applicant's client record.
    sql::exec(f.db(), "UPDATE Clients SET EstateAgentGUID = ? WHERE \"GUID\" = ?", {agent, f.clientOfApplicant(a)});
    const QString house = f.addProperty(QStringLiteral("11 Contact Court"));
    const QString offer = f.addOffer(house, a);
    // The numbers go in out of order on purpose: email before phone, vendor last. The result must
    // run vendor, purchaser, solicitor, agent, with the purchaser's phone (type 1) ahead of the
    // email (type 4), so insertion order cannot pass for the right one.
    phone(f.clientOfApplicant(a), 4, QStringLiteral("jane@example.org"));
    phone(f.clientOfApplicant(a), 1, QStringLiteral("01234 567890"));
    phone(solClient, 1, QStringLiteral("01234 111111"));
    phone(agentClient, 1, QStringLiteral("01234 222222"));
    phone(f.vendorClientOf(house), 2, QStringLiteral("07700 900999"));
    // The vendor has no solicitor: no line for one.
    QCOMPARE(OfferContactLines(f.db(), offer).split('\n'),
             (QStringList{"Vendor  Mobile  07700 900999", "Purchaser  Phone  01234 567890",
                          "Purchaser  Email  jane@example.org", "Purchasers Solicitor  Phone  01234 111111",
                          "Purchasers Estate Agent  Phone  01234 222222"}));
}

void TstOfferForm::refreshesOnAnotherUsersChange()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("7 Notice Way"));
    f.addOffer(house, a);
    auto w = open(house);
    QCOMPARE(w->qOffersDet->RecordCount(), 0);
    {
        // Saves an entry without going through the open window, as another user's change would
        // arrive. The form may show it only after the commit and the delivery of the notices, with
        // no action triggered on it.
        db::Unit unit;
        TOfferEntry e = NewOfferEntry(house, a, QDateTime(Today, QTime(9, 0)), "AB");
        e.Price = Money::fromPounds(210000);
        SaveOfferEntry(unit, f.dm(), e, std::nullopt, TFallThroughAnswer::NotAsked);
        unit.commit();
    }
    TChangeHub::deliverPending();
    QCOMPARE(w->qOffersDet->RecordCount(), 1);
}

void TstOfferForm::requestFocusesOrAddsTheOffer()
{
    RegisterOfferWindows();
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString b = f.addApplicant(QStringLiteral("Baker"));
    const QString house = f.addProperty(QStringLiteral("8 Request Road"));
    f.addOffer(house, a);
    f.addOffer(house, b);
    TOffersRequest r;
    r.houseGUID = house;
    r.isSale = true;
    r.focusProspGUID = b;
    r.caption = QStringLiteral("Offers - 8 Request Road");
    // The registry hands the new window to the caller, and without a parent it needs an owner
    // here.
    std::unique_ptr<QWidget> made(ModuleRegistry::instance().open(r));
    auto* w = qobject_cast<TOfferForm*>(made.get());
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Offers - 8 Request Road"));
    QCOMPARE(w->qOffers->FieldByName("ProspGUID").AsString(), b);

    // The viewings window's New Offer for an applicant without an offer here.
    const QString c = f.addApplicant(QStringLiteral("Carter"));
    TOffersRequest add;
    add.prospGUID = c;
    add.isSale = true;
    add.focusHouseGUID = house;
    // The request names both parties, so the window opens with the new offer already in insert and
    // no look-up is involved. Saving it straight away must store the pair.
    add.addOffer = true;
    std::unique_ptr<QWidget> byApplicant(ModuleRegistry::instance().open(add));
    auto* v = qobject_cast<TOfferForm*>(byApplicant.get());
    QVERIFY(v);
    QCOMPARE(v->qOffers->State(), dsInsert);
    v->aOfferSave->trigger();
    QCOMPARE(f.count("SELECT COUNT(*) FROM Offers WHERE ProspGUID = ? AND HouseGUID = ?", {c, house}), 1);
}

// Each window the offers window opens is handed the focused offer's parties;
// until a window is there, its action says what it waits for.
void TstOfferForm::otherWindowsGetTheFocusedOffer()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("12 Hand Over"));
    f.addOffer(house, a);
    // The letter requests are expected to carry this entry's GUID as their offerGUID, not that of
    // the offer added above.
    const QString entry = f.addEntry(house, a, 250000, osMade, Today);
    test::InsertRow(f.db(), "Viewings", {{"HouseGUID", house}, {"ProspGUID", a}, {"Date", Today.addDays(1)},
                                         {"AppointMade", false}, {"Cancelled", false}});
    auto w = open(house);
    w->setWindowTitle(QStringLiteral("Offers - 12 Hand Over"));
    QVERIFY(!w->aViewings->isEnabled());
    QVERIFY(!w->aContactDetails->isEnabled());

    QStringList seen;
    auto& registry = ModuleRegistry::instance();
    // These handlers only note what they were handed and return no window. They hold seen by
    // reference, so they are removed before the test ends.
    registry.add<TChainRequest>([&](const TChainRequest& r) -> QWidget* {
        seen << "chain " + r.houseGUID + " " + r.prospGUID;
        return nullptr;
    });
    registry.add<TPropertyViewingsRequest>([&](const TPropertyViewingsRequest& r) -> QWidget* {
        seen << "viewings " + r.houseGUID + " " + r.caption;
        return nullptr;
    });
    registry.add<TSaleContactsRequest>([&](const TSaleContactsRequest& r) -> QWidget* {
        seen << QStringLiteral("contacts %1 %2 %3").arg(r.houseGUID, r.prospGUID).arg(r.offerer);
        return nullptr;
    });
    registry.add<TPropertyLetterRequest>([&](const TPropertyLetterRequest& r) -> QWidget* {
        seen << "letter " + r.recipientsCaption + " " + r.recipients.join(',') + " " + r.offerGUID;
        return nullptr;
    });
    registry.add<TApplicantsRequest>([&](const TApplicantsRequest& r) -> QWidget* {
        seen << "applicant " + r.applicantGUID;
        return nullptr;
    });
    registry.add<TPropertyWindowRequest>([&](const TPropertyWindowRequest& r) -> QWidget* {
        seen << "property " + r.houseGUID;
        return nullptr;
    });
    // The actions are enabled as soon as their handlers are registered. The order of this list is
    // also the order expected in seen.
    for (QAction* action : {w->aChain, w->aViewings, w->aContactDetails, w->aNewLetter, w->aNewVendLetter,
                            w->aViewApplicant, w->aViewProperty}) {
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        action->trigger();
    }
    registry.remove<TChainRequest>();
    registry.remove<TPropertyViewingsRequest>();
    registry.remove<TSaleContactsRequest>();
    registry.remove<TPropertyLetterRequest>();
    registry.remove<TApplicantsRequest>();
    registry.remove<TPropertyWindowRequest>();
    // The viewings caption is built from the window title set above, giving "Viewings - Offers -
    // 12 Hand Over". Both letters name their recipient by client GUID, not by applicant or house,
    // and the trailing 1 is the offerer flag printed as a number.
    QCOMPARE(seen, (QStringList{"chain " + house + " " + a, "viewings " + house + " Viewings - Offers - 12 Hand Over",
                                "contacts " + house + " " + a + " 1",
                                "letter Applicant " + f.clientOfApplicant(a) + " " + entry,
                                "letter Vendor " + f.vendorClientOf(house) + " " + entry, "applicant " + a,
                                "property " + house}));
    // A chain opened for the first time gets its links.
    QVERIFY(f.count("SELECT COUNT(*) FROM Chain WHERE HouseGUID = ? AND ProspGUID = ?", {house, a}) > 0);
    QVERIFY(!w->aChain->isEnabled());
}

void TstOfferForm::screenshot()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString b = f.addApplicant(QStringLiteral("Baker"), {{"Archived", true}});
    const QString house = f.addProperty(QStringLiteral("12 High Street, Anytown"), {{"SaleStatusInt", 4}, {"ProspGUID", a}});
    f.addOffer(house, a, {{"FinanceCo", "Anytown Building Society"}, {"FinanceContact", "Mr Lender"},
                          {"FinanceAmount", Money::fromPounds(180000).toVariant()}, {"FinanceConfirmed", true},
                          {"AnticipatedExchDate", QDate(2026, 7, 20)}, {"Comments", "First-time buyer, no chain."}});
    f.addOffer(house, b);
    f.addEntry(house, a, 245000, osMade, Today.addDays(-3));
    f.addEntry(house, a, 250000, osAccepted, Today.addDays(-1));
    f.addEntry(house, b, 240000, osRejected, Today.addDays(-2));
    test::InsertRow(f.db(), "OfferNotes", {{"HouseGUID", house}, {"ProspGUID", a}, {"Comments", "Survey booked"},
                                           {"DateTime", QDateTime(Today, QTime(10, 30))}, {"Initials", "JQP"}});
    test::InsertRow(f.db(), "Viewings", {{"HouseGUID", house}, {"ProspGUID", b}, {"Date", Today.addDays(2)},
                                         {"AppointMade", true}, {"AppointConfirmed", false}, {"VendorInformed", false},
                                         {"Cancelled", false}});
    auto w = open(house);
    w->setWindowTitle(QStringLiteral("Offers - 12 High Street, Anytown"));
    QVERIFY(w->FocusOffer(a));
    QCoreApplication::processEvents();
    QCOMPARE(w->aViewApplicant->text(), QStringLiteral("Purchaser"));
    // The viewing belongs to the other applicant, yet it shows while the purchaser's offer is
    // focused: on a property window the viewings follow the house alone.
    QCOMPARE(w->qViewings->RecordCount(), 1);
    QCOMPARE(w->edFinanceCo->text(), QStringLiteral("Anytown Building Society"));
    QVERIFY(test::SaveShot(w->grab().toImage(), QStringLiteral("offers/property-mode")));
    // The tab the main window merges, on its own.
    Ribbon* ribbon = w->ribbon();
    // Without a parent the ribbon becomes a window of its own and can be sized and drawn apart
    // from the form. It is given back below so that the form destroys it again.
    ribbon->setParent(nullptr);
    ribbon->resize(1024, 130);
    ribbon->show();
    QCoreApplication::processEvents();
    QVERIFY(test::SaveShot(ribbon->grab().toImage(), QStringLiteral("offers/ribbon")));
    ribbon->setParent(w.get());
    ribbon->hide();
}

QTEST_MAIN(TstOfferForm)
#include "tst_offerform.moc"
