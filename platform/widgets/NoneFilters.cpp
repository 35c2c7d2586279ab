/*
 * Builds a drop-down button whose entries open, replace or clear a grid's filter; FilterToNone
 * does the replacing.
 */
#include "platform/widgets/NoneFilters.h"

#include "platform/db/FilterCriteria.h"
#include "platform/widgets/Grid.h"

#include <QMenu>
#include <QToolButton>

namespace hlm {

bool FilterToNone(TGrid& grid, const QString& field)
{
    return grid.SetFilter(FilterCriteria(FilterNode::condition(field, FilterOp::IsEmpty)));
}

QToolButton* NewNoneFilterButton(TGrid* grid, const QList<QPair<QString, QString>>& columns, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(QStringLiteral("Filter"));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->addAction(QStringLiteral("Filter..."), grid, [grid] { grid->EditFilter(); });
    menu->addSeparator();
    // Each entry copies its field name, as the column list may be gone when it is chosen. The grid
    // is the connection's context, so entries stop calling it once it is destroyed.
    for (const auto& [caption, field] : columns)
        menu->addAction(caption + QStringLiteral(": (None)"), grid, [grid, field = field] { FilterToNone(*grid, field); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Clear Filter"), grid, [grid] { grid->ClearFilter(); });
    button->setMenu(menu);
    return button;
}

} // namespace hlm
