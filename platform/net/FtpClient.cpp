/*
 * Runs FTP commands, with or without TLS, over one libcurl handle that keeps the login between
 * calls. Each command fills an FtpRequest on its own stack and hands it to perform(), which sets
 * up the handle, blocks until libcurl is done and turns the outcome into m_error and the connected
 * state. Meanwhile the callbacks move file data, watch the cancel flag and record the server's
 * replies. Delete and rename are raw commands queued on a request without a body.
 */
#include "FtpClient.h"

#include "CurlHandle.h"

#include <QFile>

#include <cctype>
#include <QUrl>

namespace hlm {

namespace {

constexpr int kDefaultConnectMs = 10000;
constexpr int kDefaultReadMs = 30000;
constexpr long kKeepAliveSeconds = 60;
constexpr qint64 kDefaultMaxDownload = 16 * 1024 * 1024;
constexpr int kDefaultDownloadMs = 120000;

QByteArray trimmedLine(const char* data, size_t size)
{
    QByteArray line(data, qsizetype(size));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

// Names go into a URL and, for DELE, RNFR and RNTO, straight into a command line. A CR or LF
// inside one would end that command and start another, and a slash could lead to another folder,
// so control characters (below 32, and 127) and both slashes are refused.
bool IsPlainRemoteName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127)
            return false;
    }
    return true;
}

// Null until the first prepare() and again after disconnect(). The handle owns the control
// connection, so dropping it ends the session.
struct FtpClient::Handle {
    CurlEasy curl;
};

// One command of the session: what libcurl is asked to do and where the data goes.
struct FtpRequest {
    QByteArray url;
    bool noBody = false;
    bool listNames = false;
    CurlList quote;              // commands sent after the login
    QFile* sink = nullptr;       // a download
    QByteArray* listing = nullptr;
    QFile* source = nullptr;     // an upload
    const std::function<void(qint64)>* progress = nullptr;
    // onWrite sets this or tooBig before it stops a transfer. libcurl reports the same write error
    // for both, so perform() needs the flags to choose the message.
    bool writeFailed = false;
    qint64 received = 0;
    qint64 maxBytes = 0;          // a download: more is refused
    bool tooBig = false;
    const std::atomic<bool>* cancelled = nullptr;
};

namespace {

// Returning fewer bytes than offered makes libcurl end the transfer with a write error. A listing
// is gathered in memory; download data goes to the file.
size_t onWrite(char* data, size_t size, size_t count, void* userData)
{
    auto* r = static_cast<FtpRequest*>(userData);
    const size_t bytes = size * count;
    if (r->listing) {
        r->listing->append(data, qsizetype(bytes));
        return bytes;
    }
    if (!r->sink)
        return bytes; // what a command without a transfer tells (the size, say) is read through getinfo
    // Counted before writing, so the limit holds even when the server told no size. With a limit
    // of 16777216, 16777000 bytes received and a block of 1000, the sum is 16778000 and the block
    // is not written.
    r->received += qint64(bytes);
    if (r->maxBytes > 0 && r->received > r->maxBytes) {
        r->tooBig = true;
        return 0;
    }
    if (r->sink->write(data, qint64(bytes)) == qint64(bytes))
        return bytes;
    r->writeFailed = true;
    return 0;
}

size_t onRead(char* buffer, size_t size, size_t count, void* userData)
{
    auto* r = static_cast<FtpRequest*>(userData);
    const qint64 got = r->source->read(buffer, qint64(size * count));
    // 0 tells libcurl that the file has ended. A negative result cast to size_t would become a
    // huge count.
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

// libcurl calls this on the thread inside perform(), also while no data moves, so a cancel is
// noticed during a stall.
int onProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* r = static_cast<FtpRequest*>(userData);
    if (r->cancelled && r->cancelled->load())
        return 1; // ends the transfer: CURLE_ABORTED_BY_CALLBACK
    if (r->source && r->progress && *r->progress)
        (*r->progress)(qint64(uploaded));
    return 0;
}

} // namespace

// The server's answers, read from libcurl's protocol trace: the last complete
// reply line is the session's last answer. Commands sent are not kept (the
// login's PASS line among them).
struct FtpTrace {
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userData);
};

FtpClient::FtpClient(FtpSettings settings) : m_settings(std::move(settings)), m_handle(std::make_unique<Handle>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::clearReply()
{
    m_replyCode = 0;
    m_replyText.clear();
    m_error.clear();
}

// The result is false in every case, so a command can return it directly; nothing has been sent by
// then.
bool FtpClient::refuseName(const QString& name)
{
    m_error = QStringLiteral("The file name \"%1\" cannot be sent to the server").arg(name.toHtmlEscaped());
    return false;
}

// An empty name gives the folder the login lands in. Setting the path through QUrl encodes
// characters that have a meaning in a URL: a%b becomes a%25b, and # becomes %23.
QByteArray FtpClient::urlFor(const QString& name) const
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(m_settings.host.trimmed());
    url.setPort(m_settings.port > 0 ? m_settings.port : 21);
    url.setPath(QLatin1Char('/') + name);
    return url.toEncoded();
}

