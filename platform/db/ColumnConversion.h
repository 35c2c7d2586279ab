#pragma once

#include "platform/db/Dialect.h"

#include <QString>

namespace hlm {

// How a value carried into a column of another type reaches it: the expression
// that converts it, and the condition under which a row's value would not
// survive (empty: never). Types are written as the engine reports them.
// The dialects answer this; code above the platform asks Dialect::convertValue.
ValueConversion valueConversion(const QString& column, const QString& fromType, const QString& toType, Engine engine);

} // namespace hlm
