/*
 * Drives the mail editor window from opening it to sending and filing a mail. setup() gives the
 * window two functions: Send goes through SendSMTPMessage to the transport the test passes, a
 * recording one or an SMTP client talking to a local stub, and Store files the mail with
 * StoreCustomerLetter. The tests then look at the widgets, the sent mail, the database rows and
 * the files left behind. init() rebuilds one house with its parties before each test; the stub and
 * the temporary folder are shared by the whole run.
 */
#include "letters/LetterStore.h"
#include "letters/api/LetterWindows.h"
#include "letters/api/LettersModules.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/HWFiles.h"
#include "letters/MailEditor.h"
#include "letters/MailEditorFrm.h"
#include "platform/db/Sql.h"
#include "platform/system/Clock.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/DataModule.h"
#include "shell/data/SendSMTP.h"
#include "shell/main/MailSentAlert.h"
#include "Shots.h"
#include "TestHelpers.h"
#include "ShellFixture.h"
#include "SmtpStub.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QGroupBox>
#include <QToolButton>
#include <QTextEdit>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {

// Gives a picture that travels inside the HTML itself; sendsAndStores() cuts it at the comma to
// get the JPEG back.
QString pictureDataUrl()
{
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(test::Jpeg(Qt::darkGreen).toBase64());
}

// True when the file could be opened and took all the bytes. It is closed as f goes out of scope,
// so the data is on disk when the caller goes on.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TstMailEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void recipients_data();
    void recipients();
    void addresses_data();
    void addresses();
    void insideFolder();
    void headerAndFooter_data();
    void headerAndFooter();
    void sendsAndStores();
    void failedSend_data();
    void failedSend();
    void attachmentsAndTemporaryFiles();
    void unattendedSendIsFiled();

private:
    QSqlDatabase& db() { return m_session->db(); }
    QVariant value(const QString& sql, const QVariantList& params = {}) { return sql::scalar(db(), sql, params); }
    QString addClient(const QString& surname, const QString& first, const QString& email);
    TMailEditorSetup setup(MailTransport* transport);

    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<THWDataModule> m_dm;
    // Started once and never emptied here, so a test takes the message count before sending and
    // expects one more.
    test::SmtpStub m_stub;
    // Handed to the window as its temporary folder: attachments inside it are deleted when the
    // window goes.
    QTemporaryDir m_temp;
    QString m_user, m_house, m_vendor, m_addVendor, m_solicitorClient, m_prosp, m_buyer;
};

void TstMailEditor::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    test::WriteConnectionSettings(*m_tdb);
    QVERIFY2(m_stub.start({}), qPrintable(m_stub.errorString()));
    QVERIFY(m_temp.isValid());
}

void TstMailEditor::cleanupTestCase()
{
    m_session.reset();
    m_tdb.reset();
}

// Adds a client and, if an address is given, a Telephones row of DeviceType 4, the kind the window
// offers as a mail address. An empty address adds no row, so such a client has none to offer.
QString TstMailEditor::addClient(const QString& surname, const QString& first, const QString& email)
{
    const QString c = InsertRow(db(), QStringLiteral("Clients"), {{"Surname", surname}, {"FirstNames", first}});
    if (!email.isEmpty())
        InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", c}, {"DeviceType", 4}, {"Address", email}});
    return c;
}

