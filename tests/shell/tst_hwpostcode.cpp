/*
 * Runs IsValidPostcode over a table of accepted and refused strings. Qt Test calls validPostcode
 * once for each row that validPostcode_data adds, so a further case needs only a row.
 */
#include "platform/postcode/HWPostcode.h"

#include <QTest>

using namespace hlm;

class tst_HWPostcode : public QObject {
    Q_OBJECT

private slots:
    void validPostcode_data();
    void validPostcode();
};

void tst_HWPostcode::validPostcode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // The postcode doubles as the row name, so a failure shows which one broke. The outward codes
    // run from two characters (B1) to four (SW1A, DN55).
    for (const char* ok : {"B1 1RY", "M1 1AE", "SW1A 1AA", "W1A 0AX", "EC1A 1BB", "CR2 6XH", "DN55 1PT", "B33 8TH"})
        QTest::newRow(ok) << QString::fromLatin1(ok) << true;
    QTest::newRow("blanks before, between, after") << "  B1   1RY  " << true;
    QTest::newRow("no blank") << "B11RY" << false;
    QTest::newRow("short inward code") << "B1 1R" << false;
    QTest::newRow("long inward code") << "B1 1RYY" << false;
    QTest::newRow("lower case") << "b1 1ry" << false;
    QTest::newRow("lower case inward") << "B1 1ry" << false;
    QTest::newRow("digit then letter") << "1B 1RY" << false;
    QTest::newRow("two letters") << "BB 1RY" << false;
    QTest::newRow("five-character outward") << "SW1AA 1AA" << false;
    // Four characters is an allowed length, as SW1A shows, so A12B must fail on its order of
    // letters and digits.
    QTest::newRow("outward L D D L") << "A12B 1AA" << false;
    QTest::newRow("three words") << "B1 1RY X" << false;
    QTest::newRow("one word with blanks") << "  B1  " << false;
    QTest::newRow("tab instead of blank") << "B1\t1RY" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " " << false;
    // Unicode counts this as a letter, and the full-width one below as a digit, so a check built
    // on QChar::isLetter or isDigit would wrongly let both through.
    QTest::newRow("accented letter") << "B1 1R\u00C9" << false;
    QTest::newRow("full-width digit") << "B\uFF11 1RY" << false;
    QTest::newRow("quotes") << "\"B1 1RY\"" << false;
    QTest::newRow("very long word") << QString("B1 " + QStringLiteral("A").repeated(100000)) << false;
}

void tst_HWPostcode::validPostcode()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidPostcode(text), valid);
}

QTEST_APPLESS_MAIN(tst_HWPostcode)
#include "tst_hwpostcode.moc"
