#pragma once

#include "platform/report/Report.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QTimer>
#include <memory>

namespace hlm::report {

// Zoom rules of the report viewer, apart from the widget so tests call them.
namespace zoom {
constexpr int Min = 30;
constexpr int Max = 250;
constexpr int Step = 10;
inline bool CanZoomIn(int calculated) { return calculated < Max; }
inline bool CanZoomOut(int calculated) { return calculated > Min; }
// The wheel moves the view by a fifth of its delta, up for a positive delta.
inline int WheelScroll(int delta) { return -(delta / 5); }
} // namespace zoom

// Shows a report one page at a time. The first page is laid out when the
// report is set; the rest follow in the background in short slices, so the
// window answers at once and the generation can be cancelled. A page asked for
// before it is laid out is laid out on the spot.
class TReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum ZoomSetting { zsWholePage, zsPageWidth, zs100Percent, zsPercentage };

    explicit TReportViewer(QWidget* parent = nullptr);
    ~TReportViewer() override;

    void SetReport(TReport* report);
    TReport* Report() const { return m_report; }

    // 1-based; 0 before a report is set.
    int AbsolutePageNo() const { return m_current + 1; }
    int PagesMade() const { return int(m_pages.size()); }
    // Still laying out pages in the background.
    bool Generating() const;
    // Laying out a page the user asked for.
    bool Busy() const { return m_busy; }
    bool OnFirstPage() const { return m_current <= 0; }
    bool OnLastPage() const;
    const TReportPage* CurrentPage() const;
    const QList<TReportPage>& Pages() const { return m_pages; }

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GotoPage(int page);
    // Stops the generation; the pages made so far stay.
    void Cancel();
    // Lays out every remaining page now.
    void FinishGeneration();

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void SetZoomSetting(ZoomSetting setting);
    void SetZoomPercentage(int percent);
    // The zoom the page is drawn at, in percent of its real size.
    int CalculatedZoom() const;
    // The page as drawn now.
    QImage PageImage() const;

signals:
    void PageChanged();
    void ZoomChanged();
    // Generation ended, or the busy state changed.
    void StateChanged();
    void StatusChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool layOutNext();
    void generateSlice();
    bool ensurePage(int index);
    void pageChanged();
    void updateScrollBars();
    double pxPerMM(int zoom) const;
    QSizeF pageSizeMM() const;

    TReport* m_report = nullptr;
    std::unique_ptr<TReportPager> m_pager;
    QList<TReportPage> m_pages;
    int m_current = -1;
    bool m_busy = false;
    ZoomSetting m_zoomSetting = zsWholePage;
    int m_percentage = 100;
    QTimer m_generator;
    mutable QImage m_cache;
    mutable int m_cacheKey[3] = {-1, -1, -1};
};

} // namespace hlm::report
