/*
 * Follows letter attachments from the database to the screen and back, along with the file helpers
 * beneath. OpenLetterAttachment writes the stored bytes under a generated name in a private folder
 * and picks the way by kind: the desktop, a built-in viewer or the office suite; an edit ends up
 * in the same database row. Dialogs are answered from a script and the desktop is replaced, so no
 * user is needed. The database session serves the whole run, while the temporary folders are
 * renewed for each data row. The last test sends a message with an attachment to a local mail
 * server.
 */
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/ExcelFrm.h"
#include "shell/common/WordFrm.h"
#include "shell/data/DocConvert.h"
#include "Shots.h"
#include "shell/data/HWFiles.h"
#include "platform/widgets/HWMisc.h"
#include "shell/data/Settings.h"
#include "shell/data/AttachmentEdit.h"
#include "shell/common/InstalledSoftware.h"
#include "platform/system/OfficeConverter.h"
#include "shell/data/SendSMTP.h"
#include "ShellFixture.h"
#include "platform/net/SmtpClient.h"
#include "SmtpStub.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QJsonArray>
#include <QPdfWriter>
#include <QPainter>
#include <QTableWidget>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

// Only the file's existence and name matter to the tests that use it, so it stays empty.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

QByteArray smallPdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter p(&writer);
    p.drawText(QPointF(100, 100), QStringLiteral("Stored letter"));
    // Ending the painter finishes the PDF. Until then the buffer lacks the closing part of the
    // document, and the returned bytes would be incomplete.
    p.end();
    return bytes;
}

} // namespace

class TstHWFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void imageIndex_data();
    void imageIndex();
    void tempNames();
    void deleteByMask();
    void hostileNames_data();
    void hostileNames();
    void waitsForTheProgramWithALimit_data();
    void waitsForTheProgramWithALimit();
    void openAttachment_data();
    void openAttachment();
    void spreadsheetAttachment_data();
    void spreadsheetAttachment();
    void officeEditComesBack_data();
    void officeEditComesBack();
    void officeEditArgumentsAreTaken();
    void wordAttachment_data();
    void wordAttachment();
    void wordAttachmentWithoutOffice();
    void officeWithoutWindowsEditsNothing_data();
    void officeWithoutWindowsEditsNothing();
    void unattendedEmail();

private:
    // Returns the new row's key, by which a test opens the attachment and reads it back.
    QString addAttachment(const QString& name, const QByteArray& data);
    // Declared before m_session so that it is destroyed after it.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstHWFiles::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstHWFiles::init()
{
    // Qt calls init and cleanup around each data row, not just each function, so a row starts with
    // an empty folder.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TstHWFiles::cleanup()
{
    m_dir.reset();
    // Removing the private folder restarts the numbering of generated names. Without it, a later
    // row would get Attachment0002 where it expects Attachment0001.
    QDir(MyTempFolder()).removeRecursively();
}

QString TstHWFiles::addAttachment(const QString& name, const QByteArray& data)
{
    return test::InsertRow(m_session->db(), QStringLiteral("CustomerLettersAtt"),
                           {{QStringLiteral("Filename"), name}, {QStringLiteral("Attachment"), data}});
}

void TstHWFiles::imageIndex_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("index");
    QTest::newRow("pdf") << ".pdf" << 17;
    QTest::newRow("xlsx") << ".xlsx" << 135;
    // Upper case counts the same as lower case.
    QTest::newRow("csv") << ".CSV" << 135;
    QTest::newRow("ods") << ".ods" << 135;
    QTest::newRow("docm") << ".docm" << 19;
    QTest::newRow("rtf") << ".rtf" << 19;
    QTest::newRow("log") << ".log" << 62;
    QTest::newRow("msg") << ".msg" << 76;
    QTest::newRow("png") << ".png" << 11;
    QTest::newRow("jpeg") << ".jpeg" << 40;
    QTest::newRow("zip") << ".zip" << 136;
    QTest::newRow("empty") << "" << 40;
    // Begins like .pdf but must not be taken for it; it gets 40, as the empty extension does.
    QTest::newRow("pdfx") << ".pdfx" << 40;
}

