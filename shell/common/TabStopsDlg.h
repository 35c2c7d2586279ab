// "Tab Stops": the tab stops of the paragraphs the cursor or selection
// touches, each at a position with its kind, kept with "Insert", "Delete"
// and "Delete All".
#pragma once

#include "shell/common/FormatDialog.h"

#include <QList>
#include <QTextOption>

class QListWidget;
class QPushButton;
class QTextCursor;

namespace hlm {

// Gives every paragraph the selection touches these stops, in order of
// position (one stop a position, the last given wins); one change.
void ApplyTabStops(QTextCursor cursor, const QList<QTextOption::Tab>& tabs);

class TTabStopsForm : public TFormatDialog {
    Q_OBJECT
public:
    TTabStopsForm(QWidget* owner, const QList<QTextOption::Tab>& tabs);
    QList<QTextOption::Tab> Values() const { return m_tabs; }

    QDoubleSpinBox* edPosition = nullptr;
    QComboBox* cbKind = nullptr;
    QListWidget* lbStops = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnDeleteAll = nullptr;

    void InsertStop();
    void DeleteStop();
    void DeleteAll();

private:
    void showStops();
    QList<QTextOption::Tab> m_tabs;
};

} // namespace hlm
