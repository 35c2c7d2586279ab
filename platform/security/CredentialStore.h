#pragma once

#include <QString>

namespace hlm {

// Credentials that must be shown to outside services (mail servers, the text-message
// gateway, the branch-exchange account) are kept encrypted with the installation's
// key: "enc:v1:" followed by the Base64 of a random nonce and the sealed text
// (libsodium secretbox). The key is 32 random bytes in a file of the data folder,
// readable by its owner only.

inline constexpr const char* kCredentialPrefix = "enc:v1:"; // SecretBox::Prefix

// The key file of the installation whose data folder is given.
QString InstallationKeyFile(const QString& dataFolder);

bool IsProtectedCredential(const QString& stored);

// The stored form of a credential; an empty one stays empty. Makes the key file
// (mode 0600) when there is none yet. Throws std::runtime_error when the key file
// cannot be read or made.
QString ProtectCredential(const QString& plain, const QString& keyFile);

// The usable credential. An empty value gives empty. A value without the prefix
// is one stored before encryption came in: it is returned as it is (the upgrade
// converts it). ok is false, and the result empty, when a protected value cannot
// be opened (no key, another installation's key, damaged text).
QString UnprotectCredential(const QString& stored, const QString& keyFile, bool* ok = nullptr);

} // namespace hlm