void TstHWFiles::imageIndex()
{
    QFETCH(QString, ext);
    QFETCH(int, index);
    QCOMPARE(FileExtImageIndex(ext), index);
}

void TstHWFiles::tempNames()
{
    const QString d = m_dir->path() + QLatin1Char('/');
    // A free name is used as it stands; a number is added only on a clash.
    QCOMPARE(UniqueTempFileName(d, QStringLiteral("DOC"), QStringLiteral("PDF")), d + "DOC.PDF");
    touch(d + "DOC.PDF");
    touch(d + "DOC0001.PDF");
    // DOC.PDF and DOC0001.PDF are both taken, so the count goes on to 0002.
    QCOMPARE(UniqueTempFileName(d, QStringLiteral("DOC"), QStringLiteral("PDF")), d + "DOC0002.PDF");
    // An empty name whose plain file exists goes on with $HLM.
    touch(d + ".pdf");
    // The folder is passed without its closing slash here, and the result still has exactly one.
    QCOMPARE(UniqueTempFileName(m_dir->path(), QString(), QStringLiteral("pdf")), d + "$HLM0001.pdf");
    QCOMPARE(NextNumberedFileName(m_dir->path(), QStringLiteral("DOC"), QStringLiteral("PDF")), d + "DOC0002.PDF");
    // An existing file is shown by its bare name; a path with no file behind it comes back
    // unchanged.
    QCOMPARE(GetShellDisplayName(d + "DOC.PDF"), QStringLiteral("DOC.PDF"));
    QCOMPARE(GetShellDisplayName(d + "none.txt"), d + "none.txt");
}

void TstHWFiles::deleteByMask()
{
    const QString d = m_dir->path() + QLatin1Char('/');
    for (const char* name : {"a.tmp", "b.tmp", ".hidden.tmp", "c.txt"})
        touch(d + QLatin1String(name));
    // A folder whose name fits the mask: only files may be deleted, so it has to survive.
    QDir().mkpath(d + "sub.tmp");
    // A read-only file must go as well.
    QFile::setPermissions(d + "b.tmp", QFileDevice::ReadOwner);
    DeleteFilesByMask(m_dir->path(), QStringLiteral("*.tmp"));
    // Hidden entries are listed too; otherwise a surviving .hidden.tmp would go unnoticed.
    QCOMPARE(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"c.txt", "sub.tmp"}));
}

void TstHWFiles::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("opened");
    QTest::newRow("climbs out, a script") << "../../evil.sh" << "Attachment0001.sh" << false;
    QTest::newRow("windows path, a program") << "..\\..\\Windows\\evil.exe" << "Attachment0001.exe" << false;
    // 296 letters and ".pdf" make 300 characters, too long for a file name on common file systems.
    // Only the extension is kept, so the file can be written and opened.
    QTest::newRow("300 characters") << QString(296, QLatin1Char('a')) + ".pdf" << "Attachment0001.pdf" << true;
    // The text after the dot is overlong and contains a path, so it is dropped for .dat.
    QTest::newRow("long hostile extension") << "x." + QString(300, QLatin1Char('b')) + "/../y"
                                            << "Attachment0001.dat" << false;
    QTest::newRow("no extension") << "README" << "Attachment0001.dat" << false;
    QTest::newRow("web page") << "page.html" << "Attachment0001.html" << false;
    QTest::newRow("odd extension characters") << "report.p\xC3\xA9" "df;rm" << "Attachment0001.pdfrm" << false;
}

