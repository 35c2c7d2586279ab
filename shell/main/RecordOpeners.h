#pragma once

#include <QString>

class QWidget;

namespace hlm {

// The property or applicant record window on one record, in archive mode when
// the record is archived; a record that no longer exists only beeps (false).
bool OpenHouseOrApplicant(QWidget* from, bool property, const QString& guid);
// Whether that window is in the module registry.
bool CanOpenHouseOrApplicant(bool property);

} // namespace hlm
