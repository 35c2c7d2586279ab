/*
 * Tests the property advertising form and its rules against a test database: portal lists, board
 * changes, derived texts, logged events and the portals' PDF. Tests that save follow one path:
 * addProperty inserts a Houses row, open builds THouseAdvertisingForm on it, the test edits
 * widgets or the qHouses dataset, SaveChanges or closing writes it, and SQL reads back the result.
 * The database session lasts for the whole run, while init resets tables, fixes the clock and
 * opens a new data module for each test. AdminSettings changed on m_dm therefore go with it in
 * cleanup.
 */
#include "AdvertRules.h"
#include "AdvertsEntryFrm.h"
#include "Clock.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "HouseAdvertising.h"
#include "HouseDet.h"
#include "HouseParticulars.h"
#include "HWMisc.h"
#include "HWText.h"
#include "PropertyTextEdit.h"
#include "ShellFixture.h"
#include "SubWindowFixture.h"
#include "Sql.h"
#include "SqlDataset.h"
#include "MemTable.h"
#include "UKFormat.h"
#include "Unit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace hlm;

namespace {

// A long text with quotes, apostrophes and characters beyond ASCII.
QString longText(int length)
{
    return test::RepeatedText(
        QStringLiteral("Caf\u00e9 \u201cNo.\u00a01\u201d \u2013 O'Brien's \"loft\" 12'6\" \u00a3250 \u00bd "), length);
}

} // namespace

class TstHouseAdvertising : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // The _data slots are not tests: Qt Test calls each one for its rows before running the test
    // it is named after.
    void portalNumbers_data();
    void portalNumbers();
    void portalTokens();
    void marketCheck_data();
    void marketCheck();
    void portalChoicesComeFromTheTable();
    void boardChange_data();
    void boardChange();
    void savingDerivesTheTexts();
    void archivedPropertyOnlyLosesItsBoardDate();
    void sstcMarketingAndWebAreLogged();
    void detailsPdfForThePortals();
    void longTextRoundTrips();
    void metricConversionWhileTyping();
    void phrasesGoToTheActiveEditor();
    void archiveIsReadOnly();
    void closeAsksToSave();
    void screenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addProperty(const QVariantMap& extra = {});
    std::unique_ptr<THouseAdvertisingForm> open(const QString& guid, bool archive = false);
    int count(const QString& sql, const QVariantList& params = {}) { return sql::scalar(db(), sql, params).toInt(); }
    QStringList comments(const QString& house, int type)
    {
        // Sorted by text, so tests can compare with a fixed list whatever order the events were
        // written in.
        return sql::firstColumn(db(), "SELECT Comments FROM Events WHERE HouseGUID=? AND EventType=? ORDER BY Comments",
                                {house, type});
    }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
};

void TstHouseAdvertising::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstHouseAdvertising::cleanupTestCase()
{
    // The session is closed before the database object it was opened with is destroyed.
    m_session.reset();
    m_tdb.reset();
}

void TstHouseAdvertising::init()
{
    // Qt Test calls init before each data row as well, so every boardChange case starts without
    // events or board changes.
    test::ResetTables(db(), {"Houses", "Vendors", "Clients", "Events", "BoardChanges", "PDFDocs", "StoredDocs",
                             "Phrases", "Users", "Branches"});
    // The branch comes before the user, whose record names it by its code HOL.
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    test::AddUser(db(), "JANE", "HOL", {}, {{"Initials", "JQP"}});
    // The clock is fixed before the data module opens. boardChange expects 11:00 as the time of
    // its events.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = test::OpenDataModule(*m_tdb);
    // A failure here makes Qt Test skip the test function, so m_dm is never dereferenced as null
    // by open.
    QVERIFY(m_dm);
    // These initials are what boardChange expects to find on the events it logs.
    m_dm->Session.LoginInits = "JQP";
}

void TstHouseAdvertising::cleanup()
{
    // The reverse of the order in init: the data module goes while the fixed clock is still in
    // place.
    m_dm.reset();
    m_clock.reset();
}

