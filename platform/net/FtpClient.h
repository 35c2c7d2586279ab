#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace hlm {

struct FtpRequest;

// The account of an FTP server. The password is the plain credential: the
// caller opens a sealed one just before use and never logs it.
struct FtpSettings {
    QString host;                   // a name or IPv4 address
    int port = 0;                   // 0: 21
    QString user;
    QString password;
    bool explicitTls = false;       // AUTH TLS before the login, data protected too; never falls back to clear
    QString caFile;                 // extra trusted certificates (PEM); empty: the system's
    int connectTimeoutMs = 10000;   // 0: 10000
    int readTimeoutMs = 30000;      // each answer, and a transfer that stops moving; 0: 30000
    // A download ends with an error once it has more bytes than this, or once it
    // has taken longer than this however slowly the bytes keep coming.
    qint64 maxDownloadBytes = 0;    // 0: 16 MiB
    int downloadTimeoutMs = 0;      // the whole download; 0: 120000
};

// A file-transfer session with one server: passive mode, binary (image) type,
// IPv4, keep-alive probes every minute after a minute idle. Each call says
// whether it worked; on failure errorString() tells why and lastReplyCode()
// and lastReplyText() hold the server's last answer (0 and empty when it never
// answered). Remote names are plain file names in the login folder: a name
// with a slash, a line break or another control character is refused before
// anything is sent.
class FileTransfer {
public:
    virtual ~FileTransfer() = default;

    // Connects and logs in; true when logged in.
    virtual bool connect() = 0;
    virtual bool connected() const = 0;
    virtual void disconnect() = 0;
    // The names of the files in the login folder, as the server lists them.
    virtual bool list(QStringList* names) = 0;
    // Fetches a file into localPath (overwritten).
    virtual bool download(const QString& name, const QString& localPath) = 0;
    virtual bool remove(const QString& name) = 0;
    // Sends the local file under the name; progress gets the bytes sent so far.
    virtual bool upload(const QString& localPath, const QString& name,
                        const std::function<void(qint64)>& progress = {}) = 0;
    // The size of a file on the server in bytes; -1 when it cannot be had.
    virtual qint64 size(const QString& name) = 0;
    virtual bool rename(const QString& from, const QString& to) = 0;

    virtual int lastReplyCode() const = 0;
    virtual QString lastReplyText() const = 0;
    virtual QString errorString() const = 0;
    // Clears the last answer and error.
    virtual void clearReply() = 0;
    // Asks a call running on another thread to stop as soon as it can (it then
    // fails, saying it was cancelled); every later call fails at once until
    // resetCancel(). Safe from any thread.
    virtual void cancel() {}
    virtual void resetCancel() {}
};

// Whether a remote name is a plain file name the client will send.
bool IsPlainRemoteName(const QString& name);

// The real session, over libcurl. TLS certificates are always verified (peer
// and host name); TLS 1.2 is the oldest version accepted.
class FtpClient final : public FileTransfer {
public:
    explicit FtpClient(FtpSettings settings);
    ~FtpClient() override;
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    bool connect() override;
    bool connected() const override { return m_connected; }
    void disconnect() override;
    bool list(QStringList* names) override;
    bool download(const QString& name, const QString& localPath) override;
    bool remove(const QString& name) override;
    bool upload(const QString& localPath, const QString& name, const std::function<void(qint64)>& progress = {}) override;
    qint64 size(const QString& name) override;
    bool rename(const QString& from, const QString& to) override;

    int lastReplyCode() const override { return m_replyCode; }
    QString lastReplyText() const override { return m_replyText; }
    QString errorString() const override { return m_error; }
    void clearReply() override;
    void cancel() override { m_cancelled = true; }
    void resetCancel() override { m_cancelled = false; }

    // Called with a short text whenever the session connects or disconnects.
    std::function<void(const QString&)> onStatus;

private:
    friend struct FtpTrace;
    bool perform(FtpRequest& request);
    void prepare(FtpRequest& request);
    void setReply(int code, const QString& text)
    {
        m_replyCode = code;
        m_replyText = text;
    }
    bool refuseName(const QString& name);
    QByteArray urlFor(const QString& name) const;

    FtpSettings m_settings;
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    bool m_connected = false;
    int m_replyCode = 0;
    QString m_replyText;
    QString m_error;
    std::atomic<bool> m_cancelled{false};
};

} // namespace hlm
