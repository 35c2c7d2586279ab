/*
 * Runs the shop-window display: photographs with their texts, adverts in between, a news band, and
 * a design mode for the layout. Start loads the properties and the sequence; StepFrame then draws,
 * moves the sequence on and arms the single-shot m_frameTimer for the next step. AdTimer merely
 * sets m_playAd, which StepFrame takes up at angle 0, and during an advert the steps go to
 * advertStep instead. The flags m_doDraw, m_inDesign and m_inAdvert decide which path runs, and
 * endShow clears what a show has loaded.
 */
#include "property/display/CarouselFrm.h"
#include "property/api/PropertyWindows.h"

#include "property/display/CarouselDesignFrm.h"
#include "property/display/CarouselPaint.h"
#include "property/display/CarouselVideo.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/imaging/ImageFile.h"
#include "shell/common/ModuleRegistry.h"
#include "property/display/NewsFeed.h"
#include "platform/widgets/RealTimeMarquee.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/TDBWithSession.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// A turn of 180 frames takes about three seconds.
constexpr int FrameMs = 15;
// How long a photograph stands when rotateImage is off.
constexpr int StillMs = 3000;
constexpr int CursorHideMs = 15000;
constexpr int HelpContextCarousel = 2210;

} // namespace

// --- display --------------------------------------------------------------

TCarouselDisplay::TCarouselDisplay(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the widget before painting, so paintEvent has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the form could not bring
    // back the cursor or the ribbon.
    setMouseTracking(true);
}

void TCarouselDisplay::setFrame(const QImage& frame)
{
    m_frame = frame;
    update();
}

void TCarouselDisplay::setBackground(const QColor& colour)
{
    m_background = colour;
    update();
}

void TCarouselDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The frame can be missing, or smaller than the widget just after a resize; the fill covers
    // what it leaves.
    p.fillRect(rect(), m_background);
    if (!m_frame.isNull())
        p.drawImage(0, 0, m_frame);
}

void TCarouselDisplay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}

// --- window ---------------------------------------------------------------

TCarouselForm::TCarouselForm(QWidget* owner) : QDialog(owner), m_session(std::make_unique<TDBWithSession>())
{
    setObjectName(QStringLiteral("CarouselForm"));
    setWindowTitle(QStringLiteral("Carousel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Comes first because it makes the Ribbon added below and the branch menu filled further down.
    buildRibbon();
    layout->addWidget(Ribbon);
    Display = new TCarouselDisplay(this);
    Display->setObjectName(QStringLiteral("Display"));
    Display->installEventFilter(this);
    layout->addWidget(Display, 1);
    Marquee = new TRealTimeMarquee(this);
    Marquee->setObjectName(QStringLiteral("Marquee"));
    Marquee->setSpacing(5);
    Marquee->setOnDrawItem([](const TMarqueeItem& item, QImage& picture, const MarqueeLook& look) {
        picture = DrawNewsItem(item.Text(), item.Tag(), look);
    });
    layout->addWidget(Marquee);

    m_feed = new NewsFeedFetcher(this);
    connect(m_feed, &NewsFeedFetcher::finished, this, [this] { newsArrived(); });
    m_frameTimer = new QTimer(this);
    // Single-shot, with the next step armed after the work of the current one, so slow frames do
    // not queue up.
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, [this] { StepFrame(); });
    Timer1 = new QTimer(this);
    Timer1->setInterval(CursorHideMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Display->setCursor(Qt::BlankCursor); });
    AdTimer = new QTimer(this);
    AdTimer->setSingleShot(true);
    connect(AdTimer, &QTimer::timeout, this, [this] { AdTimerTimer(); });
    // A running show needs nothing here, since its next step composes for the new size. An advert
    // is refitted, and an idle or design view is redrawn.
    connect(Display, &TCarouselDisplay::resized, this, [this] {
        if (m_inAdvert)
            showAdvertFrame();
        else if (!m_doDraw)
            Redraw();
    });

    m_settings = LoadCarouselSettings(m_session->db());
    m_branches = CarouselBranches(m_session->db());
    // An action's position in this menu is its bit number in inclBranches, so the order of
    // m_branches matters.
    for (const auto& [mnem, name] : m_branches) {
        QAction* a = m_branchMenu->addAction(name);
        a->setCheckable(true);
        a->setData(mnem);
    }
    // Needs the branch actions in place, or their stored ticks would be lost when it writes the
    // filter back.
    readFilter();
    ApplySettings();
    setWindowState(Qt::WindowMaximized);
    updateActions();
}

