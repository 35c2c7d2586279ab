#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace hlm::imaging {

// Pictures come from outside (cameras, e-mail, portals) and are read as
// untrusted: the size is checked from the header before any pixel is decoded,
// so a huge or lying picture is refused with a message instead of taking the
// memory, and a damaged one is refused rather than shown half-read.

// The most pixels a picture may have to be opened (60 megapixels: a 24
// megapixel photograph passes with room to spare; 20,000 x 20,000 does not).
inline constexpr qint64 MaxPicturePixels = 60'000'000;

struct ImageRead {
    QImage image;  // null when refused
    QString error; // the message for the user when refused
    bool ok() const { return !image.isNull(); }
};

// Reads a JPEG, PNG (or any format Qt reads) from a file or from memory, turned
// upright as its EXIF orientation says.
ImageRead ReadImageFile(const QString& path, qint64 maxPixels = MaxPicturePixels);
ImageRead ReadImageData(const QByteArray& data, qint64 maxPixels = MaxPicturePixels);

// Writes the picture in the format the file's extension names (JPEG for .jpg
// and .jpeg, PNG for .png...). False with a message on failure.
bool WriteImageFile(const QImage& image, const QString& path, QString* error = nullptr, int quality = -1);

// The picture as JPEG or PNG bytes (empty on failure). JPEG has no alpha: a
// transparent picture is laid on white first.
QByteArray EncodeJpeg(const QImage& image, int quality = 90);
QByteArray EncodePng(const QImage& image);

} // namespace hlm::imaging
