/*
 * Holds the rules for a property's advertising data: portal lists, sale board names, marketing
 * captions, and the steps around saving a house row. PrepareAdvertisingRow fills and trims fields
 * in the row, ReadAdvertisingChange takes the old and new values out of it, and
 * WriteAdvertisingLog turns that snapshot into events, board history and the portals' PDF copy
 * without needing the dataset. Portal lists are stored as text with each number between hash
 * signs, and the parsing, testing and writing functions all depend on that form.
 */
#include "AdvertRules.h"

#include "DataModule.h"
#include "Dataset.h"
#include "HLMTypes.h"
#include "Sql.h"
#include "Unit.h"

#include <QRegularExpression>

namespace hlm {

namespace {

const QString F_SaleBoardType = QStringLiteral("SaleBoardType");

// A null counts as false, so a flag going from null to false is not seen as a change.
bool boolOf(const QVariant& v)
{
    return !v.isNull() && v.toBool();
}

// Two stored values of an integer column are the same when both are null or both hold the same number.
bool sameInteger(const QVariant& a, const QVariant& b)
{
    // Null and 0 must stay apart, since 0 is a board type of its own ("For Sale") and toLongLong
    // would turn a null into 0.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toLongLong() == b.toLongLong();
}

} // namespace

// Splits on both hash and comma and skips the empty parts between them: "#3#,#7#," gives 3 and 7.
// Parts that are not numbers are dropped, and a repeated number keeps its first place.
QList<int> ParsePortalNumbers(const QString& adminPortalsUsed)
{
    QList<int> numbers;
    static const QRegularExpression separators(QStringLiteral("[#,]"));
    for (const QString& part : adminPortalsUsed.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok && !numbers.contains(n))
            numbers.append(n);
    }
    return numbers;
}

QList<TPortalChoice> ReadPortalChoices(QSqlDatabase& db, const QString& adminPortalsUsed)
{
    const QList<int> numbers = ParsePortalNumbers(adminPortalsUsed);
    QList<TPortalChoice> choices;
    // Without numbers there is nothing to put in the IN list, so no query is run.
    if (numbers.isEmpty())
        return choices;
    QVariantList params;
    for (int n : numbers)
        params.append(n);
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT CUID, CUName FROM Portals WHERE ") + sql::inList(QStringLiteral("CUID"), int(numbers.size()))
                                + QStringLiteral(" ORDER BY CUName"),
                            params);
    // Numbers without a row in Portals simply drop out, and the order is by name, not that of the
    // stored text.
    while (q.next())
        choices.append({q.value(0).toInt(), q.value(1).toString()});
    return choices;
}

bool PortalChosen(const QString& portalsUsed, int cuid)
{
    // The hash on both sides makes the match exact: looking for 1 does not find it in "#12#".
    return portalsUsed.contains(QLatin1Char('#') + QString::number(cuid) + QLatin1Char('#'));
}

QString PortalsUsedText(const QList<int>& chosen)
{
    QString text;
    // Every entry ends in a comma, the last one too: 3 and 7 become "#3#,#7#,". No chosen portals
    // give an empty text.
    for (int n : chosen)
        text += QLatin1Char('#') + QString::number(n) + QStringLiteral("#,");
    return text;
}

QString PortalsUsedCaption(const QString& portalsUsed, const QList<TPortalChoice>& choices)
{
    QStringList names;
    for (const TPortalChoice& c : choices)
        if (PortalChosen(portalsUsed, c.CUID))
            names.append(c.CUName);
    // "All" also appears when the stored numbers match none of the offered choices.
    return names.isEmpty() ? QStringLiteral("All") : names.join(QStringLiteral(", "));
}

QStringList BoardTypeCaptions()
{
    // The position is the stored board type, so the order must not change. BoardName and
    // BoardEventComment index the first five, 0 to 4, as real boards; the last two are not.
    return {QStringLiteral("For Sale"), QStringLiteral("Sale Agreed"), QStringLiteral("Sold"),
            QStringLiteral("For Rent"), QStringLiteral("Rented"), QStringLiteral("None"), QStringLiteral("Remove")};
}

