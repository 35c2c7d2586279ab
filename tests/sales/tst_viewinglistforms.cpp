/*
 * Tests the list windows around viewings (the book, the e-mail errors, the solicitors, the caller,
 * the legend) and the reports printed from them. Rows are mostly inserted directly, a window is
 * built on them, and its data sets, captions and enabled actions are compared. Reports are written
 * as PDF and turned back into text by the external pdftotext, so the checks see what a reader of
 * the page would. Requests to other modules are caught by handlers in the shared registry, which
 * is emptied after each test.
 */
#include "OfferFixture.h"
#include "Shots.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ClientWindow.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/FilterCriteria.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/report/ReportOutput.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/NoneFilters.h"
#include "property/api/PropertyWindows.h"
#include "sales/api/SalesModules.h"
#include "sales/api/SalesWindows.h"
#include "sales/lookups/CallerFrm.h"
#include "sales/lookups/SolicitorsInstructedFrm.h"
#include "sales/viewings/AVErrorsFrm.h"
#include "sales/viewings/RepViewingBookFrm.h"
#include "sales/viewings/ViewingBookFrm.h"
#include "sales/viewings/RepViewings.h"
#include "sales/viewings/ViewingLegendFrm.h"
#include <QLabel>
#include "shell/common/ModuleRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace hlm;
using namespace hlm::viewings;
using namespace hlm::lookups;

namespace {

// Writes the report to path and gives back its text, or an empty string when writing fails. The
// callers search for phrases, so a missing pdftotext also shows up as a failed search.
QString pdfText(report::TReport& report, const QString& path)
{
    if (!report::WritePdf(report, path))
        return {};
    if (const QString shots = test::ShotFolder(QStringLiteral("viewinglists")); !shots.isEmpty()) {
        // QFile::copy does not overwrite, so the shot of an earlier run has to go first.
        QFile::remove(QDir(shots).filePath(QFileInfo(path).fileName()));
        QFile::copy(path, QDir(shots).filePath(QFileInfo(path).fileName()));
    }
    QProcess p;
    // The final "-" sends the text to standard output, where it is read below; -layout keeps what
    // stands side by side on the page on one line.
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Normalising turns ligatures such as the single "fi" sign back into letters, and simplified
    // makes every run of blanks and line breaks one space. Without them a phrase could be on the
    // page and still not be found.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

template <class W>
void show(W& w)
{
    // The callers keep their windows on the stack, so closing one must not delete it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1024, 740);
    w.show();
    QCoreApplication::processEvents();
}

} // namespace

// The fixture is started once; house, prosp and today are set again by init for each test and data
// row.
class TstViewingListForms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase()
    {
        ModuleRegistry::instance().clear();
        f.stop();
    }
    void init();
    // Runs after a failed test too. The handlers capture locals of the test that added them, so
    // they must be gone before the next test can send a request.
    void cleanup()
    {
        ModuleRegistry::instance().clear();
        f.end();
    }

    void viewingBookListsAndPrints();
    void viewingBookReportHoldsTheFilteredRows();
    void errorsClearedAndMailed();
    void solicitorsGroupedByFirm();
    void callerListsAndViews();
    void viewingReportLayouts_data();
    void viewingReportLayouts();
    void legendShowsTheFiveStatuses();
    void registeredForTheirRequests();

private:
    // The map extra adds columns or replaces defaults such as the flags; it cannot change
    // property, applicant, date or time.
    QString addViewing(const QString& house, const QString& prosp, const QDate& date, const QVariantMap& extra = {});
    test::OfferFixture f;
    QString house, prosp;
    QDate today;
};

