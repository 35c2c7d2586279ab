#include "platform/system/OfficeConverter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

// The office suite's program stood in by small scripts: what it is given, how
// its failures and its time limit are handled.
class TstOfficeConverter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void argumentsAndResult();
    void failures_data();
    void failures();
    void outOfTime();

private:
    QString script(const QByteArray& body);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_input;
};

void TstOfficeConverter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A name that reads like an option, with blanks and a quote.
    m_input = m_dir->filePath(QStringLiteral("--convert-to exe; 'x'.RTF"));
    QFile f(m_input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 hello}");
}

QString TstOfficeConverter::script(const QByteArray& body)
{
    const QString path = m_dir->filePath(QStringLiteral("office"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void TstOfficeConverter::argumentsAndResult()
{
    // Writes its arguments one a line, then "converts" by copying the input.
    const QString args = m_dir->filePath(QStringLiteral("args.txt"));
    const QString program = script("for a in \"$@\"; do echo \"$a\"; done > '" + args.toUtf8()
                                   + "'\ncp \"${12}\" \"${11}/document.pdf\"\n");
    const QString pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    QString error;
    QVERIFY2(ConvertWithOffice(program, m_input, pdf, 10000, &error), qPrintable(error));
    QFile out(pdf);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("{\\rtf1 hello}"));
    QFile a(args);
    QVERIFY(a.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(a.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(given.size(), 12);
    QVERIFY(given.at(0).startsWith(QLatin1String("-env:UserInstallation=file:///")));
    QVERIFY(given.at(0).endsWith(QLatin1String("/profile")));
    QCOMPARE(given.mid(1, 9), QStringList({"--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
                                           "--nolockcheck", "--convert-to", "pdf", "--outdir"}));
    // The document goes in as a copy under a generated name, its kind kept.
    QVERIFY(given.at(11).endsWith(QLatin1String("/document.rtf")));
    // The work folder is gone.
    QVERIFY(!QFileInfo::exists(given.at(11)));
}

void TstOfficeConverter::failures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("fails") << QByteArray("echo 'Error: source file could not be loaded'\nexit 1\n")
                           << "LibreOffice could not convert the document: Error: source file could not be loaded";
    QTest::newRow("writes nothing") << QByteArray("exit 0\n") << "LibreOffice could not convert the document";
}

void TstOfficeConverter::failures()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QString said;
    const QString pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    QVERIFY(!ConvertWithOffice(script(body), m_input, pdf, 10000, &said));
    QCOMPARE(said, error);
    QVERIFY(!QFileInfo::exists(pdf));
    QVERIFY(!ConvertWithOffice(QString(), m_input, pdf, 10000, &said));
    QCOMPARE(said, QStringLiteral("LibreOffice is not installed"));
}

void TstOfficeConverter::outOfTime()
{
    // The launcher waits for a child of its own that would run on.
    const QString marker = m_dir->filePath(QStringLiteral("still-running"));
    const QString program = script("(sleep 3; touch '" + marker.toUtf8() + "') &\nwait\n");
    QElapsedTimer t;
    t.start();
    QString error;
    QVERIFY(!ConvertWithOffice(program, m_input, m_dir->filePath(QStringLiteral("out.pdf")), 300, &error));
    QVERIFY(t.elapsed() < 3000);
    QCOMPARE(error, QStringLiteral("LibreOffice did not finish the conversion in time (1 seconds)"));
    // Everything it started was stopped with it.
    QTest::qWait(3500);
    QVERIFY(!QFileInfo::exists(marker));
}

QTEST_GUILESS_MAIN(TstOfficeConverter)
#include "tst_officeconverter.moc"
