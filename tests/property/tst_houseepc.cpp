/*
 * Exercises the EPC form and the drawing and storing rules behind it against a full test database.
 * The pure rules are checked from data tables. The form tests add a house row, open a form on its
 * GUID, work the form's widgets and actions, then read Houses, NewImages and PDFDocs back with
 * SQL. The database session lasts for the whole run, while init() empties the tables and starts a
 * new data module for each test, so rows and changed settings do not pass from one test to the
 * next.
 */
#include "Clock.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "FileChooser.h"
#include "HouseEPC.h"
#include "HouseEPCRules.h"
#include "HWMisc.h"
#include "ImageFile.h"
#include "ImageStore.h"
#include "Ribbon.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "Sql.h"
#include "SqlDataset.h"
#include "VQKEPC.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

// Lets the ratings struct travel in a QVariant, which the addColumn and QFETCH calls of the
// graphsToStore test depend on.
Q_DECLARE_METATYPE(hlm::TEPCRatings)

class TstHouseEPC : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void addressLines_data();
    void addressLines();
    void graphsToStore_data();
    void graphsToStore();
    void certificateShowsTheBandLetter();
    void movingTheArrowRedrawsTheLetterAtOnce();
    void savingStoresTheGraphImages();
    void newStyleStoresTheCertificate();
    void pdfLoadReplacesAndClears();
    void unreadablePdfIsReported();
    void hipPartsFollowTheSetting();
    void closeAsksToSave();
    void screenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addProperty(const QVariantMap& extra = {});
    std::unique_ptr<THouseEPCForm> open(const QString& guid, bool archive = false);
    // Counts the stored graph images of one house. Type 6 is the ImageType under which SaveEPC()
    // writes them, so images of other types do not disturb the count.
    int images(const QString& house)
    {
        return sql::scalar(db(), "SELECT COUNT(*) FROM NewImages WHERE HouseGUID=? AND ImageType=6", {house}).toInt();
    }
    // Members are destroyed from the bottom up: clock, data module, session, database. The session
    // therefore goes before the database, the same order cleanupTestCase() follows.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
};

void TstHouseEPC::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // Must come before the first init(), which starts its data module on this database's folder
    // and expects DatabaseOpen() to succeed.
    test::WriteConnectionSettings(*m_tdb);
}

