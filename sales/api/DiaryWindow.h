#pragma once

namespace hlm {

// What start-up asks of the hidden global diary window it makes through the
// module registry: load the diary, then filter its to-do list. The diary's
// window implements this beside QWidget.
class IDiaryWindow {
public:
    virtual ~IDiaryWindow() = default;
    virtual void ReLoadDiary() = 0;
    virtual void FilterToDoTable() = 0;
};

} // namespace hlm
