// Resizing a 24-megapixel photograph (6000 x 4000) to 2000 x 1333 with each
// filter of the resize dialog (and bicubic), beside QImage::scaled with smooth
// transformation as the yardstick. Prints the median time of each and its
// ratio to the yardstick. One source picture is held; each result is dropped
// before the next is made.
#include "BenchDb.h"
#include "platform/imaging/Resample.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

using namespace hlm;
using namespace hlm::imaging;

namespace {

constexpr int SrcW = 6000, SrcH = 4000, DstW = 2000, DstH = 1333;
constexpr int Rounds = 5;

// Gradients, a few soft shapes and sensor-like noise: what a photograph asks of
// a filter, without a file to carry around.
QImage photograph()
{
    QImage img(SrcW, SrcH, QImage::Format_RGB32);
    std::mt19937 rng(20);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int y = 0; y < SrcH; ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < SrcW; ++x) {
            const double sky = double(y) / SrcH;
            const double wave = 40.0 * std::sin(x * 0.013) * std::cos(y * 0.009);
            const double n = noise(rng);
            p[x] = qRgb(std::clamp(int(90 + 120 * sky + wave + n), 0, 255),
                        std::clamp(int(140 + 60 * (1 - sky) - wave / 2 + n), 0, 255),
                        std::clamp(int(200 - 110 * sky + ((x / 97 + y / 89) % 2) * 30 + n), 0, 255));
        }
    }
    return img;
}

const QImage& source()
{
    static const QImage img = photograph();
    return img;
}

double timeQt()
{
    return bench::secondsOf([] {
        const QImage out = source().scaled(DstW, DstH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return out.width();
    });
}

double timeFilter(ResampleFilter f)
{
    return bench::secondsOf([f] { return Resample(source(), DstW, DstH, f).width(); });
}

void BM_QtSmooth(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(source().scaled(DstW, DstH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void BM_Resample(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Resample(source(), DstW, DstH, ResampleFilter(state.range(0))));
}

} // namespace

int main(int argc, char** argv)
{
    source();
    benchmark::RegisterBenchmark("BM_QtSmooth", BM_QtSmooth)->Unit(benchmark::kMillisecond)->Iterations(3);
    for (int f = 0; f <= int(ResampleFilter::Bicubic); ++f)
        benchmark::RegisterBenchmark("BM_Resample", BM_Resample)->Arg(f)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<double> qt;
    for (int i = 0; i < Rounds; ++i)
        qt.push_back(timeQt());
    const double yardstick = bench::median(qt);
    std::printf("\n%d x %d to %d x %d, median of %d rounds\n", SrcW, SrcH, DstW, DstH, Rounds);
    std::printf("  QImage::scaled (smooth)  %8.1f ms\n", yardstick * 1000);
    QStringList names = ResampleFilterNames();
    names << QStringLiteral("Bicubic");
    for (int f = 0; f < names.size(); ++f) {
        std::vector<double> t;
        for (int i = 0; i < Rounds; ++i)
            t.push_back(timeFilter(ResampleFilter(f)));
        const double m = bench::median(t);
        std::printf("  %-24s %8.1f ms   ratio to Qt %.2f\n", qPrintable(names[f]), m * 1000, m / yardstick);
    }
    return 0;
}
