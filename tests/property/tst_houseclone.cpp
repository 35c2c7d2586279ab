/*
 * Exercises the cloning of a property against a test database, from the stored rows up to the
 * dialog and the property window. The cloning tests build a source with richProperty(), describe
 * the copy with request(), run CloneProperty() inside a db::Unit and read the rows back with SQL.
 * Where the position matters, PlaceClone() has to run first, because it fills in the request that
 * CloneProperty() then reads. The last three tests drive widgets through the fixture instead. All
 * share one fixture and one fake geocoding transport, both set up in initTestCase().
 */
#include "Catalogue.h"
#include "ClonePropertyFrm.h"
#include "DialogRunner.h"
#include "Geocode.h"
#include "HouseClone.h"
#include "HouseReadiness.h"
#include "HouseRules.h"
#include "HWMisc.h"
#include "MemTable.h"
#include "PropertyWindowFixture.h"
#include "Shots.h"
#include "Sql.h"
#include "SqlDataset.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// The geocoding service: places postcodes of the HM9 district, finds nothing else.
class DistrictGeocoder final : public HttpTransport {
public:
    // Answers without any network, so the outcome depends only on the q parameter. "HM9 1AB" gives
    // one place at 52.5, -1.75, while "HM2 2BB" gives an empty JSON array. Both carry status 200,
    // so a miss reads as a completed lookup with no hit rather than as a failed request.
    HttpResponse send(const HttpRequest& request) override
    {
        ++calls;
        HttpResponse r;
        r.status = 200;
        r.contentType = "application/json";
        const QString q = QUrlQuery(request.url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        r.body = q.startsWith(QLatin1String("HM9")) ? QByteArray(R"([{"lat":"52.5","lon":"-1.75"}])") : "[]";
        return r;
    }
    // Counts requests over the whole run, since one object serves all the tests. A test that
    // checks the number must set it to zero first.
    int calls = 0;
};

// A row as comparable text: column -> value.
QMap<QString, QString> rowText(QSqlDatabase& db, const QString& table, const QString& keyColumn, const QString& key)
{
    // The table and column names are pasted into the SQL as text, so a name that needs quoting
    // must arrive quoted, as "\"GUID\"" does. The key itself is bound. High precision asks the
    // driver for exact numbers as text, so amounts are not compared after rounding to a double.
    const QSqlRecord r = sql::firstRow(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, keyColumn), {key},
                                       QSql::HighPrecision);
    QMap<QString, QString> out;
    for (int i = 0; i < r.count(); ++i) {
        const QVariant v = r.value(i);
        // Keys are lower-cased so that lookups do not depend on how the driver spells a column.
        // Null gets its own marker because toString() would turn it into the same empty text as a
        // blank value, and bytes become hex so that any content can be compared.
        out.insert(r.fieldName(i).toLower(),
                   v.isNull() ? QStringLiteral("<null>")
                              : (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                     : v.toString()));
    }
    return out;
}

} // namespace

// Qt Test calls init() and cleanup() around every row of a data-driven test, not just around every
// function, so each row works on its own begin() and end() of the fixture.
class TstHouseClone : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup() { m_fx.end(); }

    void copyTakesTheDescriptionOnly();
    void imagesOnlyWhenAsked_data();
    void imagesOnlyWhenAsked();
    void copyIsPlacedAtItsOwnAddress_data();
    void copyIsPlacedAtItsOwnAddress();
    void saveWaitsForADifference_data();
    void saveWaitsForADifference();
    void dialogRelabelsThePrice();
    void windowClonesAndShowsTheCopy_data();
    void windowClonesAndShowsTheCopy();
    void uploadableShowsTheCheck();

private:
    QSqlDatabase& db() { return m_fx.db(); }
    int count(const QString& sql, const QVariantList& params = {}) { return m_fx.count(sql, params); }
    // A Sale Agreed property with pictures, notes, an offer, a purchaser and a stored particulars PDF.
    QString richProperty();
    TCloneRequest request(const QString& source, const QString& postcode);

    test::PropertyWindowFixture m_fx;
    // Shared with Geocoder, which sends through it; the pointer is kept here so that a test can
    // read and reset the call count.
    std::shared_ptr<DistrictGeocoder> m_geocoder;
    // Client the copies are made for, added afresh in init(), so a value from an earlier test must
    // not be kept.
    QString m_newClient;
};

