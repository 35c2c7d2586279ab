/*
 * Builds the tool window that edits a carousel's settings in place. The settings object belongs to
 * the carousel and is shared by reference, so an edit runs from a widget's signal through a small
 * apply function into that object, then usually through changed(), which has the display apply it.
 * Dragging on the display goes the opposite way: PlaceholderMoved finds the spin boxes by name and
 * sets them, which starts the same chain. Adverts stand apart: the grid and m_adRows are paired
 * row by row and are written only by PostAds, while the settings are stored at closing.
 */
#include "CarouselDesignFrm.h"

#include "CarouselFrm.h"
#include "ColourEdit.h"
#include "DialogRunner.h"
#include "FileChooser.h"
#include "HWMisc.h"
#include "ImageFile.h"
#include "TDBWithSession.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The position in these lists is the value kept in the settings, so reordering them changes what
// existing settings mean. The two alignments differ: 2 is "Centre" across but "Bottom" down, where
// "Centre" is 1.
const QStringList AlignH{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Centre")};
const QStringList AlignV{QStringLiteral("Top"), QStringLiteral("Centre"), QStringLiteral("Bottom")};
const QStringList AddressTypes{QStringLiteral("Full Address"), QStringLiteral("Full Address excluding Property Name/No"),
    QStringLiteral("Town Only"), QStringLiteral("Town & County")};
// Offered in the feed box; any other address may be typed.
const QStringList PresetFeeds{QStringLiteral("https://feeds.bbci.co.uk/news/rss.xml"),
    QStringLiteral("https://feeds.bbci.co.uk/news/business/rss.xml"),
    QStringLiteral("https://www.theguardian.com/money/property/rss")};
// Upper limit of the spin boxes for places, widths, heights and depth; it limits what can be
// entered, not what is already stored.
constexpr int MaxPosition = 10000;
constexpr int MaxFontSize = 200;

// The key that ties an editor to its setting: "Address" and "Left" give "Address.Left". Captions
// such as "Left" recur in several groups, so the group prefix is what keeps the names distinct for
// Editor().
QString editorName(const QString& group, const QString& caption)
{
    return group + QLatin1Char('.') + caption;
}

// The colour is kept as a property beside the icon because addColour reads it back as the
// chooser's starting colour. Setting both here keeps them in step.
void paintSwatch(QToolButton* button, const QColor& colour)
{
    QPixmap swatch(32, 14);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
    button->setProperty("colour", colour);
}

} // namespace

// m_settings is bound to the carousel's own object, not to a copy, so each edit is in the
// display's settings before anything is saved.
TCarouselDesignForm::TCarouselDesignForm(TCarouselForm* carousel)
    : QDialog(carousel, Qt::Tool), m_carousel(carousel), m_settings(carousel->m_settings)
{
    setObjectName(QStringLiteral("CarouselDesignForm"));
    setWindowTitle(QStringLiteral("Designer"));
    // The window deletes itself once closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The bar over the groups. F1 is the display's own shortcut, which a tool
    // window shares with its owner: it opens this topic while the designer
    // is open, so the designer does not bind F1 a second time.
    m_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 2, 4, 2);
    aHelp = new QAction(QStringLiteral("Help"), this);
    aHelp->setToolTip(QStringLiteral("Help (F1)"));
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContextCarouselDesign); });
    auto* help = new QToolButton(m_bar);
    help->setObjectName(QStringLiteral("btnHelp"));
    help->setDefaultAction(aHelp);
    bar->addStretch(1);
    bar->addWidget(help);
    outer->addWidget(m_bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    // With no horizontal scroll bar, anything too wide would be cut off; FitToLayout therefore
    // adds the width of the vertical bar when that one is needed.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(m_scroll);
    m_layout = new QVBoxLayout(body);
    m_scroll->setWidget(body);
    outer->addWidget(m_scroll);
    // While this is set changed() returns at once, so a signal raised during building cannot make
    // the display apply settings from a half-built window.
    m_loading = true;
    addLogoGroup();
    addImageGroup();
    addAreaGroup(QStringLiteral("Address"), QStringLiteral("Address"), m_settings.address, true);
    // The first argument becomes the group's name, so the editors here are found under
    // "Advertisement & Portal Text", not under "Overview".
    addAreaGroup(QStringLiteral("Advertisement & Portal Text"), QStringLiteral("Overview"), m_settings.overview, false);
    addAreaGroup(QStringLiteral("Key Features"), QStringLiteral("Bullets"), m_settings.bullets, false);
    addAreaGroup(QStringLiteral("Price Details"), QStringLiteral("Price"), m_settings.price, false);
    addNewsGroup();
    addAdsGroup();
    m_loading = false;
    // The stretch takes up spare height, so collapsed groups stay together at the top. It has to
    // come after the last group.
    m_layout->addStretch(1);
    FitToLayout();
    m_carousel->ResetMarquee(sampleNews(), true);
}

