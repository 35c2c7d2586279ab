#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace hlm {

// The local address data behind the look-up kit: a SQLite file of its own in
// the data folder (never the agency's database), written whole by the importer
// (AddressImport.h) and only read here.
//
// Its one table, Addresses: ID, Property, Street, Locality, Town, PostalCounty,
// TraditionalCounty, AdministrativeCounty, Postcode ("OUT IN"), PostcodeKey
// (the postcode upper case without blanks, indexed) and Country.

class AddressDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AddressRow {
    qint64 id = 0;
    QString property, street, locality, town;
    QString postalCounty, traditionalCounty, administrativeCounty;
    QString postcode, country;
};

// A field search: every criterion given must match (the empty ones are left out).
// Property, locality and town match at the start, the street anywhere, the
// postcode as the start of a postcode; letter case never matters.
struct AddressCriteria {
    QString property, street, locality, town, postcode;
    bool isEmpty() const;
};

// The postcode as the look-up key: upper case, blanks removed.
QString PostcodeKey(const QString& postcode);
// The postcode written "OUT IN": upper case, one blank before the last three
// characters (none for a text of three or fewer).
QString FormatPostcode(const QString& postcode);

// The SQL of the file's tables; the importer makes them, the reader checks for them.
extern const char* const AddressDataSchema;
extern const char* const AddressDataIndexes;

// One open, read-only address data file with one running search.
class AddressDataFile {
public:
    // Throws AddressDataError when the file is missing or is not address data.
    explicit AddressDataFile(const QString& path);
    ~AddressDataFile();
    AddressDataFile(const AddressDataFile&) = delete;
    AddressDataFile& operator=(const AddressDataFile&) = delete;

    QString path() const { return m_path; }
    // True when the file on disk is no longer the one opened (an import replaced it).
    bool replacedOnDisk() const;

    // Starts a search; next() gives its rows in order. Throws AddressDataError on a read error.
    void startPostcode(const QString& postcode);
    void startSearch(const AddressCriteria& criteria);
    bool searching() const { return m_cursor != nullptr; }
    bool next(AddressRow* row);
    void endSearch();
    // The address with that number; false when there is none.
    bool fetch(qint64 id, AddressRow* row);

private:
    sqlite3_stmt* prepare(const QByteArray& sql);
    [[noreturn]] void fail(const char* what) const;

    QString m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_cursor = nullptr;
    sqlite3_stmt* m_byPostcode = nullptr;
    sqlite3_stmt* m_byId = nullptr;
    qint64 m_inode = 0;
    qint64 m_modified = 0;
};

} // namespace hlm
