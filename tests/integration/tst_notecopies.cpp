// Dated notes copied between applicants and properties through the real copy
// dialog: the copy and the note's mark are written together or not at all.
// Also the applicant's notes as a user keeps them: refused before the
// applicant is saved, the mandatory reason and method, rights and archive.
#include "ApplicantFixture.h"
#include "Shots.h"

#include "applicants/api/ApplicantsModules.h"
#include "applicants/notes/AddDatedNoteFrm.h"
#include "applicants/notes/ProspectNotes.h"
#include "applicants/record/ProspectDet.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "property/record/HouseNotes.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QScrollBar>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// Answers the copy dialog with the record given (by GUID), as a user would.
void chooseInCopyDialog(ScriptedDialogRunner& runner, const QString& target, const std::function<void()>& meanwhile = {})
{
    // The handler runs later, when the dialog opens, so it keeps its own copies of the target and
    // the callback.
    runner.expect([target, meanwhile](QDialog& d) {
        auto* copy = qobject_cast<TAddDatedNoteForm*>(&d);
        // A failure here leaves only the handler: Go is not clicked and the test itself runs on to
        // its own checks.
        QVERIFY(copy);
        // MatchFixedString without the case flag compares GUIDs whatever their letter case. An
        // unknown target gives index -1, which clears the choice.
        copy->cbLU->setCurrentIndex(copy->cbLU->findData(target, Qt::UserRole, Qt::MatchFixedString));
        // The callback runs after the record is chosen and before Go, so a change made in it falls
        // between the reading of the note and the writing of the copy. An empty callback is
        // skipped.
        if (meanwhile)
            meanwhile();
        copy->btnGo->click();
    });
}

} // namespace

// The fixture is started once for the class, while each test gets its own begin and end. The three
// GUIDs are filled again by init, so no test may rely on records of the one before.
class TestNoteCopies : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    void cleanup()
    {
        ModuleRegistry::instance().clear();
        f.end();
    }

    void applicantNoteToAProperty_data();
    void applicantNoteToAProperty();
    void propertyNoteToTwoApplicants();
    void applicantNotesAsAUserKeepsThem();

private:
    std::unique_ptr<TProspPurchaserForm> open(const QString& guid, bool archive = false);
    QString addNote(const QString& table, const QString& key, const QString& guid, int reason = 1);
    WindowFixture f;
    QString m_prosp, m_house, m_house2;
};

void TestNoteCopies::init()
{
    QVERIFY(f.begin({"Prospects", "AddProspects", "Clients", "Telephones", "MaxRefs", "Houses", "Vendors", "CSPNotes",
                     "CSVNotes", "CustomerLettersAtt", "Solicitors", "ProspectsSC", "ProspectsSearch", "Events",
                     "Viewings", "Offers", "Matches", "Chain"}));
    AddApplicantClasses(f.db(), f.dm());
    m_prosp = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Noted")));
    // The loop goes over pointers so that one insert fills both members. The first house gets the
    // lower-case address "3 copy street", which is the text the outcome message is later searched
    // for.
    for (QString* h : {&m_house, &m_house2}) {
        const QString street = h == &m_house ? QStringLiteral("Copy Street") : QStringLiteral("Other Street");
        *h = InsertRow(f.db(), QStringLiteral("Houses"),
                       {{"Address_HouseNo", "3"}, {"Address_Street", street}, {"AddressStringLower", "3 " + street.toLower()},
                        {"Archived", false}});
        InsertRow(f.db(), QStringLiteral("Vendors"), {{"HouseGUID", *h}, {"ClientGUID", AddApplicantClient(f.db(), "Owner")}});
    }
    RegisterApplicantsModules();
}

std::unique_ptr<TProspPurchaserForm> TestNoteCopies::open(const QString& guid, bool archive)
{
    return OpenApplicantWindow(f.mainWindow(), guid, archive);
}

