// Merging letters: 1,000 letters of 40 fields each, every letter for another
// property and applicant, resolved through TMergeResolver on one connection
// (its statements kept), on SQLite and, when the run provides a server
// (HLM_TEST_PG_HOST), on PostgreSQL; each beside the same statements prepared
// once through the engine's own API and stepped with the same values, every
// column of every row read as text. Prints letters per second and the ratios.
#include "BenchDb.h"
#include "RawStatements.h"
#include "letters/MergeCatalogue.h"
#include "letters/api/MergeFields.h"
#include "platform/core/Money.h"
#include "platform/db/Database.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace hlm;
using namespace hlm::letters;

namespace {

// Also the number of properties and applicants that fill creates, so letter i can use entry i of
// both lists.
constexpr int kLetters = 1000;

// Both benchmarks walk this one list, so they do the same fields in the same order. Each name has
// to be one that FindMergeField knows, because BM_MergeRaw reads the definition straight away.
const QStringList& letterFields()
{
    static const QStringList fields = {
        "Todays Date", "Company - Name", "User - Full Name", "User - Initials", "Branch - Name", "Branch - Address String",
        "Branch - Telephone", "Property - Reference Number", "Property Address - Block",
        "Property Address - String (Mixed Case)", "Property Address - First Line", "Price - Asking", "Price - Asking in Words",
        "Price - Details", "Property - Vacant", "Property Date - Agreed", "Accommodation - Bedrooms",
        "Property Classification - 03", "Property Classification - Tenure", "Property - Sale/Rent", "Vendor Name - Full",
        "Vendor Name - Title", "Vendor Name - Surname", "Vendor Name - Greeting", "Vendor Address - Block",
        "Vendor Address - String", "Vendor - his/her/their", "Vendor - is/are", "Vendor - Situation", "Valuation - Price",
        "Property - Negotiator Initials", "Online Doc - Brochure", "Applicant - Full Name", "Applicant - Greeting",
        "Applicant Address - Block", "Applicant Address - String", "Applicant - Title", "Applicant - his/her/their",
        "Applicant - Date Registered", "Applicant Mortgage - Required"};
    return fields;
}

// The keys the letters are merged from. The two lists run in parallel: entry i of each belongs to
// letter i. applicants holds keys of Prospects rows, not of the Clients rows behind them.
struct Agency {
    QString user;
    QStringList houses;
    QStringList applicants;
};

// Writes the shared rows first, then five rows per letter: two clients, a property, a vendor and
// an applicant. Both benchmarks call it, so resolver and raw statements read data of the same
// shape.
Agency fill(QSqlDatabase& db)
{
    Agency a;
    // One transaction spans the roughly 5,000 inserts; committing each by itself would make
    // filling far slower, above all on SQLite.
    sql::Transaction tx(db);
    // Leaves HOL as the only branch, the one both benchmarks ask for.
    sql::exec(db, QStringLiteral("DELETE FROM Branches"));
    sql::exec(db, QStringLiteral("INSERT INTO Branches (\"GUID\", Mnem, BranchName, BranchAddress, BranchTel) VALUES (?, ?, ?, ?, ?)"),
              {NewGuid(), QStringLiteral("HOL"), QStringLiteral("Hollowmere Central"),
               QStringLiteral("1 Market Place\r\nHollowmere\r\nHM1 1AA"), QStringLiteral("01000 100100")});
    // A row is added only if the table is empty, so the UPDATE below always has one to set. The
    // OPTIONS key is the value BM_MergeRaw binds for MergeArg::AdminOptions.
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Admin")).toInt() == 0)
        sql::exec(db, QStringLiteral("INSERT INTO Admin (\"GUID\", Options) VALUES (?, ?)"), {NewGuid(), QStringLiteral("OPTIONS")});
    sql::exec(db, QStringLiteral("UPDATE Admin SET CompanyName = ?"), {QStringLiteral("Hollowmere Homes")});
    a.user = NewGuid();
    sql::exec(db, QStringLiteral("INSERT INTO Users (\"GUID\", UserName, Initials, FullName) VALUES (?, ?, ?, ?)"),
              {a.user, QStringLiteral("NEG"), QStringLiteral("JQP"), QStringLiteral("Jo Q Public")});
    // Names value 2 of class 3, which every property below carries in ClassVal03, so the
    // classification field finds a text.
    sql::exec(db, QStringLiteral("INSERT INTO SubClasses (\"GUID\", ClassID, SubID, SubName) VALUES (?, 3, 2, ?)"),
              {NewGuid(), QStringLiteral("Semi-detached")});
    const QString clientSql = QStringLiteral("INSERT INTO Clients (\"GUID\", Salutation, Initials, Surname, Greeting, \"Address\") "
                                             "VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kLetters; ++i) {
        const QString house = NewGuid(), vendor = NewGuid(), prosp = NewGuid(), applicant = NewGuid();
        // Every third vendor (0, 3, 6 and so on) is a single person and the others are couples,
        // which gives the his/her/their and is/are fields both cases. The address ends in a comma
        // and a line break, unlike the applicant's.
        sql::exec(db, clientSql,
                  {vendor, i % 3 ? QStringLiteral("Mr & Mrs") : QStringLiteral("Mrs"), QStringLiteral("J"),
                   QStringLiteral("Vendor%1").arg(i), QStringLiteral("Dear Mr and Mrs Vendor%1").arg(i),
                   QStringLiteral("%1 High Street\r\nHollowmere,\r\n").arg(i)});
        sql::exec(db, clientSql,
                  {applicant, QStringLiteral("Miss"), QStringLiteral("K"), QStringLiteral("Buyer%1").arg(i),
                   QStringLiteral("Dear Kay"), QStringLiteral("%1 Low Road\r\nDale").arg(i)});
        // Reference, address and price change with i: letter 42 gets HOL0000042 and a price of
        // 250,042. Even letters have a vacant property, odd ones do not.
        sql::exec(db,
                  QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, HouseAddress, AddressStringLower, AskPrice, "
                                 "UserPriceDetails, LeaseInt, SaleTypeInt, Vacant, SaleAgreedDate, NumBeds, ClassVal03, "
                                 "ValuationAmount, NegotiatorGUID, BrochureLink) VALUES (?, ?, ?, ?, ?, ?, 1, 1, ?, ?, 3, 2, ?, ?, ?)"),
                  {house, QStringLiteral("HOL%1").arg(i, 7, 10, QLatin1Char('0')),
                   QStringLiteral("%1 High Street\r\nHollowmere\r\nHM1 2BB").arg(i),
                   QStringLiteral("%1 High Street, Hollowmere, HM1 2BB").arg(i), Money::fromPounds(250000 + i).toVariant(),
                   QStringLiteral("Offers over <PRICE>"), i % 2 == 0, QDate(2026, 5, 1),
                   Money::fromPounds(255000).toVariant(), a.user, QStringLiteral("https://hollowmere.example/b/%1").arg(i)});
        // This row ties the property to its vendor's client, and it is where the raw vendorClient
        // statement looks.
        sql::exec(db, QStringLiteral("INSERT INTO Vendors (\"GUID\", HouseGUID, ClientGUID, VendorSituation) VALUES (?, ?, ?, ?)"),
                  {NewGuid(), house, vendor, QStringLiteral("Moving abroad")});
        sql::exec(db,
                  QStringLiteral("INSERT INTO Prospects (\"GUID\", ClientGUID, RegistrationDate, MortgageRequired) "
                                 "VALUES (?, ?, ?, ?)"),
                  {prosp, applicant, QDate(2026, 4, 2), i % 2 == 1});
        // Appended together, which keeps the two lists in step.
        a.houses << house;
        a.applicants << prosp;
    }
    tx.commit();
    return a;
}

