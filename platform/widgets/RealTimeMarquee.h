#pragma once

#include "platform/text/SimpleHTML.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hlm {

class TRealTimeMarquee;

enum class TMarqueeStyle { msText = 0, msHTML = 1, msOwnerDraw = 2 };

// What an item's picture is drawn with: the band's font, text colour and
// background, and its reading direction.
struct MarqueeLook {
    QFont font;
    QColor textColour = Qt::black;
    QColor colour = Qt::white;
    bool rightToLeft = false;
};

// Paints an owner-drawn item: the handler sizes the picture and paints it. It
// may run on the ticker's thread, so it must touch no widget.
using TMarqueeDrawItemEvent = std::function<void(const class TMarqueeItem& item, QImage& picture, const MarqueeLook& look)>;
using TMarqueeLinkEvent = std::function<void(const QString& link)>;
using TMarqueeImageEvent = std::function<void(const QString& src, QImage& picture)>;

// One entry of the band: its text, how it is drawn and, once prepared, its
// picture and links. Items belong to the band and change only under its lock.
class TMarqueeItem {
public:
    QString Text() const { return m_text; }
    TMarqueeStyle Style() const { return m_style; }
    int Tag() const { return m_tag; }
    bool Prepared() const { return m_prepared; }
    QSize Size() const { return m_size; }
    const QImage& Picture() const { return m_picture; }
    const TSimpleLinks& Links() const { return m_links; }
    // The link under a point of the picture: only a prepared mini-HTML item has any.
    QString LinkAt(const QPoint& point) const;

private:
    friend class TRealTimeMarquee;
    QString m_text;
    TMarqueeStyle m_style = TMarqueeStyle::msText;
    int m_tag = 0;
    bool m_prepared = false;
    QImage m_picture;
    TSimpleLinks m_links;
    QSize m_size;
};

// Time for the ticker in milliseconds since any fixed start. Tests install a
// clock they move by hand, so the scrolling is checked without waiting.
class MarqueeClock {
public:
    virtual ~MarqueeClock() = default;
    virtual qint64 msecs() const = 0;
};

// The machine's steady clock, which the band runs on unless given another.
const MarqueeClock& SteadyMarqueeClock();

class ManualMarqueeClock final : public MarqueeClock {
public:
    qint64 msecs() const override { return m_ms.load(); }
    void advance(qint64 ms) { m_ms += ms; }

private:
    std::atomic<qint64> m_ms{0};
};

// A ticker: its items scroll from right to left (left to right in
// right-to-left reading) at Step pixels per Interval milliseconds, one after
// another with a gap between them, and start again with the first item after
// the last has left. The steps run on a thread of the band's own, which
// scrolls a back buffer and draws only the uncovered strip; the user-interface
// thread paints that buffer. One lock per band guards everything both touch.
class TRealTimeMarquee : public QWidget {
    Q_OBJECT
public:
    explicit TRealTimeMarquee(QWidget* parent = nullptr);
    ~TRealTimeMarquee() override;

    // Longest and tallest item picture: a long text cannot make a huge picture.
    static constexpr int MaxItemWidth = 16384;
    static constexpr int MaxItemHeight = 2048;
    static constexpr int MinInterval = 1;
    static constexpr int MaxInterval = 60000;

    bool Active() const;
    void setActive(bool active);
    int Interval() const;
    void setInterval(int ms);
    int Step() const;
    void setStep(int pixels);
    int Spacing() const;
    void setSpacing(int percent);
    int NumLoops() const;
    void setNumLoops(int loops);
    QColor Color() const;
    void setColor(const QColor& colour);

    int LoopCount() const;
    int VisibleCount() const;
    // How far the newest item on screen has travelled, in pixels.
    int ItemOffset() const;
    int ItemIndex() const;
    int Gap() const;

    // Items. Every change takes the lock; a rebuild of several items is best
    // done between BeginUpdate and EndUpdate with the band not active.
    int Count() const;
    void Add(const QString& text, TMarqueeStyle style = TMarqueeStyle::msText, int tag = 0);
    void Insert(int index, const QString& text, TMarqueeStyle style = TMarqueeStyle::msText, int tag = 0);
    void Delete(int index);
    void Clear();
    void setItemText(int index, const QString& text);
    void setItemStyle(int index, TMarqueeStyle style);
    // A copy of the item, prepared first.
    TMarqueeItem ItemCopy(int index) const;
    void BeginUpdate();
    void EndUpdate();
    void Reset();

    void setOnDrawItem(TMarqueeDrawItemEvent handler);
    void setOnLink(TMarqueeLinkEvent handler);
    void setOnImage(TMarqueeImageEvent handler);
    void setOnWrap(std::function<void()> handler);
    // Pictures of mini-HTML items without an image handler come from this
    // folder, by bare file name only (empty: none).
    void setPictureFolder(const QString& folder);

    void setClock(const MarqueeClock* clock);
    // Runs the steps that are due by the clock; the ticker thread calls it,
    // and tests call it with a clock they move. True when the band changed.
    bool RunDueSteps();
    // The link under a point of the band; empty when none.
    QString LinkAtPoint(const QPoint& point);
    QString ActiveLink() const;
    // The band as it now stands on screen (the back buffer).
    QImage Snapshot() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    using Lock = std::unique_lock<std::recursive_mutex>;
    void syncSizeLocked();
    void updateTimerLocked();
    void startTimerLocked();
    void stopTimerLocked();
    bool tickLocked();
    void drawItemsLocked(QPainter& painter, const QRect& r);
    void prepareLocked(TMarqueeItem& item);
    int widthLocked(int index);
    int heightLocked(int index);
    void itemsChangedLocked(bool whole);
    void rebuildBufferLocked();
    void unprepareAllLocked();
    void lookChanged();
    void doImage(const QString& src, QImage& picture) const;
    void doLink(const QString& link);
    void refreshCursor();
    void postRepaint();
    void threadMain();
    void startThread();
    void stopThread();

    mutable std::recursive_mutex m_cs;
    std::condition_variable_any m_wake;
    std::thread m_thread;
    bool m_quit = false;
    std::atomic<bool> m_repaintPosted{false};

    // Guarded by m_cs.
    std::vector<std::unique_ptr<TMarqueeItem>> m_items;
    bool m_active = false;
    int m_interval = 10;
    int m_step = 1;
    int m_spacing = 100;
    int m_numLoops = 0;
    bool m_timerPending = false;
    qint64 m_lastStepMs = 0;
    int m_itemIndex = 0;
    int m_itemOffset = 0;
    int m_accumulatedOffset = 0;
    int m_visibleCount = 0;
    bool m_wrapping = false;
    int m_loopCount = 0;
    int m_gap = 0;
    int m_width = 200;
    int m_height = 20;
    bool m_bufferDirty = true;
    QImage m_buffer;
    MarqueeLook m_look;
    QString m_pictureFolder;
    const MarqueeClock* m_clock = nullptr;
    TMarqueeDrawItemEvent m_onDrawItem;
    TMarqueeImageEvent m_onImage;
    std::function<void()> m_onWrap;
    int m_updateDepth = 0;

    // User-interface thread only.
    TMarqueeLinkEvent m_onLink;
    QString m_activeLink;
    bool m_mouseInside = false;
};

// Reads a picture for a ticker item from the folder: only a bare file name
// (no folder, no "..", no address) of a picture that exists there.
QImage MarqueePictureFromFolder(const QString& folder, const QString& src);

} // namespace hlm
