/*
 * Turns the HLM_VERSION macro, a string literal, into a QString.
 */
#include "shell/main/HLMVersion.h"

namespace hlm {

QString programVersion()
{
    return QStringLiteral(HLM_VERSION);
}

} // namespace hlm
