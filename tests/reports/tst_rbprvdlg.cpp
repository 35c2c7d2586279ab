/*
 * Drives the print preview dialog as a user would: its actions, keys and wheel are triggered, and
 * the viewer's page, zoom and scroll values are read back. ListReport supplies the report, and its
 * row count decides how many pages there are. Dialogs opened on the way are answered by a
 * ScriptedDialogRunner, whose steps must be queued before the action that opens them. The tests
 * share one database session, while init() and cleanup() give each test an empty StoredDocs table
 * and a temporary folder of its own.
 */
#include "reports/api/ReportForms.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/MemTable.h"
#include "letters/api/LetterWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportViewer.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "shell/common/StoredDocFrm.h"
#include "shell/data/StoredDocs.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/Unit.h"
#include "reports/rbPrvDlg.h"
#include "Shots.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::report;

namespace {

// A list of `rows` lines, about fifty to a page, with page N of M at the foot.
struct ListReport {
    // Declared before the report, which is given its address: members are destroyed in reverse, so
    // the table outlives the report. A copied ListReport would still point at the first one's
    // table.
    TMemTable table;
    TReport report;

    explicit ListReport(int rows)
    {
        table.AddField("Name", ftString, 40);
        table.CreateDataSet();
        for (int i = 0; i < rows; ++i) {
            table.Append();
            table.FieldByName("Name").SetAsString(QStringLiteral("Row %1").arg(i + 1));
            table.Post();
        }
        TReportTemplate& t = report.Template();
        t.documentName = QStringLiteral("Rows Report");
        TReportBand detail;
        detail.name = "Detail";
        detail.height = 5;
        TReportComponent name;
        name.kind = ComponentKind::FieldText;
        name.name = name.field = "Name";
        name.rect = {0, 0, 100, 5};
        detail.components.append(name);
        TReportBand footer;
        footer.kind = BandKind::PageFooter;
        footer.name = "Footer";
        footer.height = 8;
        TReportComponent page;
        page.kind = ComponentKind::SystemValue;
        page.name = "PageNo";
        page.system = SystemValueKind::PageNofM;
        page.rect = {0, 0, 100, 6};
        footer.components.append(page);
        // The braces copy both bands, so their components must be added before this line.
        t.bands = {detail, footer};
        report.SetDataSet(&table);
    }
};

QStringList storedNames(QSqlDatabase& db)
{
    QSqlQuery q = sql::exec(db, "SELECT StoredName FROM StoredDocs ORDER BY StoredName");
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

QByteArray storedDoc(QSqlDatabase& db, const QString& house, const QString& name)
{
    return sql::scalar(db, "SELECT StoredDoc FROM StoredDocs WHERE HouseGUID = ? AND StoredName = ?", {house, name})
        .toByteArray();
}

// Answers the "Save As" dialog with a name.
ScriptedDialogRunner::Step saveAs(const QString& name, QStringList* listed = nullptr, QString* offered = nullptr)
{
    // The step runs after saveAs() has returned, so it captures by value; the variables behind
    // listed and offered must live until the dialog has been answered.
    return [=](QDialog& dlg) {
        auto& form = dynamic_cast<TStoredDocForm&>(dlg);
        if (listed)
            for (int i = 0; i < form.cbStoredDocs->count(); ++i)
                listed->append(form.cbStoredDocs->itemText(i));
        // Read before the text is replaced below, or the name passed in would be reported as the
        // one offered.
        if (offered)
            *offered = form.cbStoredDocs->currentText();
        form.cbStoredDocs->setEditText(name);
        form.btnSave->click();
        // A refused name leaves the dialog open, so it is closed here to let the action that
        // opened it finish.
        if (form.isVisible())
            form.reject();
    };
}

} // namespace

class TstRbPrvDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void zoom_data();
    void zoom();
    void navigation_data();
    void navigation();
    void keysAndWheel();
    void captionsAndRegistration();
    void cancelReport();
    void storeDocument();
    void storeDocumentRefusesBadNames_data();
    void storeDocumentRefusesBadNames();
    void email();

private:
    QSqlDatabase& db() { return m_session->db(); }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TstRbPrvDlg::initTestCase() { HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session); }

// Qt Test calls this before each data row too. Only StoredDocs is emptied: Houses rows from
// earlier tests stay, so a test should find its documents by the GUID of the property it inserted.
void TstRbPrvDlg::init()
{
    sql::exec(db(), "DELETE FROM StoredDocs");
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
}

