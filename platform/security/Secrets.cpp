/*
 * Keeps a random key in a file and uses it to seal text into a prefixed Base64 form and open it
 * again. loadOrCreate makes the key file on first use, while load only reads one; both hand a key
 * of the right length to the constructor, which checks it again for direct callers. seal and open
 * share one byte layout: nonce first, then the box with its authentication tag.
 */
#include "platform/security/Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace hlm {

namespace {

void initSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("the cryptography library cannot start");
}

QByteArray readKey(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // One byte more than a key is asked for, so that a file that is too long shows: 33 bytes come
    // back instead of 32 and the callers' length test refuses it.
    return f.read(crypto_secretbox_KEYBYTES + 1);
}

} // namespace

QString SecretBox::keyFileName(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Hollowmere.key"));
}

SecretBox SecretBox::forDataFolder(const QString& dataFolder)
{
    return loadOrCreate(keyFileName(dataFolder));
}

std::optional<SecretBox> SecretBox::load(const QString& keyFile)
{
    initSodium();
    const QByteArray key = readKey(keyFile);
    if (key.size() != int(crypto_secretbox_KEYBYTES))
        return std::nullopt;
    return SecretBox(key);
}

SecretBox SecretBox::loadOrCreate(const QString& keyFile)
{
    initSodium();
    const QString path = keyFile;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray key = readKey(path);
    // Only an empty read leads to making a key. A file of another wrong length falls through to
    // the length test below and throws, so its content is not replaced.
    if (key.isEmpty()) {
        // O_EXCL: when two programs start at once, one makes the key and the other reads it.
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            key.resize(crypto_secretbox_KEYBYTES);
            randombytes_buf(key.data(), size_t(key.size()));
            // fsync puts the key on disk before anything is sealed with it. After a failure the
            // file is removed, or its partial content would block the next attempt.
            const bool ok = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) {
                ::unlink(native.constData());
                throw std::runtime_error("the installation key cannot be written");
            }
        } else {
            // Waits up to 50 times 10 ms, about half a second, for the other program to finish
            // writing. When the file could not be made for another reason, the key stays short and
            // the test below throws.
            for (int i = 0; i < 50 && key.size() != int(crypto_secretbox_KEYBYTES); ++i) {
                ::usleep(10000);
                key = readKey(path);
            }
        }
    }
    if (key.size() != int(crypto_secretbox_KEYBYTES))
        throw std::runtime_error("the installation key cannot be read");
    return SecretBox(key);
}

SecretBox::SecretBox(const QByteArray& key) : m_key(key)
{
    initSodium();
    if (m_key.size() != int(crypto_secretbox_KEYBYTES))
        throw std::runtime_error("an installation key has the wrong length");
}

QString SecretBox::seal(const QString& plain) const
{
    const QByteArray msg = plain.toUtf8();
    // The buffer holds a 24-byte nonce, a 16-byte tag and the text: 5 bytes of text give 45 bytes,
    // which become 60 Base64 characters after the prefix.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + msg.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A new nonce for each call is required, since secretbox must not use one twice with the same
    // key; it also makes equal texts seal differently.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(msg.constData()),
                          size_t(msg.size()), nonce, reinterpret_cast<const unsigned char*>(m_key.constData()));
    return QLatin1String(Prefix) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> SecretBox::open(const QString& text) const
{
    if (!isSealed(text))
        return text;
    // Strict decoding makes a stray character fail the whole value instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(int(qstrlen(Prefix))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 40 bytes pass, being a sealed empty text; anything shorter would make the lengths
    // below negative.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherLen = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipherLen - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(cipherLen), nonce, reinterpret_cast<const unsigned char*>(m_key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace hlm
