/*
 * Keeps the display's settings in one Carousel row and chooses what is shown: properties,
 * pictures, adverts, wording, overlay and font size. Loaded settings feed CarouselPropertyQuery,
 * and LoadCarouselProperties runs the text and bound values it returns. CarouselSequence holds
 * only position and never touches the database: when a step returns true, the caller counts the
 * new property's pictures and hands the number to setPhotoCount before stepping again. Status and
 * sale-type numbers mean the same in the filter and in OverlayFor, so the two have to change
 * together.
 */
#include "CarouselRules.h"

#include "Clock.h"
#include "Guid.h"
#include "HWText.h"
#include "Sql.h"
#include "Unit.h"

#include <QFont>
#include <QFontMetrics>
#include <QSqlQuery>
#include <QSqlRecord>

namespace hlm {

namespace {

// The value of the OPTIONS column that picks out the settings row; loading and both kinds of
// saving bind it.
const QString SettingsKey = QStringLiteral("OPTIONS");

QRect areaRect(const QSqlRecord& r, const QString& prefix)
{
    return QRect(r.value(prefix + "Left").toInt(), r.value(prefix + "Top").toInt(), r.value(prefix + "Width").toInt(),
        r.value(prefix + "Height").toInt());
}

// Column names are the prefix plus a fixed suffix, so "Price" reads PriceVisible, PriceLeft and so
// on. addArea writes the same ten suffixes, and one renamed here has to be renamed there too.
CarouselTextArea loadArea(const QSqlRecord& r, const QString& prefix)
{
    CarouselTextArea a;
    a.visible = r.value(prefix + "Visible").toBool();
    a.rect = areaRect(r, prefix);
    a.font = r.value(prefix + "Font").toString();
    a.fontSize = r.value(prefix + "FontSize").toInt();
    a.colour = ColourFromStored(r.value(prefix + "Colour").toInt());
    a.alignH = r.value(prefix + "AlignH").toInt();
    a.alignV = r.value(prefix + "AlignV").toInt();
    return a;
}

// Appends to both lists in the same order, because update pairs a column with its value by
// position alone.
void addArea(QStringList& columns, QVariantList& values, const QString& prefix, const CarouselTextArea& a)
{
    columns << prefix + "Visible" << prefix + "Left" << prefix + "Top" << prefix + "Width" << prefix + "Height"
            << prefix + "Font" << prefix + "FontSize" << prefix + "Colour" << prefix + "AlignH" << prefix + "AlignV";
    values << a.visible << a.rect.left() << a.rect.top() << a.rect.width() << a.rect.height() << a.font << a.fontSize
           << StoredFromColour(a.colour) << a.alignH << a.alignV;
}

// Expects one value per column, in the same order. It takes its own copy of values, so adding the
// key does not alter the caller's list. An UPDATE creates nothing, so the settings row must
// already exist for a save to have effect.
void update(QSqlDatabase& db, const QStringList& columns, QVariantList values)
{
    QStringList sets;
    for (const QString& c : columns)
        sets << sql::ident(QStringLiteral("Carousel"), c) + QStringLiteral(" = ?");
    // The key goes last because the placeholder in the WHERE clause comes after those of the SET
    // list.
    values << SettingsKey;
    hlm::db::Unit unit(db);
    sql::exec(db, QStringLiteral("UPDATE Carousel SET %1 WHERE OPTIONS = ?").arg(sets.join(QStringLiteral(", "))),
        values);
    unit.commit();
}

} // namespace

// Reads red from the lowest byte: 255 gives pure red and 0xFF8000 gives red 0, green 128, blue
// 255. Bits above the lowest 24 are ignored.
QColor ColourFromStored(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The inverse of ColourFromStored for opaque colours; pure blue becomes 255 << 16 = 16711680.
// Alpha is not stored, so a translucent colour comes back opaque.
int StoredFromColour(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

CarouselSettings LoadCarouselSettings(QSqlDatabase& db)
{
    const QSqlRecord r = sql::firstRow(db, QStringLiteral("SELECT * FROM Carousel WHERE OPTIONS = ?"), {SettingsKey});
    CarouselSettings s;
    // Without a settings row the defaults in the struct stand, so the display can still start.
    if (r.isEmpty())
        return s;
    s.background = ColourFromStored(r.value("Background").toInt());
    s.logo = r.value("Logo").toByteArray();
    s.logoVisible = r.value("LogoVisible").toBool();
    s.logoPos = QPoint(r.value("LogoLeft").toInt(), r.value("LogoTop").toInt());
    s.image = areaRect(r, QStringLiteral("Image"));
    s.imageDepth = r.value("ImageDepth").toInt();
    s.mirrorImage = r.value("MirrorImage").toBool();
    s.rotateImage = r.value("RotateImage").toBool();
    s.bullets = loadArea(r, QStringLiteral("Bullets"));
    s.overview = loadArea(r, QStringLiteral("Overview"));
    s.price = loadArea(r, QStringLiteral("Price"));
    s.address = loadArea(r, QStringLiteral("Address"));
    s.addressType = r.value("AddressType").toInt();
    s.newsVisible = r.value("NewsVisible").toBool();
    s.newsHeight = r.value("NewsHeight").toInt();
    s.newsFont = r.value("NewsFont").toString();
    s.newsFontSize = r.value("NewsFontSize").toInt();
    s.newsColour = ColourFromStored(r.value("NewsColour").toInt());
    // Held to 0..15 whatever the row contains: -1 becomes 0 and 20 becomes 15.
    s.newsIcon = std::clamp(r.value("NewsIcon").toInt(), 0, 15);
    s.newsMessage = r.value("NewsMessage").toString();
    s.newsFeed = r.value("NewsFeed").toString();
    s.adFrequency = std::max(0, r.value("AdFrequency").toInt());
    // A mask of the bits in CarouselStatusChoices, not a sale status itself.
    s.statuses = r.value("Statuses").toInt();
    s.saleOrRent = r.value("SaleOrRent").toInt();
    s.onlyWebEnabled = r.value("OnlyWebEnabled").toBool();
    s.inclArchived = r.value("InclArchived").toBool();
    s.inclBranches = r.value("InclBranches").toInt();
    return s;
}

// Writes the filter columns alone, so layout and news settings in the row stay as stored even if
// the caller's copy of them is out of date.
void SaveCarouselFilter(QSqlDatabase& db, const CarouselSettings& s)
{
    update(db, {"Statuses", "SaleOrRent", "OnlyWebEnabled", "InclArchived", "InclBranches"},
        {s.statuses, s.saleOrRent, s.onlyWebEnabled, s.inclArchived, s.inclBranches});
}

void SaveCarouselSettings(QSqlDatabase& db, const CarouselSettings& s)
{
    // This list and values below run in parallel, 27 entries each before the text areas add ten
    // apiece. A setting added to one needs its partner at the same position in the other, or every
    // later value lands in the wrong column.
    QStringList columns{"Background", "Logo", "LogoVisible", "LogoLeft", "LogoTop", "ImageLeft", "ImageTop",
        "ImageWidth", "ImageHeight", "ImageDepth", "MirrorImage", "RotateImage", "AddressType", "NewsVisible",
        "NewsHeight", "NewsFont", "NewsFontSize", "NewsColour", "NewsIcon", "NewsMessage", "NewsFeed", "AdFrequency",
        "Statuses", "SaleOrRent", "OnlyWebEnabled", "InclArchived", "InclBranches"};
    // An empty logo is written as a typed null rather than as zero bytes. Further down, the news
    // message and feed are cut to 255 characters.
    QVariantList values{StoredFromColour(s.background), s.logo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(s.logo),
        s.logoVisible, s.logoPos.x(), s.logoPos.y(), s.image.left(), s.image.top(), s.image.width(), s.image.height(),
        s.imageDepth, s.mirrorImage, s.rotateImage, s.addressType, s.newsVisible, s.newsHeight, s.newsFont,
        s.newsFontSize, StoredFromColour(s.newsColour), s.newsIcon, s.newsMessage.left(255), s.newsFeed.left(255),
        s.adFrequency, s.statuses, s.saleOrRent, s.onlyWebEnabled, s.inclArchived, s.inclBranches};
    addArea(columns, values, QStringLiteral("Bullets"), s.bullets);
    addArea(columns, values, QStringLiteral("Overview"), s.overview);
    addArea(columns, values, QStringLiteral("Price"), s.price);
    addArea(columns, values, QStringLiteral("Address"), s.address);
    update(db, columns, values);
}

// Each bit is a separate power of two, so choices combine by addition: 5 is bits 1 and 4 and
// stands for statuses 1, 7 and 3. Saved masks depend on these bits, so an existing one must keep
// its meaning. The list is built once and the returned reference stays valid.
const QList<CarouselStatusChoice>& CarouselStatusChoices()
{
    static const QList<CarouselStatusChoice> choices = {
        {1, QStringLiteral("Available/To Let"), {1, 7}},
        {2, QStringLiteral("Completed"), {2, 9}},
        {4, QStringLiteral("Exchanged/Let"), {3}},
        {8, QStringLiteral("Sale/Let Agreed"), {4}},
        {16, QStringLiteral("Under Offer/Application"), {10}},
    };
    return choices;
}

SqlFragment CarouselPropertyQuery(const CarouselSettings& s, const QStringList& branches)
{
    // 99 is a status no property has, so the list is never empty.
    QVariantList statuses{99};
    // With s.statuses = 5 the list becomes 99, 1, 7, 3, and the IN list below gets four
    // placeholders.
    for (const CarouselStatusChoice& c : CarouselStatusChoices())
        if (s.statuses & c.bit)
            for (int v : c.statuses)
                statuses << v;
    SqlFragment q;
    // The aliases HouseGUID, Town, WCBullets and County are the names LoadCarouselProperties reads
    // by. The inner join drops a house with no matching picture and yields one row for each
    // picture that does match.
    q.text = QStringLiteral(
        "SELECT H.\"GUID\" AS HouseGUID, H.Advertisement, UPPER(H.Address_Town) AS Town, H.SaleStatusInt, "
        "H.SaleTypeInt, H.AskPrice, H.UserPriceDetails, H.AccommodationText AS WCBullets, "
        "UPPER(H.Address_County) AS County, H.AddressString, H.Address_Line1, H.Address_Line2, H.Address_Street, "
        "H.Address_PostCode FROM Houses H JOIN NewImages I ON I.HouseGUID = H.\"GUID\" AND I.ImageType = 0 "
        "WHERE I.LargeImage IS NOT NULL AND ")
        + sql::inList(QStringLiteral("H.SaleStatusInt"), int(statuses.size()));
    // Parameters are bound by position, so from here on each placeholder added to the text needs
    // its value appended in the same step.
    q.params = statuses;
    // 2 keeps sale type 1, which OverlayFor words as a sale, and 1 keeps the types above it,
    // worded as lets. Other values, such as the default 0, add no condition.
    if (s.saleOrRent == 2)
        q.text += QStringLiteral(" AND H.SaleTypeInt = 1");
    else if (s.saleOrRent == 1)
        q.text += QStringLiteral(" AND H.SaleTypeInt > 1");
    if (s.onlyWebEnabled) {
        q.text += QStringLiteral(" AND H.UploadToWeb = ?");
        q.params << true;
    }
    if (!s.inclArchived) {
        q.text += QStringLiteral(" AND H.Archived = ?");
        q.params << false;
    }
    QVariantList ticked;
    // Bit i belongs to branches[i], so an inclBranches of 5 takes the first and third. The limit
    // of 31 keeps the shift within a positive int; branches beyond it have no bit.
    for (int i = 0; i < branches.size() && i < 31; ++i)
        if (s.inclBranches & (1 << i))
            ticked << branches[i];
    // No ticked branch means no branch condition, so all branches take part. Otherwise a house
    // belongs to the branch whose mnemonic equals the first three characters of its HouseRef.
    if (!ticked.isEmpty()) {
        q.text += QStringLiteral(" AND ") + sql::inList(QStringLiteral("SUBSTR(H.HouseRef, 1, 3)"), int(ticked.size()));
        q.params << ticked;
    }
    return q;
}

QList<CarouselProperty> LoadCarouselProperties(QSqlDatabase& db, const CarouselSettings& settings,
    const QStringList& branches)
{
    const SqlFragment q = CarouselPropertyQuery(settings, branches);
    QSqlQuery rows = sql::exec(db, q.text, q.params);
    QList<CarouselProperty> list;
    while (rows.next()) {
        const QSqlRecord r = rows.record();
        CarouselProperty p;
        p.houseGUID = r.value("HouseGUID").toString();
        p.advertisement = r.value("Advertisement").toString();
        p.town = r.value("Town").toString();
        p.saleStatus = r.value("SaleStatusInt").toInt();
        p.saleType = r.value("SaleTypeInt").toInt();
        p.askPrice = Money::fromVariant(r.value("AskPrice"));
        p.userPriceDetails = r.value("UserPriceDetails").toString();
        p.bullets = r.value("WCBullets").toString();
        p.county = r.value("County").toString();
        p.addressString = r.value("AddressString").toString();
        p.line1 = r.value("Address_Line1").toString();
        p.line2 = r.value("Address_Line2").toString();
        p.street = r.value("Address_Street").toString();
        p.postcode = r.value("Address_PostCode").toString();
        list << p;
    }
    return list;
}

// A branch's place in this list is its bit number in inclBranches, so the sort order is part of
// what the stored filter means.
QList<std::pair<QString, QString>> CarouselBranches(QSqlDatabase& db)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT Mnem, BranchName FROM Branches ORDER BY BranchName"));
    QList<std::pair<QString, QString>> list;
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString()});
    return list;
}

