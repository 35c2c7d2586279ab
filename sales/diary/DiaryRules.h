#pragma once

#include <QString>

namespace hlm::diary {

struct TDiaryEntry;

// Why the entry may not be edited or dragged now, or empty when it may: the
// record it belongs to is open elsewhere (any viewings window for a viewing,
// a property window on its property for a valuation, survey or completion).
QString EditRefusal(const TDiaryEntry& entry, bool viewingsOpen, bool propertyOpen);

// The image of the entry's kind: 0 viewing, 1 valuation, 2 survey,
// 3 completion, 4 plain appointment.
int KindImage(const QString& appointType);

} // namespace hlm::diary
