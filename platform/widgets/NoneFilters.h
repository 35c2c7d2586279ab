#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QToolButton;
class QWidget;

namespace hlm {

class TGrid;

// A "Filter" button over a list: "Filter..." opens the grid's filter box, and
// one "(None)" entry per named column replaces the filter by the single
// condition that the column holds no value (no date, an empty text, no
// choice). Columns are given as (caption, field).
QToolButton* NewNoneFilterButton(TGrid* grid, const QList<QPair<QString, QString>>& columns, QWidget* parent);
// The same as the entry does: the grid filtered to the rows whose field is empty.
bool FilterToNone(TGrid& grid, const QString& field);

} // namespace hlm