// Runs after a failed test as well. The registry outlives the test, and the handler added by
// email() holds references to that test's local variables, so it must not stay registered.
void TstRbPrvDlg::cleanup()
{
    ModuleRegistry::instance().remove<TMailRequest>();
    m_temp.reset();
}

void TstRbPrvDlg::zoom_data()
{
    QTest::addColumn<int>("start");      // percentage set first; 0: Fit to Width
    QTest::addColumn<QString>("action"); // "in" or "out"
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("after");
    // A step is 10 points, and the limits are checked against the zoom before the step, not after
    // it. So 249 may still go to 259 and 31 down to 21, while 250 and 30 disable the action.
    QTest::newRow("zoom in at 245 is allowed") << 245 << "in" << true << 255;
    QTest::newRow("zoom in at 250 is disabled") << 250 << "in" << false << 250;
    QTest::newRow("zoom in at 249") << 249 << "in" << true << 259;
    QTest::newRow("zoom out at 31 is allowed") << 31 << "out" << true << 21;
    QTest::newRow("zoom out at 30 is disabled") << 30 << "out" << false << 30;
    QTest::newRow("zoom in from 100") << 100 << "in" << true << 110;
    // The zoom of Fit to Width depends on the window, so zoom() works out the expected value
    // itself and the -1 is not used.
    QTest::newRow("zoom in after Fit to Width") << 0 << "in" << true << -1;
}

void TstRbPrvDlg::zoom()
{
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(bool, allowed);
    QFETCH(int, after);
    ListReport r(10);
    TMyPreviewPlugin preview(r.report);
    preview.resize(1000, 800);
    preview.show();
    QVERIFY(preview.aFitPage->isChecked());
    int before = 0;
    if (start > 0) {
        preview.ppViewer1->SetZoomPercentage(start);
        before = start;
    } else {
        preview.aFitWidth->trigger();
        QVERIFY(preview.aFitWidth->isChecked() && !preview.aFitPage->isChecked());
        before = preview.ppViewer1->CalculatedZoom();
        after = before + 10;
    }
    QCOMPARE(preview.aFit100Perc->text(), QString::number(before) + "%");
    QAction* a = action == "in" ? preview.aZoomIn : preview.aZoomOut;
    QCOMPARE(a->isEnabled(), allowed);
    if (allowed)
        a->trigger();
    QCOMPARE(preview.ppViewer1->CalculatedZoom(), after);
    QCOMPARE(preview.aFit100Perc->text(), QString::number(after) + "%");
    if (allowed) // a zoom step releases the three zoom modes
        QVERIFY(!preview.aFitPage->isChecked() && !preview.aFitWidth->isChecked() && !preview.aFit100Perc->isChecked());
    preview.aFit100Perc->trigger();
    QCOMPARE(preview.ppViewer1->CalculatedZoom(), 100);
    QCOMPARE(preview.aFit100Perc->text(), QStringLiteral("100%"));
}

void TstRbPrvDlg::navigation_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("moves"); // F first, P prev, N next, L last
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("enabled"); // of First, Prev, Next, Last: 1 or 0
    // At the first page only Next and Last are on, at the last only First and Previous; a single
    // page turns all four off.
    QTest::newRow("one page: nowhere to go") << 5 << "" << 1 << "0000";
    QTest::newRow("first of many") << 400 << "" << 1 << "0011";
    QTest::newRow("next") << 400 << "N" << 2 << "1111";
    QTest::newRow("last") << 400 << "L" << 8 << "1100";
    QTest::newRow("next at the last stays") << 400 << "LN" << 8 << "1100";
    QTest::newRow("prev from the last") << 400 << "LP" << 7 << "1111";
    QTest::newRow("first from the last") << 400 << "LF" << 1 << "0011";
    QTest::newRow("prev on the first stays") << 400 << "P" << 1 << "0011";
    QTest::newRow("empty report shows one page") << 0 << "" << 1 << "0000";
}

void TstRbPrvDlg::navigation()
{
    QFETCH(int, rows);
    QFETCH(QString, moves);
    QFETCH(int, page);
    QFETCH(QString, enabled);
    ListReport r(rows);
    TMyPreviewPlugin preview(r.report);
    preview.show();
    // The expected states hold only once all pages are made: 400 rows then end at page 8, and a
    // finished report shows no Cancel button.
    QTRY_VERIFY(!preview.ppViewer1->Generating());
    QVERIFY(!preview.btnCancel->isVisible());
    // Qt ignores trigger() on a disabled action, which is how Next on the last page and Previous
    // on the first leave the page unchanged.
    for (QChar m : moves)
        (m == 'F' ? preview.aFirst : m == 'P' ? preview.aPrevious : m == 'N' ? preview.aNext : preview.aLast)->trigger();
    QCOMPARE(preview.ppViewer1->AbsolutePageNo(), page);
    QString got;
    for (QAction* a : {preview.aFirst, preview.aPrevious, preview.aNext, preview.aLast})
        got += a->isEnabled() ? '1' : '0';
    QCOMPARE(got, enabled);
    const int count = preview.ppViewer1->PagesMade();
    QCOMPARE(preview.statusBar->findChild<QLabel*>()->text(), PageNofMText(page, count));
}