// Called at the end of building and again whenever a group is opened or collapsed.
void TCarouselDesignForm::FitToLayout()
{
    // Layouts cache their size hints; without these two calls the hint read next could still be
    // the one from before a group was toggled.
    m_layout->invalidate();
    m_layout->activate();
    const QSize groups = m_layout->sizeHint();
    const int frame = 2 * m_scroll->frameWidth();
    const QScreen* screen = m_carousel->screen() ? m_carousel->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // Top right of the screen, 2 pixels from its top.
    const int room = area.height() - 2;
    // With 1038 pixels of room, groups and bar wanting 1300 give a height of 1038 and a width
    // enlarged by the scroll bar; wanting 700 gives 700 and no extra width.
    const int wanted = m_bar->sizeHint().height() + groups.height() + frame;
    const int height = std::min(wanted, room);
    const int scrollBar = wanted > room ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int width = std::max(groups.width() + frame + scrollBar, m_bar->sizeHint().width());
    resize(width, height);
    // The layout may hold the window a little wider than asked.
    move(area.right() - frameGeometry().width() + 1, area.top() + 2);
}

TCarouselDesignForm::~TCarouselDesignForm() = default;

// Adds an empty collapsible group whose form layout the add... helpers fill; they cast the layout
// to QFormLayout, so it must stay one. The box has no parent until m_layout takes it in.
QGroupBox* TCarouselDesignForm::addGroup(const QString& caption)
{
    // A single "&" in a title would be taken as a shortcut mark, so it is doubled for display. The
    // object name keeps the plain caption, as editor names are built from it.
    auto* box = new QGroupBox(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    box->setObjectName(caption);
    box->setCheckable(true); // unticked: collapsed
    box->setChecked(true);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(6, 4, 6, 4);
    // Only direct children are switched, that is the labels and editors of the rows. Their inner
    // parts follow them; showing those one by one could reveal pieces, such as a grid's scroll
    // bars, that the widget itself keeps hidden.
    connect(box, &QGroupBox::toggled, this, [this, box](bool open) {
        for (QWidget* w : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            w->setVisible(open);
        // The sizes are wanted now, not after the queued layout requests.
        box->layout()->invalidate();
        box->updateGeometry();
        FitToLayout();
    });
    m_layout->addWidget(box);
    return box;
}

// Adds a number row. The lambda given as apply stays connected after this returns, so whatever it
// refers to must live as long as the spin box.
QSpinBox* TCarouselDesignForm::addSpin(QGroupBox* group, const QString& caption, int value, int max,
    std::function<void(int)> apply)
{
    auto* spin = new QSpinBox(group);
    spin->setObjectName(editorName(group->objectName(), caption));
    spin->setRange(0, max); // positions and sizes never go below 0
    // A stored value out of range is only shown clamped: -5 appears as 0. As the signal is
    // connected afterwards, the setting itself stays -5 until the user changes the box.
    spin->setValue(std::clamp(value, 0, max));
    connect(spin, &QSpinBox::valueChanged, this, [this, apply](int v) {
        apply(v);
        changed();
    });
    static_cast<QFormLayout*>(group->layout())->addRow(caption, spin);
    return spin;
}

// Works like addSpin: the initial state is set before connecting, so opening the designer does not
// count as an edit.
QCheckBox* TCarouselDesignForm::addCheck(QGroupBox* group, const QString& caption, bool value,
    std::function<void(bool)> apply)
{
    auto* check = new QCheckBox(group);
    check->setObjectName(editorName(group->objectName(), caption));
    check->setChecked(value);
    connect(check, &QCheckBox::toggled, this, [this, apply](bool v) {
        apply(v);
        changed();
    });
    static_cast<QFormLayout*>(group->layout())->addRow(caption, check);
    return check;
}

// Adds a drop-down whose item index is the setting's value.
QComboBox* TCarouselDesignForm::addChoice(QGroupBox* group, const QString& caption, const QStringList& items,
    int value, std::function<void(int)> apply)
{
    auto* combo = new QComboBox(group);
    combo->setObjectName(editorName(group->objectName(), caption));
    combo->addItems(items);
    // An index beyond the list falls back to the nearest entry: 7 among three items selects 2. The
    // list must not be empty, since the upper bound would then be -1, below the lower one.
    combo->setCurrentIndex(std::clamp(value, 0, int(items.size()) - 1));
    connect(combo, &QComboBox::currentIndexChanged, this, [this, apply](int v) {
        apply(v);
        changed();
    });
    static_cast<QFormLayout*>(group->layout())->addRow(caption, combo);
    return combo;
}

// Adds a colour row. A chosen colour also refills the marquee, whichever group it belongs to,
// because the same helper serves the news colour.
QToolButton* TCarouselDesignForm::addColour(QGroupBox* group, const QString& caption, QColor value,
    std::function<void(QColor)> apply)
{
    auto* button = new QToolButton(group);
    button->setObjectName(editorName(group->objectName(), caption));
    paintSwatch(button, value);
    connect(button, &QToolButton::clicked, this, [this, button, apply] {
        // The property is read at each click, so a second visit starts from the colour chosen
        // last, not from the one the row was built with.
        const QColor chosen = ChooseColour(this, button->property("colour").value<QColor>());
        // An invalid colour means that nothing was chosen; swatch and setting are left as they
        // were.
        if (!chosen.isValid())
            return;
        paintSwatch(button, chosen);
        apply(chosen);
        changed(true);
    });
    static_cast<QFormLayout*>(group->layout())->addRow(caption, button);
    return button;
}

// Adds a font row that passes on the family alone; size and colour have rows of their own. Since
// the signal is connected after the first selection, that selection does not overwrite the stored
// family.
void TCarouselDesignForm::addFont(QGroupBox* group, const QString& caption, const QString& value,
    std::function<void(QString)> apply)
{
    auto* font = new QFontComboBox(group);
    font->setObjectName(editorName(group->objectName(), caption));
    font->setCurrentFont(QFont(value));
    connect(font, &QFontComboBox::currentFontChanged, this, [this, apply](const QFont& f) {
        apply(f.family());
        changed(true);
    });
    static_cast<QFormLayout*>(group->layout())->addRow(caption, font);
}

// The logo has a place but no size rows, which is why PlaceholderMoved leaves out width and height
// for this group.
void TCarouselDesignForm::addLogoGroup()
{
    QGroupBox* g = addGroup(QStringLiteral("Company Logo"));
    auto* choose = new QPushButton(QStringLiteral("Choose..."), g);
    // Named by hand in the pattern of editorName, so Editor("Company Logo", "Logo") finds the
    // button.
    choose->setObjectName(QStringLiteral("Company Logo.Logo"));
    connect(choose, &QPushButton::clicked, this, [this] { chooseLogo(); });
    static_cast<QFormLayout*>(g->layout())->addRow(QStringLiteral("Logo"), choose);
    addCheck(g, QStringLiteral("Visible"), m_settings.logoVisible, [this](bool v) { m_settings.logoVisible = v; });
    addSpin(g, QStringLiteral("Left"), m_settings.logoPos.x(), MaxPosition, [this](int v) { m_settings.logoPos.setX(v); });
    addSpin(g, QStringLiteral("Top"), m_settings.logoPos.y(), MaxPosition, [this](int v) { m_settings.logoPos.setY(v); });
}

void TCarouselDesignForm::addImageGroup()
{
    QGroupBox* g = addGroup(QStringLiteral("Carousel"));
    // The lambdas capture through this reference and so reach m_settings.image itself, which is
    // still there after this method has returned.
    QRect& r = m_settings.image;
    // moveLeft shifts the whole rectangle, whereas setLeft would hold the right edge and change
    // the width: from left 10 and width 100, moving to 30 keeps 100, but setLeft(30) would leave
    // 80.
    addSpin(g, QStringLiteral("Left"), r.left(), MaxPosition, [&r](int v) { r.moveLeft(v); });
    addSpin(g, QStringLiteral("Top"), r.top(), MaxPosition, [&r](int v) { r.moveTop(v); });
    addSpin(g, QStringLiteral("Width"), r.width(), MaxPosition, [&r](int v) { r.setWidth(v); });
    addSpin(g, QStringLiteral("Height"), r.height(), MaxPosition, [&r](int v) { r.setHeight(v); });
    addSpin(g, QStringLiteral("Depth"), m_settings.imageDepth, MaxPosition, [this](int v) { m_settings.imageDepth = v; });
    addCheck(g, QStringLiteral("Reflect"), m_settings.mirrorImage, [this](bool v) { m_settings.mirrorImage = v; });
    addCheck(g, QStringLiteral("Rotate"), m_settings.rotateImage, [this](bool v) { m_settings.rotateImage = v; });
    addColour(g, QStringLiteral("Bkgrnd"), m_settings.background, [this](QColor c) { m_settings.background = c; });
}

// Builds the same rows for each text area. The area must be part of the long-lived settings, as
// the lambdas keep a reference to it; a temporary or a copy would leave them dangling.
void TCarouselDesignForm::addAreaGroup(const QString& caption, const QString&, CarouselTextArea& a, bool address)
{
    QGroupBox* g = addGroup(caption);
    addCheck(g, QStringLiteral("Visible"), a.visible, [&a](bool v) { a.visible = v; });
    addSpin(g, QStringLiteral("Left"), a.rect.left(), MaxPosition, [&a](int v) { a.rect.moveLeft(v); });
    addSpin(g, QStringLiteral("Top"), a.rect.top(), MaxPosition, [&a](int v) { a.rect.moveTop(v); });
    addSpin(g, QStringLiteral("Width"), a.rect.width(), MaxPosition, [&a](int v) { a.rect.setWidth(v); });
    addSpin(g, QStringLiteral("Height"), a.rect.height(), MaxPosition, [&a](int v) { a.rect.setHeight(v); });
    addFont(g, QStringLiteral("Font"), a.font, [&a](const QString& f) { a.font = f; });
    addSpin(g, QStringLiteral("Size"), a.fontSize, MaxFontSize, [&a](int v) { a.fontSize = v; });
    addColour(g, QStringLiteral("Colour"), a.colour, [&a](QColor c) { a.colour = c; });
    addChoice(g, QStringLiteral("Align H"), AlignH, a.alignH, [&a](int v) { a.alignH = v; });
    addChoice(g, QStringLiteral("Align V"), AlignV, a.alignV, [&a](int v) { a.alignV = v; });
    if (address)
        addChoice(g, QStringLiteral("Type"), AddressTypes, m_settings.addressType, [this](int v) {
            // The new type is stored before the label is assigned again; addChoice then calls
            // changed() for the rest of the display.
            m_settings.addressType = v;
            m_carousel->AssignAddressLabel();
        });
}

void TCarouselDesignForm::addNewsGroup()
{
    QGroupBox* g = addGroup(QStringLiteral("News"));
    addCheck(g, QStringLiteral("Visible"), m_settings.newsVisible, [this](bool v) { m_settings.newsVisible = v; });
    addSpin(g, QStringLiteral("Height"), m_settings.newsHeight, 400, [this](int v) { m_settings.newsHeight = v; });
    addFont(g, QStringLiteral("Font"), m_settings.newsFont, [this](const QString& f) { m_settings.newsFont = f; });
    addSpin(g, QStringLiteral("Size"), m_settings.newsFontSize, MaxFontSize,
        [this](int v) { m_settings.newsFontSize = v; });
    addColour(g, QStringLiteral("Colour"), m_settings.newsColour, [this](QColor c) { m_settings.newsColour = c; });
    QStringList icons;
    // The captions "0" to "15" equal their indexes, so the chosen index can be stored directly as
    // the icon number.
    for (int i = 0; i < 16; ++i)
        icons << QString::number(i);
    QComboBox* icon = addChoice(g, QStringLiteral("Icon"), icons, m_settings.newsIcon, [this](int v) {
        m_settings.newsIcon = v;
        // Needed here because addChoice calls changed() without asking for the marquee.
        m_carousel->ResetMarquee(sampleNews(), true);
    });
    Q_UNUSED(icon);
    auto* feed = new QComboBox(g);
    feed->setObjectName(QStringLiteral("News.Feed"));
    feed->setEditable(true);
    feed->addItems(PresetFeeds);
    feed->lineEdit()->setMaxLength(250);
    // Adding the presets selects the first of them, so the stored feed is put in afterwards.
    // Connecting later still keeps that passing selection out of the settings.
    feed->setCurrentText(m_settings.newsFeed);
    // Stored on every keystroke without surrounding blanks. The display is not told, since the
    // designer's marquee shows sampleNews(), which does not use the feed address.
    connect(feed, &QComboBox::currentTextChanged, this, [this](const QString& t) { m_settings.newsFeed = t.trimmed(); });
    static_cast<QFormLayout*>(g->layout())->addRow(QStringLiteral("Feed"), feed);
    auto* message = new QLineEdit(g);
    message->setObjectName(QStringLiteral("News.Message"));
    message->setMaxLength(250);
    message->setPlaceholderText(QStringLiteral("Any message can go here"));
    message->setText(m_settings.newsMessage);
    // Each keystroke refills the marquee directly; clearing the box brings back the sample
    // sentence.
    connect(message, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_settings.newsMessage = t;
        m_carousel->ResetMarquee(sampleNews(), true);
    });
    static_cast<QFormLayout*>(g->layout())->addRow(QStringLiteral("Message"), message);
}

void TCarouselDesignForm::addAdsGroup()
{
    QGroupBox* g = addGroup(QStringLiteral("External Adverts"));
    // At most 24 * 60 = 1440 minutes, one day. Unlike the grid below, this value belongs to the
    // settings and is stored at closing, not by "Post".
    QSpinBox* frequency = addSpin(g, QStringLiteral("Frequency"), m_settings.adFrequency, 24 * 60,
        [this](int v) { m_settings.adFrequency = v; });
    frequency->setSuffix(QStringLiteral(" Minutes"));
    m_ads = new QTableWidget(0, 3, g);
    m_ads->setObjectName(QStringLiteral("External Adverts.Ads"));
    m_ads->setHorizontalHeaderLabels({QStringLiteral("Inc"), QStringLiteral("File"), QStringLiteral("Dur (secs)")});
    m_ads->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_ads->verticalHeader()->hide();
    m_ads->setMinimumHeight(120);
    static_cast<QFormLayout*>(g->layout())->addRow(m_ads);
    auto* buttons = new QWidget(g);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString& caption, void (TCarouselDesignForm::*slot)()) {
        auto* b = new QPushButton(caption, buttons);
        // The prefix is "Ads", not the group's caption, so these are looked up as Editor("Ads",
        // "Insert").
        b->setObjectName(QStringLiteral("Ads.") + caption);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    };
    button(QStringLiteral("Insert"), &TCarouselDesignForm::InsertAd);
    button(QStringLiteral("Delete"), &TCarouselDesignForm::DeleteAd);
    button(QStringLiteral("Post"), &TCarouselDesignForm::PostAds);
    button(QStringLiteral("Cancel"), &TCarouselDesignForm::CancelAds);
    static_cast<QFormLayout*>(g->layout())->addRow(buttons);
    loadAds();
}

