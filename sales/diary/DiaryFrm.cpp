/*
 * Runs the diary window: it loads the entries of the visible period, shows them in the scheduler
 * and writes the user's changes to the database. A period change leads to
 * cxDateNavigator1PeriodChanged, which fills m_entries, and then to showLoaded, which expands
 * series into m_shown. The scheduler's item numbers index m_shown, and each occurrence there
 * points by Row into m_entries, so the three must be replaced together. Edits, moves and deletions
 * go through write(), which commits one unit, tells of conflicts and reloads. The change hub also
 * triggers reloads for data saved elsewhere, and without HWDataModule nothing is loaded.
 */
#include "sales/diary/DiaryFrm.h"

#include "applicants/api/ApplicantWindows.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/system/Clock.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/WaitCursor.h"
#include "property/api/PropertyWindows.h"
#include "sales/diary/DiaryEventDlg.h"
#include "sales/diary/DiaryRules.h"
#include "shell/common/HWColour.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "sales/diary/ToDoStore.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/HWMisc.h"

#include "sales/diary/BankHolidays.h"

#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTimer>
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm::diary {

namespace {


bool showAllUsers()
{
    // Without a data module there is no session, and the answer is false.
    return HWDataModule && HWDataModule->Session.ShowAllDiaryUsers;
}


} // namespace

QString DiaryUserGUID()
{
    return HWDataModule ? HWDataModule->Session.UserGUID : QString();
}

QSqlDatabase& DiaryDatabase()
{
    // HWDataModule must exist here, as a reference cannot say "no database". The methods that load
    // users, holidays and entries return before this call when it is null.
    return HWDataModule->dbHollowmere();
}

QList<QPixmap> DiaryImages()
{
    struct Kind {
        QChar letter;
        QColor colour;
    };
    const Kind kinds[] = {{'V', QColor(0x2E, 0x7D, 0x32)}, {'L', QColor(0xC6, 0x28, 0x28)}, {'S', QColor(0x15, 0x65, 0xC0)},
                          {'C', QColor(0x6A, 0x1B, 0x9A)}, {'A', QColor(0x60, 0x60, 0x60)}};
    QList<QPixmap> images;
    // Each picture is drawn in code: a disc in the kind's colour on a transparent 16 by 16 ground,
    // with its letter in white. Disc and text are placed by fixed pixels, so a change of size has
    // to be made in every one of these numbers.
    for (const Kind& k : kinds) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(k.colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, 15, 15);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(k.letter));
        images << pm;
    }
    return images;
}

