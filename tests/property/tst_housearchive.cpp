/*
 * Exercises archiving, restoring and permanently deleting a property, partly by calling the record
 * functions inside a database unit and partly by driving the property window with scripted dialog
 * answers. Both routes are judged by rows read back with SQL: archived flags, events, sync queue
 * entries and GUID references. The tests share one fixture, started once for the run, and each
 * test or data row builds its own records between a begin and an end on it. The permanent delete
 * tests first hang rows off a property through fillDependants, then compare GUID references before
 * and after.
 */
#include "schema/Catalogue.h"
#include "platform/db/CaptureFlag.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/HLMArchiveFrm.h"
#include "property/record/HouseArchive.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/MemTable.h"
#include "PropertyWindowFixture.h"
#include "platform/widgets/Ribbon.h"
#include "shell/data/Settings.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"
#include "Shots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QProgressBar>
#include <QSqlQuery>
#include <QtTest>

using namespace hlm;
using hlm::test::GuidReferences;
using hlm::test::InsertRow;
using hlm::test::RowsReferringTo;

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in _data. init and cleanup run around every data row, so rows can't rely on records
// left by an earlier one.
class TstHouseArchive : public QObject {
    Q_OBJECT

private slots:
    // A false result here fails the setup, and Qt Test then runs none of the test functions.
    void initTestCase() { QVERIFY(m_fx.start()); }
    void cleanupTestCase() { m_fx.stop(); }
    void init();
    void cleanup() { m_fx.end(); }

    void archiveTakesTheBoardDown_data();
    void archiveTakesTheBoardDown();
    void restore_data();
    void restore();
    void archiveRestoreArchiveAgainThroughTheWindows();
    void restoreThroughAddTouchesOneProperty();
    void permanentDeleteLeavesNothing();
    void permanentDeleteFailingHalfWayKeepsEverything();
    void permanentDeleteAsks_data();
    void permanentDeleteAsks();
    void deleteRights_data();
    void deleteRights();

private:
    QSqlDatabase& db() { return m_fx.db(); }
    int count(const QString& sql, const QVariantList& params = {}) { return m_fx.count(sql, params); }
    // Returns the GUID of the new Prospects row, not that of the client made for it.
    QString addPurchaser(bool archived);
    // Rows in every table that refers to a property, for the property given.
    void fillDependants(const QString& house);
    // Every (table, column, GUID) where a GUID column holds one of the values.
    QStringList references(const QStringList& guids) { return GuidReferences(db(), guids); }
    // The GUIDs of the rows that hold the value in any GUID column.
    QStringList referringRows(const QString& guid) { return RowsReferringTo(db(), guid); }
    // Counts by property when house is given and by purchaser when it is empty.
    int eventCount(const QString& house, const QString& prosp, int type);

    test::PropertyWindowFixture m_fx;
};

void TstHouseArchive::init()
{
    // Names of the tables the tests write to or read, handed to the fixture before each test.
    QStringList all;
    for (const TableDef& t : Catalogue::builtIn().tables()) {
        // The HouseGUID check picks up a table added to the catalogue later without a change here.
        // The tables named outright are wanted whether or not they have that column.
        if (t.name == QLatin1String("Houses") || t.name == QLatin1String("Vendors") ||
            t.name == QLatin1String("Clients") || t.name == QLatin1String("Prospects") ||
            t.name == QLatin1String("Events") || t.name == QLatin1String("SyncLocal") ||
            t.column(QStringLiteral("HouseGUID")))
            all << t.name;
    }
    // The tests fill these through other columns, such as CustGUID, LetterGUID, ParentGUID,
    // ViewingGUID and DocGUID, so the HouseGUID check can't be relied on to find them. Names
    // aren't made unique, so a table that passes both ways is listed twice.
    for (const char* t : {"CustomerLetters", "CustomerLettersAtt", "AMLRisk", "Diary", "AutomatedViewings",
                          "SalesChasingDates", "EmailQueue"})
        all << QString::fromLatin1(t);
    // If this fails, the test function for the current row is not run.
    QVERIFY(m_fx.begin(all));
}

