#pragma once

#include "SqlDataset.h"

#include <QList>
#include <QWidget>
#include <memory>

namespace hlm {

class TGrid;

inline const QString MsgTargetsHelp = QStringLiteral(
    "Drag and drop the targets to change the order in which they are shown on the dashboard. The text of a "
    "target may be changed but not its meaning. Changes are saved automatically.");

// A target row may be dropped on any other row, never on itself.
bool CanDropTarget(int draggedID, int targetID);
// Puts the dragged target where the target row is shown, the others keeping
// their order around it, and numbers SortOrder 1, 2, ... in the new order, in
// one transaction. The IDs in their new order.
QList<int> MoveTarget(QSqlDatabase& db, int draggedID, int targetID);

// "Targets": the kinds of dashboard target, their texts and whether they are
// included; every change is saved at once, the order is changed by dragging.
class TAdminTargetsForm : public QWidget {
    Q_OBJECT
public:
    explicit TAdminTargetsForm(QWidget* parent = nullptr);
    ~TAdminTargetsForm() override;

    TGrid* grid = nullptr;
    TTable& tblTargets() { return *m_targets; }
    // The drop of one row on another, as the grid's drag and drop does it.
    bool DropTarget(int draggedID, int targetID);

private:
    int idOfRow(int row) const;
    std::unique_ptr<TTable> m_targets;
};

} // namespace hlm