// Builds the toolbar, menus, navigator, scheduler and to-do panel, connects them and then loads.
// The order counts: the connections and the change subscription come before the first
// setAnchorDate near the end, so that a period change raised there finds its handler.
TDiaryForm::TDiaryForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TDiaryForm"));
    setWindowTitle(QStringLiteral("Diary"));
    AnchorDate = LastStartDate = LastFinishDate = ServerNow().date();

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DiaryBar"));
    auto* views = new QActionGroup(this);
    auto view = [&](const QString& name, const QString& caption, TSchedulerViewKind kind) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        views->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind] { switchView(kind); });
        return a;
    };
    aDay = view(QStringLiteral("aDay"), QStringLiteral("Day"), TSchedulerViewKind::Day);
    aWorkWeek = view(QStringLiteral("aWorkWeek"), QStringLiteral("Work Week"), TSchedulerViewKind::WorkWeek);
    aWeek = view(QStringLiteral("aWeek"), QStringLiteral("Week"), TSchedulerViewKind::Week);
    aMonth = view(QStringLiteral("aMonth"), QStringLiteral("Month"), TSchedulerViewKind::Month);
    aYear = view(QStringLiteral("aYear"), QStringLiteral("Year"), TSchedulerViewKind::Year);
    aAgenda = view(QStringLiteral("aAgenda"), QStringLiteral("Agenda"), TSchedulerViewKind::Agenda);
    aDay->setChecked(true);
    bar->addSeparator();
    auto* groupMenu = new QMenu(QStringLiteral("Group By"), this);
    auto* groups = new QActionGroup(this);
    auto group = [&](const QString& name, const QString& caption, TSchedulerGrouping g) {
        QAction* a = groupMenu->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        groups->addAction(a);
        // m_scheduler is created further down. The handler captures this and reads the member when
        // the action is triggered, so making the menu first does no harm.
        connect(a, &QAction::triggered, this, [this, g] { m_scheduler->setGrouping(g); });
        return a;
    };
    aGroupNone = group(QStringLiteral("aGroupNone"), QStringLiteral("None"), TSchedulerGrouping::None);
    aGroupUser = group(QStringLiteral("aGroupUser"), QStringLiteral("User"), TSchedulerGrouping::User);
    aGroupDate = group(QStringLiteral("aGroupDate"), QStringLiteral("Date"), TSchedulerGrouping::Date);
    // setChecked does not emit triggered, so this sets the mark only and does not call
    // setGrouping.
    aGroupDate->setChecked(true);
    QAction* groupBy = bar->addAction(QStringLiteral("Group By"));
    groupBy->setMenu(groupMenu);
    aVisibleUsers = bar->addAction(QStringLiteral("Visible Users"));
    aVisibleUsers->setObjectName(QStringLiteral("aVisibleUsers"));
    connect(aVisibleUsers, &QAction::triggered, this, [this] { ChooseVisibleUsers(); });
    bar->addSeparator();
    auto command = [&](const QString& name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        // The action is added to the form itself, so its shortcut works even when it is not on the
        // toolbar, as with aDelete.
        addAction(a);
        return a;
    };
    aNewEntry = command(QStringLiteral("aNewEntry"), QStringLiteral("New Appointment"));
    aNewAllDay = command(QStringLiteral("aNewAllDay"), QStringLiteral("New All Day Event"));
    aNewRecurring = command(QStringLiteral("aNewRecurring"), QStringLiteral("New Recurring Appointment"));
    aToday = command(QStringLiteral("aToday"), QStringLiteral("Today"));
    aProperty = command(QStringLiteral("aProperty"), QStringLiteral("Property"));
    aApplicant = command(QStringLiteral("aApplicant"), QStringLiteral("Applicant"));
    aDelete = command(QStringLiteral("aDelete"), QStringLiteral("Delete"));
    aDelete->setShortcut(QKeySequence::Delete);
    // The Delete key acts only while the focus is in the diary or one of its children, so it does
    // not remove an appointment while the user works in another window.
    aDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QAction* a : {aNewEntry, aToday, aProperty, aApplicant})
        bar->addAction(a);
    bar->addSeparator();
    auto* printMenu = new QMenu(QStringLiteral("Print"), this);
    auto print = [&](const QString& name, const QString& caption, std::function<void()> run) {
        QAction* a = printMenu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    aPrintDay = print(QStringLiteral("aPrintDay"), QStringLiteral("Day"), [this] { PrintDiary(TDiaryPrintStyle::Day); });
    aPrintWorkWeek = print(QStringLiteral("aPrintWorkWeek"), QStringLiteral("Working Week"),
                           [this] { PrintDiary(TDiaryPrintStyle::WorkingWeek); });
    aPrintWeek = print(QStringLiteral("aPrintWeek"), QStringLiteral("Week"), [this] { PrintDiary(TDiaryPrintStyle::Week); });
    aPrintMonth = print(QStringLiteral("aPrintMonth"), QStringLiteral("Month"), [this] { PrintDiary(TDiaryPrintStyle::Month); });
    aPrintYear = print(QStringLiteral("aPrintYear"), QStringLiteral("Year"), [this] { PrintDiary(TDiaryPrintStyle::Year); });
    aPrintList = print(QStringLiteral("aPrintList"), QStringLiteral("List"), [this] { PrintDiary(TDiaryPrintStyle::List); });
    aPrintDetails = print(QStringLiteral("aPrintDetails"), QStringLiteral("Details"),
                          [this] { PrintDiary(TDiaryPrintStyle::Details); });
    aPrintToDo = print(QStringLiteral("aPrintToDo"), QStringLiteral("To Do List"), [this] { PrintToDo(); });
    QAction* printBy = bar->addAction(QStringLiteral("Print"));
    printBy->setObjectName(QStringLiteral("aPrint"));
    printBy->setMenu(printMenu);
    auto* calendarMenu = new QMenu(QStringLiteral("Calendar File"), this);
    aExportCalendar = calendarMenu->addAction(QStringLiteral("Export to Calendar File"));
    aExportCalendar->setObjectName(QStringLiteral("aExportCalendar"));
    connect(aExportCalendar, &QAction::triggered, this, &TDiaryForm::ExportToCalendarFile);
    aImportCalendar = calendarMenu->addAction(QStringLiteral("Import from Calendar File"));
    aImportCalendar->setObjectName(QStringLiteral("aImportCalendar"));
    connect(aImportCalendar, &QAction::triggered, this, &TDiaryForm::ImportFromCalendarFile);
    QAction* calendarFile = bar->addAction(QStringLiteral("Calendar File"));
    calendarFile->setObjectName(QStringLiteral("aCalendarFile"));
    calendarFile->setMenu(calendarMenu);
    // The menu buttons open their menu at a click.
    for (QAction* a : {groupBy, printBy, calendarFile})
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            button->setPopupMode(QToolButton::InstantPopup);

    m_navigator = new QCalendarWidget(this);
    m_navigator->setObjectName(QStringLiteral("cxDateNavigator1"));
    m_navigator->setFirstDayOfWeek(Qt::Monday);
    m_navigator->setGridVisible(false);
    m_navigator->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_navigator->setMaximumWidth(260);
    m_scheduler = new TSchedulerView(this);
    m_scheduler->setImages(DiaryImages());
    m_scheduler->setCanChange([this](int item) { return canChange(item); });

    auto* body = new QHBoxLayout;
    auto* side = new QVBoxLayout;
    side->addWidget(m_navigator);
    m_toDo = new TToDoPanel(this);
    m_toDo->setMaximumWidth(260);
    side->addWidget(m_toDo, 1);
    body->addLayout(side);
    body->addWidget(m_scheduler, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(bar);
    layout->addLayout(body, 1);

    // A click sets the day for the to-do list and moves the scheduler. In the Week view AnchorDate
    // stays behind on purpose of switchView, which returns to it when the user leaves that view.
    connect(m_navigator, &QCalendarWidget::clicked, this, [this](const QDate& day) {
        LastStartDate = LastFinishDate = day;
        if (m_scheduler->view() != TSchedulerViewKind::Week)
            AnchorDate = day;
        m_scheduler->setAnchorDate(day);
        FilterToDoTable();
    });
    connect(m_scheduler, &TSchedulerView::periodChanged, this, [this](const QDate& first, const QDate& last) {
        // The navigator and the view actions follow the view, however it moved.
        m_navigator->setSelectedDate(m_scheduler->anchorDate());
        const TSchedulerViewKind kind = m_scheduler->view();
        // The list is indexed by the number of the view kind, so it must follow the order of
        // TSchedulerViewKind; a new kind needs its action at the same place. Neither
        // setSelectedDate above nor setChecked emits the signals handled as user input (clicked,
        // triggered), so following the view does not start another switch.
        const QList<QAction*> views{aDay, aWorkWeek, aWeek, aMonth, aYear, aAgenda};
        views.at(int(kind))->setChecked(true);
        cxDateNavigator1PeriodChanged(first, last);
    });
    // Turning a page in the navigator loads no entries, but the holidays are marked only around
    // the month shown and must be worked out again.
    connect(m_navigator, &QCalendarWidget::currentPageChanged, this, [this] { markHolidays(); });
    connect(m_scheduler, &TSchedulerView::itemMoved, this, &TDiaryForm::MoveItem);
    connect(m_scheduler, &TSchedulerView::itemActivated, this, &TDiaryForm::EditItem);
    connect(m_scheduler, &TSchedulerView::dayActivated, this, [this](const QDate& day) {
        LastStartDate = LastFinishDate = day;
        switchView(TSchedulerViewKind::Day);
    });
    connect(m_scheduler, &TSchedulerView::slotActivated, this,
            [this](const QDateTime& at, const QString& resource) { newEntry(at, resource, false, false); });
    connect(m_scheduler, &TSchedulerView::selectionChanged, this, &TDiaryForm::updateActions);
    connect(m_scheduler, &TSchedulerView::contextMenuAt, this,
            [this](const QPoint& pos, int item, const QDateTime& slot, const QString& resource) {
                QMenu menu(this);
                // A negative item means the menu was opened on empty space, so Open and Delete are
                // left out.
                if (item >= 0) {
                    menu.addAction(QStringLiteral("Open"), this, [this, item] { EditItem(item); });
                    menu.addAction(aDelete);
                    menu.addSeparator();
                }
                // Without a valid slot under the mouse, a new entry starts at 09:00 on the
                // scheduler's anchor day.
                const QDateTime at = slot.isValid() ? slot : QDateTime(m_scheduler->anchorDate(), QTime(9, 0));
                menu.addAction(QStringLiteral("New Appointment"), this, [=, this] { newEntry(at, resource, false, false); });
                menu.addAction(QStringLiteral("New All Day Event"), this, [=, this] { newEntry(at, resource, true, false); });
                menu.addAction(QStringLiteral("New Recurring Appointment"), this,
                               [=, this] { newEntry(at, resource, false, true); });
                menu.addSeparator();
                menu.addAction(aToday);
                menu.addAction(QStringLiteral("Go to This Day"), this, [this, at] {
                    m_scheduler->setView(TSchedulerViewKind::Day);
                    aDay->setChecked(true);
                    m_scheduler->setAnchorDate(at.date());
                });
                menu.exec(pos);
            });
    // The commands have no clicked slot to start from, so they use 09:00 on the anchor day and the
    // signed-in user. The handlers below copy this lambda, since the local variable is gone once
    // the constructor ends.
    auto slotOrNow = [this] { return QDateTime(m_scheduler->anchorDate(), QTime(9, 0)); };
    connect(aNewEntry, &QAction::triggered, this, [=, this] { newEntry(slotOrNow(), DiaryUserGUID(), false, false); });
    connect(aNewAllDay, &QAction::triggered, this, [=, this] { newEntry(slotOrNow(), DiaryUserGUID(), true, false); });
    connect(aNewRecurring, &QAction::triggered, this, [=, this] { newEntry(slotOrNow(), DiaryUserGUID(), false, true); });
    connect(aToday, &QAction::triggered, this, [this] {
        m_scheduler->setAnchorDate(ServerNow().date());
        m_navigator->setSelectedDate(ServerNow().date());
    });
    connect(aDelete, &QAction::triggered, this, [this] { DeleteItem(m_scheduler->selectedItem()); });
    connect(aProperty, &QAction::triggered, this, [this] { openRecord(true); });
    connect(aApplicant, &QAction::triggered, this, [this] { openRecord(false); });
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TDiaryForm::updateActions);

    // Saved elsewhere (another window, another program through the branch
    // exchange) or here: the diary shows what is stored.
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) {
        // The users come first: a change to them sets ForceRefresh, so the next test reloads the
        // entries even if the Diary table was not touched. ReLoadDiary clears the flag again.
        if (changes.touches(QStringLiteral("Users"))) {
            loadUsers();
            ForceRefresh = true;
        }
        if (changes.touches(QStringLiteral("Diary")) || ForceRefresh)
            ReLoadDiary();
        if (changes.touches(QStringLiteral("Admin")))
            markHolidays();
        if (changes.touches(QStringLiteral("ToDo")))
            FilterToDoTable();
    });
    // The first load happens from here: the form's handlers are in place, so a period change
    // raised by the scheduler reads the entries.
    m_scheduler->setAnchorDate(AnchorDate);
    m_navigator->setSelectedDate(AnchorDate);
    markHolidays();
    loadUsers();
    updateActions();

    // The reminders: a look once a minute.
    m_reminderTimer = new QTimer(this);
    m_reminderTimer->setInterval(60 * 1000);
    connect(m_reminderTimer, &QTimer::timeout, this, &TDiaryForm::ShowDueReminders);
    // Without a data module there is nothing to remind of, and the timer stays stopped.
    if (HWDataModule)
        m_reminderTimer->start();
}

