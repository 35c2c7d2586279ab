/*
 * Builds the photo editor's dialog around the document Doc: a ribbon of tools, the main view, a
 * status bar, and a navigator and text bar that float over the picture. The view works on Doc and
 * reports by signals; the form answers by bringing the actions and the status bar into line with
 * the document. The constructor creates the widgets first, then connects the view, and loads the
 * picture last, because loading uses the view, the navigator and the zoom slider. Started stays
 * false until the form is shown and holds back the enabling tests in updateActions. Closing passes
 * through done, which ends an open text edit first.
 */
#include "property/media/PaintFrm.h"

#include "platform/imaging/Adjust.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/imaging/ImageFile.h"
#include "property/media/PaintView.h"
#include "property/media/PictureView.h"
#include "platform/widgets/Ribbon.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

constexpr int HelpContextPaint = 2057;
constexpr int StatusPanelCount = 8;

// Draws the colour square shown on a colour button. The grey frame keeps a white swatch visible; a
// one-pixel outline of size 15 covers pixels 0 to 15, the full icon.
QIcon swatch(const QColor& c)
{
    QPixmap pm(16, 16);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pm);
}

} // namespace

TPaintForm::TPaintForm(QWidget* owner, const QString& FName) : QDialog(owner), FileName(FName)
{
    Started = false;
    setObjectName(QStringLiteral("PaintForm"));
    setWindowTitle(QStringLiteral("Hollowmere Paint"));
    resize(1000, 720);

    // TPaintDocument cannot be copied, so the view shares the form's own Doc, and changes made
    // through either are seen by both.
    ImageEnView1 = new TPaintView(Doc, this);
    buildRibbon();
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto* l = new QLabel(StatusBar);
        // The panels are 100 pixels wide except the last, which has no fixed width and takes the
        // rest of the bar.
        if (i < StatusPanelCount - 1)
            l->setFixedWidth(100);
        StatusBar->addWidget(l, i == StatusPanelCount - 1 ? 1 : 0);
        StatusPanels << l;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon);
    layout->addWidget(ImageEnView1, 1);
    layout->addWidget(StatusBar);

    // The floating bars: the navigator top right, the text bar top left.
    Navigator = new QFrame(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->setFrameShape(QFrame::StyledPanel);
    ImageEnView2 = new TPictureView(Navigator);
    auto* nl = new QVBoxLayout(Navigator);
    nl->setContentsMargins(2, 2, 2, 2);
    nl->addWidget(ImageEnView2);
    // The navigator is a child of the form but in no layout, so its size is set here and its place
    // in showEvent.
    Navigator->resize(180, 140);
    Navigator->hide();
    buildTextBar();

    connect(ImageEnView1, &TPaintView::PictureChanged, this, [this] { updateActions(); });
    connect(ImageEnView1, &TPaintView::SelectionChanged, this, [this] { updateActions(); });
    connect(ImageEnView1, &TPaintView::ObjectSelectionChanged, this, [this] { updateActions(); });
    connect(ImageEnView1, &TPaintView::ObjectPlaced, this, &TPaintForm::objectPlaced);
    connect(ImageEnView1, &TPaintView::ColourPicked, this, &TPaintForm::colourPicked);
    connect(ImageEnView1, &TPaintView::PointerColour, this, &TPaintForm::pointerColour);
    connect(ImageEnView1, &TPaintView::MouseReleased, this, [this] {
        UpdateStatusBar();
        updateActions();
    });
    connect(ImageEnView1, &TPaintView::ZoomChanged, this, [this](double z) {
        // Setting the slider fires valueChanged and so calls zoomChanged; DoingFit is up meanwhile
        // to mark a change that came from the view, not from the user. The slider holds whole per
        // cents, so a zoom of 66.7 shows as 67.
        DoingFit = true;
        tbZoom->setValue(int(std::lround(z)));
        DoingFit = false;
        UpdateStatusBar();
    });
    connect(ImageEnView1, &TPaintView::TextEditStarted, this, &TPaintForm::textEditStarted);
    connect(ImageEnView1, &TPaintView::TextEditEnded, this, &TPaintForm::textEditEnded);

    CentreFormOnControl(this, owner);
    // Runs after the connections and after buildRibbon, since it sets the slider and refreshes the
    // view.
    loadPicture();
    updateActions();
}

TPaintForm::~TPaintForm() = default;