void TstHWFiles::hostileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, opened);
    const QString folder = m_dir->filePath(QStringLiteral("private"));
    // Each row writes the same script text, so the expected outcome turns on the name alone.
    const QString path = WriteReceivedFile(folder, name, "#!/bin/sh\ntouch /tmp/owned\n");
    QCOMPARE(path, folder + QLatin1Char('/') + written);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    // Qt reports the current user's rights beside the owner's, so those bits are masked out. What
    // is left must be exactly read and write for the owner: no execute bit and nothing for group
    // or others.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A name that climbed one level would leave a second entry here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"private"}));

    RecordingDesktopLauncher desktop;
    QCOMPARE(ShellExecuteAndWait(nullptr, path), opened);
    QCOMPARE(desktop.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(desktop.opened.first(), QUrl::fromLocalFile(path));

    // A second file of the same name never overwrites the first.
    const QString again = WriteReceivedFile(folder, name, "second");
    QVERIFY(again != path);
    // The extension differs from row to row, so only the numbered part is compared.
    QVERIFY(QFileInfo(again).fileName().startsWith(QLatin1String("Attachment0002")));
    // An executable file is never opened, whatever its name.
    QFile::setPermissions(again, QFile::permissions(again) | QFileDevice::ExeOwner);
    // This holds for the .pdf row too, whose first copy was opened: the execute bit outweighs the
    // extension.
    QVERIFY(!IsOpenableDocument(again));
}

namespace {

// The desktop starting a real program for the document: a shell line that
// takes its time, then marks the document as seen.
class ProgramLauncher final : public DesktopLauncher {
public:
    // Installs itself and keeps the launcher it displaced, which the destructor puts back.
    // Launchers must therefore end in the reverse order of their creation, as locals do.
    ProgramLauncher() : m_previous(install(this)) {}
    ~ProgramLauncher() override { install(m_previous); }
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
    QString line;
    // Hands the running process to the caller, who owns it from then on. On failure the caller's
    // pointer is left untouched and the local process is destroyed.
    bool startDocument(const QString& path, std::unique_ptr<QProcess>& process) override
    {
        opened.append(QUrl::fromLocalFile(path));
        auto p = std::make_unique<QProcess>();
        // With sh -c, the word after the command line becomes $0 and the next one $1. The extra
        // "sh" is there so that the path arrives as $1, which the line uses.
        p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line, QStringLiteral("sh"), path});
        if (!p->waitForStarted())
            return false;
        // Taken before the move, which leaves p empty.
        started = p.get();
        process = std::move(p);
        return true;
    }
    // Turns null when the process object is destroyed, which lets the test see that a program left
    // running is cleaned up.
    QPointer<QProcess> started;

private:
    DesktopLauncher* m_previous;
};

} // namespace

void TstHWFiles::waitsForTheProgramWithALimit_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("seenOnReturn");
    QTest::addColumn<bool>("told");
    QTest::newRow("ends within the limit") << "sleep 0.5; touch \"$1.seen\"" << 20000 << true << false;
    // The program needs 3 seconds but gets 400 ms, so the call returns before the marker exists
    // and the user is told the document is still open.
    QTest::newRow("still running at the limit") << "sleep 3; touch \"$1.seen\"" << 400 << false << true;
}

void TstHWFiles::waitsForTheProgramWithALimit()
{
    QFETCH(QString, line);
    QFETCH(int, limitMs);
    QFETCH(bool, seenOnReturn);
    QFETCH(bool, told);
    const QString path = WriteReceivedFile(m_dir->filePath(QStringLiteral("wait")), QStringLiteral("letter.pdf"), "%PDF");
    ProgramLauncher desktop;
    desktop.line = line;
    ScriptedDialogRunner runner;
    // Queued only where the message is expected; in the other row no dialog may appear.
    if (told)
        runner.answer(mrOk);
    QElapsedTimer clock;
    clock.start();
    // True in both rows: reaching the limit is not a failure to open.
    QVERIFY(ShellExecuteAndWait(nullptr, path, limitMs));
    // Less than the 3 seconds the slow program sleeps, so a call that waited for its end would
    // fail here.
    QVERIFY(clock.elapsed() < 2500); // never past the limit by much
    QCOMPARE(QFile::exists(path + QStringLiteral(".seen")), seenOnReturn);
    QCOMPARE(runner.seen().size(), told ? 1 : 0);
    if (told)
        QVERIFY(runner.seen().first().text.contains(MsgStillOpen(path, limitMs)));
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(desktop.opened.size(), 1);
    // A program left running carries on, and its process goes when it ends.
    QTRY_VERIFY_WITH_TIMEOUT(desktop.started.isNull(), 10000);
    // The marker is the program's last step, so its presence shows that the program was not killed
    // at the limit.
    QVERIFY(QFile::exists(path + QStringLiteral(".seen")));
}

