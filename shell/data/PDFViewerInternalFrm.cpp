/*
 * Shows a PDF held in memory in a dialog with an outline pane, zoom, rotation, printing, e-mail
 * and export. The constructor only builds the widgets; the first show loads the document, and its
 * Ready status fills the pane. Upright pages are drawn by QPdfView, while turned pages are
 * rendered into labels in a second view, and m_quarterTurns decides which of the two is on top.
 * Jumps from the menu and the pane go through GoToPage, which keeps both views on the same page.
 * Rotation and zoom affect the screen only: e-mail and export write the original bytes, and
 * printing renders the pages afresh.
 */
#include "shell/data/PDFViewerInternalFrm.h"

#include "letters/api/LetterWindows.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "shell/data/HWFiles.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/report/ReportOutput.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QHeaderView>
#include <QLabel>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace hlm {

namespace {

constexpr int PDFViewerHelpContext = 2143;

// Walks up from the owner through its parents and compares class names as text, which avoids
// including those forms. The strings must match the full names with their namespaces: after a
// rename the test would quietly return false and Email would be offered. A null owner gives false.
bool ownerForbidsEmail(const QWidget* owner)
{
    for (const QWidget* w = owner; w; w = w->parentWidget())
        if (w->inherits("hlm::TMailEditorForm") || w->inherits("hlm::letters::TMailEditorForm")
            || w->inherits("hlm::TClientForm"))
            return true;
    return false;
}

// The bar takes ownership of the button, but setMenu does not take the menu, so callers give the
// menu a parent of its own.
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
    // The buffer reads m_bytes in place, without a copy, so the bytes must not change or go away
    // while the document is in use.
    FStream = new QBuffer(&m_bytes, this);
    m_document = new QPdfDocument(this);

    auto* bar = new QToolBar;
    aPrint = bar->addAction(QStringLiteral("Print"), this, &TPDFViewerInternalForm::Print);
    aEmail = bar->addAction(QStringLiteral("Email"), this, &TPDFViewerInternalForm::Email);
    aExportPDF = bar->addAction(QStringLiteral("Export PDF"), this, &TPDFViewerInternalForm::ExportPDF);
    // Needs both an owner that allows mail and a module registered for TMailRequest; otherwise the
    // action stays visible but disabled.
    aEmail->setEnabled(!ownerForbidsEmail(owner) && ModuleRegistry::instance().has<TMailRequest>());

    PDFViewer = new QPdfView;
    PDFViewer->setObjectName(QStringLiteral("PDFViewer"));
    PDFViewer->setDocument(m_document);
    PDFViewer->setPageMode(QPdfView::PageMode::MultiPage);
    PDFViewer->setZoomMode(QPdfView::ZoomMode::FitToWidth);

    auto* navigation = new QMenu(this);
    QPdfPageNavigator* nav = PDFViewer->pageNavigator();
    // Lets the actions below do plain arithmetic: Previous on the first page asks for -1, and Last
    // with no pages loaded also asks for -1, and both are ignored.
    auto jump = [this](int page) {
        if (page >= 0 && page < m_document->pageCount())
            GoToPage(page);
    };
    navigation->addAction(QStringLiteral("First Page"), this, [jump] { jump(0); });
    navigation->addAction(QStringLiteral("Previous Page"), this, [jump, nav] { jump(nav->currentPage() - 1); });
    navigation->addAction(QStringLiteral("Next Page"), this, [jump, nav] { jump(nav->currentPage() + 1); });
    navigation->addAction(QStringLiteral("Last Page"), this, [jump, this] { jump(m_document->pageCount() - 1); });
    navigation->addSeparator();
    QAction* pane = navigation->addAction(QStringLiteral("Navigation Pane"));
    pane->setCheckable(true);
    pane->setChecked(true);
    menuButton(bar, QStringLiteral("Navigation"), navigation);

    auto* rotate = new QMenu(this);
    rotate->addAction(QStringLiteral("Rotate Clockwise"), this, [this] { SetRotation(m_quarterTurns + 1); });
    // Three quarter turns clockwise equal one anticlockwise: from 1 this gives 4, which
    // SetRotation reduces to 0.
    rotate->addAction(QStringLiteral("Rotate Anticlockwise"), this, [this] { SetRotation(m_quarterTurns + 3); });
    rotate->addAction(QStringLiteral("Rotate 180\u00B0"), this, [this] { SetRotation(m_quarterTurns + 2); });
    rotate->addAction(QStringLiteral("Normal View"), this, [this] { SetRotation(0); });
    menuButton(bar, QStringLiteral("Rotate View"), rotate);

