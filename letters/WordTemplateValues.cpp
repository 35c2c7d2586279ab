/*
 * Answers what a letter template asks for about one property: the text of a named field, a
 * picture, or the paragraphs of a rich-text column. PropertyTemplateValues wraps the three public
 * look-ups as callbacks, and a merge calls them with the names it finds in the template. A text
 * name goes through GetFieldValue to fieldValue, which tries the derived fields first and ends at
 * a plain Houses column that allowedColumn must accept. Failures do not leave the look-ups as
 * standard exceptions: text turns into a space or the invalid-field words, pictures into empty
 * bytes, rich text into nothing. No state is kept between calls besides constant tables.
 */
#include "letters/WordTemplateValues.h"

#include "schema/Catalogue.h"
#include "platform/text/HWText.h"
#include "platform/core/Money.h"
#include "shell/data/Settings.h"
#include "platform/db/Sql.h"
#include "schema/Triggers.h"
#include "platform/text/UKFormat.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextDocument>

namespace hlm::letters {

// Adding an entry here does not make its name readable. The look-ups below never consult this
// list: fieldValue works from its own cases and from the schema's column definitions, so a new
// name needs either a case there or a Houses or Branches column that allowedColumn accepts.
const QList<TFieldEntry>& WordFieldCatalogue()
{
    // Built on the first call and then shared by reference, so callers must not expect a copy of
    // their own. Each row gives name, kind, sample, table and display name; the kinds are written
    // as the numbers of TFieldType, so 4 is ftcLongText, 5 ftcFormatedText and 9 ftcGraphic.
    // Inserting a value in the middle of that enum would silently change the kinds here. The
    // samples separate lines with a bare \r, and the graphic entries have no table.
    static const QList<TFieldEntry> entries = {
        {QStringLiteral("AccommodationText"), TFieldType(4), QStringLiteral("This is a sample Accommodation field. The accommodation field entered for the property in Hollowmere will replace it.\r\rThis is a sample Accommodation field. The accommodation field entered for the property in Hollowmere will replace it.\r\rThis is a sample Accommodation field. The accommodation field entered for the property in Hollowmere will replace it."), QStringLiteral("Houses"), QStringLiteral("Accommodation - Details (Plain)")},
        {QStringLiteral("Accommodation"), TFieldType(5), QStringLiteral("accommodation.rtf"), QStringLiteral("Houses"), QStringLiteral("Accommodation - Details (Rich)")},
        {QStringLiteral("NumBaths"), TFieldType(2), QStringLiteral("NO. BATHS"), QStringLiteral("Houses"), QStringLiteral("Accommodation - Bathrooms")},
        {QStringLiteral("NumBeds"), TFieldType(2), QStringLiteral("NO. BEDS"), QStringLiteral("Houses"), QStringLiteral("Accommodation - Bedrooms")},
        {QStringLiteral("NumGarage"), TFieldType(2), QStringLiteral("NO. GARAGE"), QStringLiteral("Houses"), QStringLiteral("Accommodation - Garages")},
        {QStringLiteral("NumRecept"), TFieldType(2), QStringLiteral("NO. RECEPT"), QStringLiteral("Houses"), QStringLiteral("Accommodation - Receptions")},
        {QStringLiteral("SqFeet"), TFieldType(2), QStringLiteral("SQ. FOOTAGE"), QStringLiteral("Houses"), QStringLiteral("Accommodation - Square Footage")},
        {QStringLiteral("Advertisement"), TFieldType(4), QStringLiteral("This is a sample Advertisement field. The advertisement field entered for the property in Hollowmere will replace it."), QStringLiteral("Houses"), QStringLiteral("Advertising - Advert and Portal Text")},
        {QStringLiteral("WCBulletsText"), TFieldType(4), QStringLiteral("This is a sample key features field. The key features field entered for the property in Hollowmere will replace it."), QStringLiteral("Houses"), QStringLiteral("Advertising - Key Features (Plain)")},
        {QStringLiteral("WCBullets"), TFieldType(5), QStringLiteral("wcbullets.rtf"), QStringLiteral("Houses"), QStringLiteral("Advertising - Key Features (Rich)")},
        {QStringLiteral("BranchAddress"), TFieldType(4), QStringLiteral("BRANCH ADDRESS\rSTREET NAME\rTOWN\rCOUNTY\rPOST CODE"), QStringLiteral("Branches"), QStringLiteral("Branch - Address Block")},
        {QStringLiteral("BranchAddressString"), TFieldType(3), QStringLiteral("BRANCH ADDRESS, STREET NAME, TOWN, COUNTY, POST CODE"), QStringLiteral("Branches"), QStringLiteral("Branch - Address String")},
        {QStringLiteral("BranchDX"), TFieldType(3), QStringLiteral("BRANCH DX"), QStringLiteral("Branches"), QStringLiteral("Branch - DX")},
        {QStringLiteral("BranchEmail"), TFieldType(3), QStringLiteral("BRANCH EMAIL"), QStringLiteral("Branches"), QStringLiteral("Branch - Email")},
        {QStringLiteral("BranchFax"), TFieldType(3), QStringLiteral("BRANCH FAX"), QStringLiteral("Branches"), QStringLiteral("Branch - Fax")},
        {QStringLiteral("BranchManager"), TFieldType(3), QStringLiteral("BRANCH MANAGER"), QStringLiteral("Branches"), QStringLiteral("Branch - Manager")},
        {QStringLiteral("BranchName"), TFieldType(3), QStringLiteral("BRANCH NAME"), QStringLiteral("Branches"), QStringLiteral("Branch - Name")},
        {QStringLiteral("BranchTel"), TFieldType(3), QStringLiteral("BRANCH TEL"), QStringLiteral("Branches"), QStringLiteral("Branch - Telephone")},
        {QStringLiteral("PrintID"), TFieldType(3), QStringLiteral("PRINT ID"), QStringLiteral("Admin"), QStringLiteral("Company - Print ID")},
        {QStringLiteral("Town"), TFieldType(3), QStringLiteral("DISPLAY ADDRESS (ADVERT)"), QStringLiteral("Houses"), QStringLiteral("Display Address - Advert")},
        {QStringLiteral("WCAddress"), TFieldType(4), QStringLiteral("DISPLAY ADDRESS (WEB)"), QStringLiteral("Houses"), QStringLiteral("Display Address - Web")},
        {QStringLiteral("Image"), TFieldType(9), QStringLiteral("image.jpg"), QStringLiteral(""), QStringLiteral("Images - Additional")},
        {QStringLiteral("ImageCaption"), TFieldType(3), QStringLiteral("IMAGE CAPTION"), QStringLiteral("NewImages"), QStringLiteral("Images - Additional (Caption)")},
        {QStringLiteral("Aerial"), TFieldType(9), QStringLiteral("aerial.jpg"), QStringLiteral(""), QStringLiteral("Images - Aerial")},
        {QStringLiteral("AerialCaption"), TFieldType(3), QStringLiteral("AERIAL CAPTION"), QStringLiteral("NewImages"), QStringLiteral("Images - Aerial (Caption)")},
        {QStringLiteral("EPCGraph"), TFieldType(9), QStringLiteral("epcgraph.jpg"), QStringLiteral(""), QStringLiteral("Images - EPC")},
        {QStringLiteral("EPCGraphCaption"), TFieldType(3), QStringLiteral("EPCGRAPH CAPTION"), QStringLiteral("NewImages"), QStringLiteral("Images - EPC (Caption)")},
        {QStringLiteral("Floorplan"), TFieldType(9), QStringLiteral("floorplan.jpg"), QStringLiteral(""), QStringLiteral("Images - Floorplan")},
        {QStringLiteral("FloorplanCaption"), TFieldType(3), QStringLiteral("FLOORPLAN CAPTION"), QStringLiteral("NewImages"), QStringLiteral("Images - Floorplan (Caption)")},
        {QStringLiteral("MainImage"), TFieldType(9), QStringLiteral("mainimage.jpg"), QStringLiteral(""), QStringLiteral("Images - Main")},
        {QStringLiteral("MainImageCaption"), TFieldType(3), QStringLiteral("MAIN IMAGE CAPTION"), QStringLiteral("NewImages"), QStringLiteral("Images - Main (Caption)")},
        {QStringLiteral("Thumbnail"), TFieldType(9), QStringLiteral("Thumbnail.jpg"), QStringLiteral(""), QStringLiteral("Images - Main (Thumbnail)")},
        {QStringLiteral("Other"), TFieldType(9), QStringLiteral("other.jpg"), QStringLiteral(""), QStringLiteral("Images - Other")},
        {QStringLiteral("OtherCaption"), TFieldType(3), QStringLiteral("OTHER CAPTION"), QStringLiteral("NewImages"), QStringLiteral("Images - Other (Caption)")},
        {QStringLiteral("StreetMap"), TFieldType(9), QStringLiteral("streetmap.jpg"), QStringLiteral(""), QStringLiteral("Images - Street Map")},
        {QStringLiteral("StreetMapCaption"), TFieldType(3), QStringLiteral("STREETMAP CAPTION"), QStringLiteral("NewImages"), QStringLiteral("Images - Street Map (Caption)")},
        {QStringLiteral("OwnRefNo"), TFieldType(3), QStringLiteral("OWNREFNO"), QStringLiteral("Houses"), QStringLiteral("Invoice - Own Reference No.")},
        {QStringLiteral("LeaseCommencementDate"), TFieldType(6), QStringLiteral("LEASE COMMENCEMENT DATE"), QStringLiteral("Houses"), QStringLiteral("Lease - Commencement Date")},
        {QStringLiteral("LeaseGroundRentPA"), TFieldType(2), QStringLiteral("LEASE GROUND RENT PA"), QStringLiteral("Houses"), QStringLiteral("Lease - Ground Rent PA")},
        {QStringLiteral("LeaseMaintCharge"), TFieldType(2), QStringLiteral("LEASE MAINT CHARGE"), QStringLiteral("Houses"), QStringLiteral("Lease - Maintenance Charge")},
        {QStringLiteral("LeaseNoYears"), TFieldType(2), QStringLiteral("LEASE NO. OF YEARS"), QStringLiteral("Houses"), QStringLiteral("Lease - No. of Years")},
        {QStringLiteral("LeaseYearsRemaining"), TFieldType(2), QStringLiteral("LEASE YEARS REMAINING"), QStringLiteral("Houses"), QStringLiteral("Lease - No. of Years Unexpired")},
        {QStringLiteral("LeaseRentFixed"), TFieldType(1), QStringLiteral("LEASE RENT FIXED"), QStringLiteral("Houses"), QStringLiteral("Lease - Rent Fixed")},
        {QStringLiteral("Negotiator"), TFieldType(3), QStringLiteral("NEGOTIATOR"), QStringLiteral("Houses"), QStringLiteral("Negotiator - Initials")},
        {QStringLiteral("RoomDescText"), TFieldType(4), QStringLiteral("This is a sample full details field. The full details field entered for the property in Hollowmere will replace it.\r\rThis is a sample full details field. The full details field entered for the property in Hollowmere will replace it.\r\rThis is a sample full details field. The full details field entered for the property in Hollowmere will replace it.\r\rThis is a sample full details field. The full details field entered for the property in Hollowmere will replace it.\r\rThis is a sample full details field. The full details field entered for the property in Hollowmere will replace it.\r\rThis is a sample full details field. The full details field entered for the property in Hollowmere will replace it."), QStringLiteral("Houses"), QStringLiteral("Particulars - Full Details (Plain)")},
        {QStringLiteral("RoomDesc"), TFieldType(5), QStringLiteral("roomdesc.rtf"), QStringLiteral("Houses"), QStringLiteral("Particulars - Full Details (Rich)")},
        {QStringLiteral("Draft"), TFieldType(3), QStringLiteral("PARTICULARS - STATUS"), QStringLiteral("Houses"), QStringLiteral("Particulars - Status")},
        {QStringLiteral("OverviewText"), TFieldType(4), QStringLiteral("This is a sample summary details field. The summary details field entered for the property in Hollowmere will replace it.\r\rThis is a sample summary details field. The summary details field entered for the property in Hollowmere will replace it.\r\rThis is a sample summary details field. The summary details field entered for the property in Hollowmere will replace it."), QStringLiteral("Houses"), QStringLiteral("Particulars - Summary Details (Plain)")},
        {QStringLiteral("Overview"), TFieldType(5), QStringLiteral("overview.rtf"), QStringLiteral("Houses"), QStringLiteral("Particulars - Summary Details (Rich)")},
        {QStringLiteral("DetailsVerifiedDate"), TFieldType(6), QStringLiteral("VERIFIED DATE"), QStringLiteral("Houses"), QStringLiteral("Particulars - Verified Date")},
        {QStringLiteral("RevisionNo"), TFieldType(2), QStringLiteral("REVISION NO"), QStringLiteral("Houses"), QStringLiteral("Particulars - Version")},
        {QStringLiteral("AmendmentDate"), TFieldType(6), QStringLiteral("VERSION DATE"), QStringLiteral("Houses"), QStringLiteral("Particulars - Version Date")},
        {QStringLiteral("AskPrice"), TFieldType(2), QStringLiteral("PRICE ASKING"), QStringLiteral("Houses"), QStringLiteral("Price - Asking")},
        {QStringLiteral("FilledUserPriceDetails"), TFieldType(3), QStringLiteral("PRICE QUALIFIER"), QStringLiteral("Houses"), QStringLiteral("Price - Qualifier")},
        {QStringLiteral("LocalAuthority"), TFieldType(3), QStringLiteral("LOCAL AUTHORITY"), QStringLiteral("Houses"), QStringLiteral("Property - Local Authority")},
        {QStringLiteral("HouseRef"), TFieldType(3), QStringLiteral("HOUSEREF"), QStringLiteral("Houses"), QStringLiteral("Property - Reference Number")},
        {QStringLiteral("SaleStatusInt"), TFieldType(3), QStringLiteral("SALE STATUS"), QStringLiteral("Houses"), QStringLiteral("Property - Status")},
        {QStringLiteral("TaxBand"), TFieldType(3), QStringLiteral("TAX BAND"), QStringLiteral("Houses"), QStringLiteral("Property - Tax Band")},
        {QStringLiteral("HouseAddress"), TFieldType(4), QStringLiteral("HOUSE NAME\rSTREET NAME\rTOWN\rCOUNTY\rPOST CODE"), QStringLiteral("Houses"), QStringLiteral("Property Address - Block")},
        {QStringLiteral("ShortAddress"), TFieldType(3), QStringLiteral("SHORT ADDRESS"), QStringLiteral("Houses"), QStringLiteral("Property Address - Short")},
        {QStringLiteral("AddressString"), TFieldType(3), QStringLiteral("HOUSE NAME, STREET NAME, TOWN, COUNTY, POSTCODE"), QStringLiteral("Houses"), QStringLiteral("Property Address - String")},
        {QStringLiteral("AddressStringLower"), TFieldType(3), QStringLiteral("House Name, Street Mame, Town, County, Postcode"), QStringLiteral("Houses"), QStringLiteral("Property Address - String (Mixed Case)")},
        {QStringLiteral("AddressHouse"), TFieldType(3), QStringLiteral("Address House Name/No"), QStringLiteral("Houses"), QStringLiteral("Property Address - House Name/No")},
        {QStringLiteral("AddressStreet"), TFieldType(3), QStringLiteral("Address Street"), QStringLiteral("Houses"), QStringLiteral("Property Address - Street")},
        {QStringLiteral("AddressAdditional"), TFieldType(3), QStringLiteral("Address Additional"), QStringLiteral("Houses"), QStringLiteral("Property Address - Additional")},
        {QStringLiteral("AddressLocality"), TFieldType(3), QStringLiteral("Address Locality"), QStringLiteral("Houses"), QStringLiteral("Property Address - Locality")},
        {QStringLiteral("AddressTown"), TFieldType(3), QStringLiteral("Address Town"), QStringLiteral("Houses"), QStringLiteral("Property Address - Town")},
        {QStringLiteral("AddressCounty"), TFieldType(3), QStringLiteral("Address County"), QStringLiteral("Houses"), QStringLiteral("Property Address - County")},
        {QStringLiteral("AddressPostcode"), TFieldType(3), QStringLiteral("Address Postcode"), QStringLiteral("Houses"), QStringLiteral("Property Address - Postcode")},
        {QStringLiteral("AddressCountry"), TFieldType(3), QStringLiteral("Address Country"), QStringLiteral("Houses"), QStringLiteral("Property Address - Country")},
        {QStringLiteral("LeaseInt"), TFieldType(3), QStringLiteral("FREEHOLD OR LEASEHOLD"), QStringLiteral("Houses"), QStringLiteral("Property Classification - Tenure")},
        {QStringLiteral("ValuerDirections"), TFieldType(4), QStringLiteral("This is a sample Valuation - Directions field. The valuation directions field entered for the property in Hollowmere will replace it."), QStringLiteral("Houses"), QStringLiteral("Valuation - Directions")},
    };
    // The list is constant, so the reference stays good until the program ends.
    return entries;
}

namespace {

// Stands in for a missing or empty value, so GetFieldValue does not hand back an empty string.
const QString Space = QStringLiteral(" ");

// The four rich-text columns an INCLUDETEXT may name.
const QStringList RichTextColumns = {QStringLiteral("Accommodation"), QStringLiteral("WCBullets"),
                                     QStringLiteral("RoomDesc"), QStringLiteral("Overview")};

// A column of Houses or Branches that a template may name: in the catalogue,
// and no secret, login, alarm code or stored file.
const ColumnDef* allowedColumn(const QString& table, const QString& column)
{
    // This is the schema's catalogue of tables and columns, not the toolbar list above. The
    // pointer returned belongs to it, so callers must not delete it.
    const TableDef* def = Catalogue::builtIn().find(table);
    if (!def)
        return nullptr;
    // The spelling must match the definition exactly, case included, however column() itself
    // compares. This matters because fieldValue tests its special names with case: "leaseint"
    // would slip past the LeaseInt case, and here it is refused instead of printing the raw
    // number.
    const ColumnDef* c = def->column(column);
    if (!c || c->name != column)
        return nullptr;
    // "Username" is refused anywhere inside a name, while AlarmCode must be the whole name. Blob
    // and Image columns are refused by type, so a new column of stored bytes is covered without
    // being listed. The cases fieldValue answers earlier do not pass this test, so a new case
    // there has to choose its column with the same care.
    if (IsCredentialColumn(def->name, c->name) || c->name.contains(QLatin1String("Username"), Qt::CaseInsensitive)
        || c->name.compare(QLatin1String("AlarmCode"), Qt::CaseInsensitive) == 0 || c->type == ColumnType::Blob
        || c->type == ColumnType::Image)
        return nullptr;
    return c;
}

// Turns a database value into the text printed for it, by the column's declared type and not by
// the type the driver delivers. Callers deal with null first: here a null Boolean would come out
// as "False", which reads like an answer.
QString displayText(const QVariant& v, ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ColumnType::Money:
        return FormatMoneyUK(Money::fromVariant(v), 2);
    case ColumnType::Date:
        return DateToStrUK(VariantToDate(v));
    case ColumnType::Time:
        return TimeToStrUK(VariantToTime(v));
    case ColumnType::DateTime:
    case ColumnType::Timestamp:
        return DateTimeToStrUK(VariantToDateTime(v));
    default:
        return v.toString();
    }
}

QString oneLineAddress(QString text)
{
    // A space is put after each comma first, and the doubles this makes are then closed up. "1
    // Mill Lane,Ashby" becomes "1 Mill Lane, Ashby", and "1 Mill Lane, Ashby" gets two spaces and
    // goes back to one. In the other order the second address would keep its double space. Double
    // spaces elsewhere in the text are narrowed too.
    text.replace(QLatin1Char(','), QStringLiteral(", "));
    return text.replace(QStringLiteral("  "), QStringLiteral(" "));
}

QString saleStatusText(int status)
{
    // The position in the list is the stored number less one: 1 gives "Available", 4 "Sale
    // Agreed", 10 "Under Offer". New words go at the end, and the upper bound in the test below
    // must grow with them.
    static const char* const words[] = {"Available", "Completed", "Exchanged", "Sale Agreed", "Valuation",
                                        "Withdrawn", "Available Again", "Not Released", "Completed (Paid)", "Under Offer"};
    // A null status reads as 0 and falls outside the range, so it prints as blank and does not
    // index the array at -1.
    return status >= 1 && status <= 10 ? QString::fromLatin1(words[status - 1]) : QString();
}

QVariant houseValue(QSqlDatabase& db, const QString& houseGUID, const QString& column)
{
    // The GUID is bound as a parameter, but a column name cannot be, so it is built into the
    // statement through sql::ident. Callers pass a fixed name, a ClassVal name matched by pattern,
    // or one that allowedColumn has accepted; keep it so when adding a caller.
    return sql::scalar(db, QStringLiteral("SELECT %1 FROM Houses WHERE \"GUID\" = ?").arg(sql::ident(QStringLiteral("Houses"), column)),
                       {houseGUID});
}

// The picture or caption a name selects: its kind and number.
struct ImageKey {
    // -1 is no kind that the tables below use; pictureKey sets all three members whenever it
    // returns a key.
    int type = -1;
    int order = 0;
    // The NewImages column to read: LargeImage, or SmallImage for the thumbnail.
    QString column = QStringLiteral("LargeImage");
};

// Reads the number that follows a prefix in a name already in upper case. It gives nothing when no
// whole number stands there, and the callers then treat the name as unknown.
std::optional<int> numberAfter(const QString& upperName, const QString& prefix)
{
    // At most three characters after the prefix are looked at, and the first word of them must be
    // a number. "IMAGE12" gives "12" and "IMAGE 3 X" gives " 3 ", so 3. "IMAGECAPTION1" gives
    // "CAP", which is no number, so a caption's name is not taken for a picture.
    const QString rest = upperName.mid(prefix.size(), 3).trimmed().section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const int n = rest.toInt(&ok);
    if (!ok || rest.isEmpty())
        return std::nullopt;
    return n;
}

// Splits a placeholder's name into the three things GetPicture's query needs. Case does not
// matter, and text after the recognised part is ignored.
std::optional<ImageKey> pictureKey(const QString& name)
{
    const QString upper = name.toUpper();
    // The main picture and its thumbnail carry no number: both are kind 0, order 1, and differ in
    // the column read.
    if (upper.startsWith(QLatin1String("MAINIMAGE")))
        return ImageKey{0, 1, QStringLiteral("LargeImage")};
    if (upper.startsWith(QLatin1String("THUMBNAIL")))
        return ImageKey{0, 1, QStringLiteral("SmallImage")};
    // The kind numbers are those of NewImages.ImageType and must agree with the second table, in
    // caption(). No prefix here begins another, so their order is free; a new one such as "IMAGEX"
    // would have to stand before "IMAGE". "Floorplan2" gives kind 2, order 2.
    static const QList<QPair<QString, int>> prefixes = {{"AERIAL", 3}, {"IMAGE", 1}, {"FLOORPLAN", 2},
                                                        {"OTHER", 5},  {"STREETMAP", 4}, {"EPCGRAPH", 6}};
    for (const auto& [prefix, type] : prefixes)
        if (upper.startsWith(prefix)) {
            const std::optional<int> n = numberAfter(upper, prefix);
            // The first prefix that fits decides: without a number the name is given up, and the
            // remaining prefixes are not tried.
            if (!n)
                return std::nullopt;
            return ImageKey{type, *n, QStringLiteral("LargeImage")};
        }
    return std::nullopt;
}

// Finds the caption of a picture by the same scheme of prefix and number as pictureKey. An unknown
// name or a missing number gives an empty value and no exception, so it prints as a space and not
// as an invalid field.
QVariant caption(QSqlDatabase& db, const QString& houseGUID, const QString& column)
{
    const QString upper = column.toUpper();
    // This name must match in full and takes no number; the caption comes from the kind 0 row with
    // the lowest Order.
    if (upper == QLatin1String("MAINIMAGECAPTION"))
        return sql::scalar(db, QStringLiteral("SELECT Caption FROM NewImages WHERE HouseGUID = ? AND ImageType = 0 "
                                              "ORDER BY \"Order\" LIMIT 1"),
                           {houseGUID});
    // These prefixes include the word CAPTION, so the number is read after it: "FloorplanCaption2"
    // is kind 2, order 2.
    static const QList<QPair<QString, int>> prefixes = {{"AERIALCAPTION", 3}, {"IMAGECAPTION", 1},
                                                        {"FLOORPLANCAPTION", 2}, {"OTHERCAPTION", 5},
                                                        {"STREETMAPCAPTION", 4}, {"EPCGRAPHCAPTION", 6}};
    for (const auto& [prefix, type] : prefixes)
        if (upper.startsWith(prefix)) {
            const std::optional<int> n = numberAfter(upper, prefix);
            if (!n)
                return {};
            return sql::scalar(db, QStringLiteral("SELECT Caption FROM NewImages WHERE HouseGUID = ? AND ImageType = ? "
                                                  "AND \"Order\" = ?"),
                               {houseGUID, type, *n});
        }
    return {};
}

// Works out one field's text from a chain of cases in which the first match wins. It returns an
// empty string for a missing value and throws for a name that may not be read; GetFieldValue turns
// both into printable text. Apart from NewImages and the branch tables, the cases go by the column
// name alone. A derived name must be caught before the general Houses look-up at the end, or a
// coded column such as SaleStatusInt would print its number.
QString fieldValue(QSqlDatabase& db, const TWordTemplateContext& context, const QString& table, QString column)
{
    // A second name for the same field. The column is taken by value so that it can be replaced
    // here, and the later cases then see one spelling.
    if (column == QLatin1String("AddressStringMixedCase"))
        column = QStringLiteral("AddressStringLower");
    const QString& house = context.HouseGUID;
    if (table == QLatin1String("NewImages"))
        return caption(db, house, column).toString();
    if (column == QLatin1String("LeaseYearsRemaining")) {
        // The three columns are fetched together and read by position below, so the order in the
        // SELECT must stay: tenure, years, start date.
        const QSqlRecord r = sql::firstRow(
            db, QStringLiteral("SELECT LeaseInt, LeaseNoYears, LeaseCommencementDate FROM Houses WHERE \"GUID\" = ?"), {house});
        if (r.isEmpty())
            return {};
        const QDate start = VariantToDate(r.value(2));
        const int years = r.value(1).toInt();
        // A context without a valid Today falls back to the computer's date, so setting it gives
        // repeatable results.
        const int year = (context.Today.isValid() ? context.Today : QDate::currentDate()).year();
        // Calendar years are subtracted, without regard to month and day: 99 years from 1990, seen
        // in 2024, leaves 99 - (2024 - 1990) = 65. A tenure other than 2, a term of zero or an
        // unusable start date prints "0", not a blank.
        return QString::number(r.value(0).toInt() == 2 && years > 0 && start.isValid() ? years - (year - start.year()) : 0);
    }
    // Draft is derived from the DraftDetails flag; when the flag is off or null the field is
    // blank.
    if (column == QLatin1String("Draft"))
        return houseValue(db, house, QStringLiteral("DraftDetails")).toBool() ? QStringLiteral("Draft") : QString();
    // The part before the first comma: "1 Mill Lane,Ashby" gives "1 Mill Lane". An address without
    // a comma is given whole.
    if (column == QLatin1String("ShortAddress"))
        return houseValue(db, house, QStringLiteral("AddressString")).toString().section(QLatin1Char(','), 0, 0);
    // Template names on the left, Houses columns on the right. They do not match word for word:
    // the additional line is Address_Line1 and the locality Address_Line2.
    static const QMap<QString, QString> splitAddress = {
        {"AddressHouse", "Address_HouseNo"},   {"AddressStreet", "Address_Street"}, {"AddressAdditional", "Address_Line1"},
        {"AddressLocality", "Address_Line2"},  {"AddressTown", "Address_Town"},     {"AddressCounty", "Address_County"},
        {"AddressPostcode", "Address_PostCode"}, {"AddressCountry", "Address_Country"}};
    if (splitAddress.contains(column))
        return houseValue(db, house, splitAddress.value(column)).toString();
    // Read from the Admin row marked OPTIONS, so the value is the same for whichever property is
    // merged.
    if (column == QLatin1String("PrintID"))
        return sql::scalar(db, QStringLiteral("SELECT PrintID FROM Admin WHERE Options = ?"), {QStringLiteral("OPTIONS")}).toString();
    if (column == QLatin1String("AskPrice")) {
        const QVariant v = houseValue(db, house, column);
        // Without this test a property with no price would print as a price of zero.
        if (v.isNull())
            return {};
        const QString money = FormatMoneyUK(Money::fromVariant(v), 2);
        // The pence are cut off, not rounded: 249999.99 loses its .99 and does not become 250000.
        // Were there no point in the text, indexOf would give -1, and left(-1) returns the whole
        // string.
        return money.left(money.indexOf(QLatin1Char('.')));
    }
    // Exactly two digits are required, so "ClassVal03" is classification 3, while "ClassVal3" does
    // not match and goes on to the general column look-up.
    static const QRegularExpression classVal(QStringLiteral("^ClassVal(\\d\\d)$"));
    if (const QRegularExpressionMatch m = classVal.match(column); m.hasMatch()) {
        const int n = m.captured(1).toInt();
        // 00 and anything from 11 up throw before a column is read, and so print as an invalid
        // field.
        if (n < 1 || n > 10)
            throw std::invalid_argument("no such classification");
        // The Houses column holds the number of the chosen subclass within classification n. Below
        // 1 nothing is chosen, and without loaded classifications there is no name to give; both
        // print as blank.
        const int sub = houseValue(db, house, column).toInt();
        if (sub < 1 || !context.Classes)
            return {};
        return context.Classes->SubClassName(n, sub).toString();
    }
    if (column == QLatin1String("SaleStatusInt"))
        return saleStatusText(houseValue(db, house, column).toInt());
    if (column == QLatin1String("LeaseInt"))
        return houseValue(db, house, column).toInt() == 1 ? QStringLiteral("FREEHOLD") : QStringLiteral("LEASEHOLD");
    if (column == QLatin1String("RoomDescText") || column == QLatin1String("WCBulletsText")
        || column == QLatin1String("ValuerDirections")) {
        // The plain-text names are the rich column's name plus "Text", so dropping four characters
        // finds the source: "RoomDescText" reads RoomDesc. ValuerDirections is its own column and
        // must not be shortened.
        const QString source = column == QLatin1String("ValuerDirections") ? column : column.chopped(4);
        return StoredTextAsPlain(houseValue(db, house, source));
    }
    // Houses holds the negotiator's GUID, not the initials, hence the join to Users. A property
    // whose negotiator matches no user yields no row.
    if (column == QLatin1String("Negotiator"))
        return StoredTextAsPlain(sql::scalar(db,
                                       QStringLiteral("SELECT u.Initials FROM Houses h JOIN Users u ON u.\"GUID\" = "
                                                      "h.NegotiatorGUID WHERE h.\"GUID\" = ?"),
                                       {house}));
    // The built-in editor names the branch's items "Branch."; one template serves both editors.
    if (table == QLatin1String("Branches") || table == QLatin1String("Branch")) {
        // BranchAddressString is no column of its own: it is BranchAddress with its line breaks
        // turned into commas further down. The permission test and the query both use the name
        // actually read.
        const QString read = column == QLatin1String("BranchAddressString") ? QStringLiteral("BranchAddress") : column;
        const ColumnDef* c = allowedColumn(QStringLiteral("Branches"), read);
        if (!c)
            throw std::invalid_argument("not a column a template may read");
        // The row is that of the context's branch, matched on Mnem, and not a branch looked up
        // from the property.
        const QVariant v = sql::scalar(db, QStringLiteral("SELECT %1 FROM Branches WHERE Mnem = ?")
                                               .arg(sql::ident(QStringLiteral("Branches"), read)),
                                       {context.ThisBranchRef});
        QString text = v.isNull() ? QString() : displayText(v, c->type);
        // "1 Mill Lane\r\nAshby" becomes "1 Mill Lane, Ashby". The pair \r\n is what gets
        // replaced; a lone \n stays as it is.
        if (column == QLatin1String("BranchAddressString"))
            text.replace(QLatin1String("\r\n"), QLatin1String(", "));
        return text;
    }
    // Whatever has matched no case so far is read as a Houses column, even if the template named
    // another table.
    const ColumnDef* c = allowedColumn(QStringLiteral("Houses"), column);
    if (!c)
        throw std::invalid_argument("not a column a template may read");
    const QVariant v = houseValue(db, house, column);
    // Null is settled before formatting, so an unanswered Boolean prints blank and not "False".
    if (v.isNull())
        return {};
    // The two whole-address columns get their comma spacing evened out; other text columns are
    // printed as stored.
    if (column == QLatin1String("AddressString") || column == QLatin1String("AddressStringLower"))
        return oneLineAddress(v.toString());
    return displayText(v, c->type);
}

} // namespace

