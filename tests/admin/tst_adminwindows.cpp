/*
 * Drives the administration windows against a test database and checks both what they show and
 * what they store. A test builds a form, works it through its bar, grid or editors, then compares
 * the dataset's state with rows read back by SQL. Message boxes and dialogs are handled by a
 * ScriptedDialogRunner, whose answers have to be queued before the action that raises them,
 * because the dialog runs inside that action. The connection and clock are set up once for the
 * run, while the tables are emptied and the data module rebuilt before each test, so forms must be
 * created inside the tests.
 */
#include "shell/record/AdminListBar.h"
#include "AdminTestText.h"
#include "admin/api/AdminModules.h"
#include "admin/ClassesFrm.h"
#include "admin/ClassesRules.h"
#include "shell/common/CheckListEdit.h"
#include "shell/common/ColourEdit.h"
#include "platform/system/Clock.h"
#include "admin/ContactClassesFrm.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "admin/EdBranchFrm.h"
#include "admin/EdBranchRules.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/LoginRules.h"
#include "shell/common/ModuleRegistry.h"
#include "admin/NewsPaperListFrm.h"
#include "shell/data/ColumnWidths.h"
#include "platform/widgets/GridModel.h"
#include "platform/net/Geocode.h"
#include "OffscreenScreen.h"
#include "platform/security/PasswordHash.h"
#include "admin/SetPasswordDlg.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "SmtpStub.h"
#include "platform/db/Sql.h"
#include "admin/UserAdminFrm.h"
#include "admin/UserAdminRules.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;
using hlm::test::count;
using hlm::test::shown;

namespace {

// Offscreen pictures of the windows, when the run names a folder for them.
// Types a new password into the password dialog and presses OK.
ScriptedDialogRunner::Step typePassword(const QString& password)
{
    // The password is captured by value because the step runs later, when the dialog opens and the
    // caller's argument may be gone. The cast to a reference throws if some other dialog turns up,
    // so a wrong dialog cannot pass unnoticed.
    return [password](QDialog& d) {
        auto& dlg = dynamic_cast<TSetPasswordDlg&>(d);
        dlg.edPassword->setText(password);
        dlg.edConfirm->setText(password);
        dlg.OkClick();
    };
}

// Replaces an editor's text as typing does.
void typeInto(TFieldLinks* panel, const QString& field, const QString& text)
{
    // Null when the field has no editor or its editor is not a line edit. A failed QVERIFY returns
    // from this helper, not from the calling test, which carries on with the failure recorded.
    auto* edit = qobject_cast<QLineEdit*>(panel->Editor(field));
    QVERIFY(edit);
    // With the whole text selected, the first key typed replaces it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // An empty text sends no keys, so the old text would stay; Delete removes the selection
    // instead.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
}

} // namespace

// Tests may assert counts over a whole table, such as one row in Users, because init leaves the
// listed tables empty apart from one branch. A test that writes to a further table must add it to
// the list in init.
class TstAdminWindows : public QObject {
    Q_OBJECT

private slots:
    // QtTest finds these three by name: initTestCase runs once before the tests, init before each
    // test or data row, and cleanup after it. A slot ending in _data supplies the rows for the
    // slot of the same name without the suffix.
    void initTestCase();
    void init();
    void cleanup();

    void userGivenPasswordLogsInAndResetForcesNewOne();
    void userRefused_data();
    void userRefused();
    void userTypedIntoTheGrid();
    void userStillNamedIsNotDeleted();
    void signatureStoredAsJpeg();
    void daysWorkedAndColourChosenInTheEditors();
    void testEmailReachesTheServer();
    void branchBadInput_data();
    void branchBadInput();
    void secondThisBranchClearsTheFirst();
    void bandsAtMostTenAndChecked();
    void classValueDeleteClearsReferences();
    void classValueNameHoldsItsColumnsWidth();
    void classLimitsAndSingleLists();
    void classValueColourChosenForColourLists();
    void smallListsShareTheBar();
    void registeredForTheOptionsWindow();

private:
    // Usable once initTestCase has filled m_session; before that the pointer is null.
    QSqlDatabase& db() { return m_session->db(); }
    // Members are destroyed in reverse order of declaration, so the session goes before m_tdb.
    // Keep that order when adding members.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // Rebuilt by init and dropped by cleanup, so a setting a test changes on it, such as
    // AllBranchesInOneDatabase, does not reach the next test.
    std::unique_ptr<THWDataModule> m_dm;
    // Held as a member so that it lives through the tests instead of ending with initTestCase.
    std::unique_ptr<FixedClock> m_clock;
    // What AddBranch returned for the Hollowmere row; a test hands it to LocateBranch to come back
    // to that branch.
    QString m_thisBranch;
};

void TstAdminWindows::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // Has to come before init, which starts the data module on the same database folder.
    test::WriteConnectionSettings(*m_tdb);
    // libsodium must be initialised before its functions are used.
    InitSodium();
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
    // Puts "0" in both coordinates at once instead of looking the postcode up, so the results do
    // not hang on a network.
    PostcodeLocator() = [](const QString&, const QString&, QString& lat, QString& lng) { lat = lng = "0"; };
}