QString BoardName(const QVariant& boardType)
{
    bool ok = false;
    // For a null, ok stays false and the result is "None", as it is for 5, 6 and anything that is
    // not a number. Type 1 gives "Sale Agreed".
    const int type = boardType.isNull() ? -1 : boardType.toInt(&ok);
    if (!ok || type < 0 || type > 4)
        return QStringLiteral("None");
    return BoardTypeCaptions().at(type);
}

QString BoardEventComment(int boardType)
{
    // Type 2 gives "Sold" in quotes followed by Board erected; a number outside 0 to 4 reads as a
    // removal.
    if (boardType >= 0 && boardType <= 4)
        return QLatin1Char('"') + BoardTypeCaptions().at(boardType) + QStringLiteral("\" Board erected");
    return QStringLiteral("Removed");
}

QString AdvertTextCaption(int characters, int limit)
{
    return QStringLiteral("Advert & Portal Text (%1 of %2 characters)").arg(characters).arg(limit);
}

TMarketCheck MarketCheckFor(int saleStatus)
{
    // Only statuses 2, 3 and 9 set the SSTC flag, which WriteAdvertisingLog reads to word its
    // event; it must agree with the caption given here.
    switch (saleStatus) {
    case 4:
    case 10:
        return {QStringLiteral("Market as 'Available'"), true, false};
    case 2:
    case 3:
    case 9:
        return {QStringLiteral("Market as 'SSTC'"), true, true};
    default:
        return {QStringLiteral("Market as 'Available'"), false, false};
    }
}

// Relies on OldValue still differing from the current value, so it has to run while the row's edit
// is pending.
TAdvertisingChange ReadAdvertisingChange(const TDataSet& houses)
{
    auto f = [&houses](const char* name) -> TField& { return houses.FieldByName(QString::fromLatin1(name)); };
    TAdvertisingChange c;
    c.HouseGUID = f("GUID").AsString();
    c.Archived = f("Archived").AsBoolean();
    c.SaleStatus = f("SaleStatusInt").AsInteger();
    // Both board types stay variants so that the later comparison can tell null from 0.
    c.OldBoardType = f("SaleBoardType").OldValue();
    c.NewBoardType = f("SaleBoardType").AsVariant();
    c.BoardDate = f("SaleBoardDate").AsDate();
    c.BoardComments = f("SaleBoardComments").AsString();
    c.Address = f("AddressStringLower").AsString();
    c.NewUpload = f("UploadToWeb").AsBoolean();
    c.UploadChanged = boolOf(f("UploadToWeb").OldValue()) != c.NewUpload;
    c.NewAvail = f("AvailOnWeb").AsBoolean();
    c.AvailChanged = boolOf(f("AvailOnWeb").OldValue()) != c.NewAvail;
    c.NewPDFGUID = f("PropertyPDFGUID").AsString();
    // A null old value becomes an empty string here, so null and empty count as the same document.
    c.PDFChanged = f("PropertyPDFGUID").OldValue().toString() != c.NewPDFGUID;
    return c;
}

void PrepareAdvertisingRow(TDataSet& houses, const QString& accommodationPlain, int adTextLength, bool useWCBullets)
{
    auto f = [&houses](const char* name) -> TField& { return houses.FieldByName(QString::fromLatin1(name)); };
    // An archived house loses its board date and is otherwise left untouched.
    if (f("Archived").AsBoolean()) {
        f("SaleBoardDate").Clear();
        return;
    }
    // Written only when different, so an unchanged text does not mark the field as edited.
    if (f("AccommodationText").AsString() != accommodationPlain)
        f("AccommodationText").SetAsString(accommodationPlain);
    // A negative length counts as 0. With a limit of 200, an empty advert takes the first 200
    // characters of the overview, one of 250 is cut to 200 and one of 150 stays as it is.
    const int limit = std::max(0, adTextLength);
    const QString advert = f("Advertisement").AsString();
    if (advert.isEmpty()) {
        const QString fromOverview = f("OverviewText").AsString().left(limit);
        if (fromOverview.isEmpty())
            f("Advertisement").Clear();
        else
            f("Advertisement").SetAsString(fromOverview);
    } else if (advert.size() > limit) {
        f("Advertisement").SetAsString(advert.left(limit));
    }
    // With useWCBullets off, the bullets are replaced from Accommodation each time, even when they
    // already hold something. With it on, only missing bullets are filled.
    if (f("WCBullets").IsNull() || f("WCBullets").AsBytes().isEmpty() || !useWCBullets) {
        if (f("Accommodation").IsNull())
            f("WCBullets").Clear();
        else
            f("WCBullets").SetAsBytes(f("Accommodation").AsBytes());
    }
    // The town only fills a gap; an address already entered is kept.
    if (f("WCAddress").AsString().isEmpty() && !f("Town").AsString().isEmpty())
        f("WCAddress").SetAsString(f("Town").AsString());
}

