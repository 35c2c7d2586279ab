/*
 * Checks a client's letter history window against a full database, a local SMTP stub and a fixed
 * clock. Before each test and data row, init empties the letter tables and seeds one client with a
 * sent e-mail carrying two attachments and a draft carrying one, so the cases start from the same
 * two letters. The tests focus a letter in the form, run an action and then look at the form, the
 * database or both. setup() supplies the hooks that let the mail editor and the text gateway run
 * without a user; other dialogs are answered by a script queued before the action.
 */
#include "letters/CustLetterFrm.h"
#include "letters/CustLetters.h"
#include "letters/MailEditorFrm.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "platform/system/Clock.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "shell/data/DataModule.h"
#include "shell/data/HWFiles.h"
#include "Shots.h"
#include "ShellFixture.h"
#include "SmtpStub.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QDoubleSpinBox>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {
// The fixed clock stands at this day, later than both seeded letters (1 May and 1 June), so a date
// set by an action can be told from a stored one.
const QDate Today(2026, 6, 15);
}

class TstCustLetter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void contactsAndListing();
    void edgeCases_data();
    void edgeCases();
    void saveAndDelete();
    void rightClickEditsALink();
    void pageLayoutKeepsTheLetter();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return sql::scalar(db(), sql, params); }
    QString addLetter(int method, bool draft, const QDate& date, const QString& desc, const QStringList& atts = {});
    TCustLetterSetup setup();

    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<THWDataModule> m_dm;
    // One stub serves the whole run and its messages pile up, so a test counts from the number it
    // finds at its start.
    test::SmtpStub m_stub;
    QString m_user, m_client, m_sentEmail, m_draft;
};

void TstCustLetter::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
    QVERIFY2(m_stub.start({}), qPrintable(m_stub.errorString()));
}

void TstCustLetter::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// Stores a letter for the current client with its attachments and returns the letter's key.
// HasAtts follows from the list, so the flag and the attachment rows agree. With plan.pdf and
// notes.txt it writes one letter and two attachment rows, the first holding the text "bytes of
// plan.pdf". The client and user must exist before the call, as their keys go into the row.
QString TstCustLetter::addLetter(int method, bool draft, const QDate& date, const QString& desc, const QStringList& atts)
{
    const QString g = InsertRow(db(), QStringLiteral("CustomerLetters"),
                                {{"ClientGUID", m_client}, {"Method", method}, {"Draft", draft}, {"Date", date},
                                 {"Desc", desc}, {"HasAtts", !atts.isEmpty()}, {"ResourceID", m_user},
                                 {"Letter", QStringLiteral("<p>%1 body \u00A3100</p>").arg(desc).toUtf8()}});
    for (const QString& a : atts)
        InsertRow(db(), QStringLiteral("CustomerLettersAtt"),
                  {{"LetterGUID", g}, {"Filename", a}, {"Attachment", QByteArray("bytes of ") + a.toUtf8()}});
    return g;
}

// Runs before each test function and each row of edgeCases. The order counts: the branch and user
// come before the log-in that uses them, and the client before the telephones and letters that
// carry its key.
void TstCustLetter::init()
{
    for (const char* t : {"Events", "CustomerLetters", "CustomerLettersAtt", "Clients", "Branches", "Telephones"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true,
                    {{"EmailServer", "127.0.0.1"}, {"SMTPPort", m_stub.port()}, {"BranchEmail", "central@agency.test"}});
    m_user = test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), QString());
    m_clock = std::make_unique<FixedClock>(QDateTime(Today, QTime(11, 30)));
    m_dm = test::LoggedInDataModule(*m_tdb, m_user, QStringLiteral("JQP"));
    QVERIFY(m_dm);
    m_dm->Session.UserGUID = m_user;
    m_client = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Client"}, {"FirstNames", "Carla"}});
    // Two entries of type 4 are stored and the one marked default comes second, so a lookup that
    // takes the first row it meets gives the wrong address.
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", m_client}, {"DeviceType", 4}, {"Address", "old@home.test"}});
    InsertRow(db(), QStringLiteral("Telephones"),
              {{"ClientGUID", m_client}, {"DeviceType", 4}, {"Address", "carla@home.test"}, {"Default", true}});
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", m_client}, {"DeviceType", 2}, {"Address", "07700 900123"}});
    m_sentEmail = addLetter(2, false, QDate(2026, 5, 1), QStringLiteral("Viewing times"), {"plan.pdf", "notes.txt"});
    // The attachment's name climbs two folders up. The e-mail case uses it to see that no file
    // lands outside the temporary folder.
    m_draft = addLetter(1, true, QDate(2026, 6, 1), QStringLiteral("Offer letter"), {"../../x.sh"});
}

