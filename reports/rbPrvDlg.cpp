/*
 * Shows a report in a modal preview window with a ribbon, and from there prints it, mails it or
 * stores it as a PDF against a house. The viewer does the paging and zooming; its signals lead
 * back to updateActions, which settles what can be pressed. Mailing and storing both export to a
 * temporary PDF with the report's after-print handler taken off meanwhile. The registration
 * functions at the end make this window the report engine's previewer and add the mail-shot to the
 * module registry.
 */
#include "reports/rbPrvDlg.h"
#include "reports/api/ReportForms.h"
#include "letters/api/LetterWindows.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportViewer.h"
#include "platform/widgets/Ribbon.h"
#include "shell/common/StoredDocFrm.h"
#include "shell/data/StoredDocs.h"
#include "platform/db/TDBWithSession.h"
#include "platform/system/TempFiles.h"
#include "platform/db/Unit.h"
#include "reports/api/ReportWindows.h"
#include "reports/RepMailshotFrm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace hlm {

using report::TReportViewer;

namespace {

// Detaches the report's after-print handler while the report is exported for
// the preview's own use, and attaches it again however the export ends.
class AfterPrintDetached {
public:
    // A moved-from std::function is left in an unspecified state, so the report's handler is
    // cleared explicitly.
    explicit AfterPrintDetached(report::TReport& r) : m_report(r), m_handler(std::move(r.AfterPrint)) { r.AfterPrint = nullptr; }
    ~AfterPrintDetached() { m_report.AfterPrint = std::move(m_handler); }
    bool had() const { return bool(m_handler); }

private:
    report::TReport& m_report;
    std::function<void(report::TReport&)> m_handler;
};

} // namespace

