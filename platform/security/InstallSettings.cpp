#include "platform/security/InstallSettings.h"

#include "platform/security/Secrets.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace hlm {

InstallSettings::InstallSettings(const QString& dataFolder)
    : m_dataFolder(dataFolder)
{
}

QString InstallSettings::fileName(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Settings.ini"));
}

bool InstallSettings::contains(const QString& name) const
{
    return !value(name).isEmpty();
}

QString InstallSettings::value(const QString& name, const QString& defaultValue) const
{
    // Read afresh each time: the file is small, and an administrator's change
    // then reaches a running program without a restart.
    const QSettings settings(fileName(m_dataFolder), QSettings::IniFormat);
    const QVariant raw = settings.value(name);
    // The INI reader splits an unquoted value at commas into a list.
    const QString text = (raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(','))
                                                                 : raw.toString())
                             .trimmed();
    if (text.isEmpty())
        return defaultValue;
    if (!SecretBox::isSealed(text))
        return text;
    // A sealed value opens only with this installation's key; one that does not
    // open is treated as unset rather than handed on as cipher text.
    const auto box = SecretBox::load(SecretBox::keyFileName(m_dataFolder));
    return box ? box->open(text).value_or(defaultValue) : defaultValue;
}

bool InstallSettings::isSecretName(const QString& name)
{
    for (const char* ending : {"Key", "Password", "Secret", "Token"}) {
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString InstallSettings::safeForLog(const QString& name) const
{
    if (!isSecretName(name))
        return value(name);
    return contains(name) ? QStringLiteral("(set)") : QStringLiteral("(not set)");
}

QString InstallSettings::httpsCaFile() const
{
    const QString file = value(QStringLiteral("HttpsCaFile"));
    if (file.isEmpty() || QFileInfo(file).isAbsolute())
        return file;
    return QDir(m_dataFolder).filePath(file);
}

} // namespace hlm
