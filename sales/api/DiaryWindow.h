#pragma once

#include <QDate>

class QWidget;

namespace hlm {

// What start-up asks of the hidden global diary window it makes through the
// module registry: load the diary, then filter its to-do list. The diary's
// window implements this beside QWidget.
class IDiaryWindow {
public:
    virtual ~IDiaryWindow() = default;
    virtual void ReLoadDiary() = 0;
    virtual void FilterToDoTable() = 0;
};

// Deletes every plain (non-recurring) diary entry starting before the day, in
// one transaction, whatever period the diary shows; series stay. Gives the
// number deleted. Options' "Historic Diary Deletion" waits for it.
struct THistoricDiaryDeletionRequest {
    QDate before;
    using Result = int;
};

// The bank holiday editor (modal): the agency's own days, the days it takes
// out and its own locations over the computed England and Wales days. It
// stores them itself when the user saves; cancelled, it writes nothing.
// Options' "Edit Bank Holidays" waits for it.
struct THolidayEditorRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
};

} // namespace hlm
