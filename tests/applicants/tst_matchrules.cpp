/*
 * Table-driven checks of the functions that decide whether a property suits an applicant: area
 * text turned into an expression, area text tried against an address, price limits widened by
 * tolerances, and rounding to whole pounds. Each _data slot supplies the rows for the test of the
 * same name. Parsed expressions are flattened to one string by written(), so an expected result
 * fits in a table cell. Nothing here needs a database or a window.
 */
#include "applicants/matching/AreaWords.h"
#include "applicants/matching/MatchEngine.h"
#include "applicants/matching/MatchPrices.h"

#include <QtTest>

using namespace hlm;

namespace {

// An expression written back: groups joined by ";", alternatives by "|", words by "&", "!" for NOT.
QString written(const TAreaExpr& e)
{
    QStringList groups;
    // The nesting follows binding strength: groups hold alternatives, alternatives hold words that
    // belong together, and the negation sits on the single word. An expression without groups
    // comes out as an empty string.
    for (const TAreaAny& any : e.groups) {
        QStringList alts;
        for (const TAreaAll& all : any) {
            QStringList words;
            for (const TAreaWord& w : all)
                words << (w.negated ? QStringLiteral("!") : QString()) + w.text;
            alts << words.join(QLatin1Char('&'));
        }
        groups << alts.join(QLatin1Char('|'));
    }
    return groups.join(QLatin1Char(';'));
}

} // namespace

class tst_MatchRules : public QObject {
    Q_OBJECT

private slots:
    void areaText_data();
    void areaText();
    void freeText_data();
    void freeText();
    void priceBands_data();
    void priceBands();
    void halfEven_data();
    void halfEven();
};

void tst_MatchRules::areaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expr");
    QTest::newRow("one word") << "Oxford" << "OXFORD";
    // A line break, here CR LF, acts as OR, and the words come back in upper case.
    QTest::newRow("two lines") << "Oxford\r\nWitney" << "OXFORD|WITNEY";
    QTest::newRow("and not") << "Oxford AND NOT Headington" << "OXFORD&!HEADINGTON";
    QTest::newRow("two groups") << "Oxford;Kidlington" << "OXFORD;KIDLINGTON";
    QTest::newRow("AND binds tighter") << "a AND b OR c" << "A&B|C";
    // A semicolon binds loosest: the two lines become alternatives inside the first group, and
    // Kidlington is a group of its own.
    QTest::newRow("lines in groups") << "Oxford\nWitney;Kidlington" << "OXFORD|WITNEY;KIDLINGTON";
    // Inside quotes OR is plain text; the quotes themselves are dropped from the word.
    QTest::newRow("quoted words keep their connectors") << "\"Bath OR Wells\" OR Frome" << "BATH OR WELLS|FROME";
    QTest::newRow("a trailing line break asks nothing more") << "Oxford\n" << "OXFORD";
    QTest::newRow("only ; and blanks") << " ; ;" << "";
    QTest::newRow("an apostrophe is a word") << "'" << "'";
    // A NOT with no word after it gives no condition, so the expression stays empty.
    QTest::newRow("NOT alone") << "NOT " << "";
}

void tst_MatchRules::areaText()
{
    QFETCH(QString, text);
    QFETCH(QString, expr);
    QCOMPARE(written(ParseAreaText(text)), expr);
}

void tst_MatchRules::freeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("passes");
    QTest::newRow("empty") << "" << "1 any road" << true;
    QTest::newRow("; alone") << ";" << "1 any road" << true;
    // The lines are alternatives, so finding Kent is enough and the NOT FLAT line cannot reject
    // the address, although it is a flat. Case is ignored.
    QTest::newRow("Kent in Kent") << "KENT\nNOT FLAT" << "2 flat row, kent" << true;
    QTest::newRow("a flat in Surrey") << "KENT\nNOT FLAT" << "1 flat lane, surrey" << false;
    QTest::newRow("a house in Surrey") << "KENT\nNOT FLAT" << "2 the road, surrey" << true;
    QTest::newRow("; parts are alternatives too") << "Bath;Wells" << "3 high st, wells" << true;
    QTest::newRow("words and'ed on one line") << "Bath AND Abbey" << "1 abbey road, bath" << true;
    QTest::newRow("...and not found") << "Bath AND Abbey" << "1 mill road, bath" << false;
    // Only the quoted part is looked for: "town" does not occur in the address, yet it passes.
    QTest::newRow("quotes cut the word") << "\"High St\" town" << "1 high st, bath" << true;
    QTest::newRow("% is no wildcard here") << "%" << "1 any road" << false;
}

