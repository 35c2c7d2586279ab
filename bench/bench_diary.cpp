// The diary on a large agency: one week for 20 users out of 200,000 Diary rows
// (2,000 of them recurring series; --rows=N for another size), loaded, series
// expanded and laid out in the scheduler's week view by user, beside the
// period's statement read row by row with nothing in between. The ratio
// diary/raw is printed per engine (goal: at most 3).
#include "BenchDb.h"
#include "platform/calendar/Occurrences.h"
#include "platform/db/Sql.h"
#include "platform/widgets/SchedulerView.h"
#include "sales/diary/DiaryStore.h"
#include "shell/main/DiaryAppointments.h"

#include <QApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace hlm;

namespace {

// The fill of either engine reads this when it runs, so main sets it from the command line before
// a benchmark asks for a database.
int Rows = 200000;
// Rows 0 to 1999 are series: the even ones have no end, the odd ones stop after 20 weeks. A run
// with --rows below 2000 holds nothing but series.
constexpr int Series = 2000;
constexpr int Users = 20;
// A Monday, 1,519 days after the first entries of 2022-01-03. Start days repeat every 1,826 rows,
// so with 200,000 rows each day of this week gets 109 rows, 763 in all. Seven of those are series;
// older series add their own occurrences.
const QDateTime WeekFrom(QDate(2026, 3, 2), QTime(0, 0));
const QDateTime WeekTo(QDate(2026, 3, 9), QTime(0, 0));

// Single entries over five years from 2022, half-hour long, at quarter hours
// between 08:00 and 18:00; the first rows are weekly series, half of them
// without end.
const char* const FillSqlite =
    "WITH RECURSIVE g(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM g WHERE i + 1 < ROWCOUNT) "
    "INSERT INTO Diary (\"GUID\", Resources, StartTime, EndTime, Subject, Options, State, EventType, RecurrenceInfo, "
    "LastOccurrenceDate) SELECT printf('{%08X-0000-4000-9000-%012X}', i, i), "
    "printf('{00000000-0000-0000-0000-%012d}', i % 20), "
    "strftime('%Y-%m-%d %H:%M:%S', '2022-01-03 08:00:00', '+' || (i % 1826) || ' days', '+' || (((i * 7) % 40) * 15) || ' minutes'), "
    "strftime('%Y-%m-%d %H:%M:%S', '2022-01-03 08:30:00', '+' || (i % 1826) || ' days', '+' || (((i * 7) % 40) * 15) || ' minutes'), "
    "'Appointment ' || i, 2, 2, CASE WHEN i < SERIES THEN 1 ELSE 0 END, "
    "CASE WHEN i < SERIES THEN CASE WHEN i % 2 = 0 THEN 'FREQ=WEEKLY' ELSE 'FREQ=WEEKLY;COUNT=20' END END, "
    "CASE WHEN i < SERIES AND i % 2 = 1 THEN date('2022-01-03', '+' || (i % 1826 + 133) || ' days') END FROM g";
// Has to give the same rows as FillSqlite, or the engines cannot be compared: upper() matches the
// capital hex digits of %X there, and convert_to turns Resources and RecurrenceInfo into UTF-8
// bytes. A series of 20 weekly entries ends 19 * 7 = 133 days after its start: row 1 starts on
// 2022-01-04 and has its last occurrence on 2022-05-17.
const char* const FillPostgres =
    "INSERT INTO Diary (\"GUID\", Resources, StartTime, EndTime, Subject, Options, State, EventType, RecurrenceInfo, "
    "LastOccurrenceDate) SELECT '{' || upper(lpad(to_hex(g), 8, '0')) || '-0000-4000-9000-' || upper(lpad(to_hex(g), 12, '0')) || '}', "
    "convert_to('{00000000-0000-0000-0000-' || lpad((g % 20)::text, 12, '0') || '}', 'UTF8'), "
    "timestamp '2022-01-03 08:00:00' + (g % 1826) * interval '1 day' + ((g * 7) % 40) * interval '15 minutes', "
    "timestamp '2022-01-03 08:30:00' + (g % 1826) * interval '1 day' + ((g * 7) % 40) * interval '15 minutes', "
    "'Appointment ' || g, 2, 2, CASE WHEN g < SERIES THEN 1 ELSE 0 END, "
    "CASE WHEN g < SERIES THEN convert_to(CASE WHEN g % 2 = 0 THEN 'FREQ=WEEKLY' ELSE 'FREQ=WEEKLY;COUNT=20' END, 'UTF8') END, "
    "CASE WHEN g < SERIES AND g % 2 = 1 THEN date '2022-01-03' + (g % 1826 + 133) END FROM generate_series(0, LAST) g";

bench::FilledEngines databases(QStringLiteral("bench_diary_"), [](Engine engine, QSqlDatabase& db) {
    bench::createAllTables(db);
    QString text = QString::fromLatin1(engine == Engine::SQLite ? FillSqlite : FillPostgres);
    text.replace(QStringLiteral("ROWCOUNT"), QString::number(Rows));
    // generate_series includes its upper bound, hence one less than the row count. The
    // replacements are case-sensitive, which keeps LastOccurrenceDate and generate_series intact
    // while LAST and SERIES are filled in.
    text.replace(QStringLiteral("LAST"), QString::number(Rows - 1));
    text.replace(QStringLiteral("SERIES"), QString::number(Series));
    sql::Transaction t(db);
    sql::exec(db, text);
    t.commit();
    // Gives the planner statistics on the rows just loaded; without them its plan for the week
    // could rest on guesses until the server analyses the table by itself.
    if (engine == Engine::PostgreSQL)
        sql::execBatch(db, {QStringLiteral("ANALYZE")});
});

QSqlDatabase& connectionFor(Engine engine)
{
    return databases.connectionFor(engine);
}

// The keys must equal those the fill writes into Resources, the row number modulo 20 padded to 12
// digits: user 7 ends in 000000000007 and owns rows 7, 27, 47 and so on. Users and the 20 in both
// statements change together.
QList<TSchedulerResource> users()
{
    QList<TSchedulerResource> list;
    for (int u = 0; u < Users; ++u)
        list.append({QStringLiteral("{00000000-0000-0000-0000-%1}").arg(u, 12, 10, QLatin1Char('0')),
                     QStringLiteral("User %1").arg(u)});
    return list;
}

// Returns the median seconds of one refresh. The view is built and given its users before the
// clock starts, so only loading, expanding and handing over the items are timed.
double diaryRuns(benchmark::State& state, Engine engine, const std::string&)
{
    QSqlDatabase& db = connectionFor(engine);
    TSchedulerView view;
    view.resize(1024, 700);
    view.setView(TSchedulerViewKind::Week);
    view.setGrouping(TSchedulerGrouping::User);
    view.setAnchorDate(WeekFrom.date());
    view.setResources(users());
    std::vector<double> times;
    int shown = 0;
    for (auto _ : state) {
        times.push_back(bench::secondsOf([&] {
            const QList<diary::TDiaryEntry> entries = diary::LoadPeriod(db, WeekFrom, WeekTo);
            const QList<TOccurrence> occurrences = ExpandPeriod(diary::CalendarRows(entries), WeekFrom, WeekTo);
            QList<TSchedulerItem> items;
            items.reserve(occurrences.size());
            for (const TOccurrence& o : occurrences) {
                // Row is the position in entries of the entry an occurrence came from, so
                // CalendarRows has to keep their order. Several occurrences may point to one
                // series and share its text and resources.
                const diary::TDiaryEntry& e = entries.at(o.Row);
                items.append({o.Start, o.End, e.AllDay(), e.Resources, e.Subject});
            }
            view.setItems(items);
            return shown = int(items.size());
        }));
    }
    state.counters["shown"] = shown;
    return bench::median(times);
}

// Building the statement is timed along with reading it. The row count may differ from the "shown"
// counter, which counts occurrences after expansion.
double rawRuns(benchmark::State& state, Engine engine, const std::string&)
{
    QSqlDatabase& db = connectionFor(engine);
    std::vector<double> times;
    int rows = 0;
    for (auto _ : state) {
        times.push_back(bench::secondsOf([&] {
            const SqlFragment q = DiaryRows::PeriodSql(WeekFrom, WeekTo);
            return rows = bench::readEveryValue(db, q.text, q.params);
        }));
    }
    state.counters["rows"] = rows;
    return bench::median(times);
}

} // namespace

// startRun goes first because Qt chooses its window platform when QApplication is constructed. The
// databases are closed while the application object still exists; being a global, their holder
// would otherwise outlive it.
int main(int argc, char** argv)
{
    Rows = bench::startRun(&argc, argv, Rows, bench::Windows::Offscreen);
    QApplication app(argc, argv);
    const int result = bench::runBesideYardstick(&argc, argv, "DiaryWeek", diaryRuns, "PeriodSql", rawRuns, "diary/raw", 3);
    databases.close();
    benchmark::Shutdown();
    return result;
}