    // The inverse of the Zoom In factor, so one step out and one step in cancel out unless a limit
    // was reached.
    aZoomOut = bar->addAction(QStringLiteral("Zoom Out"), this, [this] { zoomBy(1 / 1.25); });
    aZoomIn = bar->addAction(QStringLiteral("Zoom In"), this, [this] { zoomBy(1.25); });
    auto* zoom = new QMenu(this);
    // Resets the zoom of both views. For turned pages 1.0 means the width of the view, and they
    // must be rendered again to show it; with upright pages renderRotated has nothing to draw.
    zoom->addAction(QStringLiteral("Page Width"), this, [this] {
        PDFViewer->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        m_rotatedZoom = 1.0;
        renderRotated();
    });
    zoom->addAction(QStringLiteral("Whole Page"), this, [this] { PDFViewer->setZoomMode(QPdfView::ZoomMode::FitInView); });
    for (int percent : {50, 100, 150, 200})
        zoom->addAction(QStringLiteral("%1%").arg(percent), this, [this, percent] {
            PDFViewer->setZoomMode(QPdfView::ZoomMode::Custom);
            PDFViewer->setZoomFactor(percent / 100.0);
        });
    menuButton(bar, QStringLiteral("Zoom"), zoom);

    // The outline beside the pages; no page thumbnails.
    NavigationPane = new QTreeWidget;
    NavigationPane->setObjectName(QStringLiteral("NavigationPane"));
    NavigationPane->setHeaderLabels({QStringLiteral("Navigation")});
    NavigationPane->header()->setStretchLastSection(true);
    // Each item carries its page number, counted from 0, under UserRole. An outline entry that
    // points outside the document is ignored by jump.
    connect(NavigationPane, &QTreeWidget::itemClicked, this,
            [jump](QTreeWidgetItem* item) { jump(item->data(0, Qt::UserRole).toInt()); });
    connect(pane, &QAction::toggled, NavigationPane, &QWidget::setVisible);
    // Connected before showEvent starts the load, so the Ready status cannot be missed. The
    // outline and page count are not available earlier.
    connect(m_document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Ready)
            fillNavigationPane();
    });

    RotatedView = new QScrollArea;
    RotatedView->setObjectName(QStringLiteral("RotatedView"));
    // Lets the page container follow the size of the scroll area, so the pages stay centred when
    // the window is wider than they are.
    RotatedView->setWidgetResizable(true);
    RotatedView->setAlignment(Qt::AlignHCenter);
    m_rotatedPages = new QWidget;
    // Pages on a grey ground, as the upright view shows them.
    QPalette ground = m_rotatedPages->palette();
    ground.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    m_rotatedPages->setPalette(ground);
    m_rotatedPages->setAutoFillBackground(true);
    m_rotatedLayout = new QVBoxLayout(m_rotatedPages);
    m_rotatedLayout->setSpacing(8);
    m_rotatedLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    RotatedView->setWidget(m_rotatedPages);
    m_views = new QStackedWidget;
    m_views->addWidget(PDFViewer);
    m_views->addWidget(RotatedView);
    auto* split = new QSplitter;
    split->setObjectName(QStringLiteral("NavigationSplitter"));
    split->addWidget(NavigationPane);
    split->addWidget(m_views);
    // Extra width goes to the pages; the outline keeps its own.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { ShowHelpContext(PDFViewerHelpContext); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    resize(1000, 760);
}

// Members such as m_bytes are destroyed before QObject deletes the child objects. The view is
// detached and the document closed here, while the bytes they read still exist.
TPDFViewerInternalForm::~TPDFViewerInternalForm()
{
    PDFViewer->setDocument(nullptr);
    m_document->close();
}

void TPDFViewerInternalForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get several show events, for example after being hidden; the document is loaded
    // on the first only.
    if (m_loaded)
        return;
    m_loaded = true;
    FStream->close();
    FStream->open(QIODevice::ReadOnly);
    FStream->seek(0);
    // The document reads from FStream as it needs data, so the buffer stays open after this call.
    m_document->load(FStream);
}

