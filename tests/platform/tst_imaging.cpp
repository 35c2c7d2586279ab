/*
 * Tests the picture functions: resampling, turning and cropping, colour adjustment, filling and
 * selecting by colour, and reading and writing files. Most tests build a tiny picture in memory,
 * run one function and compare pixels with values worked out independently, by a second
 * implementation in doubles, by Qt's own colour model or by hand. The helpers at the top make
 * these pictures and also patch encoded bytes, so that the reader meets headers with false sizes
 * and an EXIF orientation. Only the file tests touch the disk, in a temporary folder.
 */
#include "platform/imaging/Adjust.h"
#include "platform/imaging/Fill.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/Resample.h"
#include "platform/imaging/Transform.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>

using namespace hlm::imaging;

// Lets the enum travel in a QVariant, which the data columns and QFETCH need. It must stand at
// global scope, before the enum is first used that way.
Q_DECLARE_METATYPE(ResampleFilter)

namespace {

// Textbook kernels, written out here so that the expectations do not come from
// the code under test.
double refKernel(ResampleFilter f, double x)
{
    // The kernels are symmetric, so the sign of the distance can be dropped and each formula needs
    // only its right half.
    x = std::fabs(x);
    // sinc is 0/0 at the centre, where its limit of 1 has to be given explicitly.
    auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(M_PI * v) / (M_PI * v); };
    switch (f) {
    case ResampleFilter::Triangle: return x < 1 ? 1 - x : 0;
    case ResampleFilter::Hermite: return x < 1 ? 2 * x * x * x - 3 * x * x + 1 : 0;
    case ResampleFilter::Bell: return x < 0.5 ? 0.75 - x * x : (x < 1.5 ? 0.5 * (x - 1.5) * (x - 1.5) : 0);
    // At the centre this is 2/3 and not 1, so the filter smooths even a picture whose size does
    // not change.
    case ResampleFilter::BSpline: return x < 1 ? 0.5 * x * x * x - x * x + 2.0 / 3 : (x < 2 ? std::pow(2 - x, 3) / 6 : 0);
    case ResampleFilter::Lanczos3: return x < 3 ? sinc(x) * sinc(x / 3) : 0;
    case ResampleFilter::Mitchell:
        // The two pieces meet at x = 1, where both give 1/18, and the second one falls to zero at
        // x = 2.
        return x < 1 ? (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6
                     : (x < 2 ? (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6 : 0);
    case ResampleFilter::Bicubic:
        return x < 1 ? 1.5 * x * x * x - 2.5 * x * x + 1 : (x < 2 ? -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2 : 0);
    // Reached for None, which has no kernel. Its weights would all be zero and the row below would
    // divide by zero, so None is tested apart from the reference.
    default: return 0;
    }
}

// The distance from the centre beyond which the kernel is zero. The default of 2 stands for
// BSpline, Mitchell and Bicubic.
double refSupport(ResampleFilter f)
{
    switch (f) {
    case ResampleFilter::Lanczos3: return 3;
    case ResampleFilter::Bell: return 1.5;
    case ResampleFilter::Triangle:
    case ResampleFilter::Hermite: return 1;
    default: return 2;
    }
}

// One row resampled in doubles, weights renormalised over the samples that lie
// on the picture.
QVector<double> refResampleRow(const QVector<double>& in, int n, ResampleFilter f)
{
    // When shrinking, fs squeezes the distances and so widens the kernel to cover every source
    // pixel that falls into the new one. When growing it stays 1, and the kernel keeps its own
    // width.
    const double scale = double(n) / in.size();
    const double fs = std::min(1.0, scale);
    QVector<double> out(n);
    for (int i = 0; i < n; ++i) {
        // Pixel centres lie at half positions. For 16 to 5 the scale is 0.3125, so pixel 0 is
        // centred at 0.5 / 0.3125 - 0.5 = 1.1 in the source, and the triangle, reaching 1 / 0.3125
        // = 3.2 pixels, takes in samples 0 to 4.
        const double centre = (i + 0.5) / scale - 0.5;
        double sum = 0, wsum = 0;
        for (int j = 0; j < in.size(); ++j) {
            const double w = std::fabs(j - centre) * fs < refSupport(f) ? refKernel(f, (j - centre) * fs) : 0;
            sum += w * in[j];
            wsum += w;
        }
        // Near the ends part of the kernel hangs over the edge. Dividing by the weight actually
        // used keeps the brightness there instead of darkening the border.
        out[i] = sum / wsum;
    }
    return out;
}

// One pixel high and with equal channels, so that the tests need to read only red.
QImage greyRow(const QVector<int>& values)
{
    QImage img(int(values.size()), 1, QImage::Format_RGB32);
    for (int x = 0; x < values.size(); ++x)
        img.setPixel(x, 0, qRgb(values[x], values[x], values[x]));
    return img;
}

// Red depends only on the column and green only on the row, so a pixel that lands in the wrong
// place shows up as a wrong colour. Red repeats after 32 columns and green after 64 rows, so every
// pixel is unique in a picture no larger than that.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, (x * 7 + y * 13) % 256));
    return img;
}

// The largest difference in any one channel, with alpha left out. Rounding and lossy formats are
// given their leeway through this.
int channelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The checksum that PNG stores after each chunk, computed bit by bit without a table. The term 0u
// - (c & 1u) is all ones when the lowest bit is set and zero otherwise, so the polynomial is mixed
// in only when a one is shifted out.
quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xffffffffu;
    for (unsigned char ch : data) {
        c ^= ch;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Encodes into memory, so that the bytes can be patched or cut before they are read back. The
// result of save is not looked at; a failed save would give no usable bytes.
QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// Overwrites bytes in place, high byte first, as PNG and JPEG store their sizes. The bytes at the
// given position must already exist.
void putBE16(QByteArray& b, int at, int v)
{
    b[at] = char((v >> 8) & 0xff);
    b[at + 1] = char(v & 0xff);
}

void putBE32(QByteArray& b, int at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = char((v >> (24 - 8 * k)) & 0xff);
}

// A small picture whose header claims width x height.
QByteArray pngClaiming(int width, int height)
{
    QByteArray b = encoded(pattern(8, 8), "PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC over type+data.
    putBE32(b, 16, quint32(width));
    putBE32(b, 20, quint32(height));
    // This must come after both sizes are written, because the checksum covers them. It runs over
    // 17 bytes from offset 12, the 4 of the type and the 13 of data, and is stored at 12 + 17 =
    // 29. With a stale checksum the file would be refused as damaged and not for its size.
    putBE32(b, 29, crc32(b.mid(12, 17)));
    return b;
}

QByteArray jpegClaiming(int width, int height)
{
    QByteArray b = encoded(pattern(8, 8), "JPG");
    // Skips the two bytes that open the file and looks for the frame header, baseline (c0) or
    // progressive (c2). After the marker come two bytes of length and one of precision, so the
    // height is at +5 and the width at +7, height first.
    for (int i = 2; i + 9 < b.size(); ++i)
        if (uchar(b[i]) == 0xff && (uchar(b[i + 1]) == 0xc0 || uchar(b[i + 1]) == 0xc2)) {
            putBE16(b, i + 5, height);
            putBE16(b, i + 7, width);
            break;
        }
    return b;
}

// A JPEG with an EXIF block giving the orientation.
QByteArray jpegWithOrientation(const QImage& img, int orientation)
{
    const QByteArray jpeg = encoded(img, "JPG");
    // A TIFF header: MM for big-endian, the number 42, and 8 as the offset of the first directory,
    // which follows directly. The lengths are passed explicitly because the bytes contain zeros,
    // at which a plain C string would end.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                  // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    // A SHORT sits in the first two bytes of the four-byte value field, so the orientation goes
    // into the second byte and two zeros fill the rest.
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray seg("\xff\xe1", 2);
    // The length counts its own two bytes but not the marker. Here the block has 6 + 26 = 32
    // bytes, so 34 is written.
    seg += char(((app1.size() + 2) >> 8) & 0xff);
    seg += char((app1.size() + 2) & 0xff);
    seg += app1;
    // The block goes right behind the two opening bytes of the JPEG, ahead of all other segments,
    // where EXIF data belongs.
    return jpeg.left(2) + seg + jpeg.mid(2);
}

} // namespace

class TstImaging : public QObject {
    Q_OBJECT

private slots:
    void resampleAgainstReference_data();
    void resampleAgainstReference();
    void resampleKeepsFlatPictures_data();
    void resampleKeepsFlatPictures();
    void nearestRepeatsPixels();
    void resampleEdges();
    void quarterTurnsAndFlips_data();
    void quarterTurnsAndFlips();
    void freeRotation();
    void crop();
    void adjustmentLimits_data();
    void adjustmentLimits();
    void hueTurnsAsTheColourWheel_data();
    void hueTurnsAsTheColourWheel();
    void adjustmentsAtZeroChangeNothing();
    void floodFillTolerance_data();
    void floodFillTolerance();
    void floodFillStaysInsideLimit();
    void magicWand();
    void readRefusals_data();
    void readRefusals();
    void readsUprightAndRoundTrips();
};

// Every filter that has a kernel is tried both ways, because shrinking widens the kernel and
// growing does not. None is tested in nearestRepeatsPixels.
void TstImaging::resampleAgainstReference_data()
{
    QTest::addColumn<ResampleFilter>("filter");
    QTest::addColumn<int>("to");
    const QList<QPair<const char*, ResampleFilter>> filters{
        {"Triangle", ResampleFilter::Triangle}, {"Hermite", ResampleFilter::Hermite},
        {"Bell", ResampleFilter::Bell},         {"BSpline", ResampleFilter::BSpline},
        {"Lanczos3", ResampleFilter::Lanczos3}, {"Mitchell", ResampleFilter::Mitchell},
        {"Bicubic", ResampleFilter::Bicubic}};
    for (const auto& [name, f] : filters) {
        QTest::addRow("%s shrink 16 to 5", name) << f << 5;
        QTest::addRow("%s grow 16 to 37", name) << f << 37;
    }
}

void TstImaging::resampleAgainstReference()
{
    QFETCH(ResampleFilter, filter);
    QFETCH(int, to);
    // A row of steps and ramps, so that ringing filters overshoot and clamp.
    const QVector<int> row{0, 0, 255, 255, 0, 30, 60, 90, 120, 150, 180, 210, 240, 10, 200, 90};
    QVector<double> in;
    for (int v : row)
        in << v;
    const QVector<double> expected = refResampleRow(in, to, filter);
    const QImage out = Resample(greyRow(row), to, 1, filter);
    QCOMPARE(out.size(), QSize(to, 1));
    for (int x = 0; x < to; ++x) {
        // The reference runs in doubles and can leave the range 0 to 255 around the sharp steps,
        // so it is rounded and clamped before comparing. One level of difference is allowed for
        // the rounding of the tested code.
        const int want = std::clamp(int(std::lround(expected[x])), 0, 255);
        const int got = qRed(out.pixel(x, 0));
        if (std::abs(got - want) > 1)
            QFAIL(qPrintable(QStringLiteral("pixel %1: %2, expected %3").arg(x).arg(got).arg(want)));
    }
    // Separable: a column resamples as the row does.
    const QImage col = Resample(greyRow(row).transformed(QTransform().rotate(90)), 1, to, filter);
    for (int y = 0; y < to; ++y)
        QVERIFY(std::abs(qRed(col.pixel(0, y)) - qRed(out.pixel(y, 0))) <= 1);
}

// Walks the enum by number up to Bicubic, so a filter declared after Bicubic would not be covered
// until this bound is moved.
void TstImaging::resampleKeepsFlatPictures_data()
{
    QTest::addColumn<int>("filter");
    for (int f = 0; f <= int(ResampleFilter::Bicubic); ++f)
        QTest::addRow("filter %d", f) << f;
}

// The weights of every output pixel must add up to exactly one, or a plain colour would drift.
// That has to hold at the borders too, hence the comparison of all pixels without any tolerance.
void TstImaging::resampleKeepsFlatPictures()
{
    QFETCH(int, filter);
    QImage flat(23, 17, QImage::Format_RGB32);
    flat.fill(qRgb(12, 200, 77));
    // One size shrinks, one grows, and the last squeezes the whole picture into a single pixel.
    for (const QSize to : {QSize(7, 5), QSize(50, 41), QSize(1, 1)}) {
        const QImage out = Resample(flat, to.width(), to.height(), ResampleFilter(filter));
        QCOMPARE(out.size(), to);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                QCOMPARE(out.pixel(x, y), qRgb(12, 200, 77));
    }
}

void TstImaging::nearestRepeatsPixels()
{
    const QImage src = pattern(3, 2);
    const QImage up = Resample(src, 6, 6, ResampleFilter::None);
    // Growing 3 x 2 to 6 x 6 repeats each pixel twice across and three times down, which is what
    // the divisions by 2 and 3 express.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(up.pixel(x, y), src.pixel(x / 2, y / 3));
    // Shrinking takes the source pixel under the centre of the new one. Across, (x + 0.5) * 2 is
    // 2x + 1; down, (y + 0.5) * 4 is 4y + 2.
    const QImage down = Resample(pattern(8, 8), 4, 2, ResampleFilter::None);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(down.pixel(x, y), pattern(8, 8).pixel(2 * x + 1, 4 * y + 2));
}

// A null picture or a zero size gives a null picture back, so callers can test the result with
// isNull.
void TstImaging::resampleEdges()
{
    QVERIFY(Resample(QImage(), 5, 5, ResampleFilter::Lanczos3).isNull());
    QVERIFY(Resample(pattern(4, 4), 0, 5, ResampleFilter::Lanczos3).isNull());
    // 1x1 to anything and back.
    QImage one(1, 1, QImage::Format_RGB32);
    one.setPixel(0, 0, qRgb(9, 8, 7));
    // With a single source pixel every kernel is cut off on all sides, and the far corner must
    // still get the full colour.
    QCOMPARE(Resample(one, 5, 3, ResampleFilter::Lanczos3).pixel(4, 2), qRgb(9, 8, 7));
    // Transparent pixels lend no colour: half clear, half opaque blue.
    QImage half(8, 1, QImage::Format_ARGB32);
    // The clear half is red underneath. If colours were averaged without regard to alpha, that red
    // would show at the boundary with the blue.
    for (int x = 0; x < 8; ++x)
        half.setPixel(x, 0, x < 4 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 255));
    // Converted to ARGB32, whose colours are not multiplied by alpha, so that qRed reads the true
    // colour. Pixels that are fully clear are passed over below, since their colour is never seen.
    const QImage out = Resample(half, 4, 1, ResampleFilter::Triangle).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 4; ++x)
        if (qAlpha(out.pixel(x, 0)) > 0)
            QCOMPARE(qRed(out.pixel(x, 0)), 0);
}

