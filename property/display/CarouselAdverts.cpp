/*
 * Tells what an advert file is and keeps the timing of one advert on screen. CarouselAdvertRun
 * holds no clock: the caller passes in the time and reports pictures and a video's end, and
 * revealProgress and over work from what was stored.
 */
#include "property/display/CarouselAdverts.h"

#include "platform/imaging/ImageFile.h"

#include <QFileInfo>
#include <algorithm>

namespace hlm {

CarouselAdKind AdvertKind(const QString& fileName, QImage* picture)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return CarouselAdKind::Missing;
    const imaging::ImageRead read = imaging::ReadImageFile(fileName);
    if (!read.ok())
        return CarouselAdKind::Video;
    if (picture)
        *picture = read.image;
    return CarouselAdKind::Picture;
}

CarouselAdvertRun::CarouselAdvertRun(CarouselAdKind kind, qint64 startMs, int durationSecs)
    : m_kind(kind), m_startMs(startMs), m_durationMs(qint64(std::max(0, durationSecs)) * 1000)
{
}

void CarouselAdvertRun::pictureArrived(qint64 nowMs)
{
    // Later frames of a video arrive here too and must not restart the reveal.
    if (m_revealStartMs < 0)
        m_revealStartMs = nowMs;
}

qreal CarouselAdvertRun::revealProgress(qint64 nowMs) const
{
    if (m_revealStartMs < 0)
        return 0;
    // 200 ms after the first picture gives 200 / 800 = 0.25.
    return std::clamp(qreal(nowMs - m_revealStartMs) / AdvertRevealMs, qreal(0), qreal(1));
}

bool CarouselAdvertRun::over(qint64 nowMs) const
{
    const qint64 elapsed = nowMs - m_startMs;
    if (elapsed >= m_durationMs)
        return true;
    if (m_kind != CarouselAdKind::Video)
        return false;
    return m_videoOver || (!hasPicture() && elapsed >= VideoStartTimeoutMs);
}

} // namespace hlm
