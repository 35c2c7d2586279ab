/*
 * Checks that a survey booked in the surveys window shows in the diary, and that moving it there
 * changes the survey itself. The one test books through the form, moves the item in the scheduler,
 * reads the Surveys row and then opens a second surveys form to see the new time. The diary is a
 * local object made known through a global setter, so it has to be set before the booking and
 * taken away at the end.
 */
#include "sales/diary/DiaryFrm.h"

#include "ShellFixture.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/system/Clock.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/DialogRunner.h"
#include "property/record/DayAgenda.h"
#include "property/subwindows/HouseSurveys.h"
#include "shell/data/DataModule.h"

#include <QtTest>

using namespace hlm;

class TstDiarySurveys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void surveyMovedInTheDiary();

private:
    QSqlDatabase& db() { return m_session->db(); }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstDiarySurveys::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
}

void TstDiarySurveys::cleanupTestCase()
{
    // The session goes first, because it is open on the database that the next line removes.
    m_session.reset();
    m_tdb.reset();
}

void TstDiarySurveys::surveyMovedInTheDiary()
{
    test::AddBranch(db(), "Hollowmere Central", "HOL", true);
    const QString jane = test::AddUser(db(), "JANE", "HOL", {}, {{"ShowAllDiaryUsers", true}});
    const QString bob = test::AddUser(db(), "BOB", "HOL", {});
    const QString vendor = test::InsertRow(db(), "Clients", {{"Surname", "Ash"}});
    const QString house = test::InsertRow(db(), "Houses", {{"HouseAddress", "12 Mill Lane"}});
    const QString firm = test::InsertRow(
        db(), "Surveyors", {{"ClientGUID", test::InsertRow(db(), "Clients", {{"Surname", "Grey"}, {"Company", "Grey & Co"}})}});
    // The survey has no date or time yet; the booking below supplies both, so the diary's single
    // item must come from it.
    const QString survey = test::InsertRow(db(), "Surveys", {{"HouseGUID", house}, {"SurveyorGUID", firm}});
    FixedClock clock(QDateTime(QDate(2026, 6, 15), QTime(11, 0)));
    auto dm = test::LoggedInDataModule(*m_tdb, jane);
    QVERIFY(dm);
    dm->Session.UserGUID = jane;
    dm->Session.ShowAllDiaryUsers = true;
    diary::TDiaryForm diary;
    SetGlobalDiaryWindow(&diary);

    // Booked in the surveys window: the appointment goes into the diary.
    {
        THouseSurveysForm form(nullptr, nullptr, house, vendor, "12 Mill Lane", false, *dm);
        // The form is a local object, so closing it must not delete it as well.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        TQuery& s = form.qSurveys();
        s.Edit();
        s.FieldByName("FinalDate").SetValue(QDate(2026, 6, 20));
        s.FieldByName("FinalTime").SetValue(QTime(9, 0));
        s.FieldByName("AccompaniedBy").SetValue(jane);
        QVERIFY(form.aSurveysSaveExecute());
    }
    // Moved in the diary to the afternoon and to Bob.
    diary.Scheduler()->setAnchorDate(QDate(2026, 6, 20));
    diary.ReLoadDiary();
    QCOMPARE(diary.Scheduler()->items().size(), 1);
    {
        ScriptedDialogRunner runner;
        runner.click("Yes");
        const TSchedulerItem item = diary.Scheduler()->items().first();
        // From 09:00 to 14:30 is 5.5 hours, so the end moves by 19,800 seconds and the appointment
        // keeps its length. Index 0 is the one item counted above.
        diary.MoveItem(0, QDateTime(QDate(2026, 6, 20), QTime(14, 30)), item.End.addSecs(5.5 * 3600), bob);
        QCOMPARE(runner.faults(), 0);
    }
    const QSqlRecord r = sql::firstRow(db(), "SELECT FinalDate, FinalTime, AccompaniedBy FROM Surveys WHERE \"GUID\" = ?", {survey});
    QCOMPARE(VariantToDate(r.value(0)), QDate(2026, 6, 20));
    QCOMPARE(VariantToTime(r.value(1)), QTime(14, 30));
    QCOMPARE(r.value(2).toString(), bob);

    // The surveys window shows it there, in its fields and its day agenda.
    THouseSurveysForm form(nullptr, nullptr, house, vendor, "12 Mill Lane", false, *dm);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    QCOMPARE(form.qSurveys().FieldByName("FinalTime").AsTime(), QTime(14, 30));
    form.ShowAppointmentsFor(QDate(2026, 6, 20));
    TMemTable* agenda = form.Agenda->Appointments();
    QVERIFY(agenda);
    QCOMPARE(agenda->RecordCount(), 1);
    agenda->First();
    QCOMPARE(agenda->FieldByName("StartTime").AsDateTime(), QDateTime(QDate(2026, 6, 20), QTime(14, 30)));
    QCOMPARE(agenda->FieldByName("Resources").AsString(), bob);
    // The diary is destroyed when the test returns, so the global pointer is cleared while the
    // object still exists.
    SetGlobalDiaryWindow(nullptr);
}

QTEST_MAIN(TstDiarySurveys)
#include "tst_diarysurveys.moc"
