#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

namespace hlm {

// A small synchronous HTTP(S) client for the outside services (geocoder,
// text-message gateway, feeds, map tiles). Callers talk to an HttpTransport so
// that tests can hand them a double; HttpClient over libcurl is the real one.

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    QUrl url;                                          // http or https only
    QList<std::pair<QByteArray, QByteArray>> headers;  // name, value
    QByteArray body;                                   // sent with Post
    int connectTimeoutMs = 5000;                       // to reach the server
    int totalTimeoutMs = 20000;                        // for the whole exchange
};

struct HttpResponse {
    int status = 0;          // the HTTP status; 0 when no answer came
    QByteArray body;
    QByteArray contentType;
    QString error;           // why no answer came; empty when one did

    // An answer came, whatever its status.
    bool answered() const { return error.isEmpty(); }
    // An answer with a 2xx status.
    bool succeeded() const { return answered() && status >= 200 && status < 300; }
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Never throws: a refused address, a network failure or a time-out comes
    // back as a response with an error.
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

struct HttpClientOptions {
    QString caFile;                         // trusted certificates (PEM); empty: the system's
    bool followRedirects = false;           // at most 5, to http/https only
    qint64 maxResponseBytes = 64ll << 20;   // a longer answer is cut off as an error
};

// Certificates are always verified (peer and host name). Neither the query
// string nor any header value is ever written to the log: both may carry keys.
class HttpClient final : public HttpTransport {
public:
    explicit HttpClient(HttpClientOptions options = {});
    HttpResponse send(const HttpRequest& request) override;

private:
    HttpClientOptions m_options;
};

// True for absolute http and https addresses with a host.
bool isAllowedWebUrl(const QUrl& url);

// The base address with the items appended to its query, every name and value
// percent-encoded (so "&", "=", "+", "#" and non-ASCII text arrive as given).
QUrl urlWithQuery(const QUrl& base, const QList<std::pair<QString, QString>>& items);

// The address as it may appear in a log: scheme, host, port and path only.
QString redactedUrl(const QUrl& url);

} // namespace hlm
