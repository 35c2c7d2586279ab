// A report of 50,000 rows (or --rows=N) at fifty rows a page, 1,000 pages:
// written to PDF, with pages per second and the memory the report engine itself
// takes at its peak while writing (the process's peak resident size, reset before
// the run, less what it held before: the rows the benchmark made); and the
// time to the first preview page of that report beside the time to preview a
// one-page report of the same layout (goal: at most twice as long). Prints the
// medians and the ratio at the end.
#include "BenchDb.h"
#include "MemTable.h"
#include "ReportOutput.h"
#include "ReportViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace hlm;
using namespace hlm::report;

namespace {

// Measures a report engine on generated rows: a whole PDF written once, and the wait until a
// preview shows its first page. main builds a large and a small table, which the benchmarks reach
// through the globals here, and both tables go through the same layout, so only the row count
// differs. The PDF run leaves its page count and memory figure in globals for the summary. After
// the registered benchmarks, main times the previews again in its own rounds and prints medians
// and their ratio.
int Rows = 50000;
// Forty rows of 5.14 mm take 205.6 mm, short of the fifty that fill a page, so this table stays on
// one page.
constexpr int OnePageRows = 40;
std::unique_ptr<TMemTable> bigTable;
std::unique_ptr<TMemTable> smallTable;
std::unique_ptr<QTemporaryDir> tempDir;
int pdfPages = 0;
long engineKiB = -1; // the engine's own peak while writing the PDF; -1: not measured

// Every value is computed from the row number, so runs with the same row count work on the same
// data. Row 301 gets Ref HLM0000301, 2 Meadowbank Road, Little Snoring and a price of 50000 +
// 2383619 % 900000 = 633619.
std::unique_ptr<TMemTable> makeTable(int rows)
{
    auto t = std::make_unique<TMemTable>();
    t->AddField("Ref", ftString, 10);
    t->AddField("Address", ftString, 80);
    t->AddField("Town", ftString, 40);
    t->AddField("Price", ftMoney);
    t->AddField("Entered", ftDate);
    t->CreateDataSet();
    static const char* const towns[] = {"Bigtown", "Little Snoring", "Market Harborough", "St Ives"};
    for (int i = 0; i < rows; ++i) {
        t->Append();
        t->FieldByName("Ref").SetAsString(QStringLiteral("HLM%1").arg(i, 7, 10, QLatin1Char('0')));
        t->FieldByName("Address").SetAsString(QStringLiteral("%1 Meadowbank Road").arg(i % 300 + 1));
        t->FieldByName("Town").SetAsString(QString::fromLatin1(towns[i % 4]));
        t->FieldByName("Price").SetAsMoney(Money::fromPounds(50000 + (i * 7919) % 900000));
        t->FieldByName("Entered").SetAsDate(QDate(2015, 1, 1).addDays(i % 3000));
        t->Post();
    }
    return t;
}

// The rectangle is left, top, width and height in millimetres within the band. The field argument
// fills both field and text, so one helper serves headings, where it is the caption, and data
// columns, where it names the table's field.
TReportComponent comp(ComponentKind kind, const char* name, QRectF rect, const char* field = "", const char* format = "")
{
    TReportComponent c;
    c.kind = kind;
    c.name = QString::fromLatin1(name);
    c.rect = rect;
    c.field = c.text = QString::fromLatin1(field);
    c.displayFormat = QString::fromLatin1(format);
    c.font.points = 9;
    return c;
}

// A list on A4: headings on every page, fifty 5.14 mm rows a page, and a
// footer with the date and page N of M.
TReportTemplate listLayout()
{
    TReportTemplate t;
    t.documentName = QStringLiteral("Property List");
    TReportBand header{BandKind::PageHeader, "Header", 10, {}, {}, true,
                       {comp(ComponentKind::Text, "h1", {0, 0, 25, 6}, "Ref"), comp(ComponentKind::Text, "h2", {27, 0, 70, 6}, "Address"),
                        comp(ComponentKind::Text, "h3", {99, 0, 40, 6}, "Town"), comp(ComponentKind::Text, "h4", {141, 0, 28, 6}, "Price"),
                        comp(ComponentKind::Line, "hl", {0, 8, 190, 0})}};
    TReportComponent price = comp(ComponentKind::FieldText, "Price", {141, 0, 28, 5}, "Price", "currency0");
    // Set before the detail band is built, because the band's list takes a copy of the component;
    // a later change to price would not reach the layout.
    price.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Fifty rows of 5.14 mm make 257 mm; with 10 mm each for header and footer that is 277 of A4's
    // 297 mm. A taller row would lower the rows per page and raise the page count.
    TReportBand detail{BandKind::Detail, "Detail", 5.14, {}, {}, true,
                       {comp(ComponentKind::FieldText, "Ref", {0, 0, 25, 5}, "Ref"),
                        comp(ComponentKind::FieldText, "Address", {27, 0, 70, 5}, "Address"),
                        comp(ComponentKind::FieldText, "Town", {99, 0, 40, 5}, "Town"), price,
                        comp(ComponentKind::FieldText, "Entered", {171, 0, 19, 5}, "Entered", "date")}};
    TReportComponent pageNo = comp(ComponentKind::SystemValue, "PageNo", {130, 2, 60, 6});
    pageNo.system = SystemValueKind::PageNofM;
    TReportComponent date = comp(ComponentKind::SystemValue, "Date", {0, 2, 60, 6});
    date.system = SystemValueKind::PrintDate;
    TReportComponent box = comp(ComponentKind::RoundRect, "Box", {0, 1, 190, 8});
    box.fill = QColor(0xee, 0xee, 0xff);
    TReportBand footer{BandKind::PageFooter, "Footer", 10, {}, {}, true, {box, date, pageNo}};
    t.bands = {header, detail, footer};
    return t;
}

void BM_ReportToPdf(benchmark::State& state)
{
    TReport report(listLayout());
    report.SetDataSet(bigTable.get());
    const QString file = QDir(tempDir->path()).filePath("big.pdf");
    // Read before the peak is reset, while the tables are already in memory, so that subtracting
    // it later leaves out the rows.
    const long before = bench::statusKiB("VmRSS:");
    const bool reset = bench::resetPeakMemory();
    for (auto _ : state) {
        if (!WritePdf(report, file))
            state.SkipWithError("PDF not written");
    }
    // Laid out again after the timed loop, only to count pages, so this pass does not add to the
    // measured time.
    pdfPages = int(LayOutAll(report).size());
    state.counters["pages"] = pdfPages;
    state.counters["pages/s"] = benchmark::Counter(double(pdfPages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["PDF MB"] = double(QFileInfo(file).size()) / 1e6;
    // Without a successful reset the peak could date from building the tables, so engineKiB then
    // keeps its -1 and main prints that nothing was measured.
    if (reset && before >= 0)
        engineKiB = bench::statusKiB("VmHWM:") - before;
    state.counters["engine peak MiB"] = double(engineKiB) / 1024;
    QFile::remove(file);
}

// From opening the preview's viewer on the report to the first page drawn.
double firstPageSeconds(TMemTable& table)
{
    // Declared before the viewer, which is given its address, so the report outlives the viewer.
    TReport report(listLayout());
    report.SetDataSet(&table);
    const auto start = std::chrono::steady_clock::now();
    TReportViewer viewer;
    viewer.resize(1000, 1200);
    viewer.SetReport(&report);
    const QImage page = viewer.PageImage();
    // The clock stops before Cancel, so ending the viewer's work is not counted as waiting for the
    // page.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(page.constBits());
    viewer.Cancel();
    return s;
}

void BM_FirstPreviewPage(benchmark::State& state)
{
    // The registered argument picks the table: 0 the one-page report, 1 the large one.
    TMemTable& table = state.range(0) ? *bigTable : *smallTable;
    for (auto _ : state)
        state.SetIterationTime(firstPageSeconds(table));
}

// Sorts its own copy, leaving the caller's order alone. Needs at least one value; of seven it
// returns the fourth smallest, of an even count the upper of the middle two.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before QApplication, which settles the window platform as it is constructed.
    Rows = bench::startRun(&argc, argv, Rows, bench::Windows::Offscreen);
    QApplication app(argc, argv);
    tempDir = std::make_unique<QTemporaryDir>();
    bigTable = makeTable(Rows);
    smallTable = makeTable(OnePageRows);
    const long tableKiB = bench::statusKiB("VmRSS:");

    // One iteration, since a single run already writes the whole report.
    benchmark::RegisterBenchmark("BM_ReportToPdf", BM_ReportToPdf)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_FirstPreviewPage/one-page", BM_FirstPreviewPage)
        ->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FirstPreviewPage/large", BM_FirstPreviewPage)
        ->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<double> small, large;
    // Small and large take turns, so a slow spell of the machine tends to touch both medians
    // rather than one.
    for (int i = 0; i < 7; ++i) {
        small.push_back(firstPageSeconds(*smallTable));
        large.push_back(firstPageSeconds(*bigTable));
    }
    if (engineKiB < 0)
        std::printf("\n%d rows, %d pages; the engine's memory was not measured (no /proc/self/clear_refs)\n", Rows, pdfPages);
    else
        std::printf("\n%d rows, %d pages; the report engine's own peak %.1f MiB (the process held %.1f MiB before, "
                    "the rows included)\n",
                    Rows, pdfPages, double(engineKiB) / 1024, double(tableKiB) / 1024);
    std::printf("First preview page, median of 7 rounds:\n");
    std::printf("  one-page report   %7.2f ms\n", median(small) * 1000);
    std::printf("  %d-page report %7.2f ms   large/one-page %.2f (goal: at most 2)\n", pdfPages, median(large) * 1000,
                median(large) / median(small));
    // Released here while the QApplication still exists; as globals they would otherwise be
    // destroyed after main had ended it.
    bigTable.reset();
    smallTable.reset();
    tempDir.reset();
    return 0;
}