void TstImaging::quarterTurnsAndFlips_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QSize>("size");
    // Where the result's pixel (x, y) comes from in a w x h source.
    QTest::newRow("turn 90") << "90" << QSize(2, 3);
    QTest::newRow("turn 180") << "180" << QSize(3, 2);
    QTest::newRow("turn 270") << "270" << QSize(2, 3);
    QTest::newRow("turn -90") << "-90" << QSize(2, 3);
    QTest::newRow("turn 360") << "360" << QSize(3, 2);
    QTest::newRow("flip horizontal") << "h" << QSize(3, 2);
    QTest::newRow("flip vertical") << "v" << QSize(3, 2);
}

// For each operation a function tells which source pixel belongs at (x, y) of the result, and
// every pixel is then compared. The 3 x 2 source has unequal sides, so a turn that forgets to swap
// them shows up in the size.
void TstImaging::quarterTurnsAndFlips()
{
    QFETCH(QString, op);
    QFETCH(QSize, size);
    const QImage src = pattern(3, 2);
    const int w = 3, h = 2;
    QImage out;
    std::function<QPoint(int, int)> from;
    if (op == "h") {
        out = Flip(src, Qt::Horizontal);
        from = [&](int x, int y) { return QPoint(w - 1 - x, y); };
    } else if (op == "v") {
        out = Flip(src, Qt::Vertical);
        from = [&](int x, int y) { return QPoint(x, h - 1 - y); };
    } else {
        const int angle = op.toInt();
        out = Rotate(src, angle, Qt::white);
        // Turn counts in quarter turns, Rotate in degrees. The two must agree exactly, also for
        // negative and full turns.
        QCOMPARE(Turn(src, angle / 90), out);
        // Brings any angle to 0 to 3 quarter turns. In C++ the remainder of a negative number is
        // negative, so -90 gives -1, and adding 4 makes it 3, the same as 270.
        switch (((angle / 90) % 4 + 4) % 4) {
        case 1: from = [&](int x, int y) { return QPoint(w - 1 - y, x); }; break; // counter-clockwise
        case 2: from = [&](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); }; break;
        case 3: from = [&](int x, int y) { return QPoint(y, h - 1 - x); }; break;
        default: from = [&](int x, int y) { return QPoint(x, y); }; break;
        }
    }
    QCOMPARE(out.size(), size);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            QCOMPARE(out.pixel(x, y), src.pixel(from(x, y)));
}

