#pragma once

#include <QString>

namespace hlm {

// The release of this build, as the programs report it and record it.
QString programVersion();

} // namespace hlm