// The report is held by reference and must outlive the dialog.
TMyPreviewPlugin::TMyPreviewPlugin(report::TReport& report, QWidget* owner) : QDialog(owner), m_report(report)
{
    setObjectName(QStringLiteral("MyPreviewPlugin"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // RegisterReportForms makes the dialog on the stack, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    aprint = makeAction(QStringLiteral("Print"), &TMyPreviewPlugin::print);
    aEmail = makeAction(QStringLiteral("Email"), &TMyPreviewPlugin::email);
    aStoreDocument = makeAction(QStringLiteral("Store Document"), &TMyPreviewPlugin::storeDocument);
    aFirst = makeAction(QStringLiteral("First"), nullptr);
    aPrevious = makeAction(QStringLiteral("Prev"), nullptr);
    aNext = makeAction(QStringLiteral("Next"), nullptr);
    aLast = makeAction(QStringLiteral("Last"), nullptr);
    btnCancel = makeAction(QStringLiteral("Cancel Report"), &TMyPreviewPlugin::cancelReport);
    aClose = makeAction(QStringLiteral("Close"), nullptr);
    aFitPage = makeAction(QStringLiteral("Fit to Page"), nullptr);
    aFitWidth = makeAction(QStringLiteral("Fit to Width"), nullptr);
    aFit100Perc = makeAction(QStringLiteral("100%"), nullptr);
    aZoomIn = makeAction(QStringLiteral("Zoom In"), &TMyPreviewPlugin::zoomIn);
    aZoomOut = makeAction(QStringLiteral("Zoom Out"), &TMyPreviewPlugin::zoomOut);
    aHelp = makeAction(QStringLiteral("Help"), nullptr);
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContext); });
    connect(aClose, &QAction::triggered, this, &QDialog::reject);

    // At most one zoom mode is down; Zoom In and Out release them all.
    auto* modes = new QActionGroup(this);
    // Triggering the mode that is already checked unchecks it, yet its triggered signal still sets
    // that mode again.
    modes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {aFitPage, aFitWidth, aFit100Perc}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    connect(aFitPage, &QAction::triggered, this, [this] { setZoomMode(TReportViewer::zsWholePage); });
    connect(aFitWidth, &QAction::triggered, this, [this] { setZoomMode(TReportViewer::zsPageWidth); });
    connect(aFit100Perc, &QAction::triggered, this, [this] { setZoomMode(TReportViewer::zs100Percent); });

    ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Print Preview"));
    RibbonGroup* comms = tab->addGroup(QStringLiteral("Communications"));
    for (QAction* a : {aprint, aEmail, aStoreDocument})
        comms->addLargeButton(a);
    RibbonGroup* nav = tab->addGroup(QStringLiteral("Navigation"));
    for (QAction* a : {aFirst, aPrevious, aNext, aLast, btnCancel, aClose})
        nav->addLargeButton(a);
    RibbonGroup* view = tab->addGroup(QStringLiteral("View"));
    for (QAction* a : {aFitPage, aFitWidth, aFit100Perc, aZoomIn, aZoomOut})
        view->addLargeButton(a);
    ribbon->addQuickAccessButton(aHelp);

    ppViewer1 = new TReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setFrameShape(QFrame::NoFrame);
    QPalette pal = ppViewer1->palette();
    pal.setColor(QPalette::Window, ribbon->colours().page.darker(115));
    ppViewer1->setPalette(pal);
    connect(aFirst, &QAction::triggered, ppViewer1, &TReportViewer::FirstPage);
    connect(aPrevious, &QAction::triggered, ppViewer1, &TReportViewer::PriorPage);
    connect(aNext, &QAction::triggered, ppViewer1, &TReportViewer::NextPage);
    connect(aLast, &QAction::triggered, ppViewer1, &TReportViewer::LastPage);
    connect(ppViewer1, &TReportViewer::ZoomChanged, this, &TMyPreviewPlugin::zoomChanged);
    connect(ppViewer1, &TReportViewer::PageChanged, this, &TMyPreviewPlugin::updateActions);
    connect(ppViewer1, &TReportViewer::StateChanged, this, &TMyPreviewPlugin::stateChanged);

    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    auto* status = new QLabel(statusBar);
    statusBar->addWidget(status, 1);
    connect(ppViewer1, &TReportViewer::StatusChanged, status, &QLabel::setText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon);
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(statusBar);

    // Email depends on a mail handler being registered, so its state must follow the registry
    // while the window is open.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TMyPreviewPlugin::updateActions);
    setWindowState(Qt::WindowMaximized);
    // The connections come first so that a signal raised while the report is being attached
    // already reaches the handlers.
    ppViewer1->SetReport(&m_report);
    updateActions();
}

TMyPreviewPlugin::~TMyPreviewPlugin() = default;

// A null slot leaves the action unconnected, for the constructor to wire to the viewer or a
// lambda. Adding the action to the dialog lets its shortcut, such as F1 for Help, work throughout
// the window.
QAction* TMyPreviewPlugin::makeAction(const QString& caption, void (TMyPreviewPlugin::*slot)())
{
    auto* a = new QAction(caption, this);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
}

// The dialog's own folder wins, then the session's, then the system's. The choice is made afresh
// at each call, so a session folder set later is picked up.
QString TMyPreviewPlugin::TempFolder() const
{
    if (!m_tempFolder.isEmpty())
        return m_tempFolder;
    if (HWDataModule && !HWDataModule->Session.MyTempFolder.isEmpty())
        return HWDataModule->Session.MyTempFolder;
    return QDir::tempPath();
}

QString TMyPreviewPlugin::ZoomCaption() const { return QString::number(ppViewer1->CalculatedZoom()) + QLatin1Char('%'); }

// The set-up runs on the first show only; a later show keeps the title, focus and zoom buttons as
// they are.
void TMyPreviewPlugin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    setWindowTitle(m_report.DocumentName());
    // The button of the viewer's zoom mode is down.
    switch (ppViewer1->zoomSetting()) {
    // setChecked does not raise triggered, so marking the button does not set the viewer's zoom
    // again.
    case TReportViewer::zsWholePage: aFitPage->setChecked(true); break;
    case TReportViewer::zsPageWidth: aFitWidth->setChecked(true); break;
    case TReportViewer::zs100Percent: aFit100Perc->setChecked(true); break;
    case TReportViewer::zsPercentage: break;
    }
    ppViewer1->setFocus();
    zoomChanged();
}

