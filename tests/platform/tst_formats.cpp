/*
 * Checks the text forms of dates, money and GUIDs, in both directions where there are two, against
 * fixed expectations. Most checks are tables: a slot ending in _data adds named rows, and Qt Test
 * runs the slot of the same name once per row, fetching the columns by name. Refused input shows
 * as an empty optional, an invalid date or an empty string, never as a partly read value. No state
 * passes between the slots.
 */
#include "Guid.h"
#include "Money.h"
#include "UKFormat.h"

#include <QtTest>

using namespace hlm;

class TstFormats : public QObject {
    Q_OBJECT

private slots:
    void ukDates();
    void strToDate_data();
    void strToDate();
    void moneyParse_data();
    void moneyParse();
    void moneyEntry_data();
    void moneyEntry();
    void moneyFormat_data();
    void moneyFormat();
    void moneyArithmetic();
    void guids_data();
    void guids();
    void variantsFromEitherEngine_data();
    void variantsFromEitherEngine();
};

void TstFormats::ukDates()
{
    // Single-digit day, month, hour, minute and second, so that a missing leading zero shows in
    // each part.
    const QDateTime dt(QDate(2026, 3, 7), QTime(8, 5, 9));
    QCOMPARE(DateToStrUK(dt.date()), QStringLiteral("07/03/2026"));
    QCOMPARE(DateTimeToStrUK(dt), QStringLiteral("07/03/2026 08:05:09"));
    QCOMPARE(TimeToStrUK(dt.time()), QStringLiteral("08:05:09"));
    QCOMPARE(TimeToStrUK(QTime(23, 0, 0)), QStringLiteral("23:00:00"));
    QCOMPARE(LongDateToStrUK(dt.date()), QStringLiteral("07 March 2026"));
    QCOMPARE(ShortTimeToStrUK(QTime(17, 45)), QStringLiteral("17:45"));
    // An invalid date or date-time gives empty text.
    QCOMPARE(DateToStrUK(QDate()), QString());
    QCOMPARE(DateTimeToStrUK(QDateTime()), QString());
}

// An invalid QDate in the expected column means the text must be refused.
void TstFormats::strToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("plain") << "17/12/2026" << QDate(2026, 12, 17);
    // The day comes first: "1/2/2026" is 1 February. For the same reason "12/31/2026" is refused
    // below, since there is no month 31.
    QTest::newRow("one digit") << "1/2/2026" << QDate(2026, 2, 1);
    QTest::newRow("spaces") << "  05/11/2025 " << QDate(2025, 11, 5);
    QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("not leap") << "29/02/2026" << QDate();
    QTest::newRow("month 13") << "01/13/2026" << QDate();
    QTest::newRow("american") << "12/31/2026" << QDate();
    QTest::newRow("iso") << "2026-12-17" << QDate();
    QTest::newRow("garbage") << "'; DROP" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TstFormats::strToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const auto d = StrToDateUK(text);
    // Whether there is a date is compared first, so the optional is read below only when it holds
    // one.
    QCOMPARE(d.has_value(), expected.isValid());
    if (d)
        QCOMPARE(*d, expected);
}

void TstFormats::moneyParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // A unit is a ten-thousandth of a pound: £250,000 is 2,500,000,000 units, and "0.0001" is a
    // single unit.
    QTest::addColumn<qint64>("units");
    QTest::newRow("pounds") << "250000" << true << qint64(2500000000);
    QTest::newRow("formatted") << QString::fromUtf8("£1,234.56") << true << qint64(12345600);
    QTest::newRow("negative") << "-12.5" << true << qint64(-125000);
    QTest::newRow("fraction only") << ".75" << true << qint64(7500);
    QTest::newRow("four places") << "0.0001" << true << qint64(1);
    // Half a unit, rounded up to one.
    QTest::newRow("rounds fifth place") << "0.00005" << true << qint64(1);
    QTest::newRow("spaces") << "  99 " << true << qint64(990000);
    QTest::newRow("letters") << "12abc" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    // Sixteen digits of pounds times 10,000 is about 1.23e19, more than the 9.22e18 a qint64 can
    // hold.
    QTest::newRow("too long") << "1234567890123456" << false << qint64(0);
}

void TstFormats::moneyParse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, units);
    const auto m = Money::parse(text);
    QCOMPARE(m.has_value(), ok);
    // Refused rows carry 0 as a filler; reading units from an empty optional would be undefined.
    if (ok)
        QCOMPARE(m->units(), units);
}

// What a user types in a money edit: thousands with k in either case.
void TstFormats::moneyEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("pounds");
    QTest::newRow("325k") << "325k" << true << qint64(325000);
    QTest::newRow("325K") << "325K" << true << qint64(325000);
    // The k multiplies the fraction as well: 1.5 times 1,000 is 1,500.
    QTest::newRow("1.5k") << QString::fromUtf8("£1.5k") << true << qint64(1500);
    // Without a k the number is plain pounds, so 325 stays £325.
    QTest::newRow("plain") << "325" << true << qint64(325);
    QTest::newRow("k then text") << "325k abc" << false << qint64(0);
    QTest::newRow("k alone") << "k" << false << qint64(0);
    QTest::newRow("two k") << "3kk" << false << qint64(0);
    QTest::newRow("million") << "1m" << false << qint64(0);
}

