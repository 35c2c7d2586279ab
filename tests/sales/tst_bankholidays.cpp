/*
 * Checks the computed bank holidays of England and Wales, the user's overrides on top of them, and
 * the text form in which overrides are stored. Most checks flatten a holiday list into one string
 * and compare it with a literal, so a wrong date, a missing day or a changed order all fail the
 * same comparison. Overrides are built up in memory and passed to the functions under test; no
 * database or file is involved. The slots share no state and can run in any order or singly.
 */
#include "sales/diary/BankHolidays.h"

#include <QtTest>

using namespace hlm::diary;

// Qt Test pairs a slot named X_data with the slot X and runs X once for each row, so the two names
// have to stay in step.
class TstBankHolidays : public QObject {
    Q_OBJECT

private slots:
    void year_data();
    void year();
    void everyYear_data();
    void everyYear();
    void substitutesOfTheBuiltInYears();
    void editorChanges();
    void overridesApplyOverComputedDays();
    void storedText_data();
    void storedText();
};

namespace {
// Joins the days in the order given, for example "31/08 Late Summer Holiday, 25/12 Christmas Day".
// The year and the location are left out, so a caller that cares about either has to check it
// separately, as year() does for the location.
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

    // 1 January 2011 is a Saturday, so the Monday, 3 January, is added and the day itself stays
    // listed. Christmas Day on a Sunday leaves Boxing Day on the Monday, so the single substitute
    // is Tuesday 27 December, and it carries Boxing Day's name.
    QTest::newRow("2011: New Year on a Saturday, royal wedding, Christmas on a Sunday")
        << 2011
        << "01/01 New Year's Day, 03/01 New Year's Day (Observed), 22/04 Good Friday, 24/04 Easter Day, "
           "25/04 Easter Monday, 29/04 Royal Wedding, 02/05 May Day Bank Holiday, 30/05 Spring Bank Holiday, "
           "29/08 Late Summer Holiday, 25/12 Christmas Day, 26/12 Boxing Day, 27/12 Boxing Day Bank Holiday";
    // Two days share one name here, so a name does not identify a holiday within a year. The last
    // Monday of May, 28/05, must not appear beside them.
    QTest::newRow("2012: Spring Bank Holiday moved into June, twice")
        << 2012
        << "01/01 New Year's Day, 02/01 New Year's Day (Observed), 06/04 Good Friday, 08/04 Easter Day, "
           "09/04 Easter Monday, 07/05 May Day Bank Holiday, 04/06 Spring Bank Holiday, 05/06 Spring Bank Holiday, "
           "27/08 Late Summer Holiday, 25/12 Christmas Day, 26/12 Boxing Day";
    // The first Monday of May, 04/05, is replaced by the 8th rather than joined by it. Boxing Day
    // on a Saturday gets Monday 28 December.
    QTest::newRow("2020: May Day moved to the Friday, Boxing Day on a Saturday")
        << 2020
        << "01/01 New Year's Day, 10/04 Good Friday, 12/04 Easter Day, 13/04 Easter Monday, "
           "08/05 May Day Bank Holiday, 25/05 Spring Bank Holiday, 31/08 Late Summer Holiday, 25/12 Christmas Day, "
           "26/12 Boxing Day, 28/12 Boxing Day Bank Holiday";
    // Both days fall on the weekend, so two substitutes follow in order: Monday 27 December for
    // Christmas, Tuesday 28 December for Boxing Day.
    QTest::newRow("2021: Christmas on a Saturday")
        << 2021
        << "01/01 New Year's Day, 02/04 Good Friday, 04/04 Easter Day, 05/04 Easter Monday, "
           "03/05 May Day Bank Holiday, 31/05 Spring Bank Holiday, 30/08 Late Summer Holiday, 25/12 Christmas Day, "
           "26/12 Boxing Day, 27/12 Christmas Bank Holiday, 28/12 Boxing Day Bank Holiday";
    // The spring holiday leaves Monday 30 May for Thursday 2 June, while the jubilee and the
    // funeral are extra days that replace nothing.
    QTest::newRow("2022: jubilee in June, state funeral, Christmas on a Sunday")
        << 2022
        << "01/01 New Year's Day, 03/01 New Year's Day (Observed), 15/04 Good Friday, 17/04 Easter Day, "
           "18/04 Easter Monday, 02/05 May Day Bank Holiday, 02/06 Spring Bank Holiday, "
           "03/06 Platinum Jubilee Bank Holiday, 29/08 Late Summer Holiday, "
           "19/09 State Funeral of Queen Elizabeth II, 25/12 Christmas Day, 26/12 Boxing Day, "
           "27/12 Boxing Day Bank Holiday";
    // The coronation on 8 May is added to the ordinary May Day on the 1st, unlike 2020, where the
    // day moved.
    QTest::newRow("2023: coronation, New Year on a Sunday")
        << 2023
        << "01/01 New Year's Day, 02/01 New Year's Day (Observed), 07/04 Good Friday, 09/04 Easter Day, "
           "10/04 Easter Monday, 01/05 May Day Bank Holiday, 08/05 Coronation of King Charles III, "
           "29/05 Spring Bank Holiday, 28/08 Late Summer Holiday, 25/12 Christmas Day, 26/12 Boxing Day";
    // Easter Day on 28 March puts Good Friday and Easter Monday in March as well, so no Easter day
    // falls in April.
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
    // 25 April is the latest date Easter Day can have, which leaves Easter Monday just a week
    // before May Day on 3 May.
    QTest::newRow("2038: late Easter, Christmas on a Saturday")
        << 2038
        << "01/01 New Year's Day, 23/04 Good Friday, 25/04 Easter Day, 26/04 Easter Monday, "
           "03/05 May Day Bank Holiday, 31/05 Spring Bank Holiday, 30/08 Late Summer Holiday, 25/12 Christmas Day, "
           "26/12 Boxing Day, 27/12 Christmas Bank Holiday, 28/12 Boxing Day Bank Holiday";
}