// Creates an action owned by the form and carrying its help context as a property. Adding it to
// the form as well lets its shortcut work whether or not a ribbon button shows it.
QAction* TPaintForm::makeAction(const QString& caption, int help, bool checkable)
{
    auto* a = new QAction(caption, this);
    a->setCheckable(checkable);
    a->setProperty("helpContext", help);
    addAction(a);
    return a;
}

QToolButton* TPaintForm::makeColourButton(const QString& caption, const QColor& initial)
{
    auto* b = new QToolButton(this);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // The button itself stores the colour, and PenColor and FillColor read it back from this
    // property. The icon is just its picture, so a change of colour must set both.
    b->setProperty("colour", initial);
    b->setIcon(swatch(initial));
    connect(b, &QToolButton::clicked, this, [this, b] { chooseColour(b); });
    return b;
}

// Creates the actions and tool controls group by group and connects them. The checkable tools form
// three action groups, for pixels, objects and selection. A group excludes only among its own
// members, so Qt does not lift a tool of one group when a tool of another goes down.
void TPaintForm::buildRibbon()
{
    ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Paint"));

    RibbonGroup* edit = tab->addGroup(QStringLiteral("Edit"));
    aCopy = makeAction(QStringLiteral("Copy"), 1648);
    aPaste = makeAction(QStringLiteral("Paste"), 1649);
    aCut = makeAction(QStringLiteral("Cut"), 1650);
    for (QAction* a : {aCopy, aPaste, aCut})
        edit->addSmallButton(a);
    connect(aCopy, &QAction::triggered, this, &TPaintForm::copy);
    connect(aPaste, &QAction::triggered, this, &TPaintForm::paste);
    connect(aCut, &QAction::triggered, this, &TPaintForm::cut);

    RibbonGroup* draw = tab->addGroup(QStringLiteral("Draw"));
    aUndo = makeAction(QStringLiteral("Undo"), 1651);
    aUndo->setShortcut(QKeySequence::Undo);
    aRedo = makeAction(QStringLiteral("Redo"), 1652);
    aRedo->setShortcut(QKeySequence::Redo);
    connect(aUndo, &QAction::triggered, this, &TPaintForm::undo);
    connect(aRedo, &QAction::triggered, this, &TPaintForm::redo);
    btnDraw = makeAction(QStringLiteral("Draw"), 1657, true);
    btnFill = makeAction(QStringLiteral("Fill"), 1658, true);
    btnPickColour = makeAction(QStringLiteral("Pick Colour"), 1659, true);
    m_pixelTools = new QActionGroup(this);
    // At most one tool is down, and clicking it again lifts it and leaves none; the default policy
    // would not allow that.
    m_pixelTools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {aUndo, aRedo, btnDraw, btnFill, btnPickColour})
        draw->addSmallButton(a);
    for (QAction* a : {btnDraw, btnFill, btnPickColour}) {
        m_pixelTools->addAction(a);
        // triggered comes from the user's click and not from setChecked, so code can lift or press
        // these buttons without running the handler again.
        connect(a, &QAction::triggered, this, [this, a](bool down) { pixelToolToggled(a, down); });
    }
    btnPenColour = makeColourButton(QStringLiteral("Pen"), QColor(255, 0, 0));
    btnPenColour->setProperty("helpContext", 1653);
    sePenSize = new QSpinBox(this);
    sePenSize->setRange(1, 90);
    sePenSize->setValue(1);
    sePenSize->setPrefix(QStringLiteral("Pen "));
    btnFillColour = makeColourButton(QStringLiteral("Fill"), QColor(255, 0, 0));
    btnFillColour->setProperty("helpContext", 1654);
    cbStyle = new QComboBox(this);
    cbStyle->addItems({QStringLiteral("Solid"), QStringLiteral("Clear")});
    // The list type is spelled out because the four pointers have different classes, from which
    // the loop could not deduce one.
    for (QWidget* w : std::initializer_list<QWidget*>{btnPenColour, sePenSize, btnFillColour, cbStyle})
        draw->addWidget(w);
    // Connected after the starting values are in. Setting a value, or adding the first items to an
    // empty box, would otherwise call applyToolSettingsToObjects while the form is still being
    // built.
    connect(sePenSize, &QSpinBox::valueChanged, this, [this] { applyToolSettingsToObjects(); });
    connect(cbStyle, &QComboBox::currentIndexChanged, this, [this] { applyToolSettingsToObjects(); });

    RibbonGroup* objects = tab->addGroup(QStringLiteral("Objects"));
    btnText = makeAction(QStringLiteral("Text"), 1660, true);
    btnRectangle = makeAction(QStringLiteral("Rectangle"), 1661, true);
    btnEllipse = makeAction(QStringLiteral("Ellipse"), 1662, true);
    btnLine = makeAction(QStringLiteral("Line"), 1663, true);
    btnArrow = makeAction(QStringLiteral("Arrow"), 1664, true);
    btnSelectObject = makeAction(QStringLiteral("Select Object"), 1665, true);
    m_objectTools = new QActionGroup(this);
    m_objectTools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {btnText, btnRectangle, btnEllipse, btnLine, btnArrow, btnSelectObject}) {
        m_objectTools->addAction(a);
        objects->addSmallButton(a);
        // The handler is given both the action and its new state, because a click may lift the
        // tool as well as press it.
        connect(a, &QAction::triggered, this, [this, a](bool down) { objectToolToggled(a, down); });
    }
    aPasteObject = makeAction(QStringLiteral("Paste Object"), 1666);
    aImage = makeAction(QStringLiteral("Image"), 1667);
    aDeleteObject = makeAction(QStringLiteral("Delete"), 1668);
    aMergeObjects = makeAction(QStringLiteral("Merge Objects"), 1669);
    for (QAction* a : {aPasteObject, aImage, aDeleteObject, aMergeObjects})
        objects->addSmallButton(a);
    connect(aPasteObject, &QAction::triggered, this, &TPaintForm::pasteObject);
    connect(aImage, &QAction::triggered, this, &TPaintForm::loadImageObject);
    connect(aDeleteObject, &QAction::triggered, this, &TPaintForm::deleteObjects);
    connect(aMergeObjects, &QAction::triggered, this, &TPaintForm::mergeObjects);

    RibbonGroup* select = tab->addGroup(QStringLiteral("Select"));
    btnSelClear = makeAction(QStringLiteral("Clear"), 1670, true);
    btnSelRectangle = makeAction(QStringLiteral("Rectangle"), 1671, true);
    btnSelPolygon = makeAction(QStringLiteral("Polygon"), 1672, true);
    btnSelWand = makeAction(QStringLiteral("Wand"), 1673, true);
    m_selectTools = new QActionGroup(this);
    m_selectTools->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* a : {btnSelClear, btnSelRectangle, btnSelPolygon, btnSelWand}) {
        m_selectTools->addAction(a);
        select->addSmallButton(a);
        connect(a, &QAction::triggered, this, [this, a](bool down) { selectToolToggled(a, down); });
    }

    RibbonGroup* size = tab->addGroup(QStringLiteral("Size"));
    aActualSize = makeAction(QStringLiteral("Actual Size"), 1674);
    aFit = makeAction(QStringLiteral("Fit"), 1675, true);
    aCrop = makeAction(QStringLiteral("Crop"), 1677);
    aResize = makeAction(QStringLiteral("Resize"), 1678);
    tbZoom = new QSlider(Qt::Horizontal, this);
    // The slider counts in per cent, from a tenth of the actual size to five times it.
    tbZoom->setRange(10, 500);
    tbZoom->setValue(100);
    tbZoom->setTickInterval(125);
    tbZoom->setTickPosition(QSlider::TicksBelow);
    tbZoom->setFixedWidth(120);
    tbZoom->setToolTip(QStringLiteral("Zoom"));
    for (QAction* a : {aActualSize, aFit})
        size->addSmallButton(a);
    size->addWidget(tbZoom);
    for (QAction* a : {aCrop, aResize})
        size->addSmallButton(a);
    connect(aActualSize, &QAction::triggered, this, &TPaintForm::actualSize);
    // Unlike the tools, Fit listens to toggled, so fitToggled also runs when code checks or
    // unchecks the action.
    connect(aFit, &QAction::toggled, this, &TPaintForm::fitToggled);
    // Connected after the range and the value of 100 are set, so building the slider does not call
    // zoomChanged.
    connect(tbZoom, &QSlider::valueChanged, this, &TPaintForm::zoomChanged);
    connect(aCrop, &QAction::triggered, this, &TPaintForm::crop);
    connect(aResize, &QAction::triggered, this, &TPaintForm::resizePicture);

    RibbonGroup* transform = tab->addGroup(QStringLiteral("Transform Image"));
    aColour = makeAction(QStringLiteral("Colour"), 1679);
    aRotate = makeAction(QStringLiteral("Rotate"), 1680);
    aTurn = makeAction(QStringLiteral("Turn"), 1681);
    aFlipVertical = makeAction(QStringLiteral("Flip"), 1682);
    // Both flip buttons bear the same caption, and the tool tips tell them apart.
    aFlipVertical->setToolTip(QStringLiteral("Flip vertical"));
    aFlipHorizontal = makeAction(QStringLiteral("Flip"), 1683);
    aFlipHorizontal->setToolTip(QStringLiteral("Flip horizontal"));
    for (QAction* a : {aColour, aRotate, aTurn, aFlipVertical, aFlipHorizontal})
        transform->addSmallButton(a);
    connect(aColour, &QAction::triggered, this, &TPaintForm::colour);
    connect(aRotate, &QAction::triggered, this, &TPaintForm::rotate);
    connect(aTurn, &QAction::triggered, this, &TPaintForm::turn);
    connect(aFlipVertical, &QAction::triggered, this, [this] { flip(Qt::Vertical); });
    connect(aFlipHorizontal, &QAction::triggered, this, [this] { flip(Qt::Horizontal); });

    RibbonGroup* files = tab->addGroup(QStringLiteral("Files"));
    aSave = makeAction(QStringLiteral("Save"), 1684);
    aSaveAs = makeAction(QStringLiteral("Save As"), 1685);
    files->addLargeButton(aSave);
    files->addLargeButton(aSaveAs);
    // Save writes no file here; it closes with mrOk and so tells the caller to keep the picture.
    connect(aSave, &QAction::triggered, this, [this] { done(mrOk); });
    connect(aSaveAs, &QAction::triggered, this, &TPaintForm::saveAs);

    aHelp = makeAction(QStringLiteral("Help"), HelpContextPaint);
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContextPaint); });
    ribbon->addQuickAccessButton(aHelp);
}

