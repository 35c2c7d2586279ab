/*
 * Puts a button bar over a grid and lets a derived list hand over one dataset through SetList. The
 * window owns the dataset while bar and grid only point at it, so both are detached before it is
 * replaced or destroyed.
 */
#include "AdminListFrm.h"

#include "AdminListBar.h"
#include "DataModule.h"
#include "Grid.h"

#include <QVBoxLayout>

namespace hlm {

QSqlDatabase& AdminDb()
{
    return HWDataModule->dbHollowmere();
}

TGridValueList AdminValues(const QList<QPair<QString, int>>& items)
{
    // The items are captured by value, so the function outlives the caller's list.
    return [items] {
        QList<TGridValueItem> list;
        for (const auto& [text, value] : items)
            list << TGridValueItem{text, value, {}};
        return list;
    };
}

TAdminListForm::TAdminListForm(QWidget* parent, const QString& caption) : QWidget(parent)
{
    setWindowTitle(caption);
    bar = new TAdminListBar(this);
    grid = new TGrid(this);
    grid->SetSwallowInsertDelete(true);
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(bar);
    m_layout->addWidget(grid, 1);
    resize(560, 420);
}

TAdminListForm::~TAdminListForm()
{
    // m_ds is destroyed before QWidget deletes the child widgets.
    bar->SetDataSet(nullptr);
    grid->SetDataSet(nullptr);
}

void TAdminListForm::SetList(std::unique_ptr<TSqlDataSet> ds, const QList<TGridColumn>& columns)
{
    bar->SetDataSet(nullptr);
    grid->SetDataSet(nullptr);
    m_ds = std::move(ds);
    if (!m_ds->Active())
        m_ds->Open();
    grid->SetColumns(columns);
    grid->SetDataSet(m_ds.get());
    bar->SetDataSet(m_ds.get(), grid);
}

} // namespace hlm
