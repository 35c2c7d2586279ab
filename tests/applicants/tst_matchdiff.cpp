// The engine's rows against a plain evaluation of the matching rules, written
// out here pair by pair, on a generated agency.
#include "applicants/matching/MatchEngine.h"
#include "MatchAgency.h"
#include "MatchFixture.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// Both are percentages, one below the lowest wanted price and one above the highest: 200,000 to
// 250,000 becomes 180,000 to 262,500.
constexpr int MinTol = 10;
constexpr int MaxTol = 5;

// Brings rents of different periods to a yearly figure so they compare: 230 a week gives 11,960,
// 1,000 a month 12,000. Other types pass unchanged.
qint64 yearly(qint64 units, int saleType)
{
    return units * (saleType == 2 ? 52 : saleType == 3 ? 12 : saleType == 4 ? 4 : 1);
}

bool knownValue(int cls, int value)
{
    return cls == 1 ? value >= 1 && value <= 4 : value >= 1 && value <= 2;
}

bool wants(const GenProsp& p, int cls, int value)
{
    return p.sc.contains(qMakePair(cls, value));
}

// A wish with a value outside the known range does not count, so an applicant holding just such
// wishes accepts any property for that class.
bool wantsAny(const GenProsp& p, int cls)
{
    for (const auto& c : p.sc)
        if (c.first == cls && knownValue(cls, c.second))
            return true;
    return false;
}

// Zero or less means no requirement, even when an exact match is asked for.
bool roomOk(int wanted, int has, bool exact)
{
    return wanted <= 0 || (exact ? has == wanted : has >= wanted);
}

bool roomsOk(const GenProsp& p, const GenHouse& h)
{
    return roomOk(p.beds, h.beds, p.exact) && roomOk(p.baths, h.baths, p.exact) && roomOk(p.recept, h.recept, p.exact) &&
           roomOk(p.garage, h.garage, p.exact);
}

// Types above 1 mix freely with each other, which is why prices are compared through yearly().
bool kindOk(const GenProsp& p, const GenHouse& h)
{
    return p.saleType == 1 ? h.saleType == 1 : h.saleType > 1;
}

// Lines and ";" parts are alternatives; NOT asks for the word's absence.
bool freeTextOk(const QString& text, const QString& address)
{
    QString t = text.toUpper();
    t.replace(QLatin1Char('\n'), QLatin1Char(';'));
    const QStringList items = t.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Text made of separators alone sets no condition.
    if (items.isEmpty())
        return true;
    const QString a = address.toUpper();
    for (QString item : items) {
        item = item.trimmed();
        const bool negated = item.startsWith(QLatin1String("NOT "));
        QString word = negated ? item.mid(4).trimmed() : item;
        word.remove(QLatin1Char('"'));
        // For "KENT" and "NOT FLAT", an address in Surrey without FLAT fails the first item but
        // passes the second, and one passing item is enough.
        if (a.contains(word) != negated)
            return true;
    }
    return false;
}

bool liveHouse(const GenHouse& h, const QList<int>& statuses)
{
    return !h.archived && statuses.contains(h.status);
}

// The key is house GUID first, then applicant, the same form as agency.earlier. A set folds
// repeated rows, so the tests compare the row count as well.
QSet<QString> pairs(const TMatchList& list)
{
    QSet<QString> out;
    for (const TMatchRow& r : list.rows)
        out.insert(r.houseGUID + r.prospGUID);
    return out;
}

} // namespace

class tst_MatchDiff : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        f.createDatabase();
        f.start();
        agency = GenerateMatchAgency(f.db(), 1500, 1500, 20260615);
    }
    void cleanupTestCase()
    {
        f.stop();
        f.dropDatabase();
    }
    void applicantsForProperties();
    void propertiesForApplicants();

private:
    TMatchSettings settings() const
    {
        TMatchSettings s = f.settings(MinTol, MaxTol);
        s.useAdditionalMatching = true;
        return s;
    }
    MatchFixture f;
    GenAgency agency;
};

