/*
 * Makes and checks GUID keys in one spelling, so that equal keys are equal as text.
 */
#include "platform/db/Guid.h"

namespace hlm {

QString NewGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString NormaliseGuid(const QString& text)
{
    const QUuid id = QUuid::fromString(QStringView(text).trimmed());
    // QUuid gives null for unreadable text too, so the text itself decides.
    if (id.isNull() && text.trimmed() != NullGuid && text.trimmed() != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return {};
    return id.toString(QUuid::WithBraces).toUpper();
}

bool IsGuid(const QString& text)
{
    return !NormaliseGuid(text).isEmpty();
}

} // namespace hlm
