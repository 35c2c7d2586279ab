/*
 * Supplies the program's version as one fixed string.
 */
#include "HLMVersion.h"

namespace hlm {

QString programVersion()
{
    return QStringLiteral("1.0.0");
}

} // namespace hlm
