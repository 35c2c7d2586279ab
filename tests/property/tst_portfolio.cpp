/*
 * Checks the portfolio browser against a test database: the query behind it, bookmark and viewing
 * marks, the search dialog, the printed mail shot and the map. Before each test the tables are
 * emptied and seven houses go in, three that the default query lists and four that each fail one
 * of its conditions. Names stand for GUIDs throughout, so the expected lists read as names in list
 * order. Tests with a form trigger its actions as a user would, and modal dialogs are answered
 * from a script that has to be queued before the action that opens them.
 */
#include "BookmarkedFrm.h"
#include "Clock.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "GoogleMapsFrm.h"
#include "Grid.h"
#include "HWMisc.h"
#include "ImageFile.h"
#include "PortfolioFrm.h"
#include "PortfolioRules.h"
#include "SearchFrm.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "Sql.h"
#include "TileMap.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Encodes a plain coloured JPEG with the text centred in white. The font is a sixth of the height,
// 88 pixels for a height of 533 and 27 for 163, so the text scales with the picture.
QByteArray picture(const QColor& colour, const QSize& size, const QString& text)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(size.height() / 6);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    p.end();
    return imaging::EncodeJpeg(image);
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test and around each row of
// query_data. Rows added by one test are gone for the next, while the database session stays open
// throughout.
class TstPortfolio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void query_data();
    void query();
    void twoMainPicturesListTwice();
    void marks();
    void mapListStartsWithTheCurrent();
    void browsingShowsTheProperty();
    void searchAndBookmarks();
    void mailShotOfThreeProperties();
    void mapAndClosing();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addHouse(const QString& ref, int price, const QVariantMap& extra, bool withPicture = true);
    std::unique_ptr<TPortfolioForm> openPortfolio(const QString& guid = {});

    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    // Built before m_dm in init, though declared after it. cleanup releases the two by hand,
    // because plain member order would destroy the clock while the data module still exists.
    std::unique_ptr<FixedClock> m_clock;
    QMap<QString, QString> m_h; // name -> GUID
};

