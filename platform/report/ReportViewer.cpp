/*
 * Shows a report one page at a time in a scroll area and lays out its pages while the window stays
 * usable. SetReport creates a pager and takes the first page; a timer then fetches the rest in
 * short slices, while ensurePage fetches at once when a later page is asked for. Both append to
 * m_pages through layOutNext, and m_current is a zero-based index into it, -1 for none. Until the
 * pager is done, the page count is given out as 0.
 */
#include "platform/report/ReportViewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace hlm::report {

namespace {
constexpr int Gap = 8;           // pixels around the page
constexpr int SliceMs = 15;      // background layout per turn of the event loop
} // namespace

TReportViewer::TReportViewer(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // A zero interval fires once the event loop has dealt with its waiting events, so input is
    // handled between slices.
    m_generator.setInterval(0);
    connect(&m_generator, &QTimer::timeout, this, &TReportViewer::generateSlice);
}

TReportViewer::~TReportViewer() = default;

// The timer stops and the old pager goes before the new one is made. Null clears the view.
// pageSizeMM reads m_report while there is no page, so the report must stay alive until it is
// replaced here.
void TReportViewer::SetReport(TReport* report)
{
    m_generator.stop();
    m_report = report;
    m_pages.clear();
    m_current = -1;
    m_pager.reset();
    if (report) {
        m_pager = std::make_unique<TReportPager>(*report);
        if (layOutNext())
            m_current = 0;
        if (Generating())
            m_generator.start();
    }
    updateScrollBars();
    viewport()->update();
    pageChanged();
    emit StateChanged();
}

bool TReportViewer::Generating() const { return m_pager && !m_pager->Done(); }

// The last page is unknown until layout ends, so this is false while generating. With no pages and
// no layout running, -1 >= -1 makes it true.
bool TReportViewer::OnLastPage() const { return !Generating() && m_current >= int(m_pages.size()) - 1; }

// The pointer leads into m_pages and may dangle once layOutNext appends, so fetch it again after
// laying out pages.
const TReportPage* TReportViewer::CurrentPage() const
{
    return m_current >= 0 && m_current < m_pages.size() ? &m_pages[m_current] : nullptr;
}

bool TReportViewer::layOutNext()
{
    if (!m_pager || m_pager->Done())
        return false;
    TReportPage page;
    if (!m_pager->NextPage(page))
        return false;
    m_pages.append(std::move(page));
    return true;
}

// Time is checked between pages, not within one, so a slow page can overrun the slice.
void TReportViewer::generateSlice()
{
    QElapsedTimer t;
    t.start();
    while (Generating() && t.elapsed() < SliceMs)
        layOutNext();
    if (!Generating()) {
        m_generator.stop();
        // The page count is known now: pages showing it are drawn again.
        m_cacheKey[0] = -1;
        viewport()->update();
        pageChanged();
        emit StateChanged();
    }
}

// Lays out pages on the spot until index exists; false means the pages ran out first. The timer
// can stay active during the loop, since it fires from the event loop, which the loop does not
// run.
bool TReportViewer::ensurePage(int index)
{
    if (index < m_pages.size())
        return true;
    m_busy = true;
    emit StateChanged();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    while (index >= m_pages.size() && layOutNext()) {
    }
    QApplication::restoreOverrideCursor();
    m_busy = false;
    if (!Generating())
        m_generator.stop();
    emit StateChanged();
    return index < m_pages.size();
}

void TReportViewer::FinishGeneration() { ensurePage(INT_MAX - 1); }

// Takes a page number counted from 1. A number outside the report, or the page already shown,
// leaves the view as it is and sends no PageChanged.
void TReportViewer::GotoPage(int page)
{
    const int index = page - 1;
    if (index < 0 || !ensurePage(index) || index == m_current)
        return;
    m_current = index;
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
    pageChanged();
}

void TReportViewer::FirstPage() { GotoPage(1); }
// m_current counts from 0, so as a page number it already means the page before: on page 4 it is
// 3. NextPage adds 2 for the same reason. On page 1, GotoPage refuses the 0.
void TReportViewer::PriorPage() { GotoPage(m_current); }
void TReportViewer::NextPage() { GotoPage(m_current + 2); }
void TReportViewer::LastPage()
{
    FinishGeneration();
    GotoPage(int(m_pages.size()));
}

void TReportViewer::Cancel()
{
    if (m_pager)
        m_pager->Cancel();
    m_generator.stop();
    pageChanged();
    emit StateChanged();
}

void TReportViewer::pageChanged()
{
    const int count = Generating() ? 0 : int(m_pages.size());
    emit PageChanged();
    emit ZoomChanged();
    emit StatusChanged(m_current >= 0 ? PageNofMText(m_current + 1, count) : QString());
}

