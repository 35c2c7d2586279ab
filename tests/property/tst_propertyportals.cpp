/*
 * Checks the window that shows which houses go to which web portals: the parsing of identifier
 * lists, the choice of houses, the ticks, the footer counts and the refusal to open without
 * configured portals. init() starts the fixture and seeds the portals and the agency's own list.
 * Tests of the grid then add their houses, build the form with open() and read its data set or
 * grid model. Two tests go further: one opens the window through the module registry, the other
 * shows the form and saves a picture of it.
 */
#include "property/api/PropertyWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridView.h"
#include "property/record/HouseDet.h"
#include "HouseFixture.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/MemTable.h"
#include "shell/common/ModuleRegistry.h"
#include "property/subwindows/PropertyPortalsFrm.h"
#include "Shots.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

// Qt Test calls init() and cleanup() around each data row, not just around each test function, so
// the seeding is repeated for every row of a _data slot.
class TstPropertyPortals : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_fx.createDatabase(); }
    void cleanupTestCase() { m_fx.dropDatabase(); }
    void init();
    // Runs after a failed check too. The forms are locals of the tests, so they are gone before
    // the fixture they were built on stops.
    void cleanup() { m_fx.stop(); }

    void idLists_data();
    void idLists();
    void whoIsListed_data();
    void whoIsListed();
    void ticks_data();
    void ticks();
    void footerCountsTicks();
    void notConfigured_data();
    void notConfigured();
    void screenshot();

private:
    // There is no WHERE, so the value goes into whatever rows Admin holds, and nothing happens if
    // it has none. A null QVariant is stored as SQL NULL, which notConfigured() needs for its
    // first row.
    void setAgencyPortals(const QVariant& text)
    {
        sql::exec(m_fx.db(), QStringLiteral("UPDATE Admin SET PortalsUsed = ?"), {text});
    }
    // An uploaded, available property with its own portal list (null: the agency's).
    QString onTheWeb(const QString& address, const QVariant& portals = {}, QVariantMap row = {})
    {
        // Replaces a PortalsUsed that the caller put into row; the list comes from the parameter
        // alone. The two values below are only defaults, so a caller's own false or other status
        // is kept, as whoIsListed() needs.
        row.insert(QStringLiteral("PortalsUsed"), portals);
        if (!row.contains(QStringLiteral("UploadToWeb")))
            row.insert(QStringLiteral("UploadToWeb"), true);
        if (!row.contains(QStringLiteral("SaleStatusInt")))
            row.insert(QStringLiteral("SaleStatusInt"), 1);
        return m_fx.addProperty(address, row);
    }
    // Gives null when FormCreate() returns false, so callers check the pointer before they use the
    // form.
    std::unique_ptr<TPropertyPortalsForm> open()
    {
        auto f = std::make_unique<TPropertyPortalsForm>(nullptr, *m_fx.dm);
        if (!f->FormCreate())
            return nullptr;
        return f;
    }
    // The ticked portal names of the row of that address.
    static QStringList ticked(TPropertyPortalsForm& f, const QString& address)
    {
        // A cast to a reference throws std::bad_cast if the grid holds another kind of data set,
        // instead of handing on a null pointer.
        TMemTable& t = dynamic_cast<TMemTable&>(*f.Grid()->DataSet());
        QStringList out;
        // Moves the table to the house; the fields below are read from that row. The marker keeps
        // a missing house apart from one that is listed without ticks, which gives an empty list.
        if (!t.Locate(QStringLiteral("AddressStringLower"), address))
            return {QStringLiteral("<not listed>")};
        // Column i and PortalField(i) belong together, so the names come out in column order and
        // expected lists must be written in that order.
        for (int i = 0; i < f.PortalColumns().size(); ++i)
            if (t.FieldByName(PortalField(i)).AsBoolean())
                out << f.PortalColumns()[i].name;
        return out;
    }

    test::HouseFixture m_fx;
};

void TstPropertyPortals::init()
{
    m_fx.start();
    // Identifiers start at 0, so 0 is a valid portal and not a missing value.
    for (const auto& [id, name] : {std::pair{0, "Our Website"}, std::pair{1, "Rightmove"}, std::pair{2, "Zoopla"},
                                   std::pair{3, "OnTheMarket"}})
        InsertRow(m_fx.db(), QStringLiteral("Portals"), {{"CUID", id}, {"CUName", name}});
    // Only Rightmove and Zoopla are in use. OnTheMarket, number 3, exists without being used, and
    // ticks_data() needs such a portal.
    setAgencyPortals(QStringLiteral("#1#,#2#,"));
}