void TstHouseEPC::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// Runs before each test, and the order matters: tables are emptied and filled first, then the data
// module opens the database and loads the admin settings from it. A failed QVERIFY here keeps the
// test itself from running.
void TstHouseEPC::init()
{
    // A table name cannot be a bound parameter, so it is put into the text from this fixed list.
    for (const char* t : {"Houses", "NewImages", "PDFDocs", "Users", "Branches"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    test::AddUser(db(), "JANE", "HOL", {}, {{"Initials", "JQP"}});
    // A second user whose initials must stay out of the form's list of initials;
    // hipPartsFollowTheSetting() counts the entries.
    test::AddUser(db(), "ADMIN", "HOL", {}, {{"Initials", "ADM"}});
    // Made before the data module and released after it in cleanup(), so the module lives entirely
    // under the fixed time.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = std::make_unique<THWDataModule>();
    m_dm->DataModuleCreate({"HLM", "--data", m_tdb->folder()});
    QVERIFY(m_dm->DatabaseOpen());
    m_dm->LoadAdminSettings();
}

void TstHouseEPC::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

// Inserts a house and returns the GUID by which the tests find it again. An entry in extra
// replaces a default column of the same name, because QVariantMap::insert() overwrites.
QString TstHouseEPC::addProperty(const QVariantMap& extra)
{
    QVariantMap row{{"HouseAddress", "12 Mill Lane\r\nHollowmere\r\nHM1 1AA"},
                    {"Address_Street", "12 Mill Lane"},
                    {"Address_Town", "Hollowmere"},
                    {"Address_PostCode", "HM1 1AA"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return test::InsertRow(db(), "Houses", row);
}

std::unique_ptr<THouseEPCForm> TstHouseEPC::open(const QString& guid, bool archive)
{
    auto form = std::make_unique<THouseEPCForm>(nullptr, nullptr, guid, QString(), archive, *m_dm);
    // The unique_ptr owns the form. With delete-on-close left on, a successful close() would
    // destroy it too and the pointer would free it a second time.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
}

void TstHouseEPC::addressLines_data()
{
    QTest::addColumn<bool>("withNumber");
    QTest::addColumn<QString>("street");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("number dropped") << false << "12 Mill Lane" << QStringList{"MILL LANE", "HOLLOWMERE", "HM1 1AA"};
    // Leading spaces and digits go, but the letter of "12a" and the comma stay, giving "A, MILL
    // LANE".
    QTest::newRow("commas and spaces") << false << " 12a, Mill Lane" << QStringList{"A, MILL LANE", "HOLLOWMERE", "HM1 1AA"};
    // Nothing is left of the street once its digits are dropped, so the line is omitted instead of
    // printed empty.
    QTest::newRow("all digits") << false << "42" << QStringList{"HOLLOWMERE", "HM1 1AA"};
    QTest::newRow("no number") << false << "Mill Lane" << QStringList{"MILL LANE", "HOLLOWMERE", "HM1 1AA"};
    QTest::newRow("with number") << true << "12 Mill Lane"
                                 << QStringList{"12 MILL LANE", "HOLLOWMERE", "HM1 1AA"};
}

void TstHouseEPC::addressLines()
{
    QFETCH(bool, withNumber);
    QFETCH(QString, street);
    QFETCH(QStringList, lines);
    TEPCCertificate cert;
    cert.IncludeHouseNo = withNumber;
    // Holds an empty line and both kinds of line end, yet no row expects an empty line. In the
    // "all digits" row "Mill Lane" stands here but not in the result, so without the house number
    // the street line comes from Street.
    cert.HouseAddress = "12 Mill Lane\r\n\r\nHollowmere\nHM1 1AA";
    cert.Street = street;
    cert.Town = "Hollowmere";
    cert.PostCode = "HM1 1AA";
    QCOMPARE(CertificateAddressLines(cert), lines);
}

// Each row is compared with the same starting point, ratings 50, 60, 40, 45 in the old style; the
// last member is the style.
void TstHouseEPC::graphsToStore_data()
{
    QTest::addColumn<TEPCRatings>("after");
    QTest::addColumn<bool>("store");
    // Every value differs from the starting point, style included, and still nothing is to be
    // stored: four zero ratings outweigh any change.
    QTest::newRow("all zero") << TEPCRatings{0, 0, 0, 0, true} << false;
    QTest::newRow("unchanged") << TEPCRatings{50, 60, 40, 45, false} << false;
    QTest::newRow("one rating") << TEPCRatings{51, 60, 40, 45, false} << true;
    QTest::newRow("style") << TEPCRatings{50, 60, 40, 45, true} << true;
}

void TstHouseEPC::graphsToStore()
{
    QFETCH(TEPCRatings, after);
    QFETCH(bool, store);
    QCOMPARE(EPCGraphsToStore(TEPCRatings{50, 60, 40, 45, false}, after), store);
}

void TstHouseEPC::certificateShowsTheBandLetter()
{
    TEPCCertificate a, b;
    a.EERCurrent = 0;
    b.EERCurrent = 60;
    const QImage blank = DrawCertificate(a), withD = DrawCertificate(b);
    // The same size is expected of the large image that SaveEPC() stores.
    QCOMPARE(blank.size(), QSize(320, 250));
    QCOMPARE(QColor(blank.pixel(5, 5)), QColor(0, 116, 188));
    // The certificates differ in EERCurrent alone, so differing pixels can come only from the
    // rating.
    QVERIFY(blank != withD);
}

// Follows one arrow move through the form: the dataset goes into edit state, the field takes the
// new value and the picture is redrawn, all before anything is saved.
void TstHouseEPC::movingTheArrowRedrawsTheLetterAtOnce()
{
    const QString house = addProperty({{"EERCurrent", 60}});
    auto form = open(house);
    const QImage before = form->CertificatePicture;
    form->EPCEER->SetCurrent(61); // same band: same letter
    QCOMPARE(form->qHouses().State(), dsEdit);
    QCOMPARE(form->qHouses().FieldByName("EERCurrent").AsInteger(), 61);
    QCOMPARE(form->CertificatePicture, before);
    // 60 and 61 lie in band D (55 to 68), while 70 lies in band C (69 to 80), so this time the
    // letter must change.
    form->EPCEER->SetCurrent(70);
    QVERIFY(form->CertificatePicture != before);
    QVERIFY(form->aSave->isEnabled());
    // Drops the pending edit so that the form is destroyed with nothing left to save.
    form->qHouses().Cancel();
}

// Saves three times, each time through a newly opened form, so what the later forms show has come
// from the database. The saves cover no ratings, new ratings, and a change that leaves the ratings
// alone.
void TstHouseEPC::savingStoresTheGraphImages()
{
    const QString house = addProperty();
    // All four at 0: earlier graph images stay.
    test::InsertRow(db(), "NewImages", {{"HouseGUID", house}, {"ImageType", 6}, {"Order", 1},
                                        {"Caption", "old"}, {"LargeImage", QByteArray("x")}});
    {
        auto form = open(house);
        form->findChild<QLineEdit*>("edEPCProvider")->setText("Acme");
        QVERIFY(form->SaveEPC());
    }
    // Still the one old row: it was neither removed nor joined by new graphs.
    QCOMPARE(images(house), 1);
    {
        auto form = open(house);
        QCOMPARE(form->findChild<QLineEdit*>("edEPCProvider")->text(), QString("Acme"));
        form->EPCEER->SetCurrent(72);
        form->EPCEER->SetPotential(85);
        form->EPCEIR->SetCurrent(65);
        QVERIFY(form->SaveEPC());
    }
    // Two and not three, because the new pair replaces the old row.
    QCOMPARE(images(house), 2);
    // Order is a reserved word in SQL and has to be quoted. Sorting by it lets the loop expect 1
    // and then 2.
    QSqlQuery q = sql::exec(db(), "SELECT \"Order\", Caption, LargeImage, SmallImage FROM NewImages "
                                  "WHERE HouseGUID=? AND ImageType=6 ORDER BY \"Order\"", {house});
    for (int order = 1; order <= 2; ++order) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), order);
        QCOMPARE(q.value(1).toString(), QString("EPC - %1").arg(order));
        QCOMPARE(imaging::ReadImageData(q.value(2).toByteArray()).image.size(), QSize(320, 250));
        // The small image keeps the proportions of the large one: 245 * 250 / 320 is 191.4, cut to
        // 191.
        QCOMPARE(imaging::ReadImageData(q.value(3).toByteArray()).image.size(), QSize(245, 191));
    }
    const QVariantList stored = {72, 85, 65};
    const QSqlRecord rec = sql::firstRow(db(), "SELECT EERCurrent, EERPotential, EIRCurrent FROM Houses "
                                               "WHERE \"GUID\"=?", {house});
    QCOMPARE(rec.value(0).toInt(), 72);
    QCOMPARE(rec.value(1).toInt(), 85);
    QCOMPARE(rec.value(2).toInt(), 65);
    // Only the certificate number changed: no new graph images.
    const QVariant firstGuid = sql::scalar(db(), "SELECT \"GUID\" FROM NewImages WHERE HouseGUID=? AND \"Order\"=1",
                                           {house});
    {
        auto form = open(house);
        form->findChild<QLineEdit*>("edEPCCertNo")->setText("1234-5678");
        QVERIFY(form->SaveEPC());
    }
    // The number of rows would be 2 after a rewrite as well; an unchanged GUID shows that the row
    // itself was left in place.
    QCOMPARE(sql::scalar(db(), "SELECT \"GUID\" FROM NewImages WHERE HouseGUID=? AND \"Order\"=1", {house}),
             firstGuid);
}

void TstHouseEPC::newStyleStoresTheCertificate()
{
    const QString house = addProperty({{"EERCurrent", 72}, {"EIRCurrent", 60}});
    auto form = open(house);
    // The ratings stay as loaded, so the style change alone has to make SaveEPC() store the
    // graphs, as in the "style" row of graphsToStore_data().
    form->findChild<QCheckBox*>("cbEPCNewStyle")->click();
    QVERIFY(form->SaveEPC());
    const QImage second = imaging::ReadImageData(
        sql::scalar(db(), "SELECT LargeImage FROM NewImages WHERE HouseGUID=? AND \"Order\"=2", {house}).toByteArray())
                              .image;
    // The certificate is blue at its foot, the chart white.
    const QColor foot = second.pixelColor(100, 240);
    // The tolerance leaves room for small colour shifts in the stored image. White cannot pass:
    // its blue of 255 is 67 away from 188, and its red is far above 30.
    QVERIFY2(std::abs(foot.blue() - 188) < 20 && foot.red() < 30, qPrintable(foot.name()));
}

void TstHouseEPC::pdfLoadReplacesAndClears()
{
    const QString house = addProperty();
    QTemporaryDir dir;
    const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
    for (const auto& [name, text] : {std::pair{a, QByteArray("%PDF-1.4 first")}, std::pair{b, QByteArray("%PDF-1.4 second")}}) {
        // Closed by its destructor at the end of each pass, so the bytes are on disk before the
        // form reads them.
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    auto form = open(house);
    QVERIFY(!form->aEPCDisplayPDF->isEnabled());
    ScriptedFileChooser chooser;
    // One answer for each trigger below, taken in this order, so the second load has to replace
    // the first document.
    chooser.answers = {a, b};
    form->aEPCLoadPDF->trigger();
    form->aEPCLoadPDF->trigger();
    QVERIFY(form->HasEPC);
    QVERIFY(form->aEPCDisplayPDF->isEnabled());
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM PDFDocs WHERE HouseGUID=? AND PDFType=0", {house}).toInt(), 1);
    QCOMPARE(ReadPDFDoc(db(), house, pdEPC), QByteArray("%PDF-1.4 second"));
    form->aEPCClearPDF->trigger();
    QVERIFY(!form->HasEPC);
    // Counts without a PDFType, so clearing must leave no document of any kind for this house.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM PDFDocs WHERE HouseGUID=?", {house}).toInt(), 0);
}

void TstHouseEPC::unreadablePdfIsReported()
{
    const QString house = addProperty();
    QTemporaryDir dir;
    auto form = open(house);
    ScriptedFileChooser chooser;
    chooser.answers = {dir.path()}; // a folder cannot be read as a file
    // Has to exist before the action is triggered, because the error message appears, and must be
    // answered, during trigger().
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    form->aHIPLoadPDF->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains("Error loading file"));
    QVERIFY(!form->HasHIP);
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM PDFDocs").toInt(), 0);
}

void TstHouseEPC::hipPartsFollowTheSetting()
{
    const QString house = addProperty({{"HIPProvider", "Packs Ltd"}});
    {
        auto form = open(house);
        // The form is not shown in this test, so isVisible() would be false for every part of it.
        // isHidden() tells whether the group itself was hidden.
        QVERIFY(form->HIPGroup->isHidden());
        QVERIFY(form->HIPRibbonGroup->isHidden());
        form->findChild<QLineEdit*>("edEPCProvider")->setText("Acme");
        QVERIFY(form->SaveEPC());
    }
    // Saving while the HIP fields are hidden must leave the value they already had in the row.
    QCOMPARE(sql::scalar(db(), "SELECT HIPProvider FROM Houses WHERE \"GUID\"=?", {house}).toString(),
             QString("Packs Ltd"));
    m_dm->AdminSettings.ShowHips = true;
    auto form = open(house);
    QVERIFY(!form->HIPGroup->isHidden());
    QCOMPARE(form->findChild<QComboBox*>("cbEPCInitials")->count(), 2); // blank and JQP, not ADMIN
}

// Cancel makes close() return false and keeps the edit pending, so the second close() asks again.
// Each runner has its own scope, which ends one script before the next begins.
void TstHouseEPC::closeAsksToSave()
{
    const QString house = addProperty();
    auto form = open(house);
    form->show();
    form->EPCEIR->SetPotential(80);
    {
        ScriptedDialogRunner runner;
        runner.click("Cancel");
        QVERIFY(!form->close());
    }
    {
        ScriptedDialogRunner runner;
        runner.click("Save");
        QVERIFY(form->close());
        QVERIFY(runner.seen()[0].text.contains("Save changes?"));
    }
    QCOMPARE(sql::scalar(db(), "SELECT EIRPotential FROM Houses WHERE \"GUID\"=?", {house}).toInt(), 80);
    // One rating above zero is enough for both graphs to be stored.
    QCOMPARE(images(house), 2);
}

void TstHouseEPC::screenshot()
{
    const QString house = addProperty({{"EERCurrent", 64}, {"EERPotential", 82}, {"EIRCurrent", 58},
                                       {"EIRPotential", 77}, {"EPCCertNo", "0123-4567-8910-1112-1314"},
                                       {"EPCValidUntil", QDate(2034, 3, 1)}});
    // Set before the form is opened, as in hipPartsFollowTheSetting(), so the HIP parts are in the
    // picture too.
    m_dm->AdminSettings.ShowHips = true;
    auto form = open(house);
    form->resize(1100, 860);
    form->show();
    QVERIFY(test::SaveShot(*form, QStringLiteral("epc_window")));
}

QTEST_MAIN(TstHouseEPC)
#include "tst_houseepc.moc"
