/*
 * Answers other windows' requests by passing each straight to the member that does the work or
 * holds the value, with no checks added here.
 */
#include "shell/main/Main.h"

// What windows may ask of the main window (IFrame).

namespace hlm {

void THollowmere::showDocument(QWidget* window)
{
    addDocument(window);
}

void THollowmere::addRecentRecord(const QString& kind, const QString& guid)
{
    AddToMRUList(kind, guid);
}

void THollowmere::removeRecentRecord(const QString& kind, const QString& guid)
{
    RemoveFromMRUList(kind, guid);
}

void THollowmere::setLastProperty(const QString& guid)
{
    LastPropGUID = guid;
}

void THollowmere::setLastApplicant(const QString& guid)
{
    LastAppGUID = guid;
}

bool THollowmere::applicantsExist() const
{
    return ApplicantsExist();
}

// subWindowActivated reads this flag, so a change takes effect at the next activation and leaves
// an already merged ribbon alone.
void THollowmere::setDontMerge(bool dontMerge)
{
    DontMerge = dontMerge;
}

QWidget* THollowmere::diaryWindow() const
{
    return DiaryForm();
}

} // namespace hlm