QString AssignAddressLabel(int addressType, const CarouselProperty& p)
{
    const QString sep = QStringLiteral(", ");
    switch (addressType) {
    case 0: return p.addressString;
    // Only line1 and line2 are dropped with their separator when empty. The sample property gives
    // "MY STREET, TOWN, COUNTY, XX1 1YY".
    case 1: {
        QString text = p.street + sep;
        if (!p.line1.isEmpty())
            text += p.line1 + sep;
        if (!p.line2.isEmpty())
            text += p.line2 + sep;
        return text + p.town + sep + p.county + sep + p.postcode;
    }
    case 2: return p.town;
    case 3: return p.town + sep + p.county;
    default: return {};
    }
}

QString CarouselPriceText(const CarouselProperty& p)
{
    return InsertPriceText(p.userPriceDetails, p.askPrice);
}

QList<QByteArray> LoadCarouselImages(QSqlDatabase& db, const QString& houseGUID)
{
    // Type 0 sorts ahead of type 1, and the limit applies after sorting, so the main picture is
    // not the one cut off. "Order" is quoted because it is an SQL keyword.
    QSqlQuery q = sql::exec(db,
        QStringLiteral("SELECT LargeImage FROM NewImages WHERE ImageType IN (0, 1) AND LargeImage IS NOT NULL "
                       "AND HouseGUID = ? ORDER BY ImageType, \"Order\" LIMIT 20"),
        {houseGUID});
    QList<QByteArray> images;
    while (q.next())
        images << q.value(0).toByteArray();
    return images;
}