// The key is the name of the owner's column, ProspGUID for CSPNotes and HouseGUID for CSVNotes.
// The reason number is stored as the method too, so passing 0 leaves both unset in one go. The new
// row's GUID is returned.
QString TestNoteCopies::addNote(const QString& table, const QString& key, const QString& guid, int reason)
{
    return InsertRow(f.db(), table,
                     {{key, guid}, {"DateTime", QDateTime(QDate(2026, 6, 1), QTime(10, 0))}, {"Comments", "Rang about the roof"},
                      {"BranchRef", "HOL"}, {"Initials", "JS"}, {"ContactReason", reason}, {"ContactMethod", reason}});
}

// Only the first row expects a copy. The other two must leave both tables as they were, one
// because the note changed after it was read and one because the note lacks its reason and method.
void TestNoteCopies::applicantNoteToAProperty_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<bool>("copied");
    QTest::newRow("copied to a property") << "plain" << true;
    QTest::newRow("the note changed meanwhile by another user") << "changed" << false;
    QTest::newRow("refused: reason and method are mandatory") << "mandatory" << false;
}

void TestNoteCopies::applicantNoteToAProperty()
{
    QFETCH(QString, case_);
    QFETCH(bool, copied);
    // The note is inserted directly in the table, so it can have reason 0 even in the case where
    // the setting makes a reason mandatory.
    const QString note = addNote(QStringLiteral("CSPNotes"), QStringLiteral("ProspGUID"), m_prosp,
                                 case_ == QLatin1String("mandatory") ? 0 : 1);
    f.dm().AdminSettings.MandatoryContactReasons = case_ == QLatin1String("mandatory");
    auto w = open(m_prosp);
    TProspectNotesPanel& notes = *w->DatedNotes;
    QCOMPARE(notes.qCSPNotes().RecordCount(), 1);
    QVERIFY(notes.aDNHouse->isEnabled());
    ScriptedDialogRunner runner;
    // Capturing by reference is fine here because the dialog opens and closes inside the trigger()
    // call below, while these locals are still alive.
    chooseInCopyDialog(runner, m_house, [&] {
        if (case_ == QLatin1String("changed"))
            sql::exec(f.db(), QStringLiteral("UPDATE CSPNotes SET Comments = ? WHERE \"GUID\" = ?"),
                      {QStringLiteral("Changed elsewhere"), note});
    });
    // Answers are used in the order they are queued: the copy dialog first, then the message. That
    // is why the message is read from position 1 of seen().
    runner.answer(mrOk); // the outcome told
    notes.aDNHouse->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 2);
    const QString told = runner.seen().at(1).text;
    // The two counts check both halves of the copy: the new row in CSVNotes and the house written
    // on the original in CSPNotes. They must be 1 and 1 or 0 and 0, and a mix means the writes
    // were not made as one.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSVNotes WHERE HouseGUID = ? AND ProspGUID = ?"),
                     {m_house, m_prosp}),
             copied ? 1 : 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes WHERE \"GUID\" = ? AND HouseGUID = ?"), {note, m_house}),
             copied ? 1 : 0);
    if (copied) {
        QVERIFY2(told.contains(QStringLiteral("Dated note copied to: 3 copy street")), qPrintable(told));
        QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT Comments FROM CSVNotes WHERE HouseGUID = ?"), {m_house}).toString(),
                 QStringLiteral("Rang about the roof"));
        // The open panel must show the mark without being opened again.
        QVERIFY(notes.qCSPNotes().FieldByName(QStringLiteral("HasHRef")).AsBoolean());
    } else if (case_ == QLatin1String("mandatory")) {
        QVERIFY(told.contains(QStringLiteral("Contact Reason and Method are mandatory!")));
    }
}

