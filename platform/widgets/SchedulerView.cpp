/*
 * Shows calendar entries by day, week, month, year or as an agenda, and turns mouse and keys into
 * signals. The setters that affect positions call layOut(), which rebuilds m_columns (the day
 * cells), m_pieces (rectangles holding an index into m_items) and m_labels; painting and hit tests
 * then read those lists. A drag runs from press through move to release, where the new times are
 * worked out and sent with itemMoved. The entries themselves are not altered here: the owner
 * reacts to the signal and hands in a new list through setItems().
 */
#include "platform/widgets/SchedulerView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <algorithm>

namespace hlm {

namespace {

constexpr int kAxisWidth = 48;
constexpr int kHeaderHeight = 20;
constexpr int kAllDayRow = 20;
// The step of the time grid and of drops, and the shortest span a lane reserves. Painting counts
// four slots to the hour, so another length needs the fours in paintEvent() changed with it.
constexpr int kSlotSeconds = 15 * 60;
constexpr int kMonthLine = 16;

QDateTime dayStart(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

bool sameId(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Rounds down to a slot within the day: 10:20 is 37200 seconds, 41 whole slots, and so becomes
// 10:15.
QDateTime snapped(const QDateTime& t)
{
    const int secs = t.time().msecsSinceStartOfDay() / 1000;
    return QDateTime(t.date(), QTime(0, 0).addSecs((secs / kSlotSeconds) * kSlotSeconds));
}

} // namespace

// Gives each span a lane and the number of lanes it shares the width with, in the order of the
// input. 9:00-10:00, 9:30-11:00 and 10:00-10:30 get lanes 0, 1 and 0, each with Lanes 2: the third
// reuses the lane the first has left, but still belongs to the cluster the second holds open.
QList<TLane> LayOutLanes(const QList<QPair<QDateTime, QDateTime>>& spans)
{
    QList<int> order(spans.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indexes rather than spans, so results can be stored at the caller's positions. Lanes
    // are handed out in order of start, and being stable the sort leaves equal starts in the order
    // given.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return spans[a].first < spans[b].first; });
    QList<TLane> lanes(spans.size());
    QList<QDateTime> laneEnds; // of the cluster under way
    QList<int> cluster;
    QDateTime clusterEnd;
    auto close = [&] {
        // The lane count is known only once the cluster has ended, so it is written back to all
        // its members here.
        for (int i : cluster)
            lanes[i].Lanes = int(laneEnds.size());
        cluster.clear();
        laneEnds.clear();
    };
    for (int i : order) {
        const QDateTime s = spans[i].first;
        // An entry of no length, or one ending before it starts, still takes up one slot;
        // otherwise its neighbour could be laid on top of it.
        const QDateTime e = qMax(spans[i].second, s.addSecs(kSlotSeconds));
        // Nothing placed so far reaches this start, so a new cluster begins and its entries may
        // use the full width again. Ends are exclusive: touching entries do not overlap.
        if (!cluster.isEmpty() && s >= clusterEnd)
            close();
        int lane = 0;
        while (lane < laneEnds.size() && laneEnds[lane] > s)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds << e;
        else
            laneEnds[lane] = e;
        lanes[i].Lane = lane;
        cluster << i;
        clusterEnd = cluster.size() == 1 ? e : qMax(clusterEnd, e);
    }
    close();
    return lanes;
}

// The first day shown and the number of days. Callers index days from the first one, so the count
// has to match what the layouts draw.
QPair<QDate, int> SchedulerPeriod(TSchedulerViewKind kind, const QDate& anchor)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back two days and a
    // Sunday six.
    const QDate monday = anchor.addDays(1 - anchor.dayOfWeek());
    switch (kind) {
    case TSchedulerViewKind::Day:
        return {anchor, 1};
    case TSchedulerViewKind::WorkWeek:
        return {monday, 5};
    case TSchedulerViewKind::Week:
        return {monday, 7};
    case TSchedulerViewKind::Month: {
        const QDate first(anchor.year(), anchor.month(), 1);
        // Six full weeks from the Monday on or before the 1st. At most 6 leading days plus 31 make
        // 37, so 42 cells hold any month, along with days of its neighbours.
        return {first.addDays(1 - first.dayOfWeek()), 42};
    }
    case TSchedulerViewKind::Year:
        return {QDate(anchor.year(), 1, 1), QDate(anchor.year(), 1, 1).daysInYear()};
    case TSchedulerViewKind::Agenda:
        return {monday, 7};
    }
    return {anchor, 1};
}

TSchedulerView::TSchedulerView(QWidget* parent) : QWidget(parent), m_anchor(QDate::currentDate())
{
    setObjectName(QStringLiteral("Scheduler"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(400, 300);
}

void TSchedulerView::setResources(const QList<TSchedulerResource>& resources)
{
    m_resources = resources;
    // The grid starts at 8:00, or at the full hour of the earliest WorkStart before that: 7:30
    // gives 7:00. It must stay on a full hour, since the hour lines and axis labels count slots
    // from here.
    m_dayStart = QTime(8, 0);
    for (const TSchedulerResource& r : resources)
        if (r.WorkStart.isValid() && r.WorkStart < m_dayStart)
            m_dayStart = QTime(r.WorkStart.hour(), 0);
    layOut();
    update();
}

void TSchedulerView::setItems(const QList<TSchedulerItem>& items)
{
    // The selection is a position in the list, not an identity: it stays on the same index when
    // the list changes, and is dropped without a signal when the list has become too short.
    m_items = items;
    if (m_selected >= m_items.size())
        m_selected = -1;
    layOut();
    update();
}

void TSchedulerView::setImages(const QList<QPixmap>& images)
{
    m_images = images;
    update();
}

void TSchedulerView::setView(TSchedulerViewKind kind)
{
    if (m_kind == kind)
        return;
    // The layout is rebuilt before the signal goes out, so a receiver that asks for rectangles or
    // sets new items meets the new view. The signal is sent on every change of view, even when
    // both views cover the same dates, as Week and Agenda do.
    m_kind = kind;
    layOut();
    update();
    emit periodChanged(firstDate(), lastDate());
}

void TSchedulerView::setGrouping(TSchedulerGrouping grouping)
{
    m_grouping = grouping;
    layOut();
    update();
}

void TSchedulerView::setAnchorDate(const QDate& anchor)
{
    if (!anchor.isValid() || anchor == m_anchor)
        return;
    // The old period is taken before the anchor moves. Going from Tuesday to Wednesday in a week
    // view changes neither end, so no signal is sent and the owner need not load again.
    const QDate oldFirst = firstDate(), oldLast = lastDate();
    m_anchor = anchor;
    layOut();
    update();
    if (firstDate() != oldFirst || lastDate() != oldLast)
        emit periodChanged(firstDate(), lastDate());
}

QDate TSchedulerView::firstDate() const
{
    return SchedulerPeriod(m_kind, m_anchor).first;
}

QDate TSchedulerView::lastDate() const
{
    const auto p = SchedulerPeriod(m_kind, m_anchor);
    return p.first.addDays(p.second - 1);
}

// Takes -1 for no selection. The index is not checked against the list, and the early return keeps
// selectionChanged to real changes.
void TSchedulerView::selectItem(int item)
{
    if (item == m_selected)
        return;
    m_selected = item;
    update();
    emit selectionChanged(item);
}

// An entry running over several days has a piece in each; this returns the first, or an empty
// rectangle when none was laid out.
QRect TSchedulerView::itemRect(int item) const
{
    for (const Piece& p : m_pieces)
        if (p.Item == item)
            return p.Rect;
    return {};
}

bool TSchedulerView::inColumn(const TSchedulerItem& item, const Column& c) const
{
    const QDateTime from = dayStart(c.Day), to = dayStart(c.Day.addDays(1));
    // The day runs from midnight up to, but not including, the next, so an entry ending at
    // midnight stays out of the following day. The second half of the test keeps an entry of no
    // length that sits exactly on midnight, which would otherwise fall on no day. itemsByDay()
    // applies the same rule and has to change with this one.
    const bool overlaps = item.Start < to && (item.End > from || (item.End <= item.Start && item.Start >= from));
    return overlaps && forResource(item, c.Resource);
}

bool TSchedulerView::forResource(const TSchedulerItem& item, const QString& resource) const
{
    // A column without a person takes every entry, and an entry without resources appears in every
    // person's column.
    if (resource.isEmpty() || item.Resources.isEmpty())
        return true;
    return std::any_of(item.Resources.begin(), item.Resources.end(), [&](const QString& r) { return sameId(r, resource); });
}

QList<QList<int>> TSchedulerView::itemsByDay(const QDate& first, int days) const
{
    // Times compared as numbers: a week of twenty users meets every item
    // once per day instead of once per column.
    QList<qint64> bounds;
    // One bound more than there are days, as day d lies between bounds d and d + 1. Each is the
    // midnight of its own date, so a day of 23 or 25 hours at a clock change keeps its true
    // length.
    for (int d = 0; d <= days; ++d)
        bounds << dayStart(first.addDays(d)).toMSecsSinceEpoch();
    QList<QList<int>> byDay(days);
    for (int i = 0; i < m_items.size(); ++i) {
        const qint64 s = m_items[i].Start.toMSecsSinceEpoch(), e = m_items[i].End.toMSecsSinceEpoch();
        for (int d = 0; d < days; ++d)
            if (s < bounds[d + 1] && (e > bounds[d] || (e <= s && s >= bounds[d])))
                byDay[d] << i;
    }
    return byDay;
}

// Times outside the grid are clamped to its top or bottom edge. With a start of 8:00 and slots 20
// pixels high, 9:30 is 5400 seconds or 6 slots, and lands 120 pixels below the top.
int TSchedulerView::yOf(const Column& c, const QTime& t) const
{
    const int slotCount = qMax(1, m_dayStart.secsTo(m_dayEnd) / kSlotSeconds);
    const double slotH = double(c.Rect.height()) / slotCount;
    const int secs = qBound(0, m_dayStart.secsTo(t), m_dayStart.secsTo(m_dayEnd));
    return c.Rect.top() + int(secs / double(kSlotSeconds) * slotH);
}

QDateTime TSchedulerView::timeAt(const Column& c, int y) const
{
    const int slotCount = qMax(1, m_dayStart.secsTo(m_dayEnd) / kSlotSeconds);
    const double slotH = double(c.Rect.height()) / slotCount;
    // The reverse of yOf(), rounded down to the slot: with slots of 20 pixels, 130 pixels below
    // the top gives slot 6, or 9:30 on a grid from 8:00. The clamp keeps the lowest pixels in the
    // last slot.
    const int slot = qBound(0, int((y - c.Rect.top()) / slotH), slotCount - 1);
    return QDateTime(c.Day, m_dayStart.addSecs(slot * kSlotSeconds));
}

QColor TSchedulerView::colourOf(const TSchedulerItem& item) const
{
    if (item.Colour.isValid())
        return item.Colour;
    // Only the first resource named by the entry lends its colour; the pale blue at the end serves
    // entries that find none.
    for (const TSchedulerResource& r : m_resources)
        if (!item.Resources.isEmpty() && sameId(r.Id, item.Resources.first()) && r.Colour.isValid())
            return r.Colour;
    return QColor(0xC6, 0xDB, 0xF5);
}

// Has to run after any change to the items, resources, view, grouping, anchor or size. The pieces
// hold indexes into m_items, so old ones would point at the wrong entry or past the end.
void TSchedulerView::layOut()
{
    m_columns.clear();
    m_pieces.clear();
    m_labels.clear();
    if (m_kind == TSchedulerViewKind::Month) {
        layOutMonth();
        return;
    }
    if (m_kind == TSchedulerViewKind::Year) {
        layOutYear();
        return;
    }
    if (m_kind == TSchedulerViewKind::Agenda) {
        layOutAgenda();
        return;
    }
    const auto [first, days] = SchedulerPeriod(m_kind, m_anchor);
    QList<QString> people;
    if (m_grouping != TSchedulerGrouping::None)
        for (const TSchedulerResource& r : m_resources)
            people << r.Id;
    // The empty name stands for everybody. It guarantees at least one column, which paintEvent()
    // relies on when it takes the first one for the time axis.
    if (people.isEmpty())
        people << QString();
    const int grouped = people.size() > 1 || !people.first().isEmpty() ? 1 : 0;
    // The all-day band as deep as its busiest column.
    int band = 1;
    const QList<QList<int>> byDay = itemsByDay(first, days);
    const int count = days * int(people.size());
    const int width = qMax(1, (this->width() - kAxisWidth) / qMax(1, count));
    const int top = kHeaderHeight * (1 + grouped);
    for (int n = 0; n < count; ++n) {
        // With 5 days and 3 people, column 4 is the first person's fifth day when grouped by user,
        // and the second day's second person otherwise. Without grouping there is one person, and
        // the second form gives one column per day.
        const int dayIndex = m_grouping == TSchedulerGrouping::User ? n % days : n / int(people.size());
        const int personIndex = m_grouping == TSchedulerGrouping::User ? n / days : n % int(people.size());
        Column c;
        c.Day = first.addDays(dayIndex);
        c.Resource = people.at(personIndex);
        c.Header = QRect(kAxisWidth + n * width, 0, width, top);
        m_columns << c;
        int allDay = 0;
        for (int i : byDay[dayIndex])
            if (m_items[i].AllDay && forResource(m_items[i], c.Resource))
                ++allDay;
        band = qMax(band, allDay);
    }
    // All columns share one band depth, so the rectangles below it have to wait for a second pass,
    // after the busiest column is known.
    const int bandHeight = band * kAllDayRow + 2;
    m_timeAxis = QRect(0, top + bandHeight, kAxisWidth, height() - top - bandHeight);
    for (Column& c : m_columns) {
        c.AllDay = QRect(c.Header.left(), top, width, bandHeight);
        c.Rect = QRect(c.Header.left(), top + bandHeight, width, height() - top - bandHeight);
    }
    // The items of each column, side by side where they overlap.
    for (const Column& c : m_columns) {
        QList<int> timed;
        int allDayRow = 0;
        for (int i : byDay[int(first.daysTo(c.Day))]) {
            const TSchedulerItem& item = m_items.at(i);
            if (!forResource(item, c.Resource))
                continue;
            if (item.AllDay) {
                m_pieces.append({i, QRect(c.AllDay.left() + 1, c.AllDay.top() + 1 + allDayRow * kAllDayRow,
                                          c.AllDay.width() - 2, kAllDayRow - 2)});
                ++allDayRow;
            } else {
                timed << i;
            }
        }
        QList<QPair<QDateTime, QDateTime>> spans;
        const QDateTime from = dayStart(c.Day), to = dayStart(c.Day.addDays(1));
        // Cut to this day, so an entry running overnight is placed in each column by the part that
        // falls there. The inner qMax treats an end before the start as no length.
        for (int i : timed)
            spans.append({qMax(m_items[i].Start, from), qMin(qMax(m_items[i].End, m_items[i].Start), to)});
        const QList<TLane> lanes = LayOutLanes(spans);
        for (int k = 0; k < timed.size(); ++k) {
            const QDateTime s = spans[k].first, e = spans[k].second;
            const int y1 = yOf(c, s.date() > c.Day ? m_dayEnd : s.time());
            // An entry cut at the next midnight has the time 0:00, which yOf() would put at the
            // top of the column, so it is drawn to the bottom instead.
            int y2 = e.date() > c.Day ? c.Rect.bottom() : yOf(c, e.time());
            // At least one slot high, and never under 6 pixels, so that short entries can be read
            // and clicked. An entry wholly before the grid's start shows as such a strip at the
            // top.
            const int minimum = qMax(6, c.Rect.height() / qMax(1, m_dayStart.secsTo(m_dayEnd) / kSlotSeconds));
            y2 = qMax(y2, y1 + minimum);
            // A column 100 pixels wide with two lanes gives 47 to each: lane 1 starts 49 pixels in
            // and is drawn 46 wide, leaving a gap of one.
            const int laneWidth = (c.Rect.width() - 6) / qMax(1, lanes[k].Lanes);
            m_pieces.append({timed[k], QRect(c.Rect.left() + 2 + lanes[k].Lane * laneWidth, y1, laneWidth - 1, y2 - y1)});
        }
    }
}

void TSchedulerView::layOutMonth()
{
    const auto [first, days] = SchedulerPeriod(m_kind, m_anchor);
    const int w = qMax(1, width() / 7), h = qMax(1, (height() - kHeaderHeight) / 6);
    for (int n = 0; n < days; ++n) {
        Column c;
        c.Day = first.addDays(n);
        c.Rect = QRect((n % 7) * w, kHeaderHeight + (n / 7) * h, w, h);
        c.Header = QRect(c.Rect.left(), c.Rect.top(), w, kMonthLine);
        m_columns << c;
        int line = 0;
        for (int i = 0; i < m_items.size(); ++i) {
            if (!inColumn(m_items.at(i), c))
                continue;
            const QRect r(c.Rect.left() + 2, c.Rect.top() + kMonthLine + line * kMonthLine, w - 4, kMonthLine - 1);
            // An entry that does not fit whole gets no piece, so it is neither painted nor
            // clickable. A cell 80 pixels high has room for four lines below its day number.
            if (r.bottom() <= c.Rect.bottom())
                m_pieces.append({i, r});
            ++line;
        }
    }
}

void TSchedulerView::setAgendaUsersPerPage(int users)
{
    // At least one user a page, since agendaPages() divides by this number. Setting the page again
    // brings it back into the new range and lays out.
    m_agendaUsers = qMax(1, users);
    setAgendaPage(m_agendaPage);
}

int TSchedulerView::agendaPages() const
{
    // Rounded up: 7 users at 3 a page need (7 + 2) / 3 = 3 pages. Without any users there is still
    // one page, the one for everybody.
    return qMax(1, int((m_resources.size() + m_agendaUsers - 1) / m_agendaUsers));
}

void TSchedulerView::setAgendaPage(int page)
{
    m_agendaPage = qBound(0, page, agendaPages() - 1);
    layOut();
    update();
}

void TSchedulerView::layOutYear()
{
    // A row a month, its days under their weekdays (Monday first).
    const int year = m_anchor.year();
    // 37 columns: a month may start as late as the seventh weekday, and 6 empty places plus 31
    // days fill them.
    const int w = qMax(1, (width() - 60) / 37), h = qMax(1, (height() - kHeaderHeight) / 12);
    const QList<QList<int>> byDay = itemsByDay(QDate(year, 1, 1), QDate(year, 1, 1).daysInYear());
    for (int m = 1; m <= 12; ++m) {
        const QDate first(year, m, 1);
        m_labels.append({QRect(0, kHeaderHeight + (m - 1) * h, 58, h), first.toString(QStringLiteral("MMMM"))});
        for (int d = 0; d < first.daysInMonth(); ++d) {
            Column c;
            c.Day = first.addDays(d);
            // A month starting on a Wednesday leaves two places free: its 1st goes to slot 2 and
            // its 31st to slot 32.
            const int slot = first.dayOfWeek() - 1 + d;
            c.Rect = QRect(60 + slot * w, kHeaderHeight + (m - 1) * h, w, h);
            c.Header = c.Rect;
            m_columns << c;
            // One mark a day: the first of its entries stands for them all.
            const QList<int>& items = byDay[QDate(year, 1, 1).daysTo(c.Day)];
            if (!items.isEmpty())
                m_pieces.append({items.first(), c.Rect.adjusted(2, h / 2, -2, -2)});
        }
    }
}

void TSchedulerView::layOutAgenda()
{
    const auto [first, days] = SchedulerPeriod(m_kind, m_anchor);
    QList<QString> people;
    for (int i = m_agendaPage * m_agendaUsers; i < m_resources.size() && people.size() < m_agendaUsers; ++i)
        people << m_resources.at(i).Id;
    if (people.isEmpty())
        people << QString();
    const QList<QList<int>> byDay = itemsByDay(first, days);
    const int w = qMax(1, width() / int(people.size()));
    for (int p = 0; p < people.size(); ++p) {
        QString name = QStringLiteral("Everyone");
        for (const TSchedulerResource& r : m_resources)
            if (sameId(r.Id, people[p]))
                name = r.Name;
        m_labels.append({QRect(p * w, 0, w, kHeaderHeight), name});
        int y = kHeaderHeight;
        for (int d = 0; d < days; ++d) {
            QList<int> items;
            for (int i : byDay[d])
                if (forResource(m_items[i], people[p]))
                    items << i;
            // A day without entries takes no space and makes no column, so slotAt() finds nothing
            // for it.
            if (items.isEmpty())
                continue;
            Column c;
            c.Day = first.addDays(d);
            c.Resource = people[p];
            c.Header = QRect(p * w, y, w, kMonthLine);
            m_labels.append({c.Header, c.Day.toString(QStringLiteral("dddd dd MMMM"))});
            y += kMonthLine + 2;
            for (int i : items) {
                m_pieces.append({i, QRect(p * w + 4, y, w - 8, kMonthLine + 2)});
                y += kMonthLine + 4;
            }
            // The height is known only after the entries are stacked, so the column is completed
            // and added last.
            c.Rect = QRect(p * w, c.Header.top(), w, y - c.Header.top());
            m_columns << c;
        }
    }
}

int TSchedulerView::itemAt(const QPoint& pos, bool* nearBottom) const
{
    // Searched backwards because paintEvent() draws forwards: where pieces overlap, the one on top
    // is hit. The flag nearBottom is written only on a hit, so the caller sets it beforehand.
    for (int k = int(m_pieces.size()) - 1; k >= 0; --k) {
        if (m_pieces[k].Rect.contains(pos)) {
            if (nearBottom)
                *nearBottom = timeView() && !m_items[m_pieces[k].Item].AllDay && pos.y() >= m_pieces[k].Rect.bottom() - 4;
            return m_pieces[k].Item;
        }
    }
    return -1;
}

// On false the outputs are left as they were. Time views tell the grid, which gives a time, from
// the all-day band, which gives midnight; the other views give the day alone and clear the
// resource.
bool TSchedulerView::slotAt(const QPoint& pos, QDateTime* start, QString* resource) const
{
    for (const Column& c : m_columns) {
        if (timeView() && c.Rect.contains(pos)) {
            *start = timeAt(c, pos.y());
            *resource = c.Resource;
            return true;
        }
        if (timeView() && c.AllDay.contains(pos)) {
            *start = dayStart(c.Day);
            *resource = c.Resource;
            return true;
        }
        if (!timeView() && c.Rect.contains(pos)) {
            *start = dayStart(c.Day);
            resource->clear();
            return true;
        }
    }
    return false;
}

QPoint TSchedulerView::pointOf(const QDateTime& at, const QString& resource) const
{
    for (const Column& c : m_columns) {
        // A column without a person accepts any resource. When no column shows the day and person,
        // the result is a null point.
        if (c.Day != at.date() || !(c.Resource.isEmpty() || sameId(c.Resource, resource)))
            continue;
        if (!timeView())
            return c.Rect.center();
        const int slotCount = qMax(1, m_dayStart.secsTo(m_dayEnd) / kSlotSeconds);
        return QPoint(c.Rect.center().x(), yOf(c, at.time()) + c.Rect.height() / slotCount / 2);
    }
    return {};
}

void TSchedulerView::resizeEvent(QResizeEvent*)
{
    layOut();
}

void TSchedulerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QColor line(0xD0, 0xD0, 0xD0), offHours(0xF2, 0xF2, 0xF2), head(0xE8, 0xEC, 0xF2);
    const QDate today = QDate::currentDate();
    if (timeView()) {
        const int slotCount = qMax(1, m_dayStart.secsTo(m_dayEnd) / kSlotSeconds);
        for (const Column& c : m_columns) {
            // Outside the column's user's working days and hours.
            const TSchedulerResource* who = nullptr;
            for (const TSchedulerResource& r : m_resources)
                if (sameId(r.Id, c.Resource))
                    who = &r;
            // Qt counts Sunday as 7, and the remainder moves it to bit 0, with Monday at bit 1.
            // Working Monday to Friday is therefore the mask 62.
            const int bit = c.Day.dayOfWeek() % 7; // Sunday 0
            const bool workday = who ? (who->Workdays >> bit) & 1 : c.Day.dayOfWeek() <= 5;
            for (int s = 0; s < slotCount; ++s) {
                const QTime t = m_dayStart.addSecs(s * kSlotSeconds);
                // A slot is judged by its starting time, and the finish is exclusive. Columns
                // without a known user take 9:00 to 17:30, so the slot at 17:15 is the last one
                // left white.
                const bool working = workday && (!who || (t >= who->WorkStart && t < who->WorkFinish))
                                     && (who || (t >= QTime(9, 0) && t < QTime(17, 30)));
                const int y = yOf(c, t), y2 = s + 1 == slotCount ? c.Rect.bottom() : yOf(c, t.addSecs(kSlotSeconds));
                if (!working)
                    p.fillRect(QRect(c.Rect.left(), y, c.Rect.width(), y2 - y), offHours);
                p.setPen(s % 4 == 0 ? line : line.lighter(110));
                p.drawLine(c.Rect.left(), y, c.Rect.right(), y);
            }
            p.setPen(line);
            p.drawLine(c.Rect.left(), c.Header.top(), c.Rect.left(), c.Rect.bottom());
            p.fillRect(c.AllDay, head.lighter(104));
            // Headers: the day, and the user under it or over it.
            const bool byUser = m_grouping == TSchedulerGrouping::User;
            // More than seven columns leave little room for each, so the day is written short.
            const QString dayText = c.Day.toString(m_columns.size() > 7 ? QStringLiteral("ddd dd/MM") : QStringLiteral("dddd dd MMMM"));
            QString userText;
            for (const TSchedulerResource& r : m_resources)
                if (sameId(r.Id, c.Resource))
                    userText = r.Name;
            const QRect upper(c.Header.left(), 0, c.Header.width(), kHeaderHeight);
            const QRect lower(c.Header.left(), kHeaderHeight, c.Header.width(), c.Header.height() - kHeaderHeight);
            p.fillRect(c.Header, c.Day == today ? QColor(0xFF, 0xE8, 0xA0) : head);
            p.setPen(line);
            p.drawRect(c.Header.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            if (c.Resource.isEmpty()) {
                p.drawText(c.Header, Qt::AlignCenter, dayText);
            } else {
                p.drawText(upper.adjusted(2, 0, -2, 0), Qt::AlignCenter, byUser ? userText : dayText);
                p.drawText(lower.adjusted(2, 0, -2, 0), Qt::AlignCenter, byUser ? dayText : userText);
            }
        }
        // The time axis.
        const Column& c0 = m_columns.first();
        p.fillRect(QRect(0, 0, kAxisWidth, height()), head);
        p.setPen(Qt::black);
        for (int s = 0; s < slotCount; s += 4) {
            const QTime t = m_dayStart.addSecs(s * kSlotSeconds);
            p.drawText(QRect(0, yOf(c0, t), kAxisWidth - 4, 14), Qt::AlignRight | Qt::AlignTop, t.toString(QStringLiteral("HH:mm")));
        }
    } else if (m_kind == TSchedulerViewKind::Year || m_kind == TSchedulerViewKind::Agenda) {
        for (const Column& c : m_columns) {
            p.setPen(line);
            p.drawRect(c.Rect.adjusted(0, 0, -1, -1));
            if (m_kind == TSchedulerViewKind::Year) {
                if (c.Day.dayOfWeek() > 5)
                    p.fillRect(c.Rect.adjusted(1, 1, -1, -1), offHours);
                p.setPen(Qt::black);
                p.drawText(c.Rect.adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignTop, QString::number(c.Day.day()));
            }
        }
        // Drawn after the cells, so that the headings cover the outlines beneath them.
        for (const auto& [r, text] : m_labels) {
            p.fillRect(r, head);
            p.setPen(Qt::black);
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    } else {
        const QStringList names{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
        for (int d = 0; d < 7; ++d) {
            // The same division as in layOutMonth(); the weekday names stand over their cells only
            // while the two agree.
            const QRect r(d * (width() / 7), 0, width() / 7, kHeaderHeight);
            p.fillRect(r, head);
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignCenter, names.at(d));
        }
        for (const Column& c : m_columns) {
            if (c.Day.month() != m_anchor.month())
                p.fillRect(c.Rect, offHours);
            p.setPen(line);
            p.drawRect(c.Rect.adjusted(0, 0, -1, -1));
            p.fillRect(c.Header, c.Day == today ? QColor(0xFF, 0xE8, 0xA0) : head.lighter(104));
            p.setPen(Qt::black);
            p.drawText(c.Header.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                       c.Day.day() == 1 ? c.Day.toString(QStringLiteral("d MMM")) : QString::number(c.Day.day()));
        }
    }
    // The items.
    for (const Piece& piece : m_pieces) {
        // Pieces come after the grid in each view, and their index is used unchecked, which holds
        // because setItems() lays out again.
        const TSchedulerItem& item = m_items.at(piece.Item);
        const QRect r = piece.Rect;
        const QColor fill = colourOf(item);
        p.setPen(piece.Item == m_selected ? QPen(Qt::black, 2) : QPen(fill.darker(150)));
        p.setBrush(fill);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // The show-time-as bar.
        static const QColor states[] = {Qt::white, QColor(0x90, 0xB0, 0xF0), QColor(0x20, 0x50, 0xC0), QColor(0x80, 0x20, 0x80)};
        // The state is clamped to the four colours, so an unknown value takes the nearest end of
        // the row.
        p.fillRect(QRect(r.left() + 1, r.top() + 1, 4, r.height() - 2), states[qBound(0, item.State, 3)]);
        int x = r.left() + 7;
        if (item.Image >= 0 && item.Image < m_images.size()) {
            p.drawPixmap(x, r.top() + 2, 14, 14, m_images.at(item.Image));
            x += 16;
        }
        p.setPen(Qt::black);
        if (m_kind == TSchedulerViewKind::Year)
            continue; // the mark alone
        const QString time = item.AllDay ? QString()
                             : m_kind == TSchedulerViewKind::Agenda
                                 ? item.Start.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') + item.End.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ')
                                 : item.Start.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ');
        const QRect text(x, r.top() + 1, r.right() - x - 2, r.height() - 2);
        // A short entry keeps its caption on one line, cut with an ellipsis.
        if (text.height() < 2 * p.fontMetrics().height())
            p.drawText(text, Qt::AlignLeft | Qt::AlignTop, p.fontMetrics().elidedText(time + item.Caption, Qt::ElideRight, text.width()));
        else
            p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, time + item.Caption);
    }
    if (m_dragging && !m_ghost.isEmpty()) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_ghost);
    }
}

void TSchedulerView::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    bool bottom = false;
    const int item = itemAt(e->position().toPoint(), &bottom);
    selectItem(item);
    m_dragItem = -1;
    m_dragging = false;
    // Relies on the order of the enum: kinds from Year on can be selected but not dragged.
    if (e->button() != Qt::LeftButton || item < 0 || m_kind >= TSchedulerViewKind::Year)
        return;
    // The owner may refuse changes to an entry; with no such function set, any entry can be
    // dragged.
    if (m_canChange && !m_canChange(item))
        return;
    m_dragItem = item;
    m_resizing = bottom;
    m_pressAt = e->position().toPoint();
    QDateTime at;
    QString resource;
    // How far below its start the entry was grabbed, in whole slots. An entry from 9:00 grabbed at
    // 9:30 gives 1800, and dropped on 11:00 it then starts at 10:30 instead of jumping to the
    // mouse.
    m_grabOffset = slotAt(m_pressAt, &at, &resource) && timeView() && !m_items[item].AllDay
                       ? qMax<qint64>(0, snapped(m_items[item].Start).secsTo(at))
                       : 0;
}

void TSchedulerView::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragItem < 0)
        return;
    const QPoint pos = e->position().toPoint();
    // Under 5 pixels the press still counts as a click, so an unsteady hand does not move an
    // entry. Once passed, the limit no longer applies, even if the mouse returns.
    if (!m_dragging && (pos - m_pressAt).manhattanLength() < 5)
        return;
    m_dragging = true;
    const QRect r = itemRect(m_dragItem);
    // Pulled above the entry's top, the resized rectangle becomes empty and paintEvent() leaves it
    // out.
    m_ghost = m_resizing ? QRect(r.topLeft(), QPoint(r.right(), pos.y())) : r.translated(pos - m_pressAt);
    update();
}