QString TstHouseArchive::addPurchaser(bool archived)
{
    // The client comes first because the Prospects row stores its GUID.
    const QString client = m_fx.addClient(QStringLiteral("Buyer"), QStringLiteral("9 Buyer Road"));
    return InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", client}, {"Archived", archived}});
}

int TstHouseArchive::eventCount(const QString& house, const QString& prosp, int type)
{
    // The two GUIDs are never combined: with a house given, prosp is ignored. eventCount({},
    // prosp, etUnArchived) counts the purchaser's events, eventCount(house, {}, etUnArchived) the
    // property's.
    if (house.isEmpty())
        return count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE ProspGUID = ? AND EventType = ?"), {prosp, type});
    return count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = ?"), {house, type});
}

void TstHouseArchive::archiveTakesTheBoardDown_data()
{
    // The board is a QVariant so that a row can carry no value at all, which stands for NULL in
    // the database. Codes 0, 1 and NULL must end as 5 with the new date; 5 and 6 must keep both
    // code and date.
    QTest::addColumn<QVariant>("board");
    QTest::addColumn<int>("expectedBoard");
    QTest::addColumn<bool>("dated");
    const QDate old(2025, 1, 2);
    QTest::newRow("For Sale comes down today") << QVariant(0) << 5 << true;
    QTest::newRow("Sale Agreed comes down today") << QVariant(1) << 5 << true;
    QTest::newRow("no board recorded") << QVariant() << 5 << true;
    QTest::newRow("None keeps its date") << QVariant(5) << 5 << false;
    QTest::newRow("Remove keeps its date") << QVariant(6) << 6 << false;
}

void TstHouseArchive::archiveTakesTheBoardDown()
{
    QFETCH(QVariant, board);
    QFETCH(int, expectedBoard);
    QFETCH(bool, dated);
    const QDate old(2025, 1, 2);
    // Every row starts with the old date, so a date that was left alone can be told from one that
    // was rewritten.
    QVariantMap row{{"SaleBoardDate", old}};
    if (board.isValid())
        row.insert(QStringLiteral("SaleBoardType"), board);
    const QString house = m_fx.addProperty(QStringLiteral("1 Board Street"), row);
    // Leaving the column out of the insert is not taken to mean NULL, so the "no board recorded"
    // case sets it explicitly.
    if (!board.isValid())
        sql::exec(db(), QStringLiteral("UPDATE Houses SET SaleBoardType = NULL WHERE \"GUID\" = ?"), {house});
    {
        db::Unit unit(db());
        // The date is passed in, so the expected board date is 15 June 2026 whatever day the test
        // runs.
        ArchiveProperty(unit, m_fx.dm(), house, false, QDate(2026, 6, 15));
        unit.commit();
    }
    const QSqlRecord h = sql::firstRow(db(), QStringLiteral("SELECT Archived, SaleBoardType, SaleBoardDate FROM Houses "
                                                            "WHERE \"GUID\" = ?"),
                                       {house});
    // Fields are read by their position in the SELECT. A board type still NULL would read as 0
    // through toInt and miss the expected 5.
    QVERIFY(h.value(0).toBool());
    QCOMPARE(h.value(1).toInt(), expectedBoard);
    QCOMPARE(VariantToDate(h.value(2)), dated ? QDate(2026, 6, 15) : old);
    // Archiving must carry over to the vendor. The count of 1 also relies on addProperty having
    // made exactly one Vendors row for the property.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Vendors WHERE HouseGUID = ? AND Archived = ?"), {house, true}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = ? AND Comments = ?"),
                   {house, int(etArchived), QStringLiteral("Property Archived")}),
             1);
}

