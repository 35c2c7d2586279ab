#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

namespace hlm {

// Plays a video advert without sound and hands over each picture as it comes.
// Everything arrives as signals on the user-interface thread: playing never
// holds up the show. Ending or failing is told once.
class CarouselVideoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void play(const QString& fileName) = 0;
    virtual void stop() = 0;

signals:
    void frame(const QImage& picture);
    void ended();
    void failed(const QString& error);
};

// Makes the player for one advert, owned by the given parent. The media
// player unless a test installs another; an empty function restores it.
using CarouselVideoFactory = std::function<CarouselVideoPlayer*(QObject* parent)>;
CarouselVideoPlayer* MakeCarouselVideoPlayer(QObject* parent);
void SetCarouselVideoFactory(CarouselVideoFactory factory);

} // namespace hlm