void TstHouseClone::initTestCase()
{
    QVERIFY(m_fx.start());
    GeocoderSettings geo;
    // The host need not exist, because the transport passed to configure() replies without looking
    // at it.
    geo.serviceUrl = QStringLiteral("https://geo.test/search");
    geo.serviceKey = QStringLiteral("k");
    m_geocoder = std::make_shared<DistrictGeocoder>();
    Geocoder::configure(geo, m_geocoder);
}

void TstHouseClone::cleanupTestCase()
{
    // The geocoder's settings are static and not part of the fixture, so they are replaced with
    // blank ones here rather than by stop().
    Geocoder::configure({});
    m_fx.stop();
}

void TstHouseClone::init()
{
    QVERIFY(m_fx.begin({QStringLiteral("Houses"), QStringLiteral("Vendors"), QStringLiteral("Clients"),
                        QStringLiteral("NewImages"), QStringLiteral("CSVNotes"), QStringLiteral("Offers"),
                        QStringLiteral("OffersDet"), QStringLiteral("StoredDocs"), QStringLiteral("Events"),
                        QStringLiteral("Landlord"), QStringLiteral("Telephones")}));
    // This client is separate from the source's vendor. A copy that wrongly kept the old vendor
    // would therefore fail the check on clientguid.
    m_newClient = m_fx.addClient(QStringLiteral("Newby"), QStringLiteral("1 New Road"));
}

QString TstHouseClone::richProperty()
{
    const QString prosp = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    // The first set of columns goes to the Houses row and the second to its Vendors row. The
    // values mix sale history, which a copy must drop, with description, which it must keep. They
    // differ from one another where they could be confused: asking 300000, agreed 295000 and last
    // asking 310000.
    const QString house = m_fx.addProperty(
        QStringLiteral("Flat 1\r\nThe Maltings\r\nHollowmere"),
        {{"SaleStatusInt", 4},
         {"AskPrice", Money::fromPounds(300000).toVariant()},
         {"SalePrice", Money::fromPounds(295000).toVariant()},
         {"ProspGUID", prosp},
         {"SaleAgreedDate", QDate(2026, 5, 1)},
         {"InstructionDate", QDate(2026, 1, 10)},
         {"SaleBoardType", 1},
         {"SaleBoardDate", QDate(2026, 5, 2)},
         {"LastAskPrice", Money::fromPounds(310000).toVariant()},
         {"UserPriceDetails", "Offers over"},
         {"NumBeds", 2},
         {"NumBaths", 1},
         {"ClassVal01", 3},
         {"Description", "Second-floor flat with a river view"},
         {"Overview", QByteArray("<p>Bright flat</p>")},
         {"Thumbnail", QByteArray("thumb-bytes")},
         {"BrochureLink", "https://example.test/b.pdf"},
         {"DraftDetails", false},
         {"Acreage", 0.25}},
        {{"CommissionRate", 1.5},
         {"CommissionAmount", Money::fromPounds(4500).toVariant()},
         {"ReceivedSignedAgencyAgreement", true},
         {"MtgRefMade", true}});
    // The document needs the house's key and the house needs the document's, so the house is
    // inserted first, then the document, and the link back is made by the update.
    const QString pdf = InsertRow(db(), QStringLiteral("StoredDocs"), {{"HouseGUID", house}});
    sql::exec(db(), QStringLiteral("UPDATE Houses SET PropertyPDFGUID = ? WHERE \"GUID\" = ?"), {pdf, house});
    // The two pictures share the same Order and differ in ImageType, so sorting on ImageType alone
    // gives a fixed sequence. Their bytes are readable text that names the size and the picture.
    InsertRow(db(), QStringLiteral("NewImages"),
              {{"HouseGUID", house}, {"ImageType", 0}, {"Order", 1}, {"Caption", "Front"},
               {"SmallImage", QByteArray("small-0")}, {"LargeImage", QByteArray("large-0")}});
    InsertRow(db(), QStringLiteral("NewImages"),
              {{"HouseGUID", house}, {"ImageType", 1}, {"Order", 1}, {"Caption", "Kitchen"},
               {"SmallImage", QByteArray("small-1")}, {"LargeImage", QByteArray("large-1")}});
    // One row in each of these tables is enough: a count of zero for the copy only means something
    // if the source had a row to bring along.
    InsertRow(db(), QStringLiteral("CSVNotes"), {{"HouseGUID", house}});
    InsertRow(db(), QStringLiteral("Offers"), {{"HouseGUID", house}, {"ProspGUID", prosp}});
    InsertRow(db(), QStringLiteral("OffersDet"), {{"HouseGUID", house}, {"ProspGUID", prosp}});
    return house;
}