void TstHouseArchive::restore_data()
{
    QTest::addColumn<int>("purchaser"); // 0 none, 1 current, 2 archived
    QTest::addColumn<bool>("needsRefreshing");
    // Un-archive events expected for the purchaser, not for the property, which gets one in every
    // row. Only a purchaser that was archived gains one.
    QTest::addColumn<int>("applicantEvents");
    QTest::newRow("no purchaser") << 0 << false << 0;
    QTest::newRow("archived purchaser comes back") << 2 << false << 1;
    QTest::newRow("current purchaser left alone") << 1 << false << 0;
    QTest::newRow("due a refresh is queued") << 0 << true << 0;
}

void TstHouseArchive::restore()
{
    QFETCH(int, purchaser);
    QFETCH(bool, needsRefreshing);
    QFETCH(int, applicantEvents);
    // Value 0 makes no purchaser and leaves prosp empty, 1 makes a current one and 2 an archived
    // one. The empty string later skips both the ProspGUID link and the purchaser checks.
    const QString prosp = purchaser ? addPurchaser(purchaser == 2) : QString();
    QVariantMap row{{"Archived", true}, {"NeedsRefreshing", needsRefreshing}};
    if (!prosp.isEmpty())
        row.insert(QStringLiteral("ProspGUID"), prosp);
    const QString house = m_fx.addProperty(QStringLiteral("2 Restore Road"), row);
    TRestoreOutcome out;
    {
        db::Unit unit(db());
        out = RestoreProperty(unit, m_fx.dm(), house, true);
        unit.commit();
    }
    // NeedsRefreshing must be false afterwards in every row, including the one that started with
    // true; there the need moves to the sync queue, checked at the end.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE \"GUID\" = ? AND Archived = ? AND "
                                  "NeedsRefreshing = ?"),
                   {house, false, false}),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Vendors WHERE HouseGUID = ? AND Archived = ?"), {house, false}),
             1);
    QCOMPARE(eventCount(house, {}, etUnArchived), 1);
    if (!prosp.isEmpty()) {
        // Holds for both purchaser rows: the archived one has come back and the current one has
        // stayed current. The event count that follows tells them apart.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Prospects WHERE \"GUID\" = ? AND Archived = ?"),
                       {prosp, false}),
                 1);
        QCOMPARE(eventCount({}, prosp, etUnArchived), applicantEvents);
    }
    // The returned outcome and the stored queue must agree: true goes with one 'F' row for the
    // property, false with none.
    QCOMPARE(out.queuedForSync, needsRefreshing);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE \"GUID\" = ? AND ActionType = 'F'"), {house}),
             needsRefreshing ? 1 : 0);
}

