/*
 * Runs the match results window and the matches review window under Qt Test, on a fixture
 * database, with mail going to a local SMTP stub and modal dialogs answered by a script. Tests
 * seed their rows first and then construct a window, which reads them, and afterwards check what
 * the window reports, what the mail stub received and what the database holds. The database, the
 * stub and the temporary directory last for the whole run, so tests that inspect mail start from a
 * message count taken beforehand. Handlers for windows outside the one under test are put in the
 * module registry by the test that needs them and cleared after it.
 */
#include "applicants/api/ApplicantLookup.h"
#include "applicants/api/ApplicantWindows.h"
#include "applicants/api/MatchingModules.h"
#include "applicants/matching/AppMatchTickFrm.h"
#include "applicants/matching/ApplicantMatchFrm.h"
#include "applicants/matching/MatchesReviewFrm.h"
#include "letters/api/LetterWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "platform/widgets/Ribbon.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/db/SqlDataset.h"
#include "shell/data/HWFiles.h"
#include "shell/data/ReviewDates.h"
#include "MatchFixture.h"
#include "Shots.h"
#include "SmtpStub.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// The copy-a-note dialog as the test answers it: the property it offers first.
class CopyAnswer : public QDialog, public IDatedNoteCopyDialog {
public:
    // The request is kept by value because the three answers below are asked for after the handler
    // that built the dialog has returned.
    explicit CopyAnswer(const TDatedNoteCopyRequest& r) : request(r) {}
    TDatedNoteCopyRequest request;
    QString ChosenGUID() const override { return request.preselectGUID; }
    // This text turns up again in the "Dated note copied to" message that matchesReviewNotes looks
    // for, so the two must change together.
    QString ChosenText() const override { return QStringLiteral("1 High Street"); }
    // The suffix lets the test tell that the dialog's text was stored and not the original note.
    QString NoteText() const override { return request.note + QStringLiteral(" (copied)"); }
};

} // namespace

// The results window's letter sent to its rows, its report, its inclusions
// dialog and hand-added applicants; the matches review window.
class tst_MatchMailFrm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { f.dropDatabase(); }
    void init();
    void cleanup();

    void emailRunOf200AgainstTheMailServer();
    void letterAsPdfAndTempFilesRemoved();
    void stopBetweenRows();
    void oneApplicantSelectedTicksAllItsRows();
    void textsAndPrintsAreFiled();
    void reportPdfs_data();
    void reportPdfs();
    void inclusionsDialog();
    void applicantsAddedByHand();
    void matchesReviewWindow();
    void matchesReviewNotes();

private:
    QString pdfText(const QString& file);
    QByteArray smallPdf(const QString& text);
    // Adds a letter for the results window to use. Callers insert it before they construct the
    // window and choose no letter afterwards. The HTML is stored as UTF-8 bytes; mode 0 serves the
    // e-mail tests and mode 4 the one that sends texts.
    QString letter(const QString& html, int mode = 0)
    {
        return InsertRow(f.db(), QStringLiteral("StandardLetters"),
                         {{"Desc", "New Property"}, {"CustomerType", "B"}, {"Letter", html.toUtf8()}, {"LetterMode", mode}});
    }
    // One property, applicants App001.. buying up to 300,000, each with an e-mail address and a mobile.
    TMatchArgs agency(int applicants, const QString& rejected = {});
    MatchFixture f;
    // Started once in initTestCase and shared by the tests, so a test must not assume that its
    // message list is empty.
    SmtpStub m_stub;
    // Holds the PDFs the tests write and read back, and is removed with its contents when the test
    // object goes. File names are reused, so a later test overwrites an earlier one's file.
    QTemporaryDir m_dir;
};

void tst_MatchMailFrm::initTestCase()
{
    f.createDatabase();
    // A failure here makes Qt Test skip the test functions, so none of them runs without a mail
    // server.
    QVERIFY2(m_stub.start({}), qPrintable(m_stub.errorString()));
}

