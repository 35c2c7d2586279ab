/*
 * Fetches map tiles in the background, from the disk cache when it can and from the tile server
 * otherwise. request() marks the key as pending and starts a worker; finished() gets the result
 * back on the loader's thread and emits tileReady or tileFailed. m_pending and m_failed have no
 * lock, so request() belongs on that thread too, while the wanted set is shared with the workers
 * under its own mutex. retain() replaces that set, so keys it leaves out are dropped unless
 * requested afterwards.
 */
#include "platform/map/TileLoader.h"

#include "platform/map/Background.h"
#include "platform/net/HttpClient.h"
#include "platform/security/InstallSettings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcTiles, "hlm.map.tiles")

namespace hlm {

namespace {

constexpr int kMaxTileSide = 1024;

// Text that is not a number gives the fallback; a number out of range is pulled to the nearest
// limit, so a zoom of 30 becomes 22.
int settingInt(const InstallSettings& settings, const QString& name, int fallback, int low, int high)
{
    bool ok = false;
    const int value = settings.value(name).toInt(&ok);
    return ok ? std::clamp(value, low, high) : fallback;
}

} // namespace

TTileServer TTileServer::fromInstallSettings(const InstallSettings& settings)
{
    TTileServer server;
    server.urlTemplate = settings.value(QStringLiteral("MapTileServerUrl"));
    server.key = settings.value(QStringLiteral("MapTileServerKey"));
    server.attribution = settings.value(QStringLiteral("MapTileAttribution"));
    server.maxZoom = settingInt(settings, QStringLiteral("MapTileMaxZoom"), server.maxZoom, 1, 22);
    // Set in units of 2^20 bytes, and widened to qint64 before the shift because 100000 << 20 does
    // not fit an int.
    server.cacheLimitBytes =
        qint64(settingInt(settings, QStringLiteral("MapTileCacheMB"), int(server.cacheLimitBytes >> 20), 1, 100000))
        << 20;
    server.caFile = settings.httpsCaFile();
    return server;
}

bool TTileServer::isUsable() const
{
    if (!urlTemplate.contains(QLatin1String("{z}")) || !urlTemplate.contains(QLatin1String("{x}"))
        || !urlTemplate.contains(QLatin1String("{y}")))
        return false;
    return isAllowedWebUrl(tileUrl({1, 0, 0}));
}

QUrl TTileServer::tileUrl(const TTileKey& key) const
{
    QString text = urlTemplate;
    text.replace(QLatin1String("{z}"), QString::number(key.z));
    text.replace(QLatin1String("{x}"), QString::number(key.x));
    text.replace(QLatin1String("{y}"), QString::number(key.y));
    // Percent-encoded so that a character such as & or / in the key cannot change the structure of
    // the address.
    text.replace(QLatin1String("{key}"), QString::fromLatin1(QUrl::toPercentEncoding(this->key)));
    return QUrl(text, QUrl::StrictMode);
}

QString TTileServer::tileFolder() const
{
    QString base = cacheFolder;
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Hollowmere");
    // Named after the template, so that tiles of different servers do not mix; changing only the
    // key keeps the folder.
    const QByteArray name = QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return base + QStringLiteral("/map-tiles/") + QString::fromLatin1(name);
}

QImage DecodeTile(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Taken from the header before decoding; a format that cannot tell its size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxTileSide || size.height() > kMaxTileSide)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// The wanted tiles, shared with the workers that check them before fetching.
struct TTileLoader::Wanted {
    QMutex mutex;
    QSet<TTileKey> keys;
    bool contains(const TTileKey& key)
    {
        QMutexLocker lock(&mutex);
        return keys.contains(key);
    }
};

namespace {

struct TileResult {
    QImage image;
    bool dropped = false;
};

} // namespace

TTileLoader::TTileLoader(TTileServer server, std::shared_ptr<HttpTransport> transport, QObject* parent)
    : QObject(parent)
    , m_server(std::move(server))
    , m_transport(std::move(transport))
    , m_wanted(std::make_shared<Wanted>())
{
    if (!m_transport) {
        HttpClientOptions options;
        options.caFile = m_server.caFile;
        options.maxResponseBytes = 4 << 20;
        m_transport = std::make_shared<HttpClient>(options);
    }
    m_cache = std::make_shared<TTileCache>(m_server.tileFolder(), m_server.cacheLimitBytes);
}

TTileLoader::~TTileLoader() = default;

void TTileLoader::request(const TTileKey& key)
{
    if (!enabled() || m_pending.contains(key) || m_failed.contains(key))
        return;
    m_pending.insert(key);
    {
        QMutexLocker lock(&m_wanted->mutex);
        // Added before the worker starts, or the worker would not find the key and would drop the
        // tile.
        m_wanted->keys.insert(key);
    }
    HttpRequest httpRequest;
    httpRequest.url = m_server.tileUrl(key);
    httpRequest.connectTimeoutMs = m_server.connectTimeoutMs;
    httpRequest.totalTimeoutMs = m_server.totalTimeoutMs;
    // The work captures shared pointers and copies, not this, because it may outlive the loader;
    // the second function uses this and runs only while the loader exists.
    RunInBackground<TileResult>(
        this,
        [cache = m_cache, transport = m_transport, wanted = m_wanted, httpRequest, key] {
            TileResult result;
            // A request can wait in the queue for a free worker; one no longer wanted by then
            // costs neither disk nor network.
            if (!wanted->contains(key)) {
                result.dropped = true;
                return result;
            }
            // Stored bytes that do not decode leave the image null, so the tile is fetched again
            // and its file overwritten.
            if (const auto stored = cache->read(key))
                result.image = DecodeTile(*stored);
            if (result.image.isNull()) {
                const HttpResponse response = transport->send(httpRequest);
                if (response.succeeded()) {
                    result.image = DecodeTile(response.body);
                    // Only bytes that decode are stored, so an error page sent with a success
                    // status does not enter the cache.
                    if (!result.image.isNull())
                        cache->write(key, response.body);
                    else
                        qCDebug(lcTiles).noquote() << "not a picture:" << redactedUrl(httpRequest.url);
                }
            }
            return result;
        },
        [this, key](const TileResult& result) { finished(key, result.image, result.dropped); });
}

void TTileLoader::retain(const QSet<TTileKey>& wanted)
{
    QMutexLocker lock(&m_wanted->mutex);
    m_wanted->keys = wanted;
}

void TTileLoader::finished(const TTileKey& key, const QImage& image, bool dropped)
{
    m_pending.remove(key);
    if (dropped)
        return; // asked for again when it comes back into view
    if (image.isNull()) {
        m_failed.insert(key);
        emit tileFailed(key);
    } else {
        emit tileReady(key, image);
    }
}

} // namespace hlm
