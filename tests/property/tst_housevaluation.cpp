/*
 * Drives the house valuation window and its printed forms against a real test database. Tests
 * store a property with addProperty(), build the window with open(), change the Houses row through
 * edit(), then call SaveChanges() or trigger an action. The outcome is read back from the tables:
 * activities in PropStat2, events, the booked date and the diary appointment of type "L" kept for
 * the house. Expected values lean on the clock that init() fixes and on the users it creates, so
 * both are renewed for each test. A FakeDiary created before open() enables the diary parts, and a
 * ScriptedDialogRunner must be in place before any step that asks a question.
 */
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "property/record/DayAgenda.h"
#include "platform/widgets/DialogRunner.h"
#include "FakeDiary.h"
#include "shell/record/FieldLinks.h"
#include "property/subwindows/HouseValuation.h"
#include "property/subwindows/HouseValuationRules.h"
#include "platform/widgets/HWMisc.h"
#include "platform/core/Money.h"
#include "property/reports/RepHouseValuationFrm.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "SubWindowFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace hlm;

// The test database and session are opened once per run; the data module, clock and seeded GUIDs
// are replaced for each test and each data row.
class TstHouseValuation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // QtTest joins a _data slot to its test by name and runs it before init(), so its rows may not
    // use the GUID members.
    void refusal_data();
    void refusal();
    void save_data();
    void save();
    void appointmentKeptInTheDiary();
    void secondValuerAsksReplaceOrAdd_data();
    void secondValuerAsksReplaceOrAdd();
    void cancellingRemovesTheAppointment();
    void withoutDiaryNothingIsDiarised();
    void appointmentsShownEnlarged();
    void longTextsRoundTrip();
    void archivedIsReadOnly();
    void closeAsksToSave();
    void printsTheValuationForm_data();
    void printsTheValuationForm();
    void screenshot();

private:
    // Valid only while the session made by initTestCase() exists.
    QSqlDatabase& db() { return m_session->db(); }
    QString addProperty(const QVariantMap& extra = {});
    std::unique_ptr<THouseValuationForm> open(const QString& house, bool archive = false);
    // Lets data rows name a user before that user exists: JANE and BOB become the current GUIDs
    // when the row is applied, and other values pass unchanged. The match is on the text alone, so
    // a text field holding exactly JANE would be converted too.
    QVariant user(const QVariant& v) const
    {
        return v.toString() == "JANE" ? QVariant(m_jane) : v.toString() == "BOB" ? QVariant(m_bob) : v;
    }
    void edit(THouseValuationForm& form, const QVariantMap& values);
    QStringList activities(const QString& house);
    QStringList events(const QString& house);

    // Destroyed in reverse order, so the session never outlives its database.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    QString m_jane, m_bob, m_vendor;
};

void TstHouseValuation::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

// The session goes first, as it is a connection to the database released after it.
void TstHouseValuation::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// Empties the tables the tests read back, so counts such as COUNT(*) FROM Diary start from zero.
// The users carry full names because the printed form shows "Jane Quill", and the vendor's name
// reappears in the appointment notes. Today is fixed at Monday 15/06/2026, 11:00.
void TstHouseValuation::init()
{
    test::ResetTables(db(), {"Houses", "Vendors", "Clients", "Users", "Branches", "Events", "PropStat2", "Diary", "ToDo"});
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    m_jane = test::AddUser(db(), "JANE", "HOL", {}, {{"Initials", "JQP"}, {"Valuer", true}, {"FullName", "Jane Quill"}});
    m_bob = test::AddUser(db(), "BOB", "HOL", {}, {{"Initials", "BB"}, {"Valuer", true}, {"FullName", "Bob Bell"}});
    m_vendor = test::InsertRow(db(), "Clients", {{"Salutation", "Mrs"}, {"FirstNames", "Ann"}, {"Surname", "O'Hara"},
                                                  {"Address", "3 Quay Street\r\nHollowmere"}});
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = test::OpenDataModule(*m_tdb);
    QVERIFY(m_dm);
}

// The data module is released while the fixed clock is still in force.
void TstHouseValuation::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