void TstMailEditor::init()
{
    // StandardLetters is emptied too, or the header and footer of one headerAndFooter() row would
    // still be there in the next.
    for (const char* t : {"Events", "CustomerLetters", "CustomerLettersAtt", "Houses", "Clients", "Prospects", "Branches",
                          "Vendors", "AddVendors", "Telephones", "Solicitors", "StandardLetters", "AddProspects"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    test::ResetSettingsTables(db());
    // Points the branch's mail server at the stub, so a real send, such as the one in
    // unattendedSendIsFiled(), stays on this machine.
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true,
                    {{"EmailServer", "127.0.0.1"}, {"SMTPPort", m_stub.port()}, {"BranchEmail", "central@agency.test"}});
    m_user = test::AddUser(db(), QStringLiteral("JANE"), QStringLiteral("HOL"), QString());
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(11, 30)));
    m_dm = test::LoggedInDataModule(*m_tdb, m_user, QStringLiteral("JQP"));
    QVERIFY(m_dm);
    m_dm->Session.UserGUID = m_user;

    // A house with a vendor, an additional vendor, the vendor's solicitor and a buyer.
    m_vendor = addClient(QStringLiteral("Vendor"), QStringLiteral("Vera"), QStringLiteral("vera@home.test"));
    // This second address has a Detail, which the offer shows as the name. Without one the name is
    // built from the client, as in "Victor Vendor".
    InsertRow(db(), QStringLiteral("Telephones"), {{"ClientGUID", m_vendor}, {"DeviceType", 4}, {"Address", "vera@work.test"},
                                                   {"Detail", "Vera at work"}});
    m_addVendor = addClient(QStringLiteral("Vendor"), QStringLiteral("Victor"), QStringLiteral("victor@home.test"));
    m_solicitorClient = addClient(QStringLiteral("Law"), QStringLiteral("Sol"), QStringLiteral("sol@law.test"));
    const QString solicitor = InsertRow(db(), QStringLiteral("Solicitors"), {{"ClientGUID", m_solicitorClient}});
    m_buyer = addClient(QStringLiteral("Buyer"), QString(), QStringLiteral("buyer@home.test"));
    // The buyer has no first name, so the offer has to fall back on the initial: "B Buyer".
    sql::exec(db(), QStringLiteral("UPDATE Clients SET Initials = 'B' WHERE \"GUID\" = ?"), {m_buyer});
    // The rows are linked by key, which fixes their order: the prospect before the house that
    // names it, the solicitor before the vendor row that points to it.
    m_prosp = InsertRow(db(), QStringLiteral("Prospects"), {{"ClientGUID", m_buyer}});
    m_house = InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", "HOL0000001"}, {"ProspGUID", m_prosp}});
    InsertRow(db(), QStringLiteral("Vendors"), {{"HouseGUID", m_house}, {"ClientGUID", m_vendor}, {"SolicitorGUID", solicitor}});
    InsertRow(db(), QStringLiteral("AddVendors"), {{"HouseGUID", m_house}, {"ClientGUID", m_addVendor}});
}

void TstMailEditor::cleanup()
{
    m_dm.reset();
    m_clock.reset();
}

// Gives the settings a test starts from; a test can change its copy before it opens the window.
// The transport is kept as a pointer inside Send, so it has to outlive the window.
TMailEditorSetup TstMailEditor::setup(MailTransport* transport)
{
    TMailEditorSetup s;
    s.ThisEmail = QStringLiteral("central@agency.test");
    s.LoginUserName = QStringLiteral("JANE");
    s.BranchMnem = QStringLiteral("HOL");
    s.CompanyName = QStringLiteral("Hollow Estates");
    s.TempFolder = m_temp.path();
    QSqlDatabase* database = &db();
    s.Send = [database, transport, this](const MailMessage& m, QString* failure) {
        TMailSendContext context;
        context.ThisBranchRef = QStringLiteral("HOL");
        context.TimeoutMs = 3000;
        return SendSMTPMessage(*database, context, m_user, m, failure, *transport);
    };
    s.Store = [](const TCustomerLetter& item) { return StoreCustomerLetter(item); };
    return s;
}

void TstMailEditor::recipients_data()
{
    QTest::addColumn<QString>("isTo");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("offers");
    // Vendor (two addresses), additional vendor, solicitor, purchaser: five offers.
    QTest::newRow("a vendor's address: every vendor address")
        << "vera@home.test" << "vera@home.test;vera@work.test;victor@home.test" << 5;
    // Upper case must match the stored lower-case address, or the other vendor addresses would not
    // be brought in.
    QTest::newRow("an additional vendor's address too") << "VICTOR@home.test" << "vera@home.test;vera@work.test;victor@home.test" << 5;
    // The expansion is for vendors alone; a solicitor's address or an unknown one stands by
    // itself.
    QTest::newRow("the solicitor's address alone") << "sol@law.test" << "sol@law.test" << 5;
    QTest::newRow("an address of no party") << "else@where.test" << "else@where.test" << 5;
    // Without an @ the text is dropped, which leaves the field empty and Send disabled.
    QTest::newRow("no @: ignored") << "vera" << "" << 5;
}