TCarouselForm::~TCarouselForm()
{
    // Deleted here, while this form's members still exist.
    if (m_designer)
        delete m_designer;
}

void TCarouselForm::buildRibbon()
{
    Ribbon = new QWidget(this);
    Ribbon->setObjectName(QStringLiteral("Ribbon"));
    auto* row = new QHBoxLayout(Ribbon);
    row->setContentsMargins(4, 2, 4, 2);
    auto* actions = new RibbonGroup(QStringLiteral("Actions"), Ribbon);
    aStart = new QAction(QStringLiteral("Start"), this);
    aStop = new QAction(QStringLiteral("Stop"), this);
    aDesign = new QAction(QStringLiteral("Design"), this);
    actions->addLargeButton(aStart);
    actions->addLargeButton(aStop);
    actions->addLargeButton(aDesign);
    connect(aStart, &QAction::triggered, this, [this] { Start(); });
    connect(aStop, &QAction::triggered, this, [this] { Stop(); });
    connect(aDesign, &QAction::triggered, this, [this] { Design(); });
    // F1 works with the ribbon hidden too: the designer's topic while it is open.
    aHelp = new QAction(QStringLiteral("Help"), this);
    aHelp->setShortcut(QKeySequence::HelpContents);
    aHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(aHelp);
    connect(aHelp, &QAction::triggered, this,
        [this] { ShowHelpContext(m_designer ? HelpContextCarouselDesign : HelpContextCarousel); });
    row->addWidget(actions);

    auto* filter = new RibbonGroup(QStringLiteral("Filter"), Ribbon);
    btnStatuses = new QToolButton(Ribbon);
    btnStatuses->setText(QStringLiteral("Statuses to Include"));
    btnStatuses->setPopupMode(QToolButton::InstantPopup);
    m_statusMenu = new QMenu(btnStatuses);
    for (const CarouselStatusChoice& c : CarouselStatusChoices()) {
        QAction* a = m_statusMenu->addAction(c.caption);
        a->setCheckable(true);
        // The action carries its status bit, which readFilter tests and writeFilter adds up.
        a->setData(c.bit);
    }
    btnStatuses->setMenu(m_statusMenu);
    filter->addWidget(btnStatuses);
    cbSaleRent = new QComboBox(Ribbon);
    // The number beside each caption is the value kept in saleOrRent; the filter goes by it and
    // not by the position in the list.
    cbSaleRent->addItem(QStringLiteral("Both Sale and Rental"), 0);
    cbSaleRent->addItem(QStringLiteral("Rental Only"), 1);
    cbSaleRent->addItem(QStringLiteral("Sale Only"), 2);
    cbSaleRent->setToolTip(QStringLiteral("Sale/Rent"));
    filter->addWidget(cbSaleRent);
    chkOnlyWeb = new QCheckBox(QStringLiteral("Only Web Enabled"), Ribbon);
    chkArchived = new QCheckBox(QStringLiteral("Include Archived"), Ribbon);
    filter->addWidget(chkOnlyWeb);
    filter->addWidget(chkArchived);
    btnBranches = new QToolButton(Ribbon);
    btnBranches->setPopupMode(QToolButton::InstantPopup);
    m_branchMenu = new QMenu(btnBranches);
    btnBranches->setMenu(m_branchMenu);
    // Written at once to bring the button's caption up to date. The other filter controls are read
    // when the show starts or the window closes.
    connect(m_branchMenu, &QMenu::triggered, this, [this] { writeFilter(); });
    filter->addWidget(btnBranches);
    row->addWidget(filter);
    row->addStretch(1);
}

