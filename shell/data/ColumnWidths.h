#pragma once

#include <QString>

class QLineEdit;

namespace hlm {

// How many characters a text column of the catalogue holds (CHAR(n),
// VARCHAR(n)); 0 for a column without a limit, or one the catalogue lacks.
// Editors bound to a dataset take the same number from their field; this is
// for the editors that fill columns without one (dialogs that hand values on).
int CatalogueTextWidth(const QString& table, const QString& column);
// Sets the editor's maximum length to the column's, when it has one.
void LimitToColumn(QLineEdit* edit, const QString& table, const QString& column);

} // namespace hlm