// Stores a property for sale with its vendor link and returns the house GUID. The address is kept
// both in full and in parts, and the expected appointment and printouts draw on these forms.
// Entries in extra replace defaults under the same key, as the letting row does with SaleTypeInt.
QString TstHouseValuation::addProperty(const QVariantMap& extra)
{
    QVariantMap row{{"HouseRef", "HOL0000001"},
                    {"HouseAddress", "12 Mill Lane\r\nHollowmere\r\nHM1 1AA"},
                    {"AddressStringLower", "12 mill lane, hollowmere, hm1 1aa"},
                    {"Address_HouseNo", "12"},
                    {"Address_Street", "Mill Lane"},
                    {"SaleTypeInt", 1},
                    {"AskPrice", Money::fromPounds(265000).toVariant()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), user(it.value()));
    const QString house = test::InsertRow(db(), "Houses", row);
    test::InsertRow(db(), "Vendors", {{"HouseGUID", house}, {"ClientGUID", m_vendor}});
    return house;
}

std::unique_ptr<THouseValuationForm> TstHouseValuation::open(const QString& house, bool archive)
{
    auto form = std::make_unique<THouseValuationForm>(nullptr, nullptr, house, m_vendor, archive, *m_dm);
    // Ownership stays with the unique_ptr; a window that deleted itself on close would be deleted
    // twice in tests that call close().
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
}

// Starts an edit only from browse, so further calls extend a pending edit. Values go straight into
// the dataset, and nothing is posted until the test saves.
void TstHouseValuation::edit(THouseValuationForm& form, const QVariantMap& values)
{
    TQuery& h = form.qHouses();
    if (h.State() == dsBrowse)
        h.Edit();
    for (auto it = values.begin(); it != values.end(); ++it)
        h.FieldByName(it.key()).SetValue(user(it.value()));
    // The values were written past the editors, so the links are reloaded to make the editors show
    // them before the actions are refreshed.
    form.links().Reload();
    form.updateActions();
}

// Renders each activity as type, date and price, for instance "2 10/06/2026 260000.0000", so that
// a whole list can be compared at once. Sorting by type fixes the order: type 2 comes before type
// 13.
QStringList TstHouseValuation::activities(const QString& house)
{
    QStringList out;
    QSqlQuery q = sql::exec(db(), "SELECT ActionType, ActionDate, ActionPrice FROM PropStat2 WHERE HouseGUID = ? "
                                  "ORDER BY ActionType",
                            {house});
    while (q.next())
        out << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toDate().toString("dd/MM/yyyy"))
                   .arg(Money::fromVariant(q.value(2)).toSqlText());
    return out;
}

QStringList TstHouseValuation::events(const QString& house)
{
    // The order of the comments is not defined, as the query does not sort; the tests expect at
    // most one.
    return sql::firstColumn(db(), "SELECT Comments FROM Events WHERE HouseGUID = ? AND EventType = 15", {house});
}

// Two rules are covered. A cancelled valuation may not keep its date, time or valuer, and a date
// or a time on its own already requires a valuer. An empty message means that the row is accepted.
void TstHouseValuation::refusal_data()
{
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QString>("message");
    const QString cancelFirst = "When cancelling a valuation the date, time and valuer fields bust be cleared!";
    const QString valuerNeeded = "As a valuation date and time is entered, the valuer field is mandatory!";
    QTest::newRow("nothing") << QVariantMap{} << QString();
    QTest::newRow("complete") << QVariantMap{{"ValuationDate", QDate(2026, 6, 20)}, {"ValuationTime", QTime(10, 0)},
                                             {"ValuersResourceID", "JANE"}}
                              << QString();
    // Cancelling is accepted here because date, time and valuer are empty.
    QTest::newRow("cancelled and cleared") << QVariantMap{{"ValuationCancelled", true}} << QString();
    QTest::newRow("cancelled with a date") << QVariantMap{{"ValuationCancelled", true}, {"ValuationDate", QDate(2026, 6, 20)}}
                                           << cancelFirst;
    // The valuer alone is enough to block the cancellation, even with no date or time.
    QTest::newRow("cancelled with a valuer") << QVariantMap{{"ValuationCancelled", true}, {"ValuersResourceID", "JANE"}}
                                             << cancelFirst;
    QTest::newRow("time without valuer") << QVariantMap{{"ValuationTime", QTime(10, 0)}} << valuerNeeded;
    QTest::newRow("date without valuer") << QVariantMap{{"ValuationDate", QDate(2026, 6, 20)}} << valuerNeeded;
}