// Checks a turn that is no multiple of 90 degrees: the size of the result, the colour of the
// uncovered corners and the direction of the turn, each with and without antialiasing.
void TstImaging::freeRotation()
{
    // A white square with a black bar from the centre to the right edge.
    QImage src(41, 41, QImage::Format_RGB32);
    src.fill(Qt::white);
    for (int x = 20; x < 41; ++x)
        for (int y = 19; y <= 21; ++y)
            src.setPixel(x, y, qRgb(0, 0, 0));
    for (bool antialias : {true, false}) {
        const QImage out = Rotate(src, 45, QColor(255, 0, 0), antialias);
        // A square turned by 45 degrees needs its diagonal as the new side: 41 * 1.414 is 57.98,
        // so 58. One pixel more or less is accepted, as rounding may fall either way.
        const int side = int(std::ceil(41 * std::sqrt(2.0)));
        QVERIFY(std::abs(out.width() - side) <= 1 && out.width() == out.height());
        // Uncovered corners take the background.
        for (QPoint corner : {QPoint(0, 0), QPoint(out.width() - 1, 0), QPoint(0, out.height() - 1),
                              QPoint(out.width() - 1, out.height() - 1)})
            QCOMPARE(out.pixel(corner), qRgb(255, 0, 0));
        // The bar now points up and to the right (counter-clockwise), not down.
        const double c = out.width() / 2.0;
        // Both probes lie 12 pixels from the centre, well within the bar's length of about 20.
        // With a side of 58 they are (37, 20) and (37, 37): the first must be on the bar, the
        // second on plain white.
        const QPoint upRight(int(c + 12 / std::sqrt(2.0)), int(c - 12 / std::sqrt(2.0)));
        const QPoint downRight(int(c + 12 / std::sqrt(2.0)), int(c + 12 / std::sqrt(2.0)));
        QVERIFY2(qGray(out.pixel(upRight)) < 60, antialias ? "antialiased" : "nearest");
        QCOMPARE(out.pixel(downRight), qRgb(255, 255, 255));
    }
    // A transparent background keeps the corners clear.
    QVERIFY(Rotate(src, 30, Qt::transparent).hasAlphaChannel());
    QCOMPARE(qAlpha(Rotate(src, 30, Qt::transparent).pixel(0, 0)), 0);
    QVERIFY(Rotate(QImage(), 45, Qt::white).isNull());
}