// Fills the grid from the database and forgets pending deletions. From here on grid row r and
// m_adRows[r] describe the same advert; sorting the grid or changing only one of the two would
// break that pairing.
void TCarouselDesignForm::loadAds()
{
    m_adRows = LoadCarouselAds(m_carousel->m_session->db());
    m_deletedAds.clear();
    m_ads->setRowCount(0);
    for (const CarouselAdRow& ad : m_adRows) {
        const int r = m_ads->rowCount();
        m_ads->insertRow(r);
        auto* inc = new QTableWidgetItem;
        inc->setCheckState(ad.include ? Qt::Checked : Qt::Unchecked);
        m_ads->setItem(r, 0, inc);
        m_ads->setItem(r, 1, new QTableWidgetItem(ad.fileName));
        m_ads->setItem(r, 2, new QTableWidgetItem(QString::number(ad.duration)));
    }
}

void TCarouselDesignForm::InsertAd()
{
    QString file = ChooseOpenFileName(this, QStringLiteral("Advert"), QString(),
        QStringLiteral("Pictures and Videos (*.jpg *.jpeg *.png *.bmp *.gif *.mp4 *.m4v *.mov *.avi *.wmv "
                       "*.mkv *.webm *.mpg *.mpeg);;All Files (*)"));
    if (file.isEmpty())
        return;
    // The empty guid marks an advert that is not stored yet, which DeleteAd relies on. The 60
    // seconds and the tick must match the cells filled in below.
    m_adRows.append({QString(), true, file, 60});
    const int r = m_ads->rowCount();
    m_ads->insertRow(r);
    auto* inc = new QTableWidgetItem;
    inc->setCheckState(Qt::Checked);
    m_ads->setItem(r, 0, inc);
    m_ads->setItem(r, 1, new QTableWidgetItem(file));
    m_ads->setItem(r, 2, new QTableWidgetItem(QStringLiteral("60")));
}