void tst_MatchRules::freeText()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(bool, passes);
    QCOMPARE(AreaTextPasses(text, address), passes);
}

void tst_MatchRules::priceBands_data()
{
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("max");
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("minTol");
    QTest::addColumn<int>("maxTol");
    QTest::addColumn<qint64>("price"); // pence
    QTest::addColumn<int>("priceType");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("in");
    // 200,000 less 10% is 180,000, the same as 18,000,000 pence; the lower bound itself belongs to
    // the band.
    QTest::newRow("180,000 in") << 200000LL << 250000LL << 1 << 10 << 5 << 18000000LL << 1 << true << true;
    QTest::newRow("179,999.99 out") << 200000LL << 250000LL << 1 << 10 << 5 << 17999999LL << 1 << true << false;
    // 250,000 plus 5% is 262,500, and the upper bound is included too; a penny more falls outside.
    QTest::newRow("262,500 in") << 200000LL << 250000LL << 1 << 10 << 5 << 26250000LL << 1 << true << true;
    QTest::newRow("262,500.01 out") << 200000LL << 250000LL << 1 << 10 << 5 << 26250001LL << 1 << true << false;
    // Weekly price against monthly limits: 230 x 52 is 11,960 a year, just under 1,000 x 12 =
    // 12,000.
    QTest::newRow("230 a week, 1,000 a month") << 0LL << 1000LL << 3 << 0 << 0 << 23000LL << 2 << true << true;
    // With 10% either way the limits are 900 and 1,320 a month, or 10,800 to 15,840 a year. 250 a
    // week is 13,000 a year and fits; 320 a week is 16,640 and does not.
    QTest::newRow("250 a week, 1,000-1,200 a month") << 1000LL << 1200LL << 3 << 10 << 10 << 25000LL << 2 << false
                                                     << true;
    QTest::newRow("320 a week out") << 1000LL << 1200LL << 3 << 10 << 10 << 32000LL << 2 << false << false;
    // 333 x 0.9 = 299.70: the window rounds its bound to 300, the saved band keeps it exact.
    QTest::newRow("window bound rounded") << 333LL << 1000LL << 1 << 10 << 0 << 29980LL << 1 << true << false;
    // 29,980 pence is 299.80, between the exact bound and the rounded one, so the same input gives
    // opposite answers from the two functions.
    QTest::newRow("saved bound exact") << 333LL << 1000LL << 1 << 10 << 0 << 29980LL << 1 << false << true;
}

void tst_MatchRules::priceBands()
{
    QFETCH(qint64, min);
    QFETCH(qint64, max);
    QFETCH(int, saleType);
    QFETCH(int, minTol);
    QFETCH(int, maxTol);
    QFETCH(qint64, price);
    QFETCH(int, priceType);
    QFETCH(bool, window);
    QFETCH(bool, in);
    const TPriceBand band = window ? WindowPriceBand(Money::fromPounds(min), Money::fromPounds(max), saleType, minTol, maxTol)
                                   : SavedPriceBand(Money::fromPounds(min), Money::fromPounds(max), saleType, minTol, maxTol);
    // The price is turned into a yearly amount first, so the band has to be in yearly terms as
    // well, whatever period the limits were given in.
    QCOMPARE(band.holds(YearlyPrice(Money::fromPence(price), priceType)), in);
}

void tst_MatchRules::halfEven_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<qint64>("pounds");
    // 10,000 units make a pound, so this is 102.50: exactly half way, and 102 is the even
    // neighbour. 103.50 goes up to 104 by the same rule.
    QTest::newRow("x.5 to even down") << 1025000LL << 102LL;
    QTest::newRow("x.5 to even up") << 1035000LL << 104LL;
    // 102.5001 is past the half, so the even rule no longer applies and it rounds up.
    QTest::newRow("just over half") << 1025001LL << 103LL;
    QTest::newRow("whole") << 1000000LL << 100LL;
}

void tst_MatchRules::halfEven()
{
    QFETCH(qint64, units);
    QFETCH(qint64, pounds);
    QCOMPARE(RoundedToPoundsHalfEven(Money::fromUnits(units)), Money::fromPounds(pounds));
}


// Only a QCoreApplication is created, so these tests run without a display.
QTEST_GUILESS_MAIN(tst_MatchRules)
#include "tst_matchrules.moc"
