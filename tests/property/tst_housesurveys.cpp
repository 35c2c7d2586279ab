/*
 * Drives the house surveys window against a real test database and checks what it leaves behind:
 * survey rows, logged events and diary appointments. Most tests follow one path: insert surveys
 * with addSurvey(), build the window with open(), change fields through its dataset with edit(),
 * save, then read the tables back with SQL. The database and session live for the whole run, while
 * the tables, fixed clock and data module are renewed by init() around each test. A test that
 * wants the diary creates a FakeDiary before open(); without one the window is expected to switch
 * its diary parts off.
 */
#include "contacts/api/ClientWindow.h"
#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "property/record/DayAgenda.h"
#include "platform/widgets/DialogRunner.h"
#include "FakeDiary.h"
#include "platform/widgets/Grid.h"
#include "property/subwindows/HouseSurveys.h"
#include "property/subwindows/HouseSurveysRules.h"
#include "platform/widgets/HWMisc.h"
#include "ShellFixture.h"
#include "shell/common/ModuleRegistry.h"
#include "Shots.h"
#include "SubWindowFixture.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace hlm;

class TstHouseSurveys : public QObject {
    Q_OBJECT

private slots:
    // QtTest finds these four by name: the first pair frames the whole run, the second frames each
    // test and each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void texts();
    // QtTest pairs rows with their test through the _data suffix, so save_data() and save() must
    // be renamed together.
    void save_data();
    void save();
    void withoutDiaryOnlyTheEventIsKept();
    void addSaveCancelDelete();
    void noFinalDateShowsToday();
    void firmShowsItsContacts();
    void newSurveyorIsChosen();
    void newSurveyorButtonOnlyForAdministrators_data();
    void newSurveyorButtonOnlyForAdministrators();
    void longNotesRoundTrip();
    void archivedIsReadOnly();
    void closeAsksToSave();
    void screenshot();

private:
    // Borrowed from the session, so it can be used only between initTestCase() and
    // cleanupTestCase().
    QSqlDatabase& db() { return m_session->db(); }
    // Returns the GUID of the Surveyors row, not of the client behind it, because that is what a
    // survey refers to.
    QString addFirm(const QString& surname, const QString& company, const QString& phone = {});
    QString addSurvey(const QVariantMap& values);
    std::unique_ptr<THouseSurveysForm> open(bool archive = false);
    void edit(THouseSurveysForm& form, const QVariantMap& values);
    // Turns the placeholders JANE and BOB into the GUIDs made by init(). Data rows need them
    // because QtTest builds the rows before init() has run, when the GUIDs are not yet known.
    // Other values, null included, pass through unchanged.
    QVariant user(const QVariant& v) const
    {
        return v.toString() == "JANE" ? QVariant(m_jane) : v.toString() == "BOB" ? QVariant(m_bob) : v;
    }
    // There is no ORDER BY, so tests may rely on the number of comments or on a single one, but
    // not on their order.
    QStringList events()
    {
        return sql::firstColumn(db(), "SELECT Comments FROM Events WHERE HouseGUID = ? AND EventType = 10", {m_house});
    }

    // Declared in order of dependence: members are destroyed in reverse, so the session goes
    // before the database it was opened on.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<THWDataModule> m_dm;
    std::unique_ptr<FixedClock> m_clock;
    // GUIDs of the rows that init() seeds; they are new for each test, so none may be kept from
    // one test to the next.
    QString m_jane, m_bob, m_vendor, m_house, m_firm;
};

namespace {
const QString kAddress = QStringLiteral("12 Mill Lane\r\nHollowmere\r\nHM1 1AA");

// As the user picks an entry.
void choose(QComboBox* combo, const QVariant& value)
{
    // A QVERIFY that fails here returns from this helper only; the calling test carries on, though
    // it is recorded as failed.
    const int i = combo->findData(value);
    QVERIFY(i >= 0);
    combo->setCurrentIndex(i);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the signal is
    // sent by hand for handlers that listen to it.
    emit combo->activated(i);
}
}

void TstHouseSurveys::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