void TCarouselForm::readFilter()
{
    for (QAction* a : m_statusMenu->actions())
        a->setChecked(m_settings.statuses & a->data().toInt());
    // findData gives -1 for a value not in the list, which max turns into the first entry.
    cbSaleRent->setCurrentIndex(std::max(0, cbSaleRent->findData(m_settings.saleOrRent)));
    chkOnlyWeb->setChecked(m_settings.onlyWebEnabled);
    chkArchived->setChecked(m_settings.inclArchived);
    const QList<QAction*> branches = m_branchMenu->actions();
    // Stops at 31 branches, because 1 << 31 would reach the sign bit of an int. Later branches
    // stay unticked.
    for (int i = 0; i < branches.size(); ++i)
        branches[i]->setChecked(i < 31 && (m_settings.inclBranches & (1 << i)));
    // Sets the branch button's caption and brings the settings in line with what the controls can
    // show.
    writeFilter();
}

void TCarouselForm::writeFilter()
{
    int statuses = 0;
    for (QAction* a : m_statusMenu->actions())
        if (a->isChecked())
            statuses |= a->data().toInt();
    m_settings.statuses = statuses;
    m_settings.saleOrRent = cbSaleRent->currentData().toInt();
    m_settings.onlyWebEnabled = chkOnlyWeb->isChecked();
    m_settings.inclArchived = chkArchived->isChecked();
    int branches = 0;
    QStringList names;
    const QList<QAction*> actions = m_branchMenu->actions();
    for (int i = 0; i < actions.size() && i < 31; ++i)
        if (actions[i]->isChecked()) {
            // Ticks at positions 0 and 2 give 1 | 4 = 5. With no tick the mask stays 0 and the
            // button reads "<All Branches>".
            branches |= 1 << i;
            names << actions[i]->text();
        }
    m_settings.inclBranches = branches;
    btnBranches->setText(names.isEmpty() ? QStringLiteral("<All Branches>") : names.join(QStringLiteral(", ")));
}

void TCarouselForm::updateActions()
{
    aStart->setEnabled(!m_doDraw && !m_inDesign);
    aDesign->setEnabled(!m_doDraw && !m_inDesign);
    aStop->setEnabled(m_doDraw);
}

// Carries m_settings over to the display, the logo and the news band. A running show is not
// redrawn here, as its next step composes with the new settings.
void TCarouselForm::ApplySettings()
{
    Display->setBackground(m_settings.background);
    // Emptied first, so that a logo since hidden or removed does not linger.
    m_logo = QImage();
    if (m_settings.logoVisible && !m_settings.logo.isEmpty())
        m_logo = imaging::ReadImageData(m_settings.logo).image;
    Marquee->setColor(m_settings.background);
    QPalette p = Marquee->palette();
    p.setColor(QPalette::WindowText, m_settings.newsColour);
    Marquee->setPalette(p);
    QFont font(m_settings.newsFont);
    // QFont takes no point size below 1.
    font.setPointSize(std::max(1, m_settings.newsFontSize));
    Marquee->setFont(font);
    Marquee->setFixedHeight(std::max(0, m_settings.newsHeight));
    Marquee->setVisible(m_settings.newsVisible);
    if (!m_doDraw)
        Redraw();
}

void TCarouselForm::setRunningLook(bool running)
{
    Ribbon->setVisible(!running);
    // Stops here when the border is already right, which spares the window a needless hide and
    // show.
    if (bool(windowFlags() & Qt::FramelessWindowHint) == running)
        return;
    // Changing the border hides the window; it comes back as it was.
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, running);
    if (shown)
        show();
}

void TCarouselForm::AssignAddressLabel()
{
    // The hlm:: is needed: without it the name finds this method, which hides the free function.
    m_address = hlm::AssignAddressLabel(m_settings.addressType, m_current);
}