// Inside the picture Crop equals QImage::copy. Beyond the edge they differ, because copy would pad
// the missing part while Crop cuts the rectangle down, and gives a null picture when nothing is
// left.
void TstImaging::crop()
{
    const QImage src = pattern(10, 8);
    QCOMPARE(Crop(src, QRect(2, 3, 4, 2)), src.copy(2, 3, 4, 2));
    QCOMPARE(Crop(src, QRect(8, 6, 10, 10)).size(), QSize(2, 2)); // clipped to the picture
    QVERIFY(Crop(src, QRect(20, 20, 3, 3)).isNull());
}

// Tries each adjustment mostly at the ends of its range, where clamping matters. For example,
// contrast 100 moves 110 to 100 + 4 * 10 = 140, while 200 would reach 500 and stops at 255.
void TstImaging::adjustmentLimits_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("value");
    QTest::addColumn<QRgb>("in");
    QTest::addColumn<QRgb>("expected");
    // The picture's mean is (100, 100, 100) for the contrast rows (see the test).
    QTest::newRow("contrast -100 flattens to the mean") << "contrast" << -100 << qRgb(160, 40, 130) << qRgb(100, 100, 100);
    QTest::newRow("contrast 100 quadruples the distance") << "contrast" << 100 << qRgb(110, 90, 100) << qRgb(140, 60, 100);
    QTest::newRow("contrast 100 clamps") << "contrast" << 100 << qRgb(200, 10, 100) << qRgb(255, 0, 100);
    QTest::newRow("brightness 100") << "brightness" << 100 << qRgb(10, 200, 0) << qRgb(110, 255, 100);
    QTest::newRow("brightness -100") << "brightness" << -100 << qRgb(10, 200, 150) << qRgb(0, 100, 50);
    QTest::newRow("red 255") << "red" << 255 << qRgb(10, 20, 30) << qRgb(255, 20, 30);
    QTest::newRow("red -255") << "red" << -255 << qRgb(250, 20, 30) << qRgb(0, 20, 30);
    QTest::newRow("blue beyond the range clamps") << "blue" << 999 << qRgb(10, 20, 30) << qRgb(10, 20, 255);
    QTest::newRow("HSV saturation -100 is grey at the value") << "hsvS" << -100 << qRgb(200, 50, 100) << qRgb(200, 200, 200);
    // The saturation of (200, 150, 150) is 50 / 200 = 0.25. Doubled to 0.5 at the same value of
    // 200, the lower channels fall to 100.
    QTest::newRow("HSV saturation 100 doubles") << "hsvS" << 100 << qRgb(200, 150, 150) << qRgb(200, 100, 100);
    QTest::newRow("HSV value -100 is black") << "hsvV" << -100 << qRgb(200, 50, 100) << qRgb(0, 0, 0);
    QTest::newRow("HSV value 100 is full value") << "hsvV" << 100 << qRgb(100, 50, 0) << qRgb(255, 128, 0);
    // HSL lightness is the middle of the largest and smallest channel, (200 + 50) / 2 = 125,
    // whereas HSV takes the largest, 200. The same input therefore gives two different greys.
    QTest::newRow("HSL saturation -100 is grey at the lightness") << "hslS" << -100 << qRgb(200, 50, 100) << qRgb(125, 125, 125);
    QTest::newRow("HSL luminosity 100 is white") << "hslL" << 100 << qRgb(200, 50, 100) << qRgb(255, 255, 255);
    QTest::newRow("HSL luminosity -100 is black") << "hslL" << -100 << qRgb(200, 50, 100) << qRgb(0, 0, 0);
    QTest::newRow("HSL luminosity 50 halves the way to white") << "hslL" << 50 << qRgb(0, 0, 0) << qRgb(128, 128, 128);
}

