#pragma once

#include "platform/db/DbError.h"
#include "platform/db/Guid.h"

#include <QString>
#include <QVariant>

namespace hlm {

// A GUID argument as a bound value: null for an empty (or blank) text, the braced
// upper-case form for a GUID, and DbError for anything else, so that a mistyped key
// can never widen a statement's condition by being taken for "none".
inline QVariant GuidParam(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    const QString guid = NormaliseGuid(text);
    if (guid.isEmpty())
        throw DbError(QStringLiteral("\"%1\" is not a GUID.").arg(text.left(60)));
    return guid;
}

} // namespace hlm
