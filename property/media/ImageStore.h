// What the property's pictures share wherever they are stored: the 245-pixel
// thumbnail and the writing of NewImages rows.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

// The image kinds of NewImages.ImageType.
enum TImageKind {
    ikMainImage = 0,
    ikAdditional = 1,
    ikFloorPlan = 2,
    ikAerialPhoto = 3,
    ikStreetMap = 4,
    ikOther = 5,
    ikEPCGraph = 6,
};

inline constexpr int ThumbnailSide = 245;

// The picture resampled (Lanczos3) so that its longer side is 245 pixels, the
// other following the aspect ratio; smaller pictures are enlarged the same way.
QImage MakeThumbnail(const QImage& picture);
// The thumbnail as JPEG bytes.
QByteArray ThumbnailJpeg(const QImage& picture);

// Replaces the property's EPC graph images (kind 6) by the given pictures, in
// order 1, 2..., captioned "EPC - " and the order, inside the caller's transaction.
void ReplaceEPCGraphImages(QSqlDatabase& db, const QString& houseGUID, const QList<QImage>& pictures);

} // namespace hlm