// Compares names and dates of the whole year at once, including the order of the list.
void TstBankHolidays::year()
{
    QFETCH(int, year);
    QFETCH(QString, expected);
    const QList<THoliday> days = EnglandAndWalesHolidays(year);
    QCOMPARE(shown(days), expected);
    // The joined text does not show the location, so a day filed under another one would go
    // unnoticed without this loop.
    for (const THoliday& h : days)
        QCOMPARE(h.Location, kHolidayLocation);
}

// The substitute days of the list the agencies have always had, 2009 to 2028,
// come out of the rules unchanged.
// Every year from 2009 to 2040, dates only (the names are checked above): the
// built-in list up to 2020 with the announced one-off changes, then the days
// computed with their substitutes.
void TstBankHolidays::everyYear_data()
{
    // The comparison is on exact text: two-digit day and month, one space between dates, in date
    // order. The ends of the rows show the December cases: nothing after 26/12 when both days are
    // weekdays, 28/12 when Boxing Day is a Saturday, 27/12 and 28/12 when Christmas is a Saturday,
    // and 27/12 alone when Christmas is a Sunday.
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("dates");
    QTest::newRow("2009") << 2009 << "01/01 10/04 12/04 13/04 04/05 25/05 31/08 25/12 26/12 28/12";
    QTest::newRow("2010") << 2010 << "01/01 02/04 04/04 05/04 03/05 31/05 30/08 25/12 26/12 27/12 28/12";
    QTest::newRow("2011") << 2011 << "01/01 03/01 22/04 24/04 25/04 29/04 02/05 30/05 29/08 25/12 26/12 27/12";
    QTest::newRow("2012") << 2012 << "01/01 02/01 06/04 08/04 09/04 07/05 04/06 05/06 27/08 25/12 26/12";
    QTest::newRow("2013") << 2013 << "01/01 29/03 31/03 01/04 06/05 27/05 26/08 25/12 26/12";
    QTest::newRow("2014") << 2014 << "01/01 18/04 20/04 21/04 05/05 26/05 25/08 25/12 26/12";
    QTest::newRow("2015") << 2015 << "01/01 03/04 05/04 06/04 04/05 25/05 31/08 25/12 26/12 28/12";
    QTest::newRow("2016") << 2016 << "01/01 25/03 27/03 28/03 02/05 30/05 29/08 25/12 26/12 27/12";
    QTest::newRow("2017") << 2017 << "01/01 02/01 14/04 16/04 17/04 01/05 29/05 28/08 25/12 26/12";
    QTest::newRow("2018") << 2018 << "01/01 30/03 01/04 02/04 07/05 28/05 27/08 25/12 26/12";
    QTest::newRow("2019") << 2019 << "01/01 19/04 21/04 22/04 06/05 27/05 26/08 25/12 26/12";
    QTest::newRow("2020") << 2020 << "01/01 10/04 12/04 13/04 08/05 25/05 31/08 25/12 26/12 28/12";
    QTest::newRow("2021") << 2021 << "01/01 02/04 04/04 05/04 03/05 31/05 30/08 25/12 26/12 27/12 28/12";
    QTest::newRow("2022") << 2022 << "01/01 03/01 15/04 17/04 18/04 02/05 02/06 03/06 29/08 19/09 25/12 26/12 27/12";
    QTest::newRow("2023") << 2023 << "01/01 02/01 07/04 09/04 10/04 01/05 08/05 29/05 28/08 25/12 26/12";
    QTest::newRow("2024") << 2024 << "01/01 29/03 31/03 01/04 06/05 27/05 26/08 25/12 26/12";
    QTest::newRow("2025") << 2025 << "01/01 18/04 20/04 21/04 05/05 26/05 25/08 25/12 26/12";
    QTest::newRow("2026") << 2026 << "01/01 03/04 05/04 06/04 04/05 25/05 31/08 25/12 26/12 28/12";
    QTest::newRow("2027") << 2027 << "01/01 26/03 28/03 29/03 03/05 31/05 30/08 25/12 26/12 27/12 28/12";
    QTest::newRow("2028") << 2028 << "01/01 03/01 14/04 16/04 17/04 01/05 29/05 28/08 25/12 26/12";
    QTest::newRow("2029") << 2029 << "01/01 30/03 01/04 02/04 07/05 28/05 27/08 25/12 26/12";
    QTest::newRow("2030") << 2030 << "01/01 19/04 21/04 22/04 06/05 27/05 26/08 25/12 26/12";
    QTest::newRow("2031") << 2031 << "01/01 11/04 13/04 14/04 05/05 26/05 25/08 25/12 26/12";
    QTest::newRow("2032") << 2032 << "01/01 26/03 28/03 29/03 03/05 31/05 30/08 25/12 26/12 27/12 28/12";
    QTest::newRow("2033") << 2033 << "01/01 03/01 15/04 17/04 18/04 02/05 30/05 29/08 25/12 26/12 27/12";
    QTest::newRow("2034") << 2034 << "01/01 02/01 07/04 09/04 10/04 01/05 29/05 28/08 25/12 26/12";
    // The earliest Easter Day of the table, 25 March; the latest is 25 April in 2038.
    QTest::newRow("2035") << 2035 << "01/01 23/03 25/03 26/03 07/05 28/05 27/08 25/12 26/12";
    QTest::newRow("2036") << 2036 << "01/01 11/04 13/04 14/04 05/05 26/05 25/08 25/12 26/12";
    QTest::newRow("2037") << 2037 << "01/01 03/04 05/04 06/04 04/05 25/05 31/08 25/12 26/12 28/12";
    QTest::newRow("2038") << 2038 << "01/01 23/04 25/04 26/04 03/05 31/05 30/08 25/12 26/12 27/12 28/12";
    QTest::newRow("2039") << 2039 << "01/01 03/01 08/04 10/04 11/04 02/05 30/05 29/08 25/12 26/12 27/12";
    QTest::newRow("2040") << 2040 << "01/01 02/01 30/03 01/04 02/04 07/05 28/05 27/08 25/12 26/12";
}

