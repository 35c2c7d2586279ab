/*
 * Prints messages and status lines, flushing each so that a piped reader sees it at once.
 */
#include "update/UpdateConsole.h"

namespace hlm {

void UpdateConsole::setMessage(const QString& text)
{
    std::fprintf(m_out, "%s\n", qPrintable(text));
    std::fflush(m_out);
}

void UpdateConsole::showStatus(const QString& text)
{
    std::fprintf(m_out, "%s\n", qPrintable(text));
    std::fflush(m_out);
}

} // namespace hlm
