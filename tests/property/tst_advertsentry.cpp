/*
 * Tests the advertisement log of a property, from the form's actions down to the rows of the
 * Events table. Before each test the tables are emptied and refilled with one branch and three
 * publications, the clock is fixed and a data module is opened; the test database and session last
 * for the whole run. A test adds a house, then writes events directly or through the form's
 * dataset, and compares what the form shows with what the table holds. Questions are answered by a
 * ScriptedDialogRunner, which has to be given its answer before the action that asks.
 */
#include "property/subwindows/AdvertsEntryFrm.h"
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "ShellFixture.h"
#include "SubWindowFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

class TstAdvertsEntry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void emptyListCannotDelete();
    void newEntryTakesTheServerDate();
    void noneFilterShowsEntriesWithoutPublication();
    void cancelAndDeleteAsk_data();
    void cancelAndDeleteAsk();
    void closingWhileEditing_data();
    void closingWhileEditing();
    void longCommentRoundTrips();
    void printsTheList();
    void screenshot();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QString addProperty();
    QString addAdvert(const QString& house, const QVariant& paper, const QString& comment, const QDate& date);
    // Tests keep the form in a local variable, so it is destroyed before cleanup resets the data
    // module passed to it here.
    std::unique_ptr<TAdvertsEntryForm> open(const QString& house)
    {
        auto form = std::make_unique<TAdvertsEntryForm>(nullptr, house, *m_dm);
        return form;
    }
    int count(const QString& sql, const QVariantList& params = {}) { return sql::scalar(db(), sql, params).toInt(); }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
};

void TstAdvertsEntry::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstAdvertsEntry::cleanupTestCase()
{
    // The session goes before the test database it was opened on.
    m_session.reset();
    m_tdb.reset();
}

void TstAdvertsEntry::init()
{
    test::ResetTables(db(), {"Houses", "Events", "NewsPapers", "Users", "Branches"});
    // The reference HOL given here is the one a new entry must carry in BranchRef.
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    for (const char* paper : {"Hollowmere Gazette", "The \u00c9cho", "Advertiser"})
        test::InsertRow(db(), "NewsPapers", {{"NewsPaper", QString::fromUtf8(paper)}});
    // The workstation's clock says another day: entries must take the server's.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 18), QTime(9, 30, 5)));
    // The branch and settings rows have to be in place by now, because OpenDataModule loads them
    // as it opens.
    m_dm = test::OpenDataModule(*m_tdb);
    QVERIFY(m_dm);
    // A saved entry is expected to carry these initials.
    m_dm->Session.LoginInits = "JQP";
}

void TstAdvertsEntry::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

QString TstAdvertsEntry::addProperty()
{
    return test::InsertRow(db(), "Houses", {{"HouseAddress", "12 Mill Lane"}, {"HouseRef", "HOL0000001"}});
}

QString TstAdvertsEntry::addAdvert(const QString& house, const QVariant& paper, const QString& comment, const QDate& date)
{
    // Event type 2 is what makes a row an advertisement for the form. The paper is a QVariant so
    // that a test can store a null as well as an empty string.
    return test::InsertRow(db(), "Events", {{"HouseGUID", house}, {"EventType", 2}, {"Newspaper", paper},
                                            {"Comments", comment}, {"Date", date}, {"Time", QTime(10, 0)}});
}

void TstAdvertsEntry::emptyListCannotDelete()
{
    const QString house = addProperty();
    // Other events of the property are not advertisements.
    test::InsertRow(db(), "Events", {{"HouseGUID", house}, {"EventType", 10}, {"Comments", "Web Enabled"}});
    auto form = open(house);
    // The house does have an event, but of type 10, so a count of 0 shows that the form selects by
    // type.
    QCOMPARE(form->qEvents().RecordCount(), 0);
    QVERIFY(form->aAdd->isEnabled());
    QVERIFY(!form->aDelete->isEnabled());
    QVERIFY(!form->aSave->isEnabled());
    QVERIFY(!form->aCancel->isEnabled());
    // init inserts the Gazette first and the Advertiser last; the list comes back in alphabetical
    // order.
    QCOMPARE(form->Publications(), (QStringList{"Advertiser", "Hollowmere Gazette", "The \u00c9cho"}));
}

