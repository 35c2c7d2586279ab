/*
 * Reads pictures from files or memory under a pixel limit, and writes them to files or encodes
 * them as JPEG or PNG bytes. Both ways of reading set up a reader and share readFrom, which checks
 * the size in the header before decoding and the real size afterwards. A failed read returns a
 * message and no picture. JPEG output goes through flattened first, because that format has no
 * transparency.
 */
#include "platform/imaging/ImageFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace hlm::imaging {

namespace {

// Decoding is given a little more than the pixel limit needs at four bytes a
// pixel, as a second guard behind the header check.
int allocationLimitMb(qint64 maxPixels)
{
    // For 100 million pixels this is 381 + 64 = 445 MB. The added 64 also keeps a small limit from
    // becoming 0, which Qt takes as no limit.
    return int(std::min<qint64>(maxPixels * 4 / (1024 * 1024) + 64, 4096));
}

ImageRead readFrom(QImageReader& reader, qint64 maxPixels)
{
    ImageRead result;
    reader.setAutoTransform(true);
    // The limit is static in Qt, so it also holds for other readers in the process until it is set
    // again.
    reader.setAllocationLimit(allocationLimitMb(maxPixels));
    if (!reader.canRead()) {
        result.error = QStringLiteral("The picture could not be read: it is not a picture in a known format or it is damaged.");
        return result;
    }
    const QSize size = reader.size();
    // An invalid size means the format could not tell it in advance; the check after decoding
    // covers that case.
    if (size.isValid()) {
        if (size.isEmpty()) {
            result.error = QStringLiteral("The picture could not be read: it has no pixels.");
            return result;
        }
        // Widened before multiplying, as 50000 x 50000 overflows an int. A rotation applied on
        // reading swaps the sides but not the product.
        if (qint64(size.width()) * size.height() > maxPixels) {
            result.error = QStringLiteral("The picture is too large to open (%1 x %2 pixels); "
                                          "pictures of up to %3 megapixels can be opened.")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(maxPixels / 1'000'000);
            return result;
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        result.error = QStringLiteral("The picture could not be read: it is damaged or incomplete (%1).")
                           .arg(reader.errorString());
        return result;
    }
    if (qint64(image.width()) * image.height() > maxPixels) { // a reader that could not tell the size first
        result.error = QStringLiteral("The picture is too large to open (%1 x %2 pixels).")
                           .arg(image.width())
                           .arg(image.height());
        return result;
    }
    result.image = image;
    return result;
}

QImage flattened(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage out(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white must be laid before drawing;
    // half-transparent black then comes out mid grey.
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

} // namespace

ImageRead ReadImageFile(const QString& path, qint64 maxPixels)
{
    // Also turns away folders, with the same message.
    if (!QFileInfo(path).isFile()) {
        ImageRead result;
        result.error = QStringLiteral("The picture file %1 does not exist.").arg(QFileInfo(path).fileName());
        return result;
    }
    QImageReader reader(path);
    // The content decides, not the suffix, so a PNG named .jpg still opens.
    reader.setDecideFormatFromContent(true);
    return readFrom(reader, maxPixels);
}

ImageRead ReadImageData(const QByteArray& data, qint64 maxPixels)
{
    QBuffer buffer;
    // The data must be set before opening, and the buffer must outlive the reader, which only
    // points to it.
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readFrom(reader, maxPixels);
}

bool WriteImageFile(const QImage& image, const QString& path, QString* error, int quality)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool jpeg = ext == QLatin1String("jpg") || ext == QLatin1String("jpeg");
    QImageWriter writer(path);
    if (jpeg)
        writer.setFormat("jpeg");
    // A negative quality leaves the writer's default.
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.canWrite() || !writer.write(jpeg ? flattened(image) : image)) {
        if (error)
            *error = QStringLiteral("The picture could not be written to %1: %2").arg(path, writer.errorString());
        return false;
    }
    return true;
}

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty array is the only sign of failure, for a null picture as for an encoding error.
    if (image.isNull() || !flattened(image).save(&buffer, "JPG", quality))
        return {};
    return bytes;
}

QByteArray EncodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG stores alpha, so the picture is saved without flattening.
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace hlm::imaging
