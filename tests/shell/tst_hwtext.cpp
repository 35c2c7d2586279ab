/*
 * Pins down the plain text helpers: splitting into words, grouping digits, checking e-mail
 * addresses and file names, putting prices into text and converting lengths. Each test slot has a
 * partner ending in _data that fills its table, and Qt Test runs the slot once per row. The tests
 * share no state, so rows can be added or moved freely. Many rows mark the edge of a rule, so
 * changing a helper's behaviour means changing its row as well.
 */
#include "platform/text/HWText.h"

#include <QTest>

using namespace hlm;

class tst_HWText : public QObject {
    Q_OBJECT

private slots:
    void delimitedWords_data();
    void delimitedWords();
    void thousandSeparators_data();
    void thousandSeparators();
    void emailAddress_data();
    void emailAddress();
    void fileName_data();
    void fileName();
    void priceText_data();
    void priceText();
    void metricConversion_data();
    void metricConversion();
};

void tst_HWText::delimitedWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delims");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("count");
    // Positions count from 1, which leaves 0 free to mean that there is no such word.
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("word");

    const QString twoWords = QStringLiteral("  one   two  ");
    QTest::newRow("blanks around, word 1") << twoWords << " " << 1 << 2 << 3 << "one";
    // The two leading blanks take positions 1 and 2, "one" takes 3 to 5 and three blanks 6 to 8,
    // so "two" starts at 9.
    QTest::newRow("blanks around, word 2") << twoWords << " " << 2 << 2 << 9 << "two";
    QTest::newRow("blanks around, word 3") << twoWords << " " << 3 << 2 << 0 << "";
    // A word number below 1 or above the count gives start 0 and an empty word, while the count
    // itself does not depend on it.
    QTest::newRow("word 0") << twoWords << " " << 0 << 2 << 0 << "";
    QTest::newRow("negative word") << twoWords << " " << -1 << 2 << 0 << "";
    QTest::newRow("empty text") << "" << " " << 1 << 0 << 0 << "";
    // With nothing to split on, the whole text is one word, its blank included.
    QTest::newRow("no delimiters given") << "a b" << "" << 1 << 1 << 1 << "a b";
    QTest::newRow("only delimiters") << ",,;," << ",;" << 1 << 0 << 0 << "";
    // A run of delimiters separates only once: ";;" makes no empty word, so c at position 6 is the
    // third word.
    QTest::newRow("two delimiters") << "a,b;;c" << ",;" << 3 << 3 << 6 << "c";
    // The closing inch sign ends the text without starting a third word.
    QTest::newRow("feet and inches") << "12'6\"" << "\"'" << 2 << 2 << 4 << "6";
    QTest::newRow("latin-1 delimiter") << "a\u00E9b" << "\u00E9" << 2 << 2 << 3 << "b";
    // A delimiter with a code above 255 is ignored, so the euro sign stays inside the word,
    // whereas the é of the row above does split.
    QTest::newRow("beyond 255 never delimits") << "a\u20ACb" << "\u20AC" << 1 << 1 << 1 << "a\u20ACb";
    const QString many = QStringLiteral("x ").repeated(50000);
    // Each "x " takes two characters, so word 50000 starts at 2 * 49999 + 1 = 99999.
    QTest::newRow("long text") << many << " " << 50000 << 50000 << 99999 << "x";
}

void tst_HWText::delimitedWords()
{
    QFETCH(QString, text);
    QFETCH(QString, delims);
    QFETCH(int, n);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(QString, word);
    QCOMPARE(CountDelimitedWords(text, delims), count);
    QCOMPARE(DelimitedWordStart(n, text, delims), start);
    QCOMPARE(GetDelimitedWord(n, text, delims), word);
}

void tst_HWText::thousandSeparators_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("expected");
    QTest::newRow("seven") << "1234567" << QChar(',') << "1,234,567";
    QTest::newRow("three") << "123" << QChar(',') << "123";
    QTest::newRow("four") << "1234" << QChar(',') << "1,234";
    // Groups are counted from the right, and a length divisible by three must not get a separator
    // in front.
    QTest::newRow("six") << "123456" << QChar(',') << "123,456";
    QTest::newRow("ten") << "1000000000" << QChar('.') << "1.000.000.000";
    QTest::newRow("two") << "12" << QChar(',') << "12";
    QTest::newRow("empty") << "" << QChar(',') << "";
}

void tst_HWText::thousandSeparators()
{
    QFETCH(QString, digits);
    QFETCH(QChar, sep);
    QFETCH(QString, expected);
    QCOMPARE(InsertThousandSeparators(digits, sep), expected);
}

void tst_HWText::emailAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "john.smith@example.co.uk" << true;
    QTest::newRow("all allowed signs") << "a+b=c~d_e-f.g@x.io" << true;
    QTest::newRow("shortest") << "a@b.c" << true;
    // The domain needs a dot that is neither its first nor its last character. Here the dot before
    // "com" meets that, so the one at the end does no harm; in "a@examplecom." the only dot is the
    // last character.
    QTest::newRow("second dot at end") << "a@example.com." << true;
    QTest::newRow("nothing before at") << "@example.com" << false;
    QTest::newRow("two at signs") << "a@b@example.com" << false;
    QTest::newRow("dot right after at") << "a@.example.com" << false;
    QTest::newRow("dot last in domain") << "a@examplecom." << false;
    QTest::newRow("no dot in domain") << "a@examplecom" << false;
    QTest::newRow("nothing after at") << "a@" << false;
    QTest::newRow("blank") << "a b@example.com" << false;
    QTest::newRow("trailing blank") << "a@example.com " << false;
    QTest::newRow("apostrophe") << "o'brien@example.com" << false;
    QTest::newRow("quotes") << "\"a\"@example.com" << false;
    QTest::newRow("accented letter") << "jos\u00E9@example.com" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no at") << "example.com" << false;
    QTest::newRow("long") << QString(QStringLiteral("a").repeated(100000) + "@example.com") << true;
}

