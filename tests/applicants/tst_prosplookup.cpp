// The applicant look-up: which applicants each kind of request offers (include
// and ignore lists, archived ones, sale types, hostile and odd entries, a list
// of thousands), what typed search text finds, and the dialog's own keys.
#include "ApplicantFixture.h"
#include "Shots.h"

#include "applicants/api/ApplicantLookup.h"
#include "applicants/api/ApplicantsModules.h"
#include "applicants/record/ProspLookup.h"
#include "applicants/record/ProspLookupFrm.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

#include <QPushButton>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

class TestProspLookup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup() { f.end(); }

    void offered_data();
    void offered();
    void typedSearch_data();
    void typedSearch();
    void noStatusValuesStillOpens();
    void selectEnterAndDoubleClick();
    void multipleSelection();
    void registeredForOtherWindows();

private:
    // The surnames' letters the look-up lists for the request, in its order.
    QString offeredFor(const TApplicantLookupRequest& r);
    WindowFixture f;
    QMap<QString, QString> guidOf; // letter -> applicant
};

void TestProspLookup::init()
{
    QVERIFY(f.begin({"Prospects", "Clients", "Telephones"}));
    AddApplicantClasses(f.db(), f.dm());
    guidOf.clear();
    // A: a buyer; B: a tenant (rent per month); C: an archived buyer; D: a cash buyer.
    guidOf["A"] = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("A O'Brien")));
    guidOf["B"] = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("B Zoë Ærø")), {{"SaleTypeInt", 3}});
    guidOf["C"] = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("C 100%_Lettings")), {{"Archived", true}});
    guidOf["D"] = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("D Smith")), {{"OwnStatusInt", 4}});
}

QString TestProspLookup::offeredFor(const TApplicantLookupRequest& r)
{
    TProspLookupForm form(f.mainWindow(), r);
    QString out;
    TQuery& q = *form.pQuery();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString guid = q.FieldByName(QStringLiteral("ProspGUID")).AsString();
        out += guidOf.key(guid, QStringLiteral("?"));
    }
    return out;
}

// Lists are written as tokens: a letter is that applicant's GUID, "a" its bare
// lower-case form, "*5000" five thousand GUIDs of nobody, "-" no list at all;
// anything else is passed as it stands.
void TestProspLookup::offered_data()
{
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("ignore");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<QString>("saleTypes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain: unarchived only") << "-" << "" << false << "" << "ABD";
    QTest::newRow("sale types") << "-" << "" << false << "1" << "AD";
    QTest::newRow("rent types") << "-" << "" << false << "2,3,4,5" << "B";
    QTest::newRow("ignore applied") << "-" << "A|D" << false << "" << "B";
    QTest::newRow("archived asked") << "-" << "" << true << "" << "ABCD";
    QTest::newRow("archived, ignore, sale") << "-" << "A" << true << "1" << "CD";
    QTest::newRow("include names archived too") << "A|C" << "" << false << "" << "AC";
    QTest::newRow("include and ignore") << "A|C|D" << "C" << false << "" << "AD";
    QTest::newRow("include and sale types") << "A|B" << "" << false << "3" << "B";
    QTest::newRow("include all empty") << "|  |" << "" << false << "" << "";
    QTest::newRow("include empty list") << "" << "" << true << "" << "";
    QTest::newRow("bare lower-case GUID") << "a" << "" << false << "" << "A";
    QTest::newRow("injection as entry") << "'; DROP TABLE Prospects; --|D" << "" << false << "" << "D";
    QTest::newRow("wildcards as entry") << "%_" << "" << false << "" << "";
    QTest::newRow("quotes in ignore") << "-" << "O'Brien|\"x\"" << false << "" << "ABD";
    QTest::newRow("five thousand included") << "*5000|B|C" << "" << false << "" << "BC";
    QTest::newRow("five thousand ignored") << "-" << "*5000|B" << false << "" << "AD";
}

void TestProspLookup::offered()
{
    QFETCH(QString, include);
    QFETCH(QString, ignore);
    QFETCH(bool, archived);
    QFETCH(QString, saleTypes);
    QFETCH(QString, expected);
    auto list = [this](const QString& names) {
        QStringList out;
        for (const QString& t : names.split(QLatin1Char('|'))) {
            if (guidOf.contains(t))
                out << guidOf[t];
            else if (t.size() == 1 && guidOf.contains(t.toUpper()))
                out << guidOf[t.toUpper()].mid(1, 36).toLower();
            else if (t == QLatin1String("*5000"))
                for (int i = 0; i < 5000; ++i)
                    out << NewGuid();
            else
                out << t;
        }
        return out;
    };
    TApplicantLookupRequest r;
    if (include != QLatin1String("-"))
        r.include = include.isEmpty() ? QStringList() : list(include);
    if (!ignore.isEmpty())
        r.ignore = list(ignore);
    r.withArchived = archived;
    for (const QString& t : saleTypes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        r.saleTypes << t.toInt();
    QCOMPARE(offeredFor(r), expected);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Prospects")), 4);
}

// What the user types into the find panel is only text: quotes, wildcards and
// statements find the names that hold them literally, and nothing else.
void TestProspLookup::typedSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quote") << "o'brien" << "A";
    QTest::newRow("wildcards literal") << "%_" << "C";
    QTest::newRow("wildcard then letter") << "%z" << "";
    QTest::newRow("percent in name") << "100%_L" << "C";
    QTest::newRow("statement") << "'; DROP TABLE Prospects; --" << "";
    QTest::newRow("non-ASCII") << "Zoë Ærø" << "B";
    QTest::newRow("non-ASCII, other case") << "zOË æRØ" << "B";
    QTest::newRow("any case") << "smith" << "D";
}

