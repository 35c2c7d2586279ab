#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace hlm {

// The address look-up kit's call shape. A caller describes its record buffer
// with a layout text ("Address@LX{::}" then "@Name:width" for every field in
// buffer order), zero-fills the buffer, puts its criteria into it and calls
// AFDData with an operation. The kit answers in the same buffer: each field is
// single-byte text (Latin-1), zero-terminated within its width.
//
// Results: negative is an error code (AFDErrorText), 0 means no address in this
// step, a positive number is the result's number (from 1) and the buffer holds it.

// Operations.
inline constexpr int AFDLookupPostcode = 2;   // criterion: Lookup
inline constexpr int AFDSearchFields = 3;     // criteria: Property, Street, Locality, Town, Postcode
inline constexpr int AFDFetchKey = 4;         // criterion: Key
inline constexpr int AFDNextPostcode = 34;    // next result of a postcode look-up
inline constexpr int AFDNextSearch = 35;      // next result of a field search

// Result codes.
inline constexpr int AFDInvalidFieldList = -1;
inline constexpr int AFDNoResults = -2;
inline constexpr int AFDInvalidRecord = -3;
inline constexpr int AFDErrorOpening = -4;
inline constexpr int AFDReadError = -5;
inline constexpr int AFDEndOfSearch = -6;
inline constexpr int AFDConflicting = -8;
inline constexpr int AFDUserCancelled = -99;

// The message for a result code; empty for 0 or more.
QString AFDErrorText(int code);

// One field of the record buffer.
struct AFDField {
    QByteArray name;
    int offset = 0;
    int width = 0;
};

// The fields of the address record, in buffer order, with offsets and widths.
const QList<AFDField>& AFDAddressFields();
// The layout text that describes AFDAddressFields to the kit.
const QByteArray& AFDAddressLayout();
// The size of the address record buffer (3,542 bytes).
int AFDAddressRecordSize();

// A record buffer laid out as AFDAddressFields, zero-filled when made.
class AFDRecord {
public:
    AFDRecord();
    void Clear(); // ClearAFDRecord: zero-fills the buffer
    // The field's text up to its first zero; empty for an unknown field.
    QString field(const char* name) const;
    // Writes the text cut to the field's width less one, zero-terminated.
    void setField(const char* name, const QString& text);
    char* data() { return m_buffer.data(); }
    const char* data() const { return m_buffer.constData(); }

private:
    QByteArray m_buffer;
};

// The kit's one entry point, over the address data file in use
// (UseAddressDataFile). The layout text is parsed on every call; one the kit
// cannot read gives AFDInvalidFieldList.
int AFDData(const char* layout, int operation, char* buffer);

// The same on an AFDRecord.
inline int AFDData(int operation, AFDRecord& record)
{
    return AFDData(AFDAddressLayout().constData(), operation, record.data());
}

// The address data file the kit reads; no file makes every search answer
// AFDErrorOpening. Closes the file in use.
void UseAddressDataFile(const QString& path);
QString AddressDataFileInUse();
// The address data file of a data folder.
QString AddressDataFilePath(const QString& dataFolder);

// The start-up probe: the result of a postcode look-up of the given postcode.
int AFDProbe(const QString& postcode);

} // namespace hlm