// Only pixel (0, 0) is judged. The others matter just for the contrast, which works around the
// mean of the whole picture.
void TstImaging::adjustmentLimits()
{
    QFETCH(QString, op);
    QFETCH(int, value);
    QFETCH(QRgb, in);
    QFETCH(QRgb, expected);
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(in);
    // For the contrast: three more pixels make the picture's mean (100, 100, 100).
    if (op == "contrast") {
        img.setPixel(1, 0, qRgb(100, 100, 100));
        img.setPixel(0, 1, qRgb(100, 100, 100));
        // This pixel mirrors the first one around 100. With the two grey ones the sum of a channel
        // is in + 100 + 100 + (200 - in) = 400, so the mean is 100 whatever the input.
        img.setPixel(1, 1, qRgb(200 - qRed(in), 200 - qGreen(in), 200 - qBlue(in)));
        QCOMPARE(MeanColour(img), QColor(100, 100, 100));
    }
    QImage out;
    // An op name in the table without a branch here leaves the picture null, so a new kind of row
    // needs its own line.
    if (op == "contrast") out = Contrast(img, value, MeanColour(img));
    else if (op == "brightness") out = ColourAdjustment{ColourAdjustment::ContrastBrightness, 0, value, 0, Qt::black}.apply(img);
    else if (op == "red") out = IntensityRGB(img, value, 0, 0);
    else if (op == "blue") out = IntensityRGB(img, 0, 0, value);
    else if (op == "hsvS") out = AdjustHSV(img, 0, value, 0);
    else if (op == "hsvV") out = AdjustHSV(img, 0, 0, value);
    else if (op == "hslS") out = AdjustHSL(img, 0, value, 0);
    else if (op == "hslL") out = AdjustHSL(img, 0, 0, value);
    QVERIFY2(channelDiff(out.pixel(0, 0), expected) <= 1,
             qPrintable(QStringLiteral("got %1").arg(QColor(out.pixel(0, 0)).name())));
}

