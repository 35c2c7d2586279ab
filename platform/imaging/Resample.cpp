/*
 * Resizes a picture in two passes. contributions() works out, once per axis, which source pixels
 * feed each result pixel and with what weight; resampleRows() applies the horizontal table and
 * then the vertical one. Resample() brings the source to a 32-bit format, builds both tables and
 * splits the result's rows among threads when the work is large. The threads only read the source
 * and the tables and write separate rows, so they need no lock.
 */
#include "platform/imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace hlm::imaging {

namespace {

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

// Cubic of the Mitchell-Netravali family with parameters b and c.
double cubic(double x, double b, double c)
{
    // Symmetric about 0, in two pieces that meet at 1 and fall to 0 at 2. With b = 0 and c = 0.5
    // it gives 1 at 0 and 0 at 1, so at scale 1 pixels come through unchanged; b = 1 and c = 0
    // give 4/6 and 1/6, which blurs.
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6.0;
    return 0.0;
}

// The weights one destination pixel takes from a run of source pixels.
struct Contribution {
    int first = 0;
    int count = 0;
    int offset = 0; // into Contributions::weights
};

struct Contributions {
    std::vector<Contribution> pixels;
    std::vector<float> weights; // each pixel's weights sum to one
    int widest = 0;
};

Contributions contributions(int srcSize, int dstSize, ResampleFilter filter)
{
    Contributions result;
    result.pixels.resize(size_t(dstSize));
    const double scale = double(dstSize) / double(srcSize);
    if (filter == ResampleFilter::None) {
        for (int i = 0; i < dstSize; ++i) {
            // The source pixel under the centre of result pixel i: from 4 pixels to 2 the scale is
            // 0.5, so i = 0 takes pixel 1 and i = 1 takes pixel 3. The min guards against rounding
            // past the last pixel.
            const int j = std::min(srcSize - 1, int(std::floor((i + 0.5) / scale)));
            result.pixels[size_t(i)] = {j, 1, int(result.weights.size())};
            result.weights.push_back(1.0f);
        }
        result.widest = 1;
        return result;
    }
    // Shrinking stretches the kernel by 1 / scale, so that no source pixel falls between two
    // footprints; enlarging keeps its natural width. From 4 pixels to 2 the Triangle reaches 2
    // source pixels instead of 1.
    const double fscale = std::min(scale, 1.0);
    const double support = FilterSupport(filter) / fscale;
    std::vector<double> w;
    for (int i = 0; i < dstSize; ++i) {
        // Pixel centres lie at half positions, hence the two 0.5 shifts. From 4 to 2, i = 0 is
        // centred at 0.5 with reach 2: pixels -2 to 3, cut to 0 to 3. The Triangle weighs them
        // 0.75, 0.75, 0.25 and 0; trimmed and divided by 1.75 they are 3/7, 3/7 and 1/7.
        const double centre = (i + 0.5) / scale - 0.5;
        int left = int(std::floor(centre - support));
        int right = int(std::ceil(centre + support));
        left = std::max(left, 0);
        right = std::min(right, srcSize - 1);
        w.assign(size_t(right - left + 1), 0.0);
        double sum = 0.0;
        for (int j = left; j <= right; ++j) {
            const double v = FilterKernel(filter, (j - centre) * fscale);
            w[size_t(j - left)] = v;
            sum += v;
        }
        if (sum == 0.0) { // a kernel that misses every sample: take the nearest
            const int j = std::clamp(int(std::lround(centre)), left, right);
            w.assign(w.size(), 0.0);
            w[size_t(j - left)] = 1.0;
            sum = 1.0;
        }
        // Trim negligible weights at both ends; the rest are normalised.
        int a = 0, b = int(w.size()) - 1;
        while (a < b && std::fabs(w[size_t(a)] / sum) < 1e-6)
            ++a;
        while (b > a && std::fabs(w[size_t(b)] / sum) < 1e-6)
            --b;
        // Summed again after the trim, so that the stored weights still add up to one, also where
        // the edge cut the footprint.
        double kept = 0.0;
        for (int k = a; k <= b; ++k)
            kept += w[size_t(k)];
        Contribution c{left + a, b - a + 1, int(result.weights.size())};
        for (int k = a; k <= b; ++k)
            result.weights.push_back(float(w[size_t(k)] / kept));
        result.pixels[size_t(i)] = c;
        result.widest = std::max(result.widest, c.count);
    }
    return result;
}

// Truncates, so the caller must have added 0.5 already. The limits matter because kernels with
// negative lobes can overshoot 0 to 255.
inline int clampByte(float v)
{
    return v <= 0.0f ? 0 : (v >= 255.0f ? 255 : int(v));
}

// Rows [rowBegin, rowEnd) of the result. Source rows are filtered across once
// each into a small ring (the vertical footprint), then down into the result,
// a whole row at a time so that the inner loops run over contiguous memory.
void resampleRows(const QImage& src, uchar* dstBits, qsizetype dstStride, int dstW, const Contributions& across,
                  const Contributions& down, int rowBegin, int rowEnd, bool premultiplied)
{
    // One slot for each row of the widest footprint. The rows a result row needs are consecutive
    // and no more than ring, so no two of them share a slot. With ring = 3, source row 3
    // overwrites row 0.
    const int ring = down.widest;
    const size_t rowFloats = size_t(dstW) * 4;
    std::vector<float> rows(size_t(ring) * rowFloats);
    std::vector<int> rowOf(size_t(ring), -1);
    std::vector<float> acc(rowFloats);

    auto filterAcross = [&](int sy, float* out) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        for (int x = 0; x < dstW; ++x) {
            const Contribution& c = across.pixels[size_t(x)];
            const float* w = &across.weights[size_t(c.offset)];
            const QRgb* p = line + c.first;
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = 0; k < c.count; ++k) {
                const QRgb px = p[k];
                const float wk = w[k];
                a += wk * float(qAlpha(px));
                r += wk * float(qRed(px));
                g += wk * float(qGreen(px));
                b += wk * float(qBlue(px));
            }
            out[4 * x] = a;
            out[4 * x + 1] = r;
            out[4 * x + 2] = g;
            out[4 * x + 3] = b;
        }
    };

    for (int y = rowBegin; y < rowEnd; ++y) {
        const Contribution& c = down.pixels[size_t(y)];
        const float* w = &down.weights[size_t(c.offset)];
        // Starting at 0.5 makes the truncation in clampByte round to nearest: 127.6 becomes 128.1
        // and is stored as 128.
        std::fill(acc.begin(), acc.end(), 0.5f);
        for (int k = 0; k < c.count; ++k) {
            const int sy = c.first + k;
            const int slot = sy % ring;
            float* h = &rows[size_t(slot) * rowFloats];
            if (rowOf[size_t(slot)] != sy) {
                filterAcross(sy, h);
                rowOf[size_t(slot)] = sy;
            }
            const float wk = w[k];
            for (size_t i = 0; i < rowFloats; ++i)
                acc[i] += wk * h[i];
        }
        QRgb* out = reinterpret_cast<QRgb*>(dstBits + dstStride * y);
        for (int x = 0; x < dstW; ++x) {
            // In premultiplied form no colour may exceed its alpha, which overshoot could cause,
            // so each is capped at A.
            const int A = premultiplied ? clampByte(acc[4 * x]) : 255;
            out[x] = qRgba(std::min(clampByte(acc[4 * x + 1]), A), std::min(clampByte(acc[4 * x + 2]), A),
                           std::min(clampByte(acc[4 * x + 3]), A), A);
        }
    }
}

} // namespace

