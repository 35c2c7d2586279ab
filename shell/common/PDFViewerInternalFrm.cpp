/*
 * Shows a PDF held in memory in a modal window and lets the user print, mail or export it. The
 * constructor builds the tool bar and the view around an empty document; the first showEvent loads
 * the bytes through FStream, so page counts are known from then on. Email and ExportPDF write the
 * original bytes unchanged, while Print renders the pages as images. ShowPDFStream runs the whole
 * life of the window in one call.
 */
#include "PDFViewerInternalFrm.h"

#include "DialogRunner.h"
#include "FileChooser.h"
#include "HWFiles.h"
#include "HWMisc.h"
#include "ModuleRegistry.h"
#include "ReportOutput.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

constexpr int PDFViewerHelpContext = 2143;

// Walks up the whole parent chain, so a viewer opened from a control deep inside one of these
// windows is caught too. Comparing class names avoids including their headers, but the strings
// must follow if a class is renamed. A null owner forbids nothing.
bool ownerForbidsEmail(const QWidget* owner)
{
    for (const QWidget* w = owner; w; w = w->parentWidget())
        if (w->inherits("hlm::TMailEditorForm") || w->inherits("hlm::TClientForm"))
            return true;
    return false;
}

// The tool bar takes over the button, but setMenu does not take over the menu, which therefore
// needs a parent of its own.
QToolButton* menuButton(QToolBar* bar, const QString& caption, QMenu* menu)
{
    auto* b = new QToolButton;
    b->setText(caption);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(b);
    return b;
}

} // namespace