void TstImaging::hueTurnsAsTheColourWheel_data()
{
    QTest::addColumn<QRgb>("in");
    QTest::addColumn<int>("hue");
    QTest::newRow("red +120") << qRgb(255, 0, 0) << 120;
    QTest::newRow("red -120") << qRgb(255, 0, 0) << -120;
    QTest::newRow("red 180") << qRgb(255, 0, 0) << 180;
    QTest::newRow("orange -180") << qRgb(230, 140, 40) << -180;
    QTest::newRow("muted 37") << qRgb(90, 120, 200) << 37;
}

void TstImaging::hueTurnsAsTheColourWheel()
{
    QFETCH(QRgb, in);
    QFETCH(int, hue);
    QImage img(1, 1, QImage::Format_RGB32);
    img.fill(in);
    // Qt's own colour model gives the expectation.
    const QColor c(in);
    // Adding 360 before fmod keeps the hue from going negative: red at -120 becomes 240, which is
    // blue. The inputs must have a colour, as QColor reports a hue of -1 for greys.
    const QColor hsv = QColor::fromHsvF(std::fmod(c.hsvHueF() * 360 + hue + 360, 360) / 360, c.hsvSaturationF(), c.valueF());
    const QColor hsl = QColor::fromHslF(std::fmod(c.hslHueF() * 360 + hue + 360, 360) / 360, c.hslSaturationF(), c.lightnessF());
    QVERIFY(channelDiff(AdjustHSV(img, hue, 0, 0).pixel(0, 0), hsv.rgb()) <= 1);
    QVERIFY(channelDiff(AdjustHSL(img, hue, 0, 0).pixel(0, 0), hsl.rgb()) <= 1);
}

// An adjustment with all values at zero must call itself an identity and return the picture bit
// for bit, for every kind. The rest checks alpha, the counting of colours and the text form of an
// adjustment.
void TstImaging::adjustmentsAtZeroChangeNothing()
{
    QImage img = pattern(37, 29);
    for (auto kind : {ColourAdjustment::ContrastBrightness, ColourAdjustment::HSV, ColourAdjustment::HSL, ColourAdjustment::RGB}) {
        ColourAdjustment a{kind, 0, 0, 0, MeanColour(img)};
        QVERIFY(a.isIdentity());
        QCOMPARE(a.apply(img), img);
    }
    QImage alpha = pattern(5, 5).convertToFormat(QImage::Format_ARGB32);
    // Its red of 10 occurs nowhere else in the pattern, so the picture still has 25 different
    // colours after the change.
    alpha.setPixel(2, 2, qRgba(10, 20, 30, 40));
    QCOMPARE(qAlpha(AdjustHSL(alpha, 50, 50, 50).pixel(2, 2)), 40); // alpha kept
    QCOMPARE(CountColours(pattern(1, 1)), qint64(1));
    QCOMPARE(CountColours(alpha), qint64(25)); // alpha does not make a colour
    QCOMPARE(CountColours(QImage()), qint64(0));
    QCOMPARE((ColourAdjustment{ColourAdjustment::HSV, 1, -2, 3, {}}.text()), QStringLiteral("HSV 1 -2 3"));
    QCOMPARE((ColourAdjustment{ColourAdjustment::ContrastBrightness, 10, -5, 0, {}}.text()),
             QStringLiteral("Contrast 10 Brightness -5"));
}

