/*
 * Turns search criteria into SQL over Houses and NewImages, reads the rows into plain structs,
 * builds the texts shown with a property, and keeps the lists of marked properties. The loaders
 * get the database on each call and keep nothing afterwards; the only lasting state is in
 * TPortfolioMarks. Its flag links a search to the next mark: SearchRan raises it,
 * NeedsClearQuestion tests it and AnswerClearQuestion lowers it. Marks are bare GUIDs, so they
 * outlast the rows of the search they were made in and can go to LoadBookmarked later.
 */
#include "property/map/PortfolioRules.h"

#include "platform/text/HWText.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>

namespace hlm {

namespace {

// One bind value per GUID, in list order, so the count matches the size given to sql::inList for
// the same list.
QVariantList bound(const QStringList& guids)
{
    QVariantList params;
    for (const QString& g : guids)
        params.append(g);
    return params;
}

} // namespace

QList<TPortfolioHouse> LoadPortfolio(QSqlDatabase& db, const TPortfolioCriteria& c, const QString& passedHouseGUID,
                                     bool firstTime)
{
    // A missing county leaves the town alone, rather than the whole text empty.
    QString text = QStringLiteral(
        "SELECT H.\"GUID\", H.AskPrice, CASE WHEN H.Town IS NULL THEN H.County "
        "ELSE H.Town || COALESCE(', ' || H.County, '') END AS TownAndCounty, H.Advertisement, H.UserPriceDetails, "
        "H.NumBeds, H.NumBaths, H.NumGarage, H.NumRecept, H.KeyNo, H.WCAddress, H.HouseAddress, H.SaleStatusInt, "
        "H.SaleTypeInt, H.Longtitude, H.Latitude FROM Houses H JOIN NewImages I ON I.HouseGUID=H.\"GUID\" "
        "AND I.ImageType=0 AND I.LargeImage IS NOT NULL WHERE ");
    // Values bind by position, so they are added in the order in which the question marks enter
    // the text. A condition put in the middle needs its value at the same place here.
    QVariantList params;
    if (firstTime && !passedHouseGUID.isEmpty()) {
        text += QStringLiteral("H.\"GUID\"=?");
        params.append(passedHouseGUID);
    } else {
        // BETWEEN includes both ends, and a minimum above the maximum finds nothing. A NULL price
        // or room count fails its comparison, so such a property is left out even when the minimum
        // is 0.
        text += QStringLiteral("H.AskPrice BETWEEN ? AND ? AND H.SaleStatusInt IN (1,7,10) AND H.Archived=? "
                               "AND H.NumBeds>=? AND H.NumBaths>=? AND H.NumRecept>=? AND H.NumGarage>=?");
        params << c.ActiveMin << c.ActiveMax << false << c.ActiveNumBeds << c.ActiveNumBaths << c.ActiveNumRecept
               << c.ActiveNumGarage;
        if (!c.ActiveBranch.isEmpty()) {
            // References begin with the branch mnemonic.
            text += QStringLiteral(" AND SUBSTR(H.HouseRef, 1, ?)=?");
            // The length is bound with the text: "AB" compares the first two characters of the
            // reference, "ABC" the first three.
            params << int(c.ActiveBranch.size()) << c.ActiveBranch;
        }
        text += c.ActiveSale ? QStringLiteral(" AND H.SaleTypeInt=1") : QStringLiteral(" AND H.SaleTypeInt>1");
        QVariantList types;
        for (auto it = c.ActivePropType.begin(); it != c.ActivePropType.end(); ++it) {
            if (it.value())
                types.append(it.key());
        }
        // No type ticked means no condition at all (every type).
        if (!types.isEmpty()) {
            text += QStringLiteral(" AND ") + sql::inList(QStringLiteral("H.ClassVal01"), int(types.size()));
            params += types;
        }
        // The GUID settles equal prices, so that paging order stays the same from one query to the
        // next.
        text += QStringLiteral(" ORDER BY H.AskPrice DESC, H.\"GUID\"");
    }
    QSqlQuery q = sql::exec(db, text, params);
    QList<TPortfolioHouse> rows;
    while (q.next()) {
        TPortfolioHouse h;
        // Columns are read by their position in the SELECT list, so a column added in the middle
        // shifts the indexes after it. NULL numbers become 0 and NULL texts empty.
        h.GUID = q.value(0).toString();
        h.AskPrice = Money::fromVariant(q.value(1));
        h.TownAndCounty = q.value(2).toString();
        h.Advertisement = q.value(3).toString();
        h.UserPriceDetails = q.value(4).toString();
        h.NumBeds = q.value(5).toInt();
        h.NumBaths = q.value(6).toInt();
        h.NumGarage = q.value(7).toInt();
        h.NumRecept = q.value(8).toInt();
        h.KeyNo = q.value(9).toInt();
        h.WCAddress = q.value(10).toString();
        h.HouseAddress = q.value(11).toString();
        h.SaleStatusInt = q.value(12).toInt();
        h.SaleTypeInt = q.value(13).toInt();
        h.Longtitude = q.value(14).toDouble();
        h.Latitude = q.value(15).toDouble();
        rows.append(h);
    }
    return rows;
}

QList<TPortfolioImage> LoadPortfolioImages(QSqlDatabase& db, const QString& houseGUID)
{
    // "Order" is quoted because it is an SQL keyword; it ranks the pictures within one ImageType.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT \"GUID\", SmallImage, LargeImage, Caption FROM NewImages "
                                           "WHERE HouseGUID=? AND ImageType<=4 AND LargeImage IS NOT NULL "
                                           "ORDER BY ImageType, \"Order\""),
                            {houseGUID});
    QList<TPortfolioImage> images;
    while (q.next())
        images.append({q.value(0).toString(), q.value(1).toByteArray(), q.value(2).toByteArray(), q.value(3).toString()});
    return images;
}