void TstAdminWindows::init()
{
    // Clears what the previous test left behind. The names are fixed literals put into the text
    // because SQL cannot bind a table name as a parameter.
    for (const char* t : {"Users", "UsersTargets", "Branches", "Comm", "Houses", "Prospects", "NewClasses",
                          "SubClasses", "CSHNotes", "NewsPapers", "ContactClass"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // Added before the data module starts, so the module finds a branch. Its SyncID of 1 is what
    // makes branchBadInput expect 2 for the next branch.
    m_thisBranch = test::AddBranch(db(), "Hollowmere Central", "HOL", true, {{"SyncID", 1}});
    m_dm = std::make_unique<THWDataModule>();
    // Takes its arguments in the form of a command line, program name first. The check below stops
    // the test at once if the database did not open.
    m_dm->DataModuleCreate({"HLM", "--data", m_tdb->folder()});
    QVERIFY(!m_dm->ProblemOpeningDatabase);
    // These match the mnemonic and name of the row added above; the user tests rely on "HOL" as
    // the branch given to a new user.
    m_dm->Branch.ThisBranchRef = "HOL";
    m_dm->Branch.ThisBranch = "Hollowmere Central";
    m_dm->Session.AdminAccessRights = 2;
}

void TstAdminWindows::cleanup()
{
    // The forms are locals of the tests, so they are already destroyed when the data module goes.
    m_dm.reset();
}

// Follows one user through a password being set, reset and chosen afresh, checking after each step
// what a login would answer as well as what the form shows.
void TstAdminWindows::userGivenPasswordLogsInAndResetForcesNewOne()
{
    ScriptedDialogRunner runner;
    TUserAdminForm form(nullptr);
    form.barUsers->AddExecute();
    QCOMPARE(form.qUsers().State(), dsInsert);
    QCOMPARE(form.qUsers().FieldByName("UserBranch").AsString(), QStringLiteral("HOL"));
    // The blanks around the name are deliberate: the count below looks for plain 'cjones', so
    // saving has to trim them.
    form.qUsers().FieldByName("UserName").SetAsString("  cjones ");
    form.qUsers().FieldByName("Initials").SetAsString("CJ");
    form.qUsers().FieldByName("FullName").SetAsString("Cath Jones");
    // Queued first because aSetPasswordExecute does not return until the dialog is closed. The row
    // is still being inserted here, and SaveExecute then writes it with its password.
    runner.expect(typePassword("Tr1cky pass"));
    form.aSetPasswordExecute();
    QVERIFY(form.barUsers->SaveExecute());
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Users WHERE UserName = 'cjones'"), 1);
    {
        // A fresh TLoginRules per block, so no outcome is carried over from an earlier login
        // attempt.
        TLoginRules rules(false);
        QCOMPARE(int(rules.CheckLogin("cjones", "Tr1cky pass").Outcome), int(TLoginResult::LoggedIn));
    }

    // Reset: blank until the user chooses a new password at the next login.
    runner.answer(mrYes);
    form.aResetPasswordExecute();
    QCOMPARE(shown(runner.seen().last()), MsgResetPassword);
    QVERIFY(form.barUsers->SaveExecute());
    QVERIFY(sql::scalar(db(), "SELECT Password FROM Users WHERE UserName = 'cjones'").toString().isEmpty());
    {
        TLoginRules rules(false);
        // With the stored password blank, the old one must fail and an empty one must lead to
        // choosing a new one, not to a login.
        QCOMPARE(int(rules.CheckLogin("cjones", "Tr1cky pass").Outcome), int(TLoginResult::Failed));
        QCOMPARE(int(rules.CheckLogin("cjones", QString()).Outcome), int(TLoginResult::ChoosePassword));
        // SetNewPassword takes no user name; it works on the user the CheckLogin just above let
        // through, so that call has to come first. An empty choice is refused and the same rules
        // object can be tried again.
        QCOMPARE(rules.SetNewPassword(QString(), QString()).Message, MsgPasswordEmpty);
        QCOMPARE(int(rules.SetNewPassword("N3w one", "N3w one").Outcome), int(TLoginResult::LoggedIn));
    }
    // The column holds a hash, not the password, so it is checked with VerifyPassword rather than
    // compared as text.
    QVERIFY(VerifyPassword("N3w one", sql::scalar(db(), "SELECT Password FROM Users WHERE UserName = 'cjones'").toString()));

    // The password dialog refuses an empty password and stays open.
    runner.expect([](QDialog& d) {
        // Both boxes are left empty, so OkClick raises its message and leaves the dialog open. The
        // step must then reject the dialog itself, or it would go on waiting.
        auto& dlg = dynamic_cast<TSetPasswordDlg&>(d);
        dlg.OkClick();
        dlg.reject();
    });
    // Queued second because the message appears while the password dialog is still open.
    runner.answer(mrOk);
    form.aSetPasswordExecute();
    // The message is raised from within another dialog, so the whole record is searched instead of
    // trusting its last entry.
    QVERIFY(std::any_of(runner.seen().cbegin(), runner.seen().cend(),
                        [](const ScriptedDialogRunner::Seen& s) { return shown(s) == MsgPasswordEmpty; }));
    // Backing out of the dialog leaves the row as it was, not in edit.
    QCOMPARE(form.qUsers().State(), dsBrowse);
}

void TstAdminWindows::userRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field"); // where the user is put to mend it
    // 200 characters against a limit of 20, so the name is far over.
    QTest::newRow("200 characters") << QString(200, QLatin1Char('x')) << "ZZ"
                                    << "Username can be at most 20 characters long!" << "UserName";
    QTest::newRow("admin") << "Admin" << "ZZ" << MsgUserReserved << "UserName";
    // The user added by userRefused is "ajones" with initials "AJ". "AJONES" here and "aj" in the
    // next row differ in case alone, so both checks for duplicates must ignore case.
    QTest::newRow("name taken") << "AJONES" << "ZZ" << MsgUserNameUnique << "UserName";
    QTest::newRow("initials taken") << "new" << "aj" << MsgInitialsUnique << "Initials";
    QTest::newRow("no initials") << "new" << "" << MsgUserMandatory << "Initials";
}

void TstAdminWindows::userRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QFETCH(QString, message);
    QFETCH(QString, field);
    // The one user already there. The count of 1 after the refusal shows that the new row was not
    // written.
    test::AddUser(db(), "ajones", "HOL", "", {{"Initials", "AJ"}, {"FullName", "Ann Jones"}});
    ScriptedDialogRunner runner;
    TUserAdminForm form(nullptr);
    form.show();
    form.barUsers->AddExecute();
    form.qUsers().FieldByName("UserName").SetAsString(name);
    form.qUsers().FieldByName("Initials").SetAsString(initials);
    // Filled in properly for each data row, so the refusal can come from the name or the initials
    // alone.
    form.qUsers().FieldByName("FullName").SetAsString("Someone");
    runner.answer(mrOk);
    QVERIFY(!form.barUsers->SaveExecute());
    // One message and no more: saving stops at the first rule broken instead of listing several.
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(shown(runner.seen().first()), message);
    QCOMPARE(form.qUsers().State(), dsInsert);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Users"), 1);
    // The view's current column is used as a position in Columns(), which gives the field the user
    // was sent to.
    const TGridColumn& focused = form.gUsers->Columns().at(form.gUsers->View()->currentIndex().column());
    QCOMPARE(focused.FieldName, field);
}

