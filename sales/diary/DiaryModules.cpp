/*
 * Ties five request types to functions that answer them, through the module registry. Four build a
 * window and hand it back to the caller; the fifth deletes old entries and gives their number. The
 * appointment dialog leans on the global diary for its users and for saving, while the task and
 * holiday dialogs read from the data module's database. Where the diary or the data module is
 * absent, these three answer with null.
 */
#include "sales/diary/DiaryModules.h"

#include "sales/api/DiaryWindow.h"
#include "sales/api/SalesWindows.h"
#include "sales/diary/AddTaskFrm.h"
#include "sales/diary/HistoricDeletion.h"
#include "sales/diary/HolidayEditorDlg.h"
#include "platform/system/Clock.h"
#include "sales/diary/DiaryEventDlg.h"
#include "sales/diary/DiaryFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

namespace hlm::diary {

namespace {

TDiaryForm* globalDiary()
{
    // Null both when there is no global diary window and when it is of another class, so the
    // result needs checking.
    return dynamic_cast<TDiaryForm*>(GlobalDiaryWindow());
}

// The entry a note's "Diarise" prepares.
TDiaryEntry preparedEntry(const TDiaryEventRequest& h)
{
    TDiaryEntry e;
    e.Subject = h.caption.left(80);
    e.Notes = h.message;
    if (!h.resourceGUID.isEmpty())
        e.Resources = {h.resourceGUID};
    e.HouseGUID = h.houseGUID;
    e.ProspGUID = h.prospGUID;
    e.Start = h.start;
    // A negative length counts as 0, so End does not fall before Start; 30 minutes adds 1800
    // seconds.
    e.End = h.start.addSecs(60LL * qMax(0, h.durationMinutes));
    if (h.reminder)
        e.Options |= OptionReminder;
    return e;
}

} // namespace

void RegisterDiaryModules()
{
    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.add<TDiaryRequest>([](const TDiaryRequest& r) -> QWidget* { return new TDiaryForm(r.owner); });
    // The entry dialog on a prepared entry, saved into the diary on OK. Without
    // the diary there is nothing to save into.
    registry.add<TDiaryEventRequest>([](const TDiaryEventRequest& r) -> QWidget* {
        TDiaryForm* diary = globalDiary();
        if (!diary)
            return nullptr;
        auto* dlg = new TDiaryEventDlg(r.owner, preparedEntry(r), diary->Users(), false);
        // The callback keeps the bare diary pointer, so the diary must outlive the dialog.
        dlg->setOnAccept([diary](TDiaryEntry& e) { return diary->SaveNewEntry(e); });
        return dlg;
    });
    // The task dialog: the caller stores what it gives back.
    registry.add<TAddTaskRequest>([](const TAddTaskRequest& r) -> QWidget* {
        if (!HWDataModule)
            return nullptr;
        QSqlDatabase& db = HWDataModule->dbHollowmere();
        return new TAddTaskForm(r, TaskUserChoices(db), TaskPropertyChoices(db));
    });
    registry.add<THolidayEditorRequest>([](const THolidayEditorRequest& r) -> QWidget* {
        if (!HWDataModule)
            return nullptr;
        return new THolidayEditorDlg(r.owner, LoadHolidayOverrides(HWDataModule->dbHollowmere()), ServerNow().date().year());
    });
    registry.add<THistoricDiaryDeletionRequest>([](const THistoricDiaryDeletionRequest& r) {
        // The count goes back only after the commit; an exception in the deletion leaves the
        // commit unreached.
        db::Unit unit;
        const int deleted = DeleteHistoricEntries(unit, r.before);
        unit.commit();
        return deleted;
    });
}

} // namespace hlm::diary
