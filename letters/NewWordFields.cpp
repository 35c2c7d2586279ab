/*
 * Turns a field name in a letter template into the text or HTML that stands for it, either from
 * one property's stored data or, with no property, as sample text for designing. A fixed
 * catalogue, built once on first use, decides which names exist and which type each has, and that
 * type picks how a value is formed. Property data is read from the database up front into one row
 * and a list of pictures, so working out values needs no further queries. Names found in older
 * templates are translated into catalogue names, and placeholder pictures are drawn for picture
 * items.
 */
#include "letters/NewWordFields.h"

#include "platform/core/Money.h"
#include "platform/db/Sql.h"
#include "platform/text/HWText.h"
#include "platform/text/UKFormat.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextDocument>

namespace hlm::letters {

namespace {

// The three prefixes have the same length, seven characters, so a single NewWordPrefixLength can
// cut the column name out of a Houses or a Branch item alike.
const QString Houses = QStringLiteral("Houses.");
const QString Branch = QStringLiteral("Branch.");
const QString Images = QStringLiteral("Images.");

// The picture kinds as item names take them, with how many of each a
// template may hold and the words of their display names.
struct PictureKind {
    // Becomes part of the item name, so it must match the spelling in ImageItemName and
    // LegacyPictureNames. "EPCGraph" gives Images.EPCGraph_1, while its words show "Images - EPC
    // (1)".
    const char* part;
    const char* words;
    // A count of 1 also changes the form of the name: the item then has no number, and its caption
    // has no underscore before "Caption".
    int count;
};
// In the catalogue's order.
const PictureKind PictureKinds[] = {{"Additional", "Additional", 10}, {"Aerial", "Aerial", 4},
                                    {"EPCGraph", "EPC", 2},            {"Floorplan", "Floorplan", 4},
                                    {"MainImage", "Main", 1},          {"Other", "Other", 10},
                                    {"StreetMap", "Street Map", 2}};

// The items before and after the pictures, by their name in the field catalogue.
const char* const Leading[] = {"Houses.AccommodationText", "Houses.Accommodation", "Houses.NumBaths", "Houses.NumBeds",
                               "Houses.NumGarage", "Houses.NumRecept", "Houses.SqFeet", "Houses.Advertisement",
                               "Houses.WCBulletsText", "Houses.WCBullets", "Branch.BranchAddress",
                               "Branch.BranchAddressString", "Branch.BranchDX", "Branch.BranchEmail", "Branch.BranchFax",
                               "Branch.BranchManager", "Branch.BranchName", "Branch.BranchTel", "Houses.Town",
                               "Houses.WCAddress"};
const char* const Trailing[] = {
    "Houses.OwnRefNo", "Houses.LeaseCommencementDate", "Houses.LeaseGroundRentPA", "Houses.LeaseMaintCharge",
    "Houses.LeaseNoYears", "Houses.LeaseYearsRemaining", "Houses.LeaseRentFixed", "Houses.Negotiator",
    "Houses.RoomDescText", "Houses.RoomDesc", "Houses.Draft", "Houses.OverviewText", "Houses.Overview",
    "Houses.DetailsVerifiedDate", "Houses.RevisionNo", "Houses.AmendmentDate", "Houses.AskPrice",
    "Houses.FilledUserPriceDetails", "Houses.LocalAuthority", "Houses.HouseRef", "Houses.SaleStatusInt",
    "Houses.TaxBand", "Houses.HouseAddress", "Houses.ShortAddress", "Houses.AddressString",
    "Houses.AddressStringLower", "Houses.AddressHouse", "Houses.AddressStreet", "Houses.AddressAdditional",
    "Houses.AddressLocality", "Houses.AddressTown", "Houses.AddressCounty", "Houses.AddressPostcode",
    "Houses.AddressCountry", "Houses.LeaseInt", "Houses.ValuerDirections"};

// A Houses or Branch item takes its kind from the field catalogue entry of the same column.
TFieldEntry columnEntry(const char* name)
{
    // The entry keeps the full item name but is looked up without its prefix. DisplayName stays
    // empty, which makes NewWordFieldCaption and NewWordSampleText fall back to other texts for
    // these items.
    const QString full = QString::fromLatin1(name);
    const QString column = full.mid(NewWordPrefixLength);
    for (const TFieldEntry& e : WordFieldCatalogue())
        if (e.FName == column)
            return {full, e.FType, QString(e.SampValue).replace(QLatin1Char('\r'), QLatin1Char('\n')), e.TableName, QString()};
    // A name without a matching column stays in the catalogue with type ftcNone, for which
    // NewWordFieldValue gives no value.
    return {full, ftcNone, QString(), QString(), QString()};
}

void addPictureEntries(QList<TFieldEntry>& list, const PictureKind& kind)
{
    const QString part = QString::fromLatin1(kind.part);
    const QString words = QString::fromLatin1(kind.words);
    // The lone picture becomes Images.MainImage with the caption item Images.MainImageCaption.
    // NewWordFieldValue strips this ending separately from the numbered "_Caption".
    if (kind.count == 1) {
        list.append({Images + part, ftcGraphic, QString(), QStringLiteral("NewImages"), QStringLiteral("Images - ") + words});
        list.append({Images + part + QStringLiteral("Caption"), ftcShortText, QString(), QStringLiteral("NewImages"),
                     QStringLiteral("Images - %1 Caption").arg(words)});
        return;
    }
    // All pictures of a kind come before all its captions. For Aerial that is Images.Aerial_1 to
    // Images.Aerial_4, then Images.Aerial_1_Caption to Images.Aerial_4_Caption. Two loops keep
    // that order; a single loop would interleave them.
    for (int n = 1; n <= kind.count; ++n)
        list.append({QStringLiteral("%1%2_%3").arg(Images, part).arg(n), ftcGraphic, QString(), QStringLiteral("NewImages"),
                     QStringLiteral("Images - %1 (%2)").arg(words).arg(n)});
    for (int n = 1; n <= kind.count; ++n)
        list.append({QStringLiteral("%1%2_%3_Caption").arg(Images, part).arg(n), ftcShortText, QString(),
                     QStringLiteral("NewImages"), QStringLiteral("Images - %1 Caption (%2)").arg(words).arg(n)});
}

// Stored formatted text as HTML: HTML as it stands, anything else as its text.
QString htmlOf(const QVariant& stored)
{
    // Text may be stored as bytes or as a string; bytes are taken as UTF-8.
    const QString text = stored.typeId() == QMetaType::QByteArray ? QString::fromUtf8(stored.toByteArray()) : stored.toString();
    if (Qt::mightBeRichText(text))
        return text;
    // The conversion escapes characters such as "<" and "&", so plain text cannot turn into markup
    // in the letter.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// The single %1 takes the field's caption, already escaped for HTML. The percent sign in "132%" is
// left alone because arg() replaces only a percent sign followed by a digit.
const QString SampleRichText = QStringLiteral(
    "<p style=\"font-family:Calibri; font-size:11pt; line-height:132%\">This is the<b style=\"font-size:14pt\"> %1</b> field "
    "and will be replaced by the equivalent property rich text field. Unlike a normal text field the format of this can be "
    "anything and is not controlled by settings made in this template. It can have multipe<span style=\"font-size:14pt\"> "
    "text</span> sizes and <b style=\"font-family:Papyrus; font-size:12pt\">fonts</b> and can have "
    "<span style=\"color:#ff0000; font-size:12pt\">colours</span> if so required. For consistency it is generally "
    "recommended that these fields are not used in templates!</p>");

const QString ReplacedText = QStringLiteral(
    "This text will be replaced with the data entered for the respective property it is being generated for.");

// Each name is that of a rich text item with "Text" added. NewWordFieldValue relies on this when
// it drops the last four characters to find the column, so Houses.RoomDescText reads RoomDesc.
const QStringList PlainOfRich = {QStringLiteral("Houses.AccommodationText"), QStringLiteral("Houses.WCBulletsText"),
                                 QStringLiteral("Houses.RoomDescText"), QStringLiteral("Houses.OverviewText")};

QString columnText(const TNewWordProperty& p, const QString& column)
{
    // A column that is null gives empty text. Bytes go through StoredTextAsPlain, since they may
    // hold formatted text that must not show its markup.
    const QVariant v = p.Row.value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return StoredTextAsPlain(v);
    return v.toString();
}

} // namespace

const QList<TFieldEntry>& NewWordCatalogue()
{
    // Built on the first call and never changed afterwards, so pointers to its entries, as
    // NewWordEntry hands out, stay valid while the program runs.
    static const QList<TFieldEntry> list = [] {
        QList<TFieldEntry> out;
        for (const char* name : Leading)
            out.append(columnEntry(name));
        for (const PictureKind& kind : PictureKinds)
            addPictureEntries(out, kind);
        for (const char* name : Trailing)
            out.append(columnEntry(name));
        return out;
    }();
    return list;
}

const TFieldEntry* NewWordEntry(const QString& name)
{
    // Keeps positions in the catalogue by full name. The match is exact, including case, and older
    // names are not translated here, so callers run NormaliseNewWordName first where a template
    // may hold them.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const QList<TFieldEntry>& list = NewWordCatalogue();
        for (int i = 0; i < list.size(); ++i)
            h.insert(list.at(i).FName, i);
        return h;
    }();
    const auto it = index.constFind(name);
    return it == index.constEnd() ? nullptr : &NewWordCatalogue().at(*it);
}

QString NormaliseNewWordName(const QString& name)
{
    if (name == QLatin1String("Houses.AddressStringMixedCase"))
        return QStringLiteral("Houses.AddressStringLower");
    // Nine is the length of "Branches.", so Branches.BranchTel becomes Branch.BranchTel. Names
    // that need no change are returned as they are, which makes a second call harmless.
    if (name.startsWith(QLatin1String("Branches.")))
        return Branch + name.mid(9);
    return name;
}

const QList<QPair<QString, QString>>& LegacyPictureNames()
{
    // The order of this list is part of its meaning, because LegacyPictureName compares beginnings
    // and takes the first match.
    static const QList<QPair<QString, QString>> names = [] {
        QList<QPair<QString, QString>> out;
        out.append({QStringLiteral("MainImage"), QStringLiteral("Images.MainImage")});
        // Counts down so that "Image 10" is tried before "Image 1", which is also how "Image 10"
        // begins. With trailingSpace the number follows the word directly and a space closes it,
        // as in "Image3 ".
        auto numbered = [&out](const QString& old, const QString& part, int high, bool trailingSpace) {
            for (int n = high; n >= 1; --n)
                out.append({trailingSpace ? QStringLiteral("%1%2 ").arg(old).arg(n) : QStringLiteral("%1 %2").arg(old).arg(n),
                            QStringLiteral("Images.%1_%2").arg(part).arg(n)});
        };
        // Counting up is enough here because these kinds have single-digit numbers, so no name is
        // the beginning of another.
        auto ascending = [&out](const QString& old, const QString& part, int high) {
            for (int n = 1; n <= high; ++n)
                out.append({QStringLiteral("%1 %2").arg(old).arg(n), QStringLiteral("Images.%1_%2").arg(part).arg(n)});
        };
        numbered(QStringLiteral("Image"), QStringLiteral("Additional"), 10, false);
        ascending(QStringLiteral("Aerial"), QStringLiteral("Aerial"), 4);
        ascending(QStringLiteral("EPCGraph"), QStringLiteral("EPCGraph"), 2);
        ascending(QStringLiteral("Floorplan"), QStringLiteral("Floorplan"), 2);
        numbered(QStringLiteral("Other"), QStringLiteral("Other"), 10, false);
        ascending(QStringLiteral("StreetMap"), QStringLiteral("StreetMap"), 2);
        numbered(QStringLiteral("Image"), QStringLiteral("Additional"), 10, true);
        return out;
    }();
    return names;
}

QString LegacyPictureName(const QString& shapeName)
{
    // Compares only the beginning, so text after the old name is ignored: "Image 10 copy" gives
    // Images.Additional_10. A shape that matches nothing gives an empty string.
    for (const auto& [old, item] : LegacyPictureNames())
        if (shapeName.startsWith(old))
            return item;
    return {};
}

QString LegacyIncludeTextName(const QString& instruction)
{
    if (!instruction.contains(QLatin1String("INCLUDETEXT")))
        return {};
    // Only the first quoted string is read as the path. Without both quotation marks the result is
    // empty.
    const qsizetype open = instruction.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : instruction.indexOf(QLatin1Char('"'), open + 1);
    if (close < 0)
        return {};
    QString path = instruction.mid(open + 1, close - open - 1);
    // Field instructions double their backslashes, so these are halved before the file name is cut
    // off. For "C:\\Texts\\RoomDesc.doc" the file is RoomDesc.doc, the key ROOMDESC and the result
    // Houses.RoomDesc.
    path.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    // Either kind of slash may separate folders. With neither, the maximum is -1 and mid(0) keeps
    // the whole text as the file name.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString file = path.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        file = file.left(dot);
    static const QHash<QString, QString> inserts = {{"ACCOMMODATION", "Houses.Accommodation"},
                                                    {"WCBULLETS", "Houses.WCBullets"},
                                                    {"ROOMDESC", "Houses.RoomDesc"},
                                                    {"OVERVIEW", "Houses.Overview"}};
    // The keys are in capitals, so the file name matches in any case. Any other file gives an
    // empty string.
    return inserts.value(file.toUpper());
}

QImage PlaceholderPicture(const TFieldEntry& entry)
{
    // The scene takes the upper 194 rows and the label band the lower 46. Shapes are painted from
    // back to front, so changing the order would hide some of them, such as the door behind the
    // walls.
    QImage image(300, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 194);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(190, 220, 245));
    p.fillRect(QRect(0, 0, 300, 194), sky);
    p.fillRect(QRect(0, 160, 300, 34), QColor(90, 150, 70)); // lawn
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 235));
    p.drawEllipse(QPointF(245, 40), 18, 18); // sun
    p.setBrush(QColor(225, 205, 170));
    p.drawRect(QRectF(85, 95, 130, 80)); // walls
    QPainterPath roof;
    // The eaves at y 98 lie 3 pixels below the top of the walls at 95, so no sky shows between
    // roof and walls.
    roof.moveTo(72, 98);
    roof.lineTo(150, 45);
    roof.lineTo(228, 98);
    roof.closeSubpath();
    p.setBrush(QColor(150, 50, 40));
    p.drawPath(roof);
    p.setBrush(QColor(90, 60, 40));
    p.drawRect(QRectF(138, 130, 24, 45)); // door
    p.setBrush(QColor(170, 210, 240));
    p.drawRect(QRectF(100, 110, 26, 22));
    p.drawRect(QRectF(174, 110, 26, 22));
    p.fillRect(QRect(1, 194, 300, 46), Qt::black);
    // Tahoma is not installed here; DejaVu Sans Bold takes its place.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPointSize(24);
    p.setFont(font);
    p.setPen(Qt::white);
    // Drops the nine characters of "Images - ", so "Images - Aerial (2)" is labelled "Aerial (2)".
    // This expects a picture entry from the catalogue; other entries have no display name and
    // would leave the band without text.
    const QString text = entry.DisplayName.mid(9);
    // Measured for the image itself, so the widths agree with what the painter draws at the
    // image's resolution. A label 180 pixels wide starts at (300 - 180) / 2 = 60.
    const QFontMetrics metrics(font, &image);
    const int x = (image.width() - metrics.horizontalAdvance(text)) / 2;
    // drawText takes the baseline, so the ascent is added to put the top of the letters just
    // inside the band.
    p.drawText(QPoint(x, 195 + metrics.ascent()), text);
    p.end();
    return image;
}