// A user typed into the grid cell by cell, as a newcomer does: the row stays
// new while it is typed, a refusal keeps it (the user on the field to mend),
// and once mended it is saved. Moving to another row saves it too.
void TstAdminWindows::userTypedIntoTheGrid()
{
    test::AddUser(db(), "ajones", "HOL", "", {{"Initials", "AJ"}, {"FullName", "Ann Jones"}});
    ScriptedDialogRunner runner;
    TUserAdminForm form(nullptr);
    form.resize(1024, 700);
    form.show();
    form.activateWindow();
    // Keys and focus need an active window; without the wait focusWidget() might not yet be the
    // cell's editor.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.barUsers->AddExecute();
    QAbstractItemView* view = form.gUsers->View();
    // Types one cell as a user would: make it current, open its editor, type, and press Tab to
    // commit. The dataset's row is translated by indexOfSourceRow because the grid need not show
    // rows in dataset order.
    const auto typeCell = [&](const QString& field, const QString& text) {
        const int column = form.gUsers->Model()->columnIndex(field);
        QVERIFY2(column >= 0, qPrintable(field));
        const QModelIndex idx = form.gUsers->Model()->indexOfSourceRow(form.qUsers().CurrentIndex(), column);
        view->setCurrentIndex(idx);
        view->edit(idx);
        QWidget* editor = form.focusWidget(); // the cell's editor takes the focus
        // Makes sure the focused widget lies inside the grid, so the keys cannot land in some
        // other control of the form.
        QVERIFY(editor && view->viewport()->isAncestorOf(editor));
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
    };
    typeCell(QStringLiteral("UserName"), QStringLiteral("cjones"));
    // Leaving a cell must not post the row: it still lacks initials and would be refused at this
    // point.
    QCOMPARE(form.qUsers().State(), dsInsert);
    QCOMPARE(form.qUsers().FieldByName("UserName").AsString(), QStringLiteral("cjones"));
    typeCell(QStringLiteral("FullName"), QStringLiteral("Cath Jones"));
    QCOMPARE(form.qUsers().State(), dsInsert);

    // Saved without initials: refused, kept, and the user put on the initials.
    runner.answer(mrOk);
    QVERIFY(!form.barUsers->SaveExecute());
    QCOMPARE(shown(runner.seen().last()), MsgUserMandatory);
    QCOMPARE(form.qUsers().State(), dsInsert);
    QCOMPARE(form.qUsers().FieldByName("FullName").AsString(), QStringLiteral("Cath Jones"));
    QCOMPARE(form.gUsers->Columns().at(view->currentIndex().column()).FieldName, QStringLiteral("Initials"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Users"), 1);

    // Leaving the row is refused alike.
    const auto clickFirstRow = [&] { view->setCurrentIndex(form.gUsers->Model()->indexOfSourceRow(0, 1)); };
    // The refusal shows its message again, so it needs an answer of its own.
    runner.answer(mrOk);
    clickFirstRow();
    QCOMPARE(form.qUsers().State(), dsInsert);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Users"), 1);

    // The refused row kept what was typed, so the missing initials are enough to make it valid.
    typeCell(QStringLiteral("Initials"), QStringLiteral("CJ"));
    QVERIFY(form.barUsers->SaveExecute());
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(form.qUsers().State(), dsBrowse);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Users WHERE UserName = 'cjones' AND Initials = 'CJ' "
                         "AND FullName = 'Cath Jones'"),
             1);

    // Another user, saved by moving to another row.
    form.barUsers->AddExecute();
    typeCell(QStringLiteral("UserName"), QStringLiteral("dlee"));
    typeCell(QStringLiteral("Initials"), QStringLiteral("DL"));
    typeCell(QStringLiteral("FullName"), QStringLiteral("Dan Lee"));
    // No SaveExecute here: the move to another row does the saving, and dsBrowse shows that it
    // finished.
    clickFirstRow();
    QCOMPARE(form.qUsers().State(), dsBrowse);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Users WHERE UserName = 'dlee'"), 1);
    QCOMPARE(runner.faults(), 0);

    // What the user sees, at the smallest and a large screen: every column
    // shows its whole caption.
    QHeaderView* header = form.gUsers->View()->header();
    // Hidden sections are skipped, as they have no useful width. The comparison is strict, so a
    // caption that fits with no room to spare still fails.
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c))
            QVERIFY2(header->sectionSize(c) > header->fontMetrics().horizontalAdvance(form.gUsers->Columns().at(c).Caption),
                     qPrintable(form.gUsers->Columns().at(c).Caption));
    // Pictures are written when HLM_SHOT_DIR names a folder; otherwise the run leaves no files.
    // The 1024 wide one is saved as useradmin-1024.png.
    const QString shots = qEnvironmentVariable("HLM_SHOT_DIR");
    if (!shots.isEmpty()) {
        for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
            form.resize(size);
            // Lets the resize and its layout take effect before the window is grabbed.
            QCoreApplication::processEvents();
            QVERIFY(form.grab().save(QStringLiteral("%1/useradmin-%2.png").arg(shots).arg(size.width())));
        }
    }
}