// With Ctrl the keys move between pages; without it they scroll the shown page by a whole
// viewport, even Up and Down.
void TstRbPrvDlg::keysAndWheel()
{
    ListReport r(400);
    TMyPreviewPlugin preview(r.report);
    preview.resize(900, 700);
    preview.show();
    TReportViewer* v = preview.ppViewer1;
    QTest::keyClick(v, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(v->AbsolutePageNo(), 2);
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(v->AbsolutePageNo(), 8);
    QTest::keyClick(v, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(v->AbsolutePageNo(), 7);
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(v->AbsolutePageNo(), 1);

    v->SetZoomPercentage(200);
    QScrollBar* vs = v->verticalScrollBar();
    QScrollBar* hs = v->horizontalScrollBar();
    // Two full steps down follow, so the range must exceed two viewports, or the bar would stop
    // early and the exact values would not match.
    QVERIFY(vs->maximum() > 2 * v->viewport()->height());
    QTest::keyClick(v, Qt::Key_PageDown);
    QCOMPARE(vs->value(), v->viewport()->height());
    QTest::keyClick(v, Qt::Key_Down);
    QCOMPARE(vs->value(), 2 * v->viewport()->height());
    QTest::keyClick(v, Qt::Key_Up);
    QCOMPARE(vs->value(), v->viewport()->height());
    QTest::keyClick(v, Qt::Key_Right);
    // The page may be wider than the window by less than one viewport, so the step can be cut
    // short at the maximum.
    QCOMPARE(hs->value(), std::min(hs->maximum(), v->viewport()->width()));
    QTest::keyClick(v, Qt::Key_Left);
    QCOMPARE(hs->value(), 0);

    // The wheel: a delta of 120 scrolls up by 24.
    vs->setValue(100);
    QWheelEvent up(QPointF(10, 10), v->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v->viewport(), &up);
    QCOMPARE(vs->value(), 76);
    // WheelScroll gives the change of the scroll value, opposite in sign to the delta and a fifth
    // of its size: -120 gives 24, and 7 / 5 = 1.4 gives -1 without the fraction.
    QCOMPARE(zoom::WheelScroll(-120), 24);
    QCOMPARE(zoom::WheelScroll(7), -1);
}

void TstRbPrvDlg::captionsAndRegistration()
{
    ListReport r(3);
    {
        TMyPreviewPlugin preview(r.report);
        QCOMPARE(preview.windowTitle(), QStringLiteral("Print Preview"));
        preview.show();
        // Showing the preview replaces the general caption with the document name.
        QCOMPARE(preview.windowTitle(), QStringLiteral("Rows Report"));
        QVERIFY(preview.ribbon->tab("Print Preview"));
        QStringList groups;
        for (auto* g : preview.ribbon->tab("Print Preview")->groups())
            groups.append(g->caption());
        QCOMPARE(groups, (QStringList{"Communications", "Navigation", "View"}));
        // No property: "Store Document" is off; no e-mail window: "Email" is off.
        QVERIFY(!preview.aStoreDocument->isEnabled());
        QVERIFY(!preview.aEmail->isEnabled());
        QVERIFY(preview.aprint->isEnabled());
        // The preview already exists when the handler is added, so the state of the action must
        // follow the registry at run time. The handler may return null because no mail is started
        // here.
        ModuleRegistry::instance().add<TMailRequest>([](const TMailRequest&) -> QWidget* { return nullptr; });
        QVERIFY(preview.aEmail->isEnabled());
        int help = 0;
        SetHelpHandler([&](int context) { help = context; });
        QCOMPARE(preview.aHelp->shortcut(), QKeySequence(Qt::Key_F1));
        preview.aHelp->trigger();
        // The handler refers to the local variable help, so it is removed before that goes out of
        // scope.
        SetHelpHandler(nullptr);
        QCOMPARE(help, 1833);
    }
    // Registered, the preview is where a report printed to the screen goes.
    RegisterReportForms();
    ScriptedDialogRunner runner;
    QString shownTitle;
    runner.expect([&](QDialog& dlg) {
        shownTitle = dlg.windowTitle();
        QVERIFY(qobject_cast<TMyPreviewPlugin*>(&dlg));
        static_cast<TMyPreviewPlugin&>(dlg).aClose->trigger();
    });
    r.report.Print();
    // Unregistered before the comparisons: a failing one returns at once and would leave the
    // previewer in place for later tests.
    UnregisterReportForms();
    QCOMPARE(shownTitle, QStringLiteral("Rows Report"));
    QCOMPARE(runner.faults(), 0);
    QVERIFY(!HasPreviewer());
}

void TstRbPrvDlg::cancelReport()
{
    // At about fifty rows to a page this makes some 400 pages, enough for the report to be still
    // in progress when show() returns. Fewer than 400 pages at the end then prove that Cancel
    // stopped it early.
    ListReport r(20000);
    int cancelled = 0;
    r.report.OnCancel = [&](TReport&) { ++cancelled; };
    TMyPreviewPlugin preview(r.report);
    preview.show();
    QVERIFY(preview.ppViewer1->Generating());
    QVERIFY(preview.btnCancel->isVisible());
    QVERIFY(preview.aNext->isEnabled());
    preview.btnCancel->trigger();
    QVERIFY(!preview.ppViewer1->Generating());
    QVERIFY(!preview.isVisible());
    QCOMPARE(preview.result(), int(QDialog::Rejected));
    QVERIFY(preview.ppViewer1->PagesMade() < 400);
    QCOMPARE(cancelled, 1);
}

void TstRbPrvDlg::storeDocument()
{
    const QString house = test::InsertRow(db(), "Houses", {{"AddressStringLower", "1 high street"}});
    const QString other = test::InsertRow(db(), "Houses", {{"AddressStringLower", "2 high street"}});
    // The same name under another property: it must neither appear in the list nor be replaced.
    test::InsertRow(db(), "StoredDocs", {{"HouseGUID", other}, {"StoredName", "Price History"}, {"StoredDoc", QByteArray("x")}});
    ListReport r(60);
    // UserName carries the GUID of the property here, and its presence enables Store Document.
    // Subject becomes the name offered in the dialog.
    r.report.EmailSettings.UserName = house;
    r.report.EmailSettings.Subject = "Price History";
    int afterPrint = 0;
    r.report.AfterPrint = [&](TReport&) { ++afterPrint; };
    TMyPreviewPlugin preview(r.report);
    preview.SetTempFolder(m_temp->path());
    preview.show();
    QVERIFY(preview.aStoreDocument->isEnabled());

    ScriptedDialogRunner runner;
    QStringList listed;
    QString offered;
    runner.expect(saveAs("Price History", &listed, &offered));
    preview.aStoreDocument->trigger();
    QCOMPARE(offered, QStringLiteral("Price History"));
    QVERIFY(listed.isEmpty()); // the other property's documents are not listed
    // Storing prints the report to a PDF, so AfterPrint runs, unlike when e-mailing.
    QCOMPARE(afterPrint, 1);
    auto count = [&] {
        return sql::scalar(db(), "SELECT COUNT(*) FROM StoredDocs WHERE HouseGUID = ?", {house}).toInt();
    };
    QCOMPARE(count(), 1);
    const QByteArray first = storedDoc(db(), house, "Price History");
    QVERIFY(first.startsWith("%PDF"));
    QVERIFY(sql::scalar(db(), "SELECT IsPDF FROM StoredDocs WHERE HouseGUID = ?", {house}).toBool());

    // The same name replaces; a new name adds; the list offers what is stored.
    r.table.First();
    // The data changes so that the replaced document can be told from the first one by its bytes.
    r.table.Edit();
    r.table.FieldByName("Name").SetAsString("Changed first row");
    r.table.Post();
    runner.expect(saveAs("Price History", &listed));
    preview.aStoreDocument->trigger();
    QCOMPARE(listed, QStringList{"Price History"});
    QCOMPARE(count(), 1);
    QVERIFY(storedDoc(db(), house, "Price History") != first);
    runner.expect(saveAs("Second copy"));
    preview.aStoreDocument->trigger();
    QCOMPARE(count(), 2);
    QCOMPARE(storedNames(db()), (QStringList{"Price History", "Price History", "Second copy"}));
    // Cancelled or empty: nothing stored.
    runner.expect([](QDialog& dlg) { dlg.reject(); });
    preview.aStoreDocument->trigger();
    runner.expect(saveAs(""));
    // The message box opens inside the Save As dialog's step, so its answer is queued after that
    // step. Afterwards saveAs() finds the dialog still open and rejects it.
    runner.answer(mrOk); // an empty name is refused with the forbidden-characters message
    preview.aStoreDocument->trigger();
    QCOMPARE(count(), 2);
    QCOMPARE(runner.faults(), 0);
    // The temporary PDF files are gone.
    QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files), QStringList());
}

