// "Add Viewing" of the match results window and of the matches review, with
// the real viewings window registered: it opens on the match's applicant.
#include "MatchFixture.h"

#include "applicants/matching/ApplicantMatchFrm.h"
#include "applicants/matching/MatchesReviewFrm.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/Grid.h"
#include "sales/api/SalesModules.h"
#include "sales/viewings/ViewingDetailsFrm.h"
#include "shell/common/ModuleRegistry.h"

#include <QAction>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;
using hlm::viewings::TViewingDetailsForm;

// One test body runs twice, once for each window. The module registry is shared by the whole
// program, so init fills it after the fixture starts and cleanup empties it before the fixture
// stops.
class tst_MatchViewing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { f.createDatabase(); }
    void cleanupTestCase() { f.dropDatabase(); }
    void init()
    {
        f.start();
        // The test counts viewings, so it must start from an empty table.
        sql::exec(f.db(), QStringLiteral("DELETE FROM Viewings"));
        RegisterSalesModules();
    }
    void cleanup()
    {
        ModuleRegistry::instance().clear();
        f.stop();
    }
    void addViewingOpensTheApplicantsViewings_data();
    void addViewingOpensTheApplicantsViewings();

private:
    MatchFixture f;
};

void tst_MatchViewing::addViewingOpensTheApplicantsViewings_data()
{
    QTest::addColumn<bool>("review");
    QTest::newRow("match results") << false;
    QTest::newRow("matches review") << true;
}

void tst_MatchViewing::addViewingOpensTheApplicantsViewings()
{
    QFETCH(bool, review);
    // The asking prices and limits leave one possible pair: Able's 350000 covers this house at
    // 325000 but not the older one at 900000, and Baker's 50000 covers neither.
    const QString house = f.property(QStringLiteral("1 High Street, Oxford"), {{"AskPrice", 325000}});
    const QString older = f.property(QStringLiteral("2 Mill Lane, Witney"), {{"AskPrice", 900000}});
    const QString able = f.applicant(QStringLiteral("Able"), {{"MaxPrice", 350000}, {"ManagingMnem", "HOL"}});
    const QString baker = f.applicant(QStringLiteral("Baker"), {{"MaxPrice", 50000}, {"ManagingMnem", "HOL"}});
    // Able has seen another property; Baker's viewing is none of this window's business.
    InsertRow(f.db(), QStringLiteral("Viewings"), {{"HouseGUID", older}, {"ProspGUID", able}, {"Date", QDate(2026, 6, 1)},
                                                    {"Time", QTime(10, 0)}});
    InsertRow(f.db(), QStringLiteral("Viewings"), {{"HouseGUID", older}, {"ProspGUID", baker}, {"Date", QDate(2026, 6, 2)},
                                                    {"Time", QTime(10, 0)}});
    // The window is handed to this pointer as soon as it is made, because a failing QCOMPARE
    // returns from the function and would otherwise leak it. The action is only borrowed from the
    // window.
    std::unique_ptr<QWidget> window;
    QAction* addViewing = nullptr;
    if (review) {
        // The review lists stored matches, so the row must be there before the window is built.
        InsertRow(f.db(), QStringLiteral("Matches"), {{"HouseGUID", house}, {"ProspGUID", able}, {"MatchDate", QDate(2026, 6, 8)},
                                                      {"ReviewDate", QDate(2026, 6, 15)}, {"FromScreen", 4}});
        auto* w = new TMatchesReviewForm(nullptr, QString(), QString());
        window.reset(w);
        QCOMPARE(w->RowCount(), 1);
        addViewing = w->aAddViewing;
    } else {
        TMatchArgs args;
        args.houseList << house;
        args.fromScreen = stHousesMatch;
        auto* w = new TApplicantMatchForm(nullptr, args, f.settings());
        window.reset(w);
        QCOMPARE(w->List().count(), 1);
        w->gSearch->FocusRow(0);
        addViewing = w->aAddViewing;
    }
    window->show();
    QVERIFY(addViewing->isEnabled());
    addViewing->trigger();
    // The viewings window is looked for among the children of the match window, so it has to be
    // opened with that window as its owner.
    const QList<TViewingDetailsForm*> opened = window->findChildren<TViewingDetailsForm*>();
    QCOMPARE(opened.size(), 1);
    // The applicant's own viewings only, its column hidden, the property's shown.
    TViewingDetailsForm* v = opened.at(0);
    // Both stored viewings are of the older property. A list filtered by that property would give
    // 2 and one filtered by the matched house 0, so 1 can only come from filtering by Able.
    QCOMPARE(v->qViewings->RecordCount(), 1);
    QCOMPARE(v->qViewings->FieldByName(QStringLiteral("ProspGUID")).AsString(), able);
    QVERIFY(!v->Grid->ColumnVisible(QStringLiteral("ViewingsGridNameAndAddressString")));
    QVERIFY(v->Grid->ColumnVisible(QStringLiteral("ViewingsGridAddressStringLower")));
}

QTEST_MAIN(tst_MatchViewing)
#include "tst_matchviewing.moc"