void TstMailEditor::recipients()
{
    QFETCH(QString, isTo);
    QFETCH(QString, to);
    QFETCH(int, offers);
    RecordingMailTransport transport;
    TMailEditorForm form(nullptr, QString(), isTo, m_house, QString(), m_vendor, m_house, QStringLiteral("Hello"), 0,
                         false, false, setup(&transport));
    QStringList got = SplitMailAddresses(form.ToTokenEdit->value());
    QStringList want = SplitMailAddresses(to);
    // Vendor addresses follow in offering order; compare as sets of addresses.
    got.sort(Qt::CaseInsensitive);
    want.sort(Qt::CaseInsensitive);
    QCOMPARE(got.join(';').toLower(), want.join(';').toLower());
    QCOMPARE(form.ToTokenEdit->offers().size(), offers);
    QCOMPARE(form.CCTokenEdit->offers().size(), offers + 1); // and "Me:"
    // This entry comes last, which sendsAndStores() relies on to choose it by index.
    QCOMPARE(form.CCTokenEdit->offers().last().Display, QStringLiteral("Me:JANE<central@agency.test>"));
    QCOMPARE(form.btnSend->isEnabled(), !to.isEmpty());
    QCOMPARE(form.lblFrom->text(), QStringLiteral("From: central@agency.test"));

    QStringList shown;
    for (const TMailOffer& o : form.ToTokenEdit->offers())
        shown << o.Display;
    QVERIFY2(shown.contains(QStringLiteral("Vendor:Vera at work<vera@work.test>")), qPrintable(shown.join('|')));
    QVERIFY(shown.contains(QStringLiteral("Vendor:Victor Vendor<victor@home.test>")));
    QVERIFY(shown.contains(QStringLiteral("Solicitor:Sol Law<sol@law.test>")));
    QVERIFY(shown.contains(QStringLiteral("Applicant:B Buyer<buyer@home.test>")));

    // Typing an address enables Send.
    if (to.isEmpty()) {
        form.ToTokenEdit->setValue(QStringLiteral("typed@else.test"));
        QVERIFY(form.btnSend->isEnabled());
    }
}

void TstMailEditor::addresses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bad");
    // Blanks around an entry and empty entries are passed over, and an empty result means that
    // nothing is wrong.
    QTest::newRow("fine") << " a@b.test ; c@d.test;;" << "";
    QTest::newRow("a blank inside") << "a@b.test;c d@e.test" << "c d@e.test";
    QTest::newRow("no domain") << "a@" << "a@";
    // Only the semicolon separates, so the comma list is one entry and is refused as a whole.
    QTest::newRow("a comma list") << "a@b.test,c@d.test" << "a@b.test,c@d.test";
}

void TstMailEditor::addresses()
{
    QFETCH(QString, field);
    QFETCH(QString, bad);
    QCOMPARE(FirstUnsendableAddress(field), bad);
}

void TstMailEditor::insideFolder()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("temp/sub")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("other")));
    const QString temp = root.filePath(QStringLiteral("temp"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("temp/sub/a.pdf")), "a"));
    QVERIFY(writeFile(root.filePath(QStringLiteral("other/b.pdf")), "b"));
    // A link inside the folder that leads out of it, so that temp/link/b.pdf is the same file as
    // other/b.pdf.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("other")), root.filePath(QStringLiteral("temp/link"))));
    QVERIFY(IsInsideFolder(root.filePath(QStringLiteral("temp/sub/a.pdf")), temp));
    // Comparing path beginnings would accept this path and the next, since both start with the
    // folder's own path. The answer has to come from the resolved location.
    QVERIFY(!IsInsideFolder(root.filePath(QStringLiteral("temp/../other/b.pdf")), temp));
    QVERIFY(!IsInsideFolder(root.filePath(QStringLiteral("temp/link/b.pdf")), temp));
    QVERIFY(!IsInsideFolder(root.filePath(QStringLiteral("temp/none.pdf")), temp));
    QVERIFY(!IsInsideFolder(temp, temp));
}

