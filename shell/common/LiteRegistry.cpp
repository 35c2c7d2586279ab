/*
 * Keeps registry-like keys as groups of QSettings INI files, one file per root. Opening or
 * creating a key resolves its path to the stored spelling and puts that group, with the root and
 * access, into g_open under a new handle. Reads and writes look the handle up, open the settings
 * afresh and match the value name without regard to case. No QSettings object is held between
 * these calls, so writes are synced before they return.
 */
#include "shell/common/LiteRegistry.h"

#include "platform/widgets/GridLayout.h"

#include <QSettings>
#include <QStringList>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace hlm {

namespace {

// QSettings keeps no empty groups, so a key made without values holds this.
const QString KeyMarker = QStringLiteral("(key)");

// What a handle stands for. The group is resolved once, when the key is opened, and the access is
// checked again at each read and write.
struct OpenKey {
    HKEY_ROOT root;
    QString group; // as stored
    unsigned access;
};

// Guards g_open. The handle counter is atomic because numbers are drawn from it without the lock;
// it starts at 1, as 0 means no key.
std::mutex g_mutex;
std::map<HKEY, OpenKey> g_open;
std::atomic<HKEY> g_nextHandle{1};

QStringList splitKey(const QString& subKey)
{
    QString s = subKey;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Leading, trailing and doubled separators vanish, and an empty sub-key gives no parts, which
    // stands for the root itself.
    return s.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isPlainValueName(const QString& name)
{
    // A separator would make QSettings put the value into a sub-group, and the marker's name is
    // reserved for keys without values.
    return !name.isEmpty() && name != KeyMarker && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}

QString findNoCase(const QStringList& names, const QString& wanted)
{
    for (const QString& n : names) {
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    }
    return {};
}

// The stored spelling of the key's path and how many of its parts exist.
QString resolve(QSettings& s, const QString& subKey, int* existingParts = nullptr)
{
    const QStringList parts = splitKey(subKey);
    QStringList path;
    int found = 0;
    bool exists = true;
    for (const QString& part : parts) {
        QString stored;
        // Below a missing part nothing can exist, so the rest keeps the given spelling. With
        // "Software/HLM" stored, "SOFTWARE\hlm\Grids" gives "Software/HLM/Grids" with 2 existing
        // parts.
        if (exists) {
            s.beginGroup(path.join(QLatin1Char('/')));
            stored = findNoCase(s.childGroups(), part);
            s.endGroup();
        }
        exists = !stored.isEmpty();
        found += exists ? 1 : 0;
        path << (exists ? stored : part);
    }
    if (existingParts)
        *existingParts = found;
    return path.join(QLatin1Char('/'));
}

std::optional<QString> existingKey(QSettings& s, const QString& subKey)
{
    int existing = 0;
    const QString group = resolve(s, subKey, &existing);
    // The key exists when all its parts were found. The optional tells a missing key from the
    // root, whose group is an empty string.
    if (existing != splitKey(subKey).size())
        return std::nullopt;
    return group;
}

std::optional<OpenKey> openKey(HKEY key)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_open.find(key);
    if (it == g_open.end())
        return std::nullopt;
    // Returns a copy, so the lock isn't held during file access and another thread may close the
    // key meanwhile.
    return it->second;
}

HKEY registerKey(const OpenKey& k)
{
    const HKEY h = g_nextHandle++;
    std::lock_guard lock(g_mutex);
    g_open.emplace(h, k);
    return h;
}

// The stored name of a value of the key, empty when there is none.
QString storedValueName(QSettings& s, const OpenKey& k, const QString& valueName)
{
    if (!isPlainValueName(valueName))
        return {};
    s.beginGroup(k.group);
    const QString stored = findNoCase(s.childKeys(), valueName);
    s.endGroup();
    return stored;
}

} // namespace

std::unique_ptr<QSettings> RegistrySettings(HKEY_ROOT root)
{
    const auto scope = root == HKEY_ROOT::CurrentUser ? QSettings::UserScope : QSettings::SystemScope;
    auto s = std::make_unique<QSettings>(QSettings::IniFormat, scope, QStringLiteral("Hollowmere"),
                                         QStringLiteral("Registry"));
    s->setFallbacksEnabled(false); // the user's keys never show the machine's
    return s;
}

