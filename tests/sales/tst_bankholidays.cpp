#include "sales/diary/BankHolidays.h"

#include <QtTest>

using namespace hlm::diary;

class TstBankHolidays : public QObject {
    Q_OBJECT

private slots:
    void year_data();
    void year();
    void substitutesOfTheBuiltInYears();
    void overridesApplyOverComputedDays();
    void storedText_data();
    void storedText();
};

namespace {
QString shown(const QList<THoliday>& days)
{
    QStringList out;
    for (const THoliday& h : days)
        out << h.Date.toString("dd/MM ") + h.Name;
    return out.join(", ");
}
} // namespace

void TstBankHolidays::year_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("expected");

    QTest::newRow("2011: New Year on a Saturday, royal wedding, Christmas on a Sunday")
        << 2011
        << "01/01 New Year's Day, 03/01 New Year's Day (Observed), 22/04 Good Friday, 24/04 Easter Day, "
           "25/04 Easter Monday, 29/04 Royal Wedding, 02/05 May Day Bank Holiday, 30/05 Spring Bank Holiday, "
           "29/08 Late Summer Holiday, 25/12 Christmas Day, 26/12 Boxing Day, 27/12 Boxing Day Bank Holiday";
    QTest::newRow("2012: Spring Bank Holiday moved into June, twice")
        << 2012
        << "01/01 New Year's Day, 02/01 New Year's Day (Observed), 06/04 Good Friday, 08/04 Easter Day, "
           "09/04 Easter Monday, 07/05 May Day Bank Holiday, 04/06 Spring Bank Holiday, 05/06 Spring Bank Holiday, "
           "27/08 Late Summer Holiday, 25/12 Christmas Day, 26/12 Boxing Day";
    QTest::newRow("2020: May Day moved to the Friday, Boxing Day on a Saturday")
        << 2020
        << "01/01 New Year's Day, 10/04 Good Friday, 12/04 Easter Day, 13/04 Easter Monday, "
           "08/05 May Day Bank Holiday, 25/05 Spring Bank Holiday, 31/08 Late Summer Holiday, 25/12 Christmas Day, "
           "26/12 Boxing Day, 28/12 Boxing Day Bank Holiday";
    QTest::newRow("2021: Christmas on a Saturday")
        << 2021
        << "01/01 New Year's Day, 02/04 Good Friday, 04/04 Easter Day, 05/04 Easter Monday, "
           "03/05 May Day Bank Holiday, 31/05 Spring Bank Holiday, 30/08 Late Summer Holiday, 25/12 Christmas Day, "
           "26/12 Boxing Day, 27/12 Christmas Bank Holiday, 28/12 Boxing Day Bank Holiday";
    QTest::newRow("2022: jubilee in June, state funeral, Christmas on a Sunday")
        << 2022
        << "01/01 New Year's Day, 03/01 New Year's Day (Observed), 15/04 Good Friday, 17/04 Easter Day, "
           "18/04 Easter Monday, 02/05 May Day Bank Holiday, 02/06 Spring Bank Holiday, "
           "03/06 Platinum Jubilee Bank Holiday, 29/08 Late Summer Holiday, "
           "19/09 State Funeral of Queen Elizabeth II, 25/12 Christmas Day, 26/12 Boxing Day, "
           "27/12 Boxing Day Bank Holiday";
    QTest::newRow("2023: coronation, New Year on a Sunday")
        << 2023
        << "01/01 New Year's Day, 02/01 New Year's Day (Observed), 07/04 Good Friday, 09/04 Easter Day, "
           "10/04 Easter Monday, 01/05 May Day Bank Holiday, 08/05 Coronation of King Charles III, "
           "29/05 Spring Bank Holiday, 28/08 Late Summer Holiday, 25/12 Christmas Day, 26/12 Boxing Day";
    QTest::newRow("2027: early Easter, Christmas on a Saturday")
        << 2027
        << "01/01 New Year's Day, 26/03 Good Friday, 28/03 Easter Day, 29/03 Easter Monday, "
           "03/05 May Day Bank Holiday, 31/05 Spring Bank Holiday, 30/08 Late Summer Holiday, 25/12 Christmas Day, "
           "26/12 Boxing Day, 27/12 Christmas Bank Holiday, 28/12 Boxing Day Bank Holiday";
    QTest::newRow("2032: Christmas on a Saturday")
        << 2032
        << "01/01 New Year's Day, 26/03 Good Friday, 28/03 Easter Day, 29/03 Easter Monday, "
           "03/05 May Day Bank Holiday, 31/05 Spring Bank Holiday, 30/08 Late Summer Holiday, 25/12 Christmas Day, "
           "26/12 Boxing Day, 27/12 Christmas Bank Holiday, 28/12 Boxing Day Bank Holiday";
    QTest::newRow("2038: late Easter, Christmas on a Saturday")
        << 2038
        << "01/01 New Year's Day, 23/04 Good Friday, 25/04 Easter Day, 26/04 Easter Monday, "
           "03/05 May Day Bank Holiday, 31/05 Spring Bank Holiday, 30/08 Late Summer Holiday, 25/12 Christmas Day, "
           "26/12 Boxing Day, 27/12 Christmas Bank Holiday, 28/12 Boxing Day Bank Holiday";
}

