/*
 * Seals credentials with libsodium's secretbox under a key kept in a file, and opens them again. A
 * sealed value is the prefix followed by base64 of nonce, authentication tag and ciphertext. The
 * prefix alone tells sealed values from plain ones, which are handed back unchanged. Sealing
 * creates the key file when there is none; opening never does, and reports failure through its
 * flag, whereas sealing throws.
 */
#include "CredentialStore.h"

#include "PasswordHash.h"

#include <sodium.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace hlm {

namespace {

bool readKey(const QString& keyFile, QByteArray& key)
{
    QFile f(keyFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than a key, so a file that is too long gives 33 bytes instead of 32
    // and is refused like a short one.
    key = f.read(crypto_secretbox_KEYBYTES + 1);
    return key.size() == int(crypto_secretbox_KEYBYTES);
}

QByteArray makeKey(const QString& keyFile)
{
    QByteArray key(int(crypto_secretbox_KEYBYTES), '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    // QSaveFile puts the file in place only on commit, so a failed write leaves no partial key
    // behind.
    QSaveFile f(keyFile);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("The installation key file cannot be written");
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(key) != key.size() || !f.commit())
        throw std::runtime_error("The installation key file cannot be written");
    return key;
}

} // namespace

QString InstallationKeyFile(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Hollowmere.key"));
}

bool IsProtectedCredential(const QString& stored)
{
    return stored.startsWith(QLatin1String(kCredentialPrefix));
}

QString ProtectCredential(const QString& plain, const QString& keyFile)
{
    if (plain.isEmpty())
        return {};
    InitSodium();
    QByteArray key;
    // A key file that exists but cannot be used is an error, not a reason to make a new key:
    // values sealed under the old key could then no longer be opened.
    if (!readKey(keyFile, key)) {
        if (QFile::exists(keyFile))
            throw std::runtime_error("The installation key file cannot be read");
        key = makeKey(keyFile);
    }
    const QByteArray message = plain.toUtf8();
    // Room for 24 bytes of nonce, 16 of tag and the text: "abc" takes 43 bytes, which become 60
    // base64 characters.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    return QLatin1String(kCredentialPrefix) + QString::fromLatin1(sealed.toBase64());
}

QString UnprotectCredential(const QString& stored, const QString& keyFile, bool* ok)
{
    if (ok)
        *ok = true;
    if (!IsProtectedCredential(stored))
        return stored;
    auto failed = [ok]() {
        if (ok)
            *ok = false;
        return QString();
    };
    InitSodium();
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(qstrlen(kCredentialPrefix))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return failed();
    const QByteArray& sealed = decoded.decoded;
    const int headLen = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    QByteArray key;
    // Exactly 40 bytes is valid and opens to an empty text; anything shorter cannot hold nonce and
    // tag.
    if (sealed.size() < headLen || !readKey(keyFile, key))
        return failed();
    QByteArray message(sealed.size() - headLen, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The length passed covers tag and ciphertext, 19 for "abc". A wrong key or altered data gives
    // a nonzero result.
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              static_cast<unsigned long long>(sealed.size() - int(crypto_secretbox_NONCEBYTES)),
                                              nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    if (rc != 0)
        return failed();
    return QString::fromUtf8(message);
}

} // namespace hlm