void TstCustLetter::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

// Makes the hooks handed to each form. The real mail editor is shown and told to send at once, and
// its result is returned as if a user had closed it; a text message counts as sent without leaving
// the program. TextGatewaySet is on, so a missing gateway is never why the text action is off.
TCustLetterSetup TstCustLetter::setup()
{
    TCustLetterSetup s;
    s.RunMailEditor = [](TMailEditorForm& editor) {
        editor.show();
        editor.aSendExecute();
        return editor.result();
    };
    s.SendText = [](QWidget*, const QString&, const QString&) { return true; };
    s.TextGatewaySet = true;
    return s;
}

void TstCustLetter::contactsAndListing()
{
    // The default entry wins over the earlier one of the same type. Type 2 has one entry without
    // the default mark and is still found; type 3 has none and gives an empty string.
    QCOMPARE(ClientContact(db(), m_client, 4), QStringLiteral("carla@home.test"));
    QCOMPARE(ClientContact(db(), m_client, 2), QStringLiteral("07700 900123"));
    QCOMPARE(ClientContact(db(), m_client, 3), QString());
    // Another client's items never show.
    const QString other = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", "Other"}});
    InsertRow(db(), QStringLiteral("CustomerLetters"), {{"ClientGUID", other}, {"Method", 1}, {"Desc", "Not hers"}});

    TCustLetterForm form(nullptr, m_client, QString(), QStringLiteral("Carla Client"), false, QString(), QString(), setup());
    QCOMPARE(form.windowTitle(), QStringLiteral("Carla Client"));
    QCOMPARE(form.Rows().size(), 2);
    // Top-level items of the grid are the groups, sent before draft, and the letters hang below
    // them. The form opens on the sent item although the draft is newer.
    QCOMPARE(form.cxGrid1->topLevelItem(0)->text(0), QStringLiteral("Sent"));
    QCOMPARE(form.cxGrid1->topLevelItem(1)->text(0), QStringLiteral("Draft"));
    QCOMPARE(form.Focused()->GUID, m_sentEmail);
    QCOMPARE(form.gDocs->count(), 2);
    // A sent item is read-only; a draft can be finished.
    QVERIFY(form.StandardLetter->isReadOnly());
    QVERIFY(form.FocusLetter(m_draft));
    QVERIFY(!form.StandardLetter->isReadOnly());
    QVERIFY(form.aAttach->isEnabled());
    QVERIFY(!form.aDuplicate->isEnabled());
    QVERIFY(form.aText->isEnabled());

    form.resize(1024, 700);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(test::SaveShot(form.grab().toImage(), QStringLiteral("letters/letter-history")));

    // Without an e-mail entry "Email" stays off; without a mobile, "Text".
    sql::exec(db(), QStringLiteral("DELETE FROM Telephones"));
    // A new form is made after the delete, so its contact details are looked up afresh. The letter
    // is the same draft for which the text action was on above.
    TCustLetterForm bare(nullptr, m_client, QString(), QString(), false, QString(), QString(), setup());
    QVERIFY(bare.FocusLetter(m_draft));
    QVERIFY(!bare.aEmail->isEnabled());
    QVERIFY(!bare.aText->isEnabled());
    QVERIFY(bare.aPrint->isEnabled());
}

// Each value picks a branch in edgeCases. The two e-mail rows share one through their common
// beginning, the two print rows share another; a new row needs a branch of its own, since an
// unknown value runs through without a check.
void TstCustLetter::edgeCases_data()
{
    QTest::addColumn<QString>("kase");
    QTest::newRow("archived record") << "archived";
    QTest::newRow("e-mailed draft") << "emailed draft";
    QTest::newRow("e-mailed sent item") << "emailed sent";
    QTest::newRow("final print") << "final";
    QTest::newRow("draft print") << "draft print";
    QTest::newRow("duplicate with two attachments") << "duplicate";
    QTest::newRow("e-mail margins") << "margins";
    QTest::newRow("texted draft") << "text";
}