// The keys read like "sqlite, resolver" and "sqlite, raw". The benchmarks write them and main
// looks them up by the same spelling; a benchmark that did not run leaves no entry.
std::map<std::string, double> g_rates; // name -> letters per second

// Used for both the benchmark names and the keys of g_rates, so main's literal names must match
// these.
const char* engineName(Engine e)
{
    return e == Engine::SQLite ? "sqlite" : "postgresql";
}

// The argument selects the engine: 0 is SQLite, anything else PostgreSQL. Creating and filling the
// database happens before the loop and stays out of the figures.
void BM_Merge(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    const auto tdb = bench::freshDatabase(engine, state);
    // Without a database there is no rate to store, and main then prints no ratio for this engine.
    if (!tdb)
        return;
    TDBWithSession s;
    bench::createAllTables(s.db());
    const Agency agency = fill(s.db());
    // One resolver serves all the letters, so statements it keeps can be used again from the
    // second letter on. Making one per letter would measure preparation instead.
    TMergeResolver resolver(s.db(), TMergeUser{agency.user, QStringLiteral("NEG")}, 20.0);
    double seconds = 0;
    qint64 chars = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kLetters; ++i) {
            TMergeContext c;
            c.HouseGUID = agency.houses.at(i);
            c.ProspGUID = agency.applicants.at(i);
            c.BranchMnem = QStringLiteral("HOL");
            // The text lengths are summed so that the work has a visible result. A field that does
            // not resolve counts as a default MergeValue.
            for (const QString& name : letterFields())
                chars += resolver.ResolveMergeField(name, c).value_or(MergeValue()).text.size();
        }
        // Overwritten by each iteration, which suits the single iteration main registers; with
        // more, only the last would count.
        seconds = timer.nsecsElapsed() / 1e9;
    }
    benchmark::DoNotOptimize(chars);
    TDBWithSession::clearPool();
    // Already a rate, so it is passed as a plain counter for the framework to show as it is: 1,000
    // letters in 0.5 s give 2,000.
    state.counters["letters/s"] = benchmark::Counter(kLetters / seconds);
    g_rates[std::string(engineName(engine)) + ", resolver"] = kLetters / seconds;
}