// Sets every option anew, as the reset clears those of the previous command. The handle is given
// pointers to r and to this client, so r must live until perform() returns.
void FtpClient::prepare(FtpRequest& r)
{
    initialiseCurlOnce();
    if (!m_handle->curl)
        m_handle->curl.reset(curl_easy_init());
    CURL* h = m_handle->curl.get();
    // A reset keeps the live connection, so the next command reuses the login.
    // libcurl copies the texts it is given; only the command list must live on.
    curl_easy_reset(h);
    const int connectMs = m_settings.connectTimeoutMs > 0 ? m_settings.connectTimeoutMs : kDefaultConnectMs;
    const int readMs = m_settings.readTimeoutMs > 0 ? m_settings.readTimeoutMs : kDefaultReadMs;
    // Rounded up to whole seconds: 1500 ms gives 2, and 500 gives 1 rather than 0, which would
    // switch the low-speed check off.
    const long readSeconds = long((readMs + 999) / 1000);
    curl_easy_setopt(h, CURLOPT_URL, r.url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, readSeconds);
    // Less than 1 byte a second for readSeconds ends the transfer as timed out. Uploads get no
    // total time limit, so this is what ends a stalled one.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, readSeconds);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
    // Without folder changes the session stays in the login folder, where the names in DELE, RNFR
    // and RNTO are looked up as well.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(h, CURLOPT_FTPPORT, nullptr); // passive
    // CURLUSESSL_ALL fails the command when the server offers no TLS, instead of going on in clear
    // text.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(m_settings.explicitTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_settings.caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, QFile::encodeName(m_settings.caFile).constData());
    curl_easy_setopt(h, CURLOPT_USERNAME, m_settings.user.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, FtpTrace::onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    // libcurl calls the debug function only in verbose mode; without it no reply text would be
    // recorded.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    if (r.noBody)
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (r.listNames)
        curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    if (r.quote)
        curl_easy_setopt(h, CURLOPT_QUOTE, r.quote.get());
    // Set for every request, as libcurl's default writes to stdout.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r);
    if (r.source) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(h, CURLOPT_READDATA, &r);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(r.source->size()));
    }
    if (r.sink) {
        r.maxBytes = m_settings.maxDownloadBytes > 0 ? m_settings.maxDownloadBytes : kDefaultMaxDownload;
        // Refused before a byte moves when the server tells the size.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.maxBytes));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                         long(m_settings.downloadTimeoutMs > 0 ? m_settings.downloadTimeoutMs : kDefaultDownloadMs));
    }
    // Progress is also where a cancel from another thread is seen.
    r.cancelled = &m_cancelled;
    // Progress is off by default, and onProgress would not be called.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &r);
}

bool FtpClient::perform(FtpRequest& r)
{
    if (m_settings.host.trimmed().isEmpty()) {
        m_error = QStringLiteral("No server is set");
        return false;
    }
    if (m_cancelled) {
        m_error = QStringLiteral("Cancelled");
        return false;
    }
    prepare(r);
    CURL* h = m_handle->curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    const bool wasConnected = m_connected;
    const CURLcode code = curl_easy_perform(h);
    // errorText lives on this stack frame, while the handle may outlive it.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    long lastCode = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &lastCode) == CURLE_OK && lastCode > 0)
        m_replyCode = int(lastCode);
    if (code == CURLE_OK) {
        m_error.clear();
        m_connected = true;
        if (!wasConnected && onStatus)
            onStatus(QStringLiteral("Connected."));
        return true;
    }
    // libcurl's own text comes first and is replaced where a flag or code tells the cause more
    // exactly.
    m_error = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(code)).trimmed();
    if (r.writeFailed)
        m_error = QStringLiteral("The file could not be written: ") + r.sink->errorString();
    if (r.tooBig || code == CURLE_FILESIZE_EXCEEDED)
        m_error = QStringLiteral("The file is larger than the limit of %1 bytes").arg(r.maxBytes);
    else if (code == CURLE_OPERATION_TIMEDOUT && r.sink)
        m_error = QStringLiteral("The transfer took longer than the limit of %1 seconds")
                      .arg((m_settings.downloadTimeoutMs > 0 ? m_settings.downloadTimeoutMs : kDefaultDownloadMs) / 1000.0);
    else if (code == CURLE_ABORTED_BY_CALLBACK)
        m_error = QStringLiteral("Cancelled");
    // A failed login or a lost connection leaves no session; a refused command keeps it.
    const bool sessionLost = code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST
        || code == CURLE_LOGIN_DENIED || code == CURLE_OPERATION_TIMEDOUT || code == CURLE_SEND_ERROR
        || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING || code == CURLE_USE_SSL_FAILED
        || code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION
        || code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_FTP_WEIRD_SERVER_REPLY || code == CURLE_ABORTED_BY_CALLBACK
        || code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED;
    // disconnect() leaves m_error alone, so the message chosen above reaches the caller.
    if (sessionLost)
        disconnect();
    return false;
}