TPDFViewerInternalForm::TPDFViewerInternalForm(QWidget* owner, const QByteArray& stream, const QString& houseGUID)
    : QDialog(owner), HouseGUID(houseGUID), m_bytes(stream)
{
    setObjectName(QStringLiteral("PDFViewerInternalForm"));
    setWindowTitle(QStringLiteral("Stored Template"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The buffer works directly on m_bytes, not on a copy, so the array must stay unchanged and
    // alive while the document reads from it.
    FStream = new QBuffer(&m_bytes, this);
    m_document = new QPdfDocument(this);

    auto* bar = new QToolBar;
    aPrint = bar->addAction(QStringLiteral("Print"), this, &TPDFViewerInternalForm::Print);
    aEmail = bar->addAction(QStringLiteral("Email"), this, &TPDFViewerInternalForm::Email);
    aExportPDF = bar->addAction(QStringLiteral("Export PDF"), this, &TPDFViewerInternalForm::ExportPDF);
    // Decided once, when the window is built; an editor registered later does not enable the
    // button.
    aEmail->setEnabled(!ownerForbidsEmail(owner) && ModuleRegistry::instance().has(modules::MailEditor));

    PDFViewer = new QPdfView;
    PDFViewer->setObjectName(QStringLiteral("PDFViewer"));
    PDFViewer->setDocument(m_document);
    PDFViewer->setPageMode(QPdfView::PageMode::MultiPage);
    PDFViewer->setZoomMode(QPdfView::ZoomMode::FitToWidth);

    auto* navigation = new QMenu(this);
    QPdfPageNavigator* nav = PDFViewer->pageNavigator();
    // The range test lets the menu entries pass a page without checking it: Previous on page 0
    // asks for -1 and Last Page in an empty document also asks for -1, and both do nothing.
    auto jump = [this, nav](int page) {
        if (page >= 0 && page < m_document->pageCount())
            nav->jump(page, {}, nav->currentZoom());
    };
    navigation->addAction(QStringLiteral("First Page"), this, [jump] { jump(0); });
    navigation->addAction(QStringLiteral("Previous Page"), this, [jump, nav] { jump(nav->currentPage() - 1); });
    navigation->addAction(QStringLiteral("Next Page"), this, [jump, nav] { jump(nav->currentPage() + 1); });
    navigation->addAction(QStringLiteral("Last Page"), this, [jump, this] { jump(m_document->pageCount() - 1); });
    menuButton(bar, QStringLiteral("Navigation"), navigation);

    // The factor takes effect only in Custom mode, so the mode is changed as well. Steps are by
    // 1.25, from 1.0 to 0.8, and stop at 0.1; zooming in stops at 10.
    aZoomOut = bar->addAction(QStringLiteral("Zoom Out"), this, [this] {
        PDFViewer->setZoomMode(QPdfView::ZoomMode::Custom);
        PDFViewer->setZoomFactor(qMax(0.1, PDFViewer->zoomFactor() / 1.25));
    });
    aZoomIn = bar->addAction(QStringLiteral("Zoom In"), this, [this] {
        PDFViewer->setZoomMode(QPdfView::ZoomMode::Custom);
        PDFViewer->setZoomFactor(qMin(10.0, PDFViewer->zoomFactor() * 1.25));
    });
    auto* zoom = new QMenu(this);
    zoom->addAction(QStringLiteral("Page Width"), this,
                    [this] { PDFViewer->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    zoom->addAction(QStringLiteral("Whole Page"), this, [this] { PDFViewer->setZoomMode(QPdfView::ZoomMode::FitInView); });
    for (int percent : {50, 100, 150, 200})
        zoom->addAction(QStringLiteral("%1%").arg(percent), this, [this, percent] {
            PDFViewer->setZoomMode(QPdfView::ZoomMode::Custom);
            PDFViewer->setZoomFactor(percent / 100.0);
        });
    menuButton(bar, QStringLiteral("Zoom"), zoom);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { ShowHelpContext(PDFViewerHelpContext); });

    // The bar and the view were created without a parent; adding them to the layout makes them
    // children of the window. The stretch of 1 gives the view all the spare height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(PDFViewer, 1);
    resize(1000, 760);
}

// Members such as m_bytes are destroyed before the child objects, which the QObject base deletes
// last. The view lets go of the document and the document closes first, so neither reads from a
// buffer whose bytes are gone.
TPDFViewerInternalForm::~TPDFViewerInternalForm()
{
    PDFViewer->setDocument(nullptr);
    m_document->close();
}

void TPDFViewerInternalForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again, for instance after the window was minimised; loading again would
    // restart the document.
    if (m_loaded)
        return;
    m_loaded = true;
    FStream->close();
    FStream->open(QIODevice::ReadOnly);
    FStream->seek(0);
    m_document->load(FStream);
}

void TPDFViewerInternalForm::Email()
{
    const QString file = UniqueTempFileName(QStringLiteral("DOC"), QStringLiteral("PDF"));
    QFile out(file);
    // A short write counts as a failure too, so a truncated file is not attached.
    if (!out.open(QIODevice::WriteOnly) || out.write(m_bytes) != m_bytes.size()) {
        ShowMessageDlg(this, QStringLiteral("The PDF file cannot be written: ") + file, mtError, {mbOK});
        return;
    }
    // Closed before the composer opens, so that the buffered data is in the file when it is read.
    out.close();
    ModuleRequest request(this);
    request.mail.subject = windowTitle();
    request.mail.houseGUID = HouseGUID;
    request.mail.attachments = {file};
    QWidget* composer = ModuleRegistry::instance().create(modules::MailEditor, request);
    // The composer belongs to this method. A dialog is run and then deleted, another kind of
    // widget is deleted without being shown, and deleting null does nothing.
    if (auto* dlg = qobject_cast<QDialog*>(composer)) {
        RunModal(*dlg);
        delete dlg;
    } else {
        delete composer;
    }
}

void TPDFViewerInternalForm::ExportPDF()
{
    const QString name = ChooseSaveFileName(this, QStringLiteral("Export PDF"), QStringLiteral("Export.pdf"),
                                            QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("pdf"));
    // An empty name means no file was chosen, and nothing is written.
    if (name.isEmpty())
        return;
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(m_bytes) != m_bytes.size())
        ShowMessageDlg(this, QStringLiteral("The PDF file cannot be written: ") + out.errorString(), mtError, {mbOK});
}

void TPDFViewerInternalForm::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Printer pages count from 1, so an empty document still offers the range 1 to 1.
    printer.setFromTo(1, qMax(1, m_document->pageCount()));
    QPrintDialog dialog(&printer, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageDlg(this, report::PrintFailedText(windowTitle(), printer.printerName()), mtError, {mbOK});
        return;
    }
    // A page number of 0 means no range was set and stands for the first or last page. The
    // document counts from 0: pages 2 to 4 in the dialog become 1 to 3 here.
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int last = printer.toPage() > 0 ? printer.toPage() - 1 : m_document->pageCount() - 1;
    for (int page = first; page <= last && page < m_document->pageCount(); ++page) {
        // The painter starts on a fresh sheet, so a new page is asked for between pages and not
        // before the first.
        if (page > first)
            printer.newPage();
        const QRect area = painter.viewport();
        // The page is fitted into the printable area in printer pixels and rendered at that size.
        // A page of 612 by 792 points on an area of 4800 by 6400 is limited by the width and
        // becomes 4800 by 6212.
        QSizeF size = m_document->pagePointSize(page);
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QImage image = m_document->render(page, size.toSize());
        painter.drawImage(QPoint(0, 0), image);
    }
    painter.end();
}

void ShowPDFStream(QWidget* owner, const QByteArray& stream, const QString& caption, const QString& houseGUID)
{
    TPDFViewerInternalForm form(owner, stream, houseGUID);
    if (!caption.isEmpty())
        form.setWindowTitle(caption);
    // Maximised before it is shown; the size set in the constructor is what it returns to when
    // restored.
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    RunModal(form);
}

} // namespace hlm
