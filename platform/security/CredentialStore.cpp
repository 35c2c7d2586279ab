/*
 * Gives callers plain functions over SecretBox, so a credential is sealed or opened by naming its
 * key file, without the caller holding a box.
 */
#include "platform/security/CredentialStore.h"

#include "platform/security/Secrets.h"

namespace hlm {

QString InstallationKeyFile(const QString& dataFolder)
{
    return SecretBox::keyFileName(dataFolder);
}

bool IsProtectedCredential(const QString& stored)
{
    return SecretBox::isSealed(stored);
}

QString ProtectCredential(const QString& plain, const QString& keyFile)
{
    if (plain.isEmpty())
        return {};
    return SecretBox::loadOrCreate(keyFile).seal(plain);
}

QString UnprotectCredential(const QString& stored, const QString& keyFile, bool* ok)
{
    if (ok)
        *ok = true;
    if (!IsProtectedCredential(stored))
        return stored;
    // load makes no key file, so opening a protected value without its key fails and leaves no
    // fresh key behind.
    const auto box = SecretBox::load(keyFile);
    const std::optional<QString> plain = box ? box->open(stored) : std::nullopt;
    if (!plain) {
        if (ok)
            *ok = false;
        return {};
    }
    return *plain;
}

} // namespace hlm