// Checks the rule twice: first by calling ValuationRefusal() on the pending row, then through the
// Save action as a user meets it.
void TstHouseValuation::refusal()
{
    QFETCH(QVariantMap, row);
    QFETCH(QString, message);
    const QString house = addProperty();
    auto form = open(house);
    edit(*form, row);
    QCOMPARE(ValuationRefusal(form->qHouses()), message);
    if (message.isEmpty()) {
        // Accepted rows are only checked against the rule and then dropped; what a save writes is
        // covered by save().
        form->qHouses().Cancel();
        return;
    }
    // The refused save keeps the row in edit, tells why and writes nothing.
    ScriptedDialogRunner runner;
    // The answer is queued before the trigger, as the refusal opens its message box inside it.
    runner.answer(mrOk);
    form->aSave->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains(message));
    QVERIFY(form->SaveAborted);
    QCOMPARE(form->qHouses().State(), dsEdit);
    QVERIFY(events(house).isEmpty());
    // The refused edit is still pending, so it is dropped before the window goes.
    form->qHouses().Cancel();
}

// Each row gives the stored house, the edits, and then the activities, events and
// ValuationBookedDate expected after the save.
void TstHouseValuation::save_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QVariantMap>("edits");
    QTest::addColumn<QStringList>("activities");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QDate>("booked");

    // An appointment five days before the fixed clock, booked on 01/06. Rows that start from it
    // show whether a save keeps or changes that booked date.
    const QVariantMap booked{{"ValuationDate", QDate(2026, 6, 10)},   {"ValuationTime", QTime(10, 0)},
                             {"ValuersResourceID", "JANE"},            {"ValuationAmount", "250000"},
                             {"ValuationBookedDate", QDate(2026, 6, 1)}};
    // Has no date on purpose: the rows below add a past, a future or today's date to the same time
    // and valuer.
    const QVariantMap appointment{{"ValuationTime", QTime(10, 0)}, {"ValuersResourceID", "JANE"}};
    // Takes the base map by value, so the shared appointment stays unchanged; entries in more win
    // over those already there.
    auto with = [](QVariantMap m, const QVariantMap& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    const QString made = "Property Valuation appointment made";
    // Editing only the description must not log the existing appointment again: no activity, no
    // event, and the booked date stays 01/06.
    QTest::newRow("unchanged re-save") << booked << QVariantMap{{"ValuationDescription", "Tidy"}} << QStringList()
                                       << QStringList() << QDate(2026, 6, 1);
    // A changed amount writes a type 2 activity dated with the valuation, 10/06, and not with
    // today. The appointment itself is untouched, so there is no event.
    QTest::newRow("amount only") << booked << QVariantMap{{"ValuationAmount", "260000"}}
                                 << QStringList{"2 10/06/2026 260000.0000"} << QStringList() << QDate(2026, 6, 1);
    // For a date already past, the booked date becomes the valuation date itself, 10/06, and no
    // type 13 activity is written.
    QTest::newRow("past date entered")
        << QVariantMap{} << with(appointment, {{"ValuationDate", QDate(2026, 6, 10)}, {"ValuationAmount", "250000"}})
        << QStringList{"2 10/06/2026 250000.0000"} << QStringList{made} << QDate(2026, 6, 10);
    // For a date to come, the booking counts as made today. Type 2 carries the valuation date
    // 20/06, while type 13 and the booked date carry 15/06.
    QTest::newRow("future date entered")
        << QVariantMap{} << with(appointment, {{"ValuationDate", QDate(2026, 6, 20)}, {"ValuationAmount", "250000"}})
        << QStringList{"2 20/06/2026 250000.0000", "13 15/06/2026 250000.0000"} << QStringList{made}
        << QDate(2026, 6, 15);
    // Today is treated like a future date: type 13 is written and the booked date is 15/06.
    // Without an amount there is no type 2 activity, and the price reads 0.0000.
    QTest::newRow("today, no amount")
        << QVariantMap{} << with(appointment, {{"ValuationDate", QDate(2026, 6, 15)}})
        << QStringList{"13 15/06/2026 0.0000"} << QStringList{made} << QDate(2026, 6, 15);
    // Another valuer counts as a new appointment for the event log but leaves the booked date at
    // 01/06.
    QTest::newRow("only the valuer changed") << booked << QVariantMap{{"ValuersResourceID", "BOB"}} << QStringList()
                                             << QStringList{made} << QDate(2026, 6, 1);
    // Clearing the appointment also clears the booked date, so an invalid QDate is expected. No
    // event is logged unless the cancelled flag is set, as in the next row.
    QTest::newRow("date cleared")
        << booked << QVariantMap{{"ValuationDate", QVariant()}, {"ValuationTime", QVariant()}, {"ValuersResourceID", QVariant()}}
        << QStringList() << QStringList() << QDate();
    QTest::newRow("cancelled")
        << booked
        << QVariantMap{{"ValuationDate", QVariant()}, {"ValuationTime", QVariant()}, {"ValuersResourceID", QVariant()},
                       {"ValuationCancelled", true}}
        << QStringList() << QStringList{"Property Valuation appointment cancelled"} << QDate();
}