QString PortfolioCaption(int rows)
{
    return QStringLiteral("Portfolio (%1 Properties)").arg(rows);
}

QString PortfolioDetails(const TPortfolioHouse& house)
{
    // An address of blanks only counts as missing; otherwise it is used as stored, outer blanks
    // included.
    const QString place = house.WCAddress.trimmed().isEmpty() ? house.TownAndCounty : house.WCAddress;
    return place + QStringLiteral(" - ") + InsertPriceText(house.UserPriceDetails, house.AskPrice).trimmed() + QLatin1Char('\n')
           + house.Advertisement.toUpper();
}

QString SelectedImageCaption(const QString& caption)
{
    return caption.isEmpty() ? QStringLiteral("Selected Image")
                             : QStringLiteral("Selected Image (") + caption + QLatin1Char(')');
}

// Either answer lowers the flag, so keeping the marks also silences the question until SearchRan
// raises it again.
void TPortfolioMarks::AnswerClearQuestion(bool clear)
{
    if (clear)
        Clear();
    SecondSearch = false;
}

// Testing Bookmarks alone is enough, as the toggles never leave a viewing without its bookmark.
void TPortfolioMarks::SearchRan()
{
    if (!Bookmarks.isEmpty())
        SecondSearch = true;
}

// removeAll both tests and removes: with A, B marked, toggling A leaves B, and toggling it again
// gives B, A.
void TPortfolioMarks::ToggleBookmark(const QString& guid)
{
    if (Bookmarks.removeAll(guid) > 0)
        Viewings.removeAll(guid);
    else
        Bookmarks.append(guid);
}

bool TPortfolioMarks::ToggleViewing(const QString& guid)
{
    if (Viewings.removeAll(guid) > 0)
        return false;
    Viewings.append(guid);
    // Checked first, so that a property already bookmarked is not listed twice and keeps its
    // place.
    if (!Bookmarks.contains(guid))
        Bookmarks.append(guid);
    return true;
}

void TPortfolioMarks::Clear()
{
    Bookmarks.clear();
    Viewings.clear();
}

// Repeats are dropped, as the query can return a property once per main picture: current B with A,
// B, C, A gives B, A, C.
QStringList PortfolioMapList(const QString& current, const QStringList& inQueryOrder)
{
    QStringList list{current};
    for (const QString& g : inQueryOrder) {
        if (g != current && !list.contains(g))
            list.append(g);
    }
    return list;
}

QList<TBookmarkedHouse> LoadBookmarked(QSqlDatabase& db, const QStringList& guids)
{
    // IN needs at least one value, so an empty list is answered without a query.
    if (guids.isEmpty())
        return {};
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT H.\"GUID\", H.AskPrice, H.Town, I.SmallImage, H.NumBeds, H.NumBaths, "
                                           "H.OverviewText, H.UserPriceDetails FROM Houses H JOIN NewImages I "
                                           "ON I.HouseGUID=H.\"GUID\" AND I.ImageType=0 WHERE ")
                                + sql::inList(QStringLiteral("H.\"GUID\""), int(guids.size()))
                                + QStringLiteral(" ORDER BY H.AskPrice DESC, H.\"GUID\""),
                            bound(guids));
    QList<TBookmarkedHouse> rows;
    while (q.next()) {
        // Filled by position, so the SELECT list, these values and the fields of TBookmarkedHouse
        // must keep the same order.
        rows.append({q.value(0).toString(), Money::fromVariant(q.value(1)), q.value(2).toString(),
                     q.value(3).toByteArray(), q.value(4).toInt(), q.value(5).toInt(), q.value(6).toString(),
                     q.value(7).toString()});
    }
    return rows;
}

} // namespace hlm