// Takes one property through two full cycles. Events pile up rather than being replaced, so each
// count must equal the round number: one of each kind after the first round, two after the second.
void TstHouseArchive::archiveRestoreArchiveAgainThroughTheWindows()
{
    const QString prosp = addPurchaser(false);
    const QString client = m_fx.addClient(QStringLiteral("Owner"), QStringLiteral("3 Cycle Close"));
    const QString house = m_fx.addProperty(QStringLiteral("3 Cycle Close"), {{"ProspGUID", prosp}}, {}, client);
    // Shares the client and starts archived, so a restore that worked by client instead of by
    // property would bring it back too.
    const QString sibling = m_fx.addProperty(QStringLiteral("4 Cycle Close"), {{"Archived", true}}, {}, client);
    // Locate does more than answer: it also moves the window's dataset to the row it finds, which
    // the checks on the archive window depend on.
    auto listed = [](THouseDetailsForm& w, const QString& guid) {
        return w.memTblHouses().Locate(QStringLiteral("GUID"), guid, loCaseInsensitive);
    };
    for (int round = 1; round <= 2; ++round) {
        {
            auto current = m_fx.openWindow(house);
            QVERIFY(listed(*current, house));
            // The answer is scripted before the action is triggered, because the dialog opens and
            // is answered during trigger().
            ScriptedDialogRunner runner;
            // A failed check in here returns from the lambda only, not from the test. The cast is
            // to a reference, so a dialog of another type throws instead of giving null.
            runner.expect([](QDialog& d) {
                auto& ask = dynamic_cast<THLMArchiveForm&>(d);
                QCOMPARE(ask.Msg->text(), QStringLiteral("Move Property to Archive?"));
                QVERIFY(ask.cbArchiveProsp->isVisibleTo(&ask));
                // Ticked so that the purchaser is archived with the property; the purchaser's
                // event count and Archived flag below depend on it.
                ask.cbArchiveProsp->setChecked(true);
                ask.btnYes->click();
            });
            current->aTBDelete->trigger();
            QCOMPARE(runner.faults(), 0);
            // The open window must drop the row itself, without being reopened.
            QVERIFY(!listed(*current, house));
        }
        QCOMPARE(eventCount(house, {}, etArchived), round);
        QCOMPARE(eventCount({}, prosp, etArchived), round);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Prospects WHERE \"GUID\" = ? AND Archived = ?"), {prosp, true}),
                 1);
        auto archive = m_fx.openWindow(house, true);
        QVERIFY(listed(*archive, house));
        QVERIFY(listed(*archive, sibling));
        // Looks up the property again because the sibling lookup moved the dataset away. The
        // scroll handler called next and the restore action must work on this property.
        QVERIFY(listed(*archive, house));
        archive->tblHousesAfterScroll();
        // The box must be ticked already: the test never sets it, yet expects the purchaser to be
        // restored further down.
        QVERIFY(archive->cbRestorePurchaser->isEnabled() && archive->cbRestorePurchaser->isChecked());
        QVERIFY(archive->aArchiveRestore->isEnabled());
        // One picture is enough, so only the first round takes it. The fixed size keeps its
        // dimensions from depending on the window's layout.
        if (round == 1) {
            archive->OwnRibbon()->resize(1200, 130);
            QVERIFY(test::SaveShot(*archive->OwnRibbon(), QStringLiteral("archive/archive-ribbon")));
        }
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Don't View"));
        archive->aArchiveRestore->trigger();
        QCOMPARE(runner.faults(), 0);
        // value(0) gives an empty entry when no dialog was seen, so the check fails instead of
        // reading past the end of the list.
        QVERIFY(runner.seen().value(0).text.contains(
            QStringLiteral("Property (3 Cycle Close) Restored. Do you wish to view this property?")));
        QVERIFY(!listed(*archive, house));
        QVERIFY(listed(*archive, sibling));
        QCOMPARE(eventCount(house, {}, etUnArchived), round);
        QCOMPARE(eventCount({}, prosp, etUnArchived), round);
        // The client's other property stays in the archive.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE \"GUID\" = ? AND Archived = ?"), {sibling, true}),
                 1);
        // A newly opened window shows that the restore reached the database and not just the
        // archive window's list.
        auto current = m_fx.openWindow(house);
        QVERIFY(listed(*current, house));
        QVERIFY(!listed(*current, sibling));
    }
}

// A client with two archived properties gets back only the one archived last.
void TstHouseArchive::restoreThroughAddTouchesOneProperty()
{
    const QString client = m_fx.addClient(QStringLiteral("Owner"), QStringLiteral("5 Add Avenue"));
    const QString older = m_fx.addProperty(QStringLiteral("5 Add Avenue"), {{"Archived", true}}, {}, client);
    const QString newer = m_fx.addProperty(QStringLiteral("6 Add Avenue"), {{"Archived", true}}, {}, client);
    // The archive events are a year apart, 2025 for older and 2026 for newer, and newer is the one
    // that must be picked.
    InsertRow(db(), QStringLiteral("Events"), {{"HouseGUID", older}, {"EventType", int(etArchived)}, {"Date", QDate(2025, 1, 1)}});
    InsertRow(db(), QStringLiteral("Events"), {{"HouseGUID", newer}, {"EventType", int(etArchived)}, {"Date", QDate(2026, 1, 1)}});
    QCOMPARE(ArchivedPropertyOfClient(db(), client), newer);
    auto w = m_fx.openWindow();
    w->RestoreClientProperty(client);
    // After the restore the window's current row must be the restored property.
    QCOMPARE(w->memTblHouses().FieldByName(QStringLiteral("GUID")).AsString(), newer);
    // Counts over the whole table, so it relies on no other archived property being there. One is
    // left, and the next check shows that it is older.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE Archived = ?"), {true}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE \"GUID\" = ? AND Archived = ?"), {older, true}), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Vendors WHERE HouseGUID = ? AND Archived = ?"), {newer, false}), 1);
    QCOMPARE(eventCount(newer, {}, etUnArchived), 1);
    QCOMPARE(eventCount(older, {}, etUnArchived), 0);
}

