#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

namespace hlm {

// How long an advert takes to unfold over the display.
inline constexpr int AdvertRevealMs = 800;
// A video that has shown no picture by then is given up, like a missing file.
inline constexpr int VideoStartTimeoutMs = 10000;

enum class CarouselAdKind { Missing, Picture, Video };

// What an advert file is: a picture when it reads as one (then handed back),
// any other existing file is tried as a video.
CarouselAdKind AdvertKind(const QString& fileName, QImage* picture = nullptr);

// One advert on screen, timed by the display's clock in milliseconds. It
// unfolds from its first picture on and ends after its duration; a video also
// ends with its own end, when it fails, or when no picture came in time.
class CarouselAdvertRun {
public:
    CarouselAdvertRun(CarouselAdKind kind, qint64 startMs, int durationSecs);

    CarouselAdKind kind() const { return m_kind; }
    // The first picture is on hand (a picture at once, a video's first frame).
    void pictureArrived(qint64 nowMs);
    bool hasPicture() const { return m_revealStartMs >= 0; }
    void videoEnded() { m_videoOver = true; }
    void videoFailed() { m_videoOver = true; }
    // How far the reveal has got, 0 to 1; 0 until there is a picture.
    qreal revealProgress(qint64 nowMs) const;
    bool over(qint64 nowMs) const;

private:
    CarouselAdKind m_kind;
    qint64 m_startMs;
    qint64 m_durationMs;
    qint64 m_revealStartMs = -1;
    bool m_videoOver = false;
};

} // namespace hlm