// Runs before each test. The property and applicant are new each time, and AutomatedViewings
// starts empty, so the number of errors listed comes from the test alone.
void TstViewingListForms::init()
{
    f.begin();
    for (const char* t : {"AutomatedViewings", "Diary"})
        sql::exec(f.db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    house = f.addProperty(QStringLiteral("5 Book Lane"), {{"HouseRef", "HOL0000001"}});
    prosp = f.addApplicant(QStringLiteral("Able"));
    // The viewing book starts on the computer's own date.
    today = QDate::currentDate();
}

// Inserts the row directly, which allows states such as cancelled or entered long ago. Starts from
// a copy of extra and returns the new row's GUID.
QString TstViewingListForms::addViewing(const QString& h, const QString& p, const QDate& date, const QVariantMap& extra)
{
    QVariantMap row = extra;
    // These four columns are written over whatever extra held; the time is 10:30 for every
    // viewing.
    row.insert(QStringLiteral("HouseGUID"), h);
    row.insert(QStringLiteral("ProspGUID"), p);
    row.insert(QStringLiteral("Date"), date);
    row.insert(QStringLiteral("Time"), QTime(10, 30));
    // A default only: a DateEntered given in extra, such as 40 days back, is kept, and otherwise
    // today is used. The flags below work the same way with false.
    row.insert(QStringLiteral("DateEntered"), row.value(QStringLiteral("DateEntered"), today));
    for (const char* flag : {"AppointMade", "AppointConfirmed", "VendorInformed", "Cancelled", "Accompanied"})
        row.insert(QLatin1String(flag), row.value(QLatin1String(flag), false));
    return test::InsertRow(f.db(), QStringLiteral("Viewings"), row);
}

// Covers the viewing book from its opening range through filters to print. The three viewings
// differ in date, entry date and flags so that each setting of the range gives its own count.
void TstViewingListForms::viewingBookListsAndPrints()
{
    addViewing(house, prosp, today.addDays(2), {{"Comments", "Keen on the garden"}, {"AppointMade", true}});
    addViewing(house, f.addApplicant(QStringLiteral("Baker")), today.addDays(3), {{"Cancelled", true}});
    // Entered 40 days ago, so it falls before the start date of 30 days ago and is missing from
    // the first count of 2.
    addViewing(house, prosp, today.addDays(4), {{"DateEntered", today.addDays(-40)}});
    // The number hangs on the applicant's client and not on the applicant, hence the step through
    // clientOfApplicant.
    test::InsertRow(f.db(), QStringLiteral("Telephones"),
                    {{"ClientGUID", f.clientOfApplicant(prosp)}, {"DeviceType", 1}, {"Address", "01632 960001"},
                     {"Detail", "Home"}});
    sql::exec(f.db(), QStringLiteral("UPDATE Vendors SET ViewingArrangements = ? WHERE HouseGUID = ?"),
              {QStringLiteral("Key with neighbour"), house});

    TViewingBookForm w(nullptr, f.dm());
    show(w);
    QCOMPARE(w.edStartDate->date(), today.addDays(-30));
    QCOMPARE(w.qViewings->RecordCount(), 2);
    QCOMPARE(w.ViewingsGrid->FooterText(QStringLiteral("ViewingsGridAddress")), QStringLiteral("2 Viewings"));
    QCOMPARE(w.edArrangements->toPlainText(), QStringLiteral("Key with neighbour"));
    // By viewing date all three fall in a range reaching ahead.
    w.edEndDate->setDate(today.addDays(10));
    // Applies the range to the viewing date. The three lie 2, 3 and 4 days ahead, inside a range
    // that ends 10 days ahead.
    w.cbAppliedTo->setCurrentIndex(1);
    QCOMPARE(w.qViewings->RecordCount(), 3);
    // The comments and telephones follow the current row, so the list is put on a known one first.
    w.qViewings->First();
    QCOMPARE(w.edComments->toPlainText(), QStringLiteral("Keen on the garden"));
    QVERIFY(w.qTelephones->Active());
    QCOMPARE(w.qTelephones->RecordCount(), 1);
    test::SaveShot(w, QStringLiteral("viewinglists/viewing-book"));

    // Typed into a filter, SQL is only text to look for.
    const int all = f.count(QStringLiteral("SELECT COUNT(*) FROM Viewings"));
    QVERIFY(w.ViewingsGrid->SetFilter(FilterCriteria(FilterNode::condition(
        QStringLiteral("ProspName"), FilterOp::Contains, {QStringLiteral("'; DROP TABLE Viewings; --")}))));
    QVERIFY(w.ShownViewingGUIDs().isEmpty());
    // The filter text would drop the table if it were run as SQL; the unchanged count shows it was
    // only compared.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Viewings")), all);
    ScriptedDialogRunner none;
    w.PrintPreview(); // nothing shown: only a beep
    QCOMPARE(none.seen().size(), 0);
    w.ViewingsGrid->ClearFilter();
    // "(None)": no negotiator on any property, one cancelled viewing.
    QVERIFY(FilterToNone(*w.ViewingsGrid, QStringLiteral("NegotiatorGUID")));
    QCOMPARE(w.ShownViewingGUIDs().size(), 3);
    // The property has an address, so none of its viewings is kept.
    QVERIFY(FilterToNone(*w.ViewingsGrid, QStringLiteral("Address")));
    QCOMPARE(w.ShownViewingGUIDs().size(), 0);
    w.ViewingsGrid->ClearFilter();

    const QString dir = QDir::tempPath();
    // Prints the same rows with and without contact details. The other checks hold for both; the
    // contact heading and telephone number must appear only when asked for.
    for (const bool contacts : {false, true}) {
        TRepViewingBookForm rep(nullptr, contacts);
        // The filter has just been cleared, so the report gets all three viewings.
        rep.OpenReport(w.ShownViewingGUIDs());
        const QString text = pdfText(rep.ppReport, QDir(dir).filePath(
            contacts ? QStringLiteral("viewing-book-contacts.pdf") : QStringLiteral("viewing-book.pdf")));
        QVERIFY2(text.contains(QStringLiteral("VIEWING BOOK")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Viewee")));
        QVERIFY(text.contains(QStringLiteral("V.Confirmed")));
        // The search minds upper and lower case: the address is expected in this form, though init
        // passed "5 Book Lane".
        QVERIFY(text.contains(QStringLiteral("5 book lane")));
        QVERIFY(text.contains(QStringLiteral("Mrs Jane Able")));
        QVERIFY(text.contains(QStringLiteral("Keen on the garden")));
        QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
        QCOMPARE(text.contains(QStringLiteral("Applicant Contact Details:")), contacts);
        QCOMPARE(text.contains(QStringLiteral("01632 960001")), contacts);
        rep.CloseReport();
    }
}

// Checks that a large filtered list reaches the report whole, with no row lost, added or repeated
// on the way from the grid.
void TstViewingListForms::viewingBookReportHoldsTheFilteredRows()
{
    // 40,000 viewings, every tenth cancelled, written in slices.
    const int total = 40000;
    QList<QVariantList> rows;
    // Values stand in the column order of the INSERT below. The seventh is Cancelled, true for i =
    // 0, 10, 20 and so on, which makes 4,000 of the 40,000.
    for (int i = 0; i < total; ++i)
        rows << QVariantList{QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), house, prosp, today, QTime(10, 0),
                             today, i % 10 == 0, false};
    // 500 rows of 8 values make 4,000 parameters a statement and 80 statements in all. Single
    // inserts would take 40,000, and one statement for everything would need 320,000 parameters.
    for (qsizetype from = 0; from < rows.size(); from += 500) {
        QStringList values;
        QVariantList params;
        for (const QVariantList& r : rows.mid(from, 500)) {
            values << QStringLiteral("(?,?,?,?,?,?,?,?)");
            // Appends the eight values one by one, not the list as a single value, so they line up
            // with the question marks.
            params << r;
        }
        sql::exec(f.db(),
                  QStringLiteral("INSERT INTO Viewings (\"GUID\", HouseGUID, ProspGUID, \"Date\", \"Time\", DateEntered, "
                                 "Cancelled, AppointMade) VALUES %1")
                      .arg(values.join(QLatin1Char(','))),
                  params);
    }
    TViewingBookForm w(nullptr, f.dm());
    show(w);
    QVERIFY(w.ViewingsGrid->SetFilter(
        FilterCriteria(FilterNode::condition(QStringLiteral("Cancelled"), FilterOp::Equal, {true}))));
    const QStringList shown = w.ShownViewingGUIDs();
    // 40,000 / 10 = 4,000 cancelled viewings pass the filter.
    QCOMPARE(shown.size(), total / 10);
    TRepViewingBookForm rep(nullptr, false);
    rep.OpenReport(shown);
    QSet<QString> inReport;
    // The rows are walked by index up to RecordCount, so they are all fetched first.
    rep.qRep->FetchAll();
    const int guid = rep.qRep->FieldIndex(QStringLiteral("GUID"));
    for (int r = 0; r < rep.qRep->RecordCount(); ++r)
        inReport.insert(rep.qRep->VariantAt(r, guid).toString());
    // Needed beside the comparison of sets: a set drops duplicates, so a row printed twice would
    // show in the count alone.
    QCOMPARE(rep.qRep->RecordCount(), total / 10);
    QCOMPARE(inReport, QSet<QString>(shown.cbegin(), shown.cend()));
    rep.CloseReport();
}

// Lists, clears and mails the errors of automated e-mails. A single stored row with a vendor
// message and an applicant message appears as two errors that are cleared one at a time.
void TstViewingListForms::errorsClearedAndMailed()
{
    const QString v = addViewing(house, prosp, today.addDays(-1));
    test::InsertRow(f.db(), QStringLiteral("AutomatedViewings"),
                    {{"ViewingGUID", v}, {"VErrorMsg", "Mailbox unavailable"}, {"PErrorMsg", "Address rejected"}});
    QStringList mailed;
    // Stands for the mail window: keeps the attachments for the check below and opens nothing. It
    // is registered before the form is made, so mailing the grid is enabled.
    ModuleRegistry::instance().add<TMailRequest>([&mailed](const TMailRequest& r) -> QWidget* {
        mailed = r.attachments;
        return nullptr;
    });
    TAVErrorsForm w(nullptr, f.dm());
    show(w);
    QCOMPARE(w.qErrors->RecordCount(), 2);
    QCOMPARE(w.ErrorsGrid->FooterText(QStringLiteral("ErrorsGridNameAndAddressString")), QStringLiteral("2 Errors"));
    // The vendor row first: the property, not the applicant; no viewings window yet.
    QVERIFY(!w.aApplicant->isEnabled());
    QVERIFY(!w.aViewing->isEnabled());
    QVERIFY(w.aEmailGrid->isEnabled());
    test::SaveShot(w, QStringLiteral("viewinglists/email-errors"));

    {
        ScriptedDialogRunner runner;
        runner.answer(mrNo);
        // With No, both errors must remain.
        QVERIFY(!w.ClearError());
        QCOMPARE(w.qErrors->RecordCount(), 2);
    }
    ScriptedDialogRunner runner;
    runner.answer(mrYes);
    QVERIFY(w.ClearError());
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("once you have resolved what caused it")));
    // Only the current error, the vendor's, is cleared; the applicant's from the same stored row
    // stays.
    QCOMPARE(w.qErrors->RecordCount(), 1);
    QCOMPARE(w.qErrors->FieldByName(QStringLiteral("ErrorMsg")).AsString(), QStringLiteral("Address rejected"));

    const QString file = w.EmailGrid();
    QVERIFY(!file.isEmpty());
    // The path returned is also the one attachment of the mail request.
    QCOMPARE(mailed, QStringList{file});
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {file, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    QVERIFY2(text.contains(QStringLiteral("Address rejected")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Automated Viewings Email Errors Report")));
    // The PDF is still on disk after EmailGrid returns, so the test removes it.
    QFile::remove(file);
}

// Builds one sale in which applicant and vendor use the same firm. That gives two instructions
// under one group, and then narrower lists for the vendor's side and for an unknown property.
void TstViewingListForms::solicitorsGroupedByFirm()
{
    const QString firmClient = test::InsertRow(f.db(), QStringLiteral("Clients"),
                                               {{"Surname", "Law"}, {"Initials", "J"}, {"Company", "Law & Co"},
                                                {"Category", 2}});
    // The firm's name lives in its own Clients row, so that row is inserted first and the
    // Solicitors row points to it.
    const QString firm = test::InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", firmClient}});
    // Here the link runs the other way: both parties' Clients rows name the firm as their
    // solicitor.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = ? WHERE \"GUID\" IN (?, ?)"),
              {firm, f.clientOfApplicant(prosp), f.vendorClientOf(house)});
    sql::exec(f.db(), QStringLiteral("UPDATE Houses SET ProspGUID = ?, SolicitorInstructedDt = ?, SaleStatusInt = 4 "
                                     "WHERE \"GUID\" = ?"),
              {prosp, today, house});
    // With both sides asked for, the sale counts twice, once for the applicant and once for the
    // vendor. The empty list of properties sets no limit.
    TSolicitorsInstructedForm both(nullptr, f.dm(), true, true, {});
    show(both);
    QCOMPARE(both.qSolicitors->RecordCount(), 2);
    QCOMPARE(both.SolicitorsGrid->GroupColumn(), QStringLiteral("SolicitorsSolicitorCompany"));
    QCOMPARE(both.SolicitorsGrid->FooterText(QStringLiteral("SolicitorsClient")), QStringLiteral("2 Instructions"));
    QCOMPARE(both.SolicitorsGrid->Column(QStringLiteral("SolicitorsClient"))->Caption, QStringLiteral("Applicant/Vendor"));
    QVERIFY(both.aPrint->isEnabled());
    test::SaveShot(both, QStringLiteral("viewinglists/solicitors-instructed"));

    // Without the applicants, one instruction is left and the column caption changes to match.
    TSolicitorsInstructedForm vendors(nullptr, f.dm(), false, true, {house});
    QCOMPARE(vendors.qSolicitors->RecordCount(), 1);
    QCOMPARE(vendors.SolicitorsGrid->Column(QStringLiteral("SolicitorsClient"))->Caption, QStringLiteral("Vendor"));
    // A fresh GUID matches no property, so the list is empty and there is nothing to print.
    TSolicitorsInstructedForm none(nullptr, f.dm(), false, true, {QUuid::createUuid().toString()});
    QVERIFY(!none.aPrint->isEnabled());
}

// Shows what a caller is known for. The client is made vendor and applicant at once, so both kinds
// of row appear.
void TstViewingListForms::callerListsAndViews()
{
    const QString client = f.vendorClientOf(house);
    // Ties the applicant to the vendor's client, which gives the list its second row.
    sql::exec(f.db(), QStringLiteral("UPDATE Prospects SET ClientGUID = ? WHERE \"GUID\" = ?"), {client, prosp});
    QStringList opened;
    // Records which property was asked for; the "P" in front marks the entry as a property
    // request.
    ModuleRegistry::instance().add<TPropertyWindowRequest>([&opened](const TPropertyWindowRequest& r) -> QWidget* {
        opened << QStringLiteral("P") + r.houseGUID;
        return nullptr;
    });
    TCallerForm w(nullptr, f.dm(), client, QStringLiteral("Home"), 0);
    QCOMPARE(w.edName->text(), QStringLiteral("Mr Victor Vendor"));
    QCOMPARE(w.edCategory->text(), QStringLiteral("Existing Client"));
    QCOMPARE(w.edDetail->text(), QStringLiteral("Home"));
    QCOMPARE(w.lvAppVend->topLevelItemCount(), 2);
    // The property comes before the applicant, so View without a choice made opens the property.
    QVERIFY(w.Rows.first().IsProp);
    QVERIFY(!w.Rows.last().IsProp);
    QVERIFY(w.btnView->isEnabled());
    // The client window is not there: its button waits for it.
    QVERIFY(!w.btnEditClient->isEnabled());
    w.show();
    test::SaveShot(w, QStringLiteral("viewinglists/caller"));
    QVERIFY(w.View());
    QCOMPARE(opened, QStringList{QStringLiteral("P") + house});

    // The same client with 5 instead of 0 as the last argument has nothing to list. The tree then
    // holds one row saying so, which is not an entry: the button is disabled and View returns
    // false.
    TCallerForm lone(nullptr, f.dm(), client, QStringLiteral("Work"), 5);
    QCOMPARE(lone.lvAppVend->topLevelItem(0)->text(0), QStringLiteral("<No associated applicant or property>"));
    QVERIFY(!lone.btnView->isEnabled());
    QVERIFY(!lone.View());
}

// The first row prints by property with contacts, the second by applicant without. The layout and
// the contacts change together, so the two runs cover both values of each.
void TstViewingListForms::viewingReportLayouts_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("contacts");
    QTest::newRow("by property, with contacts") << true << true;
    QTest::newRow("by applicant, without contacts") << false << false;
}

// Runs once for each data row, with init and cleanup around each run.
void TstViewingListForms::viewingReportLayouts()
{
    QFETCH(bool, single);
    QFETCH(bool, contacts);
    // The viewings a and b share the property but not the applicant. By property its address is
    // therefore printed once, and by applicant twice.
    const QString a = addViewing(house, prosp, today, {{"Comments", "Loved the kitchen"}, {"AppointMade", true}});
    const QString b = addViewing(house, f.addApplicant(QStringLiteral("Baker")), today.addDays(1));
    // Same property and applicant as a, but its GUID is not handed to the report. Its comment must
    // not be printed: the report goes by the GUIDs it is given.
    addViewing(house, prosp, today.addDays(2), {{"Comments", "Not in the list"}});
    // Applies to all applicants, so the status is missing from the list whichever of them is
    // printed.
    sql::exec(f.db(), QStringLiteral("UPDATE Prospects SET OwnStatusInt = 99"));
    test::InsertRow(f.db(), QStringLiteral("Telephones"),
                    {{"ClientGUID", f.clientOfApplicant(prosp)}, {"DeviceType", 2}, {"Address", "07700 900123"},
                     {"Detail", "Mobile"}});
    test::InsertRow(f.db(), QStringLiteral("Telephones"),
                    {{"ClientGUID", f.vendorClientOf(house)}, {"DeviceType", 1}, {"Address", "01632 960999"}});
    TRepViewingsForm rep(nullptr, {a, b});
    rep.OpenReport(single, true, contacts, contacts);
    // The first argument of OpenReport picks the template.
    QCOMPARE(rep.ppReport.Template().name, single ? QStringLiteral("repSingleProperty") : QStringLiteral("repViewings"));
    const QString text = pdfText(rep.ppReport, QDir(QDir::tempPath()).filePath(
        single ? QStringLiteral("viewing-report-property.pdf") : QStringLiteral("viewing-report-applicant.pdf")));
    QVERIFY2(text.contains(QStringLiteral("VIEWING REPORT")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Loved the kitchen")));
    QVERIFY(!text.contains(QStringLiteral("Not in the list")));
    // An own status the list does not hold.
    QVERIFY(text.contains(QStringLiteral("Unknown")));
    // Both numbers are in the database in either run; only the switches decide whether they are
    // printed.
    QCOMPARE(text.contains(QStringLiteral("07700 900123")), contacts);
    QCOMPARE(text.contains(QStringLiteral("01632 960999")), contacts);
    // Without the applicant's contacts the heading has the name alone.
    QCOMPARE(text.contains(QStringLiteral("Able, 2 Buyer Lane")), contacts);
    // Decides only in the run without contacts; in the other one the heading is checked by the
    // line with the address.
    QVERIFY(text.contains(QStringLiteral("Mrs Jane Able")) || contacts);
    // The groups follow the layout: the property heading once before its applicants, or each applicant once.
    QCOMPARE(text.count(QStringLiteral("5 book lane")), single ? 1 : 2);
    rep.CloseReport();
}

// Compares the legend's captions as a list, so their order counts as well as their wording.
void TstViewingListForms::legendShowsTheFiveStatuses()
{
    TViewingLegendForm legend(nullptr);
    legend.setAttribute(Qt::WA_DeleteOnClose, false);
    legend.show();
    QStringList captions;
    for (const QLabel* l : legend.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            captions << l->text();
    QCOMPARE(captions, (QStringList{"Provisional", "Tentative", "Confirmed", "Completed", "Cancelled"}));
    test::SaveShot(legend, QStringLiteral("viewings/legend"));
}

// Registers the sales modules and opens two of their windows by request alone. The entries are
// left for cleanup to clear.
void TstViewingListForms::registeredForTheirRequests()
{
    RegisterSalesModules();
    const ModuleRegistry& r = ModuleRegistry::instance();
    QVERIFY(r.has<TViewingBookRequest>());
    QVERIFY(r.has<TViewingAutoEmailsRequest>());
    QVERIFY(r.has<TSolicitorsInstructedRequest>());
    QVERIFY(r.has<TCallerLookupRequest>());
    QVERIFY(r.has<TViewingRequest>());
    // The registry returns a plain pointer, and the test takes ownership of it.
    std::unique_ptr<QWidget> book(r.open(TViewingBookRequest{}));
    QCOMPARE(book->windowTitle(), QStringLiteral("Viewing Book"));
    std::unique_ptr<QWidget> caller(r.open(TCallerLookupRequest{.clientGUID = f.vendorClientOf(house)}));
    // The caller window has to be a dialog; the cast gives null for any other kind of widget.
    QVERIFY(qobject_cast<QDialog*>(caller.get()));
}

// Supplies main with an application object; the moc output follows because the class is declared
// in this source file.
QTEST_MAIN(TstViewingListForms)
#include "tst_viewinglistforms.moc"