QByteArray PlaceholderPng(const TFieldEntry& entry)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PlaceholderPicture(entry).save(&buffer, "PNG");
    return bytes;
}

QString ImageItemName(int imageType, int order)
{
    // There is one main picture, so its order is ignored.
    if (imageType == 0)
        return QStringLiteral("Images.MainImage");
    // Indexed by the stored image type less one, which is a different order from PictureKinds.
    // Type 3 with order 2 gives Images.Aerial_2. Rearranging this table would attach stored
    // pictures to the wrong items.
    static const char* const kinds[] = {"Additional", "Floorplan", "Aerial", "StreetMap", "Other", "EPCGraph"};
    if (imageType < 1 || imageType > 6)
        return {};
    // The order is not checked against the number of items, so type 1 with order 11 gives
    // Images.Additional_11, a name the catalogue does not have.
    return QStringLiteral("Images.%1_%2").arg(QString::fromLatin1(kinds[imageType - 1])).arg(order);
}

TNewWordProperty ReadNewWordProperty(QSqlDatabase& db, const QString& houseGUID, const QDate& today)
{
    TNewWordProperty p;
    p.Today = today;
    // Columns are named, by alias where needed, as the items are without their prefix, because
    // NewWordFieldValue looks them up that way. DraftDetails is there only to work out
    // Houses.Draft. The left joins keep the property's row when it has no negotiator or no branch;
    // the branch is found by the first three characters of HouseRef.
    p.Row = sql::firstRow(
        db,
        QStringLiteral(
            "SELECT H.AccommodationText, H.Accommodation, H.NumBaths, H.NumBeds, H.NumGarage, H.NumRecept, H.SqFeet, "
            "H.Advertisement, H.WCBullets, H.Town, H.WCAddress, H.OwnRefNo, H.LeaseCommencementDate, H.LeaseGroundRentPA, "
            "H.LeaseMaintCharge, H.LeaseNoYears, H.LeaseRentFixed, U.Initials AS Negotiator, H.RoomDesc, H.OverviewText, "
            "H.Overview, H.DetailsVerifiedDate, H.RevisionNo, H.AmendmentDate, H.AskPrice, H.FilledUserPriceDetails, "
            "H.LocalAuthority, H.HouseRef, H.SaleStatusInt, H.TaxBand, H.HouseAddress, H.AddressString, "
            "H.AddressStringLower, H.Address_HouseNo AS AddressHouse, H.Address_Street AS AddressStreet, "
            "H.Address_Line1 AS AddressAdditional, H.Address_Line2 AS AddressLocality, H.Address_Town AS AddressTown, "
            "H.Address_County AS AddressCounty, H.Address_PostCode AS AddressPostcode, "
            "H.Address_Country AS AddressCountry, H.LeaseInt, H.ValuerDirections, H.DraftDetails, "
            "B.BranchAddress, B.BranchDX, B.BranchEmail, B.BranchFax, B.BranchManager, B.BranchName, B.BranchTel "
            "FROM Houses H LEFT JOIN Users U ON U.\"GUID\" = H.NegotiatorGUID "
            "LEFT JOIN Branches B ON B.Mnem = SUBSTR(H.HouseRef, 1, 3) WHERE H.\"GUID\" = ?"),
        {houseGUID});
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT ImageType, \"Order\", Caption, LargeImage FROM NewImages "
                                           "WHERE HouseGUID = ? ORDER BY ImageType, \"Order\""),
                            {houseGUID});
    while (q.next()) {
        TNewWordImage image;
        image.ImageType = q.value(0).toInt();
        image.Order = q.value(1).toInt();
        image.Caption = q.value(2).toString();
        image.LargeImage = q.value(3).toByteArray();
        // A picture of an unknown type gets an empty name and stays in the list, where no caption
        // item can match it.
        image.IName = ImageItemName(image.ImageType, image.Order);
        p.Images.append(image);
    }
    return p;
}

