#pragma once

#include <QString>
#include <functional>

namespace hlm {

// Moves the files of folder matching mask (e.g. "*.adl") into target; a file
// already in target is deleted from the source instead. Returns how many were
// moved or deleted.
int MoveFilesByMask(const QString& folder, const QString& mask, const QString& target);

// Tidies the data folder after a run: the Template folder, dictionaries moved
// into Dictionaries, obsolete dictionary files and stray programs removed.
// log receives the "Moved N *.adl files" lines.
void CleanUpFolder(const QString& folder, const std::function<void(const QString&)>& log);

} // namespace hlm