void TstHWFiles::openAttachment_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QString>("viewer");
    QTest::newRow("text file") << "notes.txt" << QByteArray("Call back on Monday") << 1 << "";
    QTest::newRow("script") << "../../evil.sh" << QByteArray("#!/bin/sh\n") << 0 << "";
    // A PDF goes to the built-in viewer, recognised by its title, and so the desktop gets nothing.
    QTest::newRow("pdf") << "Offer letter.pdf" << smallPdf() << 0 << "Applicants Document -Offer letter.pdf";
    QTest::newRow("empty attachment") << "empty.txt" << QByteArray() << 0 << "";
}

void TstHWFiles::openAttachment()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(int, opened);
    QFETCH(QString, viewer);
    const QString guid = addAttachment(name, data.isEmpty() ? QVariant().toByteArray() : data);
    // Writes a real NULL into the column, so the row does not depend on how an empty byte array is
    // bound.
    if (data.isEmpty())
        sql::exec(m_session->db(), QStringLiteral("UPDATE CustomerLettersAtt SET Attachment = NULL WHERE \"GUID\" = ?"),
                  {guid});
    RecordingDesktopLauncher desktop;
    ScriptedDialogRunner runner;
    if (!viewer.isEmpty())
        runner.answer(QDialog::Rejected);
    // The suggested path contains the raw name, "../../evil.sh" in one row. The checks below
    // expect it to have no influence on where the file lands.
    OpenLetterAttachment(nullptr, guid, MyTempFolder() + name);
    QCOMPARE(desktop.opened.size(), opened);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), viewer.isEmpty() ? 0 : 1);
    if (!viewer.isEmpty())
        QCOMPARE(runner.seen().first().title, viewer);
    // Whatever was written lies in the private folder under a generated name.
    const QStringList files = QDir(MyTempFolder()).entryList(QDir::Files);
    // Passes with no files as well, since some rows need not write one.
    for (const QString& f : files)
        QVERIFY2(f.startsWith(QLatin1String("Attachment0001.")), qPrintable(f));
    // The mask covers read, write and execute for owner, user, group and others. The folder must
    // be open to its owner and to no one else.
    QCOMPARE(QFile::permissions(MyTempFolder()) & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                 | QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (opened)
        QCOMPARE(desktop.opened.first().toLocalFile(), MyTempFolder() + "Attachment0001.txt");
}

void TstHWFiles::officeEditComesBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source"); // what the edit is made from; empty: closed without saving
    QTest::addColumn<QByteArray>("sourceText");
    QTest::addColumn<QString>("format");
    // Word's macro documents, which the document viewer does not write, go to the suite.
    QTest::newRow("macro document") << "Offer letter.docm" << "edit.html"
                                     << QByteArray("<html><body><p>Offer accepted at 250,000</p></body></html>") << "docx";
    QTest::newRow("spreadsheet") << "prices.xlsx" << "edit.csv" << QByteArray("Room,Price\r\nKitchen,1200\r\n")
                                 << "xlsx";
    QTest::newRow("closed without saving") << "notes.docm" << "" << QByteArray() << "";
}

