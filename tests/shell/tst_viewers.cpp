/*
 * Drives the PDF viewer, the spreadsheet window, the browser window with its history, and the wait
 * window through their public members, and checks what a user would see. Dialogs, file choices and
 * links to the desktop go through scripted or recording doubles, so a test queues its answers
 * before it triggers the action that needs them. PDF input is generated in memory. The mail
 * request handler and the help handler are shared state outside the windows, so the tests that
 * install them also take them away again.
 */
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/ExcelFrm.h"
#include "platform/widgets/FileChooser.h"
#include "shell/data/HWFiles.h"
#include "platform/widgets/HWMisc.h"
#include "letters/api/LetterWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/PDFViewerInternalFrm.h"
#include "shell/common/VYRTWordToPDFFrm.h"
#include "shell/common/WebBrowserFrm.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QPdfPageNavigator>
#include <QScrollArea>
#include <QTreeWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace hlm {
// Stands in for the composer as an owner.
class TMailEditorForm : public QDialog {
    Q_OBJECT
};
} // namespace hlm

namespace {

// Returns a PDF with "Page 1", "Page 2" and so on drawn on successive pages. QPdfWriter opens with
// a page already in place, so three pages take two newPage() calls.
QByteArray pdfOfPages(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i)
            writer.newPage();
        p.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(i + 1));
    }
    // Ending the painter makes the writer finish the document in the buffer; bytes read before
    // this would be an incomplete PDF.
    p.end();
    return bytes;
}

} // namespace

// QtTest runs the private slots in declaration order. spreadsheetClose_data is not a test itself:
// it supplies the rows for spreadsheetClose.
class TstViewers : public QObject {
    Q_OBJECT

private slots:
    void pdfViewer();
    void pdfViewerEmail();
    void pdfNavigationAndTurning();
    void spreadsheetClose_data();
    void spreadsheetClose();
    void browserHistory();
    void browserWindow();
    void waitWindow();
};

void TstViewers::pdfViewer()
{
    const QByteArray pdf = pdfOfPages(3);
    ScriptedDialogRunner runner;
    QTemporaryDir dir;
    ScriptedFileChooser chooser;
    chooser.answers = {dir.filePath(QStringLiteral("Chosen.pdf"))};
    // Queued before ShowPDFStream, which runs the dialog before it returns. A failed check in here
    // leaves the lambda but not the test function.
    runner.expect([](QDialog& dlg) {
        auto& viewer = static_cast<TPDFViewerInternalForm&>(dlg);
        QCOMPARE(viewer.document()->pageCount(), 3);
        QCOMPARE(viewer.HouseGUID, QStringLiteral("{H}"));
        QVERIFY(!viewer.aEmail->isEnabled()); // no composer registered
        viewer.aExportPDF->trigger();
        dlg.accept();
    });
    // The empty title makes the window fall back to "Stored Template", checked below.
    ShowPDFStream(nullptr, pdf, QString(), QStringLiteral("{H}"));
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().first().title, QStringLiteral("Stored Template"));
    QCOMPARE(chooser.offered, QStringList({"Export.pdf"}));
    QFile exported(dir.filePath(QStringLiteral("Chosen.pdf")));
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // Export must write the very bytes that were passed in, not a newly rendered PDF.
    QCOMPARE(exported.readAll(), pdf);
}

void TstViewers::pdfViewerEmail()
{
    QStringList attached;
    QString subject;
    // The handler writes into this function's locals, so it must not outlive the call. While it is
    // registered the viewer offers its Email button; pdfViewer runs earlier and relies on there
    // being none.
    ModuleRegistry::instance().add<TMailRequest>([&](const TMailRequest& r) -> QWidget* {
        attached = r.attachments;
        subject = r.subject;
        return new QDialog;
    });
    const QByteArray pdf = pdfOfPages(1);
    {
        TPDFViewerInternalForm viewer(nullptr, pdf, {});
        viewer.setWindowTitle(QStringLiteral("Schedule"));
        QVERIFY(viewer.aEmail->isEnabled());
        ScriptedDialogRunner runner;
        runner.answer(QDialog::Accepted);
        viewer.aEmail->trigger();
        // The window title becomes the mail subject, and the PDF travels as a file whose name
        // starts with DOC.
        QCOMPARE(subject, QStringLiteral("Schedule"));
        QCOMPARE(attached.size(), 1);
        QFile sent(attached.first());
        QVERIFY(sent.open(QIODevice::ReadOnly));
        QCOMPARE(sent.readAll(), pdf);
        QVERIFY(QFileInfo(attached.first()).fileName().startsWith(QLatin1String("DOC")));
    }
    // Opened from the composer: no usable Email button.
    TMailEditorForm composer;
    // The handler is still registered here, so a disabled button can come only from the owner
    // being a TMailEditorForm.
    TPDFViewerInternalForm fromComposer(&composer, pdf, {});
    QVERIFY(!fromComposer.aEmail->isEnabled());
    ModuleRegistry::instance().remove<TMailRequest>();
    QDir(MyTempFolder()).removeRecursively();
}

