#pragma once

namespace hlm {

// Makes the property window the Properties module of the main window (the
// Properties and Archived Properties actions).
void RegisterPropertyWindows();
// Registers the shop-window display with the main window's module list.
void RegisterCarouselWindow();

} // namespace hlm
