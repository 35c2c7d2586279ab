/*
 * Checks the spelling out of numbers and money in English words. Three table-driven tests work
 * upwards through the layers: a group of three digits, a whole number built of such groups, and a
 * parsed amount with pounds and pence. Two plain tests cover the digit helper, which writes
 * through its argument, and currencies other than the pound. No test leaves state behind for
 * another, so their order does not matter.
 */
#include "NumWords.h"

#include <QTest>

using namespace hlm;

class TestNumWords : public QObject {
    Q_OBJECT
private slots:
    void hundreds_data();
    void hundreds();
    void numbers_data();
    void numbers();
    void amounts_data();
    void amounts();
    void digitOutsideRangeLeavesResult();
    void otherCurrencies();
};

void TestNumWords::hundreds_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("useAnd");
    QTest::addColumn<QString>("words");
    QTest::newRow("zero") << 0 << true << "";
    QTest::newRow("ten") << 10 << true << "ten";
    QTest::newRow("eleven") << 11 << true << "eleven";
    QTest::newRow("nineteen") << 19 << true << "nineteen";
    QTest::newRow("twenty, no trailing space") << 20 << true << "twenty";
    QTest::newRow("twenty one") << 21 << true << "twenty one";
    QTest::newRow("forty seven") << 47 << true << "forty seven";
    QTest::newRow("hundred") << 100 << true << "one hundred";
    QTest::newRow("hundred and fifteen") << 115 << true << "one hundred and fifteen";
    QTest::newRow("two hundred and fifty") << 250 << true << "two hundred and fifty";
    QTest::newRow("without and") << 123 << false << "one hundred twenty three";
    // Only 1999 % 1000 = 999 is worded. The thousands are dropped without any sign of it, so
    // higher groups must be split off before the call.
    QTest::newRow("last three digits only") << 1999 << true << "nine hundred and ninety nine";
}

void TestNumWords::hundreds()
{
    QFETCH(int, value);
    QFETCH(bool, useAnd);
    QFETCH(QString, words);
    QCOMPARE(HundredsToWords(value, useAnd), words);
}

void TestNumWords::numbers_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("words");
    // Zero and below give an empty string, so a caller that wants to print "zero" has to supply
    // the word itself.
    QTest::newRow("zero") << qint64(0) << "";
    QTest::newRow("negative") << qint64(-5) << "";
    QTest::newRow("thousands") << qint64(2000) << "two thousand";
    // 1050 splits into 1 and 50. Groups are joined by a comma, and "and" appears only inside a
    // group that has both hundreds and a remainder.
    QTest::newRow("no and between groups") << qint64(1050) << "one thousand, fifty";
    QTest::newRow("one thousand one") << qint64(1001) << "one thousand, one";
    QTest::newRow("million") << qint64(1000000) << "one million";
    QTest::newRow("empty group skipped") << qint64(2000050) << "two million, fifty";
    QTest::newRow("all groups") << qint64(1234567)
                                << "one million, two hundred and thirty four thousand, five hundred and sixty seven";
    QTest::newRow("largest") << qint64(999999999)
                             << "nine hundred and ninety nine million, nine hundred and ninety nine thousand, nine "
                                "hundred and ninety nine";
    QTest::newRow("too large") << qint64(1000000000) << "Too large to express in words";
}

void TestNumWords::numbers()
{
    QFETCH(qint64, value);
    QFETCH(QString, words);
    QCOMPARE(NumberToWords(value), words);
}

void TestNumWords::amounts_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("price") << "250000" << "two hundred and fifty thousand pounds";
    QTest::newRow("pounds and pence") << "1234.56" << "one thousand, two hundred and thirty four pounds and fifty six pence";
    QTest::newRow("pence only") << "0.05" << "zero pounds and five pence";
    QTest::newRow("half") << "100.5" << "one hundred pounds and fifty pence";
    QTest::newRow("one pound, singular") << "1" << "one pound";
    QTest::newRow("one penny, singular") << "0.01" << "zero pounds and one penny";
    QTest::newRow("nothing") << "0" << "zero pounds";
    QTest::newRow("ten and ten") << "10.10" << "ten pounds and ten pence";
    QTest::newRow("two and a half") << "2.5" << "two pounds and fifty pence";
    // 2.005 is a tie and goes up to 2.01, while 2.0049 in the next row lies below the tie and
    // drops to 2.00.
    QTest::newRow("rounded half away from zero") << "2.005" << "two pounds and one penny";
    QTest::newRow("rounded down") << "2.0049" << "two pounds";
    QTest::newRow("negative") << "-10.10" << "minus ten pounds and ten pence";
    // The pounds are 0 and cannot carry a sign, so "minus" has to come from the amount as a whole.
    QTest::newRow("negative rounds away from zero") << "-0.005" << "minus zero pounds and one penny";
    // The overflow text takes the place of the pounds figure alone; the unit and the pence still
    // follow it.
    QTest::newRow("too large") << "1000000000.25" << "Too large to express in words pounds and twenty five pence";
}

void TestNumWords::amounts()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    const auto money = Money::parse(amount);
    // Ends the row here if the text does not parse, before the result is dereferenced.
    QVERIFY(money);
    QCOMPARE(AmountToWords(*money), words);
}

void TestNumWords::digitOutsideRangeLeavesResult()
{
    // A known text goes in first, so that a result left alone can be told from one that was
    // cleared.
    QString result = QStringLiteral("kept");
    DigitToWord(0, result);
    QCOMPARE(result, QStringLiteral("kept"));
    DigitToWord(10, result);
    QCOMPARE(result, QStringLiteral("kept"));
    DigitToWord(7, result);
    QCOMPARE(result, QStringLiteral("seven"));
}

void TestNumWords::otherCurrencies()
{
    QCOMPARE(CurrencyToWords(2, 1, QStringLiteral("\u20AC")), QStringLiteral("two euros and one cent"));
    QCOMPARE(CurrencyToWords(1, 50, QStringLiteral("$")), QStringLiteral("one dollar and fifty cents"));
}

QTEST_APPLESS_MAIN(TestNumWords)
#include "tst_numwords.moc"