void TstFormats::moneyEntry()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, pounds);
    const auto m = Money::parseEntry(text);
    QCOMPARE(m.has_value(), ok);
    if (ok)
        QCOMPARE(m->units(), Money::fromPounds(pounds).units());
}

void TstFormats::moneyFormat_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands") << qint64(12345600) << 2 << QString::fromUtf8("£1,234.56");
    QTest::newRow("millions") << qint64(12500000000) << 0 << QString::fromUtf8("£1,250,000");
    // 12,345 units are £1.2345, cut to £1.23 by rounding at the third decimal.
    QTest::newRow("rounding") << qint64(12345) << 2 << QString::fromUtf8("£1.23");
    // 99,995 units are £9.9995; rounding carries through both decimals into the pounds.
    QTest::newRow("round up") << qint64(99995) << 2 << QString::fromUtf8("£10.00");
    QTest::newRow("negative") << qint64(-5000000) << 2 << QString::fromUtf8("-£500.00");
    QTest::newRow("zero") << qint64(0) << 2 << QString::fromUtf8("£0.00");
    // Minus a ten-thousandth of a pound rounds to zero, and the minus sign must go with it.
    QTest::newRow("tiny negative rounds to zero") << qint64(-1) << 2 << QString::fromUtf8("£0.00");
}

void TstFormats::moneyFormat()
{
    QFETCH(qint64, units);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(FormatMoneyUK(Money::fromUnits(units), decimals), expected);
}

void TstFormats::moneyArithmetic()
{
    const Money price = Money::fromPounds(250000);
    // 250,000 times 15 over 1,000 is 3,750.
    QCOMPARE(price.mulDiv(15, 1000).units(), Money::fromPounds(3750).units()); // 1.5 %
    // Five units times 1/10 is half a unit, which becomes 1, and the negative twin becomes -1.
    QCOMPARE(Money::fromUnits(5).mulDiv(1, 10).units(), qint64(1));           // half away from zero
    QCOMPARE(Money::fromUnits(-5).mulDiv(1, 10).units(), qint64(-1));
    QCOMPARE(Money::fromPence(199).roundedPence(), qint64(199));
    // A penny is 100 units, so -150 units are -1.5 pence, rounded away from zero to -2.
    QCOMPARE(Money::fromUnits(-150).roundedPence(), qint64(-2));
    QCOMPARE(Money::fromVariant(QStringLiteral("1234.5000")).units(), qint64(12345000));
    // A null from the database counts as no money rather than an error.
    QCOMPARE(Money::fromVariant(QVariant()).units(), qint64(0));
    QCOMPARE(Money::fromUnits(-12345).toSqlText(), QStringLiteral("-1.2345"));
    // A value far beyond any price still multiplies without overflow.
    QCOMPARE(Money::fromPounds(900000000000LL).mulDiv(3, 3).units(), Money::fromPounds(900000000000LL).units());
}

void TstFormats::guids_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lower braced") << "{6f9619ff-8b86-d011-b42d-00c04fc964ff}" << "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    QTest::newRow("bare") << "6f9619ff-8b86-d011-b42d-00c04fc964ff" << "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    // The all-zero GUID is well formed and passes; text that is no GUID gives an empty string.
    QTest::newRow("null") << "{00000000-0000-0000-0000-000000000000}" << "{00000000-0000-0000-0000-000000000000}";
    QTest::newRow("not a guid") << "{6f9619ff-XXXX}" << "";
    QTest::newRow("injection") << "'; DELETE FROM Houses --" << "";
    QTest::newRow("empty") << "" << "";
}

void TstFormats::guids()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(NormaliseGuid(text), expected);
    const QString g = NewGuid();
    // 32 hex digits, four hyphens and two braces make 38. New GUIDs are already in the normal
    // form, so normalising one changes nothing.
    QCOMPARE(g.size(), 38);
    QCOMPARE(g, g.toUpper());
    QCOMPARE(NormaliseGuid(g), g);
}

void TstFormats::variantsFromEitherEngine_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime dt(QDate(2026, 10, 24), QTime(1, 30, 0));
    QTest::newRow("native") << QVariant(dt) << dt;
    QTest::newRow("iso text") << QVariant(QStringLiteral("2026-10-24 01:30:00")) << dt;
    QTest::newRow("iso T") << QVariant(QStringLiteral("2026-10-24T01:30:00")) << dt;
    QTest::newRow("millis") << QVariant(QStringLiteral("2026-10-24 01:30:00.000")) << dt;
    // A date without a time becomes the start of that day in local time.
    QTest::newRow("date only") << QVariant(QStringLiteral("2026-10-24")) << QDate(2026, 10, 24).startOfDay();
    // Null and unreadable text both give an invalid date-time.
    QTest::newRow("null") << QVariant() << QDateTime();
    QTest::newRow("rubbish") << QVariant(QStringLiteral("yesterday")) << QDateTime();
}

void TstFormats::variantsFromEitherEngine()
{
    QFETCH(QVariant, value);
    QFETCH(QDateTime, expected);
    QCOMPARE(VariantToDateTime(value), expected);
}

// A guiless main is enough, since nothing here needs a widget or a screen.
QTEST_GUILESS_MAIN(TstFormats)
#include "tst_formats.moc"