// Letter i through the raw statements: each field's look-ups of the vendor's or
// applicant's client as the resolver makes them, then its own statement.
void BM_MergeRaw(benchmark::State& state)
{
    const Engine engine = state.range(0) == 0 ? Engine::SQLite : Engine::PostgreSQL;
    const auto tdb = bench::freshDatabase(engine, state);
    if (!tdb)
        return;
    Agency agency;
    {
        // This session serves only to create and fill the tables. It ends with the block, before
        // the raw connection is opened, and agency lives on outside it.
        TDBWithSession s;
        bench::createAllTables(s.db());
        agency = fill(s.db());
    }
    // The name is kept outside the block below because it is needed again to remove the
    // connection.
    const QString name = Database::uniqueConnectionName(QStringLiteral("raw"));
    double seconds = 0;
    {
        QSqlDatabase db = Database::openConnection(name);
        bench::RawStatements raw(db);
        // The two look-ups from a property or applicant to its client are prepared once and shared
        // by all the fields that need them.
        const int vendorClient = raw.prepare("SELECT ClientGUID FROM Vendors WHERE HouseGUID = ? LIMIT 1");
        const int applicantClient = raw.prepare("SELECT ClientGUID FROM Prospects WHERE \"GUID\" = ? LIMIT 1");
        struct Field {
            // Stays -1 for a field whose definition has no SQL. The timed loop passes over such
            // fields, so they cost the raw side nothing.
            int id = -1;
            QList<MergeBind> binds;
        };
        std::vector<Field> fields;
        std::vector<QByteArray> texts; // kept alive for the prepared statements
        for (const QString& f : letterFields()) {
            const MergeFieldDef* d = FindMergeField(f);
            Field field;
            if (!d->sql.isEmpty()) {
                // When the vector grows it moves the QByteArray objects but not the characters
                // they hold, so pointers given to earlier statements remain good.
                texts.push_back(d->sql.toUtf8());
                field.id = raw.prepare(texts.back().constData());
            }
            field.binds = d->binds;
            fields.push_back(field);
        }
        qint64 bytes = 0;
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < kLetters; ++i) {
                // Converted once per letter and inside the timing. The keys are plain ASCII, so
                // Latin-1 loses nothing.
                const QByteArray house = agency.houses.at(i).toLatin1(), prosp = agency.applicants.at(i).toLatin1();
                for (const Field& f : fields) {
                    if (f.id < 0)
                        continue;
                    // Filled in the order of the field's binds, which has to be the order of the
                    // statement's placeholders. Every value goes in as text.
                    std::vector<QByteArray> values;
                    for (const MergeBind& b : f.binds) {
                        switch (b.arg) {
                        case MergeArg::Const:
                            values.push_back(b.value.toString().toUtf8());
                            break;
                        case MergeArg::House:
                            values.push_back(house);
                            break;
                        case MergeArg::Prosp:
                            values.push_back(prosp);
                            break;
                        case MergeArg::Branch:
                            values.push_back(QByteArrayLiteral("HOL"));
                            break;
                        case MergeArg::User:
                            values.push_back(agency.user.toLatin1());
                            break;
                        case MergeArg::AdminOptions:
                            values.push_back(QByteArrayLiteral("OPTIONS"));
                            break;
                        // The look-up is repeated for each such bind and not remembered within the
                        // letter, so a field with one vendor bind runs two statements.
                        case MergeArg::VendorClient:
                        case MergeArg::MainVendorClient:
                            values.push_back(raw.read(vendorClient, {house}));
                            break;
                        // Every kind not named above is taken as the applicant's client. A new
                        // MergeArg would land here without a warning, so give it a case of its
                        // own.
                        default:
                            values.push_back(raw.read(applicantClient, {prosp}));
                            break;
                        }
                    }
                    bytes += raw.read(f.id, values).size();
                }
            }
            seconds = timer.nsecsElapsed() / 1e9;
        }
        benchmark::DoNotOptimize(bytes);
    }
    // Comes after the block because db and the statements prepared on it must be gone first; Qt
    // warns about a connection removed while still in use.
    QSqlDatabase::removeDatabase(name);
    state.counters["letters/s"] = benchmark::Counter(kLetters / seconds);
    g_rates[std::string(engineName(engine)) + ", raw"] = kLetters / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // The number of letters is fixed, so the row count returned is dropped.
    bench::startRun(&argc, argv, 0);
    QCoreApplication app(argc, argv);
    for (const auto& [e, label] : bench::engines()) {
        // Turned into the 0 or 1 that both benchmarks test in state.range(0), independent of the
        // values of the enum.
        const int engine = e == Engine::SQLite ? 0 : 1;
        // One iteration is already a full run of 1,000 letters.
        benchmark::RegisterBenchmark((std::string("BM_Merge/") + engineName(e)).c_str(), BM_Merge)
            ->Arg(engine)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_MergeRaw/") + engineName(e)).c_str(), BM_MergeRaw)
            ->Arg(engine)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nMerging 1,000 letters of 40 fields:\n");
    // The map is sorted by key, so each engine's raw line comes just before its resolver line.
    for (const auto& [name, rate] : g_rates)
        std::printf("  %-24s %9.0f letters/s\n", name.c_str(), rate);
    for (const char* e : {"sqlite", "postgresql"}) {
        const auto a = g_rates.find(std::string(e) + ", resolver"), b = g_rates.find(std::string(e) + ", raw");
        // The rates are divided the other way round to give a ratio of times: 3,000 letters a
        // second raw and 1,500 through the resolver print 2.00. Both must be present, so a
        // filtered run prints no ratio.
        if (a != g_rates.end() && b != g_rates.end())
            std::printf("  %-10s resolver time / raw time: %.2f (goal: at most 3)\n", e, b->second / a->second);
    }
    return 0;
}