// The session is closed before the test database it belongs to is given up.
void TstHouseSurveys::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// Starts from emptied tables, then seeds in order of reference: the branch before its users, and
// the house and firm before surveys point at them. The clock stands at 15/06/2026 11:00, which
// decides what counts as today, past or future in the expected values.
void TstHouseSurveys::init()
{
    test::ResetTables(db(), {"Houses", "Surveys", "Surveyors", "Clients", "Telephones", "Users", "Branches", "Events", "Diary"});
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    m_jane = test::AddUser(db(), "JANE", "HOL", {}, {{"Initials", "JQP"}, {"Valuer", true}});
    m_bob = test::AddUser(db(), "BOB", "HOL", {}, {{"Initials", "BB"}, {"Valuer", true}});
    m_vendor = test::InsertRow(db(), "Clients", {{"Salutation", "Mr"}, {"FirstNames", "Tom"}, {"Surname", "Ash"}});
    m_house = test::InsertRow(db(), "Houses", {{"HouseAddress", kAddress}});
    m_firm = addFirm("Grey", "Grey & Co Surveyors", "01632 960555");
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    m_dm = test::OpenDataModule(*m_tdb);
    QVERIFY(m_dm);
    // Administrator rights make the window create btnNewSurveyor. Tests that use the button
    // dereference it without a check, so they depend on this default.
    m_dm->Session.AdminAccessRights = 1;
}

// The registry is shared by the whole process, so a handler left by a test, or by one that failed
// halfway, would enable the new surveyor button in later tests. The data module is released before
// the clock it ran under.
void TstHouseSurveys::cleanup()
{
    ModuleRegistry::instance().remove<TClientRequest>();
    m_dm.reset();
    m_clock.reset();
}

QString TstHouseSurveys::addFirm(const QString& surname, const QString& company, const QString& phone)
{
    // A firm is two rows: the client holds the name and telephones, and the surveyor row points at
    // that client.
    const QString client = test::InsertRow(db(), "Clients", {{"Surname", surname}, {"Company", company}});
    if (!phone.isEmpty())
        test::InsertRow(db(), "Telephones",
                        {{"ClientGUID", client}, {"DeviceType", 1}, {"Address", phone}, {"Detail", "Work"}});
    return test::InsertRow(db(), "Surveyors", {{"ClientGUID", client}});
}

QString TstHouseSurveys::addSurvey(const QVariantMap& values)
{
    // The values given are inserted over the defaults, so a caller can also replace the house or
    // the firm.
    QVariantMap row{{"HouseGUID", m_house}, {"SurveyorGUID", m_firm}};
    for (auto it = values.begin(); it != values.end(); ++it)
        row.insert(it.key(), user(it.value()));
    return test::InsertRow(db(), "Surveys", row);
}

std::unique_ptr<THouseSurveysForm> TstHouseSurveys::open(bool archive)
{
    auto form = std::make_unique<THouseSurveysForm>(nullptr, nullptr, m_house, m_vendor, kAddress, archive, *m_dm);
    // The unique_ptr owns the window. If closing also deleted it, closeAsksToSave() would end in a
    // second delete.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    return form;
}

// Enters edit mode only from browse, so a row just added stays in insert mode and repeated calls
// add to the same pending edit. The actions are refreshed at the end, so the checks and triggers
// that follow see the new state.
void TstHouseSurveys::edit(THouseSurveysForm& form, const QVariantMap& values)
{
    TQuery& s = form.qSurveys();
    if (s.State() == dsBrowse)
        s.Edit();
    for (auto it = values.begin(); it != values.end(); ++it)
        s.FieldByName(it.key()).SetValue(user(it.value()));
    form.updateActions();
}