// Builds the floating bar for the font, size, colour, style and alignment of text. Its controls
// report to applyTextBar, apart from the colour button, which goes through chooseColour like the
// pen and fill buttons.
void TPaintForm::buildTextBar()
{
    TextAnnotation = new QFrame(this);
    TextAnnotation->setObjectName(QStringLiteral("TextAnnotation"));
    TextAnnotation->setFrameShape(QFrame::StyledPanel);
    TextAnnotation->setAutoFillBackground(true);
    cbFont = new QFontComboBox(TextAnnotation);
    cbFont->setCurrentFont(QFont(QStringLiteral("Arial")));
    cbFont->setMaximumWidth(110);
    cbFontSize = new QComboBox(TextAnnotation);
    QStringList sizes;
    // Single steps from 6 to 72, then the larger sizes in wider steps.
    for (int s = 6; s <= 72; ++s)
        sizes << QString::number(s);
    sizes << QStringLiteral("84") << QStringLiteral("96") << QStringLiteral("108") << QStringLiteral("120")
          << QStringLiteral("180") << QStringLiteral("240");
    cbFontSize->addItems(sizes);
    cbFontSize->setCurrentText(QStringLiteral("50"));
    btnFontColour = makeColourButton(QString(), Qt::white);
    // makeColourButton makes the form the parent; moving the button into the bar lets it show and
    // hide with the bar.
    btnFontColour->setParent(TextAnnotation);
    btnFontColour->setToolTip(QStringLiteral("Font Colour"));
    auto* l = new QHBoxLayout(TextAnnotation);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(1);
    l->addWidget(cbFont);
    l->addWidget(cbFontSize);
    l->addWidget(btnFontColour);
    // Makes a checkable action with its button and adds it to the bar, so the order of the calls
    // below is the order on screen. The local layout is captured by reference, which holds because
    // the helper runs only inside this function; the lasting connection captures just the form.
    auto toggle = [&](const QString& caption, const QString& tip) {
        auto* a = new QAction(caption, TextAnnotation);
        a->setToolTip(tip);
        a->setCheckable(true);
        auto* b = new QToolButton(TextAnnotation);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        l->addWidget(b);
        connect(a, &QAction::toggled, this, [this] { applyTextBar(); });
        return a;
    };
    aBold = toggle(QStringLiteral("B"), QStringLiteral("Bold"));
    aItalic = toggle(QStringLiteral("I"), QStringLiteral("Italic"));
    aUnderline = toggle(QStringLiteral("U"), QStringLiteral("Underline"));
    // Left on the default exclusive policy, unlike the tool groups: once one alignment is checked,
    // clicking it again does not lift it, so there is one in force.
    m_alignments = new QActionGroup(this);
    aAlignLeft = toggle(QStringLiteral("L"), QStringLiteral("Align Left"));
    aAlignRight = toggle(QStringLiteral("R"), QStringLiteral("Align Right"));
    aAlignCentre = toggle(QStringLiteral("C"), QStringLiteral("Align Centre"));
    aAlignJustify = toggle(QStringLiteral("J"), QStringLiteral("Align Justify"));
    for (QAction* a : {aAlignLeft, aAlignRight, aAlignCentre, aAlignJustify})
        m_alignments->addAction(a);
    // The action is already connected, so this calls applyTextBar at once. It therefore has to
    // come after the font, size, colour and style controls have been created.
    aAlignLeft->setChecked(true);
    // Connected last, so that the starting font and size set above do not call applyTextBar.
    connect(cbFont, &QFontComboBox::currentFontChanged, this, [this] { applyTextBar(); });
    connect(cbFontSize, &QComboBox::currentTextChanged, this, [this] { applyTextBar(); });
    TextAnnotation->hide();
}