QString TstHouseAdvertising::addProperty(const QVariantMap& extra)
{
    QVariantMap row{{"HouseAddress", "12 Mill Lane\r\nHollowmere\r\nHM1 1AA"},
                    {"AddressStringLower", "12 Mill Lane, Hollowmere, HM1 1AA"},
                    {"AddressString", "12 MILL LANE, HOLLOWMERE, HM1 1AA"},
                    {"HouseRef", "HOL0000001"},
                    {"SaleTypeInt", 1},
                    {"SaleStatusInt", 1}};
    // insert replaces the value of a key already present, so extra wins over the defaults: a
    // SaleStatusInt of 4 replaces the 1 above and the other defaults stay.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    // The result is the new row's GUID, which tests pass to open and use as HouseGUID in their
    // queries.
    return test::InsertRow(db(), "Houses", row);
}

std::unique_ptr<THouseAdvertisingForm> TstHouseAdvertising::open(const QString& guid, bool archive)
{
    auto form = std::make_unique<THouseAdvertisingForm>(nullptr, nullptr, guid, archive, *m_dm);
    // With this attribute set, close() would have Qt delete the form, and the unique_ptr would
    // then delete it a second time.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
}

void TstHouseAdvertising::portalNumbers_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("empty") << "" << QList<int>{};
    // The comma after the last token adds no further entry.
    QTest::newRow("tokens") << "#3#,#7#," << QList<int>{3, 7};
    QTest::newRow("plain list") << "1,2" << QList<int>{1, 2};
    // A number keeps its first place and later repeats are dropped.
    QTest::newRow("repeats once") << "#1#,#1#,#2#" << QList<int>{1, 2};
    // A token that is not a number adds nothing: #x# does not turn into 0.
    QTest::newRow("words left out") << "#1#,#1) OR 1=1 --#,#x#" << QList<int>{1};
}

void TstHouseAdvertising::portalNumbers()
{
    QFETCH(QString, setting);
    QFETCH(QList<int>, numbers);
    QCOMPARE(ParsePortalNumbers(setting), numbers);
}

void TstHouseAdvertising::portalTokens()
{
    const QList<TPortalChoice> choices{{3, "OnTheMarket"}, {1, "Rightmove"}, {13, "Thirteen"}};
    // Each number is wrapped in hashes and followed by a comma, the last one included.
    QCOMPARE(PortalsUsedText({3, 13}), QString("#3#,#13#,"));
    QCOMPARE(PortalsUsedText({}), QString());
    QVERIFY(PortalChosen("#13#,", 13));
    QVERIFY(!PortalChosen("#13#,", 1)); // "#1#" is not inside "#13#"
    QVERIFY(!PortalChosen("#13#,", 3));
    QCOMPARE(PortalsUsedCaption("#3#,#13#,", choices), QString("OnTheMarket, Thirteen"));
    QCOMPARE(PortalsUsedCaption({}, choices), QString("All"));
    // Portal 1 is chosen, but with no choices to give it a name the caption falls back to All.
    QCOMPARE(PortalsUsedCaption("#1#,", {}), QString("All"));
}

void TstHouseAdvertising::marketCheck_data()
{
    // Statuses 2, 3 and 9 switch the caption to SSTC and leave the box enabled. Of those that read
    // Available, 4 and 10 enable it, while 1 and 6 disable it.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("available") << 1 << "Market as 'Available'" << false;
    QTest::newRow("sale agreed") << 4 << "Market as 'Available'" << true;
    QTest::newRow("under offer") << 10 << "Market as 'Available'" << true;
    QTest::newRow("completed") << 2 << "Market as 'SSTC'" << true;
    QTest::newRow("exchanged") << 3 << "Market as 'SSTC'" << true;
    QTest::newRow("completed paid") << 9 << "Market as 'SSTC'" << true;
    QTest::newRow("withdrawn") << 6 << "Market as 'Available'" << false;
}