void TestNoteCopies::propertyNoteToTwoApplicants()
{
    const QString second = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Second")));
    addNote(QStringLiteral("CSVNotes"), QStringLiteral("HouseGUID"), m_house);
    // The panel is used alone here, without a property window around it; LoadNotes gives it the
    // property.
    TDatedNotesPanel notes(f.dm());
    notes.LoadNotes(m_house);
    // The same note is copied twice. After the first pass it names the first applicant and after
    // the second pass the second, while the first applicant's copy stays. A new runner in each
    // pass keeps the queued answers and faults apart.
    for (const QString& target : {m_prosp, second}) {
        ScriptedDialogRunner runner;
        chooseInCopyDialog(runner, target);
        runner.answer(mrOk);
        // The method is called directly, so whether the action is enabled plays no part in this
        // test.
        notes.aDNProspectExecute();
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes WHERE ProspGUID = ? AND HouseGUID = ?"),
                         {target, m_house}),
                 1);
        // The property's note names the applicant it went to last.
        QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT ProspGUID FROM CSVNotes WHERE HouseGUID = ?"), {m_house}).toString(),
                 target);
    }
    // One copy for each applicant makes 2; the second pass must not have written the first copy
    // again.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes")), 2);
}

void TestNoteCopies::applicantNotesAsAUserKeepsThem()
{
    // Both settings are in place before the window opens, so the panel works out its actions with
    // them from the start.
    f.dm().AdminSettings.MandatoryContactReasons = true;
    f.dm().Session.CanEditDatedNotes = false;
    addNote(QStringLiteral("CSPNotes"), QStringLiteral("ProspGUID"), m_prosp);
    auto w = open(m_prosp);
    TProspectNotesPanel& notes = *w->DatedNotes;
    QVERIFY(!notes.aDNDelete->isEnabled()); // old notes are kept without the right
    notes.aDNAdd->trigger();
    QVERIFY(notes.IsEditing());
    TQuery& q = notes.qCSPNotes();
    // The owner and the branch are filled in by Add itself, before anything is typed.
    QCOMPARE(q.FieldByName(QStringLiteral("ProspGUID")).AsString(), m_prosp);
    QCOMPARE(q.FieldByName(QStringLiteral("BranchRef")).AsString(), QStringLiteral("HOL"));
    q.FieldByName(QStringLiteral("Comments")).SetValue(QStringLiteral("Wants a garden"));
    {
        // This runner lives only for the refused save. The save further down has no answer queued,
        // as it is expected to ask nothing.
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        notes.aDNSave->trigger();
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Contact Reason and Method are mandatory!")));
    }
    QVERIFY(notes.IsEditing());
    // The refused save kept the row in editing with its comment, so only the two missing values
    // are added before saving again.
    q.FieldByName(QStringLiteral("ContactReason")).SetValue(2);
    q.FieldByName(QStringLiteral("ContactMethod")).SetValue(3);
    notes.aDNSave->trigger();
    QVERIFY(!notes.IsEditing());
    notes.parentWidget()->parentWidget()->setFocus();
    // The page is scrolled to its end for the picture. If the page is not inside a scroll area,
    // this step is skipped.
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(w->tabPrimary->parentWidget()->parentWidget()))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QVERIFY(w->width() <= 1024 && w->height() <= 768);
    Shoot(*w, QStringLiteral("applicants/dated-notes"));
    // Method 3 picks out the new note, since the one inserted at the start has method 1. The stamp
    // is compared exactly, so the program's clock has to stand at 11:00 on 15 June 2026.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes WHERE ProspGUID = ? AND Initials IS NOT NULL AND "
                                    "AmendDateTime = ? AND ContactMethod = 3"),
                     {m_prosp, QDateTime(QDate(2026, 6, 15), QTime(11, 0))}),
             1);
    // The archive view changes nothing; only Refresh is offered.
    sql::exec(f.db(), QStringLiteral("UPDATE Prospects SET Archived = ? WHERE \"GUID\" = ?"), {true, m_prosp});
    // The first window is still open here. The archive view must list 2 notes, the inserted one
    // and the one just added.
    auto a = open(m_prosp, true);
    TProspectNotesPanel& old = *a->DatedNotes;
    QCOMPARE(old.qCSPNotes().RecordCount(), 2);
    for (QAction* act : {old.aDNAdd, old.aDNSave, old.aDNCancel, old.aDNDelete, old.aDNDiarise, old.aDNToDo, old.aDNHouse})
        QVERIFY2(!act->isEnabled(), qPrintable(act->objectName()));
    QVERIFY(old.aDNRefresh->isEnabled());
}

QTEST_MAIN(TestNoteCopies)
#include "tst_notecopies.moc"
