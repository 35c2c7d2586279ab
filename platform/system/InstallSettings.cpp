#include "InstallSettings.h"

#include "Secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

bool InstallSettings::remove(const QString& name) const
{
    QFile file(fileName(m_dataFolder));
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Settings outside any section, or in [General], are the ones read here.
    bool general = true;
    bool found = false;
    QByteArray kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const QByteArray t = line.trimmed();
        if (t.startsWith('[') && t.endsWith(']'))
            general = t.mid(1, t.size() - 2).trimmed().compare("General", Qt::CaseInsensitive) == 0;
        const qsizetype eq = t.indexOf('=');
        if (general && eq > 0 && QString::fromUtf8(t.left(eq).trimmed()) == name) {
            found = true;
            continue;
        }
        kept += line;
        if (i + 1 < lines.size())
            kept += '\n';
    }
    if (!found)
        return true;
    QSaveFile out(file.fileName());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(kept);
    return out.commit();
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