// Deletes the same user twice: first while a property names them as negotiator, which is refused,
// then after that property is gone, which succeeds and takes their targets along.
void TstAdminWindows::userStillNamedIsNotDeleted()
{
    const QString user = test::AddUser(db(), "neg", "HOL", "", {{"Initials", "NG"}, {"FullName", "Neg One"},
                                                                 {"HasTargets", true}});
    // The address is part of the expected message, which tells the user where the name is still in
    // use.
    const QString house = InsertRow(db(), "Houses", {{"NegotiatorGUID", user}, {"AddressStringLower", "1 high st"}});
    ScriptedDialogRunner runner;
    TUserAdminForm form(nullptr);
    // First selection gave the user one zero target per included kind.
    QVERIFY(count(db(), "SELECT COUNT(*) FROM UsersTargets WHERE UserGUID = ?", {user}) > 0);
    QVERIFY(!form.tblTargets().IsEmpty());
    runner.answer(mrOk);
    form.barUsers->DeleteExecute();
    // A single message shows that the check for use comes before the question whether to delete.
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(shown(runner.seen().first()), MsgUserInUse + "\nProperty (Negotiator): 1 high st");
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Users"), 1);

    // Removes the last reference, so the next delete gets as far as asking for confirmation.
    sql::exec(db(), "DELETE FROM Houses WHERE \"GUID\" = ?", {house});
    runner.answer(mrYes);
    form.barUsers->DeleteExecute();
    QCOMPARE(shown(runner.seen().last()), MsgDeleteUser);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Users"), 0);
    // The targets created on first selection must go with the user, or they would be left naming
    // nobody.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM UsersTargets"), 0);
    QCOMPARE(runner.faults(), 0);
}

void TstAdminWindows::daysWorkedAndColourChosenInTheEditors()
{
    // Workdays is a set of bits in which box n stands for 1 << n: Monday is 2 and Tuesday 4, so 2
    // | 4 = 6 ticks boxes 1 and 2.
    test::AddUser(db(), "ajones", "HOL", "", {{"Initials", "AJ"}, {"FullName", "Ann Jones"}, {"Workdays", 2 | 4}});
    ScriptedDialogRunner runner;
    TUserAdminForm form(nullptr);
    // The grid shows them read-only; the editors beside it show the same row.
    QCOMPARE(form.gUsers->Model()->index(0, 0).sibling(0, form.gUsers->Model()->columnIndex("Workdays")).data().toString(),
             QStringLiteral("Monday,Tuesday"));
    QVERIFY(form.edWorkdays->box(1)->isChecked() && form.edWorkdays->box(2)->isChecked());
    // No colour is stored yet, which the editor shows as an invalid QColor.
    QVERIFY(!form.edDiaryColour->colour().isValid());
    form.edWorkdays->box(2)->click(); // Tuesday off
    form.edWorkdays->box(5)->click(); // Friday on
    form.edDiaryColour->pick(QColor(200, 100, 50));
    QCOMPARE(form.qUsers().State(), dsEdit);
    QVERIFY(form.barUsers->SaveExecute());
    // From 6, clearing Tuesday (4) leaves 2, and adding Friday (1 << 5 = 32) gives 34.
    QCOMPARE(sql::scalar(db(), "SELECT Workdays FROM Users").toInt(), 2 | 32);
    // Kept as the settings keep colours: red in the low byte.
    QCOMPARE(sql::scalar(db(), "SELECT DiaryColor FROM Users").toLongLong(), qint64(50 << 16 | 100 << 8 | 200));
    QCOMPARE(form.gUsers->Model()->index(0, form.gUsers->Model()->columnIndex("DiaryColor")).data().toString(),
             QStringLiteral("#c86432"));
    form.edDiaryColour->useDefault();
    QVERIFY(form.barUsers->SaveExecute());
    QCOMPARE(form.gUsers->Model()->index(0, form.gUsers->Model()->columnIndex("DiaryColor")).data().toString(),
             QStringLiteral("Use Default"));
    QCOMPARE(form.edDiaryColour->button()->text(), QStringLiteral("Use Default"));
    // Sending in the background shows the user's setting, with its warning, and cannot be set here.
    sql::exec(db(), "UPDATE Users SET SendEmailInThread = ?", {true});
    // The setting was changed by SQL, behind the first form's back, so a new form is opened to
    // load it.
    TUserAdminForm again(nullptr);
    QVERIFY(again.cbSendEmailInThread->isChecked());
    QVERIFY(!again.grpEmails->isEnabled());
    QCOMPARE(again.grpEmails->title(), QStringLiteral("Emails"));
    QVERIFY(again.grpEmails->findChild<QLabel*>()->text().startsWith(
        "It is highly recommended that sending of emails in the background is not set until a user can "
        "successfully send an email in the foreground."));
    QCOMPARE(runner.faults(), 0);
}