void FtpClient::disconnect()
{
    // Remembered so that a first login that fails reports no end of a session.
    const bool was = m_connected;
    m_connected = false;
    m_handle->curl.reset(); // closes the control connection
    if (was && onStatus)
        onStatus(QStringLiteral("Disconnected."));
}

// With no body and no file name, libcurl logs in and transfers nothing.
bool FtpClient::connect()
{
    FtpRequest r;
    r.url = urlFor({});
    r.noBody = true;
    return perform(r);
}

bool FtpClient::list(QStringList* names)
{
    QByteArray listing;
    FtpRequest r;
    r.url = urlFor({});
    r.listNames = true;
    r.listing = &listing;
    if (!perform(r))
        return false;
    // Emptied only after success, so a failure leaves the caller's list as it was. Two names, each
    // ended by CR LF, split into three pieces; the empty last one is skipped.
    names->clear();
    for (const QByteArray& line : listing.split('\n')) {
        const QString name = QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
        if (!name.isEmpty())
            names->append(name);
    }
    return true;
}

bool FtpClient::download(const QString& name, const QString& localPath)
{
    // Checked before the file is opened, as opening truncates it: a refused name leaves an
    // existing local file alone. A failed transfer does not, since the file is then removed.
    if (!IsPlainRemoteName(name))
        return refuseName(name);
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("The file could not be written: ") + file.errorString();
        return false;
    }
    FtpRequest r;
    r.url = urlFor(name);
    r.sink = &file;
    const bool ok = perform(r);
    file.close();
    if (!ok)
        file.remove(); // nothing half-fetched is left to be read
    return ok;
}

bool FtpClient::remove(const QString& name)
{
    if (!IsPlainRemoteName(name))
        return refuseName(name);
    FtpRequest r;
    r.url = urlFor({});
    r.noBody = true;
    r.quote.append(("DELE " + name.toUtf8()).constData());
    return perform(r);
}

bool FtpClient::upload(const QString& localPath, const QString& name, const std::function<void(qint64)>& progress)
{
    if (!IsPlainRemoteName(name))
        return refuseName(name);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("The file could not be read: ") + file.errorString();
        return false;
    }
    FtpRequest r;
    r.url = urlFor(name);
    r.source = &file;
    // Borrowed from the caller, which works because perform() blocks. An empty function is
    // allowed; onProgress tests for it.
    r.progress = &progress;
    return perform(r);
}

qint64 FtpClient::size(const QString& name)
{
    if (!IsPlainRemoteName(name)) {
        refuseName(name);
        return -1;
    }
    FtpRequest r;
    r.url = urlFor(name);
    r.noBody = true;
    if (!perform(r))
        return -1;
    // The handle can still be asked, because a successful perform() keeps it. libcurl gives -1 for
    // an unknown length, so the 0 of an empty file counts as a size.
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_handle->curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
        m_error = QStringLiteral("The server did not tell the size of %1").arg(name);
        return -1;
    }
    return qint64(length);
}

bool FtpClient::rename(const QString& from, const QString& to)
{
    if (!IsPlainRemoteName(from))
        return refuseName(from);
    if (!IsPlainRemoteName(to))
        return refuseName(to);
    FtpRequest r;
    r.url = urlFor({});
    r.noBody = true;
    // The order matters: RNFR names the file and RNTO must follow it directly. If the server
    // refuses RNFR, libcurl stops there and RNTO is not sent.
    r.quote.append(("RNFR " + from.toUtf8()).constData());
    r.quote.append(("RNTO " + to.toUtf8()).constData());
    return perform(r);
}

int FtpTrace::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userData)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* client = static_cast<FtpClient*>(userData);
    const QByteArray text(data, qsizetype(size));
    for (const QByteArray& piece : text.split('\n')) {
        // Of "230-Welcome" and "230 Logged in", the first fails the test for a blank and the
        // second stores 230 with "Logged in". The uchar casts are needed because isdigit is
        // undefined for negative values.
        const QByteArray line = trimmedLine(piece.constData(), size_t(piece.size()));
        // The final line of a reply: three digits and a blank.
        if (line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
            && std::isdigit(uchar(line[2])) && (line.size() == 3 || line[3] == ' '))
            client->setReply(line.left(3).toInt(), QString::fromUtf8(line.mid(4)).trimmed());
    }
    return 0;
}

} // namespace hlm
