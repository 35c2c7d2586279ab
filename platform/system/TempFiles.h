#pragma once

#include <QString>

namespace hlm {

// A file name not yet taken in folder: name.ext, or when that exists the name
// followed by the first free four-digit counter from 0001 (Report0001.pdf).
QString UniqueTempFileName(const QString& folder, const QString& name, const QString& ext);

} // namespace hlm
