// The diary's commands beside its views: reminders, prints and calendar files.
#include "sales/diary/DiaryFrm.h"

#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/WaitCursor.h"
#include "platform/system/Clock.h"
#include "sales/diary/CalendarFile.h"
#include "sales/diary/DiaryRules.h"
#include "sales/diary/ReminderFrm.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"

#include <QApplication>
#include <QFile>

namespace hlm::diary {

// Finds what is due at one server time and brings the reminder window in line with it. Entries in
// MoveOn are dismissed first through reminderWrite, which calls back into this method, so the
// nested call does the showing and this one just returns. The window is therefore filled only from
// a check that had nothing to move on.
void TDiaryForm::ShowDueReminders()
{
    if (!HWDataModule)
        return;
    const QDateTime now = ServerNow();
    TReminderCheck check = CheckReminders(DiaryDatabase(), DiaryUserGUID(), now);
    if (!check.MoveOn.isEmpty()) {
        reminderWrite([&](db::Unit& unit) {
            for (const TDiaryEntry& e : check.MoveOn)
                DismissReminder(unit, e, now);
        });
        return; // looked at again after the write
    }
    if (check.Due.isEmpty()) {
        if (m_reminders)
            m_reminders->hide();
        return;
    }
    // Made on the first due reminder and kept afterwards, hidden when nothing is due, so the
    // callbacks are set just once. The diary is its parent and deletes it; Qt::Window gives it a
    // window of its own despite that parent.
    if (!m_reminders) {
        m_reminders = new TReminderForm(this);
        m_reminders->setWindowFlag(Qt::Window);
        m_reminders->OnOpen = [this](const TDueReminder& r) { OpenEntryAt(r.Entry.GUID, r.Start); };
        m_reminders->OnDismiss = [this](const QList<TDueReminder>& chosen) {
            reminderWrite([&](db::Unit& unit) {
                for (const TDueReminder& r : chosen)
                    DismissReminder(unit, r.Entry, ServerNow());
            });
        };
        m_reminders->OnSnooze = [this](const QList<TDueReminder>& chosen, int minutes) {
            reminderWrite([&](db::Unit& unit) {
                // The delay counts from the moment of the write, not from the entry's start: 10
                // minutes chosen at 09:03 gives 09:13. 60LL makes the product 64-bit.
                for (const TDueReminder& r : chosen)
                    SnoozeReminder(unit, r.Entry, ServerNow().addSecs(60LL * minutes));
            });
        };
    }
    m_reminders->SetReminders(check.Due, now);
    m_reminders->show();
    m_reminders->raise();
}

// The outcome of the write is not looked at: saved or refused, the check runs again, so the window
// shows the reminders as they are stored.
void TDiaryForm::reminderWrite(const std::function<void(db::Unit&)>& work)
{
    write(work);
    ShowDueReminders();
}

report::TGridPrintout TDiaryForm::DiaryPrintoutOf(TDiaryPrintStyle style)
{
    auto [first, last] = PrintPeriod(style, LastStartDate);
    // These two styles take the dates the scheduler has on screen in place of the period worked
    // out from LastStartDate.
    if (style == TDiaryPrintStyle::List || style == TDiaryPrintStyle::Details) {
        first = m_scheduler->firstDate();
        last = m_scheduler->lastDate();
    }
    QList<TSchedulerResource> shown;
    for (const TSchedulerResource& u : m_users)
        if (!m_hiddenUsers.contains(u.Id))
            shown << u;
    if (!HWDataModule)
        return DiaryPrintout(style, first, last, {}, shown, {});
    // Read afresh instead of from m_entries, since the printed period can differ from the one
    // loaded. The end is midnight after the last day: 3 to 9 March is asked for as 3 March 00:00
    // to 10 March 00:00, which takes in the whole of the 9th.
    const QList<TDiaryEntry> rows = LoadPeriod(DiaryDatabase(), QDateTime(first, QTime(0, 0)), QDateTime(last.addDays(1), QTime(0, 0)));
    return DiaryPrintout(style, first, last, rows, shown, HolidaysBetween(first, last, LoadHolidayOverrides(DiaryDatabase())));
}

// Built from the panel's grid as it stands, with no database read, hence no check for the data
// module.
report::TGridPrintout TDiaryForm::ToDoPrintout()
{
    report::TGridPrintout out = report::GridPrintout(*m_toDo->Grid(), QStringLiteral("To Do List"));
    out.style.documentName = QStringLiteral("To Do List");
    out.style.headerLine = QStringLiteral("TO DO");
    return out;
}

void TDiaryForm::PrintDiary(TDiaryPrintStyle style)
{
    TWaitCursor wait;
    report::TGridReport printed(DiaryPrintoutOf(style));
    printed.Report().Print(frameWindow());
}

void TDiaryForm::PrintToDo()
{
    TWaitCursor wait;
    report::TGridReport printed(ToDoPrintout());
    printed.Report().Print(frameWindow());
}

void TDiaryForm::ExportToCalendarFile()
{
    if (!HWDataModule)
        return;
    const QString path = ChooseSaveFileName(frameWindow(), QStringLiteral("Export to Calendar File"),
                                            QStringLiteral("Diary.ics"), QStringLiteral("Calendar Files (*.ics)"),
                                            QStringLiteral("ics"));
    if (path.isEmpty())
        return;
    int events = 0;
    try {
        TWaitCursor wait;
        // Opened only after the path is chosen, so no transaction waits on the file dialog. An
        // exception from the export skips the commit.
        db::Unit unit(DiaryDatabase());
        events = ExportCalendarFile(unit, DiaryUserGUID(), path, ServerNow());
        unit.commit();
    } catch (const ECalendarFile& e) {
        ShowMessageDlg(frameWindow(), e.message(), mtError, {mbOK});
        return;
    } catch (const DbError& e) {
        ShowMessageDlg(frameWindow(), e.message(), mtError, {mbOK});
        return;
    }
    // The path is filled in last, so a percent sign and digit in a file name are not taken for a
    // place marker.
    ShowMessageDlg(frameWindow(), QStringLiteral("%1 appointments exported to %2").arg(events).arg(path), mtInformation,
                   {mbOK});
}

void TDiaryForm::ImportFromCalendarFile()
{
    if (!HWDataModule)
        return;
    const QString path = ChooseOpenFileName(frameWindow(), QStringLiteral("Import from Calendar File"), QString(),
                                            QStringLiteral("Calendar Files (*.ics);;All Files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDlg(frameWindow(), QStringLiteral("The calendar file could not be read: ") + file.errorString(),
                       mtError, {mbOK});
        return;
    }
    const QByteArray text = file.readAll();
    const IFrame* frame = FrameOf(this);
    // Entries of a record open elsewhere keep their place, as a drag would.
    const TImportGuard guard = [frame](const TDiaryEntry& e) {
        // Without a frame both answers are false, so no window counts as open.
        return EditRefusal(e, frame && frame->viewingsWindowOpen(), frame && frame->propertyWindowOpen(e.HouseGUID));
    };
    TCalendarImport done;
    // Set for the import alone. Both handlers and the normal path clear it before the user is told
    // anything; a new early return in between must do the same.
    LoadingFromOutlook = true;
    try {
        TWaitCursor wait;
        db::Unit unit(DiaryDatabase());
        done = ImportCalendarText(unit, text, DiaryUserGUID(), ServerNow(), guard);
        unit.commit();
    } catch (const ECalendarFile& e) {
        LoadingFromOutlook = false;
        ShowMessageDlg(frameWindow(), e.message(), mtError, {mbOK});
        return;
    } catch (const std::exception& e) {
        LoadingFromOutlook = false;
        ShowMessageDlg(frameWindow(), QString::fromUtf8(e.what()), mtError, {mbOK});
        return;
    }
    LoadingFromOutlook = false;
    // Reached only after the commit; a failed import has returned by now and leaves the view
    // alone.
    TChangeHub::deliverPending();
    ReLoadDiary();
    QString told = QStringLiteral("%1 appointments added, %2 updated").arg(done.Added).arg(done.Updated);
    // Refused entries do not undo the rest: the counted ones are already committed, and the
    // refusals are listed one to a line under a warning.
    if (!done.Refused.isEmpty())
        told += QStringLiteral("\n\nNot changed:\n") + done.Refused.join(QLatin1Char('\n'));
    ShowMessageDlg(frameWindow(), told, done.Refused.isEmpty() ? mtInformation : mtWarning, {mbOK});
}

// Moves the diary to the day and reloads before searching, because EditItem takes an index into
// m_shown as the reload leaves it.
void TDiaryForm::OpenEntryAt(const QString& guid, const QDateTime& start)
{
    LastStartDate = LastFinishDate = start.date();
    m_scheduler->setAnchorDate(start.date());
    ReLoadDiary();
    for (int i = 0; i < m_shown.size(); ++i) {
        const TOccurrence& o = m_shown.at(i);
        // The GUID alone is not enough: a series shown on Monday and Tuesday at 09:00 has two
        // items pointing to one row, and the start picks between them.
        if (o.Start == start && m_entries.at(o.Row).GUID.compare(guid, Qt::CaseInsensitive) == 0) {
            EditItem(i);
            return;
        }
    }
    // Nothing shown matches, for instance when the entry was moved or deleted after the reminder
    // was listed.
    QApplication::beep();
}

} // namespace hlm::diary
