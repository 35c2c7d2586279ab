/*
 * Scales pictures to thumbnails and rewrites a property's EPC graph rows, storing each picture as
 * a full-size JPEG and a thumbnail JPEG.
 */
#include "property/media/ImageStore.h"

#include "platform/db/Guid.h"
#include "platform/imaging/ImageFile.h"
#include "platform/imaging/Resample.h"
#include "platform/db/Sql.h"

namespace hlm {

QImage MakeThumbnail(const QImage& picture)
{
    // A null picture has a height and width of 0, which the divisions below could not take.
    if (picture.isNull())
        return {};
    // For 1000 x 500 the width stays 245 and the height is 122.5, rounded to 123. For 2000 x 2 the
    // height rounds to 0 and is raised to 1.
    int w = ThumbnailSide, h = ThumbnailSide;
    if (picture.height() > picture.width())
        w = std::max(1, int(qRound64(double(picture.width()) * ThumbnailSide / picture.height())));
    else
        h = std::max(1, int(qRound64(double(picture.height()) * ThumbnailSide / picture.width())));
    return imaging::Resample(picture, w, h, imaging::ResampleFilter::Lanczos3);
}

QByteArray ThumbnailJpeg(const QImage& picture) { return imaging::EncodeJpeg(MakeThumbnail(picture)); }

void ReplaceEPCGraphImages(QSqlDatabase& db, const QString& houseGUID, const QList<QImage>& pictures)
{
    // An empty list of pictures therefore just removes the old ones.
    sql::exec(db, QStringLiteral("DELETE FROM NewImages WHERE HouseGUID=? AND ImageType=?"),
              {houseGUID, int(ikEPCGraph)});
    int order = 0;
    for (const QImage& picture : pictures) {
        ++order;
        sql::exec(db,
                  QStringLiteral("INSERT INTO NewImages (\"GUID\", HouseGUID, ImageType, \"Order\", Caption, "
                                 "LargeImage, SmallImage) VALUES (?,?,?,?,?,?,?)"),
                  {NewGuid(), houseGUID, int(ikEPCGraph), order, QStringLiteral("EPC - %1").arg(order),
                   imaging::EncodeJpeg(picture), ThumbnailJpeg(picture)});
    }
}

} // namespace hlm