void TstPortfolio::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstPortfolio::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// Inserts a house that passes the default query: for sale, status 1, not archived, with a main
// picture. Entries in extra replace these defaults or add columns. With withPicture false there is
// no NewImages row, which keeps the house out of the list.
QString TstPortfolio::addHouse(const QString& ref, int price, const QVariantMap& extra, bool withPicture)
{
    QVariantMap row{{"HouseRef", ref}, {"AskPrice", price}, {"SaleTypeInt", 1}, {"SaleStatusInt", 1},
                    {"Archived", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    const QString house = InsertRow(db(), "Houses", row);
    if (withPicture) {
        // The hue follows the price, so houses differ in colour: 300000 gives 300, and 500000
        // gives 500 % 360 = 140.
        const QColor colour = QColor::fromHsv((price / 1000) % 360, 140, 170);
        InsertRow(db(), "NewImages", {{"HouseGUID", house}, {"ImageType", 0}, {"Order", 1}, {"Caption", "Front"},
                                      {"SmallImage", picture(colour, {245, 163}, ref)},
                                      {"LargeImage", picture(colour, {800, 533}, ref)}});
    }
    return house;
}

// Order matters: the branches go in before the user who belongs to HOL, and the user before the
// login. If a check here fails, Qt Test does not run the test function.
void TstPortfolio::init()
{
    for (const char* t : {"Houses", "NewImages", "Users", "Branches", "Admin"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    test::AddBranch(db(), "Othertown", "OTH", false);
    const QString user = test::AddUser(db(), "JANE", "HOL", {});
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = test::LoggedInDataModule(*m_tdb, user);
    QVERIFY(m_dm);
    m_h.clear();
    // The default query lists mill, flat and cottage by falling price. The mill carries the beds,
    // county, key number and position that the browsing and map tests read back.
    m_h["mill"] = addHouse("HOL0000001", 300000, {{"NumBeds", 3}, {"ClassVal01", 1}, {"Town", "Hollowmere"},
                                                  {"County", "Wessex"}, {"KeyNo", 4}, {"Latitude", 51.51},
                                                  {"Longtitude", -0.12}, {"Advertisement", "A fine mill house"},
                                                  {"OverviewText", "Three bedroom mill house"}});
    // Status 10 is still listed but shows the status label. The asking price takes the place of
    // <PRICE> in the details.
    m_h["flat"] = addHouse("OTH0000002", 250000, {{"NumBeds", 2}, {"ClassVal01", 2}, {"SaleStatusInt", 10},
                                                  {"Town", "Othertown"}, {"Latitude", 51.52}, {"Longtitude", -0.13},
                                                  {"Advertisement", "Flat by the river"},
                                                  {"UserPriceDetails", "Offers over <PRICE>"}});
    m_h["agreed"] = addHouse("HOL0000003", 500000, {{"ClassVal01", 1}, {"SaleStatusInt", 4}});
    m_h["let"] = addHouse("HOL0000004", 1200, {{"ClassVal01", 2}, {"SaleTypeInt", 3}});
    m_h["archived"] = addHouse("HOL0000005", 400000, {{"ClassVal01", 1}, {"Archived", true}});
    // At 350000 this house lies inside the range of the price row, 260000 to 400000, so the lack
    // of a picture is what keeps it out there.
    m_h["nopicture"] = addHouse("HOL0000006", 350000, {{"ClassVal01", 1}}, false);
    // Has no type, beds or position, so it drops out once types are ticked or beds are asked for,
    // and it gets no map marker.
    m_h["cottage"] = addHouse("HOL0000007", 200000, {{"SaleStatusInt", 7}, {"Address_Town", "Lowmere"},
                                                     {"Advertisement", "Cottage with garden"}});
}

void TstPortfolio::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

// Shows the form on the default list, or on one house if guid is given. The unique_ptr owns the
// form, so delete-on-close is turned off; otherwise close() would delete it and the pointer would
// delete it again.
std::unique_ptr<TPortfolioForm> TstPortfolio::openPortfolio(const QString& guid)
{
    auto form = std::make_unique<TPortfolioForm>(nullptr, guid, *m_dm);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(1100, 760);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

void TstPortfolio::query_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    // Ticked types list every value: a property without a type is left out.
    QTest::newRow("types 1 and 2") << "types" << QStringList{"mill", "flat"};
    QTest::newRow("no type ticked") << "" << QStringList{"mill", "flat", "cottage"};
    QTest::newRow("three beds") << "beds" << QStringList{"mill"};
    // The flat is the one house whose HouseRef starts with OTH; no other column filled by the
    // fixture names a branch.
    QTest::newRow("other branch") << "branch" << QStringList{"flat"};
    QTest::newRow("lettings") << "rent" << QStringList{"let"};
    QTest::newRow("price range") << "price" << QStringList{"mill"};
    // A passed GUID with the first-time flag gives that house alone, although its status 4 keeps
    // it out of an ordinary search.
    QTest::newRow("passed property first time") << "passed" << QStringList{"agreed"};
}

void TstPortfolio::query()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    TPortfolioCriteria c;
    QString passed;
    bool first = false;
    if (change == "types")
        c.ActivePropType = {{1, true}, {2, true}, {3, false}};
    else if (change == "beds")
        c.ActiveNumBeds = 3;
    else if (change == "branch")
        c.ActiveBranch = "OTH";
    else if (change == "rent")
        c.ActiveSale = false;
    else if (change == "price")
        c.ActiveMin = 260000, c.ActiveMax = 400000;
    else if (change == "passed")
        passed = m_h["agreed"], first = true;
    QStringList got;
    // Looks the name up from the GUID. A house unknown to m_h becomes an empty string, so it still
    // shows up as a mismatch.
    for (const TPortfolioHouse& h : LoadPortfolio(db(), c, passed, first))
        got.append(m_h.key(h.GUID));
    QCOMPARE(got, expected);
}

void TstPortfolio::twoMainPicturesListTwice()
{
    // The query gives one entry per main picture, ImageType 0. The mill already has one, so this
    // second one lists it twice; asking for three beds keeps the other houses out of the count.
    InsertRow(db(), "NewImages", {{"HouseGUID", m_h["mill"]}, {"ImageType", 0}, {"Order", 2},
                                  {"LargeImage", picture(Qt::gray, {80, 60}, "x")}});
    TPortfolioCriteria c;
    c.ActiveNumBeds = 3;
    QCOMPARE(LoadPortfolio(db(), c, {}, false).size(), 2);
    // Pictures of the kinds shown, main first; EPC graphs and others never.
    InsertRow(db(), "NewImages", {{"HouseGUID", m_h["mill"]}, {"ImageType", 6}, {"Order", 1},
                                  {"LargeImage", QByteArray("x")}});
    // The kind sorts before Order: this plan has Order 1, yet comes after the main picture with
    // Order 2. Two main pictures and the plan make 3, as type 6 is left out.
    InsertRow(db(), "NewImages", {{"HouseGUID", m_h["mill"]}, {"ImageType", 2}, {"Order", 1}, {"Caption", "Plan"},
                                  {"LargeImage", QByteArray("y")}});
    const QList<TPortfolioImage> images = LoadPortfolioImages(db(), m_h["mill"]);
    QCOMPARE(images.size(), 3);
    QCOMPARE(images.last().Caption, QStringLiteral("Plan"));
}

// Checks the mark rules without form or database. ToggleViewing returns whether the viewing is now
// set, and a viewing cannot exist without its bookmark. A search run while bookmarks exist raises
// the clearing question, and either answer settles it until the next search.
void TstPortfolio::marks()
{
    TPortfolioMarks m;
    m.ToggleBookmark("A");
    QVERIFY(m.ToggleViewing("B")); // a viewing bookmarks too
    QCOMPARE(m.Bookmarks, (QStringList{"A", "B"}));
    QVERIFY(!m.ToggleViewing("B")); // removing the viewing keeps the bookmark
    QCOMPARE(m.Bookmarks, (QStringList{"A", "B"}));
    QVERIFY(m.ToggleViewing("A"));
    m.ToggleBookmark("A"); // unmarking removes its viewing
    QCOMPARE(m.Bookmarks, QStringList{"B"});
    QVERIFY(m.Viewings.isEmpty());
    QVERIFY(!m.NeedsClearQuestion());
    m.SearchRan();
    QVERIFY(m.NeedsClearQuestion());
    m.AnswerClearQuestion(false);
    QVERIFY(!m.NeedsClearQuestion());
    QCOMPARE(m.Bookmarks, QStringList{"B"});
    m.SearchRan();
    m.AnswerClearQuestion(true);
    QVERIFY(m.Bookmarks.isEmpty());
    TPortfolioMarks empty;
    empty.SearchRan(); // no bookmarks: nothing to ask later
    QVERIFY(!empty.NeedsClearQuestion());
}

void TstPortfolio::mapListStartsWithTheCurrent()
{
    // The current GUID moves to the front, the others keep their order, and duplicates collapse: A
    // with the list A, A leaves a single A.
    QCOMPARE(PortfolioMapList("C", {"A", "B", "C", "D"}), (QStringList{"C", "A", "B", "D"}));
    QCOMPARE(PortfolioMapList("A", {"A", "A"}), QStringList{"A"});
    TPortfolioHouse h;
    h.WCAddress = "  ";
    h.TownAndCounty = "Hollowmere, Wessex";
    h.AskPrice = Money::fromPounds(300000);
    h.Advertisement = "Fine house";
    QCOMPARE(PortfolioDetails(h), QStringLiteral("Hollowmere, Wessex - \u00a3300,000\nFINE HOUSE"));
    QCOMPARE(PortfolioCaption(0), QStringLiteral("Portfolio (0 Properties)"));
    QCOMPARE(SelectedImageCaption("Front"), QStringLiteral("Selected Image (Front)"));
}

void TstPortfolio::browsingShowsTheProperty()
{
    auto form = openPortfolio();
    QCOMPARE(form->windowTitle(), QStringLiteral("Portfolio (3 Properties)"));
    QCOMPARE(form->Current()->GUID, m_h["mill"]);
    QCOMPARE(form->memDetails->toPlainText(), QStringLiteral("Hollowmere, Wessex - \u00a3300,000\nA FINE MILL HOUSE"));
    QCOMPARE(form->lblBeds->text(), QStringLiteral("3"));
    // isHidden() reads the label's own flag, whatever its parents show. The label follows KeyNo,
    // which is 4 for the mill and not set for the flat.
    QVERIFY(!form->lblKeysHeld->isHidden());
    QCOMPARE(form->lstImages->count(), 1);
    QCOMPARE(form->gbSelectedImage->title(), QStringLiteral("Selected Image (Front)"));
    QVERIFY(form->lblStatus->isHidden());
    QVERIFY(!form->aPrior->isEnabled() && form->aNext->isEnabled());
    QVERIFY(!form->aList->isEnabled());
    form->aNext->trigger();
    QCOMPARE(form->Current()->GUID, m_h["flat"]);
    QVERIFY(!form->lblStatus->isHidden()); // under offer
    QVERIFY(form->lblKeysHeld->isHidden());
    QCOMPARE(form->memDetails->toPlainText(), QStringLiteral("Othertown - Offers over \u00a3250,000\nFLAT BY THE RIVER"));
    form->aLast->trigger();
    QCOMPARE(form->Current()->GUID, m_h["cottage"]);
    QVERIFY(!form->aNext->isEnabled());
    QVERIFY(!form->aMap->isEnabled()); // no position
    QVERIFY(!form->aRegister->isEnabled());
    // Opened for one property: only that one, whatever its status.
    auto one = openPortfolio(m_h["agreed"]);
    QCOMPARE(one->Houses().size(), 1);
    QCOMPARE(one->windowTitle(), QStringLiteral("Portfolio (1 Properties)"));
}

// Follows the marks through a search. seen() keeps the dialogs in the order they opened: search 0,
// clearing question 1, viewing message 2. A failed check inside a lambda returns from that lambda,
// not from the test.
void TstPortfolio::searchAndBookmarks()
{
    auto form = openPortfolio();
    form->aBookmark->trigger();
    QVERIFY(form->Bookmarked && form->aBookmark->isChecked());
    QVERIFY(form->aList->isEnabled());
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        auto& s = dynamic_cast<TSearchForm&>(d);
        QCOMPARE(s.windowTitle(), QStringLiteral("Search Criteria"));
        QCOMPARE(s.cbBranch->count(), 3);
        QCOMPARE(s.cbBranch->itemText(1), QStringLiteral("[HOL] Hollowmere Central"));
        // The number of beds is a minimum: 2 finds the flat with 2 and the mill with 3, but not
        // the cottage, which has none recorded.
        s.seBedrooms->setValue(2);
        s.memHeading->setPlainText("Homes for Mrs Buyer");
        s.findChild<QPushButton*>("btnSearch")->click();
    });
    form->aSearch->trigger();
    QCOMPARE(form->Houses().size(), 2);
    QCOMPARE(form->windowTitle(), QStringLiteral("Portfolio (2 Properties)"));
    QCOMPARE(form->ActiveRepHeader, QStringLiteral("Homes for Mrs Buyer"));
    QVERIFY(form->Bookmarked); // the mill house is still marked
    // The next mark offers to clear the old list; declining keeps it.
    runner.click("Don't Clear");
    // Moves on to the flat. The search ran while the mill was bookmarked, so marking a viewing
    // first asks about clearing and then reports the viewing; the answers are queued in that
    // order.
    form->aNext->trigger();
    runner.answer(mrOk); // "An outline viewing has been added..."
    form->aViewing->trigger();
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen()[1].text.contains("A bookmarked list of properties already exists!"));
    QVERIFY(runner.seen()[2].text.contains("An outline viewing has been added for this property."));
    QCOMPARE(form->Marks.Bookmarks, (QStringList{m_h["mill"], m_h["flat"]}));
    QCOMPARE(form->Marks.Viewings, QStringList{m_h["flat"]});
    // Cancel keeps only an edited heading.
    runner.expect([](QDialog& d) {
        auto& s = dynamic_cast<TSearchForm&>(d);
        // No house has nine beds, so the unchanged count of 2 shows that cancelled criteria are
        // not applied.
        s.seBedrooms->setValue(9);
        s.memHeading->setPlainText("Changed heading");
        s.findChild<QPushButton*>("btnCancel")->click();
    });
    form->aSearch->trigger();
    QCOMPARE(form->Houses().size(), 2);
    QCOMPARE(form->ActiveRepHeader, QStringLiteral("Changed heading"));
    // Clear resets the dialog's criteria.
    TSearchForm s(form.get(), *m_dm);
    s.Load(form->Criteria, {});
    s.findChild<QPushButton*>("btnClear")->click();
    QCOMPARE(s.Criteria().ActiveMax, 1000000);
    QCOMPARE(s.Criteria().ActiveNumBeds, 0);
    QVERIFY(s.Criteria().ActiveSale);
}

