#include "property/display/CarouselVideo.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace hlm {

namespace {

// The platform's media player drawing into a sink of our own. No audio output
// is attached, so the shop window stays silent.
class MediaVideoPlayer final : public CarouselVideoPlayer {
public:
    explicit MediaVideoPlayer(QObject* parent) : CarouselVideoPlayer(parent), m_player(this), m_sink(this)
    {
        m_player.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& videoFrame) {
            if (m_done || !videoFrame.isValid())
                return;
            const QImage picture = videoFrame.toImage();
            if (!picture.isNull())
                emit frame(picture);
        });
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia)
                finish(false, {});
            else if (status == QMediaPlayer::InvalidMedia)
                finish(true, m_player.errorString());
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& error) { finish(true, error); });
    }

    void play(const QString& fileName) override
    {
        if (!m_player.isAvailable()) {
            // Told after the caller has wired itself up, as a real failure would be.
            QMetaObject::invokeMethod(
                this, [this] { finish(true, QStringLiteral("No media player is available.")); },
                Qt::QueuedConnection);
            return;
        }
        m_player.setSource(QUrl::fromLocalFile(fileName));
        m_player.play();
    }

    void stop() override
    {
        m_done = true;
        m_player.stop();
    }

private:
    void finish(bool failure, const QString& error)
    {
        if (m_done)
            return;
        m_done = true;
        if (failure)
            emit failed(error);
        else
            emit ended();
    }

    QMediaPlayer m_player;
    QVideoSink m_sink;
    bool m_done = false;
};

CarouselVideoFactory& factory()
{
    static CarouselVideoFactory f;
    return f;
}

} // namespace

CarouselVideoPlayer* MakeCarouselVideoPlayer(QObject* parent)
{
    if (factory())
        return factory()(parent);
    // This Qt's GStreamer backend crashes on machines without GStreamer's own
    // plugins, while its FFmpeg backend needs only libraries Qt Multimedia
    // brings. The backend is chosen once, when the first player is made; one
    // named in the environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return new MediaVideoPlayer(parent);
}

void SetCarouselVideoFactory(CarouselVideoFactory f)
{
    factory() = std::move(f);
}

} // namespace hlm
