#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace hlm {

class TGridLayoutStore;

// A small registry of keys and string values, kept in QSettings files under
// the key names the program has always used ("SOFTWARE\HLM" ...). Key and value
// names are case-insensitive and "\" separates sub-keys. The current user's
// store is the user's own settings file; the machine's store is the system-wide
// one, which ordinary users may read but not write.
enum class HKEY_ROOT { CurrentUser, LocalMachine };
inline constexpr HKEY_ROOT HKEY_CURRENT_USER = HKEY_ROOT::CurrentUser;
inline constexpr HKEY_ROOT HKEY_LOCAL_MACHINE = HKEY_ROOT::LocalMachine;

// An open key; 0 is no key. Handles are never reused within a run.
using HKEY = quint64;

enum RegAccess : unsigned { KEY_READ = 1, KEY_WRITE = 2, KEY_ALL_ACCESS = KEY_READ | KEY_WRITE };

// Registry values hold at most this many characters.
inline constexpr int MaxRegString = 259;

// 0 when the key does not exist or cannot be opened with that access.
HKEY OpenRegKey(HKEY_ROOT root, const QString& subKey, unsigned access);
void CloseRegKey(HKEY key);
// Empty when the value is missing or longer than MaxRegString characters.
QString ReadRegString(HKEY key, const QString& valueName);
// False when the key is not open for writing or the store cannot be written.
bool WriteRegString(HKEY key, const QString& valueName, const QString& text);
// Opens the key with full access, creating it and its parents when missing;
// 0 on failure. With closeAtOnce the key is created and already closed.
HKEY CreateRegKey(HKEY_ROOT root, const QString& subKey, bool closeAtOnce);
bool RegValueExists(HKEY key, const QString& valueName);
bool RegKeyExists(HKEY_ROOT root, const QString& subKey);

// The settings file behind a root, for window-layout and option stores that
// keep their own groups there, and the group path of a sub-key in it spelt as
// stored (sub-keys that do not exist yet keep the spelling given).
std::unique_ptr<QSettings> RegistrySettings(HKEY_ROOT root);
QString RegistryGroup(QSettings& settings, const QString& subKey);

// The current user's grid layouts (columns, widths, sort), kept in the user's
// store under "SOFTWARE\HLM\Grids", per user of the program and grid name.
TGridLayoutStore& UserGridLayouts();

} // namespace hlm
