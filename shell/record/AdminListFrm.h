#pragma once

#include "GridColumn.h"
#include "SqlDataset.h"

#include <QPair>
#include <QWidget>
#include <memory>

class QVBoxLayout;

namespace hlm {

class TAdminListBar;
class TGrid;

// The shape of the small administration lists: a bar of Add, Delete, Save and
// Cancel (TAdminListBar) over a grid of one table. Each list fills it with its
// table, columns and own rules. The window can stand alone or be embedded.
class TAdminListForm : public QWidget {
    Q_OBJECT
public:
    TAdminListForm(QWidget* parent, const QString& caption);
    ~TAdminListForm() override;

    TAdminListBar* bar = nullptr;
    TGrid* grid = nullptr;
    TSqlDataSet* DataSet() const { return m_ds.get(); }

protected:
    // Shows the rows of ds in the columns, with the bar working on them.
    void SetList(std::unique_ptr<TSqlDataSet> ds, const QList<TGridColumn>& columns);
    QVBoxLayout* m_layout = nullptr;

private:
    std::unique_ptr<TSqlDataSet> m_ds;
};

// The connection the administration windows read and write through.
QSqlDatabase& AdminDb();

// A fixed value list of a grid column: texts with their stored numbers.
TGridValueList AdminValues(const QList<QPair<QString, int>>& items);

} // namespace hlm