// The tolerance includes its own value, and it is measured from the seed and not from the
// neighbour. At 10 the column that differs by 15 stays out, although it is only 5 away from the
// filled column beside it.
void TstImaging::floodFillTolerance_data()
{
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<int>("columns"); // columns filled from the left
    QTest::newRow("exact") << 0 << 3;
    QTest::newRow("10") << 10 << 4;
    QTest::newRow("15 takes a difference of 15") << 15 << 5;
    QTest::newRow("16 not a difference of 20") << 16 << 5;
    QTest::newRow("255 takes everything") << 255 << 8;
}

void TstImaging::floodFillTolerance()
{
    QFETCH(int, tolerance);
    QFETCH(int, columns);
    // Columns differ from the seed (100) by 0, 0, 0, 10, 15, 20, 40, 100.
    const int diff[8] = {0, 0, 0, 10, 15, 20, 40, 100};
    QImage img(8, 4, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y)
            img.setPixel(x, y, qRgb(100 + diff[x], 100, 100 - diff[x] / 2));
    const qint64 n = FloodFill(img, QPoint(0, 2), Qt::blue, tolerance);
    QCOMPARE(n, qint64(columns) * 4);
    // Reads row 1 while the seed is in row 2, so the fill must also have spread upwards, and no
    // column past the limit may have changed.
    for (int x = 0; x < 8; ++x)
        QCOMPARE(img.pixel(x, 1) == qRgb(0, 0, 255), x < columns);
}

void TstImaging::floodFillStaysInsideLimit()
{
    // A checker board joins no squares edge to edge.
    QImage board(6, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    // Squares that touch only at a corner are not connected, so just the starting square is filled
    // and the count is 1.
    QCOMPARE(FloodFill(board, QPoint(0, 0), Qt::red, 15), qint64(1));
    // Inside a selection with tolerance 255 the whole selection is filled.
    QImage flat(10, 10, QImage::Format_RGB32);
    flat.fill(Qt::white);
    flat.setPixel(5, 5, qRgb(0, 0, 0));
    QImage limit(10, 10, QImage::Format_Grayscale8);
    limit.fill(0);
    // The selection covers columns 3 to 8 and rows 2 to 7, which makes 6 * 6 = 36 pixels. The
    // black pixel at (5, 5) lies within it and is taken too, as a tolerance of 255 accepts any
    // colour.
    for (int y = 2; y < 8; ++y)
        for (int x = 3; x < 9; ++x)
            limit.setPixel(x, y, qRgb(255, 255, 255));
    QCOMPARE(FloodFill(flat, QPoint(4, 4), Qt::green, 255, limit), qint64(36));
    QCOMPARE(flat.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(flat.pixel(5, 5), qRgb(0, 255, 0));
    QCOMPARE(FloodFill(flat, QPoint(0, 0), Qt::green, 255, limit), qint64(0)); // start outside the selection
    // A start outside the picture fills nothing and returns 0, with no need for the caller to
    // check the point first.
    QCOMPARE(FloodFill(flat, QPoint(-1, 3), Qt::green, 255), qint64(0));
}

// Expected counts are gathered while the picture is drawn, from the same two conditions, so no
// pixel numbers have to be written down.
void TstImaging::magicWand()
{
    // A dark ring on a light ground, with a slightly different light inside.
    QImage img(40, 40, QImage::Format_RGB32);
    auto ring = [](int x, int y) {
        // For 40 pixels numbered 0 to 39 the middle is 19.5, between two pixels, which makes the
        // ring symmetric.
        const double d = std::hypot(x - 19.5, y - 19.5);
        return d >= 10 && d < 14;
    };
    auto inside = [](int x, int y) { return std::hypot(x - 19.5, y - 19.5) < 10; };
    int ringCount = 0, insideCount = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The two light colours differ by at most 10, less than the tolerance of 15 used
            // below. Only the dark ring keeps inside and outside apart, so a selection that jumped
            // over it would give the wrong count.
            img.setPixel(x, y, ring(x, y) ? qRgb(20, 30, 40) : inside(x, y) ? qRgb(235, 235, 230) : qRgb(240, 240, 240));
            ringCount += ring(x, y);
            insideCount += inside(x, y);
        }
    // Any value above zero counts as selected, whatever level the mask uses for it.
    auto count = [](const QImage& mask) {
        int n = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                n += mask.pixelColor(x, y).value() > 0;
        return n;
    };
    const QImage centre = MagicWand(img, QPoint(20, 20), 15);
    QCOMPARE(count(centre), insideCount);
    // Comparing the bounds with their own overlap passes when they lie within 10 to 29 in both
    // directions. It shows that nothing outside was taken; the count above shows that nothing is
    // missing.
    QCOMPARE(MaskBounds(centre), QRect(QPoint(10, 10), QPoint(29, 29)) & MaskBounds(centre));
    // This point is 13.5 above the centre and so on the ring, which reaches from 10 to just under
    // 14.
    QCOMPARE(count(MagicWand(img, QPoint(19, 6), 15)), ringCount);
    QCOMPARE(count(MagicWand(img, QPoint(0, 0), 15)), 40 * 40 - ringCount - insideCount);
    QCOMPARE(count(MagicWand(img, QPoint(20, 20), 0)), insideCount); // inside is one exact colour
    QVERIFY(MaskBounds(MagicWand(img, QPoint(50, 50), 15)).isEmpty());
}

void TstImaging::readRefusals_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    const QByteArray jpeg = encoded(pattern(64, 48), "JPG");
    QByteArray corrupt = jpeg;
    // Starts at byte 20 so that the opening of the file still looks like a JPEG, then overwrites
    // every third byte with 0xff.
    for (int i = 20; i < corrupt.size(); i += 3)
        corrupt[i] = char(0xff);
    QTest::newRow("corrupt JPEG") << corrupt << "could not be read";
    QTest::newRow("not a picture") << QByteArray("hello, this is text") << "could not be read";
    QTest::newRow("empty") << QByteArray() << "could not be read";
    const QByteArray png = encoded(pattern(64, 48), "PNG");
    QTest::newRow("truncated PNG") << png.left(png.size() / 2) << "could not be read";
    // The file really holds 8 x 8 pixels and only its header claims more. The message has to quote
    // the claimed size, so the refusal must come from the header and not from a failed decode.
    QTest::newRow("PNG of 20000 x 20000") << pngClaiming(20000, 20000) << "too large to open (20000 x 20000 pixels)";
    QTest::newRow("JPEG of 20000 x 20000") << jpegClaiming(20000, 20000) << "too large to open (20000 x 20000 pixels)";
}