QStringList ResampleFilterNames()
{
    return {QStringLiteral("None"), QStringLiteral("Triangle"), QStringLiteral("Hermite"), QStringLiteral("Bell"),
            QStringLiteral("BSpline"), QStringLiteral("Lanczos3"), QStringLiteral("Mitchell")};
}

double FilterSupport(ResampleFilter filter)
{
    switch (filter) {
    case ResampleFilter::None:
        return 0.5;
    case ResampleFilter::Triangle:
    case ResampleFilter::Hermite:
        return 1.0;
    case ResampleFilter::Bell:
        return 1.5;
    case ResampleFilter::BSpline:
    case ResampleFilter::Mitchell:
    case ResampleFilter::Bicubic:
        return 2.0;
    case ResampleFilter::Lanczos3:
        return 3.0;
    }
    return 1.0;
}

double FilterKernel(ResampleFilter filter, double x)
{
    const double t = std::fabs(x);
    switch (filter) {
    case ResampleFilter::None:
        return t <= 0.5 ? 1.0 : 0.0;
    case ResampleFilter::Triangle:
        return t < 1.0 ? 1.0 - t : 0.0;
    case ResampleFilter::Hermite:
        return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
    case ResampleFilter::Bell:
        if (t < 0.5)
            return 0.75 - t * t;
        if (t < 1.5)
            return 0.5 * (t - 1.5) * (t - 1.5);
        return 0.0;
    case ResampleFilter::BSpline:
        return cubic(t, 1.0, 0.0);
    case ResampleFilter::Lanczos3:
        return t < 3.0 ? sinc(t) * sinc(t / 3.0) : 0.0;
    case ResampleFilter::Mitchell:
        return cubic(t, 1.0 / 3.0, 1.0 / 3.0);
    case ResampleFilter::Bicubic:
        return cubic(t, 0.0, 0.5);
    }
    return 0.0;
}