// Copies titles and page numbers into the tree, so the bookmark model is needed only during this
// call. The tree is cleared first because Ready may be reported more than once.
void TPDFViewerInternalForm::fillNavigationPane()
{
    NavigationPane->clear();
    QPdfBookmarkModel outline;
    outline.setDocument(m_document);
    // The document's own outline, level under level.
    std::function<void(const QModelIndex&, QTreeWidgetItem*)> copy = [&](const QModelIndex& parent,
                                                                        QTreeWidgetItem* into) {
        for (int row = 0; row < outline.rowCount(parent); ++row) {
            const QModelIndex i = outline.index(row, 0, parent);
            // A null parent item marks the top level, whose entries belong to the tree itself.
            auto* item = into ? new QTreeWidgetItem(into) : new QTreeWidgetItem(NavigationPane);
            item->setText(0, i.data(int(QPdfBookmarkModel::Role::Title)).toString());
            item->setData(0, Qt::UserRole, i.data(int(QPdfBookmarkModel::Role::Page)).toInt());
            // Goes down into the entry's children, which are hung under the item just made; an
            // entry without children ends the recursion.
            copy(i, item);
        }
    };
    // The invalid index stands for the root of the outline.
    copy({}, nullptr);
    // Without one, its pages.
    if (NavigationPane->topLevelItemCount() == 0) {
        for (int page = 0; page < m_document->pageCount(); ++page) {
            // The label counts from 1 and the stored number from 0: "Page 1" jumps to page 0.
            auto* item = new QTreeWidgetItem(NavigationPane, {QStringLiteral("Page %1").arg(page + 1)});
            item->setData(0, Qt::UserRole, page);
        }
    }
    NavigationPane->expandAll();
}

void TPDFViewerInternalForm::GoToPage(int page)
{
    if (page < 0 || page >= m_document->pageCount())
        return;
    QPdfPageNavigator* nav = PDFViewer->pageNavigator();
    // Done even while turned pages are on top, because Previous, Next and SetRotation take the
    // current page from this navigator. The present zoom is passed back so that the jump does not
    // change it.
    nav->jump(page, {}, nav->currentZoom());
    // Label number and page number agree, since renderRotated adds one label per page in order.
    // The label's y within the container is the scroll position that brings its top edge into
    // view.
    if (m_quarterTurns != 0 && page < m_rotatedLayout->count()) {
        if (QWidget* w = m_rotatedLayout->itemAt(page)->widget())
            RotatedView->verticalScrollBar()->setValue(w->y());
    }
}

void TPDFViewerInternalForm::SetRotation(int quarterTurns)
{
    // Read before the views are rebuilt, so that the same page can be found again afterwards.
    const int page = PDFViewer->pageNavigator()->currentPage();
    // Brings any number into 0 to 3, negative ones included, as % keeps the sign: -1 gives -1,
    // then 3, then 3; 5 gives 1.
    m_quarterTurns = ((quarterTurns % 4) + 4) % 4;
    renderRotated();
    // The cast gives both branches the common type QWidget*, which the conditional operator needs
    // here.
    m_views->setCurrentWidget(m_quarterTurns == 0 ? static_cast<QWidget*>(PDFViewer) : RotatedView);
    // The page shown stays in view once the turned pages are laid out.
    QTimer::singleShot(0, this, [this, page] { GoToPage(page); });
}

void TPDFViewerInternalForm::zoomBy(qreal factor)
{
    if (m_quarterTurns != 0) {
        m_rotatedZoom = qBound(0.1, m_rotatedZoom * factor, 10.0);
        renderRotated();
        return;
    }
    // The factor has no effect in the fitting modes, so the mode is switched first.
    PDFViewer->setZoomMode(QPdfView::ZoomMode::Custom);
    PDFViewer->setZoomFactor(qBound(0.1, PDFViewer->zoomFactor() * factor, 10.0));
}