// Surname and company are joined by a bare comma, and an empty surname leaves no leading comma.
// Hours and days are padded to two digits, and the line breaks of the address become ", ".
void TstHouseSurveys::texts()
{
    QCOMPARE(SurveyorDisplayText("Grey", "Grey & Co"), QString("Grey,Grey & Co"));
    QCOMPARE(SurveyorDisplayText("", "Grey & Co"), QString("Grey & Co"));
    QCOMPARE(SurveyFinalisedComment("Grey,Grey & Co", QDate(2026, 7, 1), QTime(9, 5)),
             QString("Survey by \"Grey,Grey & Co\" finalised for 01/07/2026 at 09:05"));
    QCOMPARE(SurveyCaption(kAddress), QString("Survey: 12 Mill Lane, Hollowmere, HM1 1AA"));
}

void TstHouseSurveys::save_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("hasAppointment"); // 09:00 to 11:00 on the stored day, JANE's
    QTest::addColumn<QVariantMap>("edits");
    QTest::addColumn<int>("events");
    QTest::addColumn<QDateTime>("start"); // invalid: no appointment afterwards
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<int>("users");
    QTest::addColumn<bool>("reminder");

    const QVariantMap booked{{"FinalDate", QDate(2026, 6, 20)}, {"FinalTime", QTime(9, 0)}, {"AccompaniedBy", "JANE"}};
    const QDateTime at9(QDate(2026, 6, 20), QTime(9, 0));
    // With no appointment stored, a new one gets one hour: 09:00 to 10:00.
    QTest::newRow("final appointment booked")
        << QVariantMap{} << false << booked << 1 << at9 << at9.addSecs(60 * 60) << 1 << true;
    // BOB joins JANE on the appointment, giving two users. Date and time are unchanged, so no
    // finalised event is logged, and the stored two hours stay.
    QTest::newRow("only the accompanying user changed")
        << booked << true << QVariantMap{{"AccompaniedBy", "BOB"}} << 0 << at9 << at9.addSecs(2 * 3600) << 2 << true;
    // The start moves from 09:00 to 14:00 two days later and the end follows to 16:00, so the two
    // hours are kept rather than the default hour applied. The new date and time log one event.
    QTest::newRow("moved keeps its length")
        << booked << true << QVariantMap{{"FinalDate", QDate(2026, 6, 22)}, {"FinalTime", QTime(14, 0)}} << 1
        << QDateTime(QDate(2026, 6, 22), QTime(14, 0)) << QDateTime(QDate(2026, 6, 22), QTime(16, 0)) << 1 << true;
    // Without an accompanying user the appointment is removed, although the survey keeps its final
    // date.
    QTest::newRow("accompanying user cleared")
        << booked << true << QVariantMap{{"AccompaniedBy", QVariant()}} << 0 << QDateTime() << QDateTime() << 0 << false;
    // 08:00 today is three hours before the fixed clock, so the appointment and event are still
    // made but without a reminder.
    QTest::newRow("in the past: no reminder")
        << QVariantMap{} << false
        << QVariantMap{{"FinalDate", QDate(2026, 6, 15)}, {"FinalTime", QTime(8, 0)}, {"AccompaniedBy", "JANE"}} << 1
        << QDateTime(QDate(2026, 6, 15), QTime(8, 0)) << QDateTime(QDate(2026, 6, 15), QTime(9, 0)) << 1 << false;
    QTest::newRow("notes only") << booked << true << QVariantMap{{"Notes", "Keys at office"}} << 0 << at9
                                << at9.addSecs(2 * 3600) << 1 << true;
}

