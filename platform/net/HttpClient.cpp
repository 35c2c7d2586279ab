/*
 * Sends one HTTP or HTTPS request through libcurl and returns the answer or the reason there is
 * none. HttpClient::send checks the address and headers, sets up a new curl handle for each call,
 * and blocks while appendBody gathers the body in a BodySink. Failures are reported in the
 * response's error text. The helpers for addresses build queries and keep them out of the log.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/CurlHandle.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHttp, "hlm.http")

namespace hlm {

namespace {

constexpr int kDefaultConnectTimeoutMs = 5000;
constexpr int kDefaultTotalTimeoutMs = 20000;

struct BodySink {
    QByteArray body;
    qint64 limit = 0;
    bool overflow = false;
};

// libcurl calls this for each piece that arrives. The check comes before the append, so the body
// never grows past the limit: with a limit of 10 and 8 bytes held, 2 more are taken but 3 are
// refused.
size_t appendBody(char* data, size_t size, size_t count, void* userData)
{
    auto* sink = static_cast<BodySink*>(userData);
    const qint64 length = qint64(size * count);
    if (sink->body.size() + length > sink->limit) {
        sink->overflow = true;
        return 0; // makes libcurl stop with a write error
    }
    sink->body.append(data, length);
    return size_t(length);
}

// A line break inside a header would end it early and let the rest pass as another header.
bool hasLineBreak(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

// libcurl's messages rarely quote the address, but when one does, the query
// (which may hold a key) must not travel on into a log.
QString withoutQuery(QString text, const QUrl& url)
{
    // A message may quote the query in its encoded or its readable form, so both are replaced.
    if (url.hasQuery()) {
        text.replace(url.query(QUrl::FullyEncoded), QStringLiteral("..."));
        text.replace(url.query(QUrl::FullyDecoded), QStringLiteral("..."));
    }
    return text;
}

// To libcurl a total timeout of 0 means no limit, so zero and negative values get the default
// instead.
int positiveOr(int value, int fallback)
{
    return value > 0 ? value : fallback;
}

const char* methodName(HttpMethod method)
{
    return method == HttpMethod::Post ? "POST" : "GET";
}

} // namespace

bool isAllowedWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// A query already in the base is kept. With "a=1" in the base and the item q = "x&y" the result is
// "a=1&q=x%26y".
QUrl urlWithQuery(const QUrl& base, const QList<std::pair<QString, QString>>& items)
{
    QByteArray query = base.query(QUrl::FullyEncoded).toLatin1();
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url = base;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString redactedUrl(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options))
{
}

HttpResponse HttpClient::send(const HttpRequest& request)
{
    HttpResponse response;
    const QString where = redactedUrl(request.url);
    if (!isAllowedWebUrl(request.url)) {
        response.error = QStringLiteral("Only http and https addresses are allowed");
        qCDebug(lcHttp) << "refused" << where;
        return response;
    }

    initialiseCurlOnce();
    CurlEasy curl(curl_easy_init());
    if (!curl) {
        response.error = QStringLiteral("The HTTP client could not start");
        return response;
    }
    CURL* h = curl.get();

    CurlList headers;
    auto addHeader = [&headers](const QByteArray& line) { return headers.append(line.constData()); };
    for (const auto& [name, value] : request.headers) {
        // A colon in the name would move the point where the server splits name from value.
        if (name.isEmpty() || name.contains(':') || hasLineBreak(name) || hasLineBreak(value)) {
            response.error = QStringLiteral("A request header is not well formed");
            return response;
        }
        if (!addHeader(name + ": " + value)) {
            response.error = QStringLiteral("The HTTP client ran out of memory");
            return response;
        }
    }
    // Large bodies would otherwise wait for a "100 Continue" first.
    if (request.method == HttpMethod::Post)
        addHeader("Expect:");

    // The sink, the error buffer and the header list are used by libcurl through plain pointers,
    // so they must live until curl_easy_perform has returned.
    BodySink sink;
    sink.limit = m_options.maxResponseBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toEncoded();
    const QByteArray caFile = m_options.caFile.toLocal8Bit();

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // A libcurl that does not know this option returns an error. The request then ends here,
    // before anything is sent without the limit.
    if (curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        response.error = QStringLiteral("The HTTP client cannot limit itself to http and https");
        return response;
    }
    // Keeps libcurl from using signals for its timeouts, which would not work safely in a program
    // with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     long(positiveOr(request.connectTimeoutMs, kDefaultConnectTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(positiveOr(request.totalTimeoutMs, kDefaultTotalTimeoutMs)));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being contacted.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    // When this is off, a redirect comes back as an ordinary answer with its 3xx status, for which
    // succeeded() is false.
    if (m_options.followRedirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Hollowmere/1.0");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (headers)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == HttpMethod::Post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The size must be set before the body is copied: libcurl then copies exactly that many
        // bytes, where it would otherwise stop at the first zero byte.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    }

    const CURLcode code = curl_easy_perform(h);
    // Only a failed transfer lands here, and the response keeps status 0 and an empty body even if
    // part of it had arrived. An error status such as 404 is still CURLE_OK and goes on below.
    if (code != CURLE_OK) {
        // Tested first because libcurl itself would report only a write error. Its error buffer
        // can stay empty, hence the fallback to the general text for the code.
        if (sink.overflow)
            response.error = QStringLiteral("The answer is larger than %1 bytes").arg(m_options.maxResponseBytes);
        else
            response.error = withoutQuery(QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(code)),
                                          request.url);
        qCDebug(lcHttp).noquote() << methodName(request.method) << where << "failed:" << response.error;
        return response;
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The text belongs to the curl handle and is null when the server sent no content type, so it
    // is copied before the handle goes away.
    char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    response.status = int(status);
    response.contentType = contentType ? QByteArray(contentType) : QByteArray();
    response.body = std::move(sink.body);
    qCDebug(lcHttp).noquote() << methodName(request.method) << where << "->" << response.status
                              << response.body.size() << "bytes";
    return response;
}

} // namespace hlm
