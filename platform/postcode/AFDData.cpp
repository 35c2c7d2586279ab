/*
 * Answers address look-ups through one call that takes a layout text, an operation number and a
 * character buffer. The layout is parsed into named fields with offsets, the criteria are read
 * from the buffer, a search is started on the data file, and the row found is written over the
 * criteria in the same buffer. One process-wide kit object holds the open file and the one running
 * search, so a new start replaces a search begun by another caller. A start operation has to come
 * before its matching next operation. The public functions reach the kit only while holding its
 * mutex.
 */
#include "platform/postcode/AFDData.h"

#include "platform/postcode/AddressDataFile.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <cstring>
#include <memory>

namespace hlm {

// Negative codes without a case of their own still get a message: -7 gives "Unknown Error -7".
// Zero and result numbers give an empty text, so the caller can test the text for emptiness.
QString AFDErrorText(int code)
{
    switch (code) {
    case AFDInvalidFieldList: return QStringLiteral("Invalid Field List");
    case AFDNoResults: return QStringLiteral("No Results Found");
    case AFDInvalidRecord: return QStringLiteral("Invalid Record Number");
    case AFDErrorOpening: return QStringLiteral("Error Opening AFD Data Files");
    case AFDReadError: return QStringLiteral("AFD Data File Read Error");
    case AFDEndOfSearch: return QStringLiteral("End of Search");
    case AFDConflicting: return QStringLiteral("Conflicting Search Parameters");
    case AFDUserCancelled: return QStringLiteral("User Cancelled");
    default: return code < 0 ? QStringLiteral("Unknown Error ") + QString::number(code) : QString();
    }
}

namespace {

// The width counts the terminating zero, so a Postcode of width 11 holds at most 10 characters.
struct FieldWidth {
    const char* name;
    int width;
};

// The address record, in buffer order.
constexpr FieldWidth AddressFieldWidths[] = {
    {"Lookup", 256},
    {"Name", 121},
    {"Organisation", 121},
    {"Property", 121},
    {"Street", 121},
    {"Locality", 71},
    {"Town", 31},
    {"PostalCounty", 31},
    {"AbbreviatedPostalCounty", 31},
    {"OptionalCounty", 31},
    {"AbbreviatedOptionalCounty", 31},
    {"TraditionalCounty", 31},
    {"AdministrativeCounty", 31},
    {"Postcode", 11},
    {"DPS", 3},
    {"PostcodeFrom", 9},
    {"PostcodeType", 7},
    {"MailsortCode", 6},
    {"Phone", 21},
    {"GridE", 11},
    {"GridN", 11},
    {"Miles", 7},
    {"Km", 7},
    {"Latitude", 11},
    {"Longitude", 11},
    {"JustBuilt", 11},
    {"UrbanRuralCode", 3},
    {"UrbanRuralName", 61},
    {"WardCode", 10},
    {"WardName", 51},
    {"ConstituencyCode", 10},
    {"Constituency", 51},
    {"EERCode", 10},
    {"EERName", 41},
    {"AuthorityCode", 10},
    {"Authority", 51},
    {"LEA Code", 10},
    {"LEA Name", 51},
    {"Sub Country Name", 51},
    {"Devolved Constituency Code", 10},
    {"Devolved Constituency Name", 51},
    {"TVRegion", 31},
    {"Occupancy", 7},
    {"OccupancyDescription", 31},
    {"AddressType", 7},
    {"AddressTypeDescription", 56},
    {"UDPRN", 9},
    {"NHSCode", 10},
    {"NHSName", 51},
    {"PCTCode", 10},
    {"PCTName", 51},
    {"CensationCode", 11},
    {"CensationLabel", 51},
    {"Affluence", 31},
    {"Lifestage", 101},
    {"AdditionalCensusInfo", 201},
    {"SOALower", 11},
    {"SOAMiddle", 11},
    {"Residency", 7},
    {"HouseholdComposition", 107},
    {"Business", 101},
    {"Size", 7},
    {"SICCode", 11},
    {"OnEditedRoll", 7},
    {"Gender", 7},
    {"Forename", 31},
    {"MiddleInitial", 7},
    {"Surname", 31},
    {"DateOfBirth", 11},
    {"LocationType", 7},
    {"BranchCount", 7},
    {"GroupID", 7},
    {"ModelledTurnover", 13},
    {"NationalSize", 7},
    {"DataSet", 17},
    {"CouncilTaxBand", 7},
    {"Product", 41},
    {"Key", 256},
    {"List", 513},
    {"Country", 31},
    {"CountryISO", 4},
};

// Each field starts where the one before it ends: Lookup is at 0, Name at 256, Organisation at
// 377. Inserting or resizing an entry in the table therefore moves the fields after it.
QList<AFDField> buildFields()
{
    QList<AFDField> fields;
    int offset = 0;
    for (const FieldWidth& f : AddressFieldWidths) {
        fields.append({QByteArray(f.name), offset, f.width});
        offset += f.width;
    }
    return fields;
}

// The name must match exactly, letter case included. When a layout names a field twice, the first
// one is found and the second is never filled.
const AFDField* findField(const QList<AFDField>& fields, QByteArrayView name)
{
    for (const AFDField& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

// The search for the zero stops at the field's width, so a field filled to its last byte without a
// terminator is read whole and does not run into the next field.
QString readField(const char* buffer, const AFDField& f)
{
    const char* start = buffer + f.offset;
    const auto* end = static_cast<const char*>(std::memchr(start, 0, size_t(f.width)));
    return QString::fromLatin1(start, end ? end - start : f.width);
}

// Cuts the text to leave room for at least one zero; characters outside Latin-1 do not survive the
// conversion. Clearing the full width first supplies that terminator and removes the rest of a
// longer earlier value, for example when "Bath" replaces "Birmingham".
void writeField(char* buffer, const AFDField& f, const QString& text)
{
    const QByteArray bytes = text.toLatin1().left(f.width - 1);
    std::memset(buffer + f.offset, 0, size_t(f.width));
    std::memcpy(buffer + f.offset, bytes.constData(), size_t(bytes.size()));
}

} // namespace

const QList<AFDField>& AFDAddressFields()
{
    static const QList<AFDField> fields = buildFields();
    return fields;
}

// Built once from the same field list that gives the record its offsets, so the text and the
// buffer cannot disagree. It begins "Address@LX{::}@Lookup:256@Name:121".
const QByteArray& AFDAddressLayout()
{
    static const QByteArray layout = [] {
        QByteArray text("Address@LX{::}");
        for (const AFDField& f : AFDAddressFields())
            text += '@' + f.name + ':' + QByteArray::number(f.width);
        return text;
    }();
    return layout;
}

int AFDAddressRecordSize()
{
    const AFDField& last = AFDAddressFields().constLast();
    return last.offset + last.width;
}

AFDRecord::AFDRecord() : m_buffer(AFDAddressRecordSize(), '\0') {}

void AFDRecord::Clear()
{
    m_buffer.fill('\0');
}

QString AFDRecord::field(const char* name) const
{
    const AFDField* f = findField(AFDAddressFields(), name);
    return f ? readField(m_buffer.constData(), *f) : QString();
}

// An unknown name is ignored without a sign to the caller.
void AFDRecord::setField(const char* name, const QString& text)
{
    if (const AFDField* f = findField(AFDAddressFields(), name))
        writeField(m_buffer.data(), *f, text);
}

namespace {

// The caller's layout: "<name>@<flags>{...}" then "@Field:width" repeated.
// Empty when it cannot be read.
QList<AFDField> parseLayout(const char* layout)
{
    QList<AFDField> fields;
    if (!layout)
        return fields;
    const QByteArray text(layout);
    const QList<QByteArray> parts = text.split('@');
    // Splitting "Address@LX{::}@Lookup:256" at '@' gives the name, the flags and then one part for
    // each field, so fewer than three parts means no field at all. The first two parts are not
    // checked.
    if (parts.size() < 3)
        return {};
    int offset = 0;
    for (qsizetype i = 2; i < parts.size(); ++i) {
        const QByteArray& part = parts.at(i);
        // The last colon separates name from width: "Property:121" gives "Property" and 121. A
        // part with no colon, or with nothing before it, keeps ok false and is refused below.
        const qsizetype colon = part.lastIndexOf(':');
        bool ok = false;
        const int width = colon > 0 ? part.mid(colon + 1).toInt(&ok) : 0;
        // One bad part rejects the whole layout, because the offsets of the fields after it could
        // not be known.
        if (!ok || width <= 0 || width > 65536)
            return {};
        fields.append({part.left(colon), offset, width});
        offset += width;
    }
    return fields;
}

// The kit: the data file in use and the search running on it. Every call is
// serialised, as the kit's own library serialises them.
class AddressKit {
public:
    // The class does not lock by itself: whoever calls call(), use() or path() must already hold
    // the mutex below.
    int call(const char* layout, int operation, char* buffer);
    // Only drops the old file and its search; the new path is opened by the next operation that
    // needs it, so a wrong path shows up there as AFDErrorOpening.
    void use(const QString& path)
    {
        m_file.reset();
        m_path = path;
        m_count = 0;
        m_mode = 0;
    }
    QString path() const { return m_path; }
    QMutex mutex;

private:
    bool open();
    void fill(char* buffer, const QList<AFDField>& fields, const AddressRow& row) const;
    int nextResult(char* buffer, const QList<AFDField>& fields, int mode);

    QString m_path;
    std::unique_ptr<AddressDataFile> m_file;
    int m_mode = 0;  // the operation that started the running search
    int m_count = 0; // results given so far
    // The layout text that m_fields was parsed from; the two must change together.
    QByteArray m_layoutText;
    QList<AFDField> m_fields;
};

AddressKit& kit()
{
    static AddressKit k;
    return k;
}

// Makes sure a current file is open before a new search. A failed attempt leaves m_file null, so
// the next call tries again, and an import that arrives later is picked up without a restart.
bool AddressKit::open()
{
    // Closing the file also destroys its cursor, so the running search is marked as ended. The
    // next operations do not come through here and go on reading the file their search began on.
    if (m_file && m_file->replacedOnDisk()) {
        m_file.reset();
        m_mode = 0;
    }
    if (!m_file && !m_path.isEmpty()) {
        try {
            m_file = std::make_unique<AddressDataFile>(m_path);
        } catch (const AddressDataError&) {
            return false;
        }
    }
    return m_file != nullptr;
}

void AddressKit::fill(char* buffer, const QList<AFDField>& fields, const AddressRow& row) const
{
    // The list line has the postcode in a column of exactly 12 characters, then the address parts
    // that are not empty. "B11AA" becomes "B1 1AA" and six blanks, followed by text such as "1
    // High Street, Birmingham".
    QString list = FormatPostcode(row.postcode).leftJustified(12, QLatin1Char(' '), true);
    QStringList parts;
    for (const QString& p : {row.property, row.street, row.locality, row.town})
        if (!p.isEmpty())
            parts << p;
    list += parts.join(QStringLiteral(", "));
    const QList<QPair<const char*, QString>> values = {
        {"Property", row.property},
        {"Street", row.street},
        {"Locality", row.locality},
        {"Town", row.town},
        {"PostalCounty", row.postalCounty},
        {"TraditionalCounty", row.traditionalCounty},
        {"AdministrativeCounty", row.administrativeCounty},
        {"Postcode", row.postcode},
        {"Country", row.country},
        {"Key", QString::number(row.id)},
        {"List", list},
    };
    // Clears the whole layout, criteria included, so fields without a value here read as empty. A
    // caller starting another search must put its criteria in again.
    for (const AFDField& f : fields)
        std::memset(buffer + f.offset, 0, size_t(f.width));
    for (const auto& [name, value] : values)
        if (const AFDField* f = findField(fields, name))
            writeField(buffer, *f, value);
}

// Steps the search and numbers its rows from 1. Running out before the first row gives
// AFDNoResults, after it AFDEndOfSearch. On these and on errors the buffer is left untouched.
int AddressKit::nextResult(char* buffer, const QList<AFDField>& fields, int mode)
{
    // The mode keeps a next of one kind from continuing a search of the other; such a call also
    // ends the running search. The searching() test covers a start that threw after the earlier
    // cursor was closed, when m_mode still names the earlier search.
    if (m_mode != mode || !m_file || !m_file->searching()) {
        m_mode = 0;
        return AFDEndOfSearch;
    }
    AddressRow row;
    try {
        if (!m_file->next(&row)) {
            m_mode = 0;
            return m_count == 0 ? AFDNoResults : AFDEndOfSearch;
        }
    } catch (const AddressDataError&) {
        m_mode = 0;
        return AFDReadError;
    }
    fill(buffer, fields, row);
    return ++m_count;
}

int AddressKit::call(const char* layout, int operation, char* buffer)
{
    // Callers pass the same layout call after call: read it once.
    if (!layout || m_layoutText != layout) {
        m_layoutText = layout ? QByteArray(layout) : QByteArray();
        m_fields = parseLayout(layout);
    }
    const QList<AFDField>& fields = m_fields;
    if (fields.isEmpty() || !buffer)
        return AFDInvalidFieldList;
    // Returns a copy, which matters because fill() later overwrites the buffer the criteria came
    // from. A field the layout leaves out counts as an empty criterion.
    auto criterion = [&](const char* name) {
        const AFDField* f = findField(fields, name);
        return f ? readField(buffer, *f).trimmed() : QString();
    };
    switch (operation) {
    case AFDLookupPostcode: {
        const QString lookup = criterion("Lookup");
        if (!open())
            return AFDErrorOpening;
        // Checked after open(), so a missing data file is reported as AFDErrorOpening even for a
        // blank postcode.
        if (PostcodeKey(lookup).isEmpty())
            return AFDNoResults;
        m_file->startPostcode(lookup);
        m_mode = AFDLookupPostcode;
        m_count = 0;
        return nextResult(buffer, fields, AFDLookupPostcode);
    }
    case AFDSearchFields: {
        AddressCriteria c{criterion("Property"), criterion("Street"), criterion("Locality"), criterion("Town"),
                          criterion("Postcode")};
        if (!open())
            return AFDErrorOpening;
        // Without this check a search with no criteria would run without a WHERE clause and walk
        // the whole table.
        if (c.isEmpty())
            return AFDNoResults;
        try {
            m_file->startSearch(c);
        } catch (const AddressDataError&) {
            return AFDReadError;
        }
        m_mode = AFDSearchFields;
        m_count = 0;
        return nextResult(buffer, fields, AFDSearchFields);
    }
    case AFDNextPostcode:
        return nextResult(buffer, fields, AFDLookupPostcode);
    case AFDNextSearch:
        return nextResult(buffer, fields, AFDSearchFields);
    case AFDFetchKey: {
        bool ok = false;
        const qint64 id = criterion("Key").toLongLong(&ok);
        // Uses a file that is already open without asking whether it was replaced, so fetching one
        // record does not end the running search. m_mode and m_count stay as they are too.
        if (!m_file && !open())
            return AFDErrorOpening;
        // Text that is not a number leaves ok false, so "abc", an empty Key and "0" get the same
        // answer.
        if (!ok || id <= 0)
            return AFDInvalidRecord;
        AddressRow row;
        try {
            if (!m_file->fetch(id, &row))
                return AFDInvalidRecord;
        } catch (const AddressDataError&) {
            return AFDReadError;
        }
        fill(buffer, fields, row);
        return 1;
    }
    // An unknown operation shares its code with an unreadable layout.
    default:
        return AFDInvalidFieldList;
    }
}

} // namespace

// The lock covers reading the criteria and writing the answer, but not the time between two calls:
// another thread can start its own search between a start and its next.
int AFDData(const char* layout, int operation, char* buffer)
{
    AddressKit& k = kit();
    QMutexLocker lock(&k.mutex);
    return k.call(layout, operation, buffer);
}

void UseAddressDataFile(const QString& path)
{
    AddressKit& k = kit();
    QMutexLocker lock(&k.mutex);
    k.use(path);
}

QString AddressDataFileInUse()
{
    AddressKit& k = kit();
    QMutexLocker lock(&k.mutex);
    return k.path();
}

QString AddressDataFilePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("AddressData.db"));
}

// Gives 1 when the postcode has an address, otherwise a negative code. The record is its own, but
// the kit is shared, so a probe that starts its look-up replaces a search in progress.
int AFDProbe(const QString& postcode)
{
    AFDRecord record;
    record.setField("Lookup", postcode);
    return AFDData(AFDLookupPostcode, record);
}

} // namespace hlm