// Statuses are tested from the specific to the general, and whatever is left counts as finished:
// status 3 with type 2 gives Rented, status 2 with type 1 gives Sold.
CarouselOverlay OverlayFor(int saleStatus, int saleType)
{
    if (saleStatus == 1 || saleStatus == 7)
        return CarouselOverlay::None;
    if (saleStatus == 10)
        return CarouselOverlay::UnderOffer;
    if (saleStatus == 4)
        return saleType > 1 ? CarouselOverlay::LetAgreed : CarouselOverlay::SaleAgreed;
    return saleType == 1 ? CarouselOverlay::Sold : CarouselOverlay::Rented;
}

int FitFontSize(const QString& text, const QFont& font, int pointSize, const QRect& area)
{
    QFont f = font;
    int size = std::max(1, pointSize);
    for (;;) {
        f.setPointSize(size);
        // The measuring rectangle is as wide as the area but 1 << 20 high, so only the width
        // forces wrapping and the height returned is what the text really needs. Zero or negative
        // widths are measured as 1.
        const QRect needed = QFontMetrics(f).boundingRect(QRect(0, 0, std::max(1, area.width()), 1 << 20),
            Qt::TextWordWrap, text);
        // The size test ends the loop even when the text still does not fit. A start at 6 or less
        // is measured once and returned unchanged, so 4 stays 4.
        if (needed.height() <= area.height() || size <= 6)
            return size;
        --size;
    }
}

