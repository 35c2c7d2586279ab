// The rules of the advertising window that need no widget: the portals a
// property is uploaded to, the board names, the captions that follow the
// property's status and the advert's length, and what a save derives and logs.
#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace hlm {

class TDataSet;
class THWDataModule;
namespace db {
class Unit;
}

// --- portals -------------------------------------------------------------------------------

struct TPortalChoice {
    int CUID = 0;
    QString CUName;
};
// The portal numbers of the administrator's setting (numbers between "#" and
// ","); anything that is not a number is left out, each number once.
QList<int> ParsePortalNumbers(const QString& adminPortalsUsed);
// The portals of the setting that the Portals table knows, by name.
QList<TPortalChoice> ReadPortalChoices(QSqlDatabase& db, const QString& adminPortalsUsed);
// Whether the property's PortalsUsed holds the portal ("#" + number + "#").
bool PortalChosen(const QString& portalsUsed, int cuid);
// The PortalsUsed of the chosen portals: "#3#,#7#,"; empty for none.
QString PortalsUsedText(const QList<int>& chosen);
// What "Uploads" shows: the chosen portals' names, or "All" when none is chosen.
QString PortalsUsedCaption(const QString& portalsUsed, const QList<TPortalChoice>& choices);

// --- captions ----------------------------------------------------------------------------

// The board of SaleBoardType: "For Sale" ... "Rented", "None" for 5, 6 or an unreadable value.
QString BoardName(const QVariant& boardType);
// The captions of the "Board Type" list, by type 0..6.
QStringList BoardTypeCaptions();
// The history comment of an erected board: the name quoted + " Board erected", or "Removed".
QString BoardEventComment(int boardType);
// "Advert & Portal Text (12 of 255 characters)".
QString AdvertTextCaption(int characters, int limit);

struct TMarketCheck {
    QString Caption;
    bool Enabled = false;
    bool SSTC = false; // marketed as sold subject to contract
};
// The marketing check box for the sale status.
TMarketCheck MarketCheckFor(int saleStatus);

// --- saving --------------------------------------------------------------------------------

// What a save of the advertising row compares: the values before the edit and now.
struct TAdvertisingChange {
    QString HouseGUID;
    bool Archived = false;
    int SaleStatus = 0;
    QVariant OldBoardType, NewBoardType;
    QDate BoardDate;
    QString BoardComments;
    QString Address; // AddressStringLower
    bool UploadChanged = false, NewUpload = false;
    bool AvailChanged = false, NewAvail = false;
    bool PDFChanged = false;
    QString NewPDFGUID;
};
// Reads the change from a row being edited.
TAdvertisingChange ReadAdvertisingChange(const TDataSet& houses);
// Fills what the save derives in the row: an archived property only loses its
// board date; otherwise the plain copy of the accommodation, the advert (cut
// to the limit, or taken from the overview when empty), the key features
// (the accommodation when empty or not in use) and the web address (the
// advert address when empty).
void PrepareAdvertisingRow(TDataSet& houses, const QString& accommodationPlain, int adTextLength, bool useWCBullets);
// Writes what the save logs, inside the save's unit: the board event and the
// board change, the web and marketing events, and the portal copy of the
// details PDF. Nothing for an archived property.
void WriteAdvertisingLog(db::Unit& unit, THWDataModule& dm, const TAdvertisingChange& change);

} // namespace hlm
