/*
 * Fills the matching tables with random properties, applicants and earlier match events, and
 * returns the same data as structs so that a caller can compute matches independently. One
 * generator, started from the seed, feeds the random choices, so the order of the draws is part of
 * the result: adding, removing or moving one changes what follows. GUIDs come from NewGuid() and
 * not from that generator. Rows are gathered per table and written in batches, the last of them
 * before the single transaction commits.
 */
#include "MatchAgency.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"

#include <QRandomGenerator>

namespace hlm::test {

namespace {

// Collects rows for one table and writes them as one multi-row INSERT, at 200 rows or on flush().
// The destructor writes the remainder, so an Inserter must be destroyed while its transaction is
// still open. Each row has to list its values in the order of the columns given.
class Inserter {
public:
    Inserter(QSqlDatabase& db, QString table, QStringList columns)
        : m_db(db), m_table(std::move(table)), m_columns(std::move(columns))
    {
    }
    ~Inserter() { flush(); }
    void add(const QVariantList& row)
    {
        m_rows << row;
        if (m_rows.size() >= 200)
            flush();
    }
    void flush()
    {
        // An INSERT without any VALUES group is not valid SQL, and the destructor gets here with
        // nothing left when the last batch was exactly full.
        if (m_rows.isEmpty())
            return;
        const QString one = QStringLiteral("(%1)").arg(sql::placeholders(int(m_columns.size())));
        QStringList values;
        QVariantList params;
        for (const QVariantList& r : m_rows) {
            values << one;
            // Appends the row's values one by one, giving one flat list in the order of the
            // placeholder groups: two rows of three columns bind six values.
            params << r;
        }
        sql::exec(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(m_table, m_columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                  params);
        m_rows.clear();
    }

private:
    QSqlDatabase& m_db;
    QString m_table;
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

QString money(qint64 units)
{
    return QStringLiteral("%1.%2").arg(units / 10000).arg(units % 10000, 4, 10, QLatin1Char('0'));
}

} // namespace

GenAgency GenerateMatchAgency(QSqlDatabase& db, int houses, int applicants, quint32 seed)
{
    QRandomGenerator rnd(seed);
    auto pick = [&](int n) { return int(rnd.bounded(n)); };
    const QStringList towns{"oxford", "witney", "kidlington", "headington", "abingdon", "thame"};
    const QStringList streets{"high street", "flat lane", "mill road", "church lane", "o'neill close", "under_way"};
    const QStringList words{"OXFORD", "WITNEY", "NOT FLAT", "KIDLINGTON", "MILL", "NOT OXFORD", "THAME", "\"HIGH STREET\""};
    GenAgency agency;
    sql::Transaction tx(db);
    {
        // The inserters live in an inner scope so that its closing brace writes their last partial
        // batches before the commit below. They are destroyed in reverse order, Events first and
        // Clients last.
        Inserter clients(db, QStringLiteral("Clients"), {"\"GUID\"", "Surname", "Salutation", "FirstNames", "NameAndAddressString"});
        Inserter hs(db, QStringLiteral("Houses"),
                    {"\"GUID\"", "AskPrice", "SaleTypeInt", "SaleStatusInt", "Archived", "NumBeds", "NumBaths", "NumRecept",
                     "NumGarage", "ClassVal01", "ClassVal02", "AddressStringLower", "AddressString"});
        Inserter vendors(db, QStringLiteral("Vendors"), {"\"GUID\"", "HouseGUID", "ClientGUID"});
        Inserter hsearch(db, QStringLiteral("HousesSearch"), {"\"GUID\"", "HouseGUID", "ID"});
        Inserter ps(db, QStringLiteral("Prospects"),
                    {"\"GUID\"", "ClientGUID", "Archived", "IncInSearch", "MinPrice", "MaxPrice", "SaleTypeInt", "NumBeds",
                     "NumBaths", "NumRecept", "NumGarage", "ExactMatch", "SearchString", "ProspRef", "AllowMatchingText"});
        Inserter psc(db, QStringLiteral("ProspectsSC"), {"\"GUID\"", "ProspGUID", "ClassID", "SubID"});
        Inserter psearch(db, QStringLiteral("ProspectsSearch"), {"\"GUID\"", "ProspGUID", "ID"});
        Inserter events(db, QStringLiteral("Events"), {"\"GUID\"", "HouseGUID", "ProspGUID", "EventType", "\"Date\""});

        auto client = [&](const QString& name) {
            // Made here and not read back from the database, so other rows can refer to the client
            // while its own row still waits in a batch.
            const QString g = NewGuid();
            clients.add({g, name, QStringLiteral("Mr"), name.left(1), name + QStringLiteral(", 1 home road")});
            return g;
        };
        for (int i = 0; i < applicants; ++i) {
            GenProsp p;
            p.guid = NewGuid();
            p.client = client(QStringLiteral("Applicant%1").arg(i, 6, 10, QLatin1Char('0')));
            p.archived = pick(20) == 0;
            p.inc = pick(10) != 0;
            p.saleType = pick(4) == 0 ? 2 + pick(4) : 1;
            if (p.saleType == 1) {
                // Sales run from 50,000 to 449,000 pounds in whole thousands, with a maximum 0 to
                // 199,000 higher, so never below the minimum. The qint64 is needed: 449 * 1000 *
                // 10000 does not fit an int.
                p.minUnits = qint64(50 + pick(400)) * 1000 * 10000;
                p.maxUnits = p.minUnits + qint64(pick(200)) * 1000 * 10000;
            } else {
                const qint64 base = p.saleType == 2 ? 100 : p.saleType == 3 ? 400 : p.saleType == 4 ? 1200 : 5000;
                // For sale type 2 the base is 100, so the minimum is 100 to 199 pounds and the
                // maximum at most 298.99; the last term adds up to 99 pence.
                p.minUnits = (base + pick(int(base))) * 10000;
                p.maxUnits = p.minUnits + pick(int(base)) * 10000 + pick(100) * 100;
            }
            p.beds = pick(3) == 0 ? 0 : pick(5);
            // Zero in four of the six equally likely cases, and 1 or 2 in one case each.
            p.baths = pick(2) * pick(3);
            p.recept = pick(3) == 0 ? pick(3) : 0;
            p.garage = pick(5) == 0 ? 1 : 0;
            p.exact = pick(4) == 0;
            // Runs to 5 although class 1 has the values 1 to 4, so some applicants ask for an
            // unknown value.
            for (int s = 1; s <= 5; ++s)
                if (pick(5) == 0)
                    p.sc << qMakePair(1, s);
            if (pick(4) == 0)
                p.sc << qMakePair(2, 1 + pick(2));
            for (int a = 1; a <= 4; ++a)
                if (pick(8) == 0)
                    p.areas << a;
            if (pick(3) == 0) {
                QStringList items;
                for (int w = 0, n = 1 + pick(2); w < n; ++w)
                    items << words.at(pick(int(words.size())));
                // Both separators turn up in the data. The draw is made even for a single phrase,
                // which needs none.
                p.search = items.join(pick(2) ? QStringLiteral("\n") : QStringLiteral(";"));
            }
            // One applicant in six gets the OXF reference; this is not kept in GenProsp, so a test
            // can see it in the database alone.
            ps.add({p.guid, p.client, p.archived, p.inc, money(p.minUnits), money(p.maxUnits), p.saleType, p.beds, p.baths,
                    p.recept, p.garage, p.exact, p.search, pick(6) ? QStringLiteral("HOL0000001") : QStringLiteral("OXF0000001"),
                    true});
            for (const auto& c : p.sc)
                psc.add({NewGuid(), p.guid, c.first, c.second});
            for (int a : p.areas)
                psearch.add({NewGuid(), p.guid, a});
            agency.prosps << p;
        }
        for (int i = 0; i < houses; ++i) {
            GenHouse h;
            h.guid = NewGuid();
            // Properties stop at sale type 4 while applicants go up to 5, so an applicant of type
            // 5 has no property of its own type.
            h.saleType = pick(4) == 0 ? 2 + pick(3) : 1;
            // One sale in fifteen has no price at all, and about one in ten of the others ends in
            // 50 pence (5000 units).
            if (h.saleType == 1)
                h.askUnits = pick(15) == 0 ? 0 : qint64(40 + pick(600)) * 1000 * 10000 + (pick(10) == 0 ? 5000 : 0);
            else
                h.askUnits = qint64(80 + pick(1500)) * 10000 + pick(2) * 5000;
            h.status = QList<int>{1, 1, 1, 7, 10, 4, 5, 6}.at(pick(8));
            h.archived = pick(25) == 0;
            h.beds = pick(6);
            h.baths = pick(3);
            h.recept = pick(3);
            h.garage = pick(2);
            h.class1 = pick(6);
            h.class2 = pick(3);
            h.address = QStringLiteral("%1 %2, %3").arg(1 + pick(99)).arg(streets.at(pick(int(streets.size()))),
                                                           towns.at(pick(int(towns.size()))));
            // Now and then an applicant sells a property too.
            h.vendClient = pick(30) == 0 && !agency.prosps.isEmpty() ? agency.prosps.at(pick(int(agency.prosps.size()))).client
                                                                    : client(QStringLiteral("Vendor%1").arg(i));
            hs.add({h.guid, money(h.askUnits), h.saleType, h.status, h.archived, h.beds, h.baths, h.recept, h.garage,
                    h.class1, h.class2, h.address, h.address.toUpper()});
            vendors.add({NewGuid(), h.guid, h.vendClient});
            for (int a = 1; a <= 4; ++a)
                if (pick(3) == 0) {
                    h.areas << a;
                    hsearch.add({NewGuid(), h.guid, a});
                }
            agency.houses << h;
        }
        // Integer division: 7 properties give one event, 3 give none. The same pair can be drawn
        // twice, which makes two Events rows but one entry in earlier.
        for (int i = 0; i < houses / 4 && !agency.prosps.isEmpty(); ++i) {
            const GenHouse& h = agency.houses.at(pick(int(agency.houses.size())));
            const GenProsp& p = agency.prosps.at(pick(int(agency.prosps.size())));
            events.add({NewGuid(), h.guid, p.guid, 8, QStringLiteral("2026-01-0%1").arg(1 + pick(9))});
            agency.earlier.insert(h.guid + p.guid);
        }
    }
    tx.commit();
    return agency;
}

} // namespace hlm::test