void TCarouselForm::Redraw()
{
    if (Display->size().isEmpty())
        return;
    CarouselFrameContent content;
    content.logo = m_logo;
    // Outside a show and the design mode only the logo is passed on, so the idle window carries no
    // property texts.
    if (m_doDraw || m_inDesign) {
        content.bullets = m_current.bullets;
        content.address = m_address;
        content.overview = m_current.advertisement;
        content.price = m_price;
    }
    if (m_sequence && !m_images.isEmpty()) {
        // Holds the index within the loaded photographs: photo 4 of a list of 3 becomes index 2.
        content.photo = m_images.value(std::min(m_sequence->photo(), int(m_images.size()) - 1));
        content.angle = m_sequence->angle();
    } else if (m_inDesign) {
        // Design mode has no sequence, so a labelled picture of the set size marks where the
        // photographs go. The size is kept to at least 1 by 1, since an empty image cannot be
        // painted on.
        QImage sample(std::max(1, m_settings.image.width()), std::max(1, m_settings.image.height()),
            QImage::Format_RGB32);
        sample.fill(QColor(0x50, 0x60, 0x70));
        QPainter p(&sample);
        p.setPen(Qt::white);
        p.drawText(sample.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
            QStringLiteral("Rotating Image (Sizing applies to the top, un-reflected portion of the image)"));
        content.photo = sample;
    }
    QImage frame = ComposeCarouselFrame(m_settings, Display->size(), content);
    if (m_inDesign) {
        // The placeholders' flat frames.
        QPainter p(&frame);
        p.setPen(QPen(QColor(0xff, 0xc8, 0x00), 1, Qt::DashLine));
        for (const QString& g : {QStringLiteral("Company Logo"), QStringLiteral("Key Features"),
                 QStringLiteral("Advertisement & Portal Text"), QStringLiteral("Price Details"),
                 QStringLiteral("Address"), QStringLiteral("Carousel")}) {
            const QRect r = PlaceholderRect(g);
            // Hidden areas come back as null and get no outline. A one-pixel pen draws a rectangle
            // one pixel wider and taller than its size, hence the -1: 100 wide is outlined within
            // 100 columns.
            if (!r.isNull())
                p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    Display->setFrame(frame);
}

// Where a named area lies on the display; null when it is hidden or the name is unknown. Redraw
// outlines these rectangles and PlaceholderAt tests the mouse against them, so both must use the
// same names.
QRect TCarouselForm::PlaceholderRect(const QString& group) const
{
    const auto area = [](const CarouselTextArea& a) { return a.visible ? a.rect : QRect(); };
    // With no logo image there is no size to go by, so 120 by 60 is used and the area can still be
    // seen and dragged.
    if (group == QLatin1String("Company Logo"))
        return m_settings.logoVisible ? QRect(m_settings.logoPos, m_logo.isNull() ? QSize(120, 60) : m_logo.size())
                                      : QRect();
    if (group == QLatin1String("Key Features"))
        return area(m_settings.bullets);
    if (group == QLatin1String("Advertisement & Portal Text"))
        return area(m_settings.overview);
    if (group == QLatin1String("Price Details"))
        return area(m_settings.price);
    if (group == QLatin1String("Address"))
        return area(m_settings.address);
    if (group == QLatin1String("Carousel"))
        return m_settings.image;
    return {};
}

// The first hit in the list wins: where the carousel and the address overlap, the carousel is
// taken. Empty when no visible area is under the point.
QString TCarouselForm::PlaceholderAt(const QPoint& pos) const
{
    // The logo lies behind the others.
    for (const QString& g : {QStringLiteral("Carousel"), QStringLiteral("Price Details"), QStringLiteral("Address"),
             QStringLiteral("Advertisement & Portal Text"), QStringLiteral("Key Features"),
             QStringLiteral("Company Logo")})
        if (PlaceholderRect(g).contains(pos))
            return g;
    return {};
}

// --- the show -------------------------------------------------------------

void TCarouselForm::Start()
{
    if (m_doDraw || m_inDesign)
        return;
    // Most filter controls do not write their changes as they are made, so they are read before
    // the properties are loaded.
    writeFilter();
    // The mnemonics are handed over in the order of m_branches, the same order that gives the bits
    // of inclBranches.
    m_properties = LoadCarouselProperties(m_session->db(), m_settings, [this] {
        QStringList mnems;
        for (const auto& b : m_branches)
            mnems << b.first;
        return mnems;
    }());
    if (m_properties.isEmpty()) {
        ShowMessageDlg(this, QStringLiteral("No matching properties found!"), mtWarning, {mbOK}, 0);
        return;
    }
    // Set before the look changes: updateActions reads it, and the resize from hiding the ribbon
    // must not trigger a redraw of its own.
    m_doDraw = true;
    setRunningLook(true);
    updateActions();
    // The frequency is in minutes: 5 gives 300000 ms. Zero or less means no adverts.
    if (m_settings.adFrequency > 0)
        AdTimer->start(m_settings.adFrequency * 60000);
    Timer1->start();
    LoadNewsItems();
    // loadProperty asks the sequence for the property and tells it the photo count, so the
    // sequence has to exist first.
    m_sequence.emplace(int(m_properties.size()), 1);
    loadProperty();
    StepFrame();
}

void TCarouselForm::Stop()
{
    Timer1->stop();
    AdTimer->stop();
    // Remembered because Stop is also called on closing, when there may be no show to end.
    const bool wasRunning = m_doDraw;
    m_doDraw = false;
    Display->unsetCursor();
    setRunningLook(false);
    updateActions();
    // An advert always runs its full time; the show ends after it.
    if (wasRunning && !m_inAdvert)
        endShow();
}

// Drops the state of the show and returns to the idle picture. It can also run with nothing on:
// stopVideo returns without a player, and the rest clears what is already empty.
void TCarouselForm::endShow()
{
    m_frameTimer->stop();
    stopVideo();
    m_advert.reset();
    m_inAdvert = false;
    // An empty sequence is how StepFrame knows that there is nothing left to end.
    m_sequence.reset();
    m_images.clear();
    m_properties.clear();
    m_current = CarouselProperty();
    m_address.clear();
    m_price.clear();
    Marquee->setActive(false);
    Marquee->Clear();
    // Comes last, so that it draws from the cleared state.
    Redraw();
}

// Loads the texts and photographs of the sequence's current property, replacing those of the one
// before.
void TCarouselForm::loadProperty()
{
    m_current = m_properties.value(m_sequence->property());
    m_images.clear();
    const CarouselOverlay overlay = OverlayFor(m_current.saleStatus, m_current.saleType);
    const QSize size = m_settings.image.size().expandedTo(QSize(1, 1));
    for (const QByteArray& jpeg : LoadCarouselImages(m_session->db(), m_current.houseGUID)) {
        const imaging::ImageRead read = imaging::ReadImageData(jpeg);
        // A photograph that cannot be read is passed over, so the count set below covers just the
        // ones that can be shown.
        if (!read.ok())
            continue;
        // Stretched to the set size whatever its proportions: 400 by 300 in a 200 by 200 area
        // becomes 200 by 200. The overlay goes on after scaling and so is not stretched with it.
        m_images << WithStatusOverlay(read.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), overlay);
    }
    m_price = CarouselPriceText(m_current);
    AssignAddressLabel();
    // May be 0, in which case Redraw shows the texts without a photograph.
    m_sequence->setPhotoCount(int(m_images.size()));
}

// One beat of the display. Each path that carries on arms m_frameTimer again; a path that returns
// without doing so brings the show to rest.
void TCarouselForm::StepFrame()
{
    // An advert always runs its full time, also when the show was stopped.
    if (m_inAdvert) {
        advertStep();
        return;
    }
    if (!m_doDraw) {
        if (m_sequence)
            endShow();
        return;
    }
    if (!m_sequence)
        return;
    // Adverts wait for the end of a turn (or of a still photograph).
    if (m_playAd && m_sequence->angle() == 0) {
        playAdvert();
        // When no advert could be played, advertEnded has already armed the timer. The start at
        // the end of this step replaces that, and the show goes on without a gap.
        if (m_inAdvert)
            return;
    }
    Redraw();
    // Advanced after drawing, so the first frame of a property is shown too.
    const bool changed = m_settings.rotateImage ? m_sequence->nextFrame() : m_sequence->nextStill();
    if (changed) {
        // Once the sequence has wrapped round, the news is fetched afresh; doing it here ties it
        // to the rounds and not to a timer.
        if (m_sequence->takeWrapped())
            LoadNewsItems();
        loadProperty();
    }
    m_frameTimer->start(m_settings.rotateImage ? FrameMs : StillMs);
}

// Just marks an advert as due, as breaking off here would cut into a turn. The timer is started
// again when an advert ends, so the interval does not include the advert's own running time.
void TCarouselForm::AdTimerTimer()
{
    AdTimer->stop();
    m_playAd = true;
}

void TCarouselForm::setClock(const MarqueeClock* clock)
{
    // The pointer is kept and not the clock, so the clock must last as long as it is set here.
    // Null goes back to the steady clock.
    m_clock = clock;
}

qint64 TCarouselForm::nowMs() const
{
    return (m_clock ? *m_clock : SteadyMarqueeClock()).msecs();
}

// Takes the next advert and starts it. With none to take, or its file missing, it goes straight to
// advertEnded, which clears m_playAd and starts the wait for the next one.
void TCarouselForm::playAdvert()
{
    std::optional<CarouselAd> ad;
    try {
        ad = TakeNextAdvert(m_session->db(), ServerNow());
    } catch (const std::exception&) {
        ad.reset(); // an advert that cannot be read is skipped like a missing one
    }
    QImage picture;
    const CarouselAdKind kind = ad ? AdvertKind(ad->fileName, &picture) : CarouselAdKind::Missing;
    if (kind == CarouselAdKind::Missing) {
        advertEnded();
        return;
    }
    m_inAdvert = true;
    // Made before the video starts, because the player's handlers ignore frames and failures while
    // m_advert is empty.
    m_advert.emplace(kind, nowMs(), ad->duration);
    m_adSource = QImage();
    m_adPicture = QImage();
    if (kind == CarouselAdKind::Picture) {
        m_adSource = picture;
        // A still picture is on hand at once, so its reveal begins now; a video's begins with its
        // first frame.
        m_advert->pictureArrived(nowMs());
    } else {
        startVideo(ad->fileName);
    }
    showAdvertFrame();
    m_frameTimer->start(FrameMs);
}

void TCarouselForm::startVideo(const QString& fileName)
{
    m_video = MakeCarouselVideoPlayer(this);
    connect(m_video, &CarouselVideoPlayer::frame, this, [this](const QImage& frame) {
        if (!m_advert)
            return;
        // The frame as delivered is kept beside the fitted one, so that a resize can fit it again
        // from the source.
        m_adSource = frame;
        m_adPicture = FitAdvertPicture(frame, Display->size(), m_settings.background);
        m_advert->pictureArrived(nowMs());
        // Once unfolded, frames go to the display as they come.
        if (m_advert->revealProgress(nowMs()) >= 1)
            Display->setFrame(m_adPicture);
    });
    // A video that ends or fails is over at the next step; one that failed
    // before any picture is skipped like a missing file.
    connect(m_video, &CarouselVideoPlayer::ended, this, [this] {
        if (m_advert)
            m_advert->videoEnded();
    });
    connect(m_video, &CarouselVideoPlayer::failed, this, [this] {
        if (m_advert)
            m_advert->videoFailed();
    });
    // Started after the connections are made, so that an early failure is not missed.
    m_video->play(fileName);
}

void TCarouselForm::showAdvertFrame()
{
    if (!m_advert || Display->size().isEmpty())
        return;
    // The advert unfolds over the bare background; a resized display gets
    // the picture fitted again.
    const QImage bare = FitAdvertPicture(QImage(), Display->size(), m_settings.background);
    if (!m_advert->hasPicture() || m_adSource.isNull()) {
        Display->setFrame(bare);
        return;
    }
    // The sizes differ when the display was resized, and also the first time for a still picture,
    // whose m_adPicture starts out empty.
    if (m_adPicture.size() != bare.size())
        m_adPicture = FitAdvertPicture(m_adSource, Display->size(), m_settings.background);
    Display->setFrame(RevealFrame(bare, m_adPicture, m_advert->revealProgress(nowMs())));
}

// One beat of an advert: draws while it lasts, then clears it away and hands over to advertEnded.
void TCarouselForm::advertStep()
{
    if (m_advert && !m_advert->over(nowMs())) {
        showAdvertFrame();
        m_frameTimer->start(FrameMs);
        return;
    }
    stopVideo();
    m_advert.reset();
    m_adSource = QImage();
    m_adPicture = QImage();
    advertEnded();
}

void TCarouselForm::stopVideo()
{
    if (!m_video)
        return;
    // Disconnected first, so that nothing the player signals while stopping reaches this form.
    // deleteLater leaves the deletion to the event loop, after any handler still running.
    m_video->disconnect(this);
    m_video->stop();
    m_video->deleteLater();
    m_video = nullptr;
}

void TCarouselForm::advertEnded()
{
    m_inAdvert = false;
    m_playAd = false;
    // A show stopped during the advert gets no further adverts; it ends just below.
    if (m_settings.adFrequency > 0 && m_doDraw)
        AdTimer->start(m_settings.adFrequency * 60000);
    // The end that Stop put off while the advert was running.
    if (!m_doDraw) {
        endShow();
        return;
    }
    // A zero wait lets the event loop in before the next step, where a direct call to StepFrame
    // would nest.
    m_frameTimer->start(0);
}

// --- news -----------------------------------------------------------------

void TCarouselForm::LoadNewsItems()
{
    // The message and the entries already held go up at once; a fetch then runs in the background
    // and newsArrived fills the band again.
    if (!m_settings.newsVisible)
        return;
    ResetMarquee(newsEntries());
    if (!m_settings.newsFeed.trimmed().isEmpty())
        m_feed->fetch(m_settings.newsFeed);
}

// A fetch may finish after the show has stopped. Its entries are then not shown, as endShow has
// emptied the band.
void TCarouselForm::newsArrived()
{
    // A feed that fails leaves the band as it is: the message and the last
    // entries read whole.
    if (!m_doDraw || !m_settings.newsVisible)
        return;
    ResetMarquee(newsEntries());
}

QStringList TCarouselForm::newsEntries() const
{
    QStringList entries;
    if (!m_settings.newsMessage.isEmpty())
        entries << m_settings.newsMessage;
    return entries + m_feed->lastGoodItems();
}

// Replaces the band's entries and starts it from the beginning. With sample set, the first entry
// carries the set icon and the later ones 16.
void TCarouselForm::ResetMarquee(const QStringList& entries, bool sample)
{
    // Held still while its entries are exchanged; it moves again at the end if the news is
    // visible.
    Marquee->setActive(false);
    Marquee->BeginUpdate();
    Marquee->Clear();
    for (int i = 0; i < entries.size(); ++i)
        Marquee->Add(entries[i], TMarqueeStyle::msOwnerDraw, sample && i > 0 ? 16 : m_settings.newsIcon);
    Marquee->EndUpdate();
    Marquee->Reset();
    Marquee->setActive(m_settings.newsVisible);
}

// --- design ---------------------------------------------------------------

void TCarouselForm::Design()
{
    if (m_doDraw || m_inDesign)
        return;
    // Otherwise the cursor could go blank in the middle of arranging the layout.
    Timer1->stop();
    // Set before Redraw, which adds the sample texts, the sample picture and the outlines on the
    // strength of this flag.
    m_inDesign = true;
    Ribbon->hide();
    m_current = SampleCarouselProperty();
    AssignAddressLabel();
    m_price = CarouselPriceText(m_current);
    updateActions();
    m_designer = new TCarouselDesignForm(this);
    m_designer->show();
    Redraw();
}

// Takes back the sample property and shows the ribbon again. The flag is cleared first, so the
// closing Redraw gives the plain idle picture.
void TCarouselForm::EndDesign()
{
    m_inDesign = false;
    m_current = CarouselProperty();
    m_address.clear();
    m_price.clear();
    Marquee->setActive(false);
    Marquee->Clear();
    Ribbon->show();
    updateActions();
    Redraw();
}

// --- window events --------------------------------------------------------

void TCarouselForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A second screen is the shop window; else the display fills this one.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Changing the border shows the window again and leads back here; the test leaves a window
    // already on the last screen where it is.
    if (screens.size() > 1 && screen() != screens.last())
        setGeometry(screens.last()->availableGeometry());
}

