// The address data behind the postcode look-up: an address CSV of 1,000,000
// rows (or --rows=N), written by the benchmark into a temporary folder, is
// imported into a new address data file (timed once), then postcodes are
// looked up on it: the first address of a postcode, and every address of one.
// Prints the import time and the time per look-up at the end.
#include "platform/postcode/AFDData.h"
#include "platform/postcode/AddressImport.h"
#include "BenchDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace hlm;

namespace {

int Rows = 1000000;
constexpr int AddressesPerPostcode = 30;
QString CsvPath, DataPath;
double ImportSeconds = 0;
double FirstMicros = 0, WholeMicros = 0;

QString postcodeOf(int n)
{
    // Outward codes AA1..ZZ99, inward 1AA..9ZZ: every n its own postcode.
    const int out = n / 2000, in = n % 2000;
    return QStringLiteral("%1%2%3 %4%5%6")
        .arg(QChar('A' + out % 26))
        .arg(QChar('A' + out / 26 % 26))
        .arg(out / 676 % 99 + 1)
        .arg(in % 9 + 1)
        .arg(QChar('A' + in / 9 % 26))
        .arg(QChar('A' + in / 234 % 26));
}

void writeCsv()
{
    QFile f(CsvPath);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(CsvPath));
    f.write("Property,Street,Locality,Town,County,TraditionalCounty,AdministrativeCounty,Postcode\n");
    static const char* const towns[] = {"Bigtown", "Little Snoring", "Market Harborough", "St Ives", "Ashby-de-la-Zouch"};
    QByteArray line;
    for (int i = 0; i < Rows; ++i) {
        const int pc = i / AddressesPerPostcode;
        line.clear();
        if (i % 7 == 0)
            line += "\"Flat " + QByteArray::number(i % 12 + 1) + ", Meadow Court\"";
        line += ',' + QByteArray::number(i % AddressesPerPostcode + 1) + " Meadowbank Road,Upper End,";
        line += towns[pc % 5];
        line += ",Shire,Old Shire,Shire Council,";
        line += postcodeOf(pc).toLatin1() + '\n';
        f.write(line);
    }
}

void BM_ImportCsv(benchmark::State& state)
{
    for (auto _ : state) {
        qint64 imported = 0;
        ImportSeconds = bench::secondsOf([&imported] {
            imported = ImportAddressCsv(CsvPath, DataPath).imported;
            return int(imported);
        });
        if (imported != Rows)
            state.SkipWithError("not every row was imported");
    }
    state.counters["rows/s"] = benchmark::Counter(double(Rows), benchmark::Counter::kIsRate);
}

// Looks up the i-th postcode of a spread over the file: only its first
// address, or every address of it as the dialog lists them.
int lookUp(AFDRecord& r, int i, bool whole)
{
    const int postcodes = (Rows + AddressesPerPostcode - 1) / AddressesPerPostcode;
    r.Clear();
    r.setField("Lookup", postcodeOf(int((qint64(i) * 7919) % postcodes)));
    int rc = AFDData(AFDLookupPostcode, r);
    int found = rc > 0 ? 1 : 0;
    while (whole && rc > 0 && (rc = AFDData(AFDNextPostcode, r)) > 0)
        ++found;
    return found;
}

// The first address: what the find box does on every valid postcode.
void BM_LookupFirst(benchmark::State& state)
{
    UseAddressDataFile(DataPath);
    AFDRecord r;
    int n = 0;
    for (auto _ : state)
        if (lookUp(r, n++, false) != 1)
            state.SkipWithError("postcode not found");
}

void BM_LookupWhole(benchmark::State& state)
{
    UseAddressDataFile(DataPath);
    AFDRecord r;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lookUp(r, n++, true));
}

// Times n look-ups outside the framework for the closing figures.
double microsPerLookup(bool whole, int n)
{
    AFDRecord r;
    const double seconds = bench::secondsOf([&] {
        int found = 0;
        for (int i = 0; i < n; ++i)
            found += lookUp(r, i * 13, whole);
        return found;
    });
    return seconds * 1e6 / n;
}

} // namespace

int main(int argc, char** argv)
{
    Rows = bench::rowsArgument(&argc, argv, Rows);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    CsvPath = dir.filePath(QStringLiteral("addresses.csv"));
    DataPath = AddressDataFilePath(dir.path());
    QElapsedTimer t;
    t.start();
    writeCsv();
    std::printf("CSV of %d rows written in %.1f s (%.0f MB)\n", Rows, t.nsecsElapsed() / 1e9,
                QFile(CsvPath).size() / 1e6);

    benchmark::RegisterBenchmark("BM_ImportCsv", BM_ImportCsv)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LookupFirst", BM_LookupFirst)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_LookupWhole", BM_LookupWhole)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (QFile::exists(DataPath)) {
        UseAddressDataFile(DataPath);
        FirstMicros = microsPerLookup(false, 20000);
        WholeMicros = microsPerLookup(true, 20000);
        std::printf("\nImport of %d addresses: %.2f s (%.0f rows/s)\n", Rows, ImportSeconds, Rows / ImportSeconds);
        std::printf("Postcode look-up, first address: %.1f us; all %d addresses of a postcode: %.1f us\n",
                    FirstMicros, AddressesPerPostcode, WholeMicros);
        UseAddressDataFile(QString());
    }
    return 0;
}
