/*
 * Tests the conversion of RTF and DOCX documents to PDF by running the real office program and
 * reading the result back with pdftotext. Setup opens the test database and checks that both tools
 * can be found, then each test converts a fixture, a stored database row or a deliberately bad
 * input. The tests share one database session and one temporary directory, and the application's
 * own temp folder is emptied after each run. The last test hides the office program through PATH
 * to check how its absence is reported.
 */
#include "platform/widgets/DialogRunner.h"
#include "shell/data/DocConvert.h"
#include "shell/data/HWFiles.h"
#include "shell/common/InstalledSoftware.h"
#include "platform/system/OfficeConverter.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

const QString Documents = QStringLiteral(HLM_TEST_FIXTURES "/documents/");

// A run that asks for the whole suite (CI, or HLM_TEST_OFFICE_REQUIRED=1)
// fails without LibreOffice instead of skipping.
bool officeRequired()
{
    // A non-empty HLM_TEST_OFFICE_REQUIRED decides alone, so a value of 0 with CI=true still gives
    // false. Unset or empty falls through to CI.
    const QByteArray asked = qgetenv("HLM_TEST_OFFICE_REQUIRED");
    if (!asked.isEmpty())
        return asked != "0" && asked.toLower() != "false";
    const QByteArray ci = qgetenv("CI");
    return !ci.isEmpty() && ci != "0" && ci.toLower() != "false";
}

// The "-" argument sends the text to standard output. simplified() turns line breaks and runs of
// blanks into single spaces, so expected texts don't depend on page layout. If the tool can't
// start or takes over 30 seconds, the placeholder returned makes the caller's comparison fail with
// a readable cause.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QStringLiteral("<pdftotext did not run>");
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The program search path without LibreOffice while it lives.
class NoOfficeOnPath {
public:
    // Members are initialised before the body runs, so m_empty already exists when PATH is pointed
    // at it.
    NoOfficeOnPath() : m_path(qgetenv("PATH")) { qputenv("PATH", m_empty.path().toLocal8Bit()); }
    ~NoOfficeOnPath() { qputenv("PATH", m_path); }

private:
    QByteArray m_path;
    QTemporaryDir m_empty;
};

} // namespace

class TstDocConvert : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the tests and cleanup after each test function or
    // data row. It pairs convert_data with convert by name.
    void initTestCase();
    void cleanup();
    void convert_data();
    void convert();
    void storedDocument();
    void brokenDocument();
    void withoutOffice();

private:
    // Members are destroyed in reverse order, so the session goes before the database it was set
    // up with.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    QTemporaryDir m_dir;
};

void TstDocConvert::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    const bool haveOffice = !LibreOfficeProgram().isEmpty();
    const bool havePdfText = !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    if (!haveOffice || !havePdfText) {
        const QByteArray why = "LibreOffice (libreoffice-writer-nogui) and pdftotext (poppler-utils) are needed";
        if (officeRequired())
            QFAIL(why + " and this run asks for them (CI or HLM_TEST_OFFICE_REQUIRED)");
        // A skip or failure in initTestCase keeps all the other tests from running.
        QSKIP(why);
    }
}

void TstDocConvert::cleanup()
{
    // Leftovers from one test would otherwise upset the empty-folder check in storedDocument.
    QDir(MyTempFolder()).removeRecursively();
}

void TstDocConvert::convert_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("text");
    QTest::newRow("rtf") << "letter.rtf" << "Tenancy agreement for Rose Cottage, Kingsbridge. Rent is due monthly.";
    QTest::newRow("docx") << "inventory.docx" << "Inventory of Quay House, Flat 2. Two bedrooms, one kitchen.";
}

