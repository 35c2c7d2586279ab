#pragma once

#include "HttpClient.h"

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace hlm {

class InstallSettings;

// Geocoding over HTTPS to the service the installation names.
//
// The request: GET <GeocodingServiceUrl>?q=<text>&format=json&limit=1&key=<GeocodingServiceKey>
// with every value percent-encoded (the shape of the common OpenStreetMap-based
// services). The answer: a JSON list of places, best first, each an object with
// "lat" and "lon" (numbers or numeric texts); a single such object is taken
// too. An empty list, or status 404, means the service found nothing. Only the
// first place's latitude and longitude are used.
//
// Coordinates travel as texts in the decimal form with "." as the separator;
// "0" means not found.

struct GeocoderSettings {
    QString serviceUrl;
    QString serviceKey;              // a secret: never logged
    QString caFile;                  // trusted certificates; empty: the system's
    int connectTimeoutMs = 4000;
    int totalTimeoutMs = 8000;       // a hanging service fails after this

    static GeocoderSettings fromInstallSettings(const InstallSettings& settings);
};

// Why a geocoding request failed: no connection, a time-out, an error answer,
// an answer that is not the expected JSON, or no service set up.
class GeocodeError : public std::runtime_error {
public:
    explicit GeocodeError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The process-wide geocoder, set up at start-up from the installation settings.
// Without a transport an HttpClient trusting settings.caFile is used; tests
// pass a double or point the settings at a loopback stub.
class Geocoder {
public:
    static void configure(const GeocoderSettings& settings, std::shared_ptr<HttpTransport> transport = {});
    static const GeocoderSettings& settings();
};

// Geocodes one free-text address. Both outputs are emptied first and hold the
// coordinate's texts on return ("0" each when the service found nothing).
// Failures reach the caller as GeocodeError.
void GeocodeAddress(const QString& address, QString& latitude, QString& longitude);

// Geocodes postcode + "," + country, and the postcode alone when that finds
// nothing. Never fails: on any failure both outputs are "0", so that a record
// is still saved when geocoding cannot be done.
void GetPostcodeLatLong(const QString& postcode, const QString& country, QString& latitude, QString& longitude);

// How the records (clients, branches, properties) find the position of a postcode:
// GetPostcodeLatLong unless a test installs another.
using TPostcodeLocator = std::function<void(const QString& postcode, const QString& country, QString& latitude,
                                            QString& longitude)>;
TPostcodeLocator& PostcodeLocator();

} // namespace hlm
