/*
 * Turns an address text into latitude and longitude texts by asking a web service for its best
 * match. Geocoder::configure stores the settings and the transport in one process-wide state, and
 * GeocodeAddress copies both out, sends the request and parses the JSON answer. Until configure
 * has run there is no transport, so GeocodeAddress throws. GetPostcodeLatLong sits on top, tries a
 * second, wider search and turns exceptions into "0" texts.
 */
#include "Geocode.h"

#include "InstallSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutex>
#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcGeocode, "hlm.geocode")

namespace hlm {

namespace {

struct GeocoderState {
    QMutex mutex;
    GeocoderSettings settings;
    std::shared_ptr<HttpTransport> transport;
};

GeocoderState& state()
{
    static GeocoderState s;
    return s;
}

struct Place {
    double latitude = 0;
    double longitude = 0;
};

// Takes a JSON number or a numeric text. A missing value is neither, so it gives nothing, and
// texts such as "nan" or "inf" are stopped by the finite check.
std::optional<double> coordinate(const QJsonValue& value)
{
    bool ok = value.isDouble();
    double number = value.toDouble();
    if (value.isString())
        number = value.toString().trimmed().toDouble(&ok); // "." always: not the locale's
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The first place of the answer; nothing when the service found nothing.
std::optional<Place> parseAnswer(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // An empty body is a parse error too, so it throws and does not count as "nothing found"; only
    // an empty list does.
    if (parseError.error != QJsonParseError::NoError || doc.isNull())
        throw GeocodeError(QStringLiteral("The geocoding service's answer is not understood"));
    QJsonObject first;
    if (doc.isArray()) {
        if (doc.array().isEmpty())
            return std::nullopt;
        // If the first element is not an object, toObject gives an empty one, and the missing
        // "lat" then raises the coordinate error below.
        first = doc.array().first().toObject();
    } else {
        first = doc.object();
    }
    const std::optional<double> lat = coordinate(first.value(QLatin1String("lat")));
    const std::optional<double> lon = coordinate(first.value(QLatin1String("lon")));
    // The limits themselves are valid: a latitude of 90 passes, 90.5 throws.
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180)
        throw GeocodeError(QStringLiteral("The geocoding service's answer holds no valid coordinate"));
    return Place{*lat, *lon};
}

QString coordinateText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // The fewest digits that read back as the same double, and never an exponent: 0.00001 stays
    // "0.00001", not "1e-05".
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

GeocodeError::GeocodeError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

// The two timeouts are not taken from the installation, so they keep the defaults of 4000 and 8000
// ms.
GeocoderSettings GeocoderSettings::fromInstallSettings(const InstallSettings& settings)
{
    GeocoderSettings result;
    result.serviceUrl = settings.geocodingServiceUrl();
    result.serviceKey = settings.geocodingServiceKey();
    result.caFile = settings.httpsCaFile();
    return result;
}

void Geocoder::configure(const GeocoderSettings& settings, std::shared_ptr<HttpTransport> transport)
{
    if (!transport) {
        HttpClientOptions options;
        options.caFile = settings.caFile;
        transport = std::make_shared<HttpClient>(options);
    }
    QMutexLocker lock(&state().mutex);
    state().settings = settings;
    state().transport = std::move(transport);
}

const GeocoderSettings& Geocoder::settings()
{
    return state().settings;
}

void GeocodeAddress(const QString& address, QString& latitude, QString& longitude)
{
    latitude.clear();
    longitude.clear();

    GeocoderSettings settings;
    std::shared_ptr<HttpTransport> transport;
    {
        // Copies are taken so that the lock is not held during the network call. A configure on
        // another thread need not wait, and the shared pointer keeps the old transport alive until
        // this request ends.
        QMutexLocker lock(&state().mutex);
        settings = state().settings;
        transport = state().transport;
    }
    const QUrl base(settings.serviceUrl);
    if (!transport || settings.serviceUrl.isEmpty() || !isAllowedWebUrl(base))
        throw GeocodeError(QStringLiteral("No geocoding service is set up"));

    QList<std::pair<QString, QString>> query = {{QStringLiteral("q"), address},
                                                {QStringLiteral("format"), QStringLiteral("json")},
                                                {QStringLiteral("limit"), QStringLiteral("1")}};
    if (!settings.serviceKey.isEmpty())
        query.append({QStringLiteral("key"), settings.serviceKey});

    HttpRequest request;
    request.url = urlWithQuery(base, query);
    request.headers = {{"Accept", "application/json"}};
    request.connectTimeoutMs = settings.connectTimeoutMs;
    request.totalTimeoutMs = settings.totalTimeoutMs;
    const HttpResponse response = transport->send(request);

    if (!response.answered())
        throw GeocodeError(QStringLiteral("The geocoding service could not be reached: %1").arg(response.error));
    // Has to come before the succeeded() test, which is false for 404 and would throw.
    if (response.status == 404) {
        // How these services say they found nothing.
        latitude = longitude = QStringLiteral("0");
        return;
    }
    if (!response.succeeded())
        throw GeocodeError(QStringLiteral("The geocoding service answered with status %1").arg(response.status));

    const std::optional<Place> place = parseAnswer(response.body);
    latitude = place ? coordinateText(place->latitude) : QStringLiteral("0");
    longitude = place ? coordinateText(place->longitude) : QStringLiteral("0");
}

TPostcodeLocator& PostcodeLocator()
{
    static TPostcodeLocator locator = GetPostcodeLatLong;
    return locator;
}

void GetPostcodeLatLong(const QString& postcode, const QString& country, QString& latitude, QString& longitude)
{
    try {
        GeocodeAddress(postcode + QLatin1Char(',') + country, latitude, longitude);
        // Both must be "0": a place on the equator or the zero meridian has a single "0" and is
        // kept. A failed first request throws past this second try.
        if (latitude == QLatin1String("0") && longitude == QLatin1String("0"))
            GeocodeAddress(postcode, latitude, longitude);
    } catch (const std::exception& e) {
        qCWarning(lcGeocode).noquote() << "Geocoding of the postcode" << postcode << "failed:" << e.what();
        // GeocodeAddress empties the outputs before it can throw, so without this the caller would
        // get empty texts.
        latitude = longitude = QStringLiteral("0");
    }
}

} // namespace hlm