void TstHouseAdvertising::marketCheck()
{
    QFETCH(int, status);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QCOMPARE(MarketCheckFor(status).Caption, caption);
    QCOMPARE(MarketCheckFor(status).Enabled, enabled);
    // The same expectations are checked on the form, so the rule and the check box cannot drift
    // apart.
    auto form = open(addProperty({{"SaleStatusInt", status}}));
    QCOMPARE(form->cbAvailOnWeb->text(), caption);
    QCOMPARE(form->cbAvailOnWeb->isEnabled(), enabled);
}

void TstHouseAdvertising::portalChoicesComeFromTheTable()
{
    const QString house = addProperty({{"PortalsUsed", "#3#,"}});
    {
        // No portals in the settings: nothing to choose, and "All".
        auto form = open(house);
        QVERIFY(form->PortalsMenu->actions().isEmpty());
        // The row does hold #3#, but the caption names only portals that are on offer, and here
        // there are none.
        QCOMPARE(form->btnPortalsUsed->text(), QString("All"));
    }
    // A number the table does not know, and text that is not a number, are left out.
    sql::exec(db(), "UPDATE Admin SET PortalsUsed=? WHERE Options='OPTIONS'", {"#1#,#3#,#99#,#2') OR ('1'='1#,"});
    auto form = open(house);
    QStringList names;
    for (QAction* a : form->PortalsMenu->actions())
        names << a->text();
    // Of the setting's entries, 1 and 3 survive. The menu lists them by name, so OnTheMarket (3)
    // comes before Rightmove (1) although the setting has 1 first.
    QCOMPARE(names, (QStringList{"OnTheMarket", "Rightmove"}));
    QCOMPARE(form->btnPortalsUsed->text(), QString("OnTheMarket"));
    QVERIFY(form->PortalsMenu->actions()[0]->isChecked());
    form->PortalsMenu->actions()[1]->setChecked(true);
    // Ticking an action changes the dataset at once, before any save. The numbers are not put in
    // numeric order: 3 stays ahead of 1.
    QCOMPARE(form->qHouses().FieldByName("PortalsUsed").AsString(), QString("#3#,#1#,"));
    QVERIFY(form->aSave->isEnabled());
    form->PortalsMenu->actions()[0]->setChecked(false);
    form->PortalsMenu->actions()[1]->setChecked(false);
    QVERIFY(form->SaveChanges());
    // With nothing ticked the column is stored as null, not as an empty text.
    QVERIFY(sql::scalar(db(), "SELECT PortalsUsed FROM Houses WHERE \"GUID\"=?", {house}).isNull());
    QCOMPARE(form->btnPortalsUsed->text(), QString("All"));
}

void TstHouseAdvertising::boardChange_data()
{
    // from and to are SaleBoardType values, which also serve as the indexes of the combo box.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QString>("event");  // empty: none
    QTest::addColumn<QString>("change"); // "From>To", empty: none
    // The type does change here, but without a board date neither an event nor a board change is
    // written.
    QTest::newRow("no board date") << 0 << 1 << false << "" << "";
    QTest::newRow("erected") << 0 << 1 << true << "\"Sale Agreed\" Board erected" << "For Sale>Sale Agreed";
    QTest::newRow("to let") << 5 << 3 << true << "\"For Rent\" Board erected" << "None>For Rent";
    // Types 5 and 6 both read as None, so this move logs a Removed event but has no difference to
    // record in BoardChanges. From type 2 to 6, the next case, gives both.
    QTest::newRow("none to remove") << 5 << 6 << true << "Removed" << "";
    QTest::newRow("taken down") << 2 << 6 << true << "Removed" << "Sold>None";
    // A new board date alone logs nothing when the type stays the same.
    QTest::newRow("unchanged") << 2 << 2 << true << "" << "";
}

