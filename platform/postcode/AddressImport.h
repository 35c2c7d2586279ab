#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

namespace hlm {

class AddressImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AddressImportResult {
    qint64 imported = 0; // addresses written
    qint64 skipped = 0;  // rows without a usable postcode
};

// Reads a CSV file of addresses (UTF-8, comma-separated, fields in double
// quotes where they hold commas, quotes or line breaks) into a new address
// data file. The first row names the columns, in any order and letter case:
// Postcode (required), Property, Street, Locality, Town, County (the postal
// county), PostalCounty, TraditionalCounty, AdministrativeCounty and Country
// ("UK" when absent); other columns are ignored. A row whose postcode is empty
// or longer than the kit's field is skipped and counted.
//
// The data is written to a new file beside dataFile and swapped in only when
// complete, so a failed or cut import leaves the previous data as it was.
// progress (optional) is told the rows read now and then. Throws
// AddressImportError with a message a person can act on.
AddressImportResult ImportAddressCsv(const QString& csvFile, const QString& dataFile,
                                     const std::function<void(qint64 rows)>& progress = {});

} // namespace hlm