QImage Resample(const QImage& source, int width, int height, ResampleFilter filter)
{
    if (source.isNull() || width < 1 || height < 1)
        return {};
    const bool alpha = source.hasAlphaChannel();
    // Both formats hold one QRgb per pixel, which resampleRows relies on. Filtering premultiplied
    // keeps the colour of transparent pixels from bleeding into their neighbours.
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage src = source.format() == format ? source : source.convertToFormat(format);
    QImage dst(width, height, format);
    if (dst.isNull())
        return {};
    const Contributions across = contributions(src.width(), width, filter);
    const Contributions down = contributions(src.height(), height, filter);

    // Large pictures are shared out in bands of rows, one band per thread.
    const qint64 work = qint64(width) * height * (across.widest + down.widest);
    int threads = 1;
    // hardware_concurrency may return 0 when it cannot tell, so the clamp forces at least one
    // thread.
    if (work > 4'000'000)
        threads = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, 8u));
    threads = std::min(threads, height);
    uchar* bits = dst.bits(); // detached here, once, before any thread writes
    const qsizetype stride = dst.bytesPerLine();
    if (threads == 1) {
        resampleRows(src, bits, stride, width, across, down, 0, height, alpha);
        return dst;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // Each band ends where the next begins: 10 rows on 4 threads give 0-2, 2-5, 5-7 and 7-10,
        // the end excluded. Multiplying in qint64 avoids overflow.
        const int begin = int(qint64(height) * t / threads);
        const int end = int(qint64(height) * (t + 1) / threads);
        pool.emplace_back([&, begin, end] { resampleRows(src, bits, stride, width, across, down, begin, end, alpha); });
    }
    // The threads hold references to locals of this function, so they must finish before it
    // returns.
    for (auto& th : pool)
        th.join();
    return dst;
}

QSize FitSize(const QSize& size, const QSize& bounds)
{
    if (size.isEmpty() || bounds.isEmpty())
        return QSize(std::max(1, bounds.width()), std::max(1, bounds.height()));
    QSize s = size.scaled(bounds, Qt::KeepAspectRatio);
    // A very long picture can come out as 0 on its short side: 1000 x 1 into 100 x 100 would be
    // 100 x 0.
    return QSize(std::max(1, s.width()), std::max(1, s.height()));
}

} // namespace hlm::imaging