void tst_MatchDiff::applicantsForProperties()
{
    TMatchArgs args;
    for (const GenHouse& h : agency.houses)
        args.houseList << h.guid;
    args.storeMatches = true;
    args.excludePreviousMatches = true;
    const TMatchList list = FindMatches(f.db(), args, settings());

    QSet<QString> expected;
    for (const GenHouse& h : agency.houses) {
        if (!liveHouse(h, {1, 7, 10}))
            continue;
        const qint64 price = yearly(h.askUnits, h.saleType);
        // Rounded to whole pounds, halves to even.
        qint64 pounds = price / 10000;
        // At exactly half a pound an odd figure goes up and an even one stays: 330,000.50 becomes
        // 330,000, 330,001.50 becomes 330,002.
        const qint64 rest = price % 10000;
        if (rest > 5000 || (rest == 5000 && pounds % 2))
            ++pounds;
        for (const GenProsp& p : agency.prosps) {
            if (p.archived || !p.inc || p.client == h.vendClient || !kindOk(p, h) || !roomsOk(p, h))
                continue;
            // A property without a price fits any range. Multiplying both sides by 100 keeps the
            // percentages in whole numbers.
            if (price > 0 && (pounds * 10000 * 100 < yearly(p.minUnits, p.saleType) * (100 - MinTol) ||
                              pounds * 10000 * 100 > yearly(p.maxUnits, p.saleType) * (100 + MaxTol)))
                continue;
            // Here the property sets the condition: a known type or style must be among the
            // wishes, an unknown one asks nothing.
            if ((knownValue(1, h.class1) && !wants(p, 1, h.class1)) || (knownValue(2, h.class2) && !wants(p, 2, h.class2)))
                continue;
            bool areas = true;
            // Every wanted area up to 3 must be on the property; higher numbers are ignored.
            for (int a : p.areas)
                areas = areas && (a > 3 || h.areas.contains(a));
            if (!areas || !freeTextOk(p.search, h.address) || agency.earlier.contains(h.guid + p.guid))
                continue;
            expected.insert(h.guid + p.guid);
        }
    }
    // Keeps two nearly empty sets from passing as agreement.
    QVERIFY(expected.size() > 100);
    QCOMPARE(pairs(list), expected);
    QCOMPARE(int(list.rows.size()), int(expected.size()));
}

void tst_MatchDiff::propertiesForApplicants()
{
    TMatchArgs args;
    args.houseListIsProps = false;
    for (const GenProsp& p : agency.prosps)
        args.houseList << p.guid;
    const TMatchList list = FindMatches(f.db(), args, settings());

    QSet<QString> expected;
    for (const GenProsp& p : agency.prosps) {
        if (p.archived || !p.inc)
            continue;
        for (const GenHouse& h : agency.houses) {
            if (!liveHouse(h, {1, 7, 10}) || p.client == h.vendClient || !kindOk(p, h) || !roomsOk(p, h))
                continue;
            // In this direction the price is not rounded, and a zero price gets no exemption, so
            // it fails any minimum above zero. Free text and earlier matches play no part either.
            const qint64 price = yearly(h.askUnits, h.saleType) * 100;
            if (price < yearly(p.minUnits, p.saleType) * (100 - MinTol) ||
                price > yearly(p.maxUnits, p.saleType) * (100 + MaxTol))
                continue;
            // Here the applicant sets the condition: once a known value is wished for, a property
            // with an unknown one is out.
            if ((wantsAny(p, 1) && !(knownValue(1, h.class1) && wants(p, 1, h.class1))) ||
                (wantsAny(p, 2) && !(knownValue(2, h.class2) && wants(p, 2, h.class2))))
                continue;
            bool areas = true;
            for (int a : p.areas)
                areas = areas && (a > 3 || h.areas.contains(a));
            if (areas)
                expected.insert(h.guid + p.guid);
        }
    }
    QVERIFY(expected.size() > 100);
    QCOMPARE(pairs(list), expected);
    QCOMPARE(int(list.rows.size()), int(expected.size()));
}

QTEST_GUILESS_MAIN(tst_MatchDiff)
#include "tst_matchdiff.moc"