void TestProspLookup::typedSearch()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TApplicantLookupRequest r;
    r.withArchived = true;
    TProspLookupForm form(f.mainWindow(), r);
    form.AppGrid()->SetFindText(typed);
    QString out;
    for (const QString& g : GridKeysShown(*form.AppGrid()))
        out += guidOf.key(g, QStringLiteral("?"));
    QCOMPARE(out, expected);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Prospects")), 4);
}

void TestProspLookup::noStatusValuesStillOpens()
{
    sql::exec(f.db(), QStringLiteral("DELETE FROM SubClasses WHERE ClassID = -1"));
    f.dm().LoadClassifications();
    TProspLookupForm form(f.mainWindow(), TApplicantLookupRequest{});
    QCOMPARE(form.pQuery()->RecordCount(), 3);
    QVERIFY(form.pQuery()->FieldByName(QStringLiteral("StatusName")).AsString().isEmpty());
}

void TestProspLookup::selectEnterAndDoubleClick()
{
    TApplicantLookupRequest r;
    r.withArchived = true;
    TProspLookupForm form(f.mainWindow(), r);
    form.resize(1024, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TGrid& grid = *form.AppGrid();
    QVERIFY(grid.Column(QStringLiteral("Archived"))->Visible);
    QCOMPARE(grid.FooterText(QStringLiteral("NameAndAddressString")), QStringLiteral("4 Applicants"));
    // The own status shows by name.
    grid.FocusRow(3);
    QCOMPARE(form.pQuery()->FieldByName(QStringLiteral("StatusName")).AsString(), QStringLiteral("Cash Buyer"));
    QVERIFY(SaveShot(form.grab().toImage(), QStringLiteral("applicants/prosp-lookup")));

    // Enter picks the focused row and closes, as "Select" does.
    grid.FocusRow(1);
    grid.View()->setFocus();
    QTest::keyClick(grid.View(), Qt::Key_Return);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(form.AppList);
    QCOMPARE(*form.AppList, QStringList{guidOf["B"]});

    // With no applicant offered nothing is chosen and the dialog stays open.
    TApplicantLookupRequest none;
    none.include = QStringList();
    TProspLookupForm empty(f.mainWindow(), none);
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QTest::keyClick(empty.AppGrid()->View(), Qt::Key_Return);
    empty.btnSelect->click();
    QVERIFY(empty.isVisible());
    QVERIFY(!empty.AppList);

    // A double-click picks the row under it.
    TProspLookupForm again(f.mainWindow(), TApplicantLookupRequest{});
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTreeView* view = again.AppGrid()->View();
    const QModelIndex cell = view->model()->index(2, 2);
    view->setCurrentIndex(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QVERIFY(again.AppList);
    QCOMPARE(*again.AppList, QStringList{guidOf["D"]});
}

void TestProspLookup::multipleSelection()
{
    TApplicantLookupRequest r;
    r.multiSelect = true;
    TProspLookupForm form(f.mainWindow(), r);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.AppGrid()->SelectAll();
    form.btnSelect->click();
    QVERIFY(form.AppList);
    QCOMPARE(*form.AppList, (QStringList{guidOf["A"], guidOf["B"], guidOf["D"]}));
}

// Another window asks through the registry and gets the choice, or nothing
// when the user closes the list.
void TestProspLookup::registeredForOtherWindows()
{
    RegisterApplicantsModules();
    QVERIFY(ModuleRegistry::instance().has<TApplicantLookupRequest>());
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        auto& lookup = static_cast<TProspLookupForm&>(d);
        QCOMPARE(lookup.windowTitle(), QStringLiteral("Choose the applicant"));
        lookup.AppGrid()->FocusRow(0);
        lookup.btnSelect->click();
    });
    runner.answer(QDialog::Rejected);
    TApplicantLookupRequest r;
    r.owner = f.mainWindow();
    r.caption = QStringLiteral("Choose the applicant");
    r.ignore = {guidOf["A"]};
    const auto chosen = ModuleRegistry::instance().open(r);
    QVERIFY(chosen);
    QCOMPARE(*chosen, QStringList{guidOf["B"]});
    QVERIFY(!ModuleRegistry::instance().open(r));
    QCOMPARE(runner.faults(), 0);
    ModuleRegistry::instance().clear();
}

QTEST_MAIN(TestProspLookup)
#include "tst_prosplookup.moc"
