/*
 * Keeps map tiles on disk as one file each and trims them when their total size passes a limit.
 * m_size is a running total: measured from the folder on first need, adjusted by each successful
 * write and counted afresh by a trim. One mutex covers both the files and the total, so reads,
 * writes and trims through one object run one at a time.
 */
#include "platform/map/TileCache.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <vector>

namespace hlm {

namespace {

const QString kSuffix = QStringLiteral(".tile");

} // namespace

TTileCache::TTileCache(QString folder, qint64 limitBytes)
    : m_folder(std::move(folder))
    , m_limit(std::max<qint64>(limitBytes, 0))
{
}

QString TTileCache::pathOf(const TTileKey& key) const
{
    // Built from numbers only: nothing from outside ever reaches the path.
    return QStringLiteral("%1/%2/%3/%4%5").arg(m_folder).arg(key.z).arg(key.x).arg(key.y).arg(kSuffix);
}

std::optional<QByteArray> TTileCache::read(const TTileKey& key)
{
    QMutexLocker lock(&m_mutex);
    QFile file(pathOf(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // The modification time is the last use, so that trimming keeps what is shown.
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return bytes;
}

bool TTileCache::write(const TTileKey& key, const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    // Must run before the file is written: measured afterwards, the new tile would be counted by
    // the scan and again below.
    measureLocked();
    const QString path = pathOf(key);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const qint64 before = QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
    // QSaveFile replaces the old tile only on commit, so a failed write leaves it and m_size as
    // they were.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    m_size += bytes.size() - before;
    if (m_size > m_limit)
        trimLocked();
    return true;
}

qint64 TTileCache::sizeBytes()
{
    QMutexLocker lock(&m_mutex);
    measureLocked();
    return m_size;
}

// The caller holds m_mutex. A folder that does not exist yet counts as 0.
void TTileCache::measureLocked()
{
    if (m_size >= 0)
        return;
    m_size = 0;
    QDirIterator it(m_folder, {QLatin1Char('*') + kSuffix}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        m_size += it.fileInfo().size();
    }
}

void TTileCache::trimLocked()
{
    struct Entry {
        QString path;
        QDateTime used;
        qint64 size;
    };
    std::vector<Entry> entries;
    QDirIterator it(m_folder, {QLatin1Char('*') + kSuffix}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.push_back({it.filePath(), it.fileInfo().lastModified(), it.fileInfo().size()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.used != b.used ? a.used < b.used : a.path < b.path;
    });
    m_size = 0;
    for (const Entry& e : entries)
        m_size += e.size;
    // Going a tenth below the limit spares the next writes a full scan: a limit of 1000 trims to
    // 900.
    const qint64 target = m_limit - m_limit / 10;
    for (const Entry& e : entries) {
        if (m_size <= target)
            break;
        // A file that cannot be removed stays in the total.
        if (QFile::remove(e.path))
            m_size -= e.size;
    }
}

} // namespace hlm