void TSchedulerView::mouseReleaseEvent(QMouseEvent* e)
{
    // The drag is copied and ended first, so the early returns below, or a receiver of itemMoved,
    // cannot leave it half open.
    const int item = m_dragItem;
    const bool dragged = m_dragging;
    m_dragItem = -1;
    m_dragging = false;
    m_ghost = {};
    update();
    if (item < 0 || !dragged)
        return;
    QDateTime at;
    QString resource;
    if (!slotAt(e->position().toPoint(), &at, &resource))
        return;
    const TSchedulerItem& it = m_items.at(item);
    QDateTime start = it.Start, end = it.End;
    if (m_resizing) {
        // The slot under the mouse is included: released on 11:15, the entry ends at 11:30. It
        // keeps at least one slot of length, and the cleared resource means that resizing never
        // changes the person.
        end = qMax(at.addSecs(kSlotSeconds), start.addSecs(kSlotSeconds));
        resource.clear();
    } else if (!timeView() || it.AllDay) {
        // Only the date moves here: an entry on Tuesday at 14:00 dropped on Friday goes three days
        // on and keeps its times.
        const qint64 days = it.Start.date().daysTo(at.date());
        start = it.Start.addDays(days);
        end = it.End.addDays(days);
    } else {
        const qint64 length = it.Start.secsTo(it.End);
        start = at.addSecs(-m_grabOffset);
        end = start.addSecs(length);
    }
    // Dropped where it already was, no signal is sent. A person who is already among the entry's
    // resources counts as no change.
    if (start == it.Start && end == it.End && (resource.isEmpty() || it.Resources.contains(resource, Qt::CaseInsensitive)))
        return;
    emit itemMoved(item, start, end, resource);
}