void TstRbPrvDlg::storeDocumentRefusesBadNames_data()
{
    QTest::addColumn<QString>("name");
    for (const char* bad : {"a/b", "c:d", "back\\slash", "star*", "what?", "say \"x\"", "<a>", "pi|pe"})
        QTest::newRow(bad) << QString::fromLatin1(bad);
}

// The name is refused at three levels: by the dialog, which stays open with a message, by
// IsValidStoredDocName(), and by StoreDocument(), which throws. After each attempt to store, the
// table must still be empty.
void TstRbPrvDlg::storeDocumentRefusesBadNames()
{
    QFETCH(QString, name);
    const QString house = test::InsertRow(db(), "Houses", {{"AddressStringLower", "1 high street"}});
    ListReport r(3);
    r.report.EmailSettings.UserName = house;
    TMyPreviewPlugin preview(r.report);
    preview.SetTempFolder(m_temp->path());
    ScriptedDialogRunner runner;
    bool stayedOpen = false;
    runner.expect([&](QDialog& dlg) {
        auto& form = dynamic_cast<TStoredDocForm&>(dlg);
        form.cbStoredDocs->setEditText(name);
        form.btnSave->click(); // the message below is answered, the dialog stays
        // Read before reject(), since it must show that the refusal left the dialog open.
        stayedOpen = form.isVisible();
        form.reject();
    });
    runner.answer(mrOk);
    preview.aStoreDocument->trigger();
    QVERIFY(stayedOpen);
    QCOMPARE(runner.seen().size(), 2);
    QVERIFY(runner.seen().first().text.contains(TStoredDocForm::BadNameMessage()));
    QCOMPARE(storedNames(db()), QStringList());
    QVERIFY(!IsValidStoredDocName(name));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, [&] {
        hlm::db::Unit unit;
        StoreDocument(unit, house, name, "x");
    }());
    QCOMPARE(storedNames(db()), QStringList());
}