TCloneRequest TstHouseClone::request(const QString& source, const QString& postcode)
{
    TCloneRequest r;
    r.sourceGUID = source;
    // The address is given twice, as the block with line breaks and as separate parts, because the
    // tests check both the joined address strings and the single postcode column.
    r.address = {{"HouseAddress", QStringLiteral("Flat 2\r\nThe Maltings\r\nHollowmere")},
                 {"Address_HouseNo", QStringLiteral("Flat 2")},
                 {"Address_Street", QStringLiteral("The Maltings")},
                 {"Address_Town", QStringLiteral("Hollowmere")},
                 {"Address_PostCode", postcode}};
    // Sale type 3 is a letting, so 950 is a rent. The source was put in with an asking price of
    // 300000, which makes a price carried over by mistake easy to see.
    r.saleType = 3;
    r.askPrice = Money::fromPounds(950);
    r.clientGUID = m_newClient;
    r.branchMnem = QStringLiteral("HOL");
    return r;
}

// Takes a snapshot of the source's house and vendor rows, clones, and then checks three kinds of
// column: those that must equal the source, those that must differ from it, and those that must
// hold an exact new value.
void TstHouseClone::copyTakesTheDescriptionOnly()
{
    const QString source = richProperty();
    const auto houseBefore = rowText(db(), QStringLiteral("Houses"), QStringLiteral("\"GUID\""), source);
    const auto vendorBefore = rowText(db(), QStringLiteral("Vendors"), QStringLiteral("HouseGUID"), source);
    // This row has to exist before the clone is made, because its key is what the copy's
    // landlordguid is expected to hold.
    const QString landlord = InsertRow(db(), QStringLiteral("Landlord"), {{"ClientGUID", m_newClient}});

    TCloneRequest r = request(source, QStringLiteral("HM9 9ZZ"));
    // Works on the request alone and needs no unit. It must come before CloneProperty(), which
    // takes the position from the request.
    PlaceClone(r, GetPostcodeLatLong);
    QString copy;
    {
        // The braces end the unit before anything is compared, so the checks below read committed
        // rows.
        db::Unit unit(db());
        copy = CloneProperty(unit, r);
        unit.commit();
    }
    // The source is as it was.
    QCOMPARE(rowText(db(), QStringLiteral("Houses"), QStringLiteral("\"GUID\""), source), houseBefore);
    QCOMPARE(rowText(db(), QStringLiteral("Vendors"), QStringLiteral("HouseGUID"), source), vendorBefore);

    const auto h = rowText(db(), QStringLiteral("Houses"), QStringLiteral("\"GUID\""), copy);
    // Descriptive columns come across as they are.
    const QStringList set = CloneAddressColumns() + QStringList{
        "GUID", "RecRv", "HouseRef", "Archived", "DraftDetails", "ValuationCancelled", "SaleBoardType", "SaleStatusInt",
        "ManagingMnem", "SaleTypeInt", "AskPrice", "AddressString", "AddressStringLower", "Latitude", "Longtitude",
        "PropertyPDFGUID", "LandlordGUID", "AmendDateTime"};
    // Goes through the catalogue's own column list, so a column added to Houses later is compared
    // too, unless it is named in the list above or among the excluded ones. Such a column must
    // then either be copied or be put on one of those lists.
    for (const ColumnDef& c : Catalogue::builtIn().find(QStringLiteral("Houses"))->columns) {
        const QString key = c.name.toLower();
        if (set.contains(c.name, Qt::CaseInsensitive) || HouseCloneExcludedColumns().contains(c.name, Qt::CaseInsensitive))
            continue;
        QCOMPARE(h.value(key), houseBefore.value(key));
    }
    // Two values are spelled out because the loop alone would also pass if a name were absent from
    // both maps, where value() gives two equal empty strings.
    QCOMPARE(h.value("description"), QStringLiteral("Second-floor flat with a river view"));
    QCOMPARE(h.value("numbeds"), QStringLiteral("2"));
    // The sale's history stays behind.
    for (const char* c : {"prospguid", "saleprice", "saleagreeddate", "instructiondate", "saleboarddate",
                          "lastaskprice", "userpricedetails"})
        QVERIFY2(h.value(QLatin1String(c)) != houseBefore.value(QLatin1String(c)), c);
    // The source had status 4 and board type 1, so finding 5 in both shows that they were set anew
    // and not copied.
    QCOMPARE(h.value("salestatusint"), QStringLiteral("5"));
    QCOMPARE(h.value("saleboardtype"), QStringLiteral("5"));
    QCOMPARE(h.value("saletypeint"), QStringLiteral("3"));
    QCOMPARE(Money::fromVariant(h.value("askprice")), Money::fromPounds(950));
    // Drivers return a boolean as text in either form, so both spellings are accepted.
    QVERIFY(h.value("archived") == QLatin1String("false") || h.value("archived") == QLatin1String("0"));
    QVERIFY(h.value("draftdetails") == QLatin1String("true") || h.value("draftdetails") == QLatin1String("1"));
    // Its own reference, address and place; no link to the source's particulars.
    QVERIFY(h.value("houseref").startsWith(QLatin1String("HOL")));
    QVERIFY(h.value("houseref") != houseBefore.value("houseref"));
    // Three letters of the branch and seven further characters make ten.
    QCOMPARE(h.value("houseref").size(), 10);
    QCOMPARE(h.value("managingmnem"), QStringLiteral("HOL"));
    // Each line break of the address block becomes a comma and a space. Despite its name,
    // addressstringlower keeps the case as typed, and addressstring is the one in capitals.
    QCOMPARE(h.value("addressstringlower"), QStringLiteral("Flat 2, The Maltings, Hollowmere"));
    QCOMPARE(h.value("addressstring"), QStringLiteral("FLAT 2, THE MALTINGS, HOLLOWMERE"));
    QCOMPARE(h.value("address_postcode"), QStringLiteral("HM9 9ZZ"));
    QCOMPARE(h.value("latitude").toDouble(), 52.5);
    QCOMPARE(h.value("longtitude").toDouble(), -1.75);
    QCOMPARE(h.value("propertypdfguid"), QStringLiteral("<null>"));
    // A letting: the new vendor's landlord.
    QCOMPARE(h.value("landlordguid"), landlord);
    // Pictures came too; notes and offers did not.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NewImages WHERE HouseGUID = ?"), {copy}), 2);
    QCOMPARE(h.value("thumbnail"), houseBefore.value("thumbnail"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CSVNotes WHERE HouseGUID = ?"), {copy}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Offers WHERE HouseGUID = ?"), {copy}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OffersDet WHERE HouseGUID = ?"), {copy}), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ?"), {copy}), 0);
    // The vendor's terms, for the chosen client.
    const auto v = rowText(db(), QStringLiteral("Vendors"), QStringLiteral("HouseGUID"), copy);
    QCOMPARE(v.value("clientguid"), m_newClient);
    for (const char* c : {"commissionrate", "commissionamount", "receivedsignedagencyagreement", "mtgrefmade"})
        QCOMPARE(v.value(QLatin1String(c)), vendorBefore.value(QLatin1String(c)));
    // The vendor row is a new one with its own key. The terms are equal, but the source's row is
    // not shared.
    QVERIFY(v.value("guid") != vendorBefore.value("guid"));
}