void TstHouseAdvertising::boardChange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, dated);
    QFETCH(QString, event);
    QFETCH(QString, change);
    const QString house = addProperty({{"SaleBoardType", from}, {"SaleBoardComments", "Post by gate"}});
    auto form = open(house);
    auto* type = form->findChild<QComboBox*>("cbSaleBoardType");
    QCOMPARE(type->currentIndex(), from);
    form->qHouses().Edit();
    form->qHouses().FieldByName("SaleBoardType").SetAsInteger(to);
    if (dated)
        form->qHouses().FieldByName("SaleBoardDate").SetAsDate(QDate(2026, 6, 10));
    // Town changes in each case, so the row has something to save even when the board stays the
    // same.
    form->qHouses().FieldByName("Town").SetAsString("Mill Lane");
    QVERIFY(form->SaveChanges());
    const QStringList events = comments(house, etSaleBoard);
    QCOMPARE(events, event.isEmpty() ? QStringList{} : QStringList{event});
    if (!event.isEmpty()) {
        const QSqlRecord e = sql::firstRow(db(), "SELECT \"Date\", \"Time\", Initials FROM Events WHERE HouseGUID=?", {house});
        // The event takes the board's date, 10 June, not the clock's 15 June; only its time of day
        // comes from the clock.
        QCOMPARE(VariantToDate(e.value(0)), QDate(2026, 6, 10));
        QCOMPARE(VariantToTime(e.value(1)), QTime(11, 0));
        QCOMPARE(e.value(2).toString(), QString("JQP"));
    }
    const QSqlRecord bc = sql::firstRow(db(), "SELECT FromType, ToType, \"Address\", Comments FROM BoardChanges "
                                              "WHERE HouseGUID=?", {house});
    // An empty record means no row was found, which must be so exactly when no change is expected.
    QCOMPARE(bc.isEmpty(), change.isEmpty());
    if (!change.isEmpty()) {
        QCOMPARE(bc.value(0).toString() + ">" + bc.value(1).toString(), change);
        // This is the mixed-case form of the address, as in AddressStringLower, not the capitals
        // of AddressString.
        QCOMPARE(bc.value(2).toString(), QString("12 Mill Lane, Hollowmere, HM1 1AA"));
        QCOMPARE(bc.value(3).toString(), QString("Post by gate"));
    }
}

void TstHouseAdvertising::savingDerivesTheTexts()
{
    // Set before the form is opened; it limits the advert to 20 characters in both halves of this
    // test.
    m_dm->AdminSettings.AdTextLength = 20;
    const QString house = addProperty({{"OverviewText", "A charming cottage with a garden to the rear."},
                                       {"Town", "Mill Lane"},
                                       {"Accommodation", QByteArray("<p>Hall, <b>lounge</b> and kitchen</p>")}});
    {
        auto form = open(house);
        // No field is changed after Edit, so the texts checked below come from the save itself.
        form->qHouses().Edit();
        QVERIFY(form->SaveChanges());
    }
    QSqlRecord r = sql::firstRow(db(), "SELECT Advertisement, WCAddress, AccommodationText, WCBullets FROM Houses "
                                       "WHERE \"GUID\"=?", {house});
    // The advert was empty, so it takes the overview text, cut at 20 characters: "A charming
    // cottage" is 18, the space 19 and the w 20.
    QCOMPARE(r.value(0).toString(), QString("A charming cottage w"));
    // An empty WCAddress is filled from Town.
    QCOMPARE(r.value(1).toString(), QString("Mill Lane"));
    // The plain-text column holds the accommodation with its HTML tags removed.
    QCOMPARE(r.value(2).toString(), QString("Hall, lounge and kitchen"));
    // Key features not in use: they follow the accommodation.
    QTextDocument bullets;
    // WCBullets holds rich text, so it is loaded into a document and compared as plain text.
    LoadRichTextBlob(bullets, r.value(3).toByteArray());
    QCOMPARE(bullets.toPlainText(), QString("Hall, lounge and kitchen"));

    // An advert longer than the limit is cut; a web address of its own stays.
    sql::exec(db(), "UPDATE Houses SET Advertisement=?, WCAddress=? WHERE \"GUID\"=?",
              {"Twenty-five characters!!", "www.example.org/12", house});
    // With key features in use the bullets keep their own text instead of following the
    // accommodation.
    m_dm->AdminSettings.UseWCBullets = true;
    {
        auto form = open(house);
        // This property has sale type 1. longTextRoundTrips uses type 3 and expects the same tab
        // to be visible.
        QVERIFY(!form->PageControl->isTabVisible(form->PageControl->indexOf(form->tabTenancyFees)));
        QVERIFY(form->PageControl->isTabVisible(form->PageControl->indexOf(form->tabKeyFeatures)));
        form->edWCBullets->setPlainText("Own garden");
        QVERIFY(form->SaveChanges());
    }
    r = sql::firstRow(db(), "SELECT Advertisement, WCAddress, WCBullets FROM Houses WHERE \"GUID\"=?", {house});
    // "Twenty-five" and its space make 12 characters, so 8 more fit.
    QCOMPARE(r.value(0).toString(), QString("Twenty-five characte"));
    QCOMPARE(r.value(1).toString(), QString("www.example.org/12"));
    // This query selects three columns, not four, so WCBullets is now at index 2.
    LoadRichTextBlob(bullets, r.value(2).toByteArray());
    QCOMPARE(bullets.toPlainText(), QString("Own garden"));
}