QString StoredTextAsPlain(const QVariant& stored)
{
    // Bytes are decoded as UTF-8; other types use Qt's own conversion to text.
    const QString text = stored.typeId() == QMetaType::QByteArray ? QString::fromUtf8(stored.toByteArray()) : stored.toString();
    // Qt guesses from the look of the text whether it is HTML. Older plain text is returned
    // untouched, because setHtml would run its line breaks together as white space.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return DocumentText(doc);
}

QString GetFieldValue(QSqlDatabase& db, const TWordTemplateContext& context, const QString& table, const QString& column)
{
    // Design mode has no property, so each field is a space and the database is not touched. Names
    // are not checked here, so a wrong one does not show up until a property is merged.
    if (context.HouseGUID.isEmpty())
        return Space;
    try {
        QString value = fieldValue(db, context, table, column);
        // Trailing line breaks are removed before the test for empty, so a value of nothing but
        // "\r\n" also ends as a space. Breaks inside the text are kept.
        while (value.endsWith(QLatin1Char('\r')) || value.endsWith(QLatin1Char('\n')))
            value.chop(1);
        return value.isEmpty() ? Space : value;
    } catch (const std::exception&) {
        // Both a refused name and a look-up that fails with a standard exception end here, so one
        // bad field shows its fault in the letter and does not stop the merge.
        return QLatin1String(InvalidFieldText);
    }
}