void TstHouseSurveys::save()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, hasAppointment);
    QFETCH(QVariantMap, edits);
    QFETCH(QDateTime, start);
    // Reminders are switched on for all rows, so in the row for a past time it is the time that
    // suppresses the reminder and not this setting.
    m_dm->AdminSettings.DefAlarmActive = true;
    const QString survey = addSurvey(stored);
    // ParentGUID and the type "S" tie the appointment to the survey; DiaryRows::Find() below looks
    // it up by the same pair.
    if (hasAppointment)
        test::InsertRow(db(), "Diary", {{"ParentGUID", survey}, {"AppointType", "S"}, {"Subject", "Survey"},
                                         {"HouseGUID", m_house}, {"Options", 6},
                                         {"StartTime", QDateTime(QDate(2026, 6, 20), QTime(9, 0))},
                                         {"EndTime", QDateTime(QDate(2026, 6, 20), QTime(11, 0))},
                                         {"Resources", m_jane.toUtf8()}});
    test::FakeDiary diary;
    auto form = open();
    edit(*form, edits);
    QVERIFY(form->aSurveysSaveExecute());
    QCOMPARE(form->qSurveys().State(), dsBrowse);
    QTEST(int(events().size()), "events");
    const auto a = DiaryRows::Find(db(), survey, "S");
    QCOMPARE(bool(a), start.isValid());
    if (!a)
        return;
    QCOMPARE(a->Start, start);
    QTEST(a->End, "end");
    QTEST(int(a->Resources.size()), "users");
    QTEST(a->Reminder, "reminder");
    QCOMPARE(a->HouseGUID, m_house);
    // A count of one shows that a stored appointment was changed in place and not joined by a
    // second.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Diary").toInt(), 1);
}

void TstHouseSurveys::withoutDiaryOnlyTheEventIsKept()
{
    addSurvey({});
    auto form = open();
    QVERIFY(!form->cbAccompaniedBy->isEnabled());
    // isHidden() tells whether the group itself was hidden. isVisible() would prove nothing, as
    // the window is not shown here.
    QVERIFY(form->grpAppointments->isHidden());
    edit(*form, {{"FinalDate", QDate(2026, 6, 20)}, {"FinalTime", QTime(9, 30)}});
    QVERIFY(form->aSurveysSaveExecute());
    QCOMPARE(events(), QStringList{"Survey by \"Grey,Grey & Co Surveyors\" finalised for 20/06/2026 at 09:30"});
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Diary").toInt(), 0);
}

// Takes one survey through its whole life in a single window, so the steps build on each other:
// the row saved first is the one edited, discarded and finally deleted.
void TstHouseSurveys::addSaveCancelDelete()
{
    test::FakeDiary diary;
    auto form = open();
    QVERIFY(form->aSurveysAdd->isEnabled());
    QVERIFY(!form->aSurveysDelete->isEnabled());
    form->aSurveysAdd->trigger();
    QCOMPARE(form->qSurveys().State(), dsInsert);
    // A new surveyor is made in the client record, once that window is there.
    QVERIFY(!form->btnNewSurveyor->isEnabled());
    ModuleRegistry::instance().add<TClientRequest>([](const TClientRequest&) { return TClientOutcome{}; });
    QVERIFY(form->btnNewSurveyor->isEnabled());
    ModuleRegistry::instance().remove<TClientRequest>();
    QVERIFY(!form->btnNewSurveyor->isEnabled());
    ModuleRegistry::instance().add<TClientRequest>([](const TClientRequest&) { return TClientOutcome{}; });
    const QString guid = form->qSurveys().FieldByName("GUID").AsString();
    // The key exists as soon as the row is added, before any save: 36 characters of UUID text plus
    // two braces. It is used below to find the stored row and its appointment.
    QCOMPARE(guid.size(), 38);
    choose(form->cbSurveyorRef, m_firm);
    edit(*form, {{"FinalDate", QDate(2026, 6, 20)}, {"FinalTime", QTime(9, 0)}, {"AccompaniedBy", "JANE"}});
    form->aSurveysSave->trigger();
    // The handler is still registered, so it is the finished save that disables the button.
    QVERIFY(!form->btnNewSurveyor->isEnabled());
    QCOMPARE(sql::scalar(db(), "SELECT HouseGUID FROM Surveys WHERE \"GUID\" = ?", {guid}).toString(), m_house);
    QCOMPARE(form->SurveysGrid->View()->model()->index(0, 1).data().toString(), QString("Grey,Grey & Co Surveyors"));
    // Cancel asks first; "Don't Discard" keeps the edit.
    edit(*form, {{"Lender", "Hollowmere BS"}});
    {
        ScriptedDialogRunner runner;
        runner.click("Don't Discard");
        form->aSurveysCancel->trigger();
        QCOMPARE(form->qSurveys().State(), dsEdit);
        // Answers are scripted one at a time, just before the action that opens the dialog.
        runner.click("Discard");
        form->aSurveysCancel->trigger();
        QCOMPARE(form->qSurveys().State(), dsBrowse);
        QVERIFY(runner.seen()[0].text.contains("Are you sure you want to discard changes?"));
    }
    {
        ScriptedDialogRunner runner;
        runner.click("Don't Delete");
        form->aSurveysDelete->trigger();
        QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Surveys").toInt(), 1);
        runner.click("Delete");
        form->aSurveysDelete->trigger();
        // Index 1 is the second question, the one answered with "Delete".
        QVERIFY(runner.seen()[1].text.contains("Do you wish to delete this entry?"));
    }
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM Surveys").toInt(), 0);
    // The diary keeps the appointment of a deleted survey.
    QVERIFY(DiaryRows::Find(db(), guid, "S"));
    QVERIFY(!form->aSurveysDelete->isEnabled());
}