// Brings the buttons in line with the viewer, the registry and the report; it has to run after a
// change in any of them. Close and Help are left alone and so stay usable while the viewer is
// busy. Cancel goes by Generating rather than Busy, the same test cancelReport makes.
void TMyPreviewPlugin::updateActions()
{
    const bool busy = ppViewer1->Busy();
    aprint->setEnabled(!busy);
    aEmail->setEnabled(!busy && ModuleRegistry::instance().has<TMailRequest>());
    // EmailSettings.UserName carries the house's GUID here; without it there is nothing to store
    // the document against.
    aStoreDocument->setEnabled(!busy && !m_report.EmailSettings.UserName.isEmpty());
    aFirst->setEnabled(!busy && !ppViewer1->OnFirstPage());
    aPrevious->setEnabled(!busy && !ppViewer1->OnFirstPage());
    aNext->setEnabled(!busy && !ppViewer1->OnLastPage());
    aLast->setEnabled(!busy && !ppViewer1->OnLastPage());
    btnCancel->setVisible(ppViewer1->Generating());
    for (QAction* a : {aFitPage, aFitWidth, aFit100Perc})
        a->setEnabled(!busy);
    const int zoom = ppViewer1->CalculatedZoom();
    aZoomIn->setEnabled(!busy && report::zoom::CanZoomIn(zoom));
    aZoomOut->setEnabled(!busy && report::zoom::CanZoomOut(zoom));
}

void TMyPreviewPlugin::zoomChanged()
{
    // The 100% button doubles as the zoom display: at 75 it reads "75%", though pressing it still
    // sets 100 percent.
    aFit100Perc->setText(ZoomCaption());
    updateActions();
}

void TMyPreviewPlugin::stateChanged()
{
    // The hourglass while the report is being generated; the cursor shape refreshes at once.
    ppViewer1->viewport()->setCursor(ppViewer1->Busy() || ppViewer1->Generating() ? Qt::WaitCursor : Qt::ArrowCursor);
    updateActions();
}

void TMyPreviewPlugin::setZoomMode(int setting)
{
    ppViewer1->SetZoomSetting(TReportViewer::ZoomSetting(setting));
}

// Steps from the zoom now in effect, so leaving a fit mode at 83 goes to 83 plus Step and not to a
// preset level. The limit is tested again because the button's state dates from the last
// updateActions.
void TMyPreviewPlugin::zoomIn()
{
    const int zoom = ppViewer1->CalculatedZoom();
    if (!report::zoom::CanZoomIn(zoom))
        return;
    ppViewer1->SetZoomPercentage(zoom + report::zoom::Step);
    for (QAction* a : {aFitPage, aFitWidth, aFit100Perc})
        a->setChecked(false);
    zoomChanged();
}

void TMyPreviewPlugin::zoomOut()
{
    const int zoom = ppViewer1->CalculatedZoom();
    if (!report::zoom::CanZoomOut(zoom))
        return;
    ppViewer1->SetZoomPercentage(zoom - report::zoom::Step);
    for (QAction* a : {aFitPage, aFitWidth, aFit100Perc})
        a->setChecked(false);
    zoomChanged();
}

// Generation is stopped before OnCancel is called, so the handler runs after the viewer has been
// told to cancel. The dialog then closes with a rejected result.
void TMyPreviewPlugin::cancelReport()
{
    if (!ppViewer1->Generating())
        return;
    ppViewer1->Cancel();
    if (m_report.OnCancel)
        m_report.OnCancel(m_report);
    reject();
}

void TMyPreviewPlugin::print()
{
    // The device is switched for this one print and put back, so the report keeps the destination
    // its caller chose.
    const auto device = m_report.DeviceType;
    m_report.DeviceType = report::TDeviceType::Printer;
    m_report.Print(this);
    m_report.DeviceType = device;
}

