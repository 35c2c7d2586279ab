#pragma once

#include "shell/common/ModuleRegistry.h"

#include <functional>

namespace hlm {

// A registered module's window, shown as a tabbed document of the main window
// (a window of its own where there is none); null when the module is missing or
// declines.
QWidget* OpenModuleWindow(QWidget* from, const QString& module, ModuleRequest request);

// A registered module's dialog, shown modally and freed afterwards; read sees it
// before it goes. mrNone when the module is missing, declines or is no dialog.
int OpenModuleDialog(QWidget* from, const QString& module, ModuleRequest request,
                     const std::function<void(QWidget&)>& read = {});

} // namespace hlm