void TPDFViewerInternalForm::renderRotated()
{
    // takeAt only removes the item from the layout; the label and the item must each be deleted.
    // This also runs for the upright view, which frees the page images.
    while (QLayoutItem* item = m_rotatedLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_quarterTurns == 0)
        return;
    QPdfDocumentRenderOptions options;
    // The Qt enum runs from 0 for none to 3 for 270 degrees clockwise, so the quarter turns
    // convert directly. SetRotation keeps the value in that range.
    options.setRotation(QPdfDocumentRenderOptions::Rotation(m_quarterTurns));
    const bool sideways = m_quarterTurns % 2 == 1;
    // Each page as wide as the view shows (by the zoom), turned as asked.
    const int width = qMax(100, int((RotatedView->viewport()->width() - 40) * m_rotatedZoom));
    // The width leaves 40 pixels of the viewport free and never falls below 100, even when the
    // view is very narrow: a viewport of 840 at zoom 1.0 gives pages 800 wide.
    for (int page = 0; page < m_document->pageCount(); ++page) {
        QSizeF size = m_document->pagePointSize(page);
        if (sideways)
            size.transpose();
        // Scales the height with the width: a page of 595 by 842 points turned sideways is 842 by
        // 595, and at width 800 becomes 800 by 565. The lower limit of 1.0 prevents a division by
        // zero for a page without a size.
        const QSize shown = (size * (width / qMax(1.0, size.width()))).toSize();
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("RotatedPage%1").arg(page + 1));
        // The renderer leaves the paper clear: it is white here.
        QPixmap paper(shown);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(QPoint(0, 0), m_document->render(page, shown, options));
        // The painter must let go of the pixmap before the label takes it.
        painter.end();
        label->setPixmap(paper);
        m_rotatedLayout->addWidget(label);
    }
}

// Writes the original bytes to a temporary file, since the mail request takes attachments by file
// name. A short write counts as a failure, so no truncated PDF is attached.
void TPDFViewerInternalForm::Email()
{
    const QString file = UniqueTempFileName(QStringLiteral("DOC"), QStringLiteral("PDF"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(m_bytes) != m_bytes.size()) {
        ShowMessageDlg(this, QStringLiteral("The PDF file cannot be written: ") + file, mtError, {mbOK});
        return;
    }
    // Flushes the data to disk before the mail window is given the file.
    out.close();
    OpenModal(this,
              TMailRequest{.owner = this, .subject = windowTitle(), .attachments = {file}, .houseGUID = HouseGUID});
}

void TPDFViewerInternalForm::ExportPDF()
{
    const QString name = ChooseSaveFileName(this, QStringLiteral("Export PDF"), QStringLiteral("Export.pdf"),
                                            QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("pdf"));
    if (name.isEmpty())
        return;
    QFile out(name);
    // An existing file is emptied first, so no tail of a longer old one remains after the new
    // data.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(m_bytes) != m_bytes.size())
        ShowMessageDlg(this, QStringLiteral("The PDF file cannot be written: ") + out.errorString(), mtError, {mbOK});
}

void TPDFViewerInternalForm::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    // The upper limit is at least 1, which keeps the range valid when the document has no pages.
    printer.setFromTo(1, qMax(1, m_document->pageCount()));
    QPrintDialog dialog(&printer, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageDlg(this, report::PrintFailedText(windowTitle(), printer.printerName()), mtError, {mbOK});
        return;
    }
    // The printer counts pages from 1 and reports 0 when no range was chosen, which means the
    // whole document. A choice of 2 to 4 gives indexes 1 to 3; the loop also stops at the
    // document's last page.
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int last = printer.toPage() > 0 ? printer.toPage() - 1 : m_document->pageCount() - 1;
    for (int page = first; page <= last && page < m_document->pageCount(); ++page) {
        // Only between pages: the painter starts on a fresh sheet, and a call before the first
        // page would leave it blank.
        if (page > first)
            printer.newPage();
        const QRect area = painter.viewport();
        QSizeF size = m_document->pagePointSize(page);
        // The largest size that fits the sheet undistorted: 600 by 800 points on an area of 4000
        // by 6000 becomes 4000 by 5333. Rendering at that size in printer pixels avoids a second
        // scaling when it is drawn.
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QImage image = m_document->render(page, size.toSize());
        painter.drawImage(QPoint(0, 0), image);
    }
    painter.end();
}

// The form lives on the stack, so it and its copy of the stream end when the modal run returns. An
// empty caption keeps the default title, which also serves as the mail subject.
void ShowPDFStream(QWidget* owner, const QByteArray& stream, const QString& caption, const QString& houseGUID)
{
    TPDFViewerInternalForm form(owner, stream, houseGUID);
    if (!caption.isEmpty())
        form.setWindowTitle(caption);
    // Adds the maximised flag to the present state before the window is first shown, so it opens
    // at full size.
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    RunModal(form);
}

} // namespace hlm