void TstHouseAdvertising::archivedPropertyOnlyLosesItsBoardDate()
{
    const QString house = addProperty({{"Archived", true}, {"SaleBoardType", 0}, {"SaleBoardDate", QDate(2026, 1, 2)}});
    // Works on the row without a form and calls the rules in order: prepare the row, read the
    // change from it, write the log.
    TQuery q(db(), "SELECT * FROM Houses WHERE \"GUID\"=?");
    q.SetUpdateTable("Houses");
    q.SetParams({house});
    q.Open();
    q.Edit();
    q.FieldByName("SaleBoardType").SetAsInteger(2);
    // For an archived row the board date is cleared and nothing is derived: AccommodationText
    // stays null although a text is passed in.
    PrepareAdvertisingRow(q, "Some accommodation", 255, false);
    QVERIFY(q.FieldByName("SaleBoardDate").IsNull());
    QVERIFY(q.FieldByName("AccommodationText").IsNull());
    // Read from the pending edit. The row is never posted, and Cancel drops the edit further down.
    const TAdvertisingChange change = ReadAdvertisingChange(q);
    db::Unit unit(db());
    WriteAdvertisingLog(unit, *m_dm, change);
    // Committed before counting, so that rows written by the log would show up below.
    unit.commit();
    q.Cancel();
    // The board type went from 0 to 2, yet an archived property logs neither an event nor a board
    // change.
    QCOMPARE(count("SELECT COUNT(*) FROM Events"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM BoardChanges"), 0);
}

void TstHouseAdvertising::sstcMarketingAndWebAreLogged()
{
    // Status 3 gives the check box its SSTC caption and leaves it enabled, and the logged text
    // uses the same wording.
    const QString house = addProperty({{"SaleStatusInt", 3}, {"AvailOnWeb", false}, {"UploadToWeb", false}});
    {
        auto form = open(house);
        QVERIFY(form->cbAvailOnWeb->isEnabled());
        form->cbAvailOnWeb->click();
        form->findChild<QCheckBox*>("cbUploadToWeb")->click();
        QVERIFY(form->SaveChanges());
    }
    // comments sorts its result, so the Market line comes before the Web line whichever was logged
    // first.
    QCOMPARE(comments(house, etProperty),
             (QStringList{"Market As SSTC changed to \"True\"", "Web Enabled changed to \"True\""}));
    {
        auto form = open(house);
        // The first save stored True, so this click turns it back to False.
        form->cbAvailOnWeb->click();
        QVERIFY(form->SaveChanges());
    }
    QVERIFY(comments(house, etProperty).contains("Market As SSTC changed to \"False\""));
    // Saving without a change logs nothing more.
    {
        auto form = open(house);
        form->qHouses().Edit();
        QVERIFY(form->SaveChanges());
    }
    // Two events from the first save and one from the second; the third save adds none.
    QCOMPARE(comments(house, etProperty).size(), 3);
}

void TstHouseAdvertising::detailsPdfForThePortals()
{
    const QString house = addProperty();
    const QString other = addProperty({{"HouseRef", "HOL0000002"}});
    const QString brochure = test::InsertRow(db(), "StoredDocs", {{"HouseGUID", house}, {"StoredName", "Brochure"},
                                                                  {"IsPDF", true}, {"StoredDoc", QByteArray("%PDF-1.4 brochure")}});
    test::InsertRow(db(), "StoredDocs", {{"HouseGUID", house}, {"StoredName", "Letter"}, {"IsPDF", false},
                                         {"StoredDoc", QByteArray("word")}});
    const QString foreign = test::InsertRow(db(), "StoredDocs", {{"HouseGUID", other}, {"StoredName", "Theirs"},
                                                                 {"IsPDF", true}, {"StoredDoc", QByteArray("%PDF other")}});
    {
        auto form = open(house);
        QCOMPARE(form->cbPropertyPDF->count(), 2); // blank and the one PDF of this property
        QVERIFY(!form->aViewPDF->isEnabled());
        form->cbPropertyPDF->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it by hand.
        emit form->cbPropertyPDF->activated(1);
        QVERIFY(form->aViewPDF->isEnabled());
        QVERIFY(form->SaveChanges());
    }
    // Saving copies the chosen document into PDFDocs, where type -1 marks the portals' copy.
    QCOMPARE(sql::scalar(db(), "SELECT PDFDoc FROM PDFDocs WHERE HouseGUID=? AND PDFType=-1", {house}).toByteArray(),
             QByteArray("%PDF-1.4 brochure"));
    {
        // Another property's document is never copied as this one's.
        auto form = open(house);
        form->qHouses().Edit();
        // The combo box does not offer this document, so its GUID is written straight into the
        // dataset.
        form->qHouses().FieldByName("PropertyPDFGUID").SetAsString(foreign);
        QVERIFY(form->SaveChanges());
    }
    // The count covers all properties: the foreign document was not copied, and the brochure
    // copied by the first save is gone as well.
    QCOMPARE(count("SELECT COUNT(*) FROM PDFDocs WHERE PDFType=-1"), 0);
    {
        auto form = open(house);
        form->qHouses().Edit();
        form->qHouses().FieldByName("PropertyPDFGUID").SetAsString(brochure);
        QVERIFY(form->SaveChanges());
    }
    // Choosing the property's own document again brings back a single copy.
    QCOMPARE(count("SELECT COUNT(*) FROM PDFDocs WHERE HouseGUID=? AND PDFType=-1", {house}), 1);
    {
        // Clearing the choice removes the portals' copy.
        auto form = open(house);
        // Index 0 is the blank entry.
        form->cbPropertyPDF->setCurrentIndex(0);
        emit form->cbPropertyPDF->activated(0);
        QVERIFY(form->SaveChanges());
    }
    QCOMPARE(count("SELECT COUNT(*) FROM PDFDocs"), 0);
}

void TstHouseAdvertising::longTextRoundTrips()
{
    const QString text = longText(10000);
    // The limit equals the length of the text, so the advert is kept whole.
    m_dm->AdminSettings.AdTextLength = 10000;
    // Sale type 3 is what makes the tenancy fees tab visible, as checked at the end.
    const QString house = addProperty({{"SaleTypeInt", 3}});
    {
        auto form = open(house);
        form->edAdvertisement->setPlainText(text);
        form->edAccommodation->setPlainText(text);
        // A QLineEdit accepts 32,767 characters by default, so these 10,000 fit unless the form
        // sets a lower limit.
        form->findChild<QLineEdit*>("edSaleBoardComments")->setText(text);
        form->edTenancyFees->setPlainText(text);
        // The count is already right before saving. Qt shows the doubled ampersand as one, while
        // title() returns it as written.
        QCOMPARE(form->AdTextGroup->title(), QString("Advert && Portal Text (10000 of 10000 characters)"));
        QVERIFY(form->SaveChanges());
    }
    const QSqlRecord r = sql::firstRow(db(), "SELECT Advertisement, AccommodationText, SaleBoardComments, TenancyFees "
                                             "FROM Houses WHERE \"GUID\"=?", {house});
    QCOMPARE(r.value(0).toString(), text);
    QCOMPARE(r.value(1).toString(), text);
    QCOMPARE(r.value(2).toString(), text);
    QCOMPARE(r.value(3).toString(), text.left(4000)); // the tenancy fees hold 4,000 characters
    // A second form reads the row back, which tests loading as well as saving.
    auto form = open(house);
    // toPlainText would turn the sample's non-breaking spaces into ordinary ones, and the
    // comparison would fail; DocumentText keeps them.
    QCOMPARE(DocumentText(*form->edAccommodation->document()), text);
    QCOMPARE(DocumentText(*form->edAdvertisement->document()), text);
    QVERIFY(form->PageControl->isTabVisible(form->PageControl->indexOf(form->tabTenancyFees)));
}

void TstHouseAdvertising::metricConversionWhileTyping()
{
    const QString house = addProperty();
    // Both settings are in place before the form is opened.
    m_dm->AdminSettings.UseMetricConv = true;
    m_dm->AdminSettings.CapitaliseFields = true;
    auto form = open(house);
    form->show();
    // An editor on a hidden tab cannot take the focus, so its page is made current first.
    form->PageControl->setCurrentWidget(form->tabAccommodation);
    form->edAccommodation->setFocus();
    // keyClicks sends one key at a time, so capitals and conversions are applied as the text
    // grows.
    QTest::keyClicks(form->edAccommodation, "lounge 12'6\" x 3.5m wide. kitchen 2m");
    // 12.5 feet times 0.3048 is 3.81m. 3.5m is 137.8 inches, of which 137 are kept, giving 11'5".
    // The last 2m stays as typed, since no character follows it.
    QCOMPARE(form->edAccommodation->toPlainText(), QString("Lounge 12'6\" (3.81m) x 3.5m (11'5\") wide. Kitchen 2m"));
    QVERIFY(form->aSave->isEnabled());
    // Drops the unsaved edit before the form is destroyed.
    form->qHouses().Cancel();

    QCOMPARE(MetricConversionOf("12'6\"", true), QString("12'6\" (3.81m)"));
    // An empty result means there is nothing to convert: a plain word, a unit without a number, or
    // false as the second argument.
    QCOMPARE(MetricConversionOf("rooms", true), QString());
    QCOMPARE(MetricConversionOf("m", true), QString());
    QCOMPARE(MetricConversionOf("3.5m", false), QString());
}

void TstHouseAdvertising::phrasesGoToTheActiveEditor()
{
    test::InsertRow(db(), "Phrases", {{"PhraseName", "Garden"}, {"Phrase", "Lawned garden to the rear"}});
    test::InsertRow(db(), "Phrases", {{"PhraseName", "Approach"}, {"Phrase", "Approached via a gravel drive"}});
    m_dm->AdminSettings.UseWCBullets = true;
    auto form = open(addProperty());
    // The names come sorted, although Garden was inserted first.
    QCOMPARE(form->edAccommodation->PhraseNames, (QStringList{"Approach", "Garden"}));
    // No rich editor has been used yet: nothing is inserted.
    form->InsertEntry("Garden");
    QVERIFY(form->edAccommodation->toPlainText().isEmpty());
    // The form is never shown, so the signal that marks this editor as the active one is emitted
    // by hand.
    emit form->edWCBullets->focused();
    // The caller owns the menu that createPopupMenu returns, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(form->edWCBullets->createPopupMenu({1, 1}));
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            captions << a->text();
    QCOMPARE(captions.mid(0, 6), (QStringList{"\u00bc", "\u00bd", "\u00be", "Bullet", "Approach", "Garden"}));
    // These indexes count separators, which captions leaves out. 5 and 1 match Garden and the half
    // sign only while no separator stands before them.
    menu->actions()[5]->trigger();
    menu->actions()[1]->trigger();
    // The two insertions follow the order of the triggers, and the other editor stays empty.
    QCOMPARE(form->edWCBullets->toPlainText(), QString("Lawned garden to the rear\u00bd"));
    QVERIFY(form->edAccommodation->toPlainText().isEmpty());
    form->qHouses().Cancel();
}

void TstHouseAdvertising::archiveIsReadOnly()
{
    sql::exec(db(), "UPDATE Admin SET TenancyTemplate=? WHERE Options='OPTIONS'", {"Fees: one month's rent"});
    const QString house = addProperty({{"SaleTypeInt", 3}, {"Archived", true}});
    auto form = open(house, true);
    QVERIFY(form->edAccommodation->isReadOnly());
    QVERIFY(form->edTenancyFees->isReadOnly());
    QVERIFY(form->edAdvertisement->isReadOnly());
    // A template is stored in the settings, so its absence is not what disables the action.
    QVERIFY(!form->aInsertTenancyTemplate->isEnabled());
    QVERIFY(!form->aSave->isEnabled());
    // A live property of the same sale type shows that the archive, not the sale type, turns these
    // actions off.
    auto live = open(addProperty({{"SaleTypeInt", 3}, {"HouseRef", "HOL0000003"}}));
    QVERIFY(live->aInsertTenancyTemplate->isEnabled());
    live->aInsertTenancyTemplate->trigger();
    QCOMPARE(live->edTenancyFees->toPlainText(), QString("Fees: one month's rent"));
    QVERIFY(live->aSave->isEnabled());
    live->qHouses().Cancel();
}

void TstHouseAdvertising::closeAsksToSave()
{
    const QString house = addProperty();
    auto form = open(house);
    form->show();
    // Created before the edit, so it hears the notices from both attempts to close.
    test::HeardChanges heard;
    form->findChild<QLineEdit*>("edTown")->setText("Mill Lane");
    {
        ScriptedDialogRunner runner;
        runner.click("Cancel");
        // Cancel keeps the form open with its edit pending, so the next close asks again.
        QVERIFY(!form->close());
        QVERIFY(runner.seen()[0].text.contains("Save changes?"));
    }
    {
        // Each attempt has its own runner in its own block, so the first is gone before the second
        // is created.
        ScriptedDialogRunner runner;
        runner.click("Save");
        QVERIFY(form->close());
    }
    const QList<db::ChangeSet> notices = heard.take();
    // The cancelled close sent nothing and the save sent one notice.
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().touches("Houses", house));
    QCOMPARE(sql::scalar(db(), "SELECT Town FROM Houses WHERE \"GUID\"=?", {house}).toString(), QString("Mill Lane"));
}

// Compares nothing itself: it fills the form and has test::Shoot take one picture of the first
// page and one of the accommodation page.
void TstHouseAdvertising::screenshot()
{
    sql::exec(db(), "UPDATE Admin SET PortalsUsed=? WHERE Options='OPTIONS'", {"#1#,#2#,#3#"});
    const QString house = addProperty({{"Town", "Mill Lane, Hollowmere"},
                                       {"WCAddress", "Mill Lane, Hollowmere HM1"},
                                       {"SaleStatusInt", 4},
                                       {"UploadToWeb", true},
                                       {"PortalsUsed", "#1#,#3#,"},
                                       {"Advertisement", "A charming stone cottage with a lawned garden, two "
                                                         "bedrooms and a kitchen of oak. Viewing recommended."}});
    test::InsertRow(db(), "StoredDocs", {{"HouseGUID", house}, {"StoredName", "Brochure"}, {"IsPDF", true},
                                         {"StoredDoc", QByteArray("%PDF")}});
    auto form = open(house);
    form->resize(900, 640);
    form->show();
    test::Shoot(*form, "advertising_general");
    form->PageControl->setCurrentWidget(form->tabAccommodation);
    form->edAccommodation->setHtml("<p><b>Entrance Hall</b> 12'6\" (3.81m) x 6'0\" (1.83m)</p>"
                                   "<p><b>Lounge</b> with open fire and bay window.</p>");
    test::Shoot(*form, "advertising_accommodation");
    // Nothing from the second picture is saved; Cancel drops whatever edit is still pending.
    form->qHouses().Cancel();
}

QTEST_MAIN(TstHouseAdvertising)
#include "tst_houseadvertising.moc"
