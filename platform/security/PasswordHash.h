#pragma once

#include <QString>

namespace hlm {

// User passwords are kept as Argon2id hash strings ("$argon2id$..."), which carry
// their own salt and cost settings. The login, the user administration and the
// upgrade's conversion of old clear passwords all use these functions.

// Starts the cryptography library (libsodium) once; throws std::runtime_error
// when it cannot start.
void InitSodium();

// The stored form of a password: an Argon2id string made with the interactive
// cost limits. Throws std::runtime_error when the hash cannot be made (out of memory).
QString HashPassword(const QString& password);

// True when the stored text is an Argon2id hash string.
bool IsPasswordHash(const QString& stored);

// True only when stored is an Argon2id hash string and the password gives it.
// Anything else stored (empty, an old clear password, a foreign hash) never
// matches: a password is never compared in the clear.
bool VerifyPassword(const QString& password, const QString& stored);

} // namespace hlm