void TstPortfolio::mailShotOfThreeProperties()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath("mailshot.pdf");
    auto form = openPortfolio();
    for (int i = 0; i < 3; ++i) {
        form->MoveTo(i);
        form->aBookmark->trigger();
    }
    form->ActiveRepHeader = "Homes for Mrs Buyer";
    QStringList printed;
    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& d) {
        auto& list = dynamic_cast<TBookMarkedForm&>(d);
        QCOMPARE(list.windowTitle(), QStringLiteral("Bookmarked Properties"));
        QCOMPARE(list.qBookmarks().RecordCount(), 3);
        // Takes the place of the dialog's print step, so it must be set before btnPrint is
        // clicked. It notes the GUIDs handed over and prints to a file that can be read back.
        list.PrintMailShot = [&](const QString& header, const QStringList& guids) {
            printed = guids;
            PrintPortfolioMailShot(&list, header, guids, pdf);
        };
        list.findChild<QPushButton*>("btnPrint")->click();
        QVERIFY(test::SaveShot(list, QStringLiteral("map/bookmarked")));
        list.reject();
    });
    form->aList->trigger();
    QCOMPARE(runner.faults(), 0);
    // Dearest first, as the list shows them.
    QCOMPARE(printed, (QStringList{m_h["mill"], m_h["flat"], m_h["cottage"]}));
    QProcess p;
    // The final dash sends the text to standard output, and -layout keeps it in its printed
    // arrangement.
    p.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains("Homes for Mrs Buyer"), qPrintable(text));
    // Towns are printed in capitals. The pound sign takes two bytes in these narrow strings, hence
    // fromUtf8.
    for (const char* s : {"HOL0000001", "OTH0000002", "HOL0000007", "HOLLOWMERE", "OTHERTOWN", "LOWMERE",
                          "\u00a3300,000", "over \u00a3250,000", "\u00a3200,000", "mill house",
                          "Cottage with garden"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + text));
    QVERIFY(text.indexOf("HOL0000001") < text.indexOf("OTH0000002"));
    QVERIFY(text.indexOf("OTH0000002") < text.indexOf("HOL0000007"));
    QVERIFY(!text.contains("HOL0000003"));
    if (const QString shots = test::ShotFolder(QStringLiteral("map")); !shots.isEmpty()) {
        // QFile::copy does not overwrite, so a mail shot from an earlier run has to go first.
        QFile::remove(shots + "/mailshot.pdf");
        QFile::copy(pdf, shots + "/mailshot.pdf");
    }
    // An empty list prints nothing.
    TBookMarkedForm none(nullptr, {}, {});
    bool called = false;
    none.PrintMailShot = [&](const QString&, const QStringList&) { called = true; };
    QVERIFY(!none.Print());
    QVERIFY(!called);
}

