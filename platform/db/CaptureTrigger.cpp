#include "platform/db/CaptureTrigger.h"

namespace hlm {

QString doubleQuoted(const QString& name)
{
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString CaptureTriggerSpec::triggerName(const QString& suffix) const
{
    const QString name = baseName + suffix;
    return quotedName ? doubleQuoted(name) : name;
}

} // namespace hlm
