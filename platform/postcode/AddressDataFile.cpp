/*
 * Reads address rows from a SQLite file opened read-only, with one running search at a time. A
 * start method sets the cursor, next() steps it row by row, and the cursor is closed at the last
 * row, on an error or when another search starts. The postcode and ID statements are prepared once
 * and live as long as the object, while a field search builds its own statement. SQLite failures
 * while preparing or stepping are thrown as AddressDataError.
 */
#include "platform/postcode/AddressDataFile.h"

#include <QFile>
#include <QStringList>
#include <sqlite3.h>
#include <sys/stat.h>

namespace hlm {

const char* const AddressDataSchema =
    "CREATE TABLE Addresses (ID INTEGER PRIMARY KEY, Property TEXT NOT NULL, Street TEXT NOT NULL, "
    "Locality TEXT NOT NULL, Town TEXT NOT NULL, PostalCounty TEXT NOT NULL, TraditionalCounty TEXT NOT NULL, "
    "AdministrativeCounty TEXT NOT NULL, Postcode TEXT NOT NULL, PostcodeKey TEXT NOT NULL, Country TEXT NOT NULL)";
// With ID as the second key column, a look-up by PostcodeKey can deliver its rows in ID order
// without sorting them.
const char* const AddressDataIndexes = "CREATE INDEX Addresses_PostcodeKey ON Addresses (PostcodeKey, ID)";

namespace {

// readRow() reads these columns by position, so the order here and the numbers there must change
// together.
constexpr const char* Columns =
    "ID, Property, Street, Locality, Town, PostalCounty, TraditionalCounty, AdministrativeCounty, Postcode, Country";

// Identifies the file by inode and modification time in nanoseconds: 2 s and 5 ns become
// 2000000005. The outputs are set only on success.
bool fileIdentity(const QString& path, qint64* inode, qint64* modified)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *inode = qint64(st.st_ino);
    *modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

QString text(sqlite3_stmt* st, int column)
{
    // The text is fetched before its byte count, so that the count refers to the UTF-8 form. A
    // NULL column gives an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, column)) : QString();
}

// A LIKE pattern that matches the text literally ('\' escapes).
QByteArray likeText(const QString& text)
{
    QByteArray out;
    // Going byte by byte is enough, as the bytes of a multi-byte UTF-8 character never equal these
    // ASCII signs. "50%" becomes "50\%"; blank text gives an empty pattern.
    for (const char c : text.trimmed().toUtf8()) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// Uses the same trimming as the search itself, so criteria of blanks alone count as empty.
bool AddressCriteria::isEmpty() const
{
    return property.trimmed().isEmpty() && street.trimmed().isEmpty() && locality.trimmed().isEmpty()
        && town.trimmed().isEmpty() && PostcodeKey(postcode).isEmpty();
}

QString PostcodeKey(const QString& postcode)
{
    QString key;
    key.reserve(postcode.size());
    for (const QChar c : postcode)
        if (!c.isSpace())
            key += c.toUpper();
    return key;
}

// Works from the key, so blanks in the input do not matter: "b11 aa" gives "B1 1AA", and "AB1"
// stays "AB1".
QString FormatPostcode(const QString& postcode)
{
    const QString key = PostcodeKey(postcode);
    return key.size() <= 3 ? key : key.left(key.size() - 3) + QLatin1Char(' ') + key.right(3);
}

AddressDataFile::AddressDataFile(const QString& path) : m_path(path)
{
    // Taken before the file is opened: if it is swapped in between, the stored identity is the old
    // one and replacedOnDisk() reports the change.
    if (!fileIdentity(path, &m_inode, &m_modified))
        throw AddressDataError("The address data file is missing: " + path.toStdString());
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close. SQLite can hand
        // back a connection even when opening fails, and it has to be closed as well.
        const std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw AddressDataError("The address data file cannot be opened: " + why);
    }
    // SQLite reads the schema only when a statement is prepared, so a file that is no database, or
    // lacks a column, is refused here. The destructor does not run for a constructor that throws,
    // hence the clean-up by hand.
    try {
        m_byPostcode = prepare(QByteArray("SELECT ") + Columns + " FROM Addresses WHERE PostcodeKey = ? ORDER BY ID");
        m_byId = prepare(QByteArray("SELECT ") + Columns + " FROM Addresses WHERE ID = ?");
    } catch (...) {
        sqlite3_finalize(m_byPostcode);
        sqlite3_close(m_db);
        throw;
    }
}

AddressDataFile::~AddressDataFile()
{
    // Comes first because endSearch() compares the cursor with m_byPostcode, and because
    // sqlite3_close refuses a connection that still has an unfinalized statement.
    endSearch();
    sqlite3_finalize(m_byPostcode);
    sqlite3_finalize(m_byId);
    sqlite3_close(m_db);
}

// A file that can no longer be found counts as replaced.
bool AddressDataFile::replacedOnDisk() const
{
    qint64 inode = 0, modified = 0;
    return !fileIdentity(m_path, &inode, &modified) || inode != m_inode || modified != m_modified;
}

sqlite3_stmt* AddressDataFile::prepare(const QByteArray& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        fail("The address data file is not readable address data");
    return st;
}

void AddressDataFile::fail(const char* what) const
{
    throw AddressDataError(std::string(what) + ": " + sqlite3_errmsg(m_db));
}

// The postcode statement is kept for reuse and only reset; a field search's statement belongs to
// the cursor and is destroyed. With no search running this does nothing, as finalizing null is
// harmless.
void AddressDataFile::endSearch()
{
    if (m_cursor == m_byPostcode)
        sqlite3_reset(m_cursor);
    else
        sqlite3_finalize(m_cursor);
    m_cursor = nullptr;
}

void AddressDataFile::startPostcode(const QString& postcode)
{
    endSearch();
    const QByteArray key = PostcodeKey(postcode).toUtf8();
    sqlite3_clear_bindings(m_byPostcode);
    // SQLITE_TRANSIENT makes SQLite copy the key, which is gone when this method returns, before
    // the first step.
    sqlite3_bind_text(m_byPostcode, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    m_cursor = m_byPostcode;
}

void AddressDataFile::startSearch(const AddressCriteria& c)
{
    endSearch();
    QStringList where;
    QList<QByteArray> values;
    // Adds a condition and its value together, keeping the placeholders and values in the same
    // order. "High" becomes "%High%" for the street and "High%" for the others.
    auto add = [&](const QString& value, const char* condition, bool anywhere) {
        const QByteArray pattern = likeText(value);
        if (pattern.isEmpty())
            return;
        where << QString::fromLatin1(condition);
        values << (anywhere ? "%" + pattern + "%" : pattern + "%");
    };
    add(c.property, "Property LIKE ? ESCAPE '\\'", false);
    add(c.street, "Street LIKE ? ESCAPE '\\'", true);
    add(c.locality, "Locality LIKE ? ESCAPE '\\'", false);
    add(c.town, "Town LIKE ? ESCAPE '\\'", false);
    // The postcode as a range of the indexed key: "B1" finds B1 1AA and B10 ...,
    // as a start of text does.
    const QByteArray key = PostcodeKey(c.postcode).toUtf8();
    if (!key.isEmpty()) {
        where << QStringLiteral("PostcodeKey >= ? AND PostcodeKey < ?");
        // The bytes added to the upper bound sort after the letters and digits a key goes on with,
        // so "B1" takes in "B11AA" and "B101AA" but not "B21AA".
        values << key << key + "\xF4\x8F\xBF\xBF";
    }
    QByteArray sql = QByteArray("SELECT ") + Columns + " FROM Addresses";
    if (!where.isEmpty())
        sql += " WHERE " + where.join(QStringLiteral(" AND ")).toLatin1();
    sql += " ORDER BY ID";
    // If this throws, the cursor is still null from endSearch(), so no half-made search remains.
    sqlite3_stmt* st = prepare(sql);
    // SQLite numbers its placeholders from 1, the list from 0.
    for (int i = 0; i < values.size(); ++i)
        sqlite3_bind_text(st, i + 1, values.at(i).constData(), int(values.at(i).size()), SQLITE_TRANSIENT);
    m_cursor = st;
}

namespace {

void readRow(sqlite3_stmt* st, AddressRow* row)
{
    row->id = sqlite3_column_int64(st, 0);
    row->property = text(st, 1);
    row->street = text(st, 2);
    row->locality = text(st, 3);
    row->town = text(st, 4);
    row->postalCounty = text(st, 5);
    row->traditionalCounty = text(st, 6);
    row->administrativeCounty = text(st, 7);
    row->postcode = text(st, 8);
    row->country = text(st, 9);
}

} // namespace

bool AddressDataFile::next(AddressRow* row)
{
    if (!m_cursor)
        return false;
    const int rc = sqlite3_step(m_cursor);
    if (rc == SQLITE_ROW) {
        readRow(m_cursor, row);
        return true;
    }
    if (rc == SQLITE_DONE) {
        // Closing the cursor makes later calls return false; stepping a finished statement again
        // could start it over from the first row.
        endSearch();
        return false;
    }
    endSearch();
    fail("The address data file cannot be read");
}

// Has its own statement, so a running search keeps its place.
bool AddressDataFile::fetch(qint64 id, AddressRow* row)
{
    sqlite3_reset(m_byId);
    sqlite3_bind_int64(m_byId, 1, id);
    const int rc = sqlite3_step(m_byId);
    if (rc == SQLITE_ROW) {
        readRow(m_byId, row);
        // readRow() has copied the texts by now; the reset invalidates SQLite's own and ends the
        // read.
        sqlite3_reset(m_byId);
        return true;
    }
    sqlite3_reset(m_byId);
    if (rc == SQLITE_DONE)
        return false;
    fail("The address data file cannot be read");
}

} // namespace hlm
