/*
 * Breaks stored free-text addresses into separate columns and rebuilds the one-line forms kept for
 * each property. RestructureAddresses passes each stored text to SplitAddressText, which searches
 * the lines from the bottom for an anchor and hands them to splitLines to be shared out among the
 * fields of AddressParts. UpdateNamesAndAddresses works from HouseAddress through OneLineAddress
 * and does not depend on the split. Both collect their results in memory while reading, then write
 * them back, within one transaction.
 */
#include "update/AddressUpgrade.h"

#include "platform/db/Database.h"
#include "platform/postcode/HWPostcode.h"
#include "platform/db/Sql.h"
#include "schema/UpdateProgress.h"

#include <QSqlQuery>

namespace hlm {

namespace {

constexpr int kPartWidth = 50;       // the split columns are VARCHAR(50)
constexpr int kAddressStringWidth = 200;

// Trims before cutting, so blanks around a line do not use up the width of the column.
QString fit(const QString& text, int width = kPartWidth)
{
    return text.trimmed().left(width);
}

QString firstBlankWord(const QString& line)
{
    return line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

// Fills parts from the first count lines of lines (the postcode is line count).
void splitLines(QStringList lines, int count, AddressParts& parts)
{
    const QString first = lines.value(0);
    // A leading digit marks a line holding both number and street: "12A High Street" gives houseNo
    // "12A" and street "High Street". This branch uses up one line and the other two; count drops
    // by the same number, so that count - 1 is still the index of the postcode.
    if (!first.isEmpty() && first.at(0) >= QLatin1Char('1') && first.at(0) <= QLatin1Char('9')) {
        const QString number = firstBlankWord(first);
        parts.houseNo = fit(number);
        parts.street = fit(first.mid(first.indexOf(number) + number.size()));
        lines.removeFirst();
        count -= 1;
    } else {
        parts.houseNo = fit(first);
        parts.street = fit(lines.value(1));
        lines = lines.mid(2);
        count -= 2;
    }
    QString* const backwards[] = {&parts.postCode, &parts.county, &parts.town, &parts.line2, &parts.line1};
    // Each step goes one line up from the postcode. Once "12 High Street" is taken off,
    // Headingley, Leeds, West Yorkshire and LS6 1AA leave count at 4, which fills postCode,
    // county, town and line2 and stops before line1. A count of zero or less fills nothing.
    for (int k = 0; k < 5 && count - k >= 1; ++k)
        *backwards[k] = fit(lines.value(count - k - 1));
    parts.postCode = parts.postCode.toUpper();
    // Filling from the bottom reaches line2 first, so a single extra line sits there; the swap
    // moves it up, and Headingley above ends in line1.
    if (!parts.line2.isEmpty() && parts.line1.isEmpty())
        std::swap(parts.line1, parts.line2);
    // With "12 High Street", "London", "N1 1AA" the line above the postcode has landed in county,
    // and this moves it to town.
    if (parts.county.compare(QLatin1String("LONDON"), Qt::CaseInsensitive) == 0) {
        parts.town = parts.county;
        parts.county.clear();
    }
}

} // namespace

bool AddressParts::isEmpty() const
{
    return houseNo.isEmpty() && street.isEmpty() && line1.isEmpty() && line2.isEmpty() && town.isEmpty() &&
           county.isEmpty() && postCode.isEmpty() && country.isEmpty();
}

// Built once, on the first call. SplitAddressText stores the spelling found here, so changing an
// entry changes what goes into Address_Country as well as what is recognised.
const QStringList& CountryNames()
{
    static const QStringList names = {
    "Andorra", "United Arab Emirates", "Afghanistan", "Antigua and Barbuda", "Anguilla", "Albania", "Armenia",
    "Netherlands Antilles", "Angola", "Antarctica", "Argentina", "American Samoa", "Austria", "Australia",
    "Aruba", "Azerbaijan", "Bosnia and Herzegovina", "Barbados", "Burundi", "Belgium", "Burkina Faso",
    "Bulgaria", "Bahrain", "Bangladesh", "Benin", "Bermuda", "Brunei Darussalam", "Bolivia", "Brazil",
    "Bahamas", "Bhutan", "Botswana", "Belarus", "Belize", "Canada", "Cocos (Keeling) Islands",
    "Congo, The Democratic Republic of the", "Central African Republic", "Congo", "Switzerland",
    "Côte d'Ivoire", "Cook Islands", "Chile", "Cameroon", "China", "Colombia", "Costa Rica", "Cuba",
    "Cape Verde", "Christmas Island", "Cyprus", "Czech Republic", "Germany", "Djibouti", "Denmark",
    "Dominica", "Dominican Republic", "Algeria", "Ecuador", "Estonia", "Egypt", "Western Sahara", "Eritrea",
    "Spain", "Ethiopia", "Finland", "Fiji", "Falkland Islands (Malvinas)", "Micronesia, Federated States of",
    "Faroe Islands", "France", "Gabon", "United Kingdom", "Grenada", "Georgia", "French Guiana", "Ghana",
    "Gibraltar", "Greenland", "Gambia", "Guinea", "Guadeloupe", "Equatorial Guinea", "Greece",
    "South Georgia and the South Sandwich Islands", "Guatemala", "Guam", "Guinea-Bissau", "Guyana",
    "Hong Kong", "Heard Island and McDonald Islands", "Honduras", "Croatia", "Haiti", "Hungary", "Indonesia",
    "Ireland", "Israel", "India", "British Indian Ocean Territory", "Iraq", "Iran, Islamic Republic of",
    "Iceland", "Italy", "Jamaica", "Jordan", "Japan", "Kenya", "Kyrgyzstan", "Cambodia", "Kiribati",
    "Comoros", "Saint Kitts and Nevis", "Korea, Democratic People's Republic of", "Korea, Republic of",
    "Kuwait", "Cayman Islands", "Kazakhstan", "Lao People's Democratic Republic", "Lebanon", "Saint Lucia",
    "Liechtenstein", "Sri Lanka", "Liberia", "Lesotho", "Lithuania", "Luxembourg", "Latvia",
    "Libyan Arab Jamahiriya", "Morocco", "Monaco", "Moldova, Republic of", "Madagascar", "Marshall Islands",
    "Macedonia, The former Yugoslav Republic of", "Mali", "Myanmar", "Mongolia", "Macao",
    "Northern Mariana Islands", "Martinique", "Mauritania", "Montserrat", "Malta", "Mauritius", "Maldives",
    "Malawi", "Mexico", "Malaysia", "Mozambique", "Namibia", "New Caledonia", "Niger", "Norfolk Island",
    "Nigeria", "Nicaragua", "Netherlands", "Norway", "Nepal", "Nauru", "Niue", "New Zealand",
    "United Kingdom", "Oman", "Panama", "Peru", "French Polynesia", "Papua New Guinea", "Philippines",
    "Pakistan", "Poland", "Saint Pierre and Miquelon", "Pitcairn", "Puerto Rico", "Portugal", "Palau",
    "Paraguay", "Qatar", "Réunion", "Romania", "Russian Federation", "Rwanda", "Saudi Arabia",
    "Solomon Islands", "Seychelles", "Sudan", "Sweden", "Singapore", "Saint Helena", "Slovenia",
    "Svalbard and Jan Mayen", "Slovakia", "Sierra Leone", "San Marino", "Senegal", "Somalia", "Suriname",
    "Sao Tome and Principe", "El Salvador", "Syrian Arab Republic", "Swaziland", "Turks and Caicos Islands",
    "Chad", "Togo", "Thailand", "Tajikistan", "Tokelau", "Turkmenistan", "Tunisia", "Tonga", "Timor-Leste",
    "Turkey", "Trinidad and Tobago", "Tuvalu", "Taiwan, Province of China", "Tanzania, United Republic of",
    "Ukraine", "Uganda", "United States Minor Outlying Islands", "United States", "Uruguay", "Uzbekistan",
    "Holy See (Vatican City State)", "Saint Vincent and the Grenadines", "Venezuela", "Virgin Islands, British",
    "Virgin Islands, U.S.", "Viet Nam", "Vanuatu", "Wallis and Futuna", "Samoa", "Yemen", "Mayotte",
    "Serbia and Montenegro", "South Africa", "Zambia", "Zimbabwe", "Installations in International Waters",
    "Mallorca",
    };
    return names;
}

AddressParts SplitAddressText(const QString& address)
{
    AddressParts parts;
    QString text = address;
    // All line breaks become one separator, so "\r\n" turns into "||" and then "|"; a bar typed in
    // the text divides lines too. Longer runs left by the single pass are dealt with by
    // SkipEmptyParts.
    text.replace(QLatin1Char('\r'), QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char('|'));
    text.replace(QLatin1String("||"), QLatin1String("|"));
    const QStringList lines = text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (int k = int(lines.size()); k >= 1; --k) {
        const QString word = lines.at(k - 1).trimmed();
        for (const QString& country : CountryNames()) {
            if (word.compare(country, Qt::CaseInsensitive) == 0) {
                parts.country = country;
                // Passing k - 1 leaves the country itself out, so the line above it is taken as
                // the postcode without being checked by IsValidPostcode. The postcode case below
                // passes k, because there the matched line is the postcode.
                splitLines(lines, k - 1, parts);
                return parts;
            }
        }
        if (IsValidPostcode(word.toUpper())) {
            parts.country = QStringLiteral("United Kingdom");
            splitLines(lines, k, parts);
            return parts;
        }
    }
    return parts;
}

QString OneLineAddress(const QString& houseAddress)
{
    QString text = houseAddress;
    // The pair must go first: replaced one character at a time, "\r\n" would give two commas.
    text.replace(QLatin1String("\r\n"), QLatin1String(", "))
        .replace(QLatin1Char('\r'), QLatin1String(", "))
        .replace(QLatin1Char('\n'), QLatin1String(", "));
    // "1 Mill Lane\r\nLeeds\r\n" has become "1 Mill Lane, Leeds, " here and loses its last blank,
    // then its comma.
    while (!text.isEmpty() && (text.endsWith(QLatin1Char(',')) || text.endsWith(QLatin1Char(' '))))
        text.chop(1);
    return text;
}

int AddressUpgrade::RestructureAddresses(const QString& table, const QString& addressColumn)
{
    static const QStringList columns = {"Address_HouseNo", "Address_Street", "Address_Line1", "Address_Line2",
                                        "Address_Town",    "Address_County", "Address_PostCode", "Address_Country"};
    QStringList empty;
    for (const QString& c : columns)
        empty << QStringLiteral("COALESCE(%1, '') = ''").arg(c);
    const QString where = empty.join(QStringLiteral(" AND "));
    // Rows whose text has no anchor stay blank and are counted again on each run, and a row
    // without a GUID is counted but not read below, so total can exceed the number returned.
    const int total = sql::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    if (total == 0)
        return 0;
    m_progress.WriteLog(QStringLiteral("  Processing %1 (%2) %3 address records without a postcode")
                            .arg(table, m_db.databaseName()).arg(total));
    m_progress.setTableProgress(table.toUpper(), 0);

    sql::Transaction tx(m_db);
    QList<QPair<QVariant, AddressParts>> split;
    {
        // The block ends the query before the updates begin, since they change the very columns
        // its WHERE clause tests.
        QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT \"GUID\", %1 FROM %2 WHERE %3 AND \"GUID\" IS NOT NULL")
                                          .arg(addressColumn, table, where));
        while (q.next()) {
            const AddressParts parts = SplitAddressText(q.value(1).toString());
            if (!parts.isEmpty())
                split.append({q.value(0), parts});
        }
    }
    QStringList sets;
    for (const QString& c : columns)
        sets << c + QStringLiteral(" = ?");
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE \"GUID\" = ?").arg(table, sets.join(QStringLiteral(", ")));
    for (qsizetype i = 0; i < split.size(); ++i) {
        const AddressParts& p = split[i].second;
        sql::exec(m_db, update, {p.houseNo, p.street, p.line1, p.line2, p.town, p.county, p.postCode, p.country, split[i].first});
        // Reports on the first row and each thousandth after it: of 2500 rows, indexes 0, 1000 and
        // 2000 report 0, 40 and 80 per cent.
        if (i % 1000 == 0)
            m_progress.setTableProgress(table.toUpper(), int(qRound(100.0 * double(i + 1) / double(split.size()))));
    }
    tx.commit();
    m_progress.setTableProgress(QString(), 0);
    return int(split.size());
}

int AddressUpgrade::UpdateNamesAndAddresses()
{
    sql::Transaction tx(m_db);
    QList<QVariantList> changed;
    {
        QSqlQuery q = sql::exec(m_db, QStringLiteral("SELECT \"GUID\", HouseAddress, AddressString, AddressStringLower FROM Houses "
                                                     "WHERE \"GUID\" IS NOT NULL"));
        while (q.next()) {
            // AddressStringLower keeps the letters as typed; only AddressString is changed in
            // case.
            const QString lower = OneLineAddress(q.value(1).toString()).left(kAddressStringWidth);
            // Upper-casing can lengthen text, as "ß" becomes "SS", so the width is applied again.
            const QString upper = lower.toUpper().left(kAddressStringWidth);
            // A NULL column reads as an empty string, so a property with no address and NULL
            // strings is not rewritten.
            if (q.value(2).toString() != upper || q.value(3).toString() != lower)
                changed.append({upper, lower, q.value(0)});
        }
    }
    for (const QVariantList& row : changed)
        sql::exec(m_db, QStringLiteral("UPDATE Houses SET AddressString = ?, AddressStringLower = ? WHERE \"GUID\" = ?"), row);
    tx.commit();
    return int(changed.size());
}

} // namespace hlm