// Takes the advert out of the grid and the list; the database is untouched until PostAds.
void TCarouselDesignForm::DeleteAd()
{
    const int r = m_ads->currentRow();
    // The current row is -1 when none is selected.
    if (r < 0 || r >= m_adRows.size())
        return;
    // The guid has to be noted before the row is removed. An advert inserted since the last load
    // has none, so there is nothing to delete for it later.
    if (!m_adRows[r].guid.isEmpty())
        m_deletedAds << m_adRows[r].guid;
    m_adRows.removeAt(r);
    m_ads->removeRow(r);
}

// Cell edits live only in the grid until this copies them into m_adRows. closeEvent does not call
// it, so changes that were not posted end with the window.
void TCarouselDesignForm::PostAds()
{
    for (int r = 0; r < m_adRows.size(); ++r) {
        m_adRows[r].include = m_ads->item(r, 0)->checkState() == Qt::Checked;
        m_adRows[r].fileName = m_ads->item(r, 1)->text();
        // Text that is no number reads as 0 and negatives are raised to 0: "45" gives 45, "abc"
        // and "-5" both give 0.
        m_adRows[r].duration = std::max(0, m_ads->item(r, 2)->text().toInt());
    }
    try {
        SaveCarouselAds(m_carousel->m_session->db(), m_adRows, m_deletedAds);
        // Cleared only after a successful save; if saving throws, the list survives and the next
        // "Post" tries the same deletions again.
        m_deletedAds.clear();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK}, 0);
    }
}