void TstBankHolidays::everyYear()
{
    QFETCH(int, year);
    QFETCH(QString, dates);
    QStringList got;
    for (const THoliday& h : EnglandAndWalesHolidays(year))
        got << h.Date.toString("dd/MM");
    QCOMPARE(got.join(' '), dates);
}

// What the editor's buttons do to the overrides.
void TstBankHolidays::editorChanges()
{
    // One set of overrides runs through all the steps, so each check depends on what the earlier
    // ones left behind.
    THolidayOverrides o;
    const THoliday boxing{kHolidayLocation, QDate(2026, 12, 26), "Boxing Day"};
    const THoliday own{"Scotland", QDate(2026, 8, 3), "Summer Bank Holiday"};
    RemoveHoliday(o, boxing); // a computed day: taken out
    // A take-out is kept with its location and date but an empty name, so the comparison expects
    // no "Boxing Day" here.
    QCOMPARE(o.Removed, (QList<THoliday>{{kHolidayLocation, boxing.Date, {}}}));
    RemoveHoliday(o, boxing); // again: restored
    QVERIFY(o.Removed.isEmpty());
    RemoveHoliday(o, boxing);
    AddHoliday(o, boxing); // added back: the take-out undone, no own day
    QVERIFY(o.Removed.isEmpty() && o.Added.isEmpty());
    // Adding the same day twice keeps one entry, and the location is listed once. The third call
    // has only spaces for a name and must leave no trace, although its date is new.
    AddHoliday(o, own);
    AddHoliday(o, own);
    AddHoliday(o, {"Scotland", QDate(2026, 8, 4), "   "}); // no name: nothing
    QCOMPARE(o.Added, QList<THoliday>{own});
    QCOMPARE(o.Locations, QStringList{"Scotland"});
    // The lines for 2026 mix computed days with the user's own, and only the Scottish day may be
    // marked as own.
    QList<THolidayLine> lines = HolidayLines(2026, o);
    QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const THolidayLine& l) { return l.Own; }), 1);
    // Contrast this with the computed day above: an own day is dropped from Added and must not
    // leave a take-out in Removed.
    RemoveHoliday(o, own); // an own day: forgotten
    QVERIFY(o.Added.isEmpty() && o.Removed.isEmpty());
}