QByteArray GetPicture(QSqlDatabase& db, const TWordTemplateContext& context, const QString& name)
{
    if (context.HouseGUID.isEmpty())
        return {};
    const std::optional<ImageKey> key = pictureKey(name);
    // A name that pictureKey cannot place gives the same empty bytes as a property without that
    // picture.
    if (!key)
        return {};
    try {
        // The column name comes from pictureKey's two fixed words, not from the template's text,
        // so it is inserted directly. Order is an SQL keyword and needs its quotes.
        return sql::scalar(db, QStringLiteral("SELECT %1 FROM NewImages WHERE HouseGUID = ? AND ImageType = ? AND \"Order\" = ?")
                                   .arg(key->column),
                           {context.HouseGUID, key->type, key->order})
            .toByteArray();
    } catch (const std::exception&) {
        // A database error is not told apart from a missing picture.
        return {};
    }
}

std::optional<QStringList> GetRichText(QSqlDatabase& db, const TWordTemplateContext& context, const QString& column)
{
    if (context.HouseGUID.isEmpty())
        return std::nullopt;
    QString name;
    // Compared without case, but the list's own spelling is what goes on to the query: "roomdesc"
    // reads RoomDesc. A name outside the list gets no query at all.
    for (const QString& c : RichTextColumns)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            name = c;
    if (name.isEmpty())
        return std::nullopt;
    try {
        const QVariant v = houseValue(db, context.HouseGUID, name);
        // Null gives nothing, whereas a stored empty text gives a list with one empty paragraph;
        // callers can tell the two apart.
        if (v.isNull())
            return std::nullopt;
        QString text = StoredTextAsPlain(v);
        // Done before the split, or each paragraph from a \r\n text would keep a stray \r at its
        // end. "A\r\n\r\nB" gives three paragraphs, the middle one empty.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text.split(QLatin1Char('\n'));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Bundles the look-ups for one property. Nothing is read here: the queries run when the merge
// calls the functions, so a change in the database between calls shows in the result.
TTemplateValues PropertyTemplateValues(QSqlDatabase& db, const TWordTemplateContext& context)
{
    TTemplateValues values;
    // The database object is held by reference and must outlive the returned values. The context
    // is copied, so the caller may drop its own, but its Classes pointer still points to the
    // caller's data and must stay valid as long. The same holds for the two functions below.
    values.fieldValue = [&db, context](const QString& table, const QString& column) {
        return GetFieldValue(db, context, table, column);
    };
    values.picture = [&db, context](const QString& name) { return GetPicture(db, context, name); };
    values.richText = [&db, context](const QString& column) { return GetRichText(db, context, column); };
    return values;
}

} // namespace hlm::letters
