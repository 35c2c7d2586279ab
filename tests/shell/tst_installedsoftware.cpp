/*
 * Checks the lookup of an installed office suite against a PATH that the test controls. Each data
 * row gets its own directory, with at most one small script in it, and that directory becomes the
 * whole PATH while DetectWordInstalled and LibreOfficeProgram run.
 */
#include "shell/common/InstalledSoftware.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace hlm;

class tst_InstalledSoftware : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void officeSuite_data();
    void officeSuite();

private:
    QTemporaryDir m_dir;
};

void tst_InstalledSoftware::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_InstalledSoftware::officeSuite_data()
{
    QTest::addColumn<QString>("programName");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("found");
    QTest::newRow("soffice") << "soffice" << true << true;
    QTest::newRow("libreoffice") << "libreoffice" << true << true;
    QTest::newRow("not executable") << "soffice" << false << false;
    QTest::newRow("nothing") << "" << false << false;
}

void tst_InstalledSoftware::officeSuite()
{
    QFETCH(QString, programName);
    QFETCH(bool, executable);
    QFETCH(bool, found);
    // The row's tag names the directory, so a program left by one row cannot be found by the next.
    const QString bin = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(bin));
    if (!programName.isEmpty()) {
        QFile f(bin + QLatin1Char('/') + programName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    : QFile::ReadOwner | QFile::WriteOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());
    // Starts at -1, so the check for 0 shows that the call sets it, whether or not a program is
    // found.
    int platform = -1;
    const bool installed = DetectWordInstalled(platform);
    const QString program = LibreOfficeProgram();
    // Put back before the comparisons: a failing QCOMPARE returns at once and would leave the
    // changed PATH to the later rows.
    qputenv("PATH", oldPath);

    QCOMPARE(installed, found);
    QCOMPARE(platform, 0);
    QCOMPARE(program, found ? bin + QLatin1Char('/') + programName : QString());
}

QTEST_GUILESS_MAIN(tst_InstalledSoftware)
#include "tst_installedsoftware.moc"