QString RegistryGroup(QSettings& settings, const QString& subKey)
{
    return resolve(settings, subKey);
}

HKEY OpenRegKey(HKEY_ROOT root, const QString& subKey, unsigned access)
{
    const auto s = RegistrySettings(root);
    const std::optional<QString> group = existingKey(*s, subKey);
    // A store that can't be written still opens for reading; asking for write access fails here
    // already.
    if (!group || ((access & KEY_WRITE) && !s->isWritable()))
        return 0;
    return registerKey({root, *group, access});
}

void CloseRegKey(HKEY key)
{
    std::lock_guard lock(g_mutex);
    // Erasing 0 or a handle already closed does nothing.
    g_open.erase(key);
}

QString ReadRegString(HKEY key, const QString& valueName)
{
    const std::optional<OpenKey> k = openKey(key);
    if (!k || !(k->access & KEY_READ))
        return {};
    const auto s = RegistrySettings(k->root);
    const QString stored = storedValueName(*s, *k, valueName);
    if (stored.isEmpty())
        return {};
    const QString text = s->value(k->group + QLatin1Char('/') + stored).toString();
    // Longer text is dropped whole, not cut: 259 characters come back, 260 give an empty string.
    return text.size() > MaxRegString ? QString() : text;
}

bool WriteRegString(HKEY key, const QString& valueName, const QString& text)
{
    const std::optional<OpenKey> k = openKey(key);
    if (!k || !(k->access & KEY_WRITE) || !isPlainValueName(valueName))
        return false;
    const auto s = RegistrySettings(k->root);
    if (!s->isWritable())
        return false;
    // An existing value keeps its spelling; otherwise writing "width" after "Width" could leave
    // two entries that later lookups take for one name.
    QString stored = storedValueName(*s, *k, valueName);
    if (stored.isEmpty())
        stored = valueName;
    s->setValue(k->group + QLatin1Char('/') + stored, text);
    // Writes to the file now, so that status() reports a failure of this write.
    s->sync();
    return s->status() == QSettings::NoError;
}

HKEY CreateRegKey(HKEY_ROOT root, const QString& subKey, bool closeAtOnce)
{
    const auto s = RegistrySettings(root);
    if (!s->isWritable())
        return 0;
    int existing = 0;
    const QString group = resolve(*s, subKey, &existing);
    if (existing != splitKey(subKey).size()) {
        // The marker makes the group exist, and its missing parents along with it.
        s->setValue(group + QLatin1Char('/') + KeyMarker, QString());
        s->sync();
        if (s->status() != QSettings::NoError)
            return 0;
    }
    // Hands out a fresh number as the sign of success without entering it in g_open, so reads and
    // writes through it fail.
    if (closeAtOnce)
        return g_nextHandle++;
    return registerKey({root, group, KEY_ALL_ACCESS});
}

bool RegValueExists(HKEY key, const QString& valueName)
{
    // Any open handle will do here, whatever its access.
    const std::optional<OpenKey> k = openKey(key);
    if (!k)
        return false;
    const auto s = RegistrySettings(k->root);
    return !storedValueName(*s, *k, valueName).isEmpty();
}

bool RegKeyExists(HKEY_ROOT root, const QString& subKey)
{
    const auto s = RegistrySettings(root);
    return existingKey(*s, subKey).has_value();
}

TGridLayoutStore& UserGridLayouts()
{
    static TSettingsGridLayoutStore store(
        [] { return RegistrySettings(HKEY_CURRENT_USER); },
        [] {
            // This second function is called on the spot, so the group path is resolved once, on
            // the first use of the store, while the first is handed over to open the settings.
            const auto s = RegistrySettings(HKEY_CURRENT_USER);
            return RegistryGroup(*s, QStringLiteral("SOFTWARE\\HLM\\Grids"));
        }());
    return store;
}

} // namespace hlm
