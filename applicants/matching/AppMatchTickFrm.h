#pragma once

#include "applicants/matching/MatchEngine.h"
#include "applicants/matching/MatchListTable.h"

#include <QDialog>

namespace hlm {

class TGrid;

// "Inclusions": a copy of the match list, shown as the list shows it, in which
// the user ticks and unticks "Inc"; "Apply Filter" closes it with OK and the
// matching window takes the ticks back. Cancelling changes nothing.
class TAppMatchTickForm : public QDialog {
    Q_OBJECT
public:
    TAppMatchTickForm(QWidget* owner, const TMatchListTable& list, const TMatchList& found);

    TMatchListTable& List() { return m_copy; }
    // The "Inc" tick of every row, in the order the rows were added.
    QList<bool> Includes() const;

    TGrid* gQuick = nullptr;

private:
    TMatchListTable m_copy;
};

} // namespace hlm