void TstCustLetter::edgeCases()
{
    QFETCH(QString, kase);
    const bool archived = kase == QLatin1String("archived");
    TCustLetterForm form(nullptr, m_client, QString(), QString(), archived, QString(), QString(), setup());
    if (archived) {
        // The draft is the telling one here: in a live record it could be edited and given
        // attachments, while the sent item is read-only anyway. Deleting stays possible in an
        // archived record.
        for (const QString& g : {m_sentEmail, m_draft}) {
            QVERIFY(form.FocusLetter(g));
            for (QAction* a : {form.aPrint, form.aEmail, form.aText, form.aDuplicate, form.aAttach, form.aInsertHyperlink,
                               form.aInsertImage, form.aInsertPhrase})
                QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
            QVERIFY(form.btnDelete->isEnabled());
            QVERIFY(form.StandardLetter->isReadOnly());
        }
    } else if (kase.startsWith(QLatin1String("emailed"))) {
        const bool draft = kase == QLatin1String("emailed draft");
        const qsizetype before = m_stub.messages().size();
        QVERIFY(form.FocusLetter(draft ? m_draft : m_sentEmail));
        form.aEmailExecute();
        QCOMPARE(m_stub.messages().size(), before + 1);
        const QJsonObject mail = m_stub.messages().last();
        QStringList names;
        for (const QJsonValue& v : mail[QStringLiteral("parts")].toArray())
            if (v.toObject()[QStringLiteral("disposition")].toString() == QLatin1String("attachment"))
                names << v.toObject()[QStringLiteral("fileName")].toString();
        names.sort();
        QCOMPARE(names, draft ? QStringList{"x.sh"} : QStringList({"notes.txt", "plan.pdf"}));
        QCOMPARE(mail[QStringLiteral("addresses")].toObject()[QStringLiteral("To")].toArray().first().toArray()[1].toString(),
                 QStringLiteral("carla@home.test"));
        // The draft went, its attachments with it; the sent copy is filed.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters WHERE \"GUID\" = ?"), {m_draft}).toInt(), draft ? 0 : 1);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLettersAtt WHERE LetterGUID = ?"), {m_draft}).toInt(),
                 draft ? 0 : 1);
        // Sending a draft removes it and files a sent copy, so 2 - 1 + 1 leaves 2 letters. Sending
        // from a sent item keeps the original and adds a copy, which makes 3.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters")).toInt(), draft ? 2 : 3);
        QCOMPARE(form.Rows().size(), draft ? 2 : 3);
        if (draft) {
            QCOMPARE(value(QStringLiteral("SELECT Filename FROM CustomerLettersAtt a JOIN CustomerLetters l ON l.\"GUID\" = a.LetterGUID "
                                          "WHERE l.\"Desc\" = 'Offer letter'")).toString(),
                     QStringLiteral("x.sh"));
            // Nothing was written outside the temporary folder, and what was
            // written inside it went with the editor.
            QVERIFY(!QFile::exists(QDir(MyTempFolder()).filePath(QStringLiteral("../../x.sh"))));
            QVERIFY(!QFile::exists(QDir(MyTempFolder()).filePath(QStringLiteral("../x.sh"))));
            QCOMPARE(QDir(MyTempFolder()).entryList({QStringLiteral("Attachment*")}, QDir::Files).size(), 0);
        }
    } else if (kase == QLatin1String("final") || kase == QLatin1String("draft print")) {
        const bool final = kase == QLatin1String("final");
        QTemporaryDir dir;
        PdfPrinterRunner printer(dir.filePath(QStringLiteral("printed.pdf")));
        ScriptedDialogRunner answers;
        // The answer is queued first, because aPrintExecute asks for it before the print is done.
        answers.click(final ? QStringLiteral("Final") : QStringLiteral("Draft"));
        QVERIFY(form.FocusLetter(m_draft));
        form.aPrintExecute();
        QCOMPARE(printer.prints(), 1);
        QVERIFY(answers.seen().first().text.contains(QStringLiteral("Print as final or draft?")));
        // Final clears the draft mark and dates the letter today, 15 June; a draft print leaves
        // both the mark and 1 June as they were.
        QCOMPARE(value(QStringLiteral("SELECT Draft FROM CustomerLetters WHERE \"GUID\" = ?"), {m_draft}).toBool(), !final);
        QCOMPARE(value(QStringLiteral("SELECT \"Date\" FROM CustomerLetters WHERE \"GUID\" = ?"), {m_draft}).toDate(),
                 final ? Today : QDate(2026, 6, 1));
        QCOMPARE(form.Focused()->Draft, !final);
        QCOMPARE(form.cxGrid1->currentItem()->parent()->text(0), final ? QStringLiteral("Sent") : QStringLiteral("Draft"));
    } else if (kase == QLatin1String("duplicate")) {
        QVERIFY(form.FocusLetter(m_sentEmail));
        form.aDuplicateExecute();
        const TCustLetterRow* copy = form.Focused();
        QVERIFY(copy && copy->GUID != m_sentEmail);
        QVERIFY(copy->Draft);
        QCOMPARE(copy->Date, Today);
        QVERIFY(copy->HasAtts);
        QCOMPARE(copy->Desc, QStringLiteral("Viewing times"));
        QCOMPARE(copy->Method, 2);
        QCOMPARE(form.gDocs->count(), 2);
        // Attachments are copied and not moved: two for the copy, and two still with the original.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLettersAtt WHERE LetterGUID = ?"), {copy->GUID}).toInt(), 2);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLettersAtt WHERE LetterGUID = ?"), {m_sentEmail}).toInt(), 2);
        QCOMPARE(form.cxGrid1->currentItem()->parent()->text(0), QStringLiteral("Draft"));
        QCOMPARE(form.cxGrid1->currentItem()->icon(4).isNull(), false);
    } else if (kase == QLatin1String("margins")) {
        QVERIFY(form.FocusLetter(m_sentEmail));
        // Twips are 1440 to the inch. The sent item has method 2, e-mail, and shows half-inch
        // margins; the draft has method 1 and shows the full inch.
        QCOMPARE(form.StandardLetter->property("marginTwips").toInt(), 720);
        QVERIFY(form.FocusLetter(m_draft));
        QCOMPARE(form.StandardLetter->property("marginTwips").toInt(), 1440);
        LetterDocument letter;
        letter.page.marginTop = 2880;
        ApplyEmailMargins(letter);
        QCOMPARE(letter.page, (LetterPageSetup{11906, 16838, 720, 720, 720, 720}));
    } else if (kase == QLatin1String("text")) {
        QVERIFY(form.FocusLetter(m_draft));
        form.aTextExecute();
        // Texting turns the draft into a sent item in its own row, so the count stays at 2, unlike
        // the copy made by an e-mail. No event is written for it.
        QCOMPARE(value(QStringLiteral("SELECT Draft FROM CustomerLetters WHERE \"GUID\" = ?"), {m_draft}).toBool(), false);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters")).toInt(), 2);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Events")).toInt(), 0);
    }
}

