/*
 * Checks that version information is read out of a program file, using the test program itself as
 * the sample. initTestCase loads the program's bytes once into m_program; later tests write them
 * out whole, shortened or with damaged header fields and read the result back. A whole copy must
 * give the running program's version. A missing, foreign or damaged file must give empty strings
 * for each of the three values.
 */
#include "shell/main/HLMVersion.h"
#include "shell/common/HLMVersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace hlm;

class tst_HLMVersionInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runningProgram();
    void copiedProgram();
    void withoutVersionInformation_data();
    void withoutVersionInformation();

private:
    QTemporaryDir m_dir;
    QByteArray m_program;
};

void tst_HLMVersionInfo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile self(QCoreApplication::applicationFilePath());
    QVERIFY(self.open(QIODevice::ReadOnly));
    m_program = self.readAll();
    // Later rows take the first 64 bytes and write to offsets up to 0x3F, so the content must be
    // at least that long.
    QVERIFY(m_program.size() > 4096);
}

void tst_HLMVersionInfo::runningProgram()
{
    const THLMVersionInfo info;
    QCOMPARE(info.ProductName(), QStringLiteral("Hollowmere"));
    QCOMPARE(info.FileVersion(), programVersion());
    QVERIFY(info.LegalCopyright().startsWith(QStringLiteral("Copyright \u00A9")));
}

void tst_HLMVersionInfo::copiedProgram()
{
    const QString path = m_dir.filePath(QStringLiteral("copy"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(m_program);
    // Closed by hand because f is still in scope: the buffered bytes must be on disk before the
    // copy is read.
    f.close();
    QCOMPARE(THLMVersionInfo(path).FileVersion(), programVersion());
}

void tst_HLMVersionInfo::withoutVersionInformation_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    // The length is given because the text holds zero bytes: 17 for the first entry and 14 for the
    // second make 31. Without it the array would end at the first zero.
    QTest::newRow("text file") << QByteArray("ProductName=Fake\0FileVersion=9\0", 31) << true;
    QTest::newRow("ELF header only") << m_program.left(64) << true;
    QTest::newRow("cut short") << m_program.left(m_program.size() / 2) << true;
    QByteArray badTable = m_program;
    // In a 64-bit little-endian ELF header the offset fills bytes 0x28 to 0x2F. Setting the top
    // byte to 0x7F makes it huge yet still positive as a signed number.
    badTable[0x28] = char(0xFF); // section table offset far beyond the end
    badTable[0x2F] = char(0x7F);
    QTest::newRow("section table out of the file") << badTable << true;
    QByteArray badNames = m_program;
    badNames[0x3E] = char(0xFF); // index of the section names beyond the table
    badNames[0x3F] = char(0xFF);
    QTest::newRow("names table out of range") << badNames << true;
}

void tst_HLMVersionInfo::withoutVersionInformation()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    // The row's name is the file name, so rows do not share a file and the "missing file" row
    // finds none.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const THLMVersionInfo info(path);
    QCOMPARE(info.ProductName(), QString());
    QCOMPARE(info.FileVersion(), QString());
    QCOMPARE(info.LegalCopyright(), QString());
}

// The tests need applicationFilePath(), hence an application object, but no windows.
QTEST_GUILESS_MAIN(tst_HLMVersionInfo)
#include "tst_hlmversioninfo.moc"