QSizeF TReportViewer::pageSizeMM() const
{
    if (const TReportPage* p = CurrentPage())
        return p->sizeMM;
    return m_report ? m_report->Template().pageSizeMM() : QSizeF(210, 297);
}

double TReportViewer::pxPerMM(int zoom) const { return logicalDpiX() * zoom / 100.0 / 25.4; }

// Fits the page into the viewport less a Gap on both sides, rounding down so it does not overflow.
// At 96 dpi A4 is about 794 by 1123 pixels at full size; a viewport of 816 by 616 leaves 800 by
// 600, giving 100 for page width and 53 for the whole page.
int TReportViewer::CalculatedZoom() const
{
    const QSizeF mm = pageSizeMM();
    const double full = pxPerMM(100);
    const double w = std::max(1, viewport()->width() - 2 * Gap);
    const double h = std::max(1, viewport()->height() - 2 * Gap);
    switch (m_zoomSetting) {
    case zsWholePage:
        return std::max(1, int(std::floor(std::min(w / (mm.width() * full), h / (mm.height() * full)) * 100)));
    case zsPageWidth:
        return std::max(1, int(std::floor(w / (mm.width() * full) * 100)));
    case zs100Percent:
        return 100;
    case zsPercentage:
        break;
    }
    return m_percentage;
}

void TReportViewer::SetZoomSetting(ZoomSetting setting)
{
    m_zoomSetting = setting;
    updateScrollBars();
    viewport()->update();
    emit ZoomChanged();
}

void TReportViewer::SetZoomPercentage(int percent)
{
    m_zoomSetting = zsPercentage;
    m_percentage = std::max(1, percent);
    updateScrollBars();
    viewport()->update();
    emit ZoomChanged();
}

// Reuses the cached image when page, zoom and count match the key. The count belongs to the key
// because a page may print the total, which goes from 0 to the real number when layout ends.
QImage TReportViewer::PageImage() const
{
    const TReportPage* page = CurrentPage();
    if (!page)
        return {};
    const int zoom = CalculatedZoom();
    const int count = Generating() ? 0 : int(m_pages.size());
    if (m_cacheKey[0] == m_current && m_cacheKey[1] == zoom && m_cacheKey[2] == count)
        return m_cache;
    const double k = pxPerMM(zoom);
    QImage image(QSize(int(page->sizeMM.width() * k + 0.5), int(page->sizeMM.height() * k + 0.5)),
                 QImage::Format_RGB32);
    const int dpm = int(logicalDpiX() * zoom / 100.0 / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    RenderPage(*page, painter, k, count);
    painter.end();
    m_cache = image;
    m_cacheKey[0] = m_current;
    m_cacheKey[1] = zoom;
    m_cacheKey[2] = count;
    return image;
}

// The range is the part of the page and its gaps that does not fit, and 0 when everything fits.
void TReportViewer::updateScrollBars()
{
    const QSizeF mm = pageSizeMM();
    const double k = pxPerMM(CalculatedZoom());
    const int w = int(mm.width() * k) + 2 * Gap;
    const int h = int(mm.height() * k) + 2 * Gap;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void TReportViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().window());
    const QImage image = PageImage();
    if (image.isNull())
        return;
    // Centred while it is narrower than the view; otherwise scrolled.
    const int x = image.width() + 2 * Gap < viewport()->width() ? (viewport()->width() - image.width()) / 2
                                                                 : Gap - horizontalScrollBar()->value();
    const int y = image.height() + 2 * Gap < viewport()->height() ? (viewport()->height() - image.height()) / 2
                                                                   : Gap - verticalScrollBar()->value();
    painter.drawImage(x, y, image);
}

// The fitted zooms depend on the viewport, so a resize can change the zoom in effect.
void TReportViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    emit ZoomChanged();
}

// With Ctrl the keys change pages; without it they scroll by a full view. QScrollBar clamps the
// value to its range, so no edge test is needed.
void TReportViewer::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const int viewH = viewport()->height();
    const int viewW = viewport()->width();
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_PageUp: PriorPage(); return;
        case Qt::Key_PageDown: NextPage(); return;
        case Qt::Key_Home: FirstPage(); return;
        case Qt::Key_End: LastPage(); return;
        default: break;
        }
    } else {
        switch (event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_Up: v->setValue(v->value() - viewH); return;
        case Qt::Key_PageDown:
        case Qt::Key_Down: v->setValue(v->value() + viewH); return;
        case Qt::Key_Left: h->setValue(h->value() - viewW); return;
        case Qt::Key_Right: h->setValue(h->value() + viewW); return;
        default: break;
        }
    }
    // Other keys are the window's.
    event->ignore();
}

void TReportViewer::wheelEvent(QWheelEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    v->setValue(v->value() + zoom::WheelScroll(event->angleDelta().y()));
    viewport()->update();
    event->accept();
}

} // namespace hlm::report
