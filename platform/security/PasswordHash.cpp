/*
 * Turns passwords into Argon2id strings through libsodium and checks a typed password against such
 * a string. HashPassword and VerifyPassword both start the library first and wipe their UTF-8 copy
 * of the password after use. IsPasswordHash needs no library and guards the fixed buffer that
 * VerifyPassword fills.
 */
#include "platform/security/PasswordHash.h"

#include <sodium.h>

#include <QByteArray>
#include <array>
#include <cstring>
#include <stdexcept>

namespace hlm {

void InitSodium()
{
    // The static is set once, even when several threads arrive together; sodium_init returns 1
    // when already started, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The cryptography library could not be started");
}

namespace {

const QString kArgon2idPrefix = QStringLiteral("$argon2id$");

} // namespace

QString HashPassword(const QString& password)
{
    InitSodium();
    QByteArray utf8 = password.toUtf8();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    const int rc = crypto_pwhash_str(out.data(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (rc != 0)
        throw std::runtime_error("The password hash could not be made");
    return QString::fromLatin1(out.data());
}

bool IsPasswordHash(const QString& stored)
{
    // The length bound leaves room for the terminating zero in VerifyPassword's buffer, as
    // toLatin1 gives one byte per character.
    return stored.startsWith(kArgon2idPrefix) && stored.size() < int(crypto_pwhash_STRBYTES);
}

bool VerifyPassword(const QString& password, const QString& stored)
{
    if (!IsPasswordHash(stored))
        return false;
    InitSodium();
    // The library reads the hash string up to its terminating zero.
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    const QByteArray latin = stored.toLatin1();
    std::memcpy(hash.data(), latin.constData(), size_t(latin.size()));
    QByteArray utf8 = password.toUtf8();
    const bool ok = crypto_pwhash_str_verify(hash.data(), utf8.constData(),
                                             static_cast<unsigned long long>(utf8.size())) == 0;
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    return ok;
}

} // namespace hlm