// Bad data must come back as a result that is not ok and carries a readable reason, without a
// crash or a half-decoded picture.
void TstImaging::readRefusals()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    const ImageRead r = ReadImageData(data);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
}

void TstImaging::readsUprightAndRoundTrips()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 1x1 pictures go both ways.
    QImage one(1, 1, QImage::Format_RGB32);
    one.setPixel(0, 0, qRgb(10, 200, 30));
    for (const char* ext : {"png", "jpg"}) {
        const QString path = dir.filePath(QStringLiteral("one.%1").arg(QLatin1String(ext)));
        QString error;
        QVERIFY2(WriteImageFile(one, path, &error), qPrintable(error));
        const ImageRead r = ReadImageFile(path);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.image.size(), QSize(1, 1));
        // JPEG is lossy, so up to 8 levels of difference are allowed. PNG gets the same leeway
        // here and is held to an exact match further down.
        QVERIFY(channelDiff(r.image.pixel(0, 0), one.pixel(0, 0)) <= 8);
    }
    // A PNG comes back exactly; a transparent picture written as JPEG lies on white.
    const QString png = dir.filePath("p.png");
    QVERIFY(WriteImageFile(pattern(9, 7), png));
    // Converted first because the reader may choose another pixel format, and the comparison is
    // with an RGB32 picture.
    QCOMPARE(ReadImageFile(png).image.convertToFormat(QImage::Format_RGB32), pattern(9, 7));
    QImage clear(4, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    // JPEG has no alpha, and the hidden colour of a clear pixel is black. Without a white ground
    // the picture would come back black.
    QVERIFY(channelDiff(ReadImageData(EncodeJpeg(clear)).image.pixel(1, 1), qRgb(255, 255, 255)) <= 2);
    // EXIF orientation 6 (turned a quarter clockwise to show) is honoured.
    QImage wide(16, 8, QImage::Format_RGB32);
    wide.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            wide.setPixel(x, y, qRgb(0, 0, 0)); // left half black
    const ImageRead turned = ReadImageData(jpegWithOrientation(wide, 6));
    QVERIFY2(turned.ok(), qPrintable(turned.error));
    // Width and height swap, so 16 x 8 becomes 8 x 16. The black left half now fills rows 0 to 7,
    // and the probes at rows 2 and 13 keep clear of the blurred boundary.
    QCOMPARE(turned.image.size(), QSize(8, 16));
    QVERIFY(qGray(turned.image.pixel(4, 2)) < 50);   // the left half is now on top
    QVERIFY(qGray(turned.image.pixel(4, 13)) > 200);
    // Missing files and unwritable places say so.
    QVERIFY(ReadImageFile(dir.filePath("none.jpg")).error.contains("does not exist"));
    QString error;
    // Failure is reported twice, through the return value and through the text, and the error
    // pointer may be left out, as the PNG call above does.
    QVERIFY(!WriteImageFile(one, dir.filePath("no/such/folder/x.png"), &error));
    QVERIFY(!error.isEmpty());
}

// Works on QImage alone, with no window or clipboard, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TstImaging)
#include "tst_imaging.moc"