void TstHouseClone::imagesOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("include");
    QTest::newRow("with images") << true;
    QTest::newRow("without images") << false;
}

// The flag governs the picture rows and the thumbnail together: a copy without pictures must not
// show the source's thumbnail either.
void TstHouseClone::imagesOnlyWhenAsked()
{
    QFETCH(bool, include);
    const QString source = richProperty();
    TCloneRequest r = request(source, QString());
    r.includeImages = include;
    db::Unit unit(db());
    const QString copy = CloneProperty(unit, r);
    unit.commit();
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT ImageType, \"Order\", Caption, SmallImage, LargeImage FROM NewImages "
                                                 "WHERE HouseGUID = ? ORDER BY ImageType"),
                            {copy});
    QStringList images;
    // Builds one text for each picture, such as "Front:small-0:large-0", so that caption and both
    // sizes are compared together and a mix-up between two pictures would show.
    while (q.next())
        images << q.value(2).toString() + QLatin1Char(':') + QString::fromLatin1(q.value(3).toByteArray()) +
                      QLatin1Char(':') + QString::fromLatin1(q.value(4).toByteArray());
    const QStringList expected = include ? QStringList{"Front:small-0:large-0", "Kitchen:small-1:large-1"} : QStringList();
    QCOMPARE(images, expected);
    // toByteArray() gives an empty array for null as well, so the second case accepts a thumbnail
    // that is null or has no bytes.
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Thumbnail FROM Houses WHERE \"GUID\" = ?"), {copy}).toByteArray(),
             include ? QByteArray("thumb-bytes") : QByteArray());
    // The source still has both rows, which shows that pictures are copied and not moved.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NewImages WHERE HouseGUID = ?"), {source}), 2);
}