// Both counts are at least 1, which keeps the modulo in nextPhoto from dividing by zero when there
// is nothing to show.
CarouselSequence::CarouselSequence(int propertyCount, int firstPhotoCount)
    : m_properties(std::max(1, propertyCount)), m_photoCount(std::max(1, firstPhotoCount))
{
}

// With three photographs the calls go 0, 1, 2 and then to photograph 0 of the next property.
// m_photoCount still belongs to the old property at that moment, so the caller has to set it
// before the next step.
bool CarouselSequence::nextPhoto()
{
    if (m_photo + 1 < m_photoCount) {
        ++m_photo;
        return false;
    }
    m_photo = 0;
    m_property = (m_property + 1) % m_properties;
    // With a single property this happens after each pass through its photographs, and the result
    // is still true.
    if (m_property == 0)
        m_wrapped = true;
    return true;
}

bool CarouselSequence::nextFrame()
{
    // The step must divide 90, because the tests below look for exact angles. At 2 degrees a turn
    // takes 180 frames and changes the photograph twice.
    m_angle += 2;
    if (m_angle >= 360)
        m_angle = 0;
    if (m_angle == 90 || m_angle == 270)
        return nextPhoto();
    return false;
}

bool CarouselSequence::nextStill()
{
    // Puts the photograph face-on, so a turn started afterwards has its full 45 frames before the
    // first change.
    m_angle = 0;
    return nextPhoto();
}