void TstCustLetter::saveAndDelete()
{
    TCustLetterForm form(nullptr, m_client, QString(), QString(), false, QString(), QString(), setup());
    QVERIFY(form.FocusLetter(m_draft));
    form.StandardLetter->setPlainText(QStringLiteral("Edited draft"));
    QVERIFY(form.Editing());
    QVERIFY(form.btnSave->isEnabled());
    QVERIFY(form.aSaveExecute());
    QVERIFY(QString::fromUtf8(value(QStringLiteral("SELECT Letter FROM CustomerLetters WHERE \"GUID\" = ?"), {m_draft})
                                  .toByteArray())
                .contains(QStringLiteral("Edited draft")));
    // Someone else changed it meanwhile: nothing is written, the user is told.
    form.StandardLetter->setPlainText(QStringLiteral("Second edit"));
    // The row is changed behind the form's back, so what the form loaded no longer matches the
    // table when it tries to save.
    sql::exec(db(), QStringLiteral("UPDATE CustomerLetters SET \"Desc\" = 'Changed elsewhere' WHERE \"GUID\" = ?"), {m_draft});
    {
        ScriptedDialogRunner answers;
        answers.click(QStringLiteral("OK"));
        QVERIFY(!form.aSaveExecute());
        QCOMPARE(answers.seen().size(), 1);
    }
    QCOMPARE(value(QStringLiteral("SELECT \"Desc\" FROM CustomerLetters WHERE \"GUID\" = ?"), {m_draft}).toString(),
             QStringLiteral("Changed elsewhere"));

    ScriptedDialogRunner answers;
    // Answers are used in the order they are queued: the first delete is refused and both rows
    // stay, the second goes ahead and one row is left.
    answers.click(QStringLiteral("Don't Delete"));
    answers.click(QStringLiteral("Delete"));
    form.aDeleteExecute();
    QCOMPARE(form.Rows().size(), 2);
    form.aDeleteExecute();
    QCOMPARE(answers.seen().first().text.contains(QStringLiteral("Delete Letter?")), true);
    QCOMPARE(form.Rows().size(), 1);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLettersAtt WHERE LetterGUID = ?"), {m_draft}).toInt(), 0);
}