void TstHouseArchive::fillDependants(const QString& house)
{
    // One row in every table with a property column, found from the catalogue.
    for (const TableDef& t : Catalogue::builtIn().tables()) {
        // Vendors is skipped because addProperty already makes that row.
        if (t.name == QLatin1String("Vendors") || !t.column(QStringLiteral("HouseGUID")))
            continue;
        QVariantMap row{{"HouseGUID", house}};
        // Fills both links in the same row, so a delete that clears only HouseGUID would leave a
        // reference behind.
        if (t.column(QStringLiteral("OrigHouseGUID")))
            row.insert(QStringLiteral("OrigHouseGUID"), house);
        InsertRow(db(), t.name, row);
    }
    // The letter's GUID is needed by the attachment and the queued email, which reach the property
    // only through the letter.
    const QString letter = InsertRow(db(), QStringLiteral("CustomerLetters"), {{"CustGUID", house}});
    InsertRow(db(), QStringLiteral("CustomerLettersAtt"), {{"LetterGUID", letter}});
    InsertRow(db(), QStringLiteral("EmailQueue"), {{"DocGUID", letter}});
    InsertRow(db(), QStringLiteral("AMLRisk"), {{"ParentGUID", house}});
    InsertRow(db(), QStringLiteral("Diary"), {{"ParentGUID", house}, {"AppointType", "L"}});
    // From here on, rows made by the loop above are looked up to hang a second level off them.
    // Each lookup expects one row per property, so call this once for each property.
    const QString survey = sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM Surveys WHERE HouseGUID = ?"), {house}).toString();
    InsertRow(db(), QStringLiteral("Diary"), {{"ParentGUID", survey}, {"AppointType", "S"}});
    // Finds the loop's Diary row: the two Diary rows inserted just above set ParentGUID and leave
    // HouseGUID out.
    const QString series = sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM Diary WHERE HouseGUID = ?"), {house}).toString();
    InsertRow(db(), QStringLiteral("Diary"), {{"ParentID", series}});
    const QString viewing = sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM Viewings WHERE HouseGUID = ?"), {house}).toString();
    InsertRow(db(), QStringLiteral("AutomatedViewings"), {{"ViewingGUID", viewing}});
    const QString chasing = sql::scalar(db(), QStringLiteral("SELECT \"GUID\" FROM SalesChasing WHERE HouseGUID = ?"), {house}).toString();
    InsertRow(db(), QStringLiteral("SalesChasingDates"), {{"SalesChasingGUID", chasing}});
}