void TstHouseValuation::save()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, edits);
    const QString house = addProperty(stored);
    // Created before the window, which looks different without a diary. The stored house has no
    // diary row, unlike in secondValuerAsksReplaceOrAdd(), so no dialog is scripted here for the
    // row that changes the valuer.
    test::FakeDiary diary;
    auto form = open(house);
    edit(*form, edits);
    QVERIFY(form->SaveChanges());
    QTEST(activities(house), "activities");
    QTEST(events(house), "events");
    QTEST(sql::scalar(db(), "SELECT ValuationBookedDate FROM Houses WHERE \"GUID\" = ?", {house}).toDate(), "booked");
    // Set by a save even where the row expects neither an activity nor an event.
    QVERIFY(form->HousesChanged);
}

void TstHouseValuation::appointmentKeptInTheDiary()
{
    const QString house = addProperty();
    test::FakeDiary diary;
    // The fake diary has a time of its own, set here to match the fixed clock.
    diary.Now = QDateTime(QDate(2026, 6, 15), QTime(11, 0));
    m_dm->AdminSettings.DefAlarmActive = true;
    // Ninety minutes turns the 14:30 start below into an end at 16:00.
    m_dm->AdminSettings.DefValuationTime = 90;
    // Weekly series: one on Saturdays, whose occurrence the agenda of Saturday
    // 20/06 shows at its own date, and one on Mondays, which it leaves out.
    for (const QDate& first : {QDate(2026, 6, 6), QDate(2026, 6, 8)})
        sql::exec(db(), "INSERT INTO Diary (\"GUID\", Subject, StartTime, EndTime, EventType, RecurrenceInfo) "
                        "VALUES (?, 'Team call', ?, ?, 1, ?)",
                  {QUuid::createUuid().toString().toUpper(), QDateTime(first, QTime(9, 0)), QDateTime(first, QTime(9, 30)),
                   QByteArray("FREQ=WEEKLY")});
    auto form = open(house);
    QVERIFY(form->cbValuer->isEnabled());
    QVERIFY(!form->grpAppointments->isHidden());
    edit(*form, {{"ValuationDate", QDate(2026, 6, 20)}, {"ValuationTime", QTime(14, 30)}, {"ValuersResourceID", "JANE"}});
    QVERIFY(form->SaveChanges());
    const auto a = DiaryRows::Find(db(), house, "L");
    QVERIFY(a);
    // The subject uses house number and street only, while the notes take the vendor's full name
    // and the one-line lower-case address.
    QCOMPARE(a->Subject, QString("Valuation: 12 Mill Lane"));
    QCOMPARE(a->Notes, QString("Meet at property: \r\nMrs Ann O'Hara\r\n12 mill lane, hollowmere, hm1 1aa"));
    QCOMPARE(a->Start, QDateTime(QDate(2026, 6, 20), QTime(14, 30)));
    QCOMPARE(a->End, QDateTime(QDate(2026, 6, 20), QTime(16, 0)));
    QCOMPARE(a->Resources, QStringList{m_jane});
    QVERIFY(a->Reminder);
    // One save must make the diary reload exactly once.
    QCOMPARE(diary.Reloads, 1);
    // The agenda shows the valuation's day with the new appointment.
    QCOMPARE(form->Agenda->Day(), QDate(2026, 6, 20));
    TMemTable* agenda = form->Agenda->Appointments();
    // The two are the Saturday team call and the new valuation. The Saturday series began on
    // 06/06, so its third occurrence falls on 20/06; a wrongly included Monday series would make
    // three.
    QCOMPARE(agenda->RecordCount(), 2);
    agenda->First();
    // The occurrence is listed before the 14:30 valuation and carries the date 20/06 with the
    // series' own time, not the stored start of 06/06.
    QCOMPARE(agenda->FieldByName("StartTime").AsDateTime(), QDateTime(QDate(2026, 6, 20), QTime(9, 0)));
    QCOMPARE(agenda->FieldByName("Subject").AsString(), QString("Team call"));
}