void TstHouseClone::copyIsPlacedAtItsOwnAddress_data()
{
    QTest::addColumn<QString>("postcode");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<int>("asked");
    // The last column is the number of requests expected. A hit ends the search after one, a miss
    // leads to a second attempt, and an empty postcode sends none.
    QTest::newRow("found") << "HM9 1AB" << 52.5 << -1.75 << 1;
    // Not found, nor without its country: no place rather than the source's.
    QTest::newRow("not found") << "HM2 2BB" << 0.0 << 0.0 << 2;
    QTest::newRow("no postcode") << "" << 0.0 << 0.0 << 0;
}

void TstHouseClone::copyIsPlacedAtItsOwnAddress()
{
    QFETCH(QString, postcode);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(int, asked);
    const QString source = richProperty();
    TCloneRequest r = request(source, postcode);
    // Set to zero after the source is built, so that only the requests of PlaceClone() are
    // counted.
    m_geocoder->calls = 0;
    PlaceClone(r, GetPostcodeLatLong);
    QCOMPARE(m_geocoder->calls, asked);
    db::Unit unit(db());
    const QString copy = CloneProperty(unit, r);
    unit.commit();
    const QSqlRecord h = sql::firstRow(db(), QStringLiteral("SELECT Latitude, Longtitude FROM Houses WHERE \"GUID\" = ?"),
                                       {copy});
    // A null column also reads as 0.0 here, so the rows without a place accept either null or
    // zero.
    QCOMPARE(h.value(0).toDouble(), latitude);
    QCOMPARE(h.value(1).toDouble(), longitude);
}

void TstHouseClone::saveWaitsForADifference_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("differs");
    const QString a = QStringLiteral("1 Same Street\r\nHollowmere");
    const QString c = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
    QTest::newRow("the same") << a << 1 << c << false;
    // Keys are compared without regard to case, so the same vendor written in lower case must not
    // count as a change.
    QTest::newRow("the same vendor, other case") << a << 1 << c.toLower() << false;
    QTest::newRow("another address") << QStringLiteral("2 Same Street\r\nHollowmere") << 1 << c << true;
    QTest::newRow("to let") << a << 3 << c << true;
    QTest::newRow("another vendor") << a << 1 << QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000002}") << true;
}