void TstRbPrvDlg::email()
{
    ListReport r(60);
    int afterPrint = 0;
    r.report.AfterPrint = [&](TReport&) { ++afterPrint; };
    TMailRequest seen;
    QByteArray attached;
    ModuleRegistry::instance().add<TMailRequest>([&](const TMailRequest& req) -> QWidget* {
        seen = req;
        // value(0) gives an empty string for an empty list, so a missing attachment leaves
        // attached empty and fails the check for the PDF signature later.
        QFile f(req.attachments.value(0));
        if (f.open(QIODevice::ReadOnly))
            attached = f.readAll();
        auto* dlg = new QDialog;
        dlg->setWindowTitle("Mail");
        return dlg;
    });
    TMyPreviewPlugin preview(r.report);
    preview.SetTempFolder(m_temp->path());
    preview.show();
    QVERIFY(preview.aEmail->isEnabled());
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) { dlg.reject(); }); // the user cancels the e-mail
    preview.aEmail->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(seen.subject, QStringLiteral("Rows Report"));
    QCOMPARE(seen.mailTo, QString());
    QCOMPARE(seen.text, QString());
    QCOMPARE(seen.houseGUID, QString()); // not tied to a property
    QCOMPARE(seen.attachments, QStringList{QDir(m_temp->path()).filePath("Report.pdf")});
    QVERIFY(attached.startsWith("%PDF"));
    // E-mailing writes a PDF too but must not run AfterPrint, unlike storing.
    QCOMPARE(afterPrint, 0);
    // The after-print handling is still there: printing afterwards runs it.
    QVERIFY(r.report.AfterPrint);
    // With the device set to PDF, Print() writes the file named here instead of going to the
    // screen.
    r.report.DeviceType = TDeviceType::PDF;
    r.report.OutputFileName = QDir(m_temp->path()).filePath("again.pdf");
    r.report.Print();
    QCOMPARE(afterPrint, 1);
    // A second e-mail takes a name not yet taken.
    runner.expect([](QDialog& dlg) { dlg.reject(); });
    preview.aEmail->trigger();
    // Report.pdf from the first e-mail is still in the folder, so a numbered name follows.
    QCOMPARE(seen.attachments, QStringList{QDir(m_temp->path()).filePath("Report0001.pdf")});
}

QTEST_MAIN(TstRbPrvDlg)
#include "tst_rbprvdlg.moc"