void tst_MatchMailFrm::init()
{
    f.start();
    // A table name cannot be bound as an SQL parameter, so it is put into the statement text. The
    // names are constants from this list.
    for (const char* t : {"CustomerLetters", "CustomerLettersAtt", "StoredDocs", "Users"})
        sql::exec(f.db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    // There is no WHERE, so whichever branch a window works for sends to the stub. The port is
    // asked of the stub, which must therefore be running already.
    sql::exec(f.db(), QStringLiteral("UPDATE Branches SET EmailServer = ?, SMTPPort = ?, BranchEmail = ?"),
              {QStringLiteral("127.0.0.1"), m_stub.port(), QStringLiteral("central@agency.test")});
    // The branch e-mail is also held in memory, and the SQL update above does not change that
    // copy.
    f.dm->Branch.ThisEmail = QStringLiteral("central@agency.test");
}

void tst_MatchMailFrm::cleanup()
{
    // Handlers registered by the tests capture local variables by reference, and those are gone
    // once the test function returns. Clearing the registry here keeps a later test from calling
    // into them.
    ModuleRegistry::instance().clear();
    f.stop();
}

// Builds the input for a results window on one property. The property asks 325,000 and each
// applicant has a MaxPrice of 350,000, so the list gets one row per applicant. With a rejected
// address given, applicant 50 gets it in place of its own; runs of fewer than 50 applicants ignore
// it.
TMatchArgs tst_MatchMailFrm::agency(int applicants, const QString& rejected)
{
    TMatchArgs args;
    args.houseList << f.property(QStringLiteral("1 High Street, Oxford"), {{"AskPrice", 325000}});
    for (int i = 1; i <= applicants; ++i) {
        // Padded to three digits so that names sort in the order they were made: 7 gives App007
        // and 200 gives App200. Tests rely on this when they take row(49) for applicant 50.
        const QString name = QStringLiteral("App%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString client = f.client(name);
        // Contact type 4 carries an e-mail address here and type 2, on the next line, a telephone
        // number.
        f.contact(client, 4, i == 50 && !rejected.isEmpty() ? rejected : name.toLower() + QStringLiteral("@mail.test"), true);
        f.contact(client, 2, QStringLiteral("07700 900%1").arg(i, 3, 10, QLatin1Char('0')), true);
        // Odd numbers accept texts and even ones do not, so of four applicants only 1 and 3 can be
        // texted.
        f.applicant(name, {{"MaxPrice", 350000}, {"AllowMatchingText", i % 2 == 1}}, {}, client);
    }
    args.fromScreen = stHousesMatch;
    return args;
}

// Has the pdftotext program write to standard output and returns what it printed. If the program
// is absent or fails to start, the result is an empty string, so a check for expected text fails
// instead of passing unnoticed.
QString tst_MatchMailFrm::pdfText(const QString& file)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Makes a one-page PDF with the given text and returns its bytes, or an empty array if the file
// cannot be opened again.
QByteArray tst_MatchMailFrm::smallPdf(const QString& text)
{
    const QString path = m_dir.filePath(QStringLiteral("doc.pdf"));
    {
        // The inner block matters: painter and writer are destroyed at its end, painter first, and
        // only then is the PDF complete on disk. Reading it inside the block could give a
        // truncated document.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        painter.drawText(QPointF(200, 400), text);
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_MatchMailFrm::emailRunOf200AgainstTheMailServer()
{
    // The EmailSubject mark in the letter supplies the subject, which is compared below for each
    // message received.
    letter(QStringLiteral("<p>{EmailSubject:A new home for you}</p><p>Dear applicant, see the particulars.</p>"));
    const TMatchArgs args = agency(200, QStringLiteral("reject@mail.test"));
    // Stored against the property before the window is made, so that it appears in the window's
    // list of documents to attach.
    InsertRow(f.db(), QStringLiteral("StoredDocs"), {{"HouseGUID", args.houseList.first()}, {"StoredName", "Particulars"},
                                                      {"IsPDF", true}, {"StoredDoc", smallPdf(QStringLiteral("Particulars of High Street"))}});
    TApplicantMatchForm w(nullptr, args, f.settings());
    QCOMPARE(w.List().count(), 200);
    QCOMPARE(w.List().row(49).appEmail, QStringLiteral("reject@mail.test"));
    QCOMPARE(w.cbStoredDocs->count(), 1);
    w.cbStoredDocs->item(0)->setCheckState(Qt::Checked);
    const qsizetype before = m_stub.messages().size();
    // Only the number of files is compared after the run, so files already lying in the folder do
    // no harm.
    const int tempFiles = QDir(MyTempFolder()).entryList(QDir::Files).size();
    ScriptedDialogRunner runner;
    // The script must be ready before the run starts, because dialogs open inside EmailAllIncluded
    // and it does not return until they are answered.
    runner.click(QStringLiteral("OK"));
    w.EmailAllIncluded();
    // One refused address must not end the run: 200 rows tried, 199 sent and 1 listed as failed.
    // The failed row stays unsent, which is what lets a later run pick it up.
    QCOMPARE(w.LastRun.tried, 200);
    QCOMPARE(w.LastRun.sent, 199);
    QCOMPARE(w.LastRun.failed, QStringList{QStringLiteral("reject@mail.test")});
    QVERIFY2(runner.seen().last().text.contains(QStringLiteral("Sent 199 emails out of a total of 200")),
             qPrintable(runner.seen().last().text));
    QVERIFY(runner.seen().last().text.contains(QStringLiteral("Not sent to: reject@mail.test")));
    QVERIFY(!w.List().row(49).sent);
    QCOMPARE(w.List().sent(), 199);
    const QList<QJsonObject> mail = m_stub.messages().mid(before);
    QCOMPARE(mail.size(), 199);
    // The message count alone would not show one applicant mailed twice and another missed. 199
    // different recipients do.
    QSet<QString> to;
    for (const QJsonObject& m : mail) {
        to << m.value(QStringLiteral("rcptTos")).toArray().first().toString();
        QCOMPARE(m.value(QStringLiteral("subject")).toString(), QStringLiteral("A new home for you"));
    }
    QCOMPARE(to.size(), 199);
    // The body and the stored document, readable.
    const QJsonArray parts = mail.first().value(QStringLiteral("parts")).toArray();
    bool body = false, pdf = false;
    for (const QJsonValue& p : parts) {
        // The stub reports the content of each part as base64 text, so it is decoded before it is
        // searched or written out.
        const QByteArray data = QByteArray::fromBase64(p.toObject().value(QStringLiteral("data")).toString().toLatin1());
        if (p.toObject().value(QStringLiteral("contentType")).toString() == QLatin1String("text/html"))
            body = body || data.contains("Dear applicant");
        if (p.toObject().value(QStringLiteral("contentType")).toString() == QLatin1String("application/pdf")) {
            // Written to the test's own directory and not to MyTempFolder(), whose file count is
            // checked below.
            const QString file = m_dir.filePath(QStringLiteral("got.pdf"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(data);
            out.close();
            pdf = pdfText(file).contains(QStringLiteral("Particulars of High Street"));
        }
    }
    QVERIFY(body);
    QVERIFY(pdf);
    // Every file made for an e-mail went with it.
    QCOMPARE(QDir(MyTempFolder()).entryList(QDir::Files).size(), tempFiles);
    // The mailbox is mended; the next run sends that row alone.
    TMemTable& t = w.List().table();
    // Record numbers start at 1 and rows at 0, so record 50 is row(49), the one that failed. The
    // address is changed in the window's own table, not in the database, and the next run reads it
    // from there.
    t.SetRecNo(50);
    t.Edit();
    t.FieldByName(QStringLiteral("AppEmailAddress")).SetAsString(QStringLiteral("mended@mail.test"));
    t.Post();
    w.EmailAllIncluded();
    QCOMPARE(w.LastRun.tried, 1);
    QCOMPARE(w.LastRun.sent, 1);
    // 199 messages from the first run and 1 from the second. The third run finds no unsent row, so
    // it tries none.
    QCOMPARE(m_stub.messages().size(), before + 200);
    w.EmailAllIncluded();
    QCOMPARE(w.LastRun.tried, 0);
}

void tst_MatchMailFrm::letterAsPdfAndTempFilesRemoved()
{
    letter(QStringLiteral("<p>Letter for the attachment</p>"));
    TApplicantMatchForm w(nullptr, agency(3), f.settings());
    // With this ticked the letter travels as a PDF whose file name starts with "Letter".
    w.cbAsAttachment->setChecked(true);
    const qsizetype before = m_stub.messages().size();
    const int tempFiles = QDir(MyTempFolder()).entryList(QDir::Files).size();
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    w.EmailAllIncluded();
    QCOMPARE(w.LastRun.sent, 3);
    // The first message of this run, at the index counted before it; the other two are not opened.
    const QJsonObject m = m_stub.messages().at(before);
    bool letterPdf = false;
    for (const QJsonValue& p : m.value(QStringLiteral("parts")).toArray()) {
        if (p.toObject().value(QStringLiteral("contentType")).toString() != QLatin1String("application/pdf"))
            continue;
        QVERIFY(p.toObject().value(QStringLiteral("fileName")).toString().startsWith(QStringLiteral("Letter")));
        const QString file = m_dir.filePath(QStringLiteral("letter.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromBase64(p.toObject().value(QStringLiteral("data")).toString().toLatin1()));
        out.close();
        letterPdf = pdfText(file).contains(QStringLiteral("Letter for the attachment"));
        QVERIFY2(letterPdf, qPrintable(pdfText(file)));
    }
    // Still false if the message had no PDF part at all, a case in which the checks inside the
    // loop would not have run.
    QVERIFY(letterPdf);
    QCOMPARE(QDir(MyTempFolder()).entryList(QDir::Files).size(), tempFiles);
}

void tst_MatchMailFrm::stopBetweenRows()
{
    letter(QStringLiteral("<p>Hello</p>"));
    TApplicantMatchForm w(nullptr, agency(4), f.settings());
    // Shown because isVisible() is false for a button in a hidden window, whatever state the
    // button itself is in.
    w.show();
    // Stop pressed while the first e-mail goes: the run ends after it, and the
    // window cannot close meanwhile.
    QTimer::singleShot(0, &w, [&w] {
        // The timer was queued before the run, so this executes when the run lets events through.
        // A failed QVERIFY here leaves only the lambda, but the test is still recorded as failed.
        QVERIFY(w.btnStop->isVisible());
        QVERIFY(!w.ribbon->isEnabled());
        QVERIFY(!w.close());
        w.btnStop->click();
    });
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    w.EmailAllIncluded();
    QVERIFY(w.LastRun.stopped);
    QCOMPARE(w.LastRun.sent, 1);
    QVERIFY(!w.btnStop->isVisible());
    QVERIFY(w.ribbon->isEnabled());
    // LastRun covers one run and List().sent() adds them up: 1 before the stop and 3 now make 4.
    // The stop must not carry over into this second run.
    w.EmailAllIncluded();
    QCOMPARE(w.LastRun.sent, 3);
    QCOMPARE(w.List().sent(), 4);
}

void tst_MatchMailFrm::oneApplicantSelectedTicksAllItsRows()
{
    letter(QStringLiteral("<p>Some homes</p>"));
    f.property(QStringLiteral("1 High Street, Oxford"), {{"AskPrice", 250000}});
    f.property(QStringLiteral("2 Mill Lane, Witney"), {{"AskPrice", 260000}});
    f.property(QStringLiteral("3 Mill Lane, Witney"), {{"AskPrice", 270000}});
    const QString client = f.client(QStringLiteral("Able"));
    f.contact(client, 4, QStringLiteral("able@mail.test"), true);
    TMatchArgs args;
    // With this false, houseList holds applicants and not properties, so the list shows one
    // applicant's matches, one row for each property. The limit of 300,000 takes in all three
    // asking prices.
    args.houseListIsProps = false;
    args.houseList = {f.applicant(QStringLiteral("Able"), {{"MaxPrice", 300000}}, {}, client)};
    args.passed = TPropertyCriteria{.maxPrice = Money::fromPounds(300000)};
    TApplicantMatchForm w(nullptr, args, f.settings());
    QCOMPARE(w.List().count(), 3);
    // The row left out here must stay unsent below, which shows that sending to an applicant takes
    // its included rows and not simply all of them.
    w.SetInclude(2, false);
    ModuleRegistry::instance().add<TMailRequest>([](const TMailRequest& r) -> QWidget* {
        auto* d = new QDialog(r.owner);
        // Accepting is queued so that it happens once the dialog's event loop runs. Called
        // directly, it would come before the dialog was opened and would not close it.
        QMetaObject::invokeMethod(d, &QDialog::accept, Qt::QueuedConnection);
        return d;
    });
    // Only row 0 is focused, yet row 1 must be marked sent too, since it belongs to the same
    // applicant.
    w.gSearch->FocusRow(0);
    w.updateActions();
    QVERIFY(w.aEmailApplicant->isEnabled());
    QVERIFY(!w.aEmailAllApplicants->isVisible());
    w.SendEmailToSelected();
    QVERIFY(w.List().row(0).sent);
    QVERIFY(w.List().row(1).sent);
    QVERIFY(!w.List().row(2).sent);
    QCOMPARE(w.ApplicantProperties(w.List().row(0).prospGUID).size(), 2);
}

void tst_MatchMailFrm::textsAndPrintsAreFiled()
{
    // The letter holds HTML entities so that the check below can prove the text goes out as plain
    // characters, "&" and "<now>", and not as markup.
    letter(QStringLiteral("<p>Call us &amp; see &lt;now&gt;</p>"), 4);
    TApplicantMatchForm w(nullptr, agency(4), f.settings());
    QStringList texts;
    QList<TFileLetterRequest> filed;
    ModuleRegistry::instance().add<TSendTextRequest>([&](const TSendTextRequest& r) {
        texts << r.number + QLatin1Char('|') + r.message;
        // Reports success only for a request marked unattended, so the count of 2 sent also proves
        // that the run sets that flag.
        return r.unattended;
    });
    ModuleRegistry::instance().add<TFileLetterRequest>([&](const TFileLetterRequest& r) {
        filed << r;
        return QStringLiteral("{X}");
    });
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    w.TextAllIncluded();
    // Applicants 2 and 4 take no texts: left out and not counted.
    QCOMPARE(w.LastRun.tried, 2);
    QCOMPARE(w.LastRun.sent, 2);
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.first().endsWith(QStringLiteral("Call us & see <now>")));
    QCOMPARE(filed.size(), 2);
    // Filed letters carry how they went out: method 3 for these texts and 1 for the prints below.
    // The letter mode is the 4 passed to letter(), and the address is the telephone number.
    QCOMPARE(filed.first().method, 3);
    QCOMPARE(filed.first().letterMode, 4);
    QVERIFY(filed.first().address.startsWith(QStringLiteral("07700")));
    // Printing all of them: one job; the texted rows are sent already.
    PdfPrinterRunner printer(m_dir.filePath(QStringLiteral("batch.pdf")));
    w.PrintAll();
    QCOMPARE(printer.prints(), 1);
    // Two texts plus two prints. Applicants 1 and 3 were texted, so only 2 and 4 are printed, and
    // the batch holds the letter twice although it was a single job.
    QCOMPARE(filed.size(), 4);
    QCOMPARE(filed.last().method, 1);
    QCOMPARE(w.List().sent(), 4);
    QVERIFY(pdfText(m_dir.filePath(QStringLiteral("batch.pdf"))).count(QStringLiteral("Call us")) == 2);
}

void tst_MatchMailFrm::reportPdfs_data()
{
    QTest::addColumn<bool>("single");
    QTest::newRow("several applicants") << false;
    QTest::newRow("one applicant") << true;
}

// Runs once for each data row, because the report has a different layout for a single applicant's
// properties than for several applicants of a property.
void tst_MatchMailFrm::reportPdfs()
{
    QFETCH(bool, single);
    TMatchArgs args;
    if (single) {
        f.property(QStringLiteral("1 High Street, Oxford"), {{"AskPrice", 325000}});
        const QString client = f.client(QStringLiteral("Able"));
        f.contact(client, 4, QStringLiteral("able@mail.test"), true);
        // Has a Detail, so the report is expected to add it in brackets after the number. The
        // e-mail address is given none, and the check below makes sure that no opening bracket
        // follows it.
        InsertRow(f.db(), QStringLiteral("Telephones"),
                  {{"ClientGUID", client}, {"DeviceType", 1}, {"Address", "01865 123456"}, {"Detail", "Home"}});
        args.houseListIsProps = false;
        args.houseList = {f.applicant(QStringLiteral("Able"), {{"MaxPrice", 350000}}, {}, client)};
        args.passed = TPropertyCriteria{.maxPrice = Money::fromPounds(350000)};
    } else {
        args = agency(3);
    }
    TApplicantMatchForm w(nullptr, args, f.settings());
    QCOMPARE(w.Found().singleApplicant, single);
    const QString pdf = m_dir.filePath(QStringLiteral("report.pdf"));
    w.AppListClick(pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("MATCHING PROPERTIES")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("£325,000")));
    QVERIFY(text.contains(single ? QStringLiteral("Able") : QStringLiteral("App002")));
    if (single) {
        QVERIFY(text.contains(QStringLiteral("Max Price:")));
        QVERIFY(text.contains(QStringLiteral("01865 123456 (Home)")));
        QVERIFY(text.contains(QStringLiteral("able@mail.test")));
        QVERIFY(!text.contains(QStringLiteral("able@mail.test (")));
        // A picture of the page for the closing note.
        QProcess p;
        // With -singlefile the picture is named page.png, without a page number. If pdftoppm is
        // absent or fails, the picture is skipped and the test still passes.
        p.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"), pdf,
                 m_dir.filePath(QStringLiteral("page"))});
        if (p.waitForFinished(30000) && p.exitCode() == 0)
            QVERIFY(SaveShot(QImage(m_dir.filePath(QStringLiteral("page.png"))),
                             QStringLiteral("applicants/match-report-one-applicant")));
    } else {
        QVERIFY(text.contains(QStringLiteral("Name & Address")));
    }
}

void tst_MatchMailFrm::inclusionsDialog()
{
    TApplicantMatchForm w(nullptr, agency(3), f.settings());
    QVERIFY(w.aQuickTick->isEnabled());
    // Cancel comes first on purpose: it must leave the 3 inclusions untouched, and then OK takes
    // rows 0 and 2 out, leaving 1. In the other order the cancelled pass would start from 1 and
    // its expected count would be wrong.
    for (const bool apply : {false, true}) {
        ScriptedDialogRunner runner;
        runner.expect([&](QDialog& d) {
            // The cast is to a reference, so a dialog of another type throws here instead of being
            // used wrongly.
            auto& tick = dynamic_cast<TAppMatchTickForm&>(d);
            QCOMPARE(tick.windowTitle(), QStringLiteral("Inclusions"));
            QCOMPARE(tick.List().count(), 3);
            tick.List().setIncluded({0, 2}, false, false, stUnused);
            apply ? d.accept() : d.reject();
        });
        w.QuickTickClick();
        QCOMPARE(w.NumIncludes(), apply ? 1 : 3);
    }
    QVERIFY(w.List().row(1).include);
    QVERIFY(!w.List().row(0).include);
}

void tst_MatchMailFrm::applicantsAddedByHand()
{
    TMatchArgs args = agency(1);
    // A limit of 100,000 is below the asking price of 325,000, so this applicant is not matched
    // and can enter the list only by hand.
    const QString extra = f.applicant(QStringLiteral("Zed"), {{"MaxPrice", 100000}});
    // Makes the window keep its matches in the Matches table, where the row for the added
    // applicant is looked for below.
    args.storeMatches = true;
    TApplicantMatchForm w(nullptr, args, f.settings());
    QCOMPARE(w.List().count(), 1);
    // The action depends on a lookup handler being registered. Once one is added below, the action
    // is enabled with no refresh asked for by the test.
    QVERIFY(!w.aAddApplicant->isEnabled());
    QVERIFY(w.aAddApplicant->toolTip().startsWith(QStringLiteral("Waits for")));
    ModuleRegistry::instance().add<TApplicantLookupRequest>(
        [&](const TApplicantLookupRequest&) { return std::optional<QStringList>(QStringList{extra}); });
    QVERIFY(w.aAddApplicant->isEnabled());
    w.AddApplicantsClick();
    QCOMPARE(w.List().count(), 2);
    // The added applicant goes to the end of the list, after the one that matched, and is included
    // from the start.
    QCOMPARE(w.List().row(1).prospGUID, extra);
    QVERIFY(w.List().row(1).include);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches WHERE ProspGUID = ? AND FromScreen = 12"), {extra}), 1);
    // Add Viewing waits for the viewings window of an applicant.
    QVERIFY(!w.aAddViewing->isEnabled());
}

void tst_MatchMailFrm::matchesReviewWindow()
{
    // Has to come before the window is opened through the registry, and in the test itself, since
    // cleanup empties the registry each time.
    RegisterMatchingWindows();
    const QString house = f.property(QStringLiteral("1 High Street, Oxford"),
                                     {{"Address_HouseNo", "1"}, {"Address_Street", "High Street"}, {"Address_Town", "Oxford"}});
    const QString other = f.property(QStringLiteral("2 Mill Lane, Witney"),
                                     {{"Address_HouseNo", "2"}, {"Address_Street", "Mill Lane"}, {"Address_Town", "Witney"}});
    QStringList prosps;
    for (const char* name : {"Able", "Baker", "Carter"}) {
        const QString client = f.client(QLatin1String(name));
        f.contact(client, 2, QStringLiteral("07700 900123"), true);
        f.contact(client, 4, QString::fromLatin1(name).toLower() + QStringLiteral("@mail.test"));
        prosps << f.applicant(QLatin1String(name), {{"ManagingMnem", "HOL"}}, {}, client);
    }
    // Must agree with the day the program works with under the fixture, as the window is expected
    // to open on it and to refuse the day before.
    const QDate today(2026, 6, 15);
    // Able buys another property through the agency.
    f.property(QStringLiteral("9 Bought Road"), {{"ProspGUID", prosps.at(0)}});
    // Three applicants by two properties give the 6 matches expected below, all due for review
    // today.
    for (const QString& p : prosps)
        for (const QString& h : {house, other})
            InsertRow(f.db(), QStringLiteral("Matches"), {{"HouseGUID", h}, {"ProspGUID", p}, {"MatchDate", today.addDays(-7)},
                                                          {"ReviewDate", today}, {"FromScreen", 4}});
    // The caller owns the window that open() returns, so the smart pointer deletes it at the end
    // of the test.
    std::unique_ptr<QWidget> made(ModuleRegistry::instance().open(TMatchesReviewRequest{}));
    auto* w = dynamic_cast<TMatchesReviewForm*>(made.get());
    QVERIFY(w);
    w->resize(1024, 768);
    w->show();
    QCOMPARE(w->windowTitle(), QStringLiteral("Matches Review"));
    QCOMPARE(w->RowCount(), 6);
    QVERIFY(w->gMatches->ColumnVisible(QStringLiteral("ProspName")));
    QCOMPARE(w->gMatches->Model()->footerText(w->gMatches->Model()->columnIndex(QStringLiteral("ProspName"))),
             QStringLiteral("6 Matches"));
    QVERIFY(SaveShot(*w, QStringLiteral("applicants/matches-review")));
    // Grouped on the match date, the matches gather by month.
    w->gMatches->GroupBy(QStringLiteral("MatchDate"));
    // The matches share one match date, so they fall into a single group. The empty name further
    // down removes the grouping again before rows are acted on.
    QCOMPARE(w->gMatches->Model()->groupCount(), 1);
    QCOMPARE(w->gMatches->Model()->groupText(0).contains(QStringLiteral("June 2026")), true);
    w->gMatches->GroupBy(QString());
    // A date before today is refused.
    QVERIFY(!w->SetAsOf(today.addDays(-1)));
    QCOMPARE(w->edDateAs->date(), today);
    // Noted before the action, because the row leaves the list and the focus must then rest on a
    // different match.
    const QString focused = w->Row(w->FocusedRow()).guid;
    w->aActioned->trigger();
    QCOMPARE(w->gMatches->DataSet()->RecordCount(), 5);
    QVERIFY(w->Row(w->FocusedRow()).guid != focused);
    // Postponing also takes the match off today's list, from 5 rows to 4, but it stays in the
    // table with the next day's review date.
    w->aTomorrow->trigger();
    QCOMPARE(w->gMatches->DataSet()->RecordCount(), 4);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches WHERE ReviewDate = ?"), {today.addDays(1)}), 1);
    // Only this removes a row from the table: 6 become 5, although three matches have left the
    // list by now.
    w->aDelete->trigger();
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Matches")), 5);
    // Waiting for the communications window.
    QVERIFY(!w->aNewLetter->isEnabled());
    QVERIFY(w->aNewLetter->toolTip().contains(QStringLiteral("Waits for the communications window")));
    // Printed: the header of the report.
    const QString pdf = m_dir.filePath(QStringLiteral("review.pdf"));
    w->PrintList(pdf);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("MATCHES REVIEW REPORT")));
    // Of one applicant: its column is hidden.
    TMatchesReviewForm one(nullptr, QString(), prosps.at(2));
    QCOMPARE(one.RowCount(), 2);
    QVERIFY(!one.gMatches->ColumnVisible(QStringLiteral("ProspName")));
    TMatchesReviewForm ofHouse(nullptr, other, QString());
    QVERIFY(!ofHouse.gMatches->ColumnVisible(QStringLiteral("AddressString")));
}

void tst_MatchMailFrm::matchesReviewNotes()
{
    // These two tables are not among those emptied before each test, and the note counts below
    // need them to start empty.
    for (const char* t : {"CSPNotes", "CSVNotes"})
        sql::exec(f.db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    f.dm->Session.CanEditDatedNotes = true;
    // Both settings are needed for the review check below: automatic reviews switched on, and a
    // dated note on an applicant among the events that trigger one.
    f.dm->AdminSettings.AutoReviewClients = true;
    f.dm->AdminSettings.AutomaticReviews = {rvwAppDatedNote};
    QList<TDatedNoteCopyRequest> copies;
    // Keeps each request for the checks on what the panel asked for, and hands back a dialog that
    // already knows its answers.
    ModuleRegistry::instance().add<TDatedNoteCopyRequest>([&copies](const TDatedNoteCopyRequest& r) -> QWidget* {
        copies << r;
        return new CopyAnswer(r);
    });
    const QString house = f.property(QStringLiteral("1 High Street, Oxford"));
    const QString ableClient = f.client(QStringLiteral("Able"));
    const QString able = f.applicant(QStringLiteral("Able"), {{"ManagingMnem", "HOL"}}, {}, ableClient);
    const QString baker = f.applicant(QStringLiteral("Baker"), {{"ManagingMnem", "HOL"}});
    // Given to each client, so that a move of the review date after saving a note can be seen.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET NextReviewDate = ?, ReviewFreq = ?"), {QDate(2026, 6, 20), 30});
    for (const QString& p : {able, baker})
        InsertRow(f.db(), QStringLiteral("Matches"), {{"HouseGUID", house}, {"ProspGUID", p}, {"MatchDate", QDate(2026, 6, 8)},
                                                      {"ReviewDate", QDate(2026, 6, 15)}, {"FromScreen", 4}});
    // Only Baker has a note at the start. The panel must therefore show 0 notes beside Able's
    // match and 1 after moving on to Baker's.
    InsertRow(f.db(), QStringLiteral("CSPNotes"), {{"ProspGUID", baker}, {"Comments", "Baker's own note"},
                                                   {"DateTime", QDateTime(QDate(2026, 6, 1), QTime(9, 0))}});
    TMatchesReviewForm w(nullptr, QString(), QString());
    w.resize(1024, 768);
    w.show();
    QCOMPARE(w.Row(w.FocusedRow()).prospGUID, able);
    TProspectNotesPanel* notes = w.DatedNotes;
    // Beside a match: no refresh or task of a note, and no diary window to put one in.
    QVERIFY(!notes->aDNRefresh->isVisible() && !notes->aDNToDo->isVisible());
    QVERIFY(!notes->aDNDiarise->isEnabled());
    QVERIFY(notes->aDNAdd->isEnabled());
    QCOMPARE(notes->qCSPNotes().RecordCount(), 0);

    // Added and saved: the focused match's applicant's note, and its client's review moves.
    notes->aDNAdd->trigger();
    QVERIFY(notes->IsEditing());
    QVERIFY(notes->aDNSave->isEnabled() && notes->aDNCancel->isEnabled());
    // The ampersand and the quotation marks check that the text reaches the database unchanged.
    notes->qCSPNotes().FieldByName(QStringLiteral("Comments")).SetValue(QStringLiteral("Rang: wants a second look & \"soon\""));
    notes->aDNSave->trigger();
    QVERIFY(!notes->IsEditing());
    const QSqlRecord r = sql::firstRow(f.db(), QStringLiteral("SELECT Comments, BranchRef, Initials, HouseGUID FROM CSPNotes "
                                                              "WHERE ProspGUID = ?"),
                                       {able});
    QCOMPARE(r.value(0).toString(), QStringLiteral("Rang: wants a second look & \"soon\""));
    QCOMPARE(r.value(1).toString(), QStringLiteral("HOL"));
    QCOMPARE(r.value(2).toString(), QStringLiteral("JQP"));
    // The new date is today plus the 30 days of ReviewFreq. Counting from the old review date
    // would have ended five days later.
    QCOMPARE(sql::scalar(f.db(), QStringLiteral("SELECT NextReviewDate FROM Clients WHERE \"GUID\" = ?"), {ableClient}).toDate(),
             QDate(2026, 7, 15));

    // Cancelled after "Discard": nothing written.
    {
        notes->aDNAdd->trigger();
        notes->qCSPNotes().FieldByName(QStringLiteral("Comments")).SetValue(QStringLiteral("not wanted"));
        // Each block has its own runner, so seen() starts at 0 again and the dialogs of one step
        // do not mix with those of another.
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Discard"));
        notes->aDNCancel->trigger();
        QCOMPARE(runner.faults(), 0);
        QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Are you sure you want to discard changes?")));
        QVERIFY(!notes->IsEditing());
        // Still 1, the note saved earlier: the cancelled one left no row behind.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes WHERE ProspGUID = ?"), {able}), 1);
    }

    // Copied to the match's property: a property note, the applicant's note left as it was.
    {
        ScriptedDialogRunner runner;
        // Two dialogs follow one another: the first answer closes the copy dialog, and the click
        // on OK the message after it, which is why that message is seen().at(1).
        runner.answer(mrOk);
        runner.click(QStringLiteral("OK"));
        QVERIFY(notes->aDNHouse->isEnabled());
        notes->aDNHouse->trigger();
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(copies.size(), 1);
        // The request names the applicant as the source and offers the property of the focused
        // match, which CopyAnswer then returns as the choice.
        QCOMPARE(copies.at(0).fromGUID, able);
        QCOMPARE(copies.at(0).preselectGUID, house);
        QVERIFY(!copies.at(0).forApplicants && !copies.at(0).forChain);
        QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("Dated note copied to: 1 High Street")));
        const QSqlRecord c = sql::firstRow(f.db(), QStringLiteral("SELECT Comments, Initials, ProspGUID FROM CSVNotes "
                                                                  "WHERE HouseGUID = ?"),
                                           {house});
        QVERIFY(c.value(0).toString().endsWith(QStringLiteral("(copied)")));
        QCOMPARE(c.value(1).toString(), QStringLiteral("JQP"));
        // The copy belongs to the property alone and the original to the applicant alone, so
        // neither row may point to the other side.
        QVERIFY(c.value(2).toString().isEmpty());
        QVERIFY(sql::scalar(f.db(), QStringLiteral("SELECT HouseGUID FROM CSPNotes WHERE ProspGUID = ?"), {able})
                    .toString()
                    .isEmpty());
    }

    // The next match shows its own applicant's notes; deleted after "Delete".
    w.Actioned();
    QCOMPARE(w.Row(w.FocusedRow()).prospGUID, baker);
    QCOMPARE(notes->qCSPNotes().RecordCount(), 1);
    QCOMPARE(notes->qCSPNotes().FieldByName(QStringLiteral("Comments")).AsString(), QStringLiteral("Baker's own note"));
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Delete"));
        notes->aDNDelete->trigger();
        QCOMPARE(runner.faults(), 0);
        QVERIFY(runner.seen().at(0).text.contains(QStringLiteral("Do you wish to delete this entry?")));
    }
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes WHERE ProspGUID = ?"), {baker}), 0);
    // Deleting removes only the focused applicant's note, so the one saved for Able is still
    // there.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CSPNotes WHERE ProspGUID = ?"), {able}), 1);
    // The last match gone: no applicant, no notes to add to.
    w.Actioned();
    QVERIFY(!notes->aDNAdd->isEnabled());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_MatchMailFrm)
#include "tst_matchmailfrm.moc"