void TstHouseArchive::permanentDeleteLeavesNothing()
{
    const QString house = m_fx.addProperty(QStringLiteral("7 Gone Street"), {{"Archived", true}});
    const QString other = m_fx.addProperty(QStringLiteral("8 Stays Street"), {{"Archived", true}});
    fillDependants(house);
    fillDependants(other);
    // Rows of other records that name the property keep their row.
    const QString applicantNote = InsertRow(db(), QStringLiteral("CSPNotes"), {{"HouseGUID", house}});
    // Belongs to the other property and only mentions the deleted one as its origin, so the row
    // must survive with that link cleared.
    const QString otherChain = InsertRow(db(), QStringLiteral("Chain"), {{"HouseGUID", other}, {"OrigHouseGUID", house}});

    // The property's rows and the rows hanging off them, and what the other property has.
    const QStringList first = referringRows(house);
    QStringList second;
    for (const QString& g : first)
        second << referringRows(g);
    // Guards against an empty setup, in which the later checks that nothing is left would pass
    // without proving anything.
    QVERIFY2(first.size() > 20, qPrintable(QString::number(first.size())));
    QVERIFY(!second.isEmpty());
    // The list holds the other property and its rows but not the deleted one, so clearing
    // OrigHouseGUID in otherChain does not change this result.
    const QStringList otherBefore = references(QStringList{other} + referringRows(other));
    // Rows of other records keep their row and lose the link.
    QStringList kept{otherChain};
    // Reads these tables whole, so kept also covers the rows made for the other property and the
    // extra applicant note.
    for (const char* t : {"CSPNotes", "Accounts", "EmailQueue"})
        kept << sql::firstColumn(db(), QStringLiteral("SELECT \"GUID\" FROM %1").arg(sql::ident(QString::fromLatin1(t))));

    SetCaptureFlag(db(), true);
    int steps = 0;
    {
        db::Unit unit(db());
        // The callback keeps the last step number reported. It must equal the number of steps, so
        // numbering starts at 1 and the last step is reported too.
        PermanentlyDeleteProperty(unit, house, [&](int step) { steps = step; });
        unit.commit();
    }
    SetCaptureFlag(db(), false);
    QCOMPARE(steps, int(PermanentDeleteSteps().size()));

    // Nothing names the property, nor any row that went with it.
    QCOMPARE(references({house}).join(QStringLiteral(", ")), QString());
    QStringList gone;
    for (const QString& g : first + second) {
        // GUID text may differ in case between columns, so a case-sensitive comparison could count
        // a kept row as gone.
        if (!kept.contains(g, Qt::CaseInsensitive))
            gone << g;
    }
    QCOMPARE(references(gone).join(QStringLiteral(", ")), QString());
    // The single hit is the row's own GUID column. None would mean the row was deleted, two that
    // something still points to it.
    for (const QString& g : kept)
        QCOMPARE(references({g}).size(), 1);
    QVERIFY(kept.contains(applicantNote));
    // The other property is untouched.
    QCOMPARE(references(QStringList{other} + referringRows(other)), otherBefore);
    // The deletions of exchanged tables wait for the other branches.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE ActionType = 'D' AND \"GUID\" = ? AND "
                                  "TableName = 'Houses'"),
                   {house}),
             1);
    // fillDependants gave each property one row in each of the two tables. Only the deleted
    // property's rows may be queued, hence 2 and not 4.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SyncLocal WHERE ActionType = 'D' AND TableName IN "
                                  "('NewImages', 'PDFDocs')")),
             2);
}

// An error part of the way through must undo the steps already done.
void TstHouseArchive::permanentDeleteFailingHalfWayKeepsEverything()
{
    const QString house = m_fx.addProperty(QStringLiteral("9 Kept Street"), {{"Archived", true}});
    fillDependants(house);
    const QStringList before = references(QStringList{house} + referringRows(house));
    const int clients = count(QStringLiteral("SELECT COUNT(*) FROM Clients"));
    bool failed = false;
    try {
        db::Unit unit(db());
        // Throwing from the progress callback stops the delete at step 12, with earlier steps
        // already carried out. commit() is then never reached, and unit is destroyed uncommitted
        // as the exception leaves the block.
        PermanentlyDeleteProperty(unit, house, [](int step) {
            if (step == 12)
                throw DbError(QStringLiteral("connection lost"));
        });
        unit.commit();
    } catch (const DbError&) {
        failed = true;
    }
    // Without this the comparisons below would also pass if step 12 had never been reached.
    QVERIFY(failed);
    QCOMPARE(references(QStringList{house} + referringRows(house)), before);
    // The references cover only the property and the rows naming it, so clients are counted
    // separately.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Clients")), clients);
}