void TstHWFiles::officeEditComesBack()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(QByteArray, sourceText);
    QFETCH(QString, format);
    const QString office = LibreOfficeProgram();
    if (office.isEmpty())
        QSKIP("LibreOffice is not installed");
    const QByteArray original("stored before the edit");
    const QString guid = addAttachment(name, original);
    // A headless conversion stands in for the user's edit and save in the suite.
    struct Restore {
        TOfficeEditor kept = OfficeEditor();
        ~Restore() { OfficeEditor() = kept; }
    } restore;
    QString edited;
    QByteArray saved;
    // Stands where the office suite would be started. It receives the path of the temporary copy
    // and a callback to call when editing is over.
    OfficeEditor() = [&](const QString& path, std::function<void()> finished) {
        edited = path;
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy must hold the stored bytes exactly before anything is edited.
        QCOMPARE(copy.readAll(), original);
        copy.close();
        if (!source.isEmpty()) {
            QFile in(m_dir->filePath(source));
            QVERIFY(in.open(QIODevice::WriteOnly));
            in.write(sourceText);
            in.close();
            const QString out = m_dir->filePath(QStringLiteral("out.") + format);
            QString error;
            QVERIFY2(ConvertWithOfficeTo(office, in.fileName(), out, format, OfficeConversionTimeoutMs, &error),
                     qPrintable(error));
            QFile made(out);
            QVERIFY(made.open(QIODevice::ReadOnly));
            saved = made.readAll();
            // The new content goes into the same path, because that is the file read back after
            // the edit.
            QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
            copy.write(saved);
            copy.close();
        }
        // Called after the file is closed, and also when nothing was saved: it tells the opener to
        // compare, store and remove the copy.
        finished();
    };
    RecordingDesktopLauncher desktop;
    OpenLetterAttachment(nullptr, guid, MyTempFolder() + name);
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(edited.startsWith(MyTempFolder()));
    QVERIFY(!QFile::exists(edited)); // the temporary copy is gone
    const QByteArray stored =
        sql::scalar(m_session->db(), QStringLiteral("SELECT Attachment FROM CustomerLettersAtt WHERE \"GUID\" = ?"),
                    {guid})
            .toByteArray();
    QCOMPARE(stored, source.isEmpty() ? original : saved);
    // Keeps the comparison above from passing on two empty results. The original text has only 22
    // bytes, so more than 100 also means it was replaced.
    QVERIFY(stored.size() > 100 || source.isEmpty());
}

void TstHWFiles::wordAttachment_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("edit");
    QTest::newRow("rtf edited") << "Terms.rtf" << true;
    QTest::newRow("docx edited") << "Offer letter.docx" << true;
    QTest::newRow("doc edited") << "Old terms.doc" << true;
    QTest::newRow("docx closed without an edit") << "Offer letter.docx" << false;
}

