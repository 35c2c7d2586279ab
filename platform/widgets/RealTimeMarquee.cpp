/*
 * Scrolls a row of text, HTML or owner-drawn items across a band. While the widget is shown, a
 * ticker thread runs the steps that are due: a step shifts the pixels of an off-screen buffer,
 * draws the uncovered strip and posts a repaint, and paintEvent copies the buffer to the screen.
 * Items are turned into pictures when first needed and keep them until something they depend on
 * changes. Both threads share this state under m_cs, and methods ending in Locked expect the
 * caller to hold it.
 */
#include "platform/widgets/RealTimeMarquee.h"

#include "platform/system/Desktop.h"
#include "platform/imaging/ImageFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <cstring>

namespace hlm {

namespace {

class SteadyClock final : public MarqueeClock {
public:
    qint64 msecs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

const MarqueeClock& steadyClock()
{
    static const SteadyClock clock;
    return clock;
}

} // namespace

const MarqueeClock& SteadyMarqueeClock()
{
    return steadyClock();
}

namespace {

// Moves every row of the picture by dx pixels (left when negative); the
// uncovered strip keeps stale pixels until it is drawn again.
void scrollPixels(QImage& image, int dx)
{
    const int w = image.width();
    if (dx == 0 || std::abs(dx) >= w)
        return;
    const int bytesPerPixel = image.depth() / 8;
    // Width 200 and dx -3 at 4 bytes a pixel: 788 bytes of each row move from byte 12 to byte 0,
    // and the last 3 columns stay stale. Source and target overlap, hence memmove.
    const size_t moved = size_t(w - std::abs(dx)) * size_t(bytesPerPixel);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        if (dx < 0)
            std::memmove(row, row + size_t(-dx) * bytesPerPixel, moved);
        else
            std::memmove(row + size_t(dx) * bytesPerPixel, row, moved);
    }
}

} // namespace

// The point is relative to the item's own picture. An unprepared item may still hold the links of
// its former content, so it reports none.
QString TMarqueeItem::LinkAt(const QPoint& point) const
{
    if (!m_prepared || m_style != TMarqueeStyle::msHTML)
        return {};
    return m_links.LinkAt(point);
}

QImage MarqueePictureFromFolder(const QString& folder, const QString& src)
{
    // Only a plain file name gets through: logo.png is looked up in the folder, while ../logo.png,
    // C:logo.png and .logo.png give a null picture.
    if (folder.isEmpty() || src.isEmpty() || src.contains(QLatin1Char('/')) || src.contains(QLatin1Char('\\'))
        || src.contains(QLatin1Char(':')) || src.startsWith(QLatin1Char('.')))
        return {};
    const QFileInfo info(QDir(folder).filePath(src));
    if (!info.isFile() || info.isSymLink())
        return {};
    return imaging::ReadImageFile(info.filePath()).image;
}

TRealTimeMarquee::TRealTimeMarquee(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_clock = &steadyClock();
    m_look.font = font();
    m_look.textColour = palette().color(QPalette::WindowText);
    m_look.colour = palette().color(QPalette::Window);
    resize(200, 20);
}

TRealTimeMarquee::~TRealTimeMarquee()
{
    // The thread uses the members, and destroying a joinable std::thread ends the program, so it
    // is joined first.
    stopThread();
}

// The ticker thread never reads the widget: the band's size is copied under
// the lock whenever the user-interface thread touches the band (a hidden
// widget gets no resize event).
void TRealTimeMarquee::syncSizeLocked()
{
    if (QThread::currentThread() != thread())
        return;
    if (m_width == width() && m_height == height())
        return;
    m_width = width();
    m_height = height();
    m_gap = int(std::lround(m_width * m_spacing / 100.0));
    m_bufferDirty = true;
}

// --- properties -----------------------------------------------------------

bool TRealTimeMarquee::Active() const
{
    Lock l(m_cs);
    return m_active;
}

// Pausing keeps the offsets, so the band later goes on from where it stood. Without items the flag
// is only stored; itemsChangedLocked starts the steps once there is one.
void TRealTimeMarquee::setActive(bool active)
{
    Lock l(m_cs);
    syncSizeLocked();
    if (m_active == active)
        return;
    m_active = active;
    updateTimerLocked();
}

int TRealTimeMarquee::Interval() const
{
    Lock l(m_cs);
    return m_interval;
}

void TRealTimeMarquee::setInterval(int ms)
{
    Lock l(m_cs);
    m_interval = std::clamp(ms, MinInterval, MaxInterval);
    // Makes the ticker work out its wait again; otherwise a shorter interval would take effect
    // only after the old wait had run out.
    m_wake.notify_all();
}

int TRealTimeMarquee::Step() const
{
    Lock l(m_cs);
    return m_step;
}

void TRealTimeMarquee::setStep(int pixels)
{
    Lock l(m_cs);
    m_step = std::clamp(pixels, 1, 255);
}

int TRealTimeMarquee::Spacing() const
{
    Lock l(m_cs);
    return m_spacing;
}

void TRealTimeMarquee::setSpacing(int percent)
{
    Lock l(m_cs);
    m_spacing = std::clamp(percent, 0, 100);
    syncSizeLocked();
    // Needed besides syncSizeLocked, which leaves the gap alone while the size is unchanged. Width
    // 200 at 25 percent gives 50.
    m_gap = int(std::lround(m_width * m_spacing / 100.0));
}

int TRealTimeMarquee::NumLoops() const
{
    Lock l(m_cs);
    return m_numLoops;
}

void TRealTimeMarquee::setNumLoops(int loops)
{
    Lock l(m_cs);
    m_numLoops = std::max(0, loops);
}

QColor TRealTimeMarquee::Color() const
{
    Lock l(m_cs);
    return m_look.colour;
}

void TRealTimeMarquee::setColor(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    lookChanged();
}

int TRealTimeMarquee::LoopCount() const
{
    Lock l(m_cs);
    return m_loopCount;
}

int TRealTimeMarquee::VisibleCount() const
{
    Lock l(m_cs);
    return m_visibleCount;
}

int TRealTimeMarquee::ItemOffset() const
{
    Lock l(m_cs);
    return m_itemOffset;
}

int TRealTimeMarquee::ItemIndex() const
{
    Lock l(m_cs);
    return m_itemIndex;
}

int TRealTimeMarquee::Gap() const
{
    Lock l(m_cs);
    const_cast<TRealTimeMarquee*>(this)->syncSizeLocked();
    return m_gap;
}

// The handler runs inside prepareLocked with m_cs held, possibly on the ticker thread, so it must
// not touch widgets.
void TRealTimeMarquee::setOnDrawItem(TMarqueeDrawItemEvent handler)
{
    Lock l(m_cs);
    m_onDrawItem = std::move(handler);
    unprepareAllLocked();
}

// Takes no lock because doLink reads the handler on the user-interface thread, after a mouse
// release; set it from that thread too.
void TRealTimeMarquee::setOnLink(TMarqueeLinkEvent handler)
{
    m_onLink = std::move(handler);
}

void TRealTimeMarquee::setOnImage(TMarqueeImageEvent handler)
{
    Lock l(m_cs);
    m_onImage = std::move(handler);
    unprepareAllLocked();
}

// Called from tickLocked with m_cs held, on the thread that runs the step.
void TRealTimeMarquee::setOnWrap(std::function<void()> handler)
{
    Lock l(m_cs);
    m_onWrap = std::move(handler);
}

void TRealTimeMarquee::setPictureFolder(const QString& folder)
{
    Lock l(m_cs);
    m_pictureFolder = folder;
    unprepareAllLocked();
}

void TRealTimeMarquee::setClock(const MarqueeClock* clock)
{
    Lock l(m_cs);
    m_clock = clock ? clock : &steadyClock();
    // Readings of two clocks can't be compared, so counting starts again from the new one.
    m_lastStepMs = m_clock->msecs();
}

QString TRealTimeMarquee::ActiveLink() const
{
    return m_activeLink;
}

QImage TRealTimeMarquee::Snapshot() const
{
    Lock l(m_cs);
    return m_buffer.copy();
}

// --- items ----------------------------------------------------------------

int TRealTimeMarquee::Count() const
{
    Lock l(m_cs);
    return int(m_items.size());
}

void TRealTimeMarquee::Add(const QString& text, TMarqueeStyle style, int tag)
{
    Lock l(m_cs);
    // Insert locks m_cs a second time, so the mutex has to allow nesting; holding it here keeps
    // the count valid until the item is in.
    Insert(int(m_items.size()), text, style, tag);
}

void TRealTimeMarquee::Insert(int index, const QString& text, TMarqueeStyle style, int tag)
{
    Lock l(m_cs);
    syncSizeLocked();
    auto item = std::make_unique<TMarqueeItem>();
    item->m_text = text;
    item->m_style = style;
    item->m_tag = tag;
    index = std::clamp(index, 0, int(m_items.size()));
    m_items.insert(m_items.begin() + index, std::move(item));
    itemsChangedLocked(true);
}

void TRealTimeMarquee::Delete(int index)
{
    Lock l(m_cs);
    if (index < 0 || index >= int(m_items.size()))
        return;
    m_items.erase(m_items.begin() + index);
    itemsChangedLocked(true);
}

void TRealTimeMarquee::Clear()
{
    Lock l(m_cs);
    m_items.clear();
    itemsChangedLocked(true);
}

void TRealTimeMarquee::setItemText(int index, const QString& text)
{
    Lock l(m_cs);
    if (index < 0 || index >= int(m_items.size()) || m_items[size_t(index)]->m_text == text)
        return;
    m_items[size_t(index)]->m_text = text;
    m_items[size_t(index)]->m_prepared = false;
    itemsChangedLocked(false);
}

void TRealTimeMarquee::setItemStyle(int index, TMarqueeStyle style)
{
    Lock l(m_cs);
    if (index < 0 || index >= int(m_items.size()) || m_items[size_t(index)]->m_style == style)
        return;
    m_items[size_t(index)]->m_style = style;
    m_items[size_t(index)]->m_prepared = false;
    itemsChangedLocked(false);
}

// Prepares the item first, so the copy carries a current size, picture and links. An index out of
// range throws, whereas Delete and the item setters ignore it.
TMarqueeItem TRealTimeMarquee::ItemCopy(int index) const
{
    Lock l(m_cs);
    TMarqueeItem& item = *m_items.at(size_t(index));
    if (!item.m_prepared)
        const_cast<TRealTimeMarquee*>(this)->prepareLocked(item);
    return item;
}

// Keeps m_cs locked until the matching EndUpdate, which must come from the same thread, so the
// ticker can't draw a half-changed list. Calls may nest; the outermost EndUpdate applies the
// changes.
void TRealTimeMarquee::BeginUpdate()
{
    m_cs.lock();
    ++m_updateDepth;
}

void TRealTimeMarquee::EndUpdate()
{
    --m_updateDepth;
    const bool last = m_updateDepth == 0;
    m_cs.unlock();
    if (last) {
        Lock l(m_cs);
        itemsChangedLocked(true);
    }
}

// Starts the pass over: with m_visibleCount at 0 the next step begins with item 0. Items and the
// active state stay. It calls update directly, so use it on the user-interface thread.
void TRealTimeMarquee::Reset()
{
    {
        Lock l(m_cs);
        m_visibleCount = 0;
        m_loopCount = 0;
        m_wrapping = false;
        m_bufferDirty = true;
    }
    update();
    refreshCursor();
}

// whole is true when the list itself changed, false when one item got a new text or style. During
// an update this does nothing; EndUpdate calls it once for all changes.
void TRealTimeMarquee::itemsChangedLocked(bool whole)
{
    if (m_updateDepth > 0)
        return;
    if (whole) {
        // An emptied list leaves m_itemIndex at -1, which drawItemsLocked and LinkAtPoint test
        // before using it as an index.
        if (m_itemIndex >= int(m_items.size()))
            m_itemIndex = int(m_items.size()) - 1;
        if (m_items.empty()) {
            m_visibleCount = 0;
            m_wrapping = false;
        }
        // Items on screen may now be others: count them again from the start.
        m_visibleCount = std::min<int>(m_visibleCount, int(m_items.size()));
        updateTimerLocked();
    }
    m_bufferDirty = true;
    postRepaint();
}

// --- timer ----------------------------------------------------------------

void TRealTimeMarquee::updateTimerLocked()
{
    if (m_active && !m_items.empty())
        startTimerLocked();
    else
        stopTimerLocked();
}

// There is no timer object: m_timerPending tells threadMain to step. Time counts from now, so the
// first step comes one interval later and idle time is not caught up.
void TRealTimeMarquee::startTimerLocked()
{
    if (m_timerPending)
        return;
    m_timerPending = true;
    m_lastStepMs = m_clock->msecs();
    m_wake.notify_all();
}

void TRealTimeMarquee::stopTimerLocked()
{
    m_timerPending = false;
    m_wake.notify_all();
}

// Runs one step per whole interval passed and keeps the remainder. Last step at 1000, interval 50,
// now 1130: two steps, the last-step time becomes 1100 and 30 ms stay over. Returns false when no
// step was due.
bool TRealTimeMarquee::RunDueSteps()
{
    Lock l(m_cs);
    syncSizeLocked();
    if (!m_timerPending)
        return false;
    const qint64 now = m_clock->msecs();
    qint64 due = (now - m_lastStepMs) / m_interval;
    if (due <= 0)
        return false;
    // After a long stall the band jumps ahead by at most two seconds' worth.
    const qint64 most = std::max<qint64>(1, 2000 / m_interval);
    // Interval 50 allows 40 steps: after a stall of 10 seconds the last-step time is put 2000 ms
    // before now, and the 40 steps bring it back up to now.
    if (due > most) {
        m_lastStepMs = now - most * m_interval;
        due = most;
    }
    // The wrap handler may stop the band or clear the items, so m_timerPending is tested before
    // every step.
    for (qint64 i = 0; i < due && m_timerPending; ++i) {
        m_lastStepMs += m_interval;
        if (!tickLocked())
            m_timerPending = false;
    }
    postRepaint();
    return true;
}

int TRealTimeMarquee::widthLocked(int index)
{
    TMarqueeItem& item = *m_items[size_t(index)];
    if (!item.m_prepared)
        prepareLocked(item);
    return item.m_size.width();
}

int TRealTimeMarquee::heightLocked(int index)
{
    TMarqueeItem& item = *m_items[size_t(index)];
    if (!item.m_prepared)
        prepareLocked(item);
    return item.m_size.height();
}

// One step: moves the items on, lets the next one in or ends the pass, drops the oldest once it
// has left, then draws. m_itemOffset is how far the newest item (m_itemIndex) has come since it
// entered, m_accumulatedOffset how far the oldest shown has. Returns whether the steps go on.
bool TRealTimeMarquee::tickLocked()
{
    bool goOn = true;
    const int w = m_width;
    const int count = int(m_items.size());
    // Stays the whole band unless the old pixels can be shifted; then it shrinks to the strip they
    // uncover.
    QRect r(0, 0, m_width, m_height);
    if (m_visibleCount > 0) {
        m_itemOffset += m_step;
        m_accumulatedOffset += m_step;
        if (!m_bufferDirty && !m_buffer.isNull()) {
            if (m_look.rightToLeft) {
                scrollPixels(m_buffer, m_step);
                r = QRect(0, 0, m_step, m_height);
            } else {
                scrollPixels(m_buffer, -m_step);
                r = QRect(w - m_step, 0, m_step, m_height);
            }
        }
    }
    if (m_wrapping) {
        // The last item is out after the band's width plus its own: band 200, item 80, offset 280.
        // The empty list is tested first, as m_itemIndex is then no valid index.
        if (count == 0 || m_itemOffset >= w + widthLocked(m_itemIndex)) {
            ++m_loopCount;
            m_visibleCount = 0;
            m_wrapping = false;
            if (m_numLoops != 0 && m_loopCount == m_numLoops) {
                m_active = false;
                m_loopCount = 0;
            }
            if (m_onWrap)
                m_onWrap();
            // Read after the handler, which may have set the band active again or stopped it.
            goOn = m_active;
        }
    } else if (m_visibleCount == 0 || m_itemOffset >= widthLocked(m_itemIndex) + m_gap) {
        if (count == 0) {
            m_visibleCount = 0;
            m_wrapping = false;
            goOn = false;
        } else {
            // Comes here with nothing shown, or once the newest item and its gap are in: item 80
            // and gap 50 admit the next at offset 130. After the last item nothing enters;
            // m_wrapping lets it run out first.
            if (m_visibleCount == 0) {
                m_itemIndex = 0;
                m_accumulatedOffset = 0;
            } else if (m_itemIndex >= count - 1) {
                m_wrapping = true;
            } else {
                ++m_itemIndex;
            }
            if (!m_wrapping) {
                m_itemOffset = 0;
                ++m_visibleCount;
            }
        }
    }
    if (m_visibleCount > 1 && count > 0) {
        // The shown items are neighbours in the list and end at m_itemIndex: index 3 with two
        // shown makes item 2 the oldest.
        const int oldest = ((m_itemIndex - m_visibleCount + 1) % count + count) % count;
        const int oldestWidth = widthLocked(oldest);
        // Band 200, oldest item 80, gap 100: at 281 it has left, and taking off 180 leaves 101,
        // the distance the item behind it has come.
        if (m_accumulatedOffset > w + oldestWidth) {
            m_accumulatedOffset -= oldestWidth + m_gap;
            --m_visibleCount;
        }
    }
    if (m_bufferDirty) {
        rebuildBufferLocked();
    } else if (!m_buffer.isNull()) {
        QPainter painter(&m_buffer);
        painter.setClipRect(r);
        drawItemsLocked(painter, r);
    }
    return goOn;
}

// Fills r and draws the items touching it, from the newest back to the oldest. Older items lie to
// the left of the newest, or to its right when the band runs right to left. LinkAtPoint repeats
// this walk, so change both together.
void TRealTimeMarquee::drawItemsLocked(QPainter& painter, const QRect& r)
{
    painter.fillRect(r, m_look.colour);
    const int count = int(m_items.size());
    if (m_visibleCount == 0 || count == 0 || m_itemIndex < 0)
        return;
    const int w = m_width;
    const int h = m_height;
    int index = m_itemIndex;
    const auto draw = [&](int i, int x) {
        TMarqueeItem& item = *m_items[size_t(i)];
        if (!item.m_prepared)
            prepareLocked(item);
        const QRect place(x, (h - item.m_size.height()) / 2, item.m_size.width(), item.m_size.height());
        if (place.intersects(r) && !item.m_picture.isNull())
            painter.drawImage(place.topLeft(), item.m_picture);
    };
    if (!m_look.rightToLeft) {
        // Band 200, offset 120, gap 50, older item 60 wide: the newest is drawn at 80, the older
        // one at -30.
        int x = w - m_itemOffset;
        draw(index, x);
        for (int n = 1; n < m_visibleCount; ++n) {
            x -= m_gap;
            // x is now the right end of the next older item; once that lies left of r, no older
            // item can reach r either.
            if (x < r.left())
                break;
            index = index == 0 ? count - 1 : index - 1;
            x -= widthLocked(index);
            draw(index, x);
        }
    } else {
        int x = m_itemOffset - widthLocked(index);
        draw(index, x);
        for (int n = 1; n < m_visibleCount; ++n) {
            x += widthLocked(index) + m_gap;
            if (x > r.right())
                break;
            index = index == 0 ? count - 1 : index - 1;
            draw(index, x);
        }
    }
}

void TRealTimeMarquee::rebuildBufferLocked()
{
    // m_bufferDirty stays set here, so the buffer is built as soon as the band has an area.
    if (m_width <= 0 || m_height <= 0) {
        m_buffer = QImage();
        return;
    }
    if (m_buffer.size() != QSize(m_width, m_height))
        m_buffer = QImage(m_width, m_height, QImage::Format_RGB32);
    QPainter painter(&m_buffer);
    drawItemsLocked(painter, m_buffer.rect());
    m_bufferDirty = false;
}

// --- item pictures --------------------------------------------------------

void TRealTimeMarquee::prepareLocked(TMarqueeItem& item)
{
    item.m_links.Clear();
    // Measures on an image instead of the widget, because this may run on the ticker thread.
    QImage measure(1, 1, QImage::Format_RGB32);
    const QFontMetrics fm(m_look.font, &measure);
    const int average = fm.averageCharWidth();
    const auto newPicture = [&](int w, int h) {
        item.m_size = QSize(std::clamp(w, 0, MaxItemWidth), std::clamp(h, 0, MaxItemHeight));
        item.m_picture = item.m_size.isEmpty() ? QImage() : QImage(item.m_size, QImage::Format_RGB32);
        if (!item.m_picture.isNull())
            item.m_picture.fill(m_look.colour);
    };
    switch (item.m_style) {
    case TMarqueeStyle::msText: {
        QString line = item.m_text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        newPicture(fm.horizontalAdvance(line) + average, fm.height());
        if (!item.m_picture.isNull()) {
            QPainter p(&item.m_picture);
            p.setFont(m_look.font);
            p.setPen(m_look.textColour);
            p.setLayoutDirection(m_look.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            // This rectangle is not clamped as the picture is: centred in a clamped one, an
            // overlong text would lose both ends instead of just the right one.
            p.drawText(QRect(0, 0, fm.horizontalAdvance(line) + average, fm.height()),
                Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignHCenter | Qt::AlignTop, line);
        }
        break;
    }
    case TMarqueeStyle::msHTML: {
        TSimpleHTML html(item.m_text);
        html.setOnImage([this](const QString& src, QImage& picture) { doImage(src, picture); });
        HtmlCanvas canvas;
        canvas.device = &measure;
        canvas.state.font = m_look.font;
        canvas.state.textColour = m_look.textColour;
        canvas.state.rightToLeft = m_look.rightToLeft;
        const QSize size = html.Extend(canvas);
        newPicture(size.width() + average, size.height());
        if (!item.m_picture.isNull()) {
            const QRect rect = QRect(QPoint(0, 0), item.m_size).adjusted(average / 2, 0, -(average / 2), 0);
            QPainter p(&item.m_picture);
            canvas.device = &item.m_picture;
            canvas.painter = &p;
            html.Draw(canvas, rect);
            canvas.painter = nullptr;
            // Uses the same rectangle as Draw, so the links match the picture's own coordinates,
            // which LinkAtPoint passes to LinkAt.
            html.ExtractLinks(canvas, rect, item.m_links);
        }
        break;
    }
    case TMarqueeStyle::msOwnerDraw: {
        // If the handler leaves the picture null, the item is 0 by 0 and only its gap passes by.
        item.m_picture = QImage();
        if (m_onDrawItem)
            m_onDrawItem(item, item.m_picture, m_look);
        if (item.m_picture.width() > MaxItemWidth || item.m_picture.height() > MaxItemHeight)
            item.m_picture = item.m_picture.copy(0, 0, std::min(item.m_picture.width(), MaxItemWidth),
                std::min(item.m_picture.height(), MaxItemHeight));
        item.m_size = item.m_picture.size();
        break;
    }
    }
    item.m_prepared = true;
}

// Only marks the items; their pictures are made again when a width or a drawing next needs them.
void TRealTimeMarquee::unprepareAllLocked()
{
    for (auto& item : m_items)
        item->m_prepared = false;
    m_bufferDirty = true;
}

void TRealTimeMarquee::lookChanged()
{
    {
        Lock l(m_cs);
        m_look.font = font();
        m_look.textColour = palette().color(QPalette::WindowText);
        m_look.colour = palette().color(QPalette::Window);
        m_look.rightToLeft = layoutDirection() == Qt::RightToLeft;
        unprepareAllLocked();
    }
    update();
}

// A handler replaces the folder lookup entirely, even when it sets no picture.
void TRealTimeMarquee::doImage(const QString& src, QImage& picture) const
{
    if (m_onImage)
        m_onImage(src, picture);
    else
        picture = MarqueePictureFromFolder(m_pictureFolder, src);
}

// --- links ----------------------------------------------------------------

QString TRealTimeMarquee::LinkAtPoint(const QPoint& point)
{
    Lock l(m_cs);
    const int count = int(m_items.size());
    if (m_visibleCount == 0 || count == 0 || m_itemIndex < 0)
        return {};
    const auto probe = [&](int i, int x) -> QString {
        const TMarqueeItem& item = *m_items[size_t(i)];
        // Band height 20 and picture height 14 put the picture at y 3, so a point at y 10 is at 7
        // within it.
        return item.LinkAt(point - QPoint(x, (m_height - item.m_size.height()) / 2));
    };
    int index = m_itemIndex;
    if (!m_look.rightToLeft) {
        int x = m_width - m_itemOffset;
        for (int n = 0; n < m_visibleCount; ++n) {
            if (n > 0) {
                x -= m_gap;
                index = index == 0 ? count - 1 : index - 1;
                x -= widthLocked(index);
            }
            const QString link = probe(index, x);
            if (!link.isEmpty())
                return link;
        }
    } else {
        int x = m_itemOffset - widthLocked(index);
        for (int n = 0; n < m_visibleCount; ++n) {
            if (n > 0) {
                x += widthLocked(index) + m_gap;
                index = index == 0 ? count - 1 : index - 1;
            }
            const QString link = probe(index, x);
            if (!link.isEmpty())
                return link;
        }
    }
    return {};
}

// A handler replaces the default, which opens only http and https addresses; a mailto link, for
// example, does nothing.
void TRealTimeMarquee::doLink(const QString& link)
{
    if (m_onLink) {
        m_onLink(link);
        return;
    }
    if (link.isEmpty())
        return;
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        OpenDesktopUrl(url);
}

// Runs after posted repaints as well as mouse moves, because the text slides along under a mouse
// that stands still.
void TRealTimeMarquee::refreshCursor()
{
    if (!m_mouseInside || !isEnabled())
        return;
    m_activeLink = LinkAtPoint(mapFromGlobal(QCursor::pos()));
    if (m_activeLink.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

// A widget may be updated only on its own thread, so the call is queued there. While one is
// waiting, further ones are skipped and quick steps don't fill the event queue.
void TRealTimeMarquee::postRepaint()
{
    if (m_repaintPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before update, so a step taken from here on posts a repaint of its own.
            m_repaintPosted = false;
            update();
            refreshCursor();
        },
        Qt::QueuedConnection);
}

// --- events ---------------------------------------------------------------

void TRealTimeMarquee::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Lock l(m_cs);
    syncSizeLocked();
    // Also picks up changes made while no steps run, such as a new text in a paused band.
    if (m_bufferDirty || m_buffer.size() != QSize(m_width, m_height))
        rebuildBufferLocked();
    if (!m_buffer.isNull())
        painter.drawImage(0, 0, m_buffer);
}

void TRealTimeMarquee::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Lock l(m_cs);
    syncSizeLocked();
}

void TRealTimeMarquee::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startThread();
}

