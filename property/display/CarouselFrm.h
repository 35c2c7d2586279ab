#pragma once

#include "property/display/CarouselAdverts.h"
#include "property/display/CarouselRules.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace hlm {

class CarouselVideoPlayer;
class MarqueeClock;
class NewsFeedFetcher;
class TCarouselDesignForm;
class TDBWithSession;
class TRealTimeMarquee;

// The picture the show is composed on; it fills the window.
class TCarouselDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TCarouselDisplay(QWidget* parent = nullptr);
    void setFrame(const QImage& frame);
    const QImage& frame() const { return m_frame; }
    void setBackground(const QColor& colour);

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_frame;
    QColor m_background = Qt::black;
};

// The shop-window display: the chosen properties one after another with their
// photographs turning in depth, texts around them, a news band along the foot
// and, every so many minutes, an advert picture. Opened modally, maximised
// (on a second screen when there is one).
class TCarouselForm : public QDialog {
    Q_OBJECT
public:
    explicit TCarouselForm(QWidget* owner);
    ~TCarouselForm() override;

    QAction* aStart = nullptr;
    QAction* aStop = nullptr;
    QAction* aDesign = nullptr;
    QAction* aHelp = nullptr;
    TCarouselDisplay* Display = nullptr;
    TRealTimeMarquee* Marquee = nullptr;
    QWidget* Ribbon = nullptr;
    QToolButton* btnStatuses = nullptr;
    QComboBox* cbSaleRent = nullptr;
    QCheckBox* chkOnlyWeb = nullptr;
    QCheckBox* chkArchived = nullptr;
    QToolButton* btnBranches = nullptr;

    CarouselSettings& Settings() { return m_settings; }
    NewsFeedFetcher* Feed() const { return m_feed; }
    bool DoDraw() const { return m_doDraw; }
    bool InDesign() const { return m_inDesign; }
    bool PlayingAdvert() const { return m_inAdvert; }
    // The advert on screen, while one is.
    const std::optional<CarouselAdvertRun>& Advert() const { return m_advert; }
    // The clock adverts are timed by (nullptr: the steady clock); tests move one by hand.
    void setClock(const MarqueeClock* clock);
    const std::optional<CarouselSequence>& Sequence() const { return m_sequence; }
    int ImageCount() const { return int(m_images.size()); }

    void Start();
    void Stop();
    // One frame of the show; the frame timer calls it.
    void StepFrame();
    // The advert timer's tick: an advert is due at the next check point.
    void AdTimerTimer();
    void Design();
    // Puts the settings onto the display (after loading or a designer change).
    void ApplySettings();
    // Composes the still picture of the current state (design mode: the sample).
    void Redraw();
    void LoadNewsItems();
    // Rebuilds the band with these entries, the first with the chosen icon.
    void ResetMarquee(const QStringList& entries, bool sample = false);
    QString AddressText() const { return m_address; }
    void AssignAddressLabel();
    void EndDesign();
    // Design mode: the placeholder under a point ("Address", "Company Logo"...;
    // empty for none) and its rectangle.
    QString PlaceholderAt(const QPoint& pos) const;
    QRect PlaceholderRect(const QString& group) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRibbon();
    void readFilter();
    void writeFilter();
    void updateActions();
    void setRunningLook(bool running);
    void endShow();
    void loadProperty();
    void playAdvert();
    void startVideo(const QString& fileName);
    // One step of the advert on screen: its reveal, or its end when it is over.
    void advertStep();
    void showAdvertFrame();
    void stopVideo();
    void advertEnded();
    qint64 nowMs() const;
    void newsArrived();
    // The agency's message, then the feed's last good entries.
    QStringList newsEntries() const;

    std::unique_ptr<TDBWithSession> m_session;
    CarouselSettings m_settings;
    QList<std::pair<QString, QString>> m_branches;
    QMenu* m_statusMenu = nullptr;
    QMenu* m_branchMenu = nullptr;
    NewsFeedFetcher* m_feed = nullptr;
    QTimer* m_frameTimer = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* AdTimer = nullptr;
    QImage m_logo;
    bool m_doDraw = false;
    bool m_playAd = false;
    bool m_inAdvert = false;
    const MarqueeClock* m_clock = nullptr;
    std::optional<CarouselAdvertRun> m_advert;
    QImage m_adSource;  // the advert's picture, or a video's latest frame
    QImage m_adPicture; // the same fitted to the display
    QPointer<CarouselVideoPlayer> m_video;
    bool m_inDesign = false;
    QList<CarouselProperty> m_properties;
    std::optional<CarouselSequence> m_sequence;
    QList<QImage> m_images;
    CarouselProperty m_current;
    QString m_address;
    QString m_price;
    QPointer<TCarouselDesignForm> m_designer;
    // A placeholder being dragged, and the cursor's last place.
    QString m_dragging;
    QRect m_dragRect;
    QPoint OldPos;

    friend class TCarouselDesignForm;
};

} // namespace hlm