void TstHouseClone::saveWaitsForADifference()
{
    QFETCH(QString, address);
    QFETCH(int, saleType);
    QFETCH(QString, client);
    QFETCH(bool, differs);
    // Each new value is followed by the one it is compared with. The originals are fixed, sale
    // type 1 among them, so each row of the table changes at most one thing and shows that it is
    // enough by itself.
    QCOMPARE(CloneDiffers(address, QStringLiteral("1 Same Street\r\nHollowmere"), saleType, 1, client,
                          QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}")),
             differs);
}

void TstHouseClone::dialogRelabelsThePrice()
{
    TClonePropertyForm dlg(m_fx.mainWindow(), m_fx.dm().PickList(QStringLiteral("SaleRentCombo")));
    TMemTable& row = dlg.memTblAddress();
    // The dialog works from one row that holds current and original values side by side. They
    // start equal, which is why Save is disabled until the sale type changes.
    row.Append();
    row.FieldByName(QStringLiteral("HouseAddress")).SetValue(QStringLiteral("1 Same Street"));
    row.FieldByName(QStringLiteral("OrigAddress")).SetValue(QStringLiteral("1 Same Street"));
    row.FieldByName(QStringLiteral("SaleTypeInt")).SetValue(1);
    row.FieldByName(QStringLiteral("OrigSaleTypeInt")).SetValue(1);
    row.Post();
    // The row was filled behind the dialog's back, so Reload() is needed before the controls are
    // looked at.
    dlg.Reload();
    dlg.show();
    QVERIFY(!dlg.btnSave->isEnabled());
    QCOMPARE(dlg.lblAskPrice->text(), QStringLiteral("Ask Price"));
    QVERIFY(dlg.cbIncludeImages->isChecked());
    const int letting = dlg.cbSaleType->findData(3);
    QVERIFY(letting >= 0);
    dlg.cbSaleType->setCurrentIndex(letting);
    // Qt sends activated() only when a user picks an entry, not when the index is set from code,
    // so it is emitted by hand after setCurrentIndex().
    emit dlg.cbSaleType->activated(letting);
    QCOMPARE(dlg.lblAskPrice->text(), QStringLiteral("Rental Price"));
    QVERIFY(dlg.btnSave->isEnabled());
    QVERIFY(test::ShowsText(dlg, QStringLiteral("Rental Price")));
    QVERIFY(test::SaveShot(dlg, QStringLiteral("archive/clone-dialog")));
}

void TstHouseClone::windowClonesAndShowsTheCopy_data()
{
    QTest::addColumn<bool>("archive");
    QTest::newRow("current list") << false;
    QTest::newRow("archive list") << true;
}