void TstPortfolio::mapAndClosing()
{
    auto form = openPortfolio();
    form->aNext->trigger(); // the flat
    QVERIFY(form->aMap->isEnabled());
    form->aMap->trigger();
    auto* map = form->findChild<TGoogleMapsForm*>();
    QVERIFY(map);
    QVERIFY(QTest::qWaitForWindowExposed(map));
    // The current house leads and the rest follow in list order, so the flat comes before the
    // mill.
    QCOMPARE(map->HouseList, (QStringList{m_h["flat"], m_h["mill"], m_h["cottage"]}));
    QVERIFY(!map->IsHousesForm);
    QCOMPARE(map->Map->markerCount(), 2); // the cottage has no position
    QVERIFY(!map->Map->marker(0).draggable);
    map->close();
    form->MoveTo(0);
    QVERIFY(test::SaveShot(*form, QStringLiteral("map/portfolio")));

    form->aBookmark->trigger();
    ScriptedDialogRunner runner;
    runner.click("Don't Exit");
    // close() returns whether the window agreed to close. After a refusal the bookmark is still
    // there, so the second attempt asks again.
    QVERIFY(!form->close());
    runner.click("Exit");
    QVERIFY(form->close());
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen()[0].text.contains("Properties have been bookmarked! Are you sure you wish to Exit?"));
}

QTEST_MAIN(TstPortfolio)
#include "tst_portfolio.moc"
