/*
 * Works out the client columns that depend on other columns. The functions at the top take plain
 * values and know no dataset; ApplyClientDerivedColumns reads those values from the row, passes
 * them through and writes the results back with setText. Its steps build on each other: texts are
 * cut to width first, then the address is cleaned, and the name-and-address text uses the cleaned
 * address. The fields' old values decide whether the greeting follows, the position is looked up
 * and the referral is stamped, so it has to run while the row is still being edited.
 */
#include "ClientRules.h"

#include "Catalogue.h"
#include "ClientNames.h"
#include "Dataset.h"
#include "Geocode.h"
#include "TableNames.h"

namespace hlm {

namespace {

// Address lines are parted by this pair. Both the cleaning and the one-line form search for it, so
// a lone line feed inside an address is left as it is.
const QString CRLF = QStringLiteral("\r\n");
constexpr int NameAndAddressWidth = 150;
constexpr int GreetingWidth = 50;

QString fieldText(TDataSet& ds, const tbl::Name& column)
{
    return ds.FieldByName(column.name()).AsString();
}

// A null old value reads as an empty text, which DeriveGreeting takes as nothing to follow.
QString oldText(TDataSet& ds, const tbl::Name& column)
{
    return ds.FieldByName(column.name()).OldValue().toString();
}

// Writes a text only when it differs, so that an unchanged column is not posted.
void setText(TDataSet& ds, const tbl::Name& column, const QString& value)
{
    TField& f = ds.FieldByName(column.name());
    if (f.AsString() != value || (f.IsNull() && !value.isEmpty()))
        f.SetAsString(value);
}

} // namespace

bool IsFirmCategory(int category)
{
    return category == ccEstateAgent || category == ccSolicitor || category == ccSurveyor ||
           category == ccAccountant;
}

bool IsProfessionalCategory(int category)
{
    // Accountants are the one category where this differs from IsFirmCategory: a firm, but with no
    // list of its own.
    return category == ccEstateAgent || category == ccSolicitor || category == ccSurveyor;
}

QString ClientCategoryCaption(int category)
{
    switch (category) {
    case ccEstateAgent:
        return QStringLiteral("Estate Agent");
    case ccSolicitor:
        return QStringLiteral("Solicitor");
    case ccSurveyor:
        return QStringLiteral("Surveyor");
    case ccLandlord:
        return QStringLiteral("Landlord");
    case ccAccountant:
        return QStringLiteral("Accountant");
    case ccOthers:
        return QStringLiteral("Others");
    default:
        return QStringLiteral("Client");
    }
}

QString TrimClientText(const QString& text)
{
    // first and last enclose the part to keep, last being exclusive. In an all-blank text first
    // runs up to last and the result is empty. A no-break space (160) is not below 33 and stays.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() < 33)
        ++first;
    while (last > first && text.at(last - 1).unicode() < 33)
        --last;
    return text.mid(first, last - first);
}

QString UpperAfterSpace(const QString& text, int typedAt)
{
    if (typedAt < 0 || typedAt >= text.size())
        return text;
    // Only a blank starts a new word: in "mary ann" the letter at 5 follows the blank at 4 and is
    // raised, while a letter after a hyphen is not.
    if (typedAt > 0 && text.at(typedAt - 1) != QLatin1Char(' '))
        return text;
    QString out = text;
    // Upper-casing a piece of text instead of one character allows for letters that grow, such as
    // a sharp s becoming "SS", so the result can be longer than the input.
    out.replace(typedAt, 1, text.mid(typedAt, 1).toUpper());
    return out;
}

QString CleanClientAddress(const QString& address)
{
    const QString doubleBreak = CRLF + CRLF;
    QString text = TrimClientText(address);
    // One pass is not enough: three breaks in a row become two, because replace goes on behind the
    // pair it has just handled. Each pass shortens the text, so the loop ends.
    while (text.contains(doubleBreak)) {
        text.replace(doubleBreak, CRLF);
        text = TrimClientText(text);
    }
    return text;
}

QString BuildNameAndAddressString(const TClientNameValues& v)
{
    QString text = v.Address;
    text.replace(CRLF, QStringLiteral(", "));
    if (!TrimClientText(v.Company).isEmpty())
        text = v.Company + QLatin1Char(',') + text;
    // With a company but no address the text is "Acme Ltd," at this point; the loss of trailing
    // commas and blanks makes it "Acme Ltd".
    while (!text.isEmpty() && (text.endsWith(QLatin1Char(',')) || text.endsWith(QLatin1Char(' '))))
        text.chop(1);

    QString name;
    if (!TrimClientText(v.Surname).isEmpty()) {
        name = IsFirmCategory(v.Category) ? TrimClientText(v.Surname + QLatin1Char(' ') + v.Initials)
                                          : BuildClientName({}, v.Initials, v.Surname, v.FirstNames, {}, {}, true);
    }
    const QString whole = name.isEmpty() ? text : name + QLatin1Char(',') + text;
    return whole.left(NameAndAddressWidth);
}

QString DeriveGreeting(const TGreetingValues& v)
{
    // Tested before greetingEdited(), so a greeting the user has cleared is built anew instead of
    // staying empty.
    if (v.Greeting.isEmpty()) {
        return (QStringLiteral("Dear ") + TrimClientText(v.Salutation) + QLatin1Char(' ') + TrimClientText(v.Surname))
            .left(GreetingWidth);
    }
    if (v.greetingEdited())
        return v.Greeting.left(GreetingWidth);

    QString greeting = v.Greeting;
    const auto follow = [&greeting](const QString& previous, const QString& now, Qt::CaseSensitivity cs) {
        // An empty search text would be found at position 0 and put the new value in front of the
        // greeting, hence this exit.
        if (previous.isEmpty() || previous == now)
            return;
        const qsizetype at = greeting.indexOf(previous, 0, cs);
        if (at >= 0)
            greeting.replace(at, previous.size(), now);
    };
    // When Smith becomes Jones and Mr becomes Dr, "Dear Mr Smith" turns into "Dear Jones" style
    // text in two steps: first "Dear Mr Jones", then "Dear Dr Jones".
    follow(TrimClientText(v.PreviousSurname), TrimClientText(v.Surname), Qt::CaseInsensitive);
    follow(v.PreviousSalutation, v.Salutation, Qt::CaseSensitive);
    return greeting.left(GreetingWidth);
}

bool NeedsPositionLookup(const QString& postcode, const QString& previousPostcode, double latitude,
                         double longitude, const QString& country)
{
    // Clearing the postcode is a change too, so this answers true before the test for given values
    // is reached.
    if (postcode != previousPostcode)
        return true;
    return (latitude == 0 || longitude == 0) && !postcode.isEmpty() && !country.isEmpty();
}

void FitTextsToColumns(TDataSet& row, const QString& table)
{
    const TableDef* def = Catalogue::builtIn().find(table);
    if (!def)
        return;
    for (int i = 0; i < row.FieldCount(); ++i) {
        TField& f = row.Fields(i);
        // Null fields are skipped so that they stay null.
        if (f.DataType() != ftString || f.Calculated() || f.IsNull())
            continue;
        const ColumnDef* column = def->column(f.FieldName());
        if (column && column->width > 0 && f.AsString().size() > column->width)
            f.SetAsString(f.AsString().left(column->width));
    }
}

void ApplyClientDerivedColumns(TDataSet& client, const TClientStamp& stamp)
{
    namespace C = tbl::Clients;
    // Cutting first means the texts below are built from what will be stored. No second cut is
    // needed: cleaning can only shorten the address, and the two built texts limit themselves.
    FitTextsToColumns(client, C::table.name());

    const QString address = CleanClientAddress(fieldText(client, C::Address));
    setText(client, C::Address, address);

    TClientNameValues names;
    names.Category = client.FieldByName(C::Category.name()).AsInteger();
    names.Surname = fieldText(client, C::Surname);
    names.Initials = fieldText(client, C::Initials);
    names.FirstNames = fieldText(client, C::FirstNames);
    names.Company = fieldText(client, C::Company);
    names.Address = address;
    setText(client, C::NameAndAddressString, BuildNameAndAddressString(names));

    TGreetingValues greeting;
    greeting.Greeting = fieldText(client, C::Greeting);
    greeting.Salutation = fieldText(client, C::Salutation);
    greeting.Surname = names.Surname;
    greeting.PreviousGreeting = oldText(client, C::Greeting);
    greeting.PreviousSalutation = oldText(client, C::Salutation);
    greeting.PreviousSurname = oldText(client, C::Surname);
    setText(client, C::Greeting, DeriveGreeting(greeting));

    const QString postcode = fieldText(client, C::Address_PostCode);
    const QString country = fieldText(client, C::Address_Country);
    TField& latitude = client.FieldByName(C::Latitude.name());
    TField& longitude = client.FieldByName(C::Longtitude.name());
    if (NeedsPositionLookup(postcode, oldText(client, C::Address_PostCode), latitude.AsFloat(), longitude.AsFloat(),
                            country)) {
        QString lat;
        QString lng;
        PostcodeLocator()(postcode, country, lat, lng);
        // An empty text or "0" for either coordinate means no usable position; the pair is written
        // together or not at all.
        if (lat != QLatin1String("0") && lng != QLatin1String("0") && !lat.isEmpty() && !lng.isEmpty()) {
            latitude.SetAsFloat(lat.toDouble());
            longitude.SetAsFloat(lng.toDouble());
        }
    }

    TField& referred = client.FieldByName(C::SolicitorReferred.name());
    // Only a change of the flag touches the stamp, so saving other columns later keeps the first
    // referrer and date. On a new row the missing old value reads as false, so a flag set there is
    // stamped at once.
    if (referred.AsBoolean() != referred.OldValue().toBool()) {
        TField& by = client.FieldByName(C::SolicitorReferredBy.name());
        TField& date = client.FieldByName(C::SolicitorReferredDate.name());
        if (referred.AsBoolean()) {
            by.SetAsString(stamp.LoginGUID);
            date.SetAsDate(stamp.ServerDate);
        } else {
            by.Clear();
            date.Clear();
        }
    }
}

} // namespace hlm
