/*
 * Turns the bytes of a ZIP archive into named parts held in memory and back again, using libzip.
 * fromFile checks the file's size and hands its bytes to fromBytes, which vets an entry before
 * setPart stores it; saveFile takes the archive from toBytes and puts it on disk. The bytes live
 * in m_parts and the order of the names in m_order; setPart and removePart change both together,
 * so a name is in one exactly when it is in the other. Failure shows as an empty result, with a
 * text for callers that passed an error string.
 */
#include "OoxmlPackage.h"

#include <QFile>
#include <QSaveFile>

#include <zip.h>

#include <memory>

namespace hlm {

namespace {

struct ZipSourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

bool OoxmlPackage::isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    // Whole segments are compared: "word/../a.xml" is refused although it would stay inside the
    // package, while "word/a..b.xml" passes.
    for (const QString& segment : name.split(QLatin1Char('/')))
        if (segment == QLatin1String("..") || segment == QLatin1String("."))
            return false;
    return true;
}

std::optional<OoxmlPackage> OoxmlPackage::fromBytes(const QByteArray& zipBytes, QString* error)
{
    zip_error_t ze;
    zip_error_init(&ze);
    // The source only points at zipBytes (the 0 tells libzip not to free them), so the bytes have
    // to stay in place for as long as the archive is open.
    std::unique_ptr<zip_source_t, ZipSourceFree> source(
        zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &ze));
    if (!source) {
        setError(error, QStringLiteral("The document could not be read."));
        zip_error_fini(&ze);
        return std::nullopt;
    }
    // The source changes hands only when the open succeeds; until then the guard keeps it and
    // frees it on failure.
    zip_t* za = zip_open_from_source(source.get(), ZIP_RDONLY, &ze);
    if (!za) {
        setError(error, QStringLiteral("The document is not a Word document (.docx)."));
        zip_error_fini(&ze);
        return std::nullopt;
    }
    source.release(); // the archive owns it now
    // Nothing is to be written back, so the archive is dropped with zip_discard on each way out,
    // the early returns included.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(za, &zip_discard);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0 || count > MaxEntries) {
        setError(error, QStringLiteral("The document holds too many parts."));
        return std::nullopt;
    }
    OoxmlPackage package;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
            || !(st.valid & ZIP_STAT_SIZE)) {
            setError(error, QStringLiteral("The document could not be read."));
            return std::nullopt;
        }
        const QString name = QString::fromUtf8(st.name);
        // Folder entries make no part, but they do count towards MaxEntries, which is tested on
        // the raw number of entries.
        if (name.endsWith(QLatin1Char('/')))
            continue; // a folder entry
        if (!isSafeEntryName(name)) {
            setError(error, QStringLiteral("The document holds a part named \"%1\", which is not allowed.").arg(name));
            return std::nullopt;
        }
        // Adds up the announced unpacked sizes. With entries of 120 MiB the fourth brings the
        // total to 480 MiB and passes; the fifth makes 600 MiB and is refused, although each is
        // below the limit for one entry.
        total += qint64(st.size);
        if (qint64(st.size) > MaxEntryBytes || total > MaxTotalBytes) {
            setError(error, QStringLiteral("The document is too large."));
            return std::nullopt;
        }
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(za, zip_uint64_t(i), 0), &zip_fclose);
        if (!file) {
            setError(error, QStringLiteral("The document could not be read."));
            return std::nullopt;
        }
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        // Read one byte more than announced, so a lying header cannot hide a longer entry.
        QByteArray extra(1, 0);
        const zip_int64_t got = zip_fread(file.get(), bytes.data(), st.size);
        if (got != zip_int64_t(st.size) || zip_fread(file.get(), extra.data(), 1) != 0) {
            setError(error, QStringLiteral("The document could not be read."));
            return std::nullopt;
        }
        package.setPart(name, bytes);
    }
    return package;
}

std::optional<OoxmlPackage> OoxmlPackage::fromFile(const QString& fileName, QString* error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, f.errorString());
        return std::nullopt;
    }
    // This is the packed size; fromBytes applies the same limit again to the unpacked sizes.
    if (f.size() > MaxTotalBytes) {
        setError(error, QStringLiteral("The document is too large."));
        return std::nullopt;
    }
    return fromBytes(f.readAll(), error);
}

QByteArray OoxmlPackage::toBytes(QString* error) const
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!buffer) {
        setError(error, QStringLiteral("The document could not be written."));
        return {};
    }
    // zip_close gives up the archive's reference to the buffer. The second reference taken here
    // keeps the buffer alive, so the finished archive can be read from it afterwards.
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, ZipSourceFree> keep(buffer);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
    if (!za) {
        setError(error, QStringLiteral("The document could not be written."));
        return {};
    }
    // The content types go first, as readers of the format expect.
    QStringList order = m_order;
    // Only the local copy of the order is changed, so partNames() still lists the parts as they
    // were added.
    const QString types = QStringLiteral("[Content_Types].xml");
    if (order.removeOne(types))
        order.prepend(types);
    for (const QString& name : order) {
        const QByteArray& bytes = m_parts[name];
        // libzip reads the bytes as late as zip_close and does not copy them here; m_parts holds
        // them until then.
        zip_source_t* data = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!data || zip_file_add(za, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // A source that was added belongs to the archive, but one that was refused is still
            // ours to free.
            if (data)
                zip_source_free(data);
            zip_discard(za);
            setError(error, QStringLiteral("The document could not be written."));
            return {};
        }
    }
    // A failed zip_close leaves the archive open, so it must still be discarded.
    if (zip_close(za) != 0) {
        zip_discard(za);
        setError(error, QStringLiteral("The document could not be written."));
        return {};
    }
    QByteArray out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
        // A short read would give a cut-off archive, so it is turned into the empty result that
        // stands for failure.
        if (got != zip_int64_t(st.size))
            out.clear();
    }
    if (out.isEmpty())
        setError(error, QStringLiteral("The document could not be written."));
    return out;
}

bool OoxmlPackage::saveFile(const QString& fileName, QString* error) const
{
    const QByteArray bytes = toBytes(error);
    if (bytes.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target in commit(), so returning
    // before that leaves an existing document as it was.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        setError(error, f.errorString());
        return false;
    }
    return true;
}

void OoxmlPackage::setPart(const QString& name, const QByteArray& bytes)
{
    // A replaced part keeps its place in the order; only a new name is appended.
    if (!m_parts.contains(name))
        m_order.append(name);
    m_parts.insert(name, bytes);
}

void OoxmlPackage::removePart(const QString& name)
{
    m_parts.remove(name);
    m_order.removeAll(name);
}

QString OoxmlPackage::freePartName(const QString& folder, const QString& stem, const QString& ext) const
{
    // With word/media/image1.png present, the stem "image" and extension "png" give
    // word/media/image2.png. The name is not reserved: call setPart before asking for another, or
    // the same one comes back.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1/%2%3.%4").arg(folder, stem).arg(n).arg(ext);
        if (!has(name))
            return name;
    }
}

} // namespace hlm