void TstHouseValuation::secondValuerAsksReplaceOrAdd_data()
{
    // The label must match the dialog's button text, since the runner clicks by label.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("users");
    QTest::newRow("replace") << "Replace Valuer" << 1;
    QTest::newRow("add") << "Add Valuer" << 2;
}

// The first save creates the appointment for JANE without a question; only changing the valuer of
// an existing appointment asks. Replacing leaves BOB alone, adding leaves both.
void TstHouseValuation::secondValuerAsksReplaceOrAdd()
{
    QFETCH(QString, button);
    const QString house = addProperty();
    test::FakeDiary diary;
    auto form = open(house);
    edit(*form, {{"ValuationDate", QDate(2026, 6, 20)}, {"ValuationTime", QTime(14, 30)}, {"ValuersResourceID", "JANE"}});
    QVERIFY(form->SaveChanges());
    edit(*form, {{"ValuersResourceID", "BOB"}});
    // Created after the first save, so seen() counts only the question raised by the change to
    // BOB.
    ScriptedDialogRunner runner;
    runner.click(button);
    QVERIFY(form->SaveChanges());
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen()[0].text.contains("replace the existing valuer?"));
    const auto a = DiaryRows::Find(db(), house, "L");
    QTEST(int(a->Resources.size()), "users");
    QVERIFY(a->Resources.contains(m_bob));
    // Either answer changes the one appointment; a second diary row would mean that it had been
    // duplicated.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Diary").toInt(), 1);
}

void TstHouseValuation::cancellingRemovesTheAppointment()
{
    const QString house = addProperty();
    test::FakeDiary diary;
    auto form = open(house);
    edit(*form, {{"ValuationDate", QDate(2026, 6, 20)}, {"ValuationTime", QTime(14, 30)}, {"ValuersResourceID", "JANE"}});
    QVERIFY(form->SaveChanges());
    QVERIFY(DiaryRows::Find(db(), house, "L"));
    // All three fields are cleared together with the flag, because the save would otherwise be
    // refused by the rule tested in refusal().
    edit(*form, {{"ValuationDate", QVariant()}, {"ValuationTime", QVariant()}, {"ValuersResourceID", QVariant()},
                 {"ValuationCancelled", true}});
    QVERIFY(form->SaveChanges());
    QVERIFY(!DiaryRows::Find(db(), house, "L"));
    // "made" was replaced by the one "cancelled" event.
    QCOMPARE(events(house), QStringList{"Property Valuation appointment cancelled"});
    // Saving again, still cancelled, logs nothing more.
    edit(*form, {{"ValuationComments", "Vendor changed mind"}});
    QVERIFY(form->SaveChanges());
    QCOMPARE(events(house).size(), 1);
}