void TRealTimeMarquee::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopThread();
}

void TRealTimeMarquee::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::LayoutDirectionChange)
        lookChanged();
}

void TRealTimeMarquee::mouseMoveEvent(QMouseEvent* event)
{
    m_mouseInside = true;
    refreshCursor();
    QWidget::mouseMoveEvent(event);
}

void TRealTimeMarquee::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    emit clicked();
    const QString link = LinkAtPoint(event->position().toPoint());
    if (!link.isEmpty())
        doLink(link);
}

void TRealTimeMarquee::enterEvent(QEnterEvent* event)
{
    m_mouseInside = true;
    QWidget::enterEvent(event);
}

void TRealTimeMarquee::leaveEvent(QEvent* event)
{
    m_mouseInside = false;
    m_activeLink.clear();
    unsetCursor();
    QWidget::leaveEvent(event);
}

// --- the ticker thread ----------------------------------------------------

void TRealTimeMarquee::startThread()
{
    if (m_thread.joinable())
        return;
    {
        Lock l(m_cs);
        m_quit = false;
        // Time spent hidden must not count as steps due when the band is shown again.
        m_lastStepMs = m_clock->msecs();
    }
    m_thread = std::thread([this] { threadMain(); });
}

void TRealTimeMarquee::stopThread()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the lock, so the ticker can't miss the wake-up between testing m_quit and
        // starting to wait.
        Lock l(m_cs);
        m_quit = true;
        m_wake.notify_all();
    }
    // Joined after the lock is released, since the ticker needs m_cs to leave its wait and see
    // m_quit.
    m_thread.join();
}

void TRealTimeMarquee::threadMain()
{
    // The lock is held except inside the waits, which release it and so let the other thread in.
    // After a wake every condition is tested again, as it may mean a stop, a new interval or
    // nothing.
    Lock l(m_cs);
    while (!m_quit) {
        if (!m_timerPending) {
            m_wake.wait(l);
            continue;
        }
        // Last step at 1000, interval 50, clock at 1030: wait 20 ms. At 0 or below, at least one
        // whole interval has passed and RunDueSteps has a step to run.
        const qint64 wait = m_lastStepMs + m_interval - m_clock->msecs();
        if (wait > 0) {
            m_wake.wait_for(l, std::chrono::milliseconds(wait));
            continue;
        }
        RunDueSteps();
    }
}

} // namespace hlm