// Fills m_users with the people who have ShowInDiary set, in name order, and passes them on
// through showUsers. Null work times or workdays keep the defaults of TSchedulerResource.
void TDiaryForm::loadUsers()
{
    m_users.clear();
    if (!HWDataModule)
        return;
    const QString me = DiaryUserGUID();
    QSqlQuery q = sql::exec(DiaryDatabase(), QStringLiteral("SELECT \"GUID\", UserName, DiaryColor, WorkStart, WorkFinish, Workdays "
                                                       "FROM Users WHERE ShowInDiary = ? ORDER BY UserName"),
                            {true});
    while (q.next()) {
        TSchedulerResource r;
        r.Id = q.value(0).toString();
        // Unless the session shows all diary users, only the signed-in user's row is kept. GUIDs
        // are compared without regard to case, here and in the other user comparisons of this
        // form.
        if (!showAllUsers() && r.Id.compare(me, Qt::CaseInsensitive) != 0)
            continue;
        r.Name = q.value(1).toString();
        const qint64 colour = q.value(2).toLongLong();
        // An invalid QColor leaves the user without a colour of their own. Other numbers are
        // TColor values, which hold blue above red, so they need converting before QColor can use
        // them.
        r.Colour = colour == 536870912 || q.value(2).isNull() ? QColor() : LightenColour(ColorFromTColor(colour), 40);
        if (!q.value(3).isNull())
            r.WorkStart = VariantToTime(q.value(3));
        if (!q.value(4).isNull())
            r.WorkFinish = VariantToTime(q.value(4));
        if (!q.value(5).isNull())
            r.Workdays = q.value(5).toInt();
        m_users << r;
    }
    showUsers();
}