void TstAdvertsEntry::newEntryTakesTheServerDate()
{
    const QString house = addProperty();
    auto form = open(house);
    form->aAdd->trigger();
    QVERIFY(form->aSave->isEnabled());
    TQuery& q = form->qEvents();
    // The test fills in only the publication and the comment; the other columns checked below must
    // be filled by the form.
    q.FieldByName("Newspaper").SetAsString("Advertiser");
    q.FieldByName("Comments").SetAsString("Quarter page, colour");
    QVERIFY(form->SaveExecute());
    QVERIFY(form->aDelete->isEnabled());
    const QSqlRecord r = sql::firstRow(db(), "SELECT \"Date\", \"Time\", DateEntered, BranchRef, Initials, EventType, "
                                             "Newspaper, Comments FROM Events WHERE HouseGUID=?", {house});
    // Date, Time and DateEntered all match the clock fixed in init: 18 December 2026, 09:30:05.
    QCOMPARE(VariantToDate(r.value(0)), QDate(2026, 12, 18));
    QCOMPARE(VariantToTime(r.value(1)), QTime(9, 30, 5));
    QCOMPARE(VariantToDate(r.value(2)), QDate(2026, 12, 18));
    QCOMPARE(r.value(3).toString(), QString("HOL"));
    QCOMPARE(r.value(4).toString(), QString("JQP"));
    // The type must be set on a new entry, or the form would not list it when opened again.
    QCOMPARE(r.value(5).toInt(), 2);
    QCOMPARE(r.value(6).toString(), QString("Advertiser"));
    QCOMPARE(r.value(7).toString(), QString("Quarter page, colour"));
}

void TstAdvertsEntry::noneFilterShowsEntriesWithoutPublication()
{
    const QString house = addProperty();
    // Two entries have a publication and two have none, one stored as null and one as an empty
    // string, so each filter below has a known row count.
    addAdvert(house, "Advertiser", "with paper", QDate(2026, 5, 1));
    addAdvert(house, QVariant(), "no paper (null)", QDate(2026, 5, 2));
    addAdvert(house, "", "no paper (empty)", QDate(2026, 5, 3));
    addAdvert(house, "Hollowmere Gazette", "gazette", QDate(2026, 5, 4));
    auto form = open(house);
    TGridModel* model = form->grid->Model();
    QCOMPARE(model->rowCount(), 4);
    // The empty publication shows as "None".
    QCOMPARE(model->data(model->index(1, 1)).toString(), QString("None"));
    // The box displays "(None)", while FilterPublication is given "<None>"; the two spellings are
    // not interchangeable in this test.
    QCOMPARE(form->cbPublicationFilter->itemText(1), QString("(None)"));
    form->FilterPublication("<None>");
    // Null and empty both count as no publication, so four rows shrink to two.
    QCOMPARE(model->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        QVERIFY(model->data(model->index(r, 2)).toString().startsWith("no paper"));
    form->FilterPublication("Advertiser");
    QCOMPARE(model->rowCount(), 1);
    // An empty argument lifts the filter and brings back all four rows.
    form->FilterPublication({});
    QCOMPARE(model->rowCount(), 4);
}

void TstAdvertsEntry::cancelAndDeleteAsk_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("left"); // rows left in the table
    // Only a confirmed deletion takes the stored row away; discarding or keeping an unsaved edit
    // leaves the table at one row.
    QTest::newRow("discard") << false << "Discard" << 1;
    QTest::newRow("keep editing") << false << "Don't Discard" << 1;
    QTest::newRow("delete") << true << "Delete" << 0;
    QTest::newRow("don't delete") << true << "Don't Delete" << 1;
}

void TstAdvertsEntry::cancelAndDeleteAsk()
{
    QFETCH(bool, deleting);
    QFETCH(QString, button);
    QFETCH(int, left);
    const QString house = addProperty();
    addAdvert(house, "Advertiser", "first", QDate(2026, 5, 1));
    auto form = open(house);
    ScriptedDialogRunner runner;
    // The answer is queued first, because the trigger below returns only once the question has
    // been dealt with.
    runner.click(button);
    if (deleting) {
        form->aDelete->trigger();
        QVERIFY(runner.seen()[0].text.contains("Do you wish to delete this entry?"));
    } else {
        form->qEvents().Edit();
        form->qEvents().FieldByName("Comments").SetAsString("changed");
        // The dataset was changed from code, so the actions are refreshed here: a disabled QAction
        // ignores trigger.
        form->updateActions();
        form->aCancel->trigger();
        QVERIFY(runner.seen()[0].text.contains("Are you sure you want to discard changes?"));
        // Save stays enabled only while the edit is still open, which is the case after "Don't
        // Discard".
        QCOMPARE(form->aSave->isEnabled(), button == "Don't Discard");
        if (form->aSave->isEnabled())
            form->qEvents().Cancel();
    }
    QCOMPARE(count("SELECT COUNT(*) FROM Events WHERE HouseGUID=?", {house}), left);
    // MAX over an empty table is null, which toString turns into an empty string; otherwise the
    // comment must still be "first", not "changed".
    QCOMPARE(sql::scalar(db(), "SELECT MAX(Comments) FROM Events").toString(), left ? QString("first") : QString());
}

