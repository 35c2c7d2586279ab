/*
 * Shows one diary day in a scheduler and lets the user settle on the start of a viewing. Slot
 * clicks, slot activation and edits to the day or time box lead to Choose, which stores
 * NewViewingDateTime, copies it into the boxes and enables Select. showDay loads the scheduler for
 * the day in edDay. m_setting is true while code changes the boxes, so that their signals are not
 * taken for a choice by the user.
 */
#include "sales/viewings/HLMDummyFrm.h"

#include "platform/widgets/SchedulerView.h"
#include "sales/viewings/DiaryPeriodItems.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace hlm::viewings {

THLMDummyForm::THLMDummyForm(QWidget* owner, QSqlDatabase& db, const QList<TSchedulerResource>& users,
                             const QList<QPixmap>& images, const QDate& day)
    : QDialog(owner), m_db(db)
{
    setObjectName(QStringLiteral("HLMDummyForm"));
    setWindowTitle(QStringLiteral("Viewing Date Selector"));
    setWindowState(windowState() | Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Please select the date/time of the viewing to be added by double clicking "
                                           "on the applicable time slot or by clicking on a time slot and clicking the "
                                           "select button below"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    Scheduler = new TSchedulerView(this);
    Scheduler->setObjectName(QStringLiteral("Scheduler"));
    // Every day is a working day, until 20:00; entries of no user show for all.
    QList<TSchedulerResource> columns = users;
    // Works on a copy, so the caller's list keeps its own hours.
    for (TSchedulerResource& r : columns) {
        r.Workdays = 127;
        r.WorkFinish = QTime(20, 0);
    }
    Scheduler->setResources(columns);
    Scheduler->setImages(images);
    Scheduler->setView(TSchedulerViewKind::Day);
    Scheduler->setGrouping(TSchedulerGrouping::Date);
    Scheduler->setCanChange([](int) { return false; });
    // Lets eventFilter see a mouse press before the scheduler handles it.
    Scheduler->installEventFilter(this);
    layout->addWidget(Scheduler, 1);

    auto* bar = new QHBoxLayout;
    edDay = new QDateEdit(this);
    edDay->setCalendarPopup(true);
    edDay->setDisplayFormat(QStringLiteral("ddd dd/MM/yyyy"));
    edTime = new QTimeEdit(this);
    edTime->setDisplayFormat(QStringLiteral("hh:mm"));
    auto* dayLabel = new QLabel(QStringLiteral("&Day"), this);
    dayLabel->setBuddy(edDay);
    auto* timeLabel = new QLabel(QStringLiteral("&Time"), this);
    timeLabel->setBuddy(edTime);
    btnSelect = new QPushButton(QStringLiteral("&Select"), this);
    // Stays disabled until Choose has stored a valid time.
    btnSelect->setEnabled(false);
    btnSelect->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    bar->addWidget(dayLabel);
    bar->addWidget(edDay);
    bar->addWidget(timeLabel);
    bar->addWidget(edTime);
    bar->addStretch();
    bar->addWidget(btnSelect);
    bar->addWidget(cancel);
    layout->addLayout(bar);

    // A new day is always loaded, but it alters the choice only if there is one: with 10 March
    // 14:30 chosen, moving to 11 March gives 11 March 14:30. Before that, changing the day is mere
    // browsing.
    connect(edDay, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        showDay(d);
        if (!m_setting && NewViewingDateTime.isValid())
            Choose(QDateTime(d, edTime->time()));
    });
    // Unlike a new day, a new time counts as a choice at once, on the day shown.
    connect(edTime, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        if (!m_setting)
            Choose(QDateTime(edDay->date(), t));
    });
    connect(btnSelect, &QPushButton::clicked, this, [this] {
        if (NewViewingDateTime.isValid())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Scheduler, &TSchedulerView::slotActivated, this, [this](const QDateTime& start, const QString&) {
        Choose(start);
        accept();
    });
    // Entries cannot be edited here: the attempt takes the last choice.
    connect(Scheduler, &TSchedulerView::itemActivated, this, [this](int) { accept(); });
    // Follows the scheduler when it moves to another day by itself. The comparison stops the two
    // from setting each other in turn, and m_setting keeps the move from changing the choice.
    connect(Scheduler, &TSchedulerView::periodChanged, this, [this](const QDate& first, const QDate&) {
        if (edDay->date() != first) {
            m_setting = true;
            edDay->setDate(first);
            m_setting = false;
        }
    });
    // The opening day and 12:00 are only suggestions, so they are set under the guard and
    // NewViewingDateTime stays invalid.
    m_setting = true;
    edDay->setDate(day);
    edTime->setTime(QTime(12, 0));
    m_setting = false;
    // QDateEdit signals only a changed date, so the day is loaded here in case it equals the box's
    // initial one.
    showDay(day);
}

void THLMDummyForm::showDay(const QDate& day)
{
    Scheduler->setAnchorDate(day);
    Scheduler->setItems(DiaryPeriodItems(m_db, day, day));
}

// An invalid start is ignored and the earlier choice stays. A start on another day also reloads
// the scheduler, through dateChanged.
void THLMDummyForm::Choose(const QDateTime& start)
{
    if (!start.isValid())
        return;
    NewViewingDateTime = start;
    m_setting = true;
    edDay->setDate(start.date());
    edTime->setTime(start.time());
    m_setting = false;
    btnSelect->setEnabled(true);
}

// A press on a slot chooses it without closing the dialog. The event then goes to the base class,
// so the scheduler still gets the press; presses outside a slot choose nothing.
bool THLMDummyForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Scheduler && event->type() == QEvent::MouseButtonPress) {
        QDateTime start;
        QString resource;
        if (Scheduler->slotAt(static_cast<QMouseEvent*>(event)->position().toPoint(), &start, &resource))
            Choose(start);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace hlm::viewings
