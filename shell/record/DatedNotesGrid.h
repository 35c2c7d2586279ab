#pragma once

#include <QString>

namespace hlm {

class TGrid;

// The columns of a dated-notes grid whose editors follow the user's rights.
struct TDatedNoteColumns {
    QString date;
    QString reason;
    QString method;
    QString comments;
};

// Gives a dated-notes grid the editable editors of a note (a date with its
// "Today" button, the rich text with spelling) or, when the note may not be
// changed, the read-only ones and read-only reason and method.
void ApplyDatedNoteEditors(TGrid& grid, const TDatedNoteColumns& columns, bool canChange);

} // namespace hlm
