#pragma once

#include <QString>

namespace hlm {

// What a window opened from a property window may ask of it once its own save
// is done: which property it shows now, and to check that property's
// classifications (the property window reads its row again on the change
// notice by itself). The property window implements it.
class IPropertyRecordWindow {
public:
    virtual ~IPropertyRecordWindow() = default;
    // The property the window shows; empty when none.
    virtual QString ShownHouseGUID() const = 0;
    // Checks the shown property's classifications, telling the user and
    // focusing the first one missing; false when one is.
    virtual bool ValidatePropertyClassifications() = 0;
};

} // namespace hlm