// Puts the file's picture into the document, or a blank white one when there is no file name or
// the file cannot be read. The document so has a picture in each case, and FilePath is set only
// after a successful read.
void TPaintForm::loadPicture()
{
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);
    Doc.SetPicture(blank);
    if (!FileName.isEmpty()) {
        imaging::ImageRead r = imaging::ReadImageFile(FileName);
        if (!r.ok()) {
            ShowMessageDlg(this, r.error, mtError, {mbOK});
        } else {
            QImage pic = r.image;
            if (pic.hasAlphaChannel()) {
                // The bottom-left pixel's colour is the picture's transparent colour.
                pic = pic.convertToFormat(QImage::Format_ARGB32);
                // The key is copied before the loop, which overwrites pixels including this one.
                // It is compared with its alpha: if the corner is opaque white, every opaque white
                // pixel in the picture becomes fully transparent, while a half-transparent white
                // one stays. Row 0 is the top, so the last row is the bottom.
                const QRgb key = pic.pixel(0, pic.height() - 1);
                for (int y = 0; y < pic.height(); ++y) {
                    // The cast to QRgb is valid because ARGB32 stores one 32-bit value per pixel.
                    QRgb* p = reinterpret_cast<QRgb*>(pic.scanLine(y));
                    for (int x = 0; x < pic.width(); ++x)
                        if (p[x] == key)
                            p[x] = 0;
                }
            } else if (pic.format() != QImage::Format_RGB32) {
                // A picture without alpha is brought to RGB32, the format of the blank one, so the
                // document starts with either ARGB32 or RGB32 whatever the file held.
                pic = pic.convertToFormat(QImage::Format_RGB32);
            }
            Doc.SetPicture(pic);
            FilePath = FileName;
        }
    }
    Doc.ClearUndo();
    Doc.SetModified(false);
    ImageEnView2->setPicture(Doc.Picture());
    // The slider takes up the view's zoom under DoingFit, as in the ZoomChanged handler.
    DoingFit = true;
    tbZoom->setValue(int(std::lround(ImageEnView1->Zoom())));
    DoingFit = false;
    ImageEnView1->Refresh();
}