void TstPropertyPortals::idLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("as the settings keep it") << "#5#,#12#," << QStringList{"5", "12"};
    QTest::newRow("commas only") << "1,2" << QStringList{"1", "2"};
    QTest::newRow("hashes only") << "#0##3#" << QStringList{"0", "3"};
    // Cut at both separators, this gives " 4 ", a blank and empty pieces; trimming and dropping
    // the empty ones leaves "4".
    QTest::newRow("blanks") << " 4 , ,#" << QStringList{"4"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TstPropertyPortals::idLists()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QCOMPARE(PortalIdList(text), ids);
}

// Upload must be on and the house not archived. Then statuses 1, 4, 7 and 10 are listed as they
// are, while 2, 3 and 9 are listed only with AvailOnWeb set, and count as forced.
void TstPropertyPortals::whoIsListed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<bool>("availOnWeb");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("forced");
    QTest::newRow("available") << 1 << true << false << false << true << false;
    QTest::newRow("sale agreed") << 4 << true << false << false << true << false;
    QTest::newRow("available again") << 7 << true << false << false << true << false;
    QTest::newRow("under offer") << 10 << true << false << false << true << false;
    QTest::newRow("available, not uploaded") << 1 << false << true << false << false << false;
    QTest::newRow("available, archived") << 1 << true << false << true << false << false;
    QTest::newRow("completed, still on the web") << 2 << true << true << false << true << true;
    QTest::newRow("exchanged, still on the web") << 3 << true << true << false << true << true;
    QTest::newRow("completed and paid, on the web") << 9 << true << true << false << true << true;
    QTest::newRow("completed, off the web") << 2 << true << false << false << false << false;
    QTest::newRow("completed on the web, not uploaded") << 2 << false << true << false << false << false;
    // This row and the next have both web flags on, so only the status can keep the house out.
    QTest::newRow("valuation") << 5 << true << true << false << false << false;
    QTest::newRow("withdrawn") << 6 << true << true << false << false << false;
}

void TstPropertyPortals::whoIsListed()
{
    QFETCH(int, status);
    QFETCH(bool, uploaded);
    QFETCH(bool, availOnWeb);
    QFETCH(bool, archived);
    QFETCH(bool, listed);
    QFETCH(bool, forced);
    onTheWeb(QStringLiteral("1 Test Road"), {},
             {{"SaleStatusInt", status}, {"UploadToWeb", uploaded}, {"AvailOnWeb", availOnWeb}, {"Archived", archived}});
    auto f = open();
    QVERIFY(f);
    TDataSet& rows = *f->Grid()->DataSet();
    QCOMPARE(rows.RecordCount(), listed ? 1 : 0);
    QCOMPARE(f->aPrint->isEnabled(), listed);
    // Without a row there is no current record to read, so the cell checks are for listed houses
    // only.
    if (listed) {
        QCOMPARE(rows.FieldByName(QStringLiteral("Forced")).AsBoolean(), forced);
        TGridModel* m = f->Grid()->Model();
        // Read through the model, the cell shows the pick list's words and not the stored number.
        QCOMPARE(m->data(m->index(0, m->columnIndex(QStringLiteral("Status")))).toString(),
                 m_fx.dm->PickList(QStringLiteral("SaleStatusIntCombo")).DescriptionOf(status));
    }
}

// A null list falls back to the agency's. A list of its own replaces that, but only portals the
// agency uses can be ticked: "#3#,#2#," leaves Zoopla, as 3 has no column.
void TstPropertyPortals::ticks_data()
{
    QTest::addColumn<QVariant>("ownList");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no list of its own: the agency's") << QVariant() << QStringList{"Rightmove", "Zoopla"};
    QTest::newRow("its own list") << QVariant(QStringLiteral("#2#,")) << QStringList{"Zoopla"};
    QTest::newRow("an empty list of its own") << QVariant(QStringLiteral("")) << QStringList{};
    QTest::newRow("a portal the agency does not use") << QVariant(QStringLiteral("#3#,#2#,")) << QStringList{"Zoopla"};
    QTest::newRow("a portal that does not exist") << QVariant(QStringLiteral("#99#,x,")) << QStringList{};
}

