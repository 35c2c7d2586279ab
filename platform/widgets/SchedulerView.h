#pragma once

#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace hlm {

// A person whose appointments the scheduler shows in columns of their own.
struct TSchedulerResource {
    QString Id;
    QString Name;
    QColor Colour;
    QTime WorkStart{9, 0};
    QTime WorkFinish{17, 30};
    int Workdays = 62; // bit 0 Sunday .. bit 6 Saturday
};

// One appointment on screen. An item without resources shows in every
// resource's column.
struct TSchedulerItem {
    QDateTime Start;
    QDateTime End;
    bool AllDay = false;
    QStringList Resources;
    QString Caption;
    QColor Colour;  // invalid: the first resource's colour
    int Image = -1; // index into the scheduler's images
    int State = 2;  // 0 free, 1 tentative, 2 busy, 3 out of office: the bar on the left
};

// Year shows the months' days, marked where they hold entries; Agenda lists
// a week's entries read-only, grouped by user, a few users a page.
enum class TSchedulerViewKind { Day, WorkWeek, Week, Month, Year, Agenda };
enum class TSchedulerGrouping { None, User, Date };

// Where items lie side by side in one column: lane of each item and the number
// of lanes of the cluster it overlaps with.
struct TLane {
    int Lane = 0;
    int Lanes = 1;
};
QList<TLane> LayOutLanes(const QList<QPair<QDateTime, QDateTime>>& spans);

// The first day shown for a view around anchor (weeks start on Monday; a
// month view starts on the Monday on or before the 1st) and the number of days.
QPair<QDate, int> SchedulerPeriod(TSchedulerViewKind kind, const QDate& anchor);

// The diary's painted day, week and month views: users as columns (grouped by
// date or by user, or all in one), 15-minute slots from the earliest working
// start to 20:00, an all-day band on top, drag to move (also to another user's
// column) and to resize by the lower edge.
class TSchedulerView : public QWidget {
    Q_OBJECT
public:
    explicit TSchedulerView(QWidget* parent = nullptr);

    void setResources(const QList<TSchedulerResource>& resources);
    const QList<TSchedulerResource>& resources() const { return m_resources; }
    void setItems(const QList<TSchedulerItem>& items);
    const QList<TSchedulerItem>& items() const { return m_items; }
    void setImages(const QList<QPixmap>& images);
    void setView(TSchedulerViewKind kind);
    TSchedulerViewKind view() const { return m_kind; }
    void setGrouping(TSchedulerGrouping grouping);
    TSchedulerGrouping grouping() const { return m_grouping; }
    void setAnchorDate(const QDate& anchor);
    // The agenda's users a page, and the page shown (from 0).
    void setAgendaUsersPerPage(int users);
    void setAgendaPage(int page);
    int agendaPage() const { return m_agendaPage; }
    int agendaPages() const;
    QDate anchorDate() const { return m_anchor; }
    QDate firstDate() const;
    QDate lastDate() const;

    // Asked before an item is dragged or resized; false leaves it in place.
    void setCanChange(std::function<bool(int item)> canChange) { m_canChange = std::move(canChange); }

    int selectedItem() const { return m_selected; }
    void selectItem(int item);
    // Where an item is painted (its first piece); empty when not shown.
    QRect itemRect(int item) const;
    // The slot under a point: its start and the resource of its column.
    bool slotAt(const QPoint& pos, QDateTime* start, QString* resource) const;
    // The centre of the slot of a time in a resource's column (for tests and
    // keyboard moves); an invalid point when not shown.
    QPoint pointOf(const QDateTime& at, const QString& resource) const;

signals:
    void periodChanged(const QDate& first, const QDate& last);
    void selectionChanged(int item);
    void itemMoved(int item, const QDateTime& start, const QDateTime& end, const QString& resource);
    void itemActivated(int item);
    // A day double-clicked in the year view.
    void dayActivated(const QDate& day);
    void slotActivated(const QDateTime& start, const QString& resource);
    void contextMenuAt(const QPoint& globalPos, int item, const QDateTime& slot, const QString& resource);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Column {
        QDate Day;
        QString Resource; // empty: everyone
        QRect Rect;       // the time area
        QRect AllDay;
        QRect Header;
    };
    struct Piece {
        int Item;
        QRect Rect;
    };
    void layOut();
    void layOutMonth();
    void layOutYear();
    void layOutAgenda();
    bool timeView() const { return m_kind <= TSchedulerViewKind::Week; }
    bool inColumn(const TSchedulerItem& item, const Column& c) const;
    bool forResource(const TSchedulerItem& item, const QString& resource) const;
    // The items that show on each day of the period, by day index.
    QList<QList<int>> itemsByDay(const QDate& first, int days) const;
    int itemAt(const QPoint& pos, bool* nearBottom = nullptr) const;
    QDateTime timeAt(const Column& c, int y) const;
    int yOf(const Column& c, const QTime& t) const;
    QColor colourOf(const TSchedulerItem& item) const;

    QList<TSchedulerResource> m_resources;
    QList<TSchedulerItem> m_items;
    QList<QPixmap> m_images;
    TSchedulerViewKind m_kind = TSchedulerViewKind::Day;
    TSchedulerGrouping m_grouping = TSchedulerGrouping::Date;
    QDate m_anchor;
    std::function<bool(int)> m_canChange;
    int m_selected = -1;
    QTime m_dayStart{8, 0};
    QTime m_dayEnd{20, 0};
    int m_agendaUsers = 4;
    int m_agendaPage = 0;
    QList<QPair<QRect, QString>> m_labels; // the agenda's and year's own captions

    QList<Column> m_columns;
    QList<Piece> m_pieces;
    QRect m_groupHeader; // names above the day headers when grouped
    QRect m_timeAxis;

    // A drag under way.
    int m_dragItem = -1;
    bool m_resizing = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    qint64 m_grabOffset = 0; // seconds from the item's start to the slot grabbed
    QRect m_ghost;
};

} // namespace hlm