QList<TSampleProperty> SampleProperties(QSqlDatabase& db)
{
    // The inner query picks the ten properties with the most pictures, with the GUID settling ties
    // so that the choice is repeatable; the outer one sorts those ten by address. The plain join
    // leaves out properties without pictures.
    QSqlQuery q = sql::exec(
        db,
        QStringLiteral("SELECT S.\"GUID\", S.AddressStringLower FROM (SELECT H.\"GUID\", H.AddressStringLower, COUNT(*) AS Pictures "
                       "FROM Houses H JOIN NewImages I ON I.HouseGUID = H.\"GUID\" "
                       "WHERE H.Archived = ? AND H.SaleStatusInt IN (?, ?, ?) GROUP BY H.\"GUID\", H.AddressStringLower "
                       "ORDER BY Pictures DESC, H.\"GUID\" LIMIT 10) S ORDER BY S.AddressStringLower"),
        {false, 1, 4, 7});
    QList<TSampleProperty> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QString NewWordFieldCaption(const TFieldEntry& entry)
{
    return entry.DisplayName.isEmpty() ? entry.FName : entry.DisplayName;
}

QString NewWordSampleText(const TFieldEntry& entry)
{
    if (!entry.DisplayName.isEmpty())
        return entry.DisplayName;
    return entry.SampValue.isEmpty() ? entry.FName : entry.SampValue;
}

// Without a property the result is sample text for designing. No value at all means that the name
// is unknown, is a picture, or is a caption whose picture the property lacks; a known field with
// nothing stored gives an empty value instead.
std::optional<TNewWordValue> NewWordFieldValue(const QString& fieldName, const TNewWordProperty* property)
{
    const QString name = NormaliseNewWordName(fieldName);
    const TFieldEntry* entry = NewWordEntry(name);
    if (!entry)
        return std::nullopt;
    const QString col = name.mid(NewWordPrefixLength);
    const bool design = !property;
    const TNewWordProperty empty;
    // Refers to the caller's property or to the empty one, so the code below need not test the
    // pointer again and the pictures are not copied.
    const TNewWordProperty& p = property ? *property : empty;
    switch (entry->FType) {
    case ftcLongText:
        if (design)
            return TNewWordValue{PlainOfRich.contains(name) ? NewWordFieldCaption(*entry) + QLatin1Char('\n') + ReplacedText
                                                            : NewWordSampleText(*entry)};
        // The plain items are made from the rich column, not from a text column of their own:
        // chopped(4) turns AccommodationText into Accommodation.
        if (PlainOfRich.contains(name))
            return TNewWordValue{StoredTextAsPlain(p.Row.value(col.chopped(4)))};
        return TNewWordValue{columnText(p, col)};
    case ftcFormatedText: {
        if (design)
            return TNewWordValue{NewWordFieldCaption(*entry), SampleRichText.arg(NewWordFieldCaption(*entry).toHtmlEscaped())};
        const QVariant v = p.Row.value(col);
        if (v.isNull())
            return TNewWordValue{};
        // Carries both forms: the plain text first, then the HTML that keeps the formatting.
        return TNewWordValue{StoredTextAsPlain(v), htmlOf(v)};
    }
    case ftcShortText:
        if (design)
            return TNewWordValue{NewWordSampleText(*entry)};
        if (name.startsWith(Images)) {
            QString image = name;
            // The longer ending must be tested first, since "_Caption" also ends in "Caption".
            // Otherwise Images.Aerial_2_Caption would leave Images.Aerial_2_ and match no picture.
            if (image.endsWith(QLatin1String("_Caption")))
                image.chop(8);
            else if (image.endsWith(QLatin1String("Caption")))
                image.chop(7);
            for (const TNewWordImage& i : p.Images)
                if (i.IName == image)
                    return TNewWordValue{i.Caption};
            return std::nullopt;
        }
        // The next three items have no column of their own and are worked out from another one, so
        // they must be handled before the general lookup.
        if (col == QLatin1String("BranchAddressString"))
            return TNewWordValue{p.Row.value(QStringLiteral("BranchAddress")).toString().replace(QLatin1String("\r\n"), QLatin1String(", "))};
        if (col == QLatin1String("Draft"))
            return TNewWordValue{p.Row.value(QStringLiteral("DraftDetails")).toBool() ? QStringLiteral("Draft") : QString()};
        // Keeps what stands before the first comma, so "12 High Street, Newtown" gives "12 High
        // Street". An address without a comma is kept whole.
        if (col == QLatin1String("ShortAddress"))
            return TNewWordValue{p.Row.value(QStringLiteral("AddressString")).toString().section(QLatin1Char(','), 0, 0)};
        return TNewWordValue{columnText(p, col)};
    case ftcNumber: {
        if (design)
            return TNewWordValue{NewWordSampleText(*entry)};
        // Comes before the test for null because this item has no column, and that test would
        // leave it empty.
        if (col == QLatin1String("LeaseYearsRemaining")) {
            const QDate start = VariantToDate(p.Row.value(QStringLiteral("LeaseCommencementDate")));
            const int years = p.Row.value(QStringLiteral("LeaseNoYears")).toInt();
            const int year = (p.Today.isValid() ? p.Today : QDate::currentDate()).year();
            const bool lease = p.Row.value(QStringLiteral("LeaseInt")).toInt() == 2 && years > 0 && start.isValid();
            // Counts by calendar year and ignores month and day: 99 years from 1990, seen in 2024,
            // gives 99 - 34 = 65. It shows 0 unless LeaseInt is 2, the term is positive and the
            // start date is valid.
            return TNewWordValue{QString::number(lease ? years - (year - start.year()) : 0)};
        }
        const QVariant v = p.Row.value(col);
        // A missing number leaves the field empty, which sets it apart from a stored 0.
        if (v.isNull())
            return TNewWordValue{};
        if (col == QLatin1String("AskPrice"))
            return TNewWordValue{FormatMoneyUK(Money::fromVariant(v), 0)};
        // Shown as a whole number, rounded to the nearest, so 2.5 becomes 3.
        return TNewWordValue{QString::number(qRound64(v.toDouble()))};
    }
    case ftcDate:
        if (design)
            return TNewWordValue{NewWordSampleText(*entry)};
        return TNewWordValue{DateToStrUK(VariantToDate(p.Row.value(col)))};
    // Picture items end here, as do items of type ftcNone; they have no text value.
    default:
        return std::nullopt;
    }
}

} // namespace hlm::letters