void TstHWFiles::wordAttachment()
{
    QFETCH(QString, name);
    QFETCH(bool, edit);
    const QString office = LibreOfficeProgram();
    if (office.isEmpty()) {
        // Lets a run that must cover the office suite fail where it would otherwise skip without
        // notice.
        if (qEnvironmentVariableIntValue("HLM_TEST_OFFICE_REQUIRED"))
            QFAIL("LibreOffice is needed and this run asks for it");
        QSKIP("LibreOffice is not installed");
    }
    // The attachment as the suite writes the format.
    const QString format = QFileInfo(name).suffix();
    QFile html(m_dir->filePath(QStringLiteral("letter.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.write("<html><body><p>Offer accepted at 250,000</p><p>Completion in May</p></body></html>");
    html.close();
    QString error;
    const QString made = m_dir->filePath(QStringLiteral("made.") + format);
    QVERIFY2(ConvertWithOfficeTo(office, html.fileName(), made, format, OfficeConversionTimeoutMs, &error), qPrintable(error));
    QFile madeFile(made);
    QVERIFY(madeFile.open(QIODevice::ReadOnly));
    const QByteArray original = madeFile.readAll();
    const QString guid = addAttachment(name, original);

    RecordingDesktopLauncher desktop;
    ScriptedDialogRunner runner;
    // Runs while the viewer is open, inside OpenLetterAttachment. The cast to a reference throws
    // if some other dialog appears first.
    runner.expect([&](QDialog& dlg) {
        auto& word = dynamic_cast<TWordForm&>(dlg);
        QCOMPARE(word.windowTitle(), QStringLiteral("HLM Document Viewer"));
        QVERIFY(!word.ReadOnly());
        QVERIFY(word.RichEdit->toPlainText().contains(QStringLiteral("Offer accepted at 250,000")));
        QVERIFY(!word.aSave->isEnabled()); // showing it is no change
        if (!edit) {
            word.reject();
            return;
        }
        // Typing at the end joins the new words to "Completion in May", which the last checks look
        // for as one phrase.
        word.RichEdit->moveCursor(QTextCursor::End);
        QTest::keyClicks(word.RichEdit, QStringLiteral(" Keys at the office."));
        QVERIFY(word.aSave->isEnabled());
        word.aSave->trigger();
    });
    // Created after the row was inserted, since the case without an edit expects no change to be
    // heard at all.
    test::HeardChanges heard;
    OpenLetterAttachment(nullptr, guid, MyTempFolder() + name);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 1); // no question, no error
    QVERIFY(desktop.opened.isEmpty());
    const QByteArray stored =
        sql::scalar(m_session->db(), QStringLiteral("SELECT Attachment FROM CustomerLettersAtt WHERE \"GUID\" = ?"),
                    {guid})
            .toByteArray();
    if (!edit) {
        // Closing without an edit must leave the bytes identical; a fresh conversion of the same
        // text could differ.
        QCOMPARE(stored, original);
        QVERIFY(heard.take().isEmpty());
        return;
    }
    QVERIFY(stored != original);
    bool announced = false;
    // The change must name both the table and this row, so that other views can tell which
    // attachment to reload.
    for (const db::ChangeSet& c : heard.take())
        announced = announced || c.touches(QStringLiteral("CustomerLettersAtt"), guid);
    QVERIFY(announced);
    // Written back in its own format: the suite reads the edit out of it.
    const QString back = m_dir->filePath(QStringLiteral("back.") + format);
    QFile backFile(back);
    QVERIFY(backFile.open(QIODevice::WriteOnly));
    backFile.write(stored);
    backFile.close();
    const QString text = m_dir->filePath(QStringLiteral("back.txt"));
    // Plain text is the target so that the words can be searched whatever the format of the
    // attachment.
    QVERIFY2(ConvertWithOfficeTo(office, back, text, QStringLiteral("txt"), OfficeConversionTimeoutMs, &error),
             qPrintable(error));
    QFile textFile(text);
    QVERIFY(textFile.open(QIODevice::ReadOnly));
    const QString words = QString::fromUtf8(textFile.readAll());
    QVERIFY2(words.contains(QStringLiteral("Completion in May Keys at the office.")), qPrintable(words));
    QVERIFY(words.contains(QStringLiteral("Offer accepted at 250,000")));
}

void TstHWFiles::wordAttachmentWithoutOffice()
{
    const QString guid = addAttachment(QStringLiteral("Terms.rtf"), QByteArray("{\\rtf1\\ansi Terms of business\\par}"));
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    // The suite is looked up on the search path, so pointing PATH at an empty folder hides it even
    // on a machine that has it.
    qputenv("PATH", empty.path().toLocal8Bit());
    // Restores PATH on any way out of the function, as it belongs to the whole process and later
    // tests look for the suite.
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{path};
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        auto& word = dynamic_cast<TWordForm&>(dlg);
        // Without the suite the RTF text can be shown but not written back, so the viewer opens
        // read-only and says why.
        QVERIFY(word.ReadOnly());
        QVERIFY(word.RichEdit->isReadOnly());
        QVERIFY(test::ShowsText(word, OfficeMissingText()));
        QVERIFY(word.RichEdit->toPlainText().contains(QStringLiteral("Terms of business")));
        QVERIFY(!word.aSave->isEnabled());
        word.reject();
    });
    OpenLetterAttachment(nullptr, guid, MyTempFolder() + QStringLiteral("Terms.rtf"));
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(sql::scalar(m_session->db(), QStringLiteral("SELECT Attachment FROM CustomerLettersAtt WHERE \"GUID\" = ?"),
                         {guid})
                 .toByteArray(),
             QByteArray("{\\rtf1\\ansi Terms of business\\par}"));
}