// Runs the whole path from the window's action through the dialog to the stored copy. The copy is
// current even when its source is archived, so the two rows of the table differ in whether the
// open list can show it.
void TstHouseClone::windowClonesAndShowsTheCopy()
{
    QFETCH(bool, archive);
    const QString source = m_fx.addProperty(QStringLiteral("3 Pattern Row\r\nHollowmere"),
                                            {{"Archived", archive}, {"Address_PostCode", "HM9 3PR"}});
    auto w = m_fx.openWindow(source, archive);
    QVERIFY(w->aDuplicateProperty->isEnabled());
    ScriptedDialogRunner runner;
    // The script has to be laid down before trigger(), which returns only after the dialogs have
    // been dealt with. The lambda plays the user while the clone dialog is up.
    runner.expect([](QDialog& d) {
        auto& dlg = dynamic_cast<TClonePropertyForm&>(d);
        QVERIFY(dlg.edNewVendor->toPlainText().contains(QStringLiteral("3 Pattern Row")));
        QVERIFY(!dlg.btnSave->isEnabled());
        TMemTable& row = dlg.memTblAddress();
        // Changing the address is what enables Save. Reload() brings the posted row into the
        // dialog before the button is checked and clicked.
        row.Edit();
        row.FieldByName(QStringLiteral("HouseAddress")).SetValue(QStringLiteral("4 Pattern Row\r\nHollowmere"));
        row.FieldByName(QStringLiteral("Address_HouseNo")).SetValue(QStringLiteral("4"));
        row.Post();
        dlg.Reload();
        dlg.cbIncludeImages->setChecked(false);
        QVERIFY(dlg.btnSave->isEnabled());
        dlg.btnSave->click();
    });
    // Only the archive list brings up a second dialog, the notice that the copy will not be
    // visible, and it has to be scripted after the clone dialog.
    if (archive)
        runner.click(QStringLiteral("OK"));
    w->aDuplicateProperty->trigger();
    QCOMPARE(runner.faults(), 0);
    // The copy's key is not handed back by the window, so the copy is found by its joined address,
    // which the source does not share.
    const QString copy = sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM Houses WHERE AddressStringLower = ?"),
                                     {QStringLiteral("4 Pattern Row, Hollowmere")})
                             .toString();
    QVERIFY(!copy.isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE \"GUID\" = ? AND Archived = ?"), {copy, false}), 1);
    if (archive) {
        // Position 1 is the second dialog seen; position 0 was the clone dialog.
        QVERIFY(runner.seen().at(1).text.contains(QStringLiteral(
            "Cloned property has been added but will not be visible until you view non-archived properties!")));
        QCOMPARE(w->memTblHouses().RecordCount(), 1);
    } else {
        // The list now holds source and copy, and both the list and the record behind it must
        // stand on the copy.
        QCOMPARE(w->memTblHouses().RecordCount(), 2);
        QCOMPARE(w->memTblHouses().FieldByName(QStringLiteral("GUID")).AsString(), copy);
        QCOMPARE(w->tblHouses().FieldByName(QStringLiteral("GUID")).AsString(), copy);
    }
}

void TstHouseClone::uploadableShowsTheCheck()
{
    InsertRow(db(), QStringLiteral("NewClasses"), {{"ClassID", 2}, {"ClassName", "Style"}});
    // Loading has to follow the insert, so that the warning expected below can name the new
    // classification.
    m_fx.dm().LoadClassifications();
    const QString house = m_fx.addProperty(QStringLiteral("5 Portal Place\r\nHollowmere"),
                                           {{"UploadToWeb", true}, {"SaleStatusInt", 1}, {"RMClass", 2},
                                            {"AskPrice", Money::fromPounds(200000).toVariant()},
                                            {"Overview", QByteArray("<p>Lovely</p>")}});
    auto w = m_fx.openWindow(house);
    QVERIFY(w->aDiagnostics->isEnabled());
    // The property is marked for upload and has a price and an overview, so what remains is a
    // warning. Clearing UploadToWeb further down turns the state into blocked.
    QCOMPARE(w->DiagnosticsState, int(usWarnings));
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    w->aDiagnostics->trigger();
    QVERIFY(runner.seen().value(0).text.contains(QStringLiteral("1) Classification Style is not set")));
    // A change while editing is seen at once.
    w->tblHouses().Edit();
    w->tblHouses().FieldByName(QStringLiteral("UploadToWeb")).SetValue(false);
    // Asks for a refresh while the record is still being edited; nothing has been posted, so the
    // new state must come from the edited values.
    w->updateActions();
    QCOMPARE(w->DiagnosticsState, int(usBlocked));
    // The edit is dropped before the picture is taken, so the window is shown with the stored
    // record.
    w->DiscardRecord();
    QVERIFY(test::SaveShot(*w, QStringLiteral("archive/property-window")));
    auto archived = m_fx.openWindow({}, true);
    QVERIFY(!archived->aDiagnostics->isEnabled());
}

// Supplies main() for this test program. The moc output is included after it because the class
// with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TstHouseClone)
#include "tst_houseclone.moc"