void TstHouseValuation::withoutDiaryNothingIsDiarised()
{
    // The valuer is stored beforehand: without a diary the valuer box is disabled, yet a date or
    // time is refused without a valuer.
    const QString house = addProperty({{"ValuersResourceID", "JANE"}});
    auto form = open(house);
    QVERIFY(!form->cbValuer->isEnabled());
    // Asks for the group's own hidden flag, since the window is not shown and isVisible() would be
    // false in any case.
    QVERIFY(form->grpAppointments->isHidden());
    edit(*form, {{"ValuationDate", QDate(2026, 6, 20)}, {"ValuationTime", QTime(14, 30)}});
    QVERIFY(form->SaveChanges());
    // The event and the house fields are still written; only the Diary table stays empty.
    QCOMPARE(events(house), QStringList{"Property Valuation appointment made"});
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Diary").toInt(), 0);
    QCOMPARE(sql::scalar(db(), "SELECT ValuationTime FROM Houses WHERE \"GUID\" = ?", {house}).toTime(), QTime(14, 30));
}

void TstHouseValuation::appointmentsShownEnlarged()
{
    const QString house = addProperty();
    test::FakeDiary diary;
    auto form = open(house);
    form->show();
    ScriptedDialogRunner runner;
    // These start with values that fail the checks, so the test also fails if the dialog never
    // opens.
    int width = 0;
    bool borrowed = false;
    // Runs while the dialog is open, inside the click() below, so the captured locals are still
    // alive. It has to accept the dialog for click() to return.
    runner.expect([&](QDialog& d) {
        width = d.width();
        // The agenda's top-level window is now the dialog, which proves that the same widget was
        // moved there and not copied.
        borrowed = form->Agenda->window() == &d;
        d.accept();
    });
    form->findChild<QToolButton*>("btnEnlargegrpAppointments")->click();
    QCOMPARE(width, 900);
    QVERIFY(borrowed);
    // Back in its group afterwards.
    QCOMPARE(form->Agenda->parentWidget(), form->grpAppointments);
}

// Sends long text with quotes, a pound sign and non-Latin characters through the editors, so that
// a truncated column or a lossy conversion shows up as a difference.
void TstHouseValuation::longTextsRoundTrip()
{
    const QString house = addProperty();
    const QString text = test::RepeatedText(QStringLiteral("He said \"it's £1,250,000\" – naïve café, Zürich, 東京 ✓\n"));
    {
        // The block ends this window's life, so what the second one shows must have come from the
        // database.
        auto form = open(house);
        form->findChild<QPlainTextEdit*>("edValuationComments")->setPlainText(text);
        form->edDirections->setPlainText(text);
        auto* status = form->findChild<QComboBox*>("cbValuationStatus");
        const int i = status->findText("Other (See Notes)");
        status->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for the user's own choice,
        // so it is emitted here to stand for one.
        emit status->activated(i);
        QVERIFY(form->SaveChanges());
    }
    QCOMPARE(sql::scalar(db(), "SELECT ValuationComments FROM Houses WHERE \"GUID\" = ?", {house}).toString(), text);
    auto form = open(house);
    QCOMPARE(form->findChild<QPlainTextEdit*>("edValuationComments")->toPlainText(), text);
    QCOMPARE(form->edDirections->toPlainText(), text);
    QCOMPARE(form->findChild<QComboBox*>("cbValuationStatus")->currentText(), QString("Other (See Notes)"));
    // Loading the stored texts into the editors must not itself count as a change, or a window
    // just opened would offer to save.
    QVERIFY(!form->aSave->isEnabled());
}