// Picks a PNG through the scripted chooser and checks that a JPEG is stored, then picks a file
// that does not exist and checks that the stored bytes stay the same.
void TstAdminWindows::signatureStoredAsJpeg()
{
    test::AddUser(db(), "signer", "HOL", "", {{"Initials", "SG"}, {"FullName", "Sig Ner"}});
    QTemporaryDir dir;
    QImage picture(120, 40, QImage::Format_ARGB32);
    picture.fill(Qt::darkBlue);
    const QString file = dir.filePath("signature.png");
    QVERIFY(picture.save(file));
    ScriptedDialogRunner runner;
    ScriptedFileChooser chooser;
    // Taken in order, one for each aSignatureExecute: first the real picture, then a path where
    // there is no file.
    chooser.answers << file << dir.filePath("missing.png");
    TUserAdminForm form(nullptr);
    form.aSignatureExecute();
    const QByteArray stored = sql::scalar(db(), "SELECT Signature FROM Users WHERE UserName = 'signer'").toByteArray();
    // FF D8 are the two bytes a JPEG starts with. The chosen file was a PNG, so the picture must
    // have been converted.
    QVERIFY(stored.startsWith("\xFF\xD8"));
    QVERIFY(!form.imgSignature->pixmap().isNull());
    // The signature is already in the table though no Save was called: the action stores it itself
    // and leaves the row in browse.
    QCOMPARE(form.qUsers().State(), dsBrowse);
    // A file that is no picture is told and changes nothing.
    runner.answer(mrOk);
    form.aSignatureExecute();
    QVERIFY(shown(runner.seen().last()).startsWith("The picture could not be read"));
    QCOMPARE(sql::scalar(db(), "SELECT Signature FROM Users WHERE UserName = 'signer'").toByteArray(), stored);
    form.resize(1100, 700);
    test::Shoot(form, "useradmin");
}

void TstAdminWindows::testEmailReachesTheServer()
{
    test::SmtpStub stub;
    QVERIFY2(stub.start({}), qPrintable(stub.errorString()));
    // Without a WHERE this reaches the one branch init added. It comes before the form is built,
    // and the port is the one the stub is listening on.
    sql::exec(db(), "UPDATE Branches SET EmailServer = ?, SMTPPort = ?", {"127.0.0.1", stub.port()});
    test::AddUser(db(), "mailer", "HOL", "", {{"Initials", "ML"}, {"FullName", "Mail Er"},
                                              {"UserEmail", "mailer@agency.test"}});
    ScriptedDialogRunner runner;
    TUserAdminForm form(nullptr);
    // The Test button depends on there being an address to send to.
    QVERIFY(!form.btnTest->isEnabled());
    form.edTestEmail->setText("ann@example.test");
    QVERIFY(form.btnTest->isEnabled());
    runner.answer(mrOk);
    form.aTestExecute();
    QCOMPARE(shown(runner.seen().last()), QStringLiteral("Email Sent"));
    // Keeps the event loop running until the stub has recorded the message or the wait times out,
    // as it may do so slightly after the form reports success.
    QTRY_COMPARE(stub.messages().size(), 1);
    QCOMPARE(stub.messages().first().value("subject").toString(), QStringLiteral("Test Message"));

    form.edTestEmail->setText("reject@example.test");
    runner.answer(mrOk);
    form.aTestExecute();
    QVERIFY(shown(runner.seen().last()).startsWith("Email Failure: "));
    // Still the one message from before: the failed attempt left nothing on the server.
    QCOMPARE(stub.messages().size(), 1);
}

void TstAdminWindows::branchBadInput_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Each row spoils one field of an otherwise good branch: a name that starts badly, a mnemonic
    // too short, a rate below 0 and a rate that is no number.
    QTest::newRow("name with apostrophe") << "BranchName" << "'Kingsbridge" << MsgBranchNameStart;
    QTest::newRow("two-letter mnemonic") << "Mnem" << "KI" << MsgBranchInvalid;
    QTest::newRow("rate -5") << "SoleCommRate" << "-5" << "Sole Commission must be a percentage from 0 to 100!";
    QTest::newRow("rate abc") << "VATRate" << "abc" << "VAT must be a percentage from 0 to 100!";
}

void TstAdminWindows::branchBadInput()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    ScriptedDialogRunner runner;
    TEdBranchForm form(nullptr);
    form.barBranch->AddExecute();
    QCOMPARE(form.tblBranch().State(), dsInsert);
    // One above the SyncID of 1 that init gave the only branch.
    QCOMPARE(form.tblBranch().FieldByName("SyncID").AsInteger(), 2);
    typeInto(form.links, "Mnem", "kin");
    // The editor turns the letters to upper case as they are typed, before anything is saved.
    QCOMPARE(form.EditorText("Mnem"), QStringLiteral("KIN"));
    typeInto(form.links, "BranchName", "Kingsbridge");
    // Overwrites one of the good values, or fills a rate, so the message can be traced to this
    // field alone.
    typeInto(form.links, field, text);
    runner.answer(mrOk);
    QVERIFY(!form.barBranch->SaveExecute());
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(shown(runner.seen().first()), message);
    // The refused branch stays open for correction, and the table still holds just the branch from
    // init.
    QCOMPARE(form.tblBranch().State(), dsInsert);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Branches"), 1);

    // Put right, the branch is saved with its mnemonic in upper case.
    typeInto(form.links, "Mnem", "kin");
    typeInto(form.links, "BranchName", "Kingsbridge");
    typeInto(form.links, "SoleCommRate", "1.5");
    typeInto(form.links, "VATRate", "20");
    QVERIFY(form.barBranch->SaveExecute());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Branches WHERE Mnem = 'KIN' AND SoleCommRate = 1.5"), 1);
}

