#pragma once

#include <QStringList>

namespace hlm {

class TGrid;

// The keys of the rows a grid shows, in the order shown (rows inside groups
// too), after its filter, search and sort.
QStringList GridKeysShown(TGrid& grid);

} // namespace hlm
