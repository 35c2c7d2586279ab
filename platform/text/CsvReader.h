#pragma once

#include <QByteArrayList>
#include <QIODevice>
#include <QString>
#include <stdexcept>

namespace hlm {

class CsvFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads comma-separated records from a device, one at a time, as bytes:
// fields in double quotes may hold commas, doubled quotes and line breaks;
// CR LF and LF both end a record.
class CsvReader {
public:
    explicit CsvReader(QIODevice& device) : m_device(device) {}
    // The next record's fields; false at the end. Throws CsvFormatError when
    // the data ends inside a quoted field.
    bool next(QByteArrayList* fields);

private:
    QIODevice& m_device;
};

// A field as CSV writes it (RFC 4180): in double quotes, its quotes doubled,
// when it holds a comma, a quote or a line break; otherwise as it is.
QString CsvField(const QString& text);

} // namespace hlm
