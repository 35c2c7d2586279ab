#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace hlm {

// Credentials for outside services (mail servers, the text-message gateway, the
// exchange server, service keys) are stored sealed with the installation's key:
// "enc:v1:" followed by base64 of nonce + XSalsa20-Poly1305 box. The key is a
// random file in the data folder, readable by its owner only, made on first use.
class SecretBox {
public:
    static constexpr const char* Prefix = "enc:v1:";

    // Loads the installation key of the data folder, making it when missing.
    // Throws std::runtime_error when the key cannot be read or made.
    static SecretBox forDataFolder(const QString& dataFolder);
    static QString keyFileName(const QString& dataFolder);
    // The key of a key file, made when missing (throws as above).
    static SecretBox loadOrCreate(const QString& keyFile);
    // The key of a key file; nothing when it is missing or unreadable.
    static std::optional<SecretBox> load(const QString& keyFile);
    explicit SecretBox(const QByteArray& key);

    // Told by the prefix alone, so that code that only asks needs no key (nor libsodium).
    static bool isSealed(const QString& text) { return text.startsWith(QLatin1String(Prefix)); }
    QString seal(const QString& plain) const;
    // The plain text of a sealed value; nothing when it was not sealed with this
    // key or was changed. A value that is not sealed at all comes back as it is.
    std::optional<QString> open(const QString& text) const;

private:
    QByteArray m_key;
};

} // namespace hlm