void TstViewers::pdfNavigationAndTurning()
{
    TPDFViewerInternalForm viewer(nullptr, pdfOfPages(3), {});
    viewer.resize(1000, 700);
    viewer.show();
    QTRY_COMPARE(viewer.document()->status(), QPdfDocument::Status::Ready);
    // Without an outline the pane lists the pages; a click shows that page.
    QTRY_COMPARE(viewer.NavigationPane->topLevelItemCount(), 3);
    QVERIFY(viewer.NavigationPane->isVisible());
    QCOMPARE(viewer.NavigationPane->topLevelItem(2)->text(0), QStringLiteral("Page 3"));
    // Page indexes count from 0 while the labels count from 1: item 2 reads "Page 3" and leads to
    // currentPage 2.
    emit viewer.NavigationPane->itemClicked(viewer.NavigationPane->topLevelItem(2), 0);
    QCOMPARE(viewer.PDFViewer->pageNavigator()->currentPage(), 2);
    // Screenshots are optional: with HLM_SHOT_DIR unset or empty nothing is saved.
    const QString shots = qEnvironmentVariable("HLM_SHOT_DIR");
    if (!shots.isEmpty())
        QVERIFY(viewer.grab().save(shots + QStringLiteral("/pdfviewer-navigation.png")));

    // A quarter turn shows the pages on their side; four turns upright again.
    viewer.SetRotation(1);
    QVERIFY(viewer.RotatedView->isVisible());
    QVERIFY(!viewer.PDFViewer->isVisible());
    auto* first = viewer.RotatedView->findChild<QLabel*>(QStringLiteral("RotatedPage1"));
    QVERIFY(first);
    const QSize turned = first->pixmap().size();
    QVERIFY2(turned.width() > turned.height(), "an upright page turned a quarter lies on its side");
    if (!shots.isEmpty())
        QVERIFY(viewer.grab().save(shots + QStringLiteral("/pdfviewer-turned.png")));
    viewer.SetRotation(viewer.Rotation() + 1);
    QCOMPARE(viewer.Rotation(), 2);
    // The label is looked up afresh, so the check does not depend on the earlier one surviving the
    // turn.
    QVERIFY(viewer.RotatedView->findChild<QLabel*>(QStringLiteral("RotatedPage1"))->pixmap().height()
            > viewer.RotatedView->findChild<QLabel*>(QStringLiteral("RotatedPage1"))->pixmap().width());
    // Rotation counts quarter turns and wraps at four, so 4 reads back as 0 and the ordinary view
    // returns.
    viewer.SetRotation(4);
    QCOMPARE(viewer.Rotation(), 0);
    QVERIFY(viewer.PDFViewer->isVisible());
}

// An empty answer means no question is expected. In the cancel row the window stays open, so its
// result value is not compared.
void TstViewers::spreadsheetClose_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("result");
    QTest::newRow("unchanged asks nothing") << false << "" << true << int(QDialog::Rejected);
    QTest::newRow("save") << true << "Save" << true << int(QDialog::Accepted);
    QTest::newRow("don't save") << true << "Don't Save" << true << int(QDialog::Rejected);
    QTest::newRow("cancel") << true << "Cancel" << false << 0;
}