void tst_HWText::emailAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(IsValidEmailAddress(address), valid);
}

void tst_HWText::fileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("name with extension") << "Letter to vendor.docx" << true;
    QTest::newRow("accents and apostrophe") << "Caf\u00E9 owner's plan.pdf" << true;
    QTest::newRow("empty") << "" << false;
    // The nine characters refused from here on are those Windows forbids in file names. Refusing
    // slashes and the colon also keeps out folders and drives.
    QTest::newRow("slash") << "a/b.txt" << false;
    QTest::newRow("backslash") << "a\\b.txt" << false;
    QTest::newRow("colon") << "C:letter" << false;
    QTest::newRow("double quote") << "a\"b" << false;
    QTest::newRow("star") << "a*" << false;
    QTest::newRow("question mark") << "a?" << false;
    QTest::newRow("less than") << "a<b" << false;
    QTest::newRow("greater than") << "a>b" << false;
    QTest::newRow("bar") << "a|b" << false;
    // Length is not part of the check.
    QTest::newRow("long") << QStringLiteral("x").repeated(100000) << true;
}

void tst_HWText::fileName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(IsValidFileName(name), valid);
}

void tst_HWText::priceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("pounds");
    QTest::addColumn<QString>("expected");
    // The type has to match the column's exactly, which is why the rows below write qint64(0) and
    // not a bare 0.
    const qint64 price = 250000;
    QTest::newRow("price placeholder") << "Offers over <PRICE> invited" << price << "Offers over \u00A3250,000 invited";
    QTest::newRow("every price placeholder") << "<PRICE>/<PRICE>" << price << "\u00A3250,000/\u00A3250,000";
    // Once a <PRICE> is found, <NOPRICE> is not handled and stays in the text.
    QTest::newRow("price wins over no-price") << "<PRICE><NOPRICE>" << price << "\u00A3250,000<NOPRICE>";
    // On its own, <NOPRICE> is removed and also stops the price from being added at the end.
    QTest::newRow("no-price placeholder") << "Price on application<NOPRICE>" << price << "Price on application";
    // Without a placeholder the price is added after a blank, but only if it is above zero. A
    // <PRICE> placeholder is filled even with zero.
    QTest::newRow("neither") << "Guide price" << price << "Guide price \u00A3250,000";
    QTest::newRow("neither, no price") << "Guide price" << qint64(0) << "Guide price";
    QTest::newRow("neither, negative") << "Guide price" << qint64(-5) << "Guide price";
    QTest::newRow("zero into placeholder") << "<PRICE>" << qint64(0) << "\u00A30";
    QTest::newRow("lower case is no placeholder") << "<price>" << price << "<price> \u00A3250,000";
    // The blank is added even when there is no text before it.
    QTest::newRow("empty text") << "" << price << " \u00A3250,000";
}

void tst_HWText::priceText()
{
    QFETCH(QString, text);
    QFETCH(qint64, pounds);
    QFETCH(QString, expected);
    QCOMPARE(InsertPriceText(text, Money::fromPounds(pounds)), expected);
}

void tst_HWText::metricConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("expected");
    // 3.5 / 0.3048 is 11.48 feet, and the 0.48 left over is 5.8 inches, shown as 5: inches are cut
    // off, not rounded.
    QTest::newRow("metres") << "3.5m" << true << "3.5m (11'5\")";
    QTest::newRow("metres, capital") << "3.5M" << true << "3.5M (11'5\")";
    QTest::newRow("metres, grouped feet") << "1000m" << true << "1000m (3,280'10\")";
    QTest::newRow("feet and inches") << "12'6\"" << true << "12'6\" (3.81m)";
    // 12 * 0.3048 = 3.6576, so metres are rounded to two places, unlike the inches above.
    QTest::newRow("feet only") << "12'" << true << "12' (3.66m)";
    QTest::newRow("inches only") << "6\"" << true << "6\" (0.15m)";
    QTest::newRow("grouped metres") << "4000'" << true << "4000' (1,219.20m)";
    // Inches that cannot be read count as none, so the result is that of 12 feet.
    QTest::newRow("inches not a number") << "12'x\"" << true << "12'x\" (3.66m)";
    // When there is nothing to convert, the result is empty and not the text passed in, so a
    // caller must keep its own copy.
    QTest::newRow("setting off") << "3.5m" << false << "";
    QTest::newRow("not a number") << "abcm" << true << "";
    QTest::newRow("comma decimal") << "3,5m" << true << "";
    QTest::newRow("m alone") << "m" << true << "";
    QTest::newRow("no unit") << "3.5" << true << "";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("overflow") << "1e400m" << true << "";
    // 1e400 is beyond the range of a double, but 1e200 is not, so this row needs a limit on size
    // and not just a successful parse.
    QTest::newRow("absurd size") << "1e200m" << true << "";
    QTest::newRow("non-ASCII") << "\u00BDm" << true << "";
}

void tst_HWText::metricConversion()
{
    QFETCH(QString, text);
    QFETCH(bool, on);
    QFETCH(QString, expected);
    QCOMPARE(AppendMetricConversion(text, on), expected);
}

// The helpers work on strings alone, so no application object is created.
QTEST_APPLESS_MAIN(tst_HWText)
#include "tst_hwtext.moc"