void WriteAdvertisingLog(db::Unit& unit, THWDataModule& dm, const TAdvertisingChange& c)
{
    if (c.Archived)
        return;
    QSqlDatabase& db = unit.db();
    // A changed board type is logged only along with a valid board date, because the event is
    // filed under that date.
    if (!sameInteger(c.OldBoardType, c.NewBoardType) && c.BoardDate.isValid()) {
        const int type = c.NewBoardType.toInt();
        TEventParams e;
        e.HouseGUID = c.HouseGUID;
        e.EventType = etSaleBoard;
        e.Comments = BoardEventComment(type);
        e.ThisDate = c.BoardDate;
        e.ThisTime = dm.ServerTime();
        dm.SQLStoreEvent(unit, e);
        // The history row compares names, not numbers: going from 5 to 6 stores an event, but both
        // read "None" and no BoardChanges row is added.
        const QString from = BoardName(c.OldBoardType), to = BoardName(c.NewBoardType);
        if (from != to)
            sql::exec(db,
                      QStringLiteral("INSERT INTO BoardChanges (HouseGUID, \"Address\", FromType, ToType, Comments) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {c.HouseGUID, c.Address.left(100), from, to, c.BoardComments});
    }
    auto quoted = [](bool v) { return QStringLiteral(" \"") + (v ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char('"'); };
    if (c.UploadChanged) {
        TEventParams e;
        e.HouseGUID = c.HouseGUID;
        e.EventType = etProperty;
        e.Comments = QStringLiteral("Web Enabled changed to") + quoted(c.NewUpload);
        dm.SQLStoreEvent(unit, e);
    }
    if (c.AvailChanged) {
        TEventParams e;
        e.HouseGUID = c.HouseGUID;
        e.EventType = etProperty;
        e.Comments = (MarketCheckFor(c.SaleStatus).SSTC ? QStringLiteral("Market As SSTC changed to")
                                                         : QStringLiteral("Market As Available changed to"))
                     + quoted(c.NewAvail);
        dm.SQLStoreEvent(unit, e);
    }
    if (c.PDFChanged) {
        // The old copy, kept under type -1, goes even when the new GUID is empty, so taking the
        // PDF off the house also removes it from the portals. This stands outside the try: an
        // error here reaches the caller.
        sql::exec(db, QStringLiteral("DELETE FROM PDFDocs WHERE HouseGUID = ? AND PDFType = -1"), {c.HouseGUID});
        if (!c.NewPDFGUID.isEmpty()) {
            // The portals' copy is a convenience: a copy that cannot be made leaves the save whole.
            try {
                // The copy has its own unit, committed only once the insert has not thrown.
                // Matching on HouseGUID as well means a document of another house inserts nothing.
                hlm::db::Unit copy(db);
                sql::exec(db,
                          QStringLiteral("INSERT INTO PDFDocs (HouseGUID, PDFType, PDFDoc) "
                                         "SELECT HouseGUID, -1, StoredDoc FROM StoredDocs WHERE \"GUID\" = ? AND HouseGUID = ?"),
                          {c.NewPDFGUID, c.HouseGUID});
                copy.commit();
            } catch (const std::exception&) {
            }
        }
    }
}

} // namespace hlm
