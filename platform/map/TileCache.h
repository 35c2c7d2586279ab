#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QMutex>
#include <QString>
#include <optional>

namespace hlm {

// One tile of a tile server: zoom, column and row.
struct TTileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TTileKey&, const TTileKey&) = default;
};
inline size_t qHash(const TTileKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.z, key.x, key.y);
}

// The tiles already fetched, kept on disk as "<folder>/<z>/<x>/<y>.tile" so
// that a map shown again needs no network. The folder's contents are held
// under a size limit: when a write takes them above it, the tiles used longest
// ago go until they are at nine tenths of it. Safe to use from several threads.
class TTileCache {
public:
    TTileCache(QString folder, qint64 limitBytes);

    QString folder() const { return m_folder; }
    qint64 limitBytes() const { return m_limit; }

    // The stored bytes of the tile, or nothing. A tile read counts as used.
    std::optional<QByteArray> read(const TTileKey& key);
    // Stores the tile (replacing an earlier copy), then keeps the limit. False
    // when the file could not be written.
    bool write(const TTileKey& key, const QByteArray& bytes);
    // Bytes held now (the folder is measured on first need).
    qint64 sizeBytes();

    QString pathOf(const TTileKey& key) const;

private:
    void measureLocked();
    void trimLocked();

    QString m_folder;
    qint64 m_limit = 0;
    QMutex m_mutex;
    qint64 m_size = -1; // -1: not measured yet
};

} // namespace hlm