void TstCustLetter::rightClickEditsALink()
{
    sql::exec(db(), QStringLiteral("UPDATE CustomerLetters SET Letter = ? WHERE \"GUID\" = ?"),
              {QByteArray("<p>See <a href=\"https://old.test/\">our site</a> now</p>"), m_draft});
    TCustLetterForm form(nullptr, m_client, QString(), QString(), false, QString(), QString(), setup());
    form.resize(1024, 700);
    form.show();
    // The text needs its final layout before a character's place on screen can be worked out.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.FocusLetter(m_draft));
    QTextCursor c(form.StandardLetter->document());
    // The shown text is "See our site now", with the link from position 4 to 12, so 6 lies between
    // u and r. cursorRect and anchorAt both work in viewport coordinates, so the point can be
    // passed from one to the other as it is.
    c.setPosition(6); // inside "our site"
    const QPoint at = form.StandardLetter->cursorRect(c).center();
    QCOMPARE(form.StandardLetter->anchorAt(at), QStringLiteral("https://old.test/"));
    ScriptedDialogRunner answers;
    answers.expect([](QDialog& dlg) {
        dlg.findChild<QPlainTextEdit*>(QStringLiteral("Editor"))->setPlainText(QStringLiteral("https://new.test/"));
        dlg.accept();
    });
    // The event goes to the viewport, where a real right click arrives, with the same point in
    // viewport and global coordinates. sendEvent returns after it is handled, so the dialog has
    // been answered by the next line.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, form.StandardLetter->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(form.StandardLetter->viewport(), &click);
    QCOMPARE(answers.seen().size(), 1);
    QVERIFY(answers.seen().first().text.contains(QStringLiteral("Edit Hyperlink?")));
    QCOMPARE(form.StandardLetter->anchorAt(at), QStringLiteral("https://new.test/"));
    QVERIFY(form.Editing());
}

void TstCustLetter::pageLayoutKeepsTheLetter()
{
    LetterDocument stored = LetterDocument::fromHtml(QStringLiteral("<p>Dear Carla</p>"));
    stored.headerHtml = QStringLiteral("<p>LETTERHEAD</p>");
    sql::exec(db(), QStringLiteral("UPDATE CustomerLetters SET Letter = ? WHERE \"GUID\" = ?"), {stored.toUtf8(), m_draft});
    TCustLetterForm form(nullptr, m_client, QString(), QString(), false, QString(), QString(), setup());
    QVERIFY(form.FocusLetter(m_draft));
    QVERIFY(form.aPageLayout->isEnabled());
    ScriptedDialogRunner answers;
    answers.expect([](QDialog& dlg) {
        // Half an inch, which is saved as 0.5 * 1440 = 720 twips; the left margin is not touched
        // and stays at 1440.
        dlg.findChild<QDoubleSpinBox*>(QStringLiteral("Top"))->setValue(0.5);
        dlg.accept();
    });
    form.aPageLayoutExecute();
    QVERIFY(form.Editing());
    // The text is replaced after the layout change, so the save has to bring together the new
    // margin, the new text and the old header.
    form.StandardLetter->setPlainText(QStringLiteral("Dear Carla, edited"));
    QVERIFY(form.aSaveExecute());
    const LetterDocument saved = LetterDocument::fromUtf8(
        value(QStringLiteral("SELECT Letter FROM CustomerLetters WHERE \"GUID\" = ?"), {m_draft}).toByteArray());
    QCOMPARE(saved.page.marginTop, 720);
    QCOMPARE(saved.page.marginLeft, 1440);
    QVERIFY(saved.headerHtml.contains(QStringLiteral("LETTERHEAD")));
    QCOMPARE(saved.body().toPlainText(), QStringLiteral("Dear Carla, edited"));
    // A sent item's page cannot be changed.
    QVERIFY(form.FocusLetter(m_sentEmail));
    QVERIFY(!form.aPageLayout->isEnabled());
}

QTEST_MAIN(TstCustLetter)
#include "tst_custletter.moc"
