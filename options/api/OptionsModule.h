#pragma once

class QWidget;

namespace hlm {

// The options window ("Global Settings", TPreferencesForm), a tabbed document.
struct TOptionsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    bool localSettingsOnly = false; // only the local settings may be changed
};

// Adds the options window to the module registry, and takes it back.
void RegisterOptionsModule();
void UnregisterOptionsModule();

} // namespace hlm