void TstHouseSurveys::noFinalDateShowsToday()
{
    // Inserted in the reverse of the expected grid order, so the checks depend on the window's
    // sorting and not on the order of insertion.
    addSurvey({{"FinalDate", QDate(2026, 6, 20)}});
    addSurvey({});
    test::FakeDiary diary;
    auto form = open();
    // Ordered by the final date: the survey without one comes first.
    QCOMPARE(form->Agenda->Day(), QDate(2026, 6, 15));
    form->SurveysGrid->FocusRow(1);
    QCOMPARE(form->Agenda->Day(), QDate(2026, 6, 20));
}

void TstHouseSurveys::firmShowsItsContacts()
{
    // Has neither surname nor telephone, so it covers the company-only text and the empty
    // telephone list.
    const QString other = addFirm("", "Plain Surveys");
    addSurvey({});
    auto form = open();
    QVERIFY(form->qSurveyTelephones());
    QCOMPARE(form->qSurveyTelephones()->FieldByName("Address").AsString(), QString("01632 960555"));
    QCOMPARE(form->cbSurveyorRef->itemText(1), QString("Grey,Grey & Co Surveyors"));
    QCOMPARE(form->cbSurveyorRef->itemText(2), QString("Plain Surveys"));
    choose(form->cbSurveyorRef, other);
    QCOMPARE(form->qSurveyTelephones()->RecordCount(), 0);
    // Drops the choice just made, so the window is not destroyed with an edit pending.
    form->qSurveys().Cancel();
}

void TstHouseSurveys::newSurveyorIsChosen()
{
    auto form = open();
    form->aSurveysAdd->trigger();
    QString banner;
    // Must be set up before the click, which opens the dialog it answers; banner is filled while
    // that dialog runs.
    test::AnswerNewFirm("Keane", "Keane Surveying", &banner);
    form->btnNewSurveyor->click();
    QCOMPARE(banner, QString("Either choose an existing surveyor or enter the new details"));
    const QString firm = sql::scalar(db(), "SELECT S.\"GUID\" FROM Surveyors S JOIN Clients C ON C.\"GUID\" = S.ClientGUID "
                                           "WHERE C.Surname = 'Keane'").toString();
    QVERIFY(!firm.isEmpty());
    // The new firm is already chosen in the pending row before the save; the last check shows that
    // it also reaches the table.
    QCOMPARE(form->qSurveys().FieldByName("SurveyorGUID").AsString(), firm);
    QCOMPARE(form->cbSurveyorRef->currentText(), QString("Keane,Keane Surveying"));
    QVERIFY(form->aSurveysSaveExecute());
    QCOMPARE(sql::scalar(db(), "SELECT SurveyorGUID FROM Surveys WHERE HouseGUID = ?", {m_house}).toString(), firm);
}

void TstHouseSurveys::newSurveyorButtonOnlyForAdministrators_data()
{
    test::AdministratorRows();
}

void TstHouseSurveys::newSurveyorButtonOnlyForAdministrators()
{
    QFETCH(int, rights);
    // Set before open(), because the window decides while it is being built whether the button
    // exists; without the right the pointer stays null.
    m_dm->Session.AdminAccessRights = rights;
    auto form = open();
    QTEST(form->btnNewSurveyor != nullptr, "shown");
}