void TDiaryForm::showUsers()
{
    // m_users keeps the hidden people too, because the entry dialog and the choice of visible
    // users are built from it; only the scheduler gets the shorter list.
    QList<TSchedulerResource> shown;
    for (const TSchedulerResource& r : m_users)
        if (!m_hiddenUsers.contains(r.Id, Qt::CaseInsensitive))
            shown << r;
    m_scheduler->setResources(shown);
}

// Returns true only if the choice really changed; Cancel and an unchanged choice both give false
// and refresh nothing.
bool TDiaryForm::ChooseVisibleUsers()
{
    QDialog dlg(frameWindow());
    dlg.setObjectName(QStringLiteral("VisibleUsersDlg"));
    dlg.setWindowTitle(QStringLiteral("Visible Users"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("lstVisibleUsers"));
    const QString me = DiaryUserGUID();
    for (const TSchedulerResource& r : m_users) {
        auto* item = new QListWidgetItem(r.Name, list);
        item->setData(Qt::UserRole, r.Id);
        const bool own = r.Id.compare(me, Qt::CaseInsensitive) == 0;
        // The user's own row cannot be unticked: it is not checkable and is always set to checked,
        // so it never reaches the hidden list.
        item->setFlags(own ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(own || !m_hiddenUsers.contains(r.Id, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    QStringList hidden;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() != Qt::Checked)
            hidden << list->item(i)->data(Qt::UserRole).toString();
    // Both lists were collected in the order of m_users, so a plain comparison is enough to see
    // that nothing changed. At worst a different order costs one needless refresh.
    if (hidden == m_hiddenUsers)
        return false;
    m_hiddenUsers = hidden;
    ResourceViewChanged = true;
    showUsers();
    FilterToDoTable();
    return true;
}

// Reads the visible period again even though its dates are the same. ForceRefresh gets past the
// early return in cxDateNavigator1PeriodChanged and has to be cleared afterwards, or every later
// period signal would query the database again.
void TDiaryForm::ReLoadDiary()
{
    TWaitCursor wait;
    ForceRefresh = true;
    cxDateNavigator1PeriodChanged(m_scheduler->firstDate(), m_scheduler->lastDate());
    ForceRefresh = false;
}

void TDiaryForm::FilterToDoTable()
{
    // The list follows LastStartDate, the day last picked, and not the scheduler's whole period.
    if (HWDataModule && m_toDo)
        m_toDo->Filter(LastStartDate, DiaryUserGUID());
}

// Bank holidays coloured in the navigator, for the months it shows.
void TDiaryForm::markHolidays()
{
    if (!HWDataModule || !m_navigator)
        return;
    // The navigator also shows days of the neighbouring months, so the range covers three months:
    // with May shown, it runs from 1 April to 30 June (1 July less one day).
    const QDate month(m_navigator->yearShown(), m_navigator->monthShown(), 1);
    m_holidays = HolidaysBetween(month.addMonths(-1), month.addMonths(2).addDays(-1), LoadHolidayOverrides(DiaryDatabase()));
    // A null date clears all formats set before. Without this, the marks of earlier months, and of
    // holidays since removed, would stay.
    m_navigator->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat marked;
    marked.setForeground(QColor(0xC0, 0x00, 0x00));
    marked.setFontWeight(QFont::Bold);
    for (const THoliday& h : m_holidays) {
        marked.setToolTip(h.Name);
        m_navigator->setDateTextFormat(h.Date, marked);
    }
}

// Loads the period unless it is already held. The scheduler may report the same dates repeatedly,
// and only a changed period or ForceRefresh is worth a query.
void TDiaryForm::cxDateNavigator1PeriodChanged(const QDate& first, const QDate& last)
{
    if (m_loaded && !ForceRefresh && first == m_loadedFirst && last == m_loadedLast)
        return;
    if (!HWDataModule)
        return;
    // last is a day that is shown, while the load ends at a moment, so a day is added: 3 to 9
    // March is read from 3 March 00:00 to 10 March 00:00. The period is noted as loaded only after
    // this call returns, so a load that throws is not taken for a finished one.
    m_entries = LoadPeriod(DiaryDatabase(), QDateTime(first, QTime(0, 0)), QDateTime(last.addDays(1), QTime(0, 0)));
    m_loadedFirst = first;
    m_loadedLast = last;
    m_loaded = true;
    ++m_loads;
    DiaryLastUpdated = ServerNow();
    showLoaded();
}

// Turns the loaded rows into scheduler items without a query. One row of a series can give several
// occurrences, or none in this period, so positions in m_entries and m_shown differ.
void TDiaryForm::showLoaded()
{
    const QDateTime from(m_loadedFirst, QTime(0, 0)), to(m_loadedLast.addDays(1), QTime(0, 0));
    m_shown = ExpandPeriod(CalendarRows(m_entries), from, to);
    const QList<QPair<QString, QColor>> labels = DiaryLabels();
    QList<TSchedulerItem> items;
    items.reserve(m_shown.size());
    // Exactly one item is added per occurrence, in the same order. The item numbers the scheduler
    // reports back are used as indexes into m_shown, so skipping or sorting here would make a
    // click open the wrong appointment.
    for (const TOccurrence& o : m_shown) {
        const TDiaryEntry& e = m_entries.at(o.Row);
        TSchedulerItem item;
        item.Start = o.Start;
        item.End = o.End;
        item.AllDay = e.AllDay();
        item.Resources = e.Resources;
        item.Caption = e.Subject + (e.Location.isEmpty() ? QString() : QStringLiteral(" (") + e.Location + QLatin1Char(')'));
        // Colour 0, the first label, and numbers beyond the label list leave the item without a
        // colour of its own.
        if (e.Colour > 0 && e.Colour < labels.size())
            item.Colour = labels.at(e.Colour).second;
        item.Image = KindImage(e.AppointType);
        item.State = e.State;
        items << item;
    }
    m_scheduler->setItems(items);
    updateActions();
}

void TDiaryForm::updateActions()
{
    const int item = m_scheduler->selectedItem();
    // The selection may be absent or no longer fit a list that has just been replaced, so the
    // index is checked before it is followed to its row; e is null when there is none.
    const TDiaryEntry* e = item >= 0 && item < m_shown.size() ? &m_entries.at(m_shown.at(item).Row) : nullptr;
    const ModuleRegistry& registry = ModuleRegistry::instance();
    // The action needs both an appointment linked to a property and a module that can open the
    // window. The hint names the missing window first, as selecting another appointment would not
    // help then. The applicant action below works the same way.
    EnableAction(aProperty, m_loaded && e && !e->HouseGUID.isEmpty() && registry.has<TPropertyWindowRequest>(),
                 !registry.has<TPropertyWindowRequest>() ? WaitsForItsWindow()
                                                         : QStringLiteral("Select an appointment of a property"));
    EnableAction(aApplicant, m_loaded && e && !e->ProspGUID.isEmpty() && registry.has<TApplicantsRequest>(),
                 !registry.has<TApplicantsRequest>() ? WaitsForItsWindow()
                                                     : QStringLiteral("Select an appointment of an applicant"));
    EnableAction(aDelete, e != nullptr, QStringLiteral("Select an appointment"));
    const bool users = m_loaded && !m_users.isEmpty();
    for (QAction* a : {aGroupNone, aGroupUser, aGroupDate, aVisibleUsers})
        EnableAction(a, users, QStringLiteral("Waits for the diary's users"));
}

QWidget* TDiaryForm::frameWindow() const
{
    // Dialogs belong to the diary while it is visible. When it is hidden, as when another window
    // uses it to make an entry, they belong to its parent, which may be null.
    return isVisible() ? const_cast<TDiaryForm*>(this) : parentWidget();
}

// Tells whether the entry behind an item may be changed, and shows the refusal itself, so callers
// simply stop on false. EditItem and DeleteItem ask here directly; for moves the scheduler holds
// it as its setCanChange callback, and MoveItem does not ask again.
bool TDiaryForm::canChange(int item)
{
    if (item < 0 || item >= m_shown.size())
        return false;
    const TDiaryEntry& e = m_entries.at(m_shown.at(item).Row);
    const IFrame* frame = FrameOf(this);
    const QString refusal =
        EditRefusal(e, frame && frame->viewingsWindowOpen(), frame && frame->propertyWindowOpen(e.HouseGUID));
    if (!refusal.isEmpty()) {
        ShowMessageDlg(frameWindow(), refusal, mtWarning, {mbOK});
        return false;
    }
    return true;
}

void TDiaryForm::switchView(TSchedulerViewKind kind)
{
    // AnchorDate catches up with the last picked day only when neither the old nor the new view is
    // Week. For example, after picking 5 March in Day, changing to Week and clicking 20 March
    // there, a change to Month goes back to 5 March.
    if (kind != TSchedulerViewKind::Week && m_scheduler->view() != TSchedulerViewKind::Week)
        AnchorDate = LastStartDate;
    m_scheduler->setView(kind);
    m_scheduler->setAnchorDate(AnchorDate);
}

// Stores a drag in the scheduler once the user confirms it. A "No" writes nothing and leaves the
// stored entry as it was.
void TDiaryForm::MoveItem(int item, const QDateTime& start, const QDateTime& end, const QString& resource)
{
    if (item < 0 || item >= m_shown.size())
        return;
    if (ShowMessageDlg(frameWindow(), QStringLiteral("Are you sure that you want to move this appointment?"),
                       mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Occurrence and entry are copied, because write() ends with a reload that replaces both
    // m_shown and m_entries.
    const TOccurrence o = m_shown.at(item);
    TDiaryEntry entry = m_entries.at(o.Row);
    // The move starts with the entry's own users, so a drop in the column of someone already among
    // them, or with no resource, changes only the times.
    TEntryMove move{start, end, entry.Resources};
    // Dropped in another user's column: the entry moves from the user whose
    // column it left to that one, the first user keeping first place.
    if (!resource.isEmpty() && !entry.Resources.contains(resource, Qt::CaseInsensitive)) {
        if (move.Resources.isEmpty())
            move.Resources = {resource};
        else
            move.Resources[0] = resource;
    }
    AmEditing = true;
    write([&](db::Unit& unit) { MoveEntry(unit, entry, o.RecurrenceIndex, move, ServerNow()); });
    AmEditing = false;
}

// Prepares an entry and opens the dialog on it; nothing is stored until OK. A timed entry lasts 30
// minutes, so 14:30 runs to 15:00; an all-day one runs from midnight to the next midnight.
void TDiaryForm::newEntry(const QDateTime& at, const QString& resource, bool allDay, bool recurring)
{
    TDiaryEntry e;
    e.Start = allDay ? QDateTime(at.date(), QTime(0, 0)) : at;
    e.End = allDay ? e.Start.addDays(1) : at.addSecs(30 * 60);
    if (allDay)
        e.Options |= OptionAllDay;
    // The agency's default reminder for new entries.
    if (HWDataModule && HWDataModule->AdminSettings.DefAlarmActive) {
        e.Options |= OptionReminder;
        e.ReminderMinutesBefore = HWDataModule->AdminSettings.DefAlarmBefore;
    }
    // A slot without a resource gives the entry to the signed-in user. If there is none either,
    // the entry starts with no users.
    const QString user = resource.isEmpty() ? DiaryUserGUID() : resource;
    if (!user.isEmpty())
        e.Resources = {user};
    if (recurring) {
        // The starting rule repeats weekly on the weekday of the chosen day. dayOfWeek counts from
        // Monday as 1, hence the minus one: a Wednesday is 3, takes index 2 and gives
        // FREQ=WEEKLY;BYDAY=WE. The type must be set along with the rule, as the rest of the code
        // tells a series by it.
        e.RecurrenceInfo = QStringLiteral("FREQ=WEEKLY;BYDAY=%1").arg(QStringList{"MO", "TU", "WE", "TH", "FR", "SA", "SU"}.at(at.date().dayOfWeek() - 1)).toUtf8();
        e.EventType = int(TEventType::Pattern);
    }
    EditNewEntry(e);
}

int TDiaryForm::EditNewEntry(const TDiaryEntry& prepared)
{
    TDiaryEventDlg dlg(frameWindow(), prepared, m_users, false);
    // The empty entry passed as before has no GUID, which tells saveEdited to insert a new row.
    // The dialog closes only when that succeeds.
    dlg.setOnAccept([this](TDiaryEntry& e) { return saveEdited({}, -1, e); });
    return RunModal(dlg);
}

// Stores what the dialog returns, in one of three ways: an empty before.GUID inserts, an index
// from 0 up changes that one occurrence of the series in before, and -1 updates the whole entry.
// edited is an in-out value: for an occurrence it is replaced by the entry ChangeOccurrence
// returns.
bool TDiaryForm::saveEdited(const TDiaryEntry& before, int index, TDiaryEntry& edited)
{
    const TWriteOutcome outcome = write([&](db::Unit& unit) {
        const QDateTime now = ServerNow();
        if (before.GUID.isEmpty())
            InsertEntry(unit, edited, now);
        else if (index >= 0)
            edited = ChangeOccurrence(unit, before, index, edited.Start, edited.End, edited.Resources, now);
        else
            UpdateEntry(unit, edited, now);
        // This follows the write because only then does edited hold the entry that was stored,
        // with the GUID to report.
        unit.wrote(QStringLiteral("Diary"), edited.GUID);
        // The linked record hears of a new start or a new first user only; a change of end, text
        // or further users stays in the diary. A new entry has no earlier state to compare. It
        // runs in the same unit, so entry and record are saved together or not at all. value(0)
        // gives an empty string for an entry without users.
        if (!before.GUID.isEmpty() && (before.Start != edited.Start || before.Resources.value(0) != edited.Resources.value(0)))
            WriteBack(unit, edited);
    });
    // A conflict leaves nothing to keep (the entry is read again); an error
    // keeps the dialog open with what the user typed.
    return outcome != TWriteOutcome::Failed;
}

// Opens an item for editing, after asking for a series whether one occurrence or all of it is
// meant.
void TDiaryForm::EditItem(int item)
{
    if (item < 0 || item >= m_shown.size() || !canChange(item))
        return;
    const TOccurrence o = m_shown.at(item);
    const TDiaryEntry entry = m_entries.at(o.Row);
    // -1 stands for the whole entry and is what saveEdited takes as a plain update. Only the
    // answer "Occurrence" sets an index, and the dialog then shows that occurrence's times in
    // place of the series' own.
    int index = -1;
    TDiaryEntry shown = entry;
    if (o.RecurrenceIndex >= 0) {
        const int answer = ShowMessageDlg(frameWindow(),
                                          QStringLiteral("\"%1\" is a recurring appointment. Do you want to open only "
                                                         "this occurrence or the series?").arg(entry.Subject),
                                          mtConfirmation, {mbYes, mbNo, mbCancel}, 0,
                                          {QStringLiteral("Occurrence"), QStringLiteral("Series")});
        if (answer == mrCancel)
            return;
        // The button captions are replaced, so mrYes means "Occurrence"; what is neither that nor
        // Cancel means the series.
        if (answer == mrYes) {
            index = o.RecurrenceIndex;
            shown.Start = o.Start;
            shown.End = o.End;
        }
    }
    AmEditing = true;
    // Recurrence is locked for a single occurrence and also for one changed earlier, which has a
    // row of its own but still belongs to its series.
    TDiaryEventDlg dlg(frameWindow(), shown, m_users, index >= 0 || entry.EventType == int(TEventType::Changed));
    dlg.setOnAccept([this, entry, index](TDiaryEntry& e) {
        if (index >= 0) {
            // The occurrence gets a row of its own carrying what was edited.
            TDiaryEntry series = entry;
            // ChangeOccurrence takes only times and users as arguments, so the other edited fields
            // travel in this copy of the series entry. The stored series keeps its own text, since
            // the copy is local to the handler.
            series.Subject = e.Subject;
            series.Location = e.Location;
            series.Notes = e.Notes;
            series.Options = e.Options;
            series.Colour = e.Colour;
            series.State = e.State;
            series.ReminderMinutesBefore = e.ReminderMinutesBefore;
            return saveEdited(series, index, e);
        }
        return saveEdited(entry, -1, e);
    });
    RunModal(dlg);
    AmEditing = false;
}

// Deletes an item after up to two questions: which part of a series is meant, then whether to
// delete at all. The second is asked for single entries too, and nothing is written before both
// are answered.
void TDiaryForm::DeleteItem(int item)
{
    if (item < 0 || item >= m_shown.size() || !canChange(item))
        return;
    const TOccurrence o = m_shown.at(item);
    const TDiaryEntry entry = m_entries.at(o.Row);
    bool occurrenceOnly = false;
    if (o.RecurrenceIndex >= 0) {
        const int answer = ShowMessageDlg(frameWindow(),
                                          QStringLiteral("\"%1\" is a recurring appointment. Do you want to delete only "
                                                         "this occurrence or the series?").arg(entry.Subject),
                                          mtConfirmation, {mbYes, mbNo, mbCancel}, 0,
                                          {QStringLiteral("Occurrence"), QStringLiteral("Series")});
        if (answer == mrCancel)
            return;
        // As in EditItem, mrYes is the "Occurrence" button; "Series" leaves this false and removes
        // the whole entry.
        occurrenceOnly = answer == mrYes;
    }
    if (ShowMessageDlg(frameWindow(), QStringLiteral("Are you sure that you want to delete this appointment?"),
                       mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    write([&](db::Unit& unit) {
        if (occurrenceOnly)
            DeleteOccurrence(unit, entry, o.RecurrenceIndex, ServerNow());
        else
            DeleteEntry(unit, entry, ServerNow());
        // The same GUID is reported in both cases, because a deleted occurrence is a change to the
        // series' own row.
        unit.wrote(QStringLiteral("Diary"), entry.GUID);
    });
}

// Runs work in a unit of its own and commits it if work returns normally; an exception skips the
// commit. The result tells callers whether the work was saved, met another user's change or failed
// with a database error. The user has already been told of the last two, so callers need no
// message of their own.
TDiaryForm::TWriteOutcome TDiaryForm::write(const std::function<void(db::Unit&)>& work)
{
    TWriteOutcome outcome = TWriteOutcome::Saved;
    try {
        db::Unit unit(DiaryDatabase());
        work(unit);
        unit.commit();
    } catch (const ERecordChanged&) {
        HWDataModule->TellConflict(false);
        outcome = TWriteOutcome::Conflict;
    } catch (const ERecordDeleted&) {
        HWDataModule->TellConflict(true);
        outcome = TWriteOutcome::Conflict;
    } catch (const DbError& e) {
        ShowMessageDlg(frameWindow(), e.message(), mtError, {mbOK});
        outcome = TWriteOutcome::Failed;
    }
    // What is stored now, whatever happened.
    TChangeHub::deliverPending();
    // Called directly, since a conflict or an error may leave no change notice to trigger it, and
    // after a conflict the user must see the other person's version. Items, entries and indexes
    // held from before the write no longer apply after this.
    ReLoadDiary();
    return outcome;
}

// Opens the property (true) or the applicant (false) linked to the selected appointment.
void TDiaryForm::openRecord(bool property)
{
    const int item = m_scheduler->selectedItem();
    if (item < 0 || item >= m_shown.size())
        return;
    const TDiaryEntry& e = m_entries.at(m_shown.at(item).Row);
    const QString guid = property ? e.HouseGUID : e.ProspGUID;
    // The window request must say whether the record is archived, and the entry does not hold
    // that, so it is read now. Without a valid answer there is only a beep and no window opens.
    const QVariant archived = sql::scalar(
        DiaryDatabase(),
        property ? QStringLiteral("SELECT Archived FROM Houses WHERE \"GUID\" = ?")
                 : QStringLiteral("SELECT Archived FROM Prospects WHERE \"GUID\" = ?"),
        {guid});
    if (!archived.isValid()) {
        QApplication::beep();
        return;
    }
    if (property)
        OpenDocument(this, TPropertyWindowRequest{.houseGUID = guid, .archived = archived.toBool()});
    else
        OpenDocument(this, TApplicantsRequest{.applicantGUID = guid, .archived = archived.toBool()});
}

std::optional<TDiaryAppointment> TDiaryForm::FindSchedulerEvent(QSqlDatabase& db, const QString& parentGUID,
                                                                const QString& appointType)
{
    return DiaryRows::Find(db, parentGUID, appointType);
}

void TDiaryForm::PostAppointment(db::Unit& unit, TDiaryAppointment& appointment)
{
    // Runs in the caller's unit, so the appointment is stored or dropped together with the record
    // it belongs to. The change is reported after Post, which gets the appointment by reference
    // and may still fill in its GUID.
    DiaryRows::Post(unit, appointment, ServerNow());
    unit.wrote(QStringLiteral("Diary"), appointment.GUID);
}

void TDiaryForm::DeleteSchedulerEvents(db::Unit& unit, const QString& parentGUID, const QString& appointType)
{
    // The deletion also belongs to the caller's unit and takes effect only when the caller
    // commits.
    DiaryRows::Delete(unit, parentGUID, appointType);
}

} // namespace hlm::diary
