#pragma once

#include <QString>
#include <QStringList>

namespace hlm {

// Settings of the installation, kept in "Settings.ini" (INI format) in the data
// folder, where both programs read them. They are written by whoever installs
// or administers the system; the programs only read them, except that a
// one-time setting is taken out once it has served.
//
// Some of them are secrets (service keys, passwords): they are handed only to
// the code that needs them and are never written to any log; log
// safeForLog(name) instead of value(name).
class InstallSettings {
public:
    explicit InstallSettings(const QString& dataFolder);

    static QString fileName(const QString& dataFolder);

    QString dataFolder() const { return m_dataFolder; }

    // The text of a setting (blanks around it removed), or defaultValue when it
    // is missing or empty. A value holding commas comes back whole.
    QString value(const QString& name, const QString& defaultValue = {}) const;
    bool contains(const QString& name) const;
    // Takes a setting out of the file, every other line kept as written; true
    // when the setting is no longer there (also when it never was).
    bool remove(const QString& name) const;

    // True for names that hold secrets: they end in Key, Password, Secret or Token.
    static bool isSecretName(const QString& name);
    // The value fit for a log: secrets are shown as "(set)" or "(not set)".
    QString safeForLog(const QString& name) const;

    // The geocoding service: its address and its key.
    QString geocodingServiceUrl() const { return value(QStringLiteral("GeocodingServiceUrl")); }
    QString geocodingServiceKey() const { return value(QStringLiteral("GeocodingServiceKey")); }
    // Extra certificates (a PEM file) trusted for HTTPS services, for example
    // those of an office proxy; empty means the system's. A relative path is
    // taken from the data folder.
    QString httpsCaFile() const;

private:
    QString m_dataFolder;
};

} // namespace hlm