void TstMailEditor::headerAndFooter_data()
{
    QTest::addColumn<bool>("logo");
    // 1 leaves out the header and 2 the footer; they add up, so 3 leaves out both.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("footer");
    QTest::newRow("logo off") << false << 0 << false << false;
    QTest::newRow("logo on") << true << 0 << true << true;
    QTest::newRow("no header") << true << 1 << false << true;
    QTest::newRow("no footer") << true << 2 << true << false;
    QTest::newRow("neither") << true << 3 << false << false;
}

void TstMailEditor::headerAndFooter()
{
    QFETCH(bool, logo);
    QFETCH(int, mode);
    QFETCH(bool, header);
    QFETCH(bool, footer);
    // The header has a merge field and the footer has none, so the check for leftover fields below
    // matters in the rows that show the header.
    InsertRow(db(), QStringLiteral("StandardLetters"),
              {{"CustomerType", "H"}, {"Desc", "Header"},
               {"Letter", QStringLiteral("<p>HEADER of %1</p>").arg(MergeFieldHtml(QStringLiteral("Branch Name"))).toUtf8()}});
    InsertRow(db(), QStringLiteral("StandardLetters"),
              {{"CustomerType", "F"}, {"Desc", "Footer"}, {"Letter", QByteArrayLiteral("<p>FOOTER</p>")}});
    RecordingMailTransport transport;
    TMailEditorSetup s = setup(&transport);
    s.ShowEmailLogo = logo;
    TMailEditorForm form(nullptr, QString(), QStringLiteral("a@b.test"), QString(), QString(), QString(), QString(),
                         QString(), mode, false, false, s);
    form.AssignText(QStringLiteral("The body text"));
    const QString text = form.WPRichText1->toPlainText();
    QCOMPARE(text.contains(QStringLiteral("HEADER")), header);
    QCOMPARE(text.contains(QStringLiteral("FOOTER")), footer);
    QVERIFY(text.contains(QStringLiteral("The body text")));
    // True as soon as either part is in the text: the "no header" row expects it although the
    // footer has no field.
    QCOMPARE(form.MailMergeNeeded, header || footer);
    // The merge leaves no field behind.
    QVERIFY(!form.WPRichText1->toHtml().contains(QLatin1String(MergeFieldScheme)));
    if (header)
        QVERIFY2(text.indexOf(QStringLiteral("HEADER")) < text.indexOf(QStringLiteral("The body text")), qPrintable(text));
    // The caret waits at the end of the body.
    QCOMPARE(form.WPRichText1->textCursor().block().text(), QStringLiteral("The body text"));

    // The body takes typing; the header and footer do not.
    QTest::keyClicks(form.WPRichText1, QStringLiteral(" more"));
    // Delete at the end of the body would pull the footer up into it, and Backspace at its start
    // would join it to the header. Each key must do nothing when that part is there.
    QTest::keyClick(form.WPRichText1, Qt::Key_Delete);
    QVERIFY(form.WPRichText1->toPlainText().contains(QStringLiteral("The body text more")));
    QTextCursor c = form.WPRichText1->textCursor();
    c.movePosition(QTextCursor::StartOfBlock);
    // textCursor() hands out a copy, so a move counts only after it is set back.
    form.WPRichText1->setTextCursor(c);
    QTest::keyClick(form.WPRichText1, Qt::Key_Backspace);
    c.movePosition(QTextCursor::Start);
    form.WPRichText1->setTextCursor(c);
    QTest::keyClicks(form.WPRichText1, QStringLiteral("X"));
    c.movePosition(QTextCursor::End);
    form.WPRichText1->setTextCursor(c);
    QTest::keyClicks(form.WPRichText1, QStringLiteral("Y"));
    const QString after = form.WPRichText1->toPlainText();
    // The text takes a typed letter at its very start or end only where no header or footer
    // occupies that place.
    QCOMPARE(after.startsWith(QLatin1Char('X')), !header);
    QCOMPARE(after.endsWith(QLatin1Char('Y')), !footer);
    // With a header, the break in front of the body must have survived the Backspace; without one
    // the body is the first line and has no break before it.
    QCOMPARE(after.contains(QStringLiteral("\nThe body text more")), header);
}