bool CarouselSequence::takeWrapped()
{
    // Reads and clears the flag together, so one restart is reported once even if several steps
    // pass before the caller asks.
    return std::exchange(m_wrapped, false);
}

std::optional<CarouselAd> TakeNextAdvert(QSqlDatabase& db, const QDateTime& now)
{
    hlm::db::Unit unit(db);
    const QSqlRecord r = sql::firstRow(db,
        QStringLiteral("SELECT \"GUID\", FileName, Duration FROM CarouselAds WHERE \"Include\" = ? "
                       "ORDER BY LastShown LIMIT 1"),
        {true});
    if (r.isEmpty())
        return std::nullopt;
    CarouselAd ad;
    ad.guid = r.value(0).toString();
    ad.fileName = r.value(1).toString();
    // A null duration means 60, while a stored 0 stays 0 and a negative one becomes 0.
    ad.duration = r.value(2).isNull() ? 60 : std::max(0, r.value(2).toInt());
    // The new time puts this advert behind the others, so repeated calls go round the included
    // ones in turn.
    sql::exec(db, QStringLiteral("UPDATE CarouselAds SET LastShown = ? WHERE \"GUID\" = ?"), {now, ad.guid});
    unit.commit();
    return ad;
}

// Sorted as TakeNextAdvert sorts, so the first included row is next in line.
QList<CarouselAdRow> LoadCarouselAds(QSqlDatabase& db)
{
    QSqlQuery q = sql::exec(db,
        QStringLiteral("SELECT \"GUID\", \"Include\", FileName, Duration FROM CarouselAds ORDER BY LastShown"));
    QList<CarouselAdRow> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toBool(), q.value(2).toString(), q.value(3).toInt()});
    return rows;
}

void SaveCarouselAds(QSqlDatabase& db, QList<CarouselAdRow>& rows, const QStringList& deleted)
{
    hlm::db::Unit unit(db);
    // Deletions come first. A row whose GUID is also in deleted then finds nothing to update and
    // stays deleted.
    for (const QString& guid : deleted)
        sql::exec(db, QStringLiteral("DELETE FROM CarouselAds WHERE \"GUID\" = ?"), {guid});
    for (CarouselAdRow& row : rows) {
        const QVariantList values{row.include, row.fileName.left(255), std::max(0, row.duration)};
        if (row.guid.isEmpty()) {
            // Written back into the caller's row, so saving the same list again updates this
            // advert instead of inserting it twice.
            row.guid = NewGuid();
            // A new advert counts as shown now and so queues behind those shown earlier. The
            // update below leaves LastShown alone, so editing an advert does not move it in the
            // queue.
            sql::exec(db,
                QStringLiteral("INSERT INTO CarouselAds (\"GUID\", \"Include\", FileName, Duration, LastShown) "
                               "VALUES (?, ?, ?, ?, ?)"),
                QVariantList{row.guid} + values + QVariantList{ServerNow()});
        } else {
            sql::exec(db,
                QStringLiteral("UPDATE CarouselAds SET \"Include\" = ?, FileName = ?, Duration = ? WHERE \"GUID\" = ?"),
                values + QVariantList{row.guid});
        }
    }
    unit.commit();
}

// Status 1 gives no overlay, and town and county are in capitals as the query delivers them.
// houseGUID stays empty, so no stored pictures belong to it.
CarouselProperty SampleCarouselProperty()
{
    CarouselProperty p;
    p.advertisement = QStringLiteral("Advertisement & Portal Text");
    p.town = QStringLiteral("TOWN");
    p.addressString = QStringLiteral("1 MY STREET, MY TOWN, MY COUNTY, XX1 1YY");
    p.county = QStringLiteral("COUNTY");
    p.postcode = QStringLiteral("XX1 1YY");
    p.street = QStringLiteral("MY STREET");
    p.askPrice = Money::fromPounds(500000);
    p.userPriceDetails = QStringLiteral("PRICE IN THE REGION OF");
    p.bullets = QStringLiteral("Key Features");
    p.saleStatus = 1;
    p.saleType = 1;
    return p;
}

} // namespace hlm
