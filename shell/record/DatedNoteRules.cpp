#include "shell/record/DatedNoteRules.h"

namespace hlm {

bool CanChangeDatedNote(bool hasText, bool inserting, bool canEditDatedNotes)
{
    return canEditDatedNotes || inserting || !hasText;
}

QString DatedNoteProblem(bool mandatory, int contactReason, int contactMethod)
{
    if (mandatory && (contactReason == 0 || contactMethod == 0))
        return QStringLiteral("Contact Reason and Method are mandatory!");
    return {};
}

TDatedNoteDefaults NewDatedNote(const QDateTime& now, const QString& initials, const QString& branchRef)
{
    // Initials and branch are cut to the width every notes table gives them.
    return TDatedNoteDefaults{now, initials.left(4), branchRef.left(3), 0, 0};
}

} // namespace hlm