void TstPropertyPortals::ticks()
{
    QFETCH(QVariant, ownList);
    QFETCH(QStringList, expected);
    onTheWeb(QStringLiteral("1 Tick Road"), ownList);
    auto f = open();
    QVERIFY(f);
    // The agency's portals, by name, each a column with its identifier as the hint.
    QCOMPARE(f->PortalColumns().size(), 2);
    const TGridColumn* first = f->Grid()->Column(PortalField(0));
    QCOMPARE(first->Caption, QStringLiteral("Rightmove"));
    QCOMPARE(first->Hint, QStringLiteral("1"));
    QCOMPARE(f->Grid()->Column(PortalField(1))->Caption, QStringLiteral("Zoopla"));
    QCOMPARE(ticked(*f, QStringLiteral("1 Tick Road")), expected);
}

void TstPropertyPortals::footerCountsTicks()
{
    // Twelve houses on Zoopla alone and one with the agency's list make 13 rows, 1 tick for
    // Rightmove and 12 + 1 = 13 for Zoopla.
    for (int i = 1; i <= 12; ++i)
        onTheWeb(QStringLiteral("%1 Zoopla Road").arg(i), QStringLiteral("#2#,"));
    onTheWeb(QStringLiteral("Both Road"));
    auto f = open();
    QVERIFY(f);
    TGrid* grid = f->Grid();
    QCOMPARE(grid->FooterText(QStringLiteral("Address")), QStringLiteral("13 Properties"));
    QCOMPARE(grid->FooterText(PortalField(0)), QStringLiteral("1"));
    QCOMPARE(grid->FooterText(PortalField(1)), QStringLiteral("13"));
    // The address stays at the left; status and forced keep their least widths.
    QVERIFY(grid->Column(QStringLiteral("Address"))->Frozen);
    QCOMPARE(grid->Column(QStringLiteral("Status"))->MinWidth, 120);
    QCOMPARE(grid->Column(QStringLiteral("Forced"))->MinWidth, 64);
    QVERIFY(!grid->View()->header()->sectionsMovable());
}

void TstPropertyPortals::notConfigured_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::newRow("null") << QVariant();
    QTest::newRow("empty") << QVariant(QStringLiteral(""));
    QTest::newRow("separators only") << QVariant(QStringLiteral("#,"));
}

void TstPropertyPortals::notConfigured()
{
    QFETCH(QVariant, setting);
    setAgencyPortals(setting);
    onTheWeb(QStringLiteral("1 Any Road"));
    // Reached once for each data row, so registering has to stand being repeated in one process.
    RegisterPropertyWindows();
    ScriptedDialogRunner runner;
    // The answer is queued before the module opens, because the message appears during that call.
    runner.answer(mrOk);
    QVERIFY(!ModuleRegistry::instance().open(TPortalListingsRequest{}));
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains(TPropertyPortalsForm::NotConfiguredText));
    // Configured, the same module opens.
    setAgencyPortals(QStringLiteral("#1#,"));
    // The caller owns the opened widget; the pointer deletes it before cleanup() stops the
    // fixture.
    std::unique_ptr<QWidget> w(ModuleRegistry::instance().open(TPortalListingsRequest{}));
    QVERIFY(qobject_cast<TPropertyPortalsForm*>(w.get()));
}

void TstPropertyPortals::screenshot()
{
    setAgencyPortals(QStringLiteral("#0#,#1#,#2#,#3#,"));
    onTheWeb(QStringLiteral("The Old Rectory, Church Lane, Hollowmere"));
    onTheWeb(QStringLiteral("1 High Street, Hollowmere"), QStringLiteral("#1#,"), {{"SaleStatusInt", 4}});
    // Status 2 is listed only because AvailOnWeb is set, which puts a forced row into the picture.
    onTheWeb(QStringLiteral("Rose Cottage, Mill Lane"), QStringLiteral("#2#,#3#,"),
             {{"SaleStatusInt", 2}, {"AvailOnWeb", true}});
    onTheWeb(QStringLiteral("Flat 4, Riverside Court"), {}, {{"SaleStatusInt", 10}});
    auto f = open();
    QVERIFY(f);
    f->resize(520, 300);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    // Scrolls to the last columns, beside the frozen address. The events are then processed so
    // that the grid is repainted before the picture is taken.
    f->Grid()->View()->horizontalScrollBar()->setValue(f->Grid()->View()->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QVERIFY(f->Grid()->isVisible());
    QCOMPARE(f->Grid()->Model()->rowCount() > 0, true);
    QVERIFY(test::SaveShot(*f, QStringLiteral("portals")));
}

QTEST_MAIN(TstPropertyPortals)
#include "tst_propertyportals.moc"