void TstAdvertsEntry::closingWhileEditing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("stored");
    // The house starts with no entries, so stored is 1 only when the new one is saved. "Cancel"
    // neither saves nor closes.
    QTest::newRow("save") << "Save" << true << 1;
    QTest::newRow("don't save") << "Don't Save" << true << 0;
    QTest::newRow("cancel") << "Cancel" << false << 0;
}

void TstAdvertsEntry::closingWhileEditing()
{
    QFETCH(QString, button);
    QFETCH(bool, closes);
    QFETCH(int, stored);
    const QString house = addProperty();
    auto form = open(house);
    form->show();
    form->aAdd->trigger();
    form->qEvents().FieldByName("Comments").SetAsString("new entry");
    ScriptedDialogRunner runner;
    runner.click(button);
    // QWidget::close returns false when the window refuses to close, so the result tells whether
    // the answer was obeyed.
    QCOMPARE(form->close(), closes);
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains("Do you wish to save changes made?"));
    QCOMPARE(count("SELECT COUNT(*) FROM Events WHERE HouseGUID=?", {house}), stored);
    // After "Cancel" the new entry is still being edited, so it is abandoned before the form is
    // destroyed.
    if (!closes)
        form->qEvents().Cancel();
}

void TstAdvertsEntry::longCommentRoundTrips()
{
    // The line mixes curly quotes, accents, an apostrophe, a no-break space and a pound sign, and
    // is repeated to 10000 characters. A wrong encoding, bad quoting or a short column would alter
    // the text.
    const QString text =
        test::RepeatedText(QStringLiteral("\u201cTh\u00e9 \u00c9cho\u201d \u2013 O'Brien's \"half page\"\u00a0\u00a3120; "));
    const QString house = addProperty();
    {
        // This form is destroyed at the end of the block, so the one opened next has to read the
        // text from the database.
        auto form = open(house);
        form->aAdd->trigger();
        form->qEvents().FieldByName("Newspaper").SetAsString("The \u00c9cho");
        form->qEvents().FieldByName("Comments").SetAsString(text);
        QVERIFY(form->SaveExecute());
    }
    auto form = open(house);
    QCOMPARE(form->qEvents().FieldByName("Comments").AsString(), text);
    QCOMPARE(form->qEvents().FieldByName("Newspaper").AsString(), QString("The \u00c9cho"));
}

void TstAdvertsEntry::printsTheList()
{
    const QString house = addProperty();
    addAdvert(house, "Hollowmere Gazette", "Half page with photograph", QDate(2026, 5, 1));
    addAdvert(house, QVariant(), "Window card", QDate(2026, 5, 8));
    QTemporaryDir dir;
    auto form = open(house);
    form->setWindowTitle("Advertisements - 12 Mill Lane");
    // Printing to a PDF file lets the test read the page back as text.
    form->PrintDevice = report::TDeviceType::PDF;
    form->PrintFile = dir.filePath("adverts.pdf");
    form->aPrint->trigger();
    QProcess p;
    // The "-" sends the text to standard output. The test needs pdftotext on the machine: if it
    // cannot start, waitForFinished returns false.
    p.start("pdftotext", {form->PrintFile, "-"});
    QVERIFY(p.waitForFinished(30000));
    // Line breaks and runs of spaces become single spaces, so a phrase wrapped inside a column is
    // still found.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    // "None" stands for the entry with a null publication, and 1 May 2026 must print with the day
    // first.
    for (const char* part : {"Advertisements - 12 Mill Lane", "Publication", "Hollowmere Gazette",
                             "Half page with photograph", "None", "Window card", "01/05/2026"})
        QVERIFY2(text.contains(QLatin1String(part)), part);
}

void TstAdvertsEntry::screenshot()
{
    const QString house = addProperty();
    addAdvert(house, "Hollowmere Gazette", "Half page with photograph, property of the week", QDate(2026, 5, 1));
    addAdvert(house, QVariant(), "Window card in the branch", QDate(2026, 5, 8));
    addAdvert(house, "The \u00c9cho", "Quarter page. Open house on Saturday 10am to 1pm; viewings by appointment "
                                      "with the branch. Second line of a long comment that wraps in its row.",
              QDate(2026, 5, 15));
    auto form = open(house);
    form->setWindowTitle("Advertisements - 12 Mill Lane, Hollowmere");
    form->show();
    // The row heights are measured below, so the events raised by showing the form are handled
    // first.
    QCoreApplication::processEvents();
    // The long comment wraps: its row stands taller than a one-line row.
    TGridView* view = form->grid->View();
    TGridModel* model = form->grid->Model();
    // The row must be over one and a half times as tall: if row 0 is 20 pixels high, row 2 has to
    // exceed 30.
    QVERIFY(view->visualRect(model->index(2, 2)).height() > view->visualRect(model->index(0, 2)).height() * 3 / 2);
    test::Shoot(*form, "advert_log");
}

QTEST_MAIN(TstAdvertsEntry)
#include "tst_advertsentry.moc"