void TstHouseSurveys::longNotesRoundTrip()
{
    addSurvey({});
    // Quotes, an apostrophe and characters outside Latin-1 would reveal broken SQL quoting or a
    // lossy text conversion, and the repetition would reveal truncation.
    const QString notes =
        test::RepeatedText(QStringLiteral("Surveyor \"J. O'Neill\" – damp noted; naïve façade, Zürich ✓ 東京\n"));
    {
        // This window is destroyed at the end of the block, so the second one can only get the
        // text from the database.
        auto form = open();
        form->findChild<QPlainTextEdit*>("edNotes")->setPlainText(notes);
        QVERIFY(form->aSurveysSaveExecute());
    }
    QCOMPARE(sql::scalar(db(), "SELECT Notes FROM Surveys WHERE HouseGUID = ?", {m_house}).toString(), notes);
    auto form = open();
    QCOMPARE(form->findChild<QPlainTextEdit*>("edNotes")->toPlainText(), notes);
}

void TstHouseSurveys::archivedIsReadOnly()
{
    addSurvey({{"Notes", "old"}});
    // With a diary present the accompanying user would normally be enabled, so the check below
    // proves that the archive flag disables it.
    test::FakeDiary diary;
    auto form = open(true);
    for (QAction* a : {form->aSave, form->aCancel, form->aSurveysAdd, form->aSurveysSave, form->aSurveysCancel,
                       form->aSurveysDelete})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(form->findChild<QPlainTextEdit*>("edNotes")->isReadOnly());
    QVERIFY(!form->cbAccompaniedBy->isEnabled());
}

void TstHouseSurveys::closeAsksToSave()
{
    addSurvey({});
    auto form = open();
    form->show();
    edit(*form, {{"Lender", "Hollowmere BS"}});
    {
        ScriptedDialogRunner runner;
        // Refusing to close leaves the edit pending, which is why the second close() has something
        // to ask about.
        runner.click("Cancel");
        QVERIFY(!form->close());
    }
    {
        ScriptedDialogRunner runner;
        runner.click("Don't Save");
        QVERIFY(form->close());
        QVERIFY(runner.seen()[0].text.contains("Save changes?"));
    }
    QVERIFY(sql::scalar(db(), "SELECT Lender FROM Surveys").isNull());
}

void TstHouseSurveys::screenshot()
{
    // The final date is the fixed clock's day, so the agenda in the picture shows the appointment
    // inserted below.
    const QString survey = addSurvey({{"Survey Type", "Survey & Valuation"},
                                      {"Lender", "Hollowmere Building Society"},
                                      {"Surveyor", "J. O'Neill"},
                                      {"PropDate", QDate(2026, 6, 18)},
                                      {"PropTime", QTime(10, 0)},
                                      {"FinalDate", QDate(2026, 6, 15)},
                                      {"FinalTime", QTime(14, 0)},
                                      {"CfmVend", true},
                                      {"CfmSurv", true},
                                      {"Valuation", "262500"},
                                      {"AccompaniedBy", "JANE"},
                                      {"Notes", "Keys with the neighbour at no. 14."}});
    test::InsertRow(db(), "Diary", {{"ParentGUID", survey}, {"AppointType", "S"},
                                     {"Subject", "Survey: 12 Mill Lane, Hollowmere, HM1 1AA"},
                                     {"StartTime", QDateTime(QDate(2026, 6, 15), QTime(14, 0))},
                                     {"EndTime", QDateTime(QDate(2026, 6, 15), QTime(15, 0))},
                                     {"Resources", m_jane.toUtf8()}});
    test::FakeDiary diary;
    auto form = open();
    form->setWindowTitle("Surveys - 12 Mill Lane");
    form->show();
    // Saving the picture is the only check; the contents are for a person to look at.
    QVERIFY(test::SaveShot(*form, QStringLiteral("surveys/surveys_window")));
}

QTEST_MAIN(TstHouseSurveys)
#include "tst_housesurveys.moc"
