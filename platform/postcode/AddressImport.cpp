/*
 * Turns a CSV file of addresses into an SQLite data file that takes the place of the old one.
 * ImportAddressCsv maps the header row to field positions, then passes the rows one at a time
 * through trimming and postcode formatting to a Writer, which inserts them in one transaction into
 * a temporary file. The order at the end matters: finish() closes the database, its bytes are
 * synced, rename() swaps it in, and the folder is synced last.
 */
#include "platform/postcode/AddressImport.h"

#include "platform/postcode/AddressDataFile.h"
#include "platform/text/CsvReader.h"

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace hlm {

namespace {

// The order is that of the first nine parameters in Writer's INSERT, since insert() binds by
// position; a change here needs the same change there. ColumnCount comes to 9 and doubles as the
// index of the postcode key.
enum Column { Property, Street, Locality, Town, PostalCounty, TraditionalCounty, AdministrativeCounty, Postcode,
              Country, ColumnCount };

int columnOf(const QByteArray& header)
{
    const QByteArray h = header.trimmed().toLower();
    static const std::pair<const char*, Column> names[] = {
        {"property", Property},          {"street", Street},
        {"locality", Locality},          {"town", Town},
        {"county", PostalCounty},        {"postalcounty", PostalCounty},
        {"traditionalcounty", TraditionalCounty}, {"administrativecounty", AdministrativeCounty},
        {"postcode", Postcode},          {"country", Country},
    };
    for (const auto& [name, column] : names)
        if (h == name)
            return column;
    return -1;
}

class Writer {
public:
    explicit Writer(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            fail("The new address data file cannot be made");
        // The file is not in use until it is complete: a cut import leaves only
        // a stray file behind, so nothing here needs a journal.
        exec("PRAGMA journal_mode = OFF");
        exec("PRAGMA synchronous = OFF");
        exec(AddressDataSchema);
        exec("BEGIN");
        const char* sql = "INSERT INTO Addresses (Property, Street, Locality, Town, PostalCounty, TraditionalCounty, "
                          "AdministrativeCounty, Postcode, Country, PostcodeKey) VALUES (?,?,?,?,?,?,?,?,?,?)";
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_insert, nullptr) != SQLITE_OK)
            fail("The new address data file cannot be written");
    }
    ~Writer()
    {
        // The statement goes before the connection, as sqlite3_close refuses while one is open.
        // After finish() both pointers are null, which SQLite takes as a no-op.
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    void insert(const std::array<QByteArray, ColumnCount + 1>& v)
    {
        // SQLite numbers parameters from 1, so v[0] goes to parameter 1 and the key in v[9] to
        // parameter 10. SQLITE_STATIC makes no copy, so the arrays must stay unchanged until the
        // step below has run.
        for (int i = 0; i <= ColumnCount; ++i)
            sqlite3_bind_text(m_insert, i + 1, v[i].constData(), int(v[i].size()), SQLITE_STATIC);
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            fail("The new address data file cannot be written");
        sqlite3_reset(m_insert);
    }

    void finish()
    {
        exec("COMMIT");
        // Building indexes once the rows are in costs less than upkeep at each insert, and ANALYZE
        // comes after so that its statistics cover them.
        exec(AddressDataIndexes);
        exec("ANALYZE");
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        if (sqlite3_close(m_db) != SQLITE_OK)
            fail("The new address data file cannot be closed");
        m_db = nullptr;
    }

private:
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("The new address data file cannot be written");
    }
    [[noreturn]] void fail(const char* what)
    {
        // SQLite hands back a handle even when opening fails, unless it has no memory for one.
        throw AddressImportError(std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory"));
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

// Makes the finished file's bytes (and then its name in the folder) durable.
void syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QByteArray trimmed(const QByteArray& v)
{
    return v.trimmed();
}

} // namespace

AddressImportResult ImportAddressCsv(const QString& csvFile, const QString& dataFile,
                                     const std::function<void(qint64 rows)>& progress)
{
    QFile csv(csvFile);
    if (!csv.open(QIODevice::ReadOnly))
        throw AddressImportError("The address file cannot be read: " + csv.errorString().toStdString());
    CsvReader reader(csv);
    QByteArrayList fields;
    auto nextRecord = [&reader, &fields] {
        try {
            return reader.next(&fields);
        } catch (const CsvFormatError&) {
            throw AddressImportError("The address file ends inside a quoted field");
        }
    };
    if (!nextRecord())
        throw AddressImportError("The address file is empty");
    // A UTF-8 byte order mark would otherwise cling to the first heading and keep columnOf from
    // knowing it.
    if (!fields.isEmpty() && fields.first().startsWith("\xEF\xBB\xBF"))
        fields.first().remove(0, 3);
    // Field index of each column, or -1 when the header lacks it. The first heading wins: with
    // "County,PostalCounty" the postal county is read from field 0.
    std::array<int, ColumnCount> at;
    at.fill(-1);
    for (int i = 0; i < fields.size(); ++i)
        if (const int c = columnOf(fields.at(i)); c >= 0 && at[c] < 0)
            at[c] = i;
    if (at[Postcode] < 0)
        throw AddressImportError("The address file's first row names no Postcode column");

    const QFileInfo target(dataFile);
    // The same folder means the same file system, which rename() needs to replace the target in
    // one step; the random suffix keeps two imports out of one temporary file.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".import-")
        + QString::number(QRandomGenerator::system()->generate64(), 16);
    AddressImportResult result;
    try {
        Writer writer(temp);
        std::array<QByteArray, ColumnCount + 1> values; // the columns, then the postcode key
        qint64 rows = 0;
        while (nextRecord()) {
            if (fields.size() == 1 && fields.first().trimmed().isEmpty())
                continue; // a blank line
            // A row shorter than the header gives empty values for the fields it lacks. Every
            // column is set anew, as the array is reused from row to row.
            for (int c = 0; c < ColumnCount; ++c)
                values[c] = at[c] >= 0 && at[c] < fields.size() ? trimmed(fields.at(at[c])) : QByteArray();
            const QString postcode = FormatPostcode(QString::fromUtf8(values[Postcode]));
            if (postcode.isEmpty() || postcode.size() > 10) {
                ++result.skipped;
            } else {
                values[Postcode] = postcode.toUtf8();
                values[ColumnCount] = PostcodeKey(postcode).toUtf8();
                if (values[Country].isEmpty())
                    values[Country] = "UK";
                writer.insert(values);
                ++result.imported;
            }
            // Skipped rows count too, blank lines do not: 250000 rows bring two calls, at 100000
            // and 200000.
            if (progress && ++rows % 100000 == 0)
                progress(rows);
        }
        // A read error must stop the import here, or the rows read so far would replace the full
        // data.
        if (csv.error() != QFileDevice::NoError)
            throw AddressImportError("The address file cannot be read: " + csv.errorString().toStdString());
        writer.finish();
        syncPath(temp, O_RDONLY);
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
            != 0)
            throw AddressImportError("The address data file cannot be replaced: " + std::string(strerror(errno)));
        syncPath(target.absolutePath(), O_RDONLY | O_DIRECTORY);
    } catch (...) {
        // Unwinding has destroyed the Writer by now, so the database is closed before its file is
        // removed.
        QFile::remove(temp);
        throw;
    }
    return result;
}

} // namespace hlm