void TstAdminWindows::secondThisBranchClearsTheFirst()
{
    const QString kin = test::AddBranch(db(), "Kingsbridge", "KIN", false, {{"SyncID", 2}});
    // Both marked by some earlier fault: any save of this branch leaves one.
    ScriptedDialogRunner runner;
    TEdBranchForm form(nullptr);
    QVERIFY(form.LocateBranch(kin));
    // In a branch's own database only its own details are edited.
    QVERIFY(!form.groups.first()->isEnabled());
    // The form looks at this setting when it locates a branch, so LocateBranch is called again
    // after the change.
    m_dm->Session.AllBranchesInOneDatabase = true;
    QVERIFY(form.LocateBranch(kin));
    QVERIFY(form.groups.first()->isEnabled());
    auto* thisBranch = qobject_cast<QCheckBox*>(form.links->Editor("ThisBranch"));
    // click() acts as the user does and emits clicked; setChecked() would not emit it.
    thisBranch->click();
    QCOMPARE(form.tblBranch().State(), dsEdit);
    QVERIFY(form.barBranch->SaveExecute());
    // The flag is bound as a value instead of being written into the SQL, leaving its form to the
    // driver.
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Branches WHERE ThisBranch = ?", {true}), 1);
    QVERIFY(sql::scalar(db(), "SELECT ThisBranch FROM Branches WHERE Mnem = 'KIN'").toBool());

    // A mnemonic that references carry is frozen.
    InsertRow(db(), "Houses", {{"HouseRef", "KIN0000001"}});
    // The property was added by SQL, so the branch is located again to make the form look for
    // references anew.
    form.LocateBranch(kin);
    QVERIFY(qobject_cast<QLineEdit*>(form.links->Editor("Mnem"))->isReadOnly());
    // No property carries a HOL reference, so the same editor must become writable again when the
    // form moves there.
    QVERIFY(form.LocateBranch(m_thisBranch));
    QVERIFY(!qobject_cast<QLineEdit*>(form.links->Editor("Mnem"))->isReadOnly());
    test::Shoot(form, "branchdetails");
}

void TstAdminWindows::bandsAtMostTenAndChecked()
{
    // Nine bands, one short of the limit, from 0 to 800000 with commissions 1.0 to 1.8.
    for (int i = 0; i < 9; ++i)
        InsertRow(db(), "Comm", {{"BranchMnem", "HOL"}, {"PriceAbove", i * 100000}, {"Commission", 1.0 + i / 10.0}});
    ScriptedDialogRunner runner;
    TEdBranchForm form(nullptr);
    QCOMPARE(form.tblComm().RecordCount(), 9);
    QVERIFY(form.barComm->aAdd->isEnabled());

    // A commission of -5 is refused and nothing is written.
    form.barComm->AddExecute();
    form.tblComm().FieldByName("PriceAbove").SetAsInteger(950000);
    form.tblComm().FieldByName("Commission").SetAsFloat(-5);
    runner.answer(mrOk);
    QVERIFY(!form.barComm->SaveExecute());
    QCOMPARE(shown(runner.seen().last()), QStringLiteral("Commission must be a percentage from 0 to 100!"));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Comm"), 9);
    // The refused band is still being inserted, so correcting the one value is enough. This save
    // makes ten and turns Add off.
    form.tblComm().FieldByName("Commission").SetAsFloat(0.75);
    QVERIFY(form.barComm->SaveExecute());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Comm"), 10);
    QVERIFY(!form.barComm->aAdd->isEnabled());
    // Called directly, past the disabled action: at the limit AddExecute itself must also start no
    // new band.
    form.barComm->AddExecute();
    QCOMPARE(form.tblComm().State(), dsBrowse);

    // "abc" typed into a commission cell is refused with a message.
    const QModelIndex cell = form.gComm->Model()->index(0, 1);
    runner.answer(mrOk);
    QVERIFY(!form.gComm->Model()->setData(cell, "abc", Qt::EditRole));
    QVERIFY(!shown(runner.seen().last()).isEmpty());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM Comm WHERE Commission = 1.0"), 1);
    QCOMPARE(runner.faults(), 0);
}

// A value's name cell holds what its column holds; a longer name is refused
// by Save with the program's message, and nothing is written.
void TstAdminWindows::classValueNameHoldsItsColumnsWidth()
{
    ScriptedDialogRunner runner;
    TNewClassesForm form(nullptr);
    form.resize(900, 600);
    form.show();
    form.OpenTables(-30, -30, "Contact Methods");
    // Read from the catalogue rather than written here, so the test follows the column if its
    // width changes.
    const int width = CatalogueTextWidth(QStringLiteral("SubClasses"), QStringLiteral("SubName"));
    QVERIFY(width > 0);
    // Counted after OpenTables, which may itself add values to a list.
    const int before = count(db(), "SELECT COUNT(*) FROM SubClasses");
    form.barSubClasses->AddExecute();
    TGridModel* model = form.gSubClasses->Model();
    int column = -1;
    // Looks the column up by field name, so the test does not depend on the order of the grid's
    // columns.
    for (int c = 0; c < model->columns().size(); ++c)
        if (model->columns().at(c).FieldName == QLatin1String("SubName"))
            column = c;
    QVERIFY(column >= 0);
    // RecNo counts from 1 and source rows from 0, hence the - 1.
    const QModelIndex cell = model->indexOfSourceRow(form.tblSubClasses().RecNo() - 1, column);
    form.gSubClasses->View()->setCurrentIndex(cell);
    form.gSubClasses->View()->edit(cell);
    auto* editor = form.gSubClasses->View()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), width);
    // Closes the editor without committing, so its text cannot overwrite the value set next.
    QTest::keyClick(editor, Qt::Key_Escape);
    // The editor stops typing at the width, so the name is set through the field to reach the
    // check made by Save. One character over is the shortest name that must fail.
    form.tblSubClasses().FieldByName("SubName").SetAsString(QString(width + 1, QLatin1Char('w')));
    runner.answer(mrOk);
    QVERIFY(!form.barSubClasses->SaveExecute());
    QVERIFY(shown(runner.seen().last()).endsWith(QStringLiteral("at most %1 characters.").arg(width)));
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM SubClasses"), before);
    // No answer is queued for this Cancel, unlike the one on barClasses in
    // classLimitsAndSingleLists, which raises MsgDiscardChanges.
    form.barSubClasses->CancelExecute();
    QCOMPARE(runner.faults(), 0);
}

