/*
 * Checks the functions that turn amounts, dates, times, flags, multi-line text and price details
 * into the text a letter shows. A slot ending in _data fills a table; the slot of the same name
 * without that ending runs once per row and picks up the row's values by column name with QFETCH.
 * The remaining slots compare against literals directly. The functions take plain values, so the
 * slots share no state and can run in any order.
 */
#include "LetterFormat.h"

#include <QTest>

using namespace hlm;
using namespace hlm::letters;

class TestLetterFormat : public QObject {
    Q_OBJECT
private slots:
    void money_data();
    void money();
    void datesAndTimes();
    void yesNo();
    void oneLine_data();
    void oneLine();
    void price_data();
    void price();
    void contactAndSurveyLines();
    void priceInWords();
    void ordinalDays_data();
    void ordinalDays();
    void ordinalIsWellFormed();
};

void TestLetterFormat::money_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("whole");
    QTest::addColumn<QString>("withPence");
    QTest::newRow("asking price") << "250000" << "\u00A3250,000" << "\u00A3250,000.00";
    QTest::newRow("VAT amount") << "1234.5" << "\u00A31,234" << "\u00A31,234.50";
    QTest::newRow("zero shows the pound sign") << "0" << "\u00A30" << "\u00A30.00";
    QTest::newRow("pence cut, not rounded") << "999.99" << "\u00A3999" << "\u00A3999.99";
    QTest::newRow("negative") << "-1500" << "-\u00A31,500" << "-\u00A31,500.00";
}

void TestLetterFormat::money()
{
    QFETCH(QString, amount);
    QFETCH(QString, whole);
    QFETCH(QString, withPence);
    // The result is dereferenced without a check, so a new row needs a text that Money::parse
    // accepts.
    const Money m = *Money::parse(amount);
    QCOMPARE(LetterMoney(m), whole);
    QCOMPARE(LetterMoneyWithPence(m), withPence);
}

void TestLetterFormat::datesAndTimes()
{
    QCOMPARE(LetterDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    QCOMPARE(LetterDate(QDate()), QString());
    QCOMPARE(LetterTime(QTime(9, 5)), QStringLiteral("09:05:00"));
    // The 12-hour form drops the seconds and the leading zero. Hours 0 and 12 are the edge cases:
    // both print 12, and AM or PM alone tells 00:30 from 12:30.
    QCOMPARE(LetterTime12(QTime(9, 5)), QStringLiteral("9:05 AM"));
    QCOMPARE(LetterTime12(QTime(0, 30)), QStringLiteral("12:30 AM"));
    QCOMPARE(LetterTime12(QTime(12, 0)), QStringLiteral("12:00 PM"));
    QCOMPARE(LetterTime12(QTime(23, 59)), QStringLiteral("11:59 PM"));
    QCOMPARE(LetterTime12(QTime()), QString());
}

void TestLetterFormat::yesNo()
{
    QCOMPARE(LetterYesNo(true), QString(QChar(0x2611)));
    QCOMPARE(LetterYesNo(false), QString(QChar(0x2612)));
}

void TestLetterFormat::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oneLine");
    QTest::addColumn<QString>("joined");
    QTest::newRow("CR LF") << "1 High Street\r\nHollowmere" << "1 High Street, Hollowmere" << "1 High Street, Hollowmere";
    QTest::newRow("LF") << "1 High Street\nHollowmere" << "1 High Street, Hollowmere" << "1 High Street, Hollowmere";
    QTest::newRow("CR") << "1 High Street\rHollowmere" << "1 High Street, Hollowmere" << "1 High Street, Hollowmere";
    // CR LF counts as one break. JoinedLines turns each break into a comma and a blank, so the
    // second line's own comma gives "Hollowmere," plus ", "; OneLineText drops what trails.
    QTest::newRow("trailing comma and empty line") << "1 High Street\r\nHollowmere,\r\n"
                                                   << "1 High Street, Hollowmere" << "1 High Street, Hollowmere,, ";
    QTest::newRow("one line") << "Hollowmere" << "Hollowmere" << "Hollowmere";
    QTest::newRow("empty") << "" << "" << "";
}

void TestLetterFormat::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, oneLine);
    QFETCH(QString, joined);
    QCOMPARE(OneLineText(text), oneLine);
    QCOMPARE(JoinedLines(text), joined);
}