void TstHouseArchive::permanentDeleteAsks_data()
{
    // The first three letters of the reference decide the case: HOL is this branch and needs one
    // confirmation, ABC is another branch and needs two.
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("this branch, once") << "HOL0000123" << QStringList{"Delete"} << 1 << true;
    QTest::newRow("this branch, declined") << "HOL0000123" << QStringList{"Don't Delete"} << 1 << false;
    QTest::newRow("other branch, twice") << "ABC0000123" << QStringList{"Delete", "Delete"} << 2 << true;
    QTest::newRow("other branch, second declined") << "ABC0000123" << QStringList{"Delete", "Don't Delete"} << 2
                                                   << false;
}

void TstHouseArchive::permanentDeleteAsks()
{
    QFETCH(QString, ref);
    QFETCH(QStringList, answers);
    QFETCH(int, questions);
    QFETCH(bool, deleted);
    const QString house = m_fx.addProperty(QStringLiteral("10 Asked Street"), {{"Archived", true}, {"HouseRef", ref}});
    auto w = m_fx.openWindow(house, true);
    QVERIFY(w->aArchiveDelete->isEnabled());
    // Remembers the highest value the bar reached, which its state after the action need not show.
    // It stays 0 when the deletion is declined.
    int barMax = 0;
    ScriptedDialogRunner runner;
    // Answers are used in the order queued, so for the other branch the first goes to the general
    // question and the second to the branch warning.
    for (const QString& a : answers)
        runner.click(a);
    connect(w->ArchivePB, &QProgressBar::valueChanged, this, [&](int v) { barMax = std::max(barMax, v); });
    w->aArchiveDelete->trigger();
    QCOMPARE(runner.faults(), 0);
    // Checked before at(0) and at(1) below, which must not be called beyond the end of the list.
    QCOMPARE(runner.seen().size(), questions);
    QCOMPARE(runner.seen().at(0).text.contains(
                 QStringLiteral("Property (10 Asked Street) will be permanently deleted from the archive.")),
             true);
    if (questions == 2)
        QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("This is another branches property")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE \"GUID\" = ?"), {house}), deleted ? 0 : 1);
    // The archive list held just this property, so it must be empty after a delete and unchanged
    // after a refusal.
    QCOMPARE(w->memTblHouses().RecordCount(), deleted ? 0 : 1);
    // The bar stopped one short of its end, and is put away.
    QCOMPARE(barMax, deleted ? int(PermanentDeleteSteps().size()) : 0);
    if (deleted)
        QCOMPARE(w->ArchivePB->maximum(), int(PermanentDeleteSteps().size()) + 1);
    // Applies to declined deletions as well as completed ones.
    QVERIFY(w->ArchivePB->isHidden());
}

// Rights matter only under the restriction: 0 is enough without it, while with it 2 passes and
// both 1 and 0 are refused.
void TstHouseArchive::deleteRights_data()
{
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<int>("rights");
    QTest::addColumn<bool>("may");
    QTest::newRow("unrestricted user") << false << 0 << true;
    QTest::newRow("restricted, full administrator") << true << 2 << true;
    QTest::newRow("restricted, lesser administrator") << true << 1 << false;
    QTest::newRow("restricted, user") << true << 0 << false;
}

void TstHouseArchive::deleteRights()
{
    QFETCH(bool, restricted);
    QFETCH(int, rights);
    QFETCH(bool, may);
    // Only the two fields that the rows vary are set; the rule is called directly, with no window
    // or property.
    TAdminSettings admin;
    admin.RestrictPropAppDeletion = restricted;
    TUserSession session;
    session.AdminAccessRights = rights;
    QCOMPARE(MayPermanentlyDelete(admin, session), may);
}

// Supplies main() with the application object that the windows need. The moc file is included
// after it because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TstHouseArchive)
#include "tst_housearchive.moc"