void TstBankHolidays::substitutesOfTheBuiltInYears()
{
    // Covers twenty years in one call without overrides, so it also checks that a period can span
    // many year ends.
    const QList<THoliday> all = HolidaysBetween(QDate(2009, 1, 1), QDate(2028, 12, 31), {});
    QStringList observed, christmas;
    for (const THoliday& h : all) {
        if (h.Name == "New Year's Day (Observed)")
            observed << h.Date.toString("yyyy-MM-dd");
        // The month is part of the test because the May holidays end in "Bank Holiday" too.
        // Christmas Day and Boxing Day themselves do not have that ending.
        if (h.Name.endsWith("Bank Holiday") && h.Date.month() == 12)
            christmas << h.Date.toString("yyyy-MM-dd ") + h.Name;
    }
    QCOMPARE(observed.join(", "), "2011-01-03, 2012-01-02, 2017-01-02, 2022-01-03, 2023-01-02, 2028-01-03");
    // Only the seven entries up to 2020 are compared with their names; the December dates of later
    // years are covered by everyYear.
    QCOMPARE(christmas.mid(0, 7).join(", "),
             "2009-12-28 Boxing Day Bank Holiday, 2010-12-27 Christmas Bank Holiday, "
             "2010-12-28 Boxing Day Bank Holiday, 2011-12-27 Boxing Day Bank Holiday, "
             "2015-12-28 Boxing Day Bank Holiday, 2016-12-27 Boxing Day Bank Holiday, "
             "2020-12-28 Boxing Day Bank Holiday");
}