void TstHouseValuation::archivedIsReadOnly()
{
    const QString house = addProperty({{"ValuationComments", "old"}});
    // With a diary in place, the disabled state of the actions is down to the archive flag and not
    // to an absent diary.
    test::FakeDiary diary;
    auto form = open(house, true);
    for (QAction* a : {form->aSave, form->aCancel, form->aValuationTemplate, form->aFloorplanTemplate, form->aDirections})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(form->findChild<QPlainTextEdit*>("edValuationComments")->isReadOnly());
    QVERIFY(form->edDirections->isReadOnly());
    // No dialog is scripted, because with nothing changed the window is expected to close without
    // asking.
    QVERIFY(form->close());
}

void TstHouseValuation::closeAsksToSave()
{
    const QString house = addProperty();
    auto form = open(house);
    // Listens from before the first change, so a notice sent too early would also be counted.
    test::HeardChanges heard;
    form->show();
    // Typed into the editor and not set through edit(), so this also shows that the editor itself
    // starts the edit and enables Save.
    form->findChild<QPlainTextEdit*>("edValuationComments")->setPlainText("Needs a new roof");
    QVERIFY(form->aSave->isEnabled());
    {
        ScriptedDialogRunner runner;
        runner.click("Cancel");
        // Cancel keeps both the window and the pending text, which the second close() then saves.
        QVERIFY(!form->close());
    }
    {
        ScriptedDialogRunner runner;
        runner.click("Save");
        QVERIFY(form->close());
        QVERIFY(runner.seen()[0].text.contains("Save changes?"));
    }
    const QList<db::ChangeSet> notices = heard.take();
    // One notice for the one save; the cancelled close must not have sent any.
    QCOMPARE(notices.size(), 1);
    QVERIFY(notices.first().touches("Houses", house));
    QCOMPARE(sql::scalar(db(), "SELECT ValuationComments FROM Houses WHERE \"GUID\" = ?", {house}).toString(),
             QString("Needs a new roof"));
}

// Sale type 1 prints the sales form with one floor plan, type 3 the lettings form with none. The
// absent text belongs to the other kind of form, so a mix-up of sections is caught even when the
// right title is printed.
void TstHouseValuation::printsTheValuationForm_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("absent");
    QTest::addColumn<int>("floorPlans");
    QTest::newRow("sale") << 1 << "SALES VALUATION FORM" << "Asking Price" << "Rent Period" << 1;
    QTest::newRow("letting") << 3 << "LETTINGS VALUATION FORM" << "per Month" << "Asking Price" << 0;
}