void TstMailEditor::sendsAndStores()
{
    QVERIFY(writeFile(m_temp.filePath(QStringLiteral("Attachment0001.sh")), "#!/bin/sh\n"));
    QVERIFY(writeFile(m_temp.filePath(QStringLiteral("report.pdf")), "%PDF-1.4 test"));
    const qsizetype before = m_stub.messages().size();
    // An SMTP client instead of the recording transport, so the mail is checked as the stub
    // received it.
    SmtpClient smtp;
    TMailEditorSetup s = setup(&smtp);
    s.ShowWhenEmailSent = true;
    QList<TMailSentAlert> alerts;
    s.ShowAlert = [&alerts](QWidget*, const TMailSentAlert& a) { alerts << a; };
    // On the heap because its end is part of the test: it is deleted at the bottom, between two
    // looks at the files.
    auto* form = new TMailEditorForm(nullptr, QString(), QStringLiteral("vera@home.test"), m_house, QString(), m_vendor,
                                     m_house, QStringLiteral("Your sale"), 0, false, false, s);
    form->cboPriority->setCurrentText(QStringLiteral("High"));
    form->chkReturnReciept->setChecked(true);
    form->CCTokenEdit->choose(form->CCTokenEdit->offers().size() - 1); // "Me:"
    form->AssignText(QStringLiteral("The asking price is \u00A3250,000."));
    QTextCursor c = form->WPRichText1->textCursor();
    c.movePosition(QTextCursor::End);
    const QString picture = pictureDataUrl();
    // The picture is registered under its own data URL, so the name used in insertImage() finds it
    // in the document.
    form->WPRichText1->document()->addResource(QTextDocument::ImageResource, QUrl(picture),
                                               QImage::fromData(QByteArray::fromBase64(picture.section(',', 1).toLatin1())));
    c.insertImage(picture);
    // This picture lives on the web and is to stay a link in the mail; no inline part is made for
    // it.
    c.insertImage(QStringLiteral("http://pictures.test/house.jpg"));
    // The shown name carries folders in front; the mail and the history must both keep just the
    // last part, x.sh.
    form->AddAttachment(m_temp.filePath(QStringLiteral("Attachment0001.sh")), QStringLiteral("../../x.sh"));
    form->AddAttachment(m_temp.filePath(QStringLiteral("report.pdf")));
    QCOMPARE(form->grpAttachments->findChildren<QToolButton*>(QStringLiteral("attachment")).size(), 2);

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QVERIFY(test::SaveShot(form->grab().toImage(), QStringLiteral("letters/mail-editor")));
    form->aSendExecute();
    QCOMPARE(form->result(), int(mrOk));
    QVERIFY(form->HasBeenSent);
    QVERIFY(!form->StoredLetterGUID.isEmpty());

    const QList<QJsonObject> mail = m_stub.messages();
    QCOMPARE(mail.size(), before + 1);
    const QJsonObject m = mail.last();
    QStringList to;
    for (const QJsonValue& a : m[QStringLiteral("addresses")].toObject()[QStringLiteral("To")].toArray())
        to << a.toArray()[1].toString();
    to.sort();
    QCOMPARE(to, QStringList({"vera@home.test", "vera@work.test", "victor@home.test"}));
    QCOMPARE(m[QStringLiteral("subject")].toString(), QStringLiteral("Your sale"));
    const QJsonObject headers = m[QStringLiteral("headers")].toObject();
    QCOMPARE(headers[QStringLiteral("X-Priority")].toString(), QStringLiteral("2"));
    QVERIFY(headers[QStringLiteral("Disposition-Notification-To")].toString().contains(QStringLiteral("central@agency.test")));
    QVERIFY(headers[QStringLiteral("Cc")].toString().contains(QStringLiteral("central@agency.test")));
    // The alert names the recipients and carries the filed item.
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.first().LetterGUID, form->StoredLetterGUID);
    QVERIFY(alerts.first().Recipients.contains(QStringLiteral("victor@home.test")));
    QString html, plain;
    QStringList inlineIds, attached;
    // The parts are sorted by type first, then by disposition, so an attachment that also has a
    // content id is not counted as an inline picture.
    for (const QJsonValue& v : m[QStringLiteral("parts")].toArray()) {
        const QJsonObject p = v.toObject();
        const QByteArray data = QByteArray::fromBase64(p[QStringLiteral("data")].toString().toLatin1());
        const QString type = p[QStringLiteral("contentType")].toString();
        if (type == QLatin1String("text/html"))
            html = QString::fromUtf8(data);
        else if (type == QLatin1String("text/plain"))
            plain = QString::fromUtf8(data);
        else if (p[QStringLiteral("disposition")].toString() == QLatin1String("attachment"))
            attached << p[QStringLiteral("fileName")].toString();
        else if (!p[QStringLiteral("contentId")].isNull())
            inlineIds << p[QStringLiteral("contentId")].toString();
    }
    // In the HTML the pound sign has to be an entity, with no raw character left; the plain part
    // keeps the character.
    QVERIFY2(html.contains(QStringLiteral("&pound;250,000")), qPrintable(html));
    QVERIFY(!html.contains(QChar(0x00A3)));
    // One of the two pictures travels: the embedded one becomes a part of its own, and the HTML
    // refers to it by cid.
    QCOMPARE(inlineIds.size(), 1);
    // Cuts off the angle brackets: "<abc>" has 5 characters, and mid(1, 3) leaves "abc", the form
    // a cid link uses.
    const QString cid = inlineIds.first().mid(1, inlineIds.first().size() - 2); // <...>
    QVERIFY2(html.contains(QStringLiteral("src=\"cid:") + cid + QLatin1Char('"')), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("src=\"http://pictures.test/house.jpg\"")));
    QVERIFY(plain.contains(QStringLiteral("The asking price is \u00A3250,000.")));
    attached.sort();
    QCOMPARE(attached, QStringList({"report.pdf", "x.sh"}));

    // Filed in the history with its event, the attachments under their shown names.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters WHERE ClientGUID = ? AND Method = 2 AND CustGUID = ?"),
                   {m_vendor, m_house}).toInt(), 1);
    QCOMPARE(value(QStringLiteral("SELECT \"Desc\" FROM CustomerLetters")).toString(), QStringLiteral("Your sale"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = 13"), {m_house}).toInt(), 1);
    const QStringList names = sql::firstColumn(db(), QStringLiteral("SELECT Filename FROM CustomerLettersAtt ORDER BY Filename"));
    QCOMPARE(names, QStringList({"report.pdf", "x.sh"}));

    // The picture written for the send goes with the window; so do the
    // attachments in the temporary folder.
    const QStringList pictures = form->HTMLList;
    QCOMPARE(pictures.size(), 1);
    QVERIFY(QFile::exists(pictures.first()));
    // The list of pictures was copied beforehand, since it cannot be read once the window is gone.
    delete form;
    QVERIFY(!QFile::exists(pictures.first()));
    QVERIFY(!QFile::exists(m_temp.filePath(QStringLiteral("report.pdf"))));
}

void TstMailEditor::failedSend_data()
{
    QTest::addColumn<bool>("visible");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void TstMailEditor::failedSend()
{
    QFETCH(bool, visible);
    RecordingMailTransport transport;
    // The recording transport still notes the message but reports this text as the failure.
    transport.failWith = QStringLiteral("Failed to connect to SMTP Host \"127.0.0.1\" refused");
    TMailEditorForm form(nullptr, QString(), QStringLiteral("vera@home.test"), m_house, QString(), m_vendor, m_house,
                         QStringLiteral("Your sale"), 0, false, false, setup(&transport));
    form.AssignText(QStringLiteral("Hello"));
    ScriptedDialogRunner runner;
    if (visible) {
        // The answer is queued before the send, as the message box appears inside aSendExecute().
        runner.click(QStringLiteral("OK"));
        form.show();
    }
    form.aSendExecute();
    QCOMPARE(transport.sent.size(), 1);
    QVERIFY(!form.HasBeenSent);
    if (visible) {
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY2(runner.seen().first().text.contains(
                     QStringLiteral("Failed to send email(Failed to connect to SMTP Host \"127.0.0.1\" refused)")),
                 qPrintable(runner.seen().first().text));
        QCOMPARE(form.result(), int(mrNo));
    } else {
        // With no window on screen nobody could answer a message, so a hidden one fails without
        // showing any.
        QCOMPARE(runner.seen().size(), 0);
    }
    // A mail that did not go out is not filed and leaves no event.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters")).toInt(), 0);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM Events")).toInt(), 0);
}

void TstMailEditor::attachmentsAndTemporaryFiles()
{
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("kept.pdf"));
    const QString twice = m_temp.filePath(QStringLiteral("twice.txt"));
    // Begins with the temporary folder's path but steps up and over into the other folder. Both
    // folders are made under the same parent, so one step up is enough.
    const QString sneaky = m_temp.path() + QStringLiteral("/../") + QDir(outside.path()).dirName() + QStringLiteral("/sneaky.txt");
    QVERIFY(writeFile(kept, "k"));
    QVERIFY(writeFile(twice, "t"));
    QVERIFY(writeFile(outside.filePath(QStringLiteral("sneaky.txt")), "s"));
    RecordingMailTransport transport;
    {
        // Lives in an inner block, so that its destructor has done the deleting before the files
        // are looked at.
        TMailEditorForm form(nullptr, QString(), QStringLiteral("a@b.test"), QString(), QString(), QString(), QString(),
                             QString(), 0, false, false, setup(&transport));
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("OK"));
        QVERIFY(form.AddAttachmentChecked(kept));
        QVERIFY(form.AddAttachmentChecked(twice));
        QVERIFY(!form.AddAttachmentChecked(twice));
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen().first().text.contains(QStringLiteral("This file is already attached!")));
        QCOMPARE(form.AttList, QStringList({kept, twice}));
        // "Delete" takes the last one.
        form.aDelAttExecute();
        QCOMPARE(form.AttList, QStringList({kept}));
        // Put back so that it is in the list when the window goes.
        form.AddAttachment(twice);
        form.AddAttachment(sneaky);
        QVERIFY(form.btnDelAttachment->isEnabled());
    }
    // Only what lies inside the temporary folder goes with the window.
    QVERIFY(QFile::exists(kept));
    QVERIFY(QFile::exists(outside.filePath(QStringLiteral("sneaky.txt"))));
    QVERIFY(!QFile::exists(twice));
}

void TstMailEditor::unattendedSendIsFiled()
{
    // Sets up the sender that SendEmailUnattended() uses. No transport is passed in, so the mail
    // takes its server from the branch row, which names the stub.
    RegisterLettersModules();
    QVERIFY(ModuleRegistry::instance().has<TMailRequest>());
    const qsizetype before = m_stub.messages().size();
    TUnattendedEmail email;
    email.HouseGUID = m_house;
    email.ClientGUID = m_vendor;
    email.PassOnGUID = m_house;
    email.Recipient = QStringLiteral("vera@home.test");
    email.Subject = QStringLiteral("Board erected");
    email.LetterHtml = QStringLiteral("<p>Your board is up.</p>");
    QVERIFY(SendEmailUnattended(email));
    QCOMPARE(m_stub.messages().size(), before + 1);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CustomerLetters WHERE ClientGUID = ? AND \"Desc\" = ?"),
                   {m_vendor, QStringLiteral("Board erected")}).toInt(), 1);
    // Takes the sender out again, so it does not stay set beyond this test.
    SetUnattendedEmailSender({});
}

QTEST_MAIN(TstMailEditor)
#include "tst_maileditor.moc"