// Reading the adverts again drops everything not posted: insertions, cell edits and deletions.
void TCarouselDesignForm::CancelAds()
{
    loadAds();
}

void TCarouselDesignForm::chooseLogo()
{
    const QString file = ChooseOpenFileName(this, QStringLiteral("Logo"), QString(),
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    const imaging::ImageRead read = imaging::ReadImageFile(file);
    // An unreadable picture is reported and the previous logo stays.
    if (!read.ok()) {
        ShowMessageDlg(this, read.error, mtError, {mbOK}, 0);
        return;
    }
    // Whatever the file's format, the settings hold the picture itself as PNG bytes, so the chosen
    // file is not needed afterwards.
    m_settings.logo = imaging::EncodePng(read.image);
    changed();
}

// Returns null when no editor has that name, so callers must check the result.
QWidget* TCarouselDesignForm::Editor(const QString& group, const QString& caption) const
{
    return findChild<QWidget*>(editorName(group, caption));
}

// Setting a spin box to a new value emits its signal, which writes the setting and updates the
// display, so nothing is stored here directly. An unchanged value emits nothing, which keeps a
// drag from echoing back and forth. The box's range also applies: a left of -15 becomes 0.
void TCarouselDesignForm::PlaceholderMoved(const QString& group, const QRect& rect)
{
    const auto set = [&](const QString& caption, int v) {
        if (auto* spin = qobject_cast<QSpinBox*>(Editor(group, caption)))
            spin->setValue(v);
    };
    set(QStringLiteral("Left"), rect.left());
    set(QStringLiteral("Top"), rect.top());
    if (group != QLatin1String("Company Logo")) {
        set(QStringLiteral("Width"), rect.width());
        set(QStringLiteral("Height"), rect.height());
    }
}

QStringList TCarouselDesignForm::sampleNews() const
{
    return {m_settings.newsMessage.isEmpty()
            ? QStringLiteral("Your message will appear here at the beginning of the feed chosen and will repeat "
                             "accordingly")
            : m_settings.newsMessage,
        QStringLiteral("The news entries of the chosen feed follow here, one after another")};
}

// Runs after an editor has written its setting. Font and colour rows ask for the marquee as well;
// the icon and message editors refill it themselves.
void TCarouselDesignForm::changed(bool marquee)
{
    if (m_loading)
        return;
    m_carousel->ApplySettings();
    if (marquee)
        m_carousel->ResetMarquee(sampleNews(), true);
}

void TCarouselDesignForm::closeEvent(QCloseEvent* event)
{
    // A failed save is reported but does not keep the window open; design mode ends either way,
    // and the edits remain in the carousel's settings in memory.
    try {
        SaveCarouselSettings(m_carousel->m_session->db(), m_settings);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK}, 0);
    }
    m_carousel->EndDesign();
    QDialog::closeEvent(event);
}

} // namespace hlm