void TSchedulerView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // In the year view a double click opens the day, even on a mark, since one mark stands for all
    // of that day's entries.
    if (m_kind == TSchedulerViewKind::Year) {
        for (const Column& c : m_columns)
            if (c.Rect.contains(e->position().toPoint()))
                emit dayActivated(c.Day);
        return;
    }
    const int item = itemAt(e->position().toPoint());
    if (item >= 0) {
        emit itemActivated(item);
        return;
    }
    QDateTime at;
    QString resource;
    if (slotAt(e->position().toPoint(), &at, &resource))
        emit slotActivated(at, resource);
}

void TSchedulerView::contextMenuEvent(QContextMenuEvent* e)
{
    // A right click selects before the menu opens.
    const int item = itemAt(e->pos());
    selectItem(item);
    QDateTime at;
    QString resource;
    // The result is ignored on purpose: away from any slot the signal still goes out, with an
    // invalid time and an empty resource for the receiver to check.
    slotAt(e->pos(), &at, &resource);
    emit contextMenuAt(e->globalPos(), item, at, resource);
}

void TSchedulerView::keyPressEvent(QKeyEvent* e)
{
    if (m_kind == TSchedulerViewKind::Agenda && (e->key() == Qt::Key_Right || e->key() == Qt::Key_Left)) {
        setAgendaPage(m_agendaPage + (e->key() == Qt::Key_Right ? 1 : -1));
        return;
    }
    if (m_kind == TSchedulerViewKind::Year && (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp)) {
        setAnchorDate(m_anchor.addYears(e->key() == Qt::Key_PageDown ? 1 : -1));
        return;
    }
    // Days per page key, where 0 means a calendar month. Months go through addMonths(), which
    // keeps to the month's end: the 31st of January leads to the last day of February.
    const int step = m_kind == TSchedulerViewKind::Day ? 1 : m_kind == TSchedulerViewKind::Month ? 0 : 7;
    switch (e->key()) {
    case Qt::Key_PageDown:
        setAnchorDate(step ? m_anchor.addDays(step) : m_anchor.addMonths(1));
        return;
    case Qt::Key_PageUp:
        setAnchorDate(step ? m_anchor.addDays(-step) : m_anchor.addMonths(-1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_selected >= 0)
            emit itemActivated(m_selected);
        return;
    case Qt::Key_Tab:
        if (!m_items.isEmpty()) {
            // From no selection, -1, this reaches the first entry, and after the last it starts
            // over.
            selectItem((m_selected + 1) % int(m_items.size()));
            return;
        }
        break;
    default:
        break;
    }
    // Keys not used here go to the base class, which lets them pass on to the parent.
    QWidget::keyPressEvent(e);
}

} // namespace hlm