void TstHWFiles::officeEditArgumentsAreTaken()
{
    // The suite takes the command line the editor gives it (it refuses unknown
    // options at once); here it stops as soon as it has started.
    const QString office = LibreOfficeProgram();
    if (office.isEmpty())
        QSKIP("LibreOffice is not installed");
    QFile doc(m_dir->filePath(QStringLiteral("Attachment0001.rtf")));
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.write("{\\rtf1 Terms}");
    doc.close();
    QProcess suite;
    // The editor's own arguments are appended unchanged, and they are what is under test. The
    // profile lies in the test's folder, apart from the user's.
    suite.setProgram(office);
    suite.setArguments(QStringList{QStringLiteral("--headless"), QStringLiteral("--terminate_after_init")}
                       + OfficeEditArguments(doc.fileName(), m_dir->filePath(QStringLiteral("profile"))));
    suite.start();
    QVERIFY(suite.waitForFinished(OfficeConversionTimeoutMs));
    QCOMPARE(suite.exitCode(), 0);
    QVERIFY2(!suite.readAllStandardOutput().contains("Error in option"), "an option the suite does not know");
}

void TstHWFiles::officeWithoutWindowsEditsNothing_data()
{
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<bool>("windows");
    QTest::newRow("desktop build") << QStringList{"libvclplug_gtk3lo.so", "libmergedlo.so"} << true;
    // libmergedlo.so is in both rows and so decides nothing; the libvclplug file makes the
    // difference.
    QTest::newRow("conversions only") << QStringList{"libmergedlo.so"} << false;
}

