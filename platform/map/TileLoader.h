#pragma once

#include "platform/map/TileCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>

namespace hlm {

class HttpTransport;
class InstallSettings;

// Where map tiles come from and how they are kept. Read from the installation
// settings; without MapTileServerUrl no tile is ever fetched and the map shows
// its plain background.
struct TTileServer {
    // An http or https address holding {z}, {x} and {y}, for example
    // "https://tiles.example.org/{z}/{x}/{y}.png?key={key}". {key} takes the
    // service key, kept apart as a secret setting (sealed if wished); only the
    // scheme, host and path of an address ever reach a log.
    QString urlTemplate;
    QString key;
    QString attribution;                // shown at the bottom right of the map
    int minZoom = 1;
    int maxZoom = 19;
    QString caFile;                     // trusted certificates; empty: the system's
    int connectTimeoutMs = 4000;
    int totalTimeoutMs = 10000;         // a stalled server gives up after this
    QString cacheFolder;                // empty: the user's cache folder
    qint64 cacheLimitBytes = 200ll << 20;

    // MapTileServerUrl, MapTileServerKey, MapTileAttribution, MapTileMaxZoom, MapTileCacheMB and
    // the HTTPS certificate file of the installation.
    static TTileServer fromInstallSettings(const InstallSettings& settings);

    // An http(s) address with the three place-holders.
    bool isUsable() const;
    QUrl tileUrl(const TTileKey& key) const;
    // The folder of this server's tiles: a name made from the address, so that
    // two servers never share tiles and no key shows in a path.
    QString tileFolder() const;
};

// Fetches tiles on worker threads: each request looks in the disk cache, then
// asks the server with the time-outs above, keeps only answers that decode as
// pictures, and hands the picture back on the thread that owns the loader.
// Nothing here waits on the network on the caller's thread; a loader may be
// destroyed while fetches run (their results are dropped).
class TTileLoader : public QObject {
    Q_OBJECT
public:
    explicit TTileLoader(TTileServer server, std::shared_ptr<HttpTransport> transport = {},
                         QObject* parent = nullptr);
    ~TTileLoader() override;

    const TTileServer& server() const { return m_server; }
    bool enabled() const { return m_server.isUsable(); }

    // Starts fetching the tile unless it is on its way or failed before.
    void request(const TTileKey& key);
    bool isPending(const TTileKey& key) const { return m_pending.contains(key); }
    bool hasFailed(const TTileKey& key) const { return m_failed.contains(key); }
    int pendingCount() const { return int(m_pending.size()); }
    int failedCount() const { return int(m_failed.size()); }
    // Forgets the failures, so that the tiles are asked for again.
    void retryFailed() { m_failed.clear(); }
    // The tiles still wanted (those in view): a request that waits for a
    // worker and is no longer wanted when its turn comes is dropped unfetched,
    // so that a slow server is not kept busy with tiles panned away.
    void retain(const QSet<TTileKey>& wanted);

signals:
    void tileReady(const hlm::TTileKey& key, const QImage& image);
    void tileFailed(const hlm::TTileKey& key);

private:
    struct Wanted;
    void finished(const TTileKey& key, const QImage& image, bool dropped);

    TTileServer m_server;
    std::shared_ptr<HttpTransport> m_transport;
    std::shared_ptr<TTileCache> m_cache;
    QSet<TTileKey> m_pending;
    QSet<TTileKey> m_failed;
    std::shared_ptr<Wanted> m_wanted;
};

// A tile answer worth keeping: a picture of a sane size. Anything else (an
// error page sent with status 200, a truncated file) is not shown or stored.
QImage DecodeTile(const QByteArray& bytes);

} // namespace hlm
