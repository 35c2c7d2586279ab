#pragma once

// What the loopback stand-ins for outside services share: a temporary folder,
// a throw-away self-signed certificate for 127.0.0.1 made with the openssl
// command, and a Python stub process that prints its port as its first line
// and leaves when its standard input closes.

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace hlm::test {

// Debian's own interpreter first: the python3-* packages the stubs use
// (aiosmtpd, pyftpdlib) are installed for it, not for one found earlier on PATH.
inline QString systemPython()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo(debian).isExecutable() ? debian : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

class LoopbackStub {
public:
    LoopbackStub() = default;
    LoopbackStub(const LoopbackStub&) = delete;
    LoopbackStub& operator=(const LoopbackStub&) = delete;
    ~LoopbackStub() { stop(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // the stub leaves when its input closes
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString errorString() const { return m_error; }
    int port() const { return m_port; }
    // The certificate to trust (it signs itself); made by makeCertificate().
    QString caFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }

protected:
    bool hasFolder() const { return m_dir.isValid(); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    bool fail(const QString& error)
    {
        m_error = error;
        return false;
    }

    bool makeCertificate()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (!m_dir.isValid() || openssl.isEmpty())
            return fail(QStringLiteral("a temporary folder and the openssl command are needed"));
        QProcess certificate;
        certificate.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                    "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyFile(), "-out", caFile()});
        if (!certificate.waitForFinished(30000) || certificate.exitCode() != 0)
            return fail(QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(certificate.readAllStandardError()));
        return true;
    }

    // Runs the script with the arguments and waits for its port.
    bool startScript(const QString& script, const QStringList& arguments)
    {
        const QString python = systemPython();
        if (!m_dir.isValid() || python.isEmpty())
            return fail(QStringLiteral("a temporary folder and the python3 command are needed"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, QStringList{script} + arguments);
        if (!m_process.waitForStarted(10000))
            return fail(QStringLiteral("the stub did not start"));
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return fail(QStringLiteral("the stub did not report its port"));
        }
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0 || fail(QStringLiteral("the stub reported no port"));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

} // namespace hlm::test