void TstBankHolidays::year()
{
    QFETCH(int, year);
    QFETCH(QString, expected);
    const QList<THoliday> days = EnglandAndWalesHolidays(year);
    QCOMPARE(shown(days), expected);
    for (const THoliday& h : days)
        QCOMPARE(h.Location, kHolidayLocation);
}

// The substitute days of the list the agencies have always had, 2009 to 2028,
// come out of the rules unchanged.
void TstBankHolidays::substitutesOfTheBuiltInYears()
{
    const QList<THoliday> all = HolidaysBetween(QDate(2009, 1, 1), QDate(2028, 12, 31), {});
    QStringList observed, christmas;
    for (const THoliday& h : all) {
        if (h.Name == "New Year's Day (Observed)")
            observed << h.Date.toString("yyyy-MM-dd");
        if (h.Name.endsWith("Bank Holiday") && h.Date.month() == 12)
            christmas << h.Date.toString("yyyy-MM-dd ") + h.Name;
    }
    QCOMPARE(observed.join(", "), "2011-01-03, 2012-01-02, 2017-01-02, 2022-01-03, 2023-01-02, 2028-01-03");
    QCOMPARE(christmas.mid(0, 7).join(", "),
             "2009-12-28 Boxing Day Bank Holiday, 2010-12-27 Christmas Bank Holiday, "
             "2010-12-28 Boxing Day Bank Holiday, 2011-12-27 Boxing Day Bank Holiday, "
             "2015-12-28 Boxing Day Bank Holiday, 2016-12-27 Boxing Day Bank Holiday, "
             "2020-12-28 Boxing Day Bank Holiday");
}

void TstBankHolidays::overridesApplyOverComputedDays()
{
    THolidayOverrides own;
    own.Locations << "Scotland";
    own.Added << THoliday{"Scotland", QDate(2026, 8, 3), "Summer Bank Holiday"}
              << THoliday{kHolidayLocation, QDate(2026, 8, 28), "Office closed"}
              << THoliday{kHolidayLocation, QDate(2027, 1, 4), "Outside the period"};
    own.Removed << THoliday{kHolidayLocation, QDate(2026, 8, 31), {}} // the August Monday
                << THoliday{"Scotland", QDate(2026, 12, 25), {}};      // another location's: no effect
    QCOMPARE(shown(HolidaysBetween(QDate(2026, 8, 1), QDate(2026, 12, 31), own)),
             "03/08 Summer Bank Holiday, 28/08 Office closed, 25/12 Christmas Day, 26/12 Boxing Day, "
             "28/12 Boxing Day Bank Holiday");
    QCOMPARE(shown(HolidaysBetween(QDate(2026, 8, 1), QDate(2026, 12, 31), {})),
             "31/08 Late Summer Holiday, 25/12 Christmas Day, 26/12 Boxing Day, 28/12 Boxing Day Bank Holiday");
    QVERIFY(HolidaysBetween(QDate(2026, 2, 1), QDate(2026, 1, 1), own).isEmpty());
}

void TstBankHolidays::storedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");

    QTest::newRow("ours") << QByteArray("HollowmereHolidays 1\nlocation\tScotland\n"
                                        "add\tScotland\t2026-08-03\tSummer\nremove\tUnited Kingdom\t2026-08-31\n")
                          << true;
    QTest::newRow("ours, CRLF") << QByteArray("HollowmereHolidays 1\r\nremove\tUnited Kingdom\t2026-08-31\r\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("a binary stream") << QByteArray("\x01\x00\xff\xfeTPF0", 9) << false;
    QTest::newRow("a later version") << QByteArray("HollowmereHolidays 2\n") << false;
    QTest::newRow("bad date") << QByteArray("HollowmereHolidays 1\nremove\tUnited Kingdom\t2026-02-30\n") << false;
    QTest::newRow("unknown line") << QByteArray("HollowmereHolidays 1\nmove\tUnited Kingdom\t2026-08-31\n") << false;
    QTest::newRow("added day without a name") << QByteArray("HollowmereHolidays 1\nadd\tScotland\t2026-08-03\t\n") << false;
}

void TstBankHolidays::storedText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    const std::optional<THolidayOverrides> parsed = ParseHolidayOverrides(text);
    QCOMPARE(parsed.has_value(), readable);
    if (parsed)
        QCOMPARE(ParseHolidayOverrides(HolidayOverridesText(*parsed)), parsed);
}

QTEST_GUILESS_MAIN(TstBankHolidays)
#include "tst_bankholidays.moc"