void TstBankHolidays::overridesApplyOverComputedDays()
{
    // The overrides mix cases that must show with cases that must not: a day in another location,
    // an own day in the computed location, and one dated after the end of the period.
    THolidayOverrides own;
    own.Locations << "Scotland";
    own.Added << THoliday{"Scotland", QDate(2026, 8, 3), "Summer Bank Holiday"}
              << THoliday{kHolidayLocation, QDate(2026, 8, 28), "Office closed"}
              << THoliday{kHolidayLocation, QDate(2027, 1, 4), "Outside the period"};
    own.Removed << THoliday{kHolidayLocation, QDate(2026, 8, 31), {}} // the August Monday
                << THoliday{"Scotland", QDate(2026, 12, 25), {}};      // another location's: no effect
    // The August Monday is gone, 4 January 2027 lies outside the period, and Christmas Day stays
    // because the take-out for that date names Scotland. The added days are merged in date order,
    // not appended.
    QCOMPARE(shown(HolidaysBetween(QDate(2026, 8, 1), QDate(2026, 12, 31), own)),
             "03/08 Summer Bank Holiday, 28/08 Office closed, 25/12 Christmas Day, 26/12 Boxing Day, "
             "28/12 Boxing Day Bank Holiday");
    // The same period without overrides brings 31/08 back, so the previous call left no change in
    // the computed days.
    QCOMPARE(shown(HolidaysBetween(QDate(2026, 8, 1), QDate(2026, 12, 31), {})),
             "31/08 Late Summer Holiday, 25/12 Christmas Day, 26/12 Boxing Day, 28/12 Boxing Day Bank Holiday");
    // A period that ends before it starts gives an empty list, even with overrides present.
    QVERIFY(HolidaysBetween(QDate(2026, 2, 1), QDate(2026, 1, 1), own).isEmpty());
}

void TstBankHolidays::storedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");

    // The first line holds the format's name and version. Each further line is a keyword and its
    // fields, separated by tabs: a location, then a date, then a name for an added day.
    QTest::newRow("ours") << QByteArray("HollowmereHolidays 1\nlocation\tScotland\n"
                                        "add\tScotland\t2026-08-03\tSummer\nremove\tUnited Kingdom\t2026-08-31\n")
                          << true;
    QTest::newRow("ours, CRLF") << QByteArray("HollowmereHolidays 1\r\nremove\tUnited Kingdom\t2026-08-31\r\n") << true;
    // Empty text is unreadable, which a caller can tell apart from a readable text that holds no
    // overrides.
    QTest::newRow("empty") << QByteArray() << false;
    // The length is passed explicitly because the second byte is zero, where a plain literal would
    // be cut off.
    QTest::newRow("a binary stream") << QByteArray("\x01\x00\xff\xfeTPF0", 9) << false;
    QTest::newRow("a later version") << QByteArray("HollowmereHolidays 2\n") << false;
    // 30 February has the right shape but is no date, and one such line makes the whole text
    // unreadable.
    QTest::newRow("bad date") << QByteArray("HollowmereHolidays 1\nremove\tUnited Kingdom\t2026-02-30\n") << false;
    QTest::newRow("unknown line") << QByteArray("HollowmereHolidays 1\nmove\tUnited Kingdom\t2026-08-31\n") << false;
    QTest::newRow("added day without a name") << QByteArray("HollowmereHolidays 1\nadd\tScotland\t2026-08-03\t\n") << false;
}

// A readable text is written out and parsed again. The parsed values are compared rather than the
// bytes, so the CRLF row need not come back with the same line ends.
void TstBankHolidays::storedText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    const std::optional<THolidayOverrides> parsed = ParseHolidayOverrides(text);
    QCOMPARE(parsed.has_value(), readable);
    if (parsed)
        QCOMPARE(ParseHolidayOverrides(HolidayOverridesText(*parsed)), parsed);
}

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TstBankHolidays)
#include "tst_bankholidays.moc"