void TstHouseValuation::printsTheValuationForm()
{
    QFETCH(int, saleType);
    const QString house = addProperty({{"SaleTypeInt", saleType},
                                       {"ValuationDate", QDate(2026, 6, 20)},
                                       {"ValuationTime", QTime(14, 30)},
                                       {"ValuersResourceID", "JANE"},
                                       {"MinEstimate", "240000"},
                                       {"MaxEstimate", "275000"}});
    m_dm->AdminSettings.ValuationPrintTemplate = true;
    auto form = open(house);
    // Recorded first: the print posts pending changes.
    edit(*form, {{"ValuationAmount", "255000"}, {"ValuationStatus", "Instruct < 1 Week"},
                 {"ValuationComments", "Garden \"south-facing\", café nearby"}});
    // Holds the PDFs and removes them when the test ends, so they must be read before then.
    QTemporaryDir dir;
    QStringList printed;
    // Stands in for the preview window and is called once per report, so printed collects the
    // files in order: 0.pdf is the valuation form and 1.pdf, if there is one, the floor plan.
    report::RegisterPreviewer([&](report::TReport& r, QWidget*) {
        // The preview prints to a file here, as the user's Print would to the printer.
        const QString file = dir.filePath(QString::number(printed.size()) + ".pdf");
        r.DeviceType = report::TDeviceType::PDF;
        r.OutputFileName = file;
        r.ShowPrintDialog = false;
        r.Print();
        printed << file;
    });
    form->aValuationTemplate->trigger();
    // The callback refers to locals of this test, so it must be gone before they are.
    report::UnregisterPreviewer();
    // The window is back in browse and the activity carries the new 255000, so printing did post
    // the edits made above.
    QCOMPARE(form->qHouses().State(), dsBrowse);
    QCOMPARE(activities(house).first(), QString("2 20/06/2026 255000.0000"));
    // The valuation form itself is taken off the count, which leaves one floor plan for a sale and
    // none for a letting.
    QTEST(int(printed.size()) - 1, "floorPlans");
    QProcess p;
    // With -layout a label and its value stay on one line, which lineWith() depends on. If
    // pdftotext is not installed, the path is empty, the process does not start and the next check
    // fails.
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", printed[0], "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QStringList lines = text.split('\n');
    // Returns the first line that contains the text, with runs of spaces reduced to one, or an
    // empty string. The first match wins, so a new row printed higher up with the same word, such
    // as "Date", would be compared instead.
    auto lineWith = [&](const QString& what) {
        for (const QString& l : lines)
            if (l.contains(what))
                return l.simplified();
        return QString();
    };
    QFETCH(QString, title);
    QCOMPARE(lineWith(title), title);
    QCOMPARE(lineWith("Ref"), QString("Ref HOL0000001"));
    QCOMPARE(lineWith("Vendor "), QString("Vendor Mrs Ann O'Hara"));
    QCOMPARE(lineWith("Valuer"), QString("Valuer Jane Quill"));
    QCOMPARE(lineWith("Date"), QString("Date 20/06/2026"));
    QCOMPARE(lineWith("Time"), QString("Time 14:30"));
    // The search is case sensitive, so the upper-case title does not match here. The amount is
    // printed in whole pounds with a separator.
    QCOMPARE(lineWith("Valuation "), QString("Valuation £255,000"));
    QCOMPARE(lineWith("Minimum Estimate"), QString("Minimum Estimate £240,000"));
    QCOMPARE(lineWith("Status"), QString("Status Instruct < 1 Week"));
    QVERIFY(text.contains("Garden \"south-facing\", café nearby"));
    QFETCH(QString, section);
    QFETCH(QString, absent);
    QVERIFY(text.contains(section));
    QVERIFY(!text.contains(absent));
    // Only the sale row gets this far; the same process object can be started again because its
    // first run has finished.
    if (printed.size() > 1) {
        p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", printed[1], "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString plan = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY(plan.contains("FLOORPLAN TEMPLATE"));
        QVERIFY(plan.contains("12 mill lane, hollowmere, hm1 1aa"));
    }
}

void TstHouseValuation::screenshot()
{
    // Dated on the fixed clock's day, so the agenda beside the form has something to show. The
    // directions are stored as HTML bytes and should appear formatted in the picture.
    const QString house = addProperty({{"ValuationDate", QDate(2026, 6, 15)},
                                       {"ValuationTime", QTime(14, 30)},
                                       {"ValuersResourceID", "JANE"},
                                       {"ValuationAmount", "255000"},
                                       {"MinEstimate", "240000"},
                                       {"MaxEstimate", "275000"},
                                       {"ValuationStatus", "Instruct < 1 Month"},
                                       {"ValuationDescription", "Three-bed terrace"},
                                       {"ValuationComments", "Kitchen refitted 2024; garden south-facing."},
                                       {"ValuerDirections", QByteArray("<p><b>Park</b> behind the church; key with neighbour at no. 14.</p>")}});
    test::FakeDiary diary;
    // The agenda selects by day, as the team call in appointmentKeptInTheDiary() shows, so this
    // row needs no link to the house to be listed.
    test::InsertRow(db(), "Diary", {{"Subject", "Valuation: 12 Mill Lane"},
                                     {"StartTime", QDateTime(QDate(2026, 6, 15), QTime(14, 30))},
                                     {"EndTime", QDateTime(QDate(2026, 6, 15), QTime(15, 30))},
                                     {"Resources", QByteArray(m_jane.toUtf8())}, {"EventType", 0}});
    auto form = open(house);
    form->setWindowTitle("Valuation - 12 Mill Lane");
    form->resize(1100, 700);
    form->show();
    // Only the saving of the picture is checked, not what it shows.
    QVERIFY(test::SaveShot(*form, QStringLiteral("surveys/valuation_window")));
}

QTEST_MAIN(TstHouseValuation)
#include "tst_housevaluation.moc"