void TstViewers::spreadsheetClose()
{
    QFETCH(bool, change);
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(int, result);
    TExcelForm form(nullptr);
    form.LoadSheet(ReadCsvSheet("a,b\r\n1,2\r\n"));
    form.show();
    // Row 1, column 1 counts from 0, so this turns the 2 of the second line into 3.
    if (change)
        form.SpreadSheet->item(1, 1)->setText(QStringLiteral("3"));
    ScriptedDialogRunner runner;
    if (!answer.isEmpty())
        runner.click(answer);
    form.reject();
    QCOMPARE(runner.seen().size(), answer.isEmpty() ? 0 : 1);
    QCOMPARE(!form.isVisible(), closed);
    if (closed)
        QCOMPARE(form.result(), result);
    // The edit stays in the sheet even after "Don't Save"; what tells the caller to drop it is the
    // Rejected result.
    QCOMPARE(WriteCsvSheet(form.Sheet()), change ? QByteArray("a,b\r\n1,3\r\n") : QByteArray("a,b\r\n1,2\r\n"));
}

void TstViewers::browserHistory()
{
    TBrowserHistory h;
    for (const char* page : {"a", "b", "c"})
        h.BeforeNavigate(QLatin1String(page));
    QCOMPARE(h.HistoryIndex, 2);
    QVERIFY(!h.CanGoForward());
    // Back() hands out the address, and the BeforeNavigate that follows for that same address must
    // move within the list rather than add to it.
    QCOMPARE(h.Back(), QStringLiteral("b"));
    h.BeforeNavigate(QStringLiteral("b"));
    QCOMPARE(h.Back(), QStringLiteral("a"));
    h.BeforeNavigate(QStringLiteral("a"));
    QVERIFY(!h.CanGoBack());
    QVERIFY(h.CanGoForward());
    // A new address from the middle of the history goes on the end and keeps the forward entries:
    // at "a", visiting "d" gives a, b, c, d with index 3.
    h.BeforeNavigate(QStringLiteral("d"));
    QCOMPARE(h.HistoryList, QStringList({"a", "b", "c", "d"}));
    QCOMPARE(h.HistoryIndex, 3);
    // The same address again is not recorded twice.
    h.BeforeNavigate(QStringLiteral("d"));
    QCOMPARE(h.HistoryList.size(), 4);
}

void TstViewers::browserWindow()
{
    RecordingDesktopLauncher desktop;
    auto* form = new TWebBrowserForm(nullptr, QStringLiteral("https://agency.test/"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Internal Web Browser"));
    form->FindAddress();
    form->cbURL->setEditText(QStringLiteral("http://portal.test/listing?id=7"));
    form->FindAddress();
    QVERIFY(form->btnBack->isEnabled());
    form->btnBack->click();
    QCOMPARE(form->cbURL->currentText(), QStringLiteral("https://agency.test/"));
    QVERIFY(form->btnForward->isEnabled());
    // Anything but a web page is refused with a word, and not opened.
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    form->cbURL->setEditText(QStringLiteral("file:///etc/passwd"));
    form->FindAddress();
    QCOMPARE(runner.seen().size(), 1);
    // Going back opens the address again, hence three openings but two history entries; the
    // refused file address adds to neither.
    QCOMPARE(desktop.opened,
             QList<QUrl>({QUrl(QStringLiteral("https://agency.test/")), QUrl(QStringLiteral("http://portal.test/listing?id=7")),
                          QUrl(QStringLiteral("https://agency.test/"))}));
    QCOMPARE(form->History.HistoryList.size(), 2);
    QList<int> asked;
    // The handler refers to the local list, so it is cleared before the function ends. F1 in the
    // browser window reports 2114, then in the PDF viewer 2143.
    SetHelpHandler([&asked](int context) { asked << context; });
    form->show();
    QApplication::setActiveWindow(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form->cbURL, Qt::Key_F1);
    TPDFViewerInternalForm viewer(nullptr, pdfOfPages(1), {});
    viewer.show();
    QApplication::setActiveWindow(&viewer);
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QTest::keyClick(viewer.PDFViewer, Qt::Key_F1);
    SetHelpHandler(nullptr);
    QCOMPARE(asked, QList<int>({2114, 2143}));
    delete form;
}

void TstViewers::waitWindow()
{
    TVYRTWordToPDFForm wait;
    wait.show();
    QVERIFY(wait.windowFlags() & Qt::WindowStaysOnTopHint);
    wait.close();
    QVERIFY(!wait.isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because Q_OBJECT classes are declared in this source file.
QTEST_MAIN(TstViewers)
#include "tst_viewers.moc"
