// The image manager loading 50 photographs of 12 megapixels (4000 x 3000 JPEG):
// the time until the pool holds them all, and the longest the window's event
// loop went without turning meanwhile (pictures are read and their thumbnails
// made on worker threads, so this stays short).
#include "BenchDb.h"
#include "CaptureFrm.h"
#include "DataModule.h"
#include "ImageFile.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace hlm;

namespace {

// Prepares a database, a data module and a folder of JPEG files once in main, then has each
// iteration open a new capture form and load all the files into it. A nested event loop runs until
// the form signals ImagesLoaded, while a short timer on the same thread measures how long that
// loop is held up. The benchmark function reaches the prepared objects through S.
constexpr int Photos = 50;

struct Setup {
    std::unique_ptr<ScratchDb> db;
    std::unique_ptr<THWDataModule> dm;
    QTemporaryDir photos;
    QStringList files;
    QString house;
};

Setup* S = nullptr;

QImage photograph()
{
    QImage img(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        // Format_RGB32 stores four bytes per pixel, which is what makes the cast to QRgb valid.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
    }
    return img;
}

void loadRuns(benchmark::State& state)
{
    double worstGap = 0;
    for (auto _ : state) {
        // A new form per iteration starts with no pictures; creating it is part of the measured
        // time.
        TCaptureForm form(nullptr, nullptr, S->house, QString(), *S->dm);
        QEventLoop loop;
        QObject::connect(&form, &TCaptureForm::ImagesLoaded, &loop, &QEventLoop::quit);
        QElapsedTimer gap;
        double worst = 0;
        QTimer tick;
        tick.setInterval(5);
        // A blocked event loop delays the tick, so the time between ticks shows the block: an idle
        // loop reads about 5 ms, one held for 40 ms at least 40. The clock starts just before
        // LoadFiles, so work done inside that call counts too.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worst = std::max(worst, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        tick.start();
        gap.start();
        form.LoadFiles(S->files);
        loop.exec();
        tick.stop();
        if (form.Cards().View(AvailableImagesTag).size() != Photos)
            state.SkipWithError("not every photograph was loaded");
        worstGap = std::max(worstGap, worst);
    }
    state.counters["longest_ui_gap_ms"] = worstGap;
    state.counters["photos"] = Photos;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication; a platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup setup;
    S = &setup;
    QString why;
    setup.db = bench::freshDatabase(Engine::SQLite, &why);
    if (!setup.db)
        qFatal("no database: %s", qPrintable(why));
    {
        TDBWithSession s;
        test::CreateFullDatabase(s.db());
        test::ResetSettingsTables(s.db());
        setup.house = test::InsertRow(s.db(), QStringLiteral("Houses"), {{QStringLiteral("HouseAddress"), "1 Mill Lane"}});
    }
    // Written before the data module is created, which is pointed at the same folder by --data.
    test::WriteConnectionSettings(*setup.db);
    setup.dm = std::make_unique<THWDataModule>();
    setup.dm->DataModuleCreate({QStringLiteral("HLM"), QStringLiteral("--data"), setup.db->folder()});
    setup.dm->LoadAdminSettings();
    // One photograph written once, copied: the copies are read as separate files.
    const QString first = setup.photos.filePath(QStringLiteral("photo00.jpg"));
    imaging::WriteImageFile(photograph(), first);
    setup.files << first;
    // Starts at 1 because photo00 is already listed; photo01 to photo49 bring the list to Photos,
    // the number loadRuns checks for.
    for (int i = 1; i < Photos; ++i) {
        const QString copy = setup.photos.filePath(QStringLiteral("photo%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        QFile::copy(first, copy);
        setup.files << copy;
    }
    benchmark::RegisterBenchmark("BM_Load50Photographs12MP", loadRuns)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    // The data module goes first, then the pooled connections, and the database itself last, when
    // setup leaves scope.
    setup.dm.reset();
    TDBWithSession::clearPool();
    benchmark::Shutdown();
    return 0;
}