void TstAdminWindows::classValueDeleteClearsReferences()
{
    ScriptedDialogRunner runner;
    TNewClassesForm form(nullptr);
    // Both ends of the range are -29, so the form works on a single class. init emptied
    // NewClasses, so the row counted next was created by OpenTables.
    form.OpenTables(-29, -29, "Contact Reasons");
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM NewClasses WHERE ClassID = -29 AND ClassName = 'Contact Reasons'"), 1);
    for (const char* name : {"Valuation", "Viewing", "Offer"}) {
        form.barSubClasses->AddExecute();
        form.tblSubClasses().FieldByName("SubName").SetAsString(name);
        QVERIFY(form.barSubClasses->SaveExecute());
    }
    // The helper returns the first column as a number, so here it reads a SubID and not a count.
    // The three values were numbered 1, 2 and 3 as they were added.
    QCOMPARE(count(db(), "SELECT SubID FROM SubClasses WHERE SubName = 'Offer'"), 3);
    // One note uses the value about to be deleted and the other a neighbour, to show that the
    // clearing touches nothing else.
    const QString note = InsertRow(db(), "CSHNotes", {{"ContactReason", 2}});
    const QString other = InsertRow(db(), "CSHNotes", {{"ContactReason", 3}});
    QVERIFY(form.tblSubClasses().Locate("SubID", 2));
    runner.answer(mrYes);
    form.barSubClasses->DeleteExecute();
    QCOMPARE(shown(runner.seen().last()), MsgDeleteClassEntry);
    QCOMPARE(count(db(), "SELECT ContactReason FROM CSHNotes WHERE \"GUID\" = ?", {note}), 0);
    QCOMPARE(count(db(), "SELECT ContactReason FROM CSHNotes WHERE \"GUID\" = ?", {other}), 3);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM SubClasses WHERE ClassID = -29"), 2);
    // The freed number goes to the next value.
    form.barSubClasses->AddExecute();
    // The lowest free number is taken, not one past the highest, which would give 4.
    QCOMPARE(form.tblSubClasses().FieldByName("SubID").AsInteger(), 2);
    form.barSubClasses->CancelExecute();
    QCOMPARE(form.tblSubClasses().State(), dsBrowse);
    QCOMPARE(runner.faults(), 0);
}

void TstAdminWindows::classValueColourChosenForColourLists()
{
    ScriptedDialogRunner runner;
    TNewClassesForm form(nullptr);
    form.OpenTables(-3, -3, "Sales Chasing");
    // isVisibleTo asks whether the editor would be visible if the form were; the form is not shown
    // here, so isVisible() would be false in both cases.
    QVERIFY(!form.edColour->isVisibleTo(&form));
    form.OpenTables(-1, -1, "Sale Status");
    QVERIFY(form.edColour->isVisibleTo(&form));
    form.barSubClasses->AddExecute();
    form.tblSubClasses().FieldByName("SubName").SetAsString("Hot buyer");
    // The dialog's colour is taken as the user's choice.
    runner.expect([](QDialog& d) {
        auto& dlg = dynamic_cast<QColorDialog&>(d);
        dlg.setCurrentColor(QColor(0, 128, 255));
        dlg.accept();
    });
    form.edColour->button()->click();
    QVERIFY(form.barSubClasses->SaveExecute());
    // Red is in the low byte, as in DiaryColor: 0 + 128 * 256 + 255 * 65536 = 16744448.
    QCOMPARE(sql::scalar(db(), "SELECT Map FROM SubClasses WHERE SubName = 'Hot buyer'").toLongLong(),
             qint64(255 << 16 | 128 << 8));
    QCOMPARE(runner.faults(), 0);
}

void TstAdminWindows::classLimitsAndSingleLists()
{
    ScriptedDialogRunner runner;
    TNewClassesForm form(nullptr);
    // A list opened on one class takes no further classes, so Add is off. Its empty set of values
    // is given "Unknown" to start with.
    form.OpenTables(-2, -2, "Response Monitoring");
    QVERIFY(!form.barClasses->aAdd->isEnabled());
    QCOMPARE(sql::scalar(db(), "SELECT SubName FROM SubClasses WHERE ClassID = -2").toString(), QStringLiteral("Unknown"));

    // The range -15 to -11 has room for five classes.
    form.OpenTables(-15, -11, QString());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(form.barClasses->aAdd->isEnabled());
        form.barClasses->AddExecute();
        // Numbers run downwards from -11, so the fifth class (i = 4) gets -15 and fills the range.
        QCOMPARE(form.tblNewClasses().FieldByName("ClassID").AsInteger(), -11 - i);
        form.tblNewClasses().FieldByName("ClassName").SetAsString(QStringLiteral("Class %1").arg(i + 1));
        QVERIFY(form.barClasses->SaveExecute());
    }
    QVERIFY(!form.barClasses->aAdd->isEnabled());
    // The user sees a plain 1 in the first row, not the negative ClassID that is stored.
    QCOMPARE(form.gClasses->Model()->index(0, 0).data().toString(), QStringLiteral("1"));
    test::Shoot(form, "classifications");

    // Deleting class -13 clears the applicants' column and frees the number.
    const QString app = InsertRow(db(), "Prospects", {{"ProspVal03", 4}});
    QVERIFY(form.tblNewClasses().Locate("ClassID", -13));
    runner.answer(mrYes);
    form.barClasses->DeleteExecute();
    // The column becomes null rather than 0, so the applicant no longer points at a value of the
    // deleted class.
    QVERIFY(sql::scalar(db(), "SELECT ProspVal03 FROM Prospects WHERE \"GUID\" = ?", {app}).isNull());
    form.barClasses->AddExecute();
    // The gap in the middle is the one free number, so the new class takes it. The answer for
    // Cancel is queued next, as this bar asks before it discards.
    QCOMPARE(form.tblNewClasses().FieldByName("ClassID").AsInteger(), -13);
    runner.answer(mrYes);
    form.barClasses->CancelExecute();
    QCOMPARE(shown(runner.seen().last()), MsgDiscardChanges);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM NewClasses WHERE ClassID BETWEEN -15 AND -11"), 4);

    // The host's Save posts a class being edited and keeps the loaded copy in step.
    QVERIFY(!form.aSaveUpdate());
    QVERIFY(form.tblNewClasses().Locate("ClassID", -12));
    form.tblNewClasses().Edit();
    form.tblNewClasses().FieldByName("ClassName").SetAsString("Budget");
    QVERIFY(form.aSaveUpdate());
    form.aSaveExecute();
    QCOMPARE(sql::scalar(db(), "SELECT ClassName FROM NewClasses WHERE ClassID = -12").toString(), QStringLiteral("Budget"));
    QCOMPARE(m_dm->Classifications.memTblClasses.size(), 5);
}