// Handles the mouse over the display: in design mode it drags and resizes the areas, and during a
// show it brings back the cursor and the ribbon. Returning true keeps the event from the display.
bool TCarouselForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (watched == Display && m_inDesign && m_designer && mouse) {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
            m_dragging = PlaceholderAt(e->position().toPoint());
            m_dragRect = PlaceholderRect(m_dragging);
            // Global coordinates, as the steps of a move are measured from one event to the next.
            OldPos = e->globalPosition().toPoint();
            return !m_dragging.isEmpty();
        }
        if (event->type() == QEvent::MouseMove && !m_dragging.isEmpty()) {
            // Shift resizes in place of moving. The logo can just be moved, as its size comes from
            // its image.
            const bool resize = (e->modifiers() & Qt::ShiftModifier) && m_dragging != QLatin1String("Company Logo");
            if (resize) {
                Display->setCursor(Qt::SizeFDiagCursor);
                const QPoint inside = e->position().toPoint() - m_dragRect.topLeft();
                // The top left corner stays put. For an area starting at x = 100, the mouse at 250
                // gives a width of 150, while at 115 the 15 is too small and the width stays as it
                // was.
                if (inside.x() > 20)
                    m_dragRect.setWidth(inside.x());
                if (inside.y() > 20)
                    m_dragRect.setHeight(inside.y());
            } else {
                Display->setCursor(Qt::SizeAllCursor);
                m_dragRect.translate(e->globalPosition().toPoint() - OldPos);
                // Brought forward after each step; otherwise the whole distance would be added
                // again at every move.
                OldPos = e->globalPosition().toPoint();
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && !m_dragging.isEmpty()) {
            // Emptied before the designer is told, so that no drag is under way while it deals
            // with the move.
            const QString group = std::exchange(m_dragging, QString());
            Display->unsetCursor();
            // Keeps the corner on the display without changing the size: (-15, 40) becomes (0,
            // 40).
            m_dragRect.moveTo(std::max(0, m_dragRect.left()), std::max(0, m_dragRect.top()));
            m_designer->PlaceholderMoved(group, m_dragRect);
            return true;
        }
    }
    if (watched == Display && event->type() == QEvent::MouseMove) {
        Display->unsetCursor();
        if (m_doDraw) {
            // A running timer is left alone, so the cursor goes blank at its next tick, at most 15
            // seconds after a move.
            if (!Timer1->isActive())
                Timer1->start();
            const auto* e = static_cast<QMouseEvent*>(event);
            // The ribbon appears while the mouse is in a strip at the top as high as the ribbon
            // would like to be, and goes when it leaves.
            Ribbon->setVisible(e->position().y() < Ribbon->sizeHint().height());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCarouselForm::closeEvent(QCloseEvent* event)
{
    if (m_designer)
        m_designer->close();
    Stop();
    // Stop lets a running advert finish, which a closing window cannot wait for, so the advert is
    // ended here by force.
    m_inAdvert = false;
    endShow();
    writeFilter();
    // A failure to save the filter is shown to the user, but does not keep the window open.
    try {
        SaveCarouselFilter(m_session->db(), m_settings);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK}, 0);
    }
    QDialog::closeEvent(event);
}

void RegisterCarouselWindow()
{
    // The window is made but not shown, with the requester's widget as its parent.
    ModuleRegistry::instance().add<TCarouselRequest>(
        [](const TCarouselRequest& r) -> QWidget* { return new TCarouselForm(r.owner); });
}

} // namespace hlm
