#pragma once

#include <QString>

namespace hlm {

// What the options window is handed: true when only the local settings may be
// changed.
struct OptionsHandOver {
    bool localSettingsOnly = false;
};

namespace modules {
inline const QString Options = QStringLiteral("Options");                     // TPreferencesForm
} // namespace modules

// Registers the options window ("Global Settings") with the main window's
// module registry; its hand-over says whether only local settings may change.
void RegisterOptionsModule();
void UnregisterOptionsModule();

} // namespace hlm
