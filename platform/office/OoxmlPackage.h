#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace hlm {

// An Office Open XML package (.docx): its parts by name, read whole from a ZIP
// archive and written back as one. Entry names are checked: a name with ".."
// as a segment, an absolute one, one with a backslash or a drive, too many
// entries or too large ones make the package unreadable, so a hostile file
// can neither reach outside it nor fill the memory.
class OoxmlPackage {
public:
    static constexpr int MaxEntries = 4000;
    static constexpr qint64 MaxEntryBytes = 128ll << 20;
    static constexpr qint64 MaxTotalBytes = 512ll << 20;

    // Nothing (with the reason in *error) when the bytes are no readable package.
    static std::optional<OoxmlPackage> fromBytes(const QByteArray& zipBytes, QString* error = nullptr);
    static std::optional<OoxmlPackage> fromFile(const QString& fileName, QString* error = nullptr);

    // The archive; empty (with the reason) when it cannot be made.
    QByteArray toBytes(QString* error = nullptr) const;
    // Written whole or not at all.
    bool saveFile(const QString& fileName, QString* error = nullptr) const;

    QStringList partNames() const { return m_order; }
    bool has(const QString& name) const { return m_parts.contains(name); }
    QByteArray part(const QString& name) const { return m_parts.value(name); }
    // Adds or replaces a part; a new one goes last.
    void setPart(const QString& name, const QByteArray& bytes);
    void removePart(const QString& name);

    // A name free in the package of the form folder/stemN.ext.
    QString freePartName(const QString& folder, const QString& stem, const QString& ext) const;

    // True for an entry name that stays inside the package.
    static bool isSafeEntryName(const QString& name);

private:
    QMap<QString, QByteArray> m_parts;
    QStringList m_order;
};

} // namespace hlm
