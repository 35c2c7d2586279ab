#pragma once

// What the record-window benchmarks share: a large agency's database made and
// filled by the engine itself on each engine in turn, a data module on it, the
// open-window and bare-list benchmarks per engine, and the report of each
// engine once its turn is over.
#include "BenchDb.h"
#include "shell/data/DataModule.h"
#include "shell/record/RecordForm.h"

#include <QSqlDatabase>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace hlm::bench {

struct WindowBenchEngine {
    std::unique_ptr<ScratchDb> db;
    std::unique_ptr<THWDataModule> dm;
    std::string name;
    Engine engine = Engine::SQLite;
    int rows = 0; // the records the database was filled with
};

struct WindowBench {
    int rows = 100000;
    // The statements that fill the database, per engine; ROWCOUNT and LAST
    // stand for the number of rows and the last row's number.
    QStringList fillSqlite;
    QStringList fillPostgres;
    // Rows the fill needs first (classifications, say), on the new database.
    std::function<void(QSqlDatabase&)> prepare;
    // Makes the window (on no record), not yet shown.
    std::function<std::unique_ptr<TRecordForm>()> make;
    // The engine running the window's list statements with nothing in between.
    std::function<double(WindowBenchEngine&)> raw;
    // What a move to a record reads, by the record's GUID (one parameter each),
    // for the engine to read with nothing in between.
    QStringList rowReads;
    // The records, in the report: "properties", "applicants"; and the one.
    QString records;
    QString record;
};

// Runs the benchmarks (BM_OpenWindow<engine>, BM_RawList<engine>) and the
// reports; the program's main returns what this returns.
int RunWindowBench(int argc, char** argv, WindowBench bench);

// The seconds since t0 on the steady clock.
double secondsSince(std::chrono::steady_clock::time_point t0);

} // namespace hlm::bench
