/*
 * Turns the rows that a merge field's statement gave into the value the letter shows.
 * InsertMergeFieldValue is the way in: it settles empty results and invoices first, then picks a
 * form by the field's display rule, handing lists and tables to builders that go by the field's
 * source. Columns are read by position, so a statement and the builder that reads it must change
 * together; a column absent from a short row reads as null. The vendor report's helpers work
 * earlier, while the resolver builds its query and rows. No state is kept between calls.
 */
#include "letters/MergeInsert.h"

#include "letters/LetterFormat.h"
#include "platform/core/Money.h"
#include "platform/text/HWText.h"
#include "platform/text/UKFormat.h"

#include <QImage>
#include <QUrl>
#include <QTextDocument>
#include <cmath>

namespace hlm::letters {

namespace {

// A column that arrives as raw bytes is decoded as UTF-8, and null becomes the empty text, so the
// builders can call this on a column without testing it first.
QString text(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.isNull() ? QString() : v.toString();
}

// A number as both engines give it (a double, or its text at high
// precision): "17.5", "20", "1200".
QString numberText(const QVariant& v)
{
    bool ok = false;
    // The value goes through its text so that a double and a high-precision text take the same
    // path. Formatting with 'g' drops trailing zeros: "17.5000" gives 17.5 and "20.00" gives 20.
    // Text that is no number is shown as it stands.
    const double d = v.toString().toDouble(&ok);
    if (!ok)
        return text(v);
    return QString::number(d, 'g', 15);
}

// The null test comes first so that a row without a date leaves an empty cell and nothing is
// converted.
QString dateText(const QVariant& v)
{
    return v.isNull() ? QString() : LetterDate(VariantToDate(v));
}

// Stored formatted text as plain text.
QString plainText(const QVariant& v)
{
    const QString t = text(v);
    // Only text that looks like markup goes through a document. Plain text returns early, which
    // keeps its line breaks and spaces; setHtml would collapse them.
    if (!Qt::mightBeRichText(t))
        return t;
    QTextDocument doc;
    doc.setHtml(t);
    return DocumentText(doc);
}

// A plain number without trailing zeros: "3750", "1234.5".
QString plainMoney(Money m)
{
    QString t = m.toSqlText();
    // Zeros are cut only behind a decimal point, otherwise "1200" would end as "12". "1234.50"
    // becomes "1234.5"; "3750.00" first loses its zeros and then the bare point.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

// Decodes the whole picture just to learn whether it can be shown; the caller then passes on the
// original bytes, not the decoded image.
bool readable(const QByteArray& jpeg)
{
    QImage image;
    return !jpeg.isEmpty() && image.loadFromData(jpeg);
}

// The widths are shares of the table's width and add up to 100 in each call here. An empty header
// gives a table without a heading row.
MergeTable tableWith(QList<double> widths, QStringList header)
{
    MergeTable t;
    t.widths = std::move(widths);
    t.header = std::move(header);
    return t;
}

// The field's name, not its definition, decides the layout, because the resolver gives every
// viewer list the same catalogue entry. "Applicants Who Viewed and Comments: All" has four columns
// with headings, the same name with another ending has four columns without, and other names have
// three with headings. The rows bring date, time, name and address, and comments in that order.
MergeValue viewerTable(const QString& fieldName, const MergeRows& rows)
{
    const bool withComments = fieldName.contains(QLatin1String("Applicants Who Viewed and Comments"));
    MergeTable t;
    if (fieldName.contains(QLatin1String("Applicants Who Viewed and Comments: All")))
        t = tableWith({14, 10, 38, 38}, {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Applicant"),
                                         QStringLiteral("Comments")});
    else if (withComments)
        t = tableWith({14, 10, 38, 38}, {});
    else
        t = tableWith({15, 10, 75}, {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Applicant")});
    for (const QVariantList& r : rows) {
        if (withComments)
            t.rows.append({dateText(r.value(0)), TableTime(r.value(1)), text(r.value(2)), text(r.value(3))});
        else
            t.rows.append({dateText(r.value(0)), TableTime(r.value(1)), JoinedLines(text(r.value(2)))});
    }
    return MergeValue::ofTable(t);
}

// Matching properties from recorded matches: Date, Time, FilledUserPriceDetails,
// AskPrice, AddressStringLower, UploadToWeb, link.
MergeValue matchedTable(const MergeFieldDef& def, const MergeRows& rows)
{
    MergeTable t = tableWith({15, 10, 75}, {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Property")});
    for (const QVariantList& r : rows) {
        MergeParagraph details;
        details.text = text(r.value(2));
        // The link is taken only when the field asks for one and the property is uploaded to the
        // web; otherwise the details stay plain text.
        if (def.extra != MatchingNoLink && r.value(5).toBool())
            details.url = text(r.value(6));
        t.richRows.append({MergeCell{MergeParagraph{dateText(r.value(0))}}, MergeCell{MergeParagraph{TableTime(r.value(1))}},
                           MergeCell{details}});
        // Shades run parallel to the rich rows, one entry for each, so an unshaded row still adds
        // an invalid colour.
        t.richShades.append(QColor());
    }
    return MergeValue::ofTable(t);
}

// Matching properties from the matching window: AddressStringLower,
// UploadToWeb, FilledUserPriceDetails, link, Thumbnail, Advertisement. One
// table per property, the picture left on odd ones, right and shaded on even.
MergeValue callerTables(const MergeFieldDef& def, const MergeRows& rows)
{
    QList<MergeTable> tables;
    int n = 0;
    for (const QVariantList& r : rows) {
        ++n;
        const bool uploaded = r.value(1).toBool();
        const QString link = text(r.value(3));
        // Both conditions are needed, and the result also governs the picture's link below, so
        // that words and picture agree.
        const bool linked = def.extra != MatchingNoLink && uploaded;
        MergeCell words;
        words.append(MergeParagraph{text(r.value(2)).toUpper(), true});
        MergeParagraph address{text(r.value(0)), true};
        // The address is linked only if the stored link begins with "http" in either case; a
        // brochure link of another form leaves it as plain text.
        if (linked && link.left(4).toUpper() == QLatin1String("HTTP"))
            address.url = link;
        words.append(address);
        words.append(MergeParagraph{plainText(r.value(5))});
        const MergeCell picture{InsertPropertyThumbnail(r.value(4), link, linked)};
        MergeTable t;
        // Counting starts at 1, so the first property has its picture on the left in the 31.40
        // share. The second swaps both the widths and the cells, which must be swapped together or
        // the picture would land in the wide column.
        const bool odd = n % 2 == 1;
        t.widths = odd ? QList<double>{31.40, 68.60} : QList<double>{68.60, 31.40};
        t.richRows.append(odd ? QList<MergeCell>{picture, words} : QList<MergeCell>{words, picture});
        t.richShades.append(odd ? QColor() : QColor(218, 218, 218));
        tables.append(t);
    }
    return MergeValue::ofTables(tables);
}

// Two kinds of list come here: a client's contact entries, and otherwise survey rows of date, time
// and four texts. For contacts the statement's third column is passed before its second.
MergeValue listValue(const MergeFieldDef& def, const MergeRows& rows)
{
    if (def.source == MergeSource::ContactDetails) {
        QList<ContactLine> lines;
        for (const QVariantList& r : rows)
            lines.append({DeviceName(r.value(0).toInt()), text(r.value(2)), text(r.value(1))});
        return MergeValue::plain(ContactDetailLines(lines));
    }
    QList<SurveyLine> lines;
    for (const QVariantList& r : rows)
        lines.append({VariantToDate(r.value(0)), VariantToTime(r.value(1)), text(r.value(2)), text(r.value(3)),
                      text(r.value(4)), text(r.value(5))});
    return MergeValue::plain(SurveyDetailLines(lines));
}

MergeValue tableValue(const MergeFieldDef& def, const QString& fieldName, const MergeRows& rows, bool fromCaller)
{
    switch (def.source) {
    case MergeSource::ApplicantsWhoViewed:
        return viewerTable(fieldName, rows);
    case MergeSource::MatchingProperties:
        // The two row sets have different columns, and fromCaller is the only thing that tells
        // them apart. With the wrong flag a builder would read the price details as a link or a
        // time.
        return fromCaller ? callerTables(def, rows) : matchedTable(def, rows);
    case MergeSource::PropertiesViewed: {
        MergeTable t = tableWith({15, 10, 75}, {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Property")});
        for (const QVariantList& r : rows)
            t.rows.append({dateText(r.value(0)), TableTime(r.value(1)), JoinedLines(text(r.value(2)))});
        return MergeValue::ofTable(t);
    }
    // For the vendor report the second column already holds the group's name and the third the
    // finished detail, both made by the resolver, so the two tables differ only in their headings.
    default: {
        // The vendor report (Date, group, detail) and the advertising list
        // (Date, Newspaper, Comments).
        const bool report = def.source == MergeSource::VendorReport;
        MergeTable t = tableWith({15, 15, 70}, {QStringLiteral("Date"), report ? QStringLiteral("Event") : QStringLiteral("Publication"),
                                                report ? QStringLiteral("Detail") : QStringLiteral("Comments")});
        for (const QVariantList& r : rows)
            t.rows.append({dateText(r.value(0)), text(r.value(1)), text(r.value(2))});
        return MergeValue::ofTable(t);
    }
    }
}

// A rate in percent as a fraction of a million, for Money::mulDiv.
Money percentOf(Money amount, double rate)
{
    // The rate keeps four decimals of a percent: 17.5 becomes 175000 over 1000000, so an amount of
    // 200 gives 35. Rounding the rate to a whole number first keeps floating point out of the
    // money sum itself.
    return amount.mulDiv(std::llround(rate * 10000.0), 1000000);
}

// A positive fixed amount wins over the percentage. Otherwise the second column is the rate and
// the third the sum it applies to, and if either is null the field stays empty. With no amount, a
// rate of 1.5 and a sum of 250000 the commission is 3750; at 20 percent VAT the VAT is 750 and the
// total 4500.
MergeValue invoiceValue(const MergeFieldDef& def, const QVariantList& row)
{
    const Money amount = Money::fromVariant(row.value(0));
    Money commission;
    if (!row.value(0).isNull() && amount > Money())
        commission = amount;
    else if (row.value(1).isNull() || row.value(2).isNull())
        return MergeValue::plain(QString());
    else
        commission = percentOf(Money::fromVariant(row.value(2)), row.value(1).toDouble());
    // The resolver puts this branch's VAT rate after the statement's columns.
    const Money vat = percentOf(commission, row.value(3).toDouble());
    switch (def.extra) {
    // This part is written as a bare number without trailing zeros, unlike the others, which use
    // the letter's money format.
    case CommissionTotal:
        return MergeValue::plain(plainMoney(commission));
    case InvoiceVAT:
        return MergeValue::plain(LetterMoneyWithPence(vat));
    case InvoiceTotal:
        return MergeValue::plain(LetterMoneyWithPence(commission + vat));
    default:
        return MergeValue::plain(LetterMoneyWithPence(commission));
    }
}

} // namespace

// An eight-character text such as "14:30:00" loses its seconds; a text of any other length is
// passed on unchanged.
QString TableTime(const QVariant& time)
{
    if (time.isNull())
        return {};
    const QString t = TimeToStrUK(VariantToTime(time));
    return t.size() == 8 ? t.left(5) : t;
}

// The codes are those stored in DeviceType, and ResolveContactField looks entries up by the same
// numbers, so the two must stay in step. An unknown code gives an empty name.
QString DeviceName(int deviceType)
{
    switch (deviceType) {
    case 1: return QStringLiteral("Telephone");
    case 2: return QStringLiteral("Mobile");
    case 3: return QStringLiteral("Fax");
    case 4: return QStringLiteral("Email");
    case 5: return QStringLiteral("Pager");
    case 6: return QStringLiteral("DX");
    case 7: return QStringLiteral("Web");
    default: return QString();
    }
}

// The single codes and ranges do not overlap, so the order of the tests does not affect the
// result. Types without a group of their own, such as 4 or 49, come out as "Other".
QString VendorReportGroup(int t)
{
    if (t == 1 || t == 47) return QStringLiteral("Viewing");
    if (t == 2) return QStringLiteral("Advertisement");
    if (t == 3) return QStringLiteral("Price");
    if (t == 8) return QStringLiteral("Match");
    if (t == 12 || t == 45) return QStringLiteral("Note");
    if (t == 9 || t == 13) return QStringLiteral("Letter");
    if (t == 15) return QStringLiteral("Valuation");
    if (t == 16) return QStringLiteral("Status");
    if (t == 60) return QStringLiteral("Text");
    if (t == 61) return QStringLiteral("Email");
    if (t == 11 || t == 46) return QStringLiteral("Offer");
    if (t >= 32 && t <= 44) return QStringLiteral("Purchaser");
    if (t >= 17 && t <= 31) return QStringLiteral("Vendor");
    if (t == 50 || t == 51) return QStringLiteral("Archive");
    if (t == 48) return QStringLiteral("Particulars");
    return QStringLiteral("Other");
}

QString VendorReportDetail(int t, const QString& prospName, const QString& comments, const QString& newspaper)
{
    // Trimming removes the joining space when one side is empty, so a viewing without comments
    // shows just the name.
    auto joined = [](const QString& a, const QString& b) { return (a + QLatin1Char(' ') + b).trimmed(); };
    if (t == 1 || t == 11 || t == 45 || t == 46 || t == 47)
        return joined(prospName, comments);
    if (t == 2)
        return joined(newspaper, comments);
    if (t == 8)
        return prospName;
    // For the purchaser events the comment leads and the name follows, the reverse of the viewings
    // and offers above.
    if (t >= 32 && t <= 44)
        return joined(comments, prospName);
    return comments;
}

QList<int> VendorReportTypes(int options)
{
    // Each option bit switches on the event types beside it, so options of 5 give types 2 and 8.
    // Types 50 and 51 belong to no bit and therefore appear only when the list is empty and no
    // filter applies.
    static const QList<QPair<int, QList<int>>> bits = {
        {1, {2}},
        {2, {9, 13, 60, 61}},
        {4, {8}},
        {8, {12, 45}},
        {16, {11, 46}},
        {32, {4, 5, 6, 7, 10, 14, 49, 52}},
        {64, {48}},
        {128, {3}},
        {256, {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44}},
        {512, {16}},
        {1024, {15}},
        {2048, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {4096, {1, 47}}};
    QList<int> types;
    for (const auto& [bit, list] : bits)
        if (options & bit)
            types += list;
    return types;
}

MergeParagraph InsertPropertyThumbnail(const QVariant& thumbnail, const QString& link, bool linked)
{
    const QByteArray jpeg = thumbnail.toByteArray();
    // A missing picture and an unreadable one both get the replacement words, and that paragraph
    // carries no link even if one was given.
    if (thumbnail.isNull() || !readable(jpeg))
        return MergeParagraph{QStringLiteral("No Image Available")};
    MergeParagraph p;
    p.jpeg = jpeg;
    // Links are made for web addresses only, the picture's too.
    const QString scheme = QUrl(link).scheme().toLower();
    if (linked && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        p.url = link;
    return p;
}

MergeValue InsertMergeFieldValue(const MergeFieldDef& def, const QString& fieldName, const MergeRows& rows, bool fromCaller)
{
    if (rows.isEmpty() || rows.first().isEmpty())
        return MergeValue::plain(QString());
    // The commission is worked out from the Vendors row, whose amount may be null.
    if (def.source == MergeSource::Invoice)
        return invoiceValue(def, rows.first());
    // A list or table has a value whenever it has rows, whatever the first
    // row's first column holds (a property without a town or address, say).
    if (rows.first().first().isNull() && def.show != MergeShow::Table && def.show != MergeShow::List)
        return MergeValue::plain(QString());
    const QVariantList& row = rows.first();
    const QVariant& v = row.first();
    switch (def.show) {
    case MergeShow::ResponseSource:
        // A null first column has already returned the empty text, so "Unknown" stands for a code
        // of zero or less, or for a code whose name was not found.
        return MergeValue::plain(v.toInt() > 0 && !row.value(1).isNull() ? text(row.value(1)) : QStringLiteral("Unknown"));
    case MergeShow::OneLine:
        return MergeValue::plain(OneLineText(text(v)));
    case MergeShow::JoinedLines:
        return MergeValue::plain(JoinedLines(text(v)));
    case MergeShow::DateInFull:
        // The full date carries formatting, so it goes in as a fragment and not as plain text.
        return MergeValue::fragment(FormatDateOrdinalRTF(VariantToDate(v)));
    case MergeShow::Words:
        return MergeValue::plain(PriceInWords(Money::fromVariant(v)));
    case MergeShow::List:
        return listValue(def, rows);
    case MergeShow::Link:
        return MergeValue::link(text(v), text(row.value(1)));
    case MergeShow::Table:
        return tableValue(def, fieldName, rows, fromCaller);
    case MergeShow::PriceText:
    case MergeShow::PriceTextTenure: {
        // The second column is the price and the third the tenure. A null price is passed as no
        // price, not as zero, and the tenure is passed only for the rule that shows it, where it
        // may still be empty.
        const std::optional<Money> price =
            row.value(1).isNull() ? std::nullopt : std::optional<Money>(Money::fromVariant(row.value(1)));
        const std::optional<QString> tenure =
            def.show == MergeShow::PriceTextTenure ? std::optional<QString>(text(row.value(2))) : std::nullopt;
        return MergeValue::plain(PriceText(text(v), price, tenure));
    }
    case MergeShow::Picture: {
        // A picture that cannot be read is left out; the merge goes on.
        const QByteArray jpeg = v.toByteArray();
        if (!readable(jpeg))
            return MergeValue::plain(QString());
        // The signature is recognised by its exact catalogue name and is the only picture that
        // gets a name of its own.
        return MergeValue::picture(jpeg, def.name == QLatin1String("User - Signature") ? QStringLiteral("SignatureBlock") : QString());
    }
    case MergeShow::Time12:
        return MergeValue::plain(LetterTime12(VariantToTime(v)));
    case MergeShow::Money:
        return MergeValue::plain(LetterMoney(Money::fromVariant(v)));
    case MergeShow::MoneyPence:
        return MergeValue::plain(LetterMoneyWithPence(Money::fromVariant(v)));
    case MergeShow::PlainNumber:
        return MergeValue::plain(numberText(v));
    case MergeShow::Date:
        return MergeValue::plain(LetterDate(VariantToDate(v)));
    case MergeShow::Time:
        return MergeValue::plain(LetterTime(VariantToTime(v)));
    case MergeShow::YesNo:
        return MergeValue::plain(LetterYesNo(v.toBool()));
    case MergeShow::Number:
        return MergeValue::plain(numberText(v));
    case MergeShow::FirstLine: {
        const QString t = text(v);
        const qsizetype comma = t.indexOf(QLatin1Char(','));
        return MergeValue::plain(comma < 0 ? t : t.left(comma));
    }
    case MergeShow::FirstLineTown: {
        const QString t = text(v);
        const qsizetype comma = t.indexOf(QLatin1Char(','));
        // With the town "Leeds", both "1 High Street, Headingley" and "1 High Street" give "1 High
        // Street, Leeds". The comma is added where it is missing, and taken off again when there
        // is no town.
        const QString first = comma < 0 ? t + QLatin1Char(',') : t.left(comma + 1);
        const QString town = text(row.value(1));
        return MergeValue::plain(town.isEmpty() ? first.chopped(1) : first + QLatin1Char(' ') + town);
    }
    case MergeShow::Formatted: {
        const QString t = text(v);
        return Qt::mightBeRichText(t) ? MergeValue::fragment(t) : MergeValue::plain(t);
    }
    case MergeShow::Text:
        // Plain text leaves the switch for the last return. There is no default case, so a new
        // display rule without a case of its own would also be shown as text.
        break;
    }
    return MergeValue::plain(text(v));
}

} // namespace hlm::letters
