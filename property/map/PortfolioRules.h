// The rules of the portfolio browser: which properties it pages through, the
// bookmarks and outline viewings marked on the way, and the lists it hands on.
#pragma once

#include "platform/core/Money.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace hlm {

// The search criteria (prices in whole pounds).
struct TPortfolioCriteria {
    int ActiveMin = 0;
    int ActiveMax = 10000000;
    int ActiveNumBeds = 0;
    int ActiveNumBaths = 0;
    int ActiveNumRecept = 0;
    int ActiveNumGarage = 0;
    int ActiveBranchIndex = 0;   // in the search dialog's branch list; 0 all
    QString ActiveBranch;        // mnemonic; empty: all branches
    bool ActiveSale = true;      // sales, else lettings
    QMap<int, bool> ActivePropType; // property-type value (SubID of class 1) -> ticked
    bool UnderOfferFlag = true;
};

// One property as the portfolio shows it.
struct TPortfolioHouse {
    QString GUID;
    Money AskPrice;
    QString TownAndCounty;
    QString Advertisement;
    QString UserPriceDetails;
    int NumBeds = 0, NumBaths = 0, NumGarage = 0, NumRecept = 0;
    int KeyNo = 0;
    QString WCAddress;
    QString HouseAddress;
    int SaleStatusInt = 0;
    int SaleTypeInt = 0;
    double Longtitude = 0, Latitude = 0;
};

// The properties to page through: only the one passed in on the first query
// (whatever its status), else those meeting the criteria, dearest first. Only
// properties with a main picture that has a large image take part (one row per
// such picture).
QList<TPortfolioHouse> LoadPortfolio(QSqlDatabase& db, const TPortfolioCriteria& criteria,
                                     const QString& passedHouseGUID, bool firstTime);

// A picture of the current property: main, additional, floor plans, aerial
// photographs and street maps, in that order.
struct TPortfolioImage {
    QString GUID;
    QByteArray SmallImage;
    QByteArray LargeImage;
    QString Caption;
};
QList<TPortfolioImage> LoadPortfolioImages(QSqlDatabase& db, const QString& houseGUID);

// "Portfolio (12 Properties)".
QString PortfolioCaption(int rows);
// The two lines of the details box: the address (or town and county) with
// the price line, then the advertising text in capitals.
QString PortfolioDetails(const TPortfolioHouse& house);
// "Selected Image" with the picture's caption in brackets when it has one.
QString SelectedImageCaption(const QString& caption);

// Bookmarks and outline viewings, in the order marked. Every property with an
// outline viewing is bookmarked too.
class TPortfolioMarks {
public:
    QStringList Bookmarks;
    QStringList Viewings;
    // A search ran while bookmarks existed: the next mark asks first whether
    // the old marks are to be cleared.
    bool SecondSearch = false;

    bool IsBookmarked(const QString& guid) const { return Bookmarks.contains(guid); }
    bool IsViewed(const QString& guid) const { return Viewings.contains(guid); }
    bool NeedsClearQuestion() const { return SecondSearch && (!Bookmarks.isEmpty() || !Viewings.isEmpty()); }
    // After the question: the answer given (true: clear), and the question is not asked again.
    void AnswerClearQuestion(bool clear);
    void SearchRan();
    // Marks or unmarks; unmarking a bookmark removes its outline viewing too.
    void ToggleBookmark(const QString& guid);
    // True when the viewing was added (and the property bookmarked), false when removed.
    bool ToggleViewing(const QString& guid);
    void Clear();
};

// The map's list: the current property first, then the others in query order.
QStringList PortfolioMapList(const QString& current, const QStringList& inQueryOrder);

// The bookmark list window's rows: the properties of the list with their
// main thumbnail, dearest first.
struct TBookmarkedHouse {
    QString GUID;
    Money AskPrice;
    QString Town;
    QByteArray SmallImage;
    int NumBeds = 0, NumBaths = 0;
    QString OverviewText;
    QString UserPriceDetails;
};
QList<TBookmarkedHouse> LoadBookmarked(QSqlDatabase& db, const QStringList& guids);

} // namespace hlm