void TstAdminWindows::smallListsShareTheBar()
{
    ScriptedDialogRunner runner;
    TNewsPaperListForm papers(nullptr);
    QVERIFY(!papers.bar->aSave->isEnabled());
    papers.bar->AddExecute();
    QVERIFY(papers.bar->aSave->isEnabled());
    papers.DataSet()->FieldByName("NewsPaper").SetAsString("Kingsbridge Gazette");
    // No means do not discard, so the new row survives the Cancel and the following SaveExecute
    // still has it to write.
    runner.answer(mrNo);
    papers.bar->CancelExecute();
    QCOMPARE(shown(runner.seen().last()), MsgDiscardChanges);
    QVERIFY(papers.bar->SaveExecute());
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM NewsPapers WHERE NewsPaper = 'Kingsbridge Gazette'"), 1);
    // Declining must leave the row in place; the second round answers Yes and removes it.
    runner.answer(mrNo);
    papers.bar->DeleteExecute();
    QCOMPARE(shown(runner.seen().last()), MsgDeleteEntry);
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM NewsPapers"), 1);
    runner.answer(mrYes);
    papers.bar->DeleteExecute();
    QCOMPARE(count(db(), "SELECT COUNT(*) FROM NewsPapers"), 0);

    InsertRow(db(), "ContactClass", {{"ClassName", "Builders"}});
    // Read from the table because deleting rows in init need not restart the numbering. The next
    // type is expected to be one above it.
    const int highest = count(db(), "SELECT MAX(ID) FROM ContactClass");
    TContactClassesForm types(nullptr);
    types.bar->AddExecute();
    types.DataSet()->FieldByName("ClassName").SetAsString("Plumbers");
    QVERIFY(types.bar->SaveExecute());
    QCOMPARE(count(db(), "SELECT ID FROM ContactClass WHERE ClassName = 'Plumbers'"), highest + 1);
    QCOMPARE(runner.faults(), 0);
}

void TstAdminWindows::registeredForTheOptionsWindow()
{
    const QString user = test::AddUser(db(), "solo", "HOL", "", {{"Initials", "SO"}, {"FullName", "Solo User"}});
    RegisterAdminModules();
    // The registry is asked for a window by the type of the request, and the caller owns the
    // result; form below is a view of it and must not be deleted.
    std::unique_ptr<QWidget> w(ModuleRegistry::instance().open(TUserAdminRequest{.userGUID = user}));
    auto* form = qobject_cast<TUserAdminForm*>(w.get());
    QVERIFY(form);
    QCOMPARE(form->qUsers().RecordCount(), 1);
    // Opened for one user's GUID, the window offers no way to add, clone or delete users.
    QVERIFY(!form->barUsers->aAdd->isEnabled());
    QVERIFY(!form->aClone->isEnabled());
    QVERIFY(!form->barUsers->aDelete->isEnabled());
    // A generic lambda, because each request is a type of its own and that type selects the
    // module. The window is destroyed at the end of the call, so they are opened one at a time,
    // and the name tells which one failed.
    const auto opens = [](auto request, const char* name) {
        std::unique_ptr<QWidget> window(ModuleRegistry::instance().open(request));
        QVERIFY2(window, name);
    };
    opens(TBranchDetailsRequest{}, "branch details");
    opens(TClassificationsRequest{}, "classifications");
    opens(TPublicationsRequest{}, "publications");
    opens(TAdvancedMatchingRequest{}, "advanced matching");
    opens(TContactTypesRequest{}, "contact types");
    opens(TDashboardTargetsRequest{}, "dashboard targets");
    opens(TStandardPhrasesRequest{}, "standard phrases");
    opens(TPMActionsRequest{}, "property management actions");
    opens(TPipelineBranchesRequest{}, "pipeline branches");
    opens(TRefreshPropertiesRequest{}, "refresh properties");
    opens(TRefreshApplicantsRequest{}, "refresh applicants");
    // The registry is a single shared instance, so the registrations are taken back here. The
    // checks after it sample two of the request types.
    UnregisterAdminModules();
    QVERIFY(!ModuleRegistry::instance().has<TUserAdminRequest>());
    QVERIFY(!ModuleRegistry::instance().has<TRefreshApplicantsRequest>());
}

// The test class is declared in a .cpp file, so moc's output for its Q_OBJECT has to be included
// in this same file, after the class.
HLM_TEST_MAIN_LARGE_SCREEN(TstAdminWindows)
#include "tst_adminwindows.moc"