void TMyPreviewPlugin::email()
{
    if (!ModuleRegistry::instance().has<TMailRequest>())
        return;
    QString file;
    {
        // The handler stays off until OpenModal returns as well as during the export; the early
        // return on a failed export puts it back too.
        AfterPrintDetached detached(m_report);
        file = UniqueTempFileName(TempFolder(), QStringLiteral("Report"), QStringLiteral("pdf"));
        if (!report::WritePdf(m_report, file))
            return;
        OpenModal(this,
                  TMailRequest{.owner = this,
                               .subject = m_report.DocumentName(),
                               .attachments = QStringList{file},
                               .houseGUID = m_report.EmailSettings.UserName});
    }
}

// Asks for a name, exports to a temporary PDF, reads it into memory, deletes it and stores the
// bytes in one unit of work. Cancelling the name dialog ends it before anything is exported.
void TMyPreviewPlugin::storeDocument()
{
    const QString houseGUID = m_report.EmailSettings.UserName;
    if (houseGUID.isEmpty())
        return;
    QString name;
    {
        // The block ends the session and the dialog before the export and the later unit of work
        // begin.
        TDBWithSession session;
        TStoredDocForm dlg(this);
        dlg.cbStoredDocs->addItems(StoredDocNames(session.db(), houseGUID));
        // Must follow addItems: filling an empty combo box selects its first item, which would
        // replace the suggested name.
        dlg.cbStoredDocs->setEditText(m_report.EmailSettings.Subject);
        if (RunModal(dlg) != QDialog::Accepted)
            return;
        name = dlg.cbStoredDocs->currentText();
    }
    if (name.isEmpty())
        return;
    const QString file = UniqueTempFileName(TempFolder(), QStringLiteral("Report"), QStringLiteral("pdf"));
    bool written = false;
    {
        AfterPrintDetached detached(m_report);
        written = report::WritePdf(m_report, file);
    }
    // Storing counts as one print, so the handler is called by hand, after the block above has put
    // it back. It runs even when the export failed.
    if (m_report.AfterPrint)
        m_report.AfterPrint(m_report);
    // No file, nothing stored and nothing said.
    if (!written || !QFile::exists(file))
        return;
    QFile pdf(file);
    QByteArray bytes;
    if (pdf.open(QIODevice::ReadOnly))
        bytes = pdf.readAll();
    // Closed before removal, since Windows does not normally delete an open file. From here on
    // only the bytes in memory are used.
    pdf.close();
    QFile::remove(file);
    db::Unit unit;
    StoreDocument(unit, houseGUID, name, bytes);
    unit.commit();
}

void RegisterReportForms()
{
    // The preview lives on the stack and RunModal holds it until it closes, so the report
    // reference need only last for this call.
    report::RegisterPreviewer([](report::TReport& r, QWidget* owner) {
        TMyPreviewPlugin preview(r, owner);
        RunModal(preview);
    });
    RegisterReportWindows();
}

void RegisterReportWindows()
{
    // The heading goes in before GenerateReport, which reads its visibility to decide on the title
    // band. A header of blanks adds no line. The result is true even for an empty house list,
    // where nothing is printed.
    ModuleRegistry::instance().add<TMailShotRequest>([](const TMailShotRequest& request) {
        TReportMailShotForm report(request.owner, request.useLargeImages);
        if (!request.header.trimmed().isEmpty())
            report.AddPortfolioHeaderLine(request.header);
        // Without a file name the report's own device stands. Both settings must be made before
        // GenerateReport, which prints at once.
        if (!request.pdfFile.isEmpty()) {
            report.reportMailshot.DeviceType = report::TDeviceType::PDF;
            report.reportMailshot.OutputFileName = request.pdfFile;
        }
        report.GenerateReport(request.showBanner, request.houseGUIDs);
        return true;
    });
}

void UnregisterReportForms() { report::UnregisterPreviewer(); }

} // namespace hlm