void TPaintForm::showEvent(QShowEvent* e)
{
    // The base class goes first; the positions below use the form's width and the ribbon's height
    // as they are at showing. At a width of 1000 the navigator, 180 wide, starts at 1000 - 180 - 9
    // = 811.
    QDialog::showEvent(e);
    // The floating bars sit over the picture's corners.
    Navigator->move(width() - Navigator->width() - 9, ribbon->height() + 26);
    // The bar is at least 261 pixels wide and grows when its controls ask for more.
    TextAnnotation->setGeometry(6, ribbon->height() + 2, std::max(261, TextAnnotation->sizeHint().width()), 42);
    UpdateStatusBar();
    ImageEnView1->viewport()->unsetCursor();
    // Must be set before updateActions, which would otherwise find the form not started and leave
    // copy, undo, save and the like disabled.
    Started = true;
    updateActions();
}

void TPaintForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The constructor sizes the form before buildRibbon creates aFit, hence the null test. While
    // Fit is down the zoom depends on the window's size and is worked out again.
    if (aFit && aFit->isChecked()) {
        refit();
        UpdateStatusBar();
    }
}

// Ends a text edit still in progress while the view and the document are there to take it. Results
// other than mrOk become mrCancel, so the caller has two outcomes to deal with.
void TPaintForm::done(int result)
{
    ImageEnView1->EndTextEdit();
    QDialog::done(result == mrOk ? mrOk : mrCancel);
}