void TestLetterFormat::price_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("price"); // empty: no price
    QTest::addColumn<QString>("tenure"); // "-": none asked
    QTest::addColumn<QString>("text");
    QTest::newRow("price token with tenure") << "Offers over <PRICE>" << "250000" << "Freehold"
                                             << "Offers over \u00A3250,000.00 Freehold";
    QTest::newRow("price token, no tenure") << "Offers over <PRICE>" << "250000" << "-" << "Offers over \u00A3250,000.00";
    // This token is removed and also keeps the price from being appended, although 250000 is
    // passed.
    QTest::newRow("no-price token") << "Price on application<NOPRICE>" << "250000" << "-" << "Price on application";
    QTest::newRow("no token: price follows") << "Guide price" << "250000" << "-" << "Guide price \u00A3250,000.00";
    // Zero counts as no price, and without a token the details text goes with it. A tenure still
    // follows its separating blank, hence the leading space in the next row.
    QTest::newRow("no token, zero price") << "Guide price" << "0" << "-" << "";
    QTest::newRow("no token, zero price, tenure") << "Guide price" << "0" << "Leasehold" << " Leasehold";
    QTest::newRow("no token, no price") << "Guide price" << "" << "-" << "";
    QTest::newRow("token is case-sensitive") << "Offers over <price>" << "100" << "-" << "Offers over <price> \u00A3100.00";
}

void TestLetterFormat::price()
{
    QFETCH(QString, details);
    QFETCH(QString, price);
    QFETCH(QString, tenure);
    QFETCH(QString, text);
    // An unset optional is a different input from a zero amount or an empty tenure, so the table's
    // markers are turned into unset values here.
    std::optional<Money> amount;
    if (!price.isEmpty())
        amount = Money::parse(price);
    std::optional<QString> t;
    if (tenure != QLatin1String("-"))
        t = tenure;
    QCOMPARE(PriceText(details, amount, t), text);
}

void TestLetterFormat::contactAndSurveyLines()
{
    // The empty third field must not leave a pair of brackets, and no line break follows the last
    // entry.
    QCOMPARE(ContactDetailLines({{"Telephone", "01234 567890", "Home"}, {"Email", "ann@example.org", ""}}),
             QStringLiteral("Telephone: 01234 567890 (Home)\r\nEmail: ann@example.org"));
    QCOMPARE(ContactDetailLines({}), QString());
    QCOMPARE(SurveyDetailLines({{QDate(2026, 6, 15), QTime(14, 0), "Homebuyer", "Hollow Bank", "Grey & Co", "J Grey"}}),
             QStringLiteral("15/06/2026 14:00:00 Homebuyer Hollow Bank Grey & Co J Grey"));
}

void TestLetterFormat::priceInWords()
{
    QCOMPARE(PriceInWords(Money::fromPounds(250000)), QStringLiteral("Two hundred and fifty thousand pounds"));
    QCOMPARE(PriceInWords(Money::fromPounds(1)), QStringLiteral("One pound"));
}

void TestLetterFormat::ordinalDays_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("suffix");
    // Days 11, 12 and 13 match none of the listed days and keep "th", although they end in 1, 2
    // and 3.
    for (int day = 1; day <= 31; ++day) {
        QString suffix = QStringLiteral("th");
        if (day == 1 || day == 21 || day == 31)
            suffix = QStringLiteral("st");
        else if (day == 2 || day == 22)
            suffix = QStringLiteral("nd");
        else if (day == 3 || day == 23)
            suffix = QStringLiteral("rd");
        QTest::addRow("%d", day) << day << suffix;
    }
}

void TestLetterFormat::ordinalDays()
{
    QFETCH(int, day);
    QFETCH(QString, suffix);
    // January has 31 days, so each row gives a valid date; an invalid one would format as an empty
    // string.
    QCOMPARE(FormatDateOrdinalRTF(QDate(2026, 1, day)),
             QStringLiteral("%1<sup>%2</sup> January 2026").arg(day).arg(suffix));
}

void TestLetterFormat::ordinalIsWellFormed()
{
    // The fragment must read back as text without markup left over.
    const QString html = FormatDateOrdinalRTF(QDate(2024, 3, 1));
    // Equal counts would also hold with no tag at all; that the tag is present is checked by
    // ordinalDays().
    QCOMPARE(html.count(QStringLiteral("<sup>")), html.count(QStringLiteral("</sup>")));
    QVERIFY(!html.contains(QLatin1Char('{')));
    QCOMPARE(FormatDateOrdinalRTF(QDate()), QString());
}

// No application object is needed for functions on plain values. The .moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestLetterFormat)
#include "tst_letterformat.moc"