void TstDocConvert::convert()
{
    QFETCH(QString, document);
    QFETCH(QString, text);
    // A name that looks like an option or holds blanks changes nothing.
    const QString input = m_dir.filePath(QStringLiteral("--infilter=x ") + document);
    // QFile::copy refuses to overwrite, so an existing file of that name must go first.
    QFile::remove(input);
    QVERIFY(QFile::copy(Documents + document, input));
    const QString pdf = m_dir.filePath(document + QStringLiteral(".pdf"));
    // The RTF call reports failure by throwing, as withoutOffice checks, while the other returns
    // false and fills in a text.
    if (document.endsWith(QLatin1String(".rtf")))
        ConvertRTFFileToPDF(input, pdf);
    else {
        QString error;
        QVERIFY2(ConvertDocumentToPDF(input, pdf, &error), qPrintable(error));
    }
    QCOMPARE(pdfText(pdf), text);
}

void TstDocConvert::storedDocument()
{
    QFile docx(Documents + QStringLiteral("inventory.docx"));
    QVERIFY(docx.open(QIODevice::ReadOnly));
    const QByteArray bytes = docx.readAll();
    const QString house = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    test::InsertRow(m_session->db(), QStringLiteral("StoredDocs"),
                    {{QStringLiteral("HouseGUID"), house}, {QStringLiteral("StoredName"), QStringLiteral("Inventory")},
                     {QStringLiteral("IsPDF"), false}, {QStringLiteral("StoredDoc"), bytes}});
    // Records dialogs raised during the conversion; a successful one must show none.
    ScriptedDialogRunner runner;
    QVERIFY(ConvertStoredDocToPDF(bytes, house, QStringLiteral("Inventory")));
    QCOMPARE(runner.seen().size(), 0);
    QSqlQuery q = sql::exec(m_session->db(), QStringLiteral("SELECT IsPDF, StoredDoc FROM StoredDocs WHERE HouseGUID = ?"),
                            {house});
    QVERIFY(q.next());
    QVERIFY(q.value(0).toBool());
    const QString pdf = m_dir.filePath(QStringLiteral("stored.pdf"));
    QFile out(pdf);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(q.value(1).toByteArray());
    // Closing flushes the bytes to disk before pdftotext, a separate process, opens the file.
    out.close();
    QVERIFY(pdfText(pdf).startsWith(QLatin1String("Inventory of Quay House")));
    // Its temporary files are gone.
    QCOMPARE(QDir(MyTempFolder()).entryList(QDir::Files), QStringList());
}

void TstDocConvert::brokenDocument()
{
    // A document the suite cannot read: said with the reason, nothing stored.
    QString error;
    const QString input = m_dir.filePath(QStringLiteral("broken.docx"));
    QFile f(input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The first four bytes are the ZIP signature that a real DOCX starts with, but no archive
    // follows.
    f.write("PK\x03\x04 not really a document");
    f.close();
    QVERIFY(!ConvertDocumentToPDF(input, m_dir.filePath(QStringLiteral("broken.pdf")), &error));
    QVERIFY(!error.isEmpty());
    // none.rtf is never created, so this covers an absent input rather than an unreadable one.
    QVERIFY(!ConvertWithOffice(LibreOfficeProgram(), m_dir.filePath(QStringLiteral("none.rtf")),
                               m_dir.filePath(QStringLiteral("none.pdf")), 1000, &error));
    QVERIFY(error.contains(QLatin1String("missing")));
}

void TstDocConvert::withoutOffice()
{
    // Must come before the calls below; its destructor restores PATH however the function is left,
    // including by a failed check.
    NoOfficeOnPath noOffice;
    QCOMPARE(LibreOfficeProgram(), QString());
    ScriptedDialogRunner runner;
    // Without the office program the stored route returns false and shows no dialog, whereas the
    // RTF route below throws.
    QVERIFY(!ConvertStoredDocToPDF("whatever", QStringLiteral("{11111111-2222-3333-4444-555555555555}"),
                                   QStringLiteral("Inventory")));
    QCOMPARE(runner.seen().size(), 0);
    try {
        ConvertRTFFileToPDF(Documents + QStringLiteral("letter.rtf"), m_dir.filePath(QStringLiteral("x.pdf")));
        QFAIL("the conversion should fail");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), OfficeMissingText());
    }
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x.pdf"))));
}

QTEST_MAIN(TstDocConvert)
#include "tst_docconvert.moc"
