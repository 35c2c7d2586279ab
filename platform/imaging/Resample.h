#pragma once

#include <QImage>
#include <QStringList>

namespace hlm::imaging {

// The resampling filters, in the order the resize dialog lists them (the
// position in that list is the value). None picks the nearest pixel; Triangle
// is bilinear. Bicubic (Catmull-Rom) is offered to callers outside the dialog.
enum class ResampleFilter {
    None = 0,
    Triangle = 1,
    Hermite = 2,
    Bell = 3,
    BSpline = 4,
    Lanczos3 = 5,
    Mitchell = 6,
    Bicubic = 7,
};

// The captions of the resize dialog's filter list, None to Mitchell.
QStringList ResampleFilterNames();

// The filter's kernel at distance x (in source pixels at scale 1) and how far
// it reaches; exposed so that callers can reason about a filter's footprint.
double FilterKernel(ResampleFilter filter, double x);
double FilterSupport(ResampleFilter filter);

// A copy of src at width x height, every pixel weighed from the source through
// the filter (widened when shrinking, so that every source pixel counts).
// Pictures with an alpha channel are filtered premultiplied and come back as
// ARGB32_Premultiplied; others as RGB32. A null source or a size below 1 gives
// a null image. Memory beyond the result is a few rows of the result's width.
QImage Resample(const QImage& src, int width, int height, ResampleFilter filter);

// The size that fits size into bounds keeping its aspect ratio (never 0).
QSize FitSize(const QSize& size, const QSize& bounds);

} // namespace hlm::imaging
