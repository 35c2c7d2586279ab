#pragma once

#include <QString>
#include <QUuid>

namespace hlm {

// Keys are text in the braced upper-case form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
QString NewGuid();
// Any form QUuid reads becomes the braced upper-case form; anything else an empty string.
QString NormaliseGuid(const QString& text);
bool IsGuid(const QString& text);
inline const QString NullGuid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

} // namespace hlm