QColor TPaintForm::PenColor() const
{
    return btnPenColour->property("colour").value<QColor>();
}

QColor TPaintForm::FillColor() const
{
    return btnFillColour->property("colour").value<QColor>();
}

// Stores the colour on the button, redraws its swatch and then applies the tool settings to the
// objects. That call comes last, when PenColor already returns the new colour.
void TPaintForm::SetPenColor(const QColor& c)
{
    btnPenColour->setProperty("colour", c);
    btnPenColour->setIcon(swatch(c));
    applyToolSettingsToObjects();
}

void TPaintForm::SetFillColor(const QColor& c)
{
    btnFillColour->setProperty("colour", c);
    btnFillColour->setIcon(swatch(c));
    applyToolSettingsToObjects();
}

void TPaintForm::UpdateStatusBar()
{
    const QImage& pic = Doc.Picture();
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    // An RGB32 picture is reported as 24 bit, because its fourth byte carries no alpha; one with
    // an alpha channel gives 4 x 8 = 32.
    const int samples = pic.hasAlphaChannel() ? 4 : 3;
    StatusPanels[0]->setText(QStringLiteral("%1 x %2").arg(pic.width()).arg(pic.height()));
    StatusPanels[1]->setText(QStringLiteral("%1 bit").arg(samples * 8));
    // The British locale groups the digits, so 12345 colours read as 12,345. The count is taken
    // afresh at each update.
    StatusPanels[2]->setText(QStringLiteral("Colours: %1").arg(uk.toString(imaging::CountColours(pic))));
    StatusPanels[3]->setText(QStringLiteral("Zoom: %1%").arg(ImageEnView1->Zoom(), 0, 'f', 1));
    StatusPanels[4]->setText(QStringLiteral("Undo Count: %1").arg(Doc.UndoCount()));
    StatusPanels[5]->setText(QStringLiteral("Undo Limit: %1").arg(TPaintDocument::UndoLimit));
    // The text is emptied when the document is unmodified, so the word goes away again after a
    // save or undo resets the flag.
    StatusPanels[6]->setText(Doc.Modified() ? QStringLiteral("Modified") : QString());
}

// Sets the enabled state of the actions from the document, the clipboard and Started. The three
// flags build on one another: a selection counts only with a picture, and a picture only once the
// form has been shown. Call it after a change to the picture, the selection, the objects or the
// steps.
void TPaintForm::updateActions()
{
    const bool ok = Started;
    const bool pic = ok && Doc.HasPicture();
    const bool sel = pic && Doc.HasSelection();
    aCopy->setEnabled(sel);
    aCut->setEnabled(sel);
    // Paste needs a selection to stretch the picture into, as PasteIntoSelection refuses without
    // one. Paste Object below makes a floating object and needs no selection.
    aPaste->setEnabled(sel && clipboardHasImage());
    aCrop->setEnabled(sel);
    aUndo->setEnabled(ok && Doc.UndoCount() > 0);
    aRedo->setEnabled(ok && Doc.RedoCount() > 0);
    for (QAction* a : {btnSelClear, btnSelRectangle, btnSelPolygon, btnSelWand})
        a->setEnabled(pic);
    aPasteObject->setEnabled(ok && clipboardHasImage());
    aImage->setEnabled(pic);
    aDeleteObject->setEnabled(ok && Doc.SelectedCount() > 0);
    aMergeObjects->setEnabled(pic && !Doc.Objects().isEmpty());
    const bool transform = transformEnabled();
    for (QAction* a : {aColour, aRotate, aTurn, aFlipVertical, aFlipHorizontal})
        a->setEnabled(transform);
    aResize->setEnabled(pic);
    // Save waits for a change, while Save As is open for an untouched picture too.
    aSave->setEnabled(ok && Doc.Modified());
    aSaveAs->setEnabled(pic);
}

} // namespace hlm