void TstHWFiles::officeWithoutWindowsEditsNothing()
{
    // The program is found through a link on the search path, as Debian installs it.
    QFETCH(QStringList, beside);
    QFETCH(bool, windows);
    QDir dir(m_dir->path());
    dir.mkpath(QStringLiteral("program"));
    dir.mkpath(QStringLiteral("bin"));
    // Empty files are enough, since the check goes by which names lie beside the program.
    for (const QString& name : beside + QStringList{QStringLiteral("soffice")}) {
        QFile f(dir.filePath(QStringLiteral("program/") + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The bin folder holds only the link. The check has to follow it to the program folder, or it
    // would find no libraries in the first row.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("program/soffice")), dir.filePath(QStringLiteral("bin/soffice"))));
    QCOMPARE(OfficeCanShowWindows(dir.filePath(QStringLiteral("bin/soffice"))), windows);
    QVERIFY(!OfficeCanShowWindows(dir.filePath(QStringLiteral("bin/missing"))));
}

void TstHWFiles::spreadsheetAttachment_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("saved") << true;
    QTest::newRow("closed without saving") << false;
}

void TstHWFiles::spreadsheetAttachment()
{
    QFETCH(bool, save);
    // The quoted field contains a comma, so a reader that split on commas alone would see three
    // columns in the second line.
    const QByteArray csv = "Room,Size\r\nKitchen,\"3.2m, 4m\"\r\n";
    const QString guid = addAttachment(QStringLiteral("rooms.csv"), csv);
    ScriptedDialogRunner runner;
    runner.expect([save](QDialog& dlg) {
        auto& sheet = static_cast<TExcelForm&>(dlg);
        QCOMPARE(sheet.windowTitle(), QStringLiteral("HLM Spreadsheet Viewer"));
        // The heading line is row 0 of the table, so the kitchen is row 1 and its size column 1.
        QCOMPARE(sheet.SpreadSheet->item(1, 1)->text(), QStringLiteral("3.2m, 4m"));
        QVERIFY(!sheet.aSave->isEnabled());
        sheet.SpreadSheet->item(1, 0)->setText(QStringLiteral("Kitchen \"big\""));
        QVERIFY(sheet.aSave->isEnabled());
        if (save)
            sheet.aSave->trigger();
        else
            sheet.reject();
    });
    // Closing with a change pending raises a question. Its answer is queued after the viewer's, in
    // the order the dialogs appear.
    if (!save)
        runner.click(QStringLiteral("Don't Save"));
    OpenLetterAttachment(nullptr, guid, QStringLiteral("rooms.csv"));
    QCOMPARE(runner.faults(), 0);
    const QByteArray stored =
        sql::scalar(m_session->db(), QStringLiteral("SELECT Attachment FROM CustomerLettersAtt WHERE \"GUID\" = ?"),
                    {guid})
            .toByteArray();
    // A field containing quotes is wrapped in quotes and has its own doubled. The size keeps its
    // quotes because of the comma, and plain fields stay bare.
    QCOMPARE(stored, save ? QByteArray("Room,Size\r\n\"Kitchen \"\"big\"\"\",\"3.2m, 4m\"\r\n") : csv);
}

void TstHWFiles::unattendedEmail()
{
    test::SmtpStub stub;
    QVERIFY2(stub.start({}), qPrintable(stub.errorString()));
    // Leaves the branch added next as the only one, so the mail settings can come from nowhere but
    // the local server's port.
    sql::exec(m_session->db(), QStringLiteral("DELETE FROM Branches"));
    test::AddBranch(m_session->db(), QStringLiteral("Kingsbridge"), QStringLiteral("KIN"), true,
                    {{"EmailServer", "127.0.0.1"}, {"SMTPPort", stub.port()}});
    TBranchSettings branch;
    branch.ThisEmail = QStringLiteral("lettings@agency.test");
    branch.ThisBranch = QStringLiteral("Kingsbridge");
    const QString attachment = m_dir->filePath(QStringLiteral("schedule.pdf"));
    {
        // The inner block closes the file, so the whole PDF is on disk before the message takes it
        // as an attachment.
        QFile f(attachment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(smallPdf());
    }
    TUnattendedEmail email;
    // The blanks around the address are deliberate: the message must carry it trimmed.
    email.Recipient = QStringLiteral(" ann@example.test ");
    email.Subject = QStringLiteral("Your viewing");
    email.LetterHtml = QStringLiteral("<p>Dear Ann, your viewing is confirmed.</p>");
    email.Attachments = {attachment};
    const MailMessage message = UnattendedEmailMessage(email, branch);
    QCOMPARE(message.from.address, branch.ThisEmail);
    QCOMPARE(message.from.name, branch.ThisBranch);
    QCOMPARE(message.to.first().address, QStringLiteral("ann@example.test"));
    TMailSendContext context;
    // The same code the branch was added with; the sending routine gets the branch through it, not
    // through the settings above.
    context.ThisBranchRef = QStringLiteral("KIN");
    SmtpClient smtp;
    QString failure;
    QVERIFY2(SendSMTPMessage(m_session->db(), context, QString(), message, &failure, smtp), qPrintable(failure));
    // The server handles the message in this thread's event loop, so the check has to wait and let
    // it run.
    QTRY_COMPARE(stub.messages().size(), 1);
    const QJsonObject mail = stub.messages().first();
    QCOMPARE(mail.value(QLatin1String("subject")).toString(), QStringLiteral("Your viewing"));
    // The whole record is searched as text, so the check does not depend on which field holds the
    // file name.
    QVERIFY(QJsonDocument(mail).toJson().contains("schedule.pdf"));
    QVERIFY(QJsonDocument(mail).toJson().contains("ann@example.test"));
    // An empty letter still makes a message the server takes.
    email.LetterHtml.clear();
    // With no letter the plain text is a single space, so the body is not empty.
    QCOMPARE(UnattendedEmailMessage(email, branch).plainBody, QStringLiteral(" "));
}

QTEST_MAIN(TstHWFiles)
#include "tst_hwfiles.moc"
