// The photo editor's handlers: tools, selections, objects, transforms, zoom
// and files.
#include "PaintFrm.h"

#include "ColourEdit.h"
#include "DialogRunner.h"
#include "FileChooser.h"
#include "HWMisc.h"
#include "ImageFile.h"
#include "PaintView.h"
#include "PictureView.h"
#include "ReSampleFrm.h"
#include "Rotate.h"
#include "Transform.h"
#include "WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFrame>
#include <QMimeData>
#include <QPainter>
#include <QTextCharFormat>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

namespace hlm {

namespace {

// The pointer of each pixel tool, drawn here: a dropper, a crayon, a bucket.
QCursor toolCursor(TPaintMode mode)
{
    QPixmap pm(24, 24);
    // A new pixmap has undefined content, so it must be cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    if (mode == pmPick) {
        p.drawLine(1, 23, 12, 12);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(17, 7), 5, 5);
        // The hot spot lies at the lower left tip of the dropper, the point the user aims with.
        return QCursor(pm, 1, 22);
    }
    if (mode == pmDraw) {
        p.setBrush(QColor(255, 200, 0));
        p.drawPolygon(QPolygonF({QPointF(1, 23), QPointF(4, 14), QPointF(18, 1), QPointF(23, 6), QPointF(10, 20)}));
        return QCursor(pm, 1, 22);
    }
    // Whatever mode is neither pick nor draw gets the bucket. Its hot spot is on the falling drop,
    // not on the bucket itself.
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(6, 8), QPointF(16, 2), QPointF(22, 12), QPointF(12, 18)}));
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(3, 20), 2.5, 2.5);
    return QCursor(pm, 3, 21);
}

} // namespace

bool TPaintForm::clipboardHasImage() const
{
    // A clipboard that cannot be read counts as empty.
    const QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* md = cb ? cb->mimeData() : nullptr;
    return md && md->hasImage();
}

// Also ends the editing of a text object, so a caller that wants editing to go on must raise the
// buttons itself, as objectPlaced does.
void TPaintForm::releaseObjectButtons()
{
    for (QAction* a : m_objectTools->actions())
        a->setChecked(false);
    ImageEnView1->EndTextEdit();
}

// Raises the buttons and resets the pointer but leaves the view's mode alone; the caller sets the
// mode that follows.
void TPaintForm::releasePixelTools()
{
    for (QAction* a : m_pixelTools->actions())
        a->setChecked(false);
    ImageEnView1->viewport()->unsetCursor();
}

// Touches just the buttons; the selection in the document stays until Doc.ClearSelection is
// called.
void TPaintForm::releaseSelectButtons()
{
    for (QAction* a : m_selectTools->actions())
        a->setChecked(false);
}

// Starts from a neutral state, with object tools released and no mode, and then sets up the view
// for the pressed tool. The view keeps its own copies of the colours and the pen size, so they are
// handed over before the mode is set.
void TPaintForm::pixelToolToggled(QAction* tool, bool down)
{
    releaseObjectButtons();
    ImageEnView1->SetMode(pmNone);
    // The dropper changes both colours as the pointer moves, so the present ones are kept for
    // colourPicked to restore the one that was not chosen.
    if (tool == btnPickColour && down) {
        OldBrushColor = FillColor();
        OldPenColor = PenColor();
        btnSelClear->setChecked(true);
    }
    // A released tool needs no more than its pointer removed, as the mode was already reset above.
    if (!down) {
        ImageEnView1->viewport()->unsetCursor();
        return;
    }
    releaseSelectButtons();
    // Comes after releaseSelectButtons, which unchecks the buttons of the selection group.
    if (tool == btnPickColour)
        btnSelClear->setChecked(true);
    const TPaintMode mode = tool == btnDraw ? pmDraw : tool == btnFill ? pmFill : pmPick;
    ImageEnView1->PenColor = PenColor();
    ImageEnView1->PenSize = sePenSize->value();
    ImageEnView1->FillColor = FillColor();
    ImageEnView1->SetMode(mode);
    ImageEnView1->viewport()->setCursor(toolCursor(mode));
}

// While the dropper is down, both colours follow the pointer as a preview; colourPicked then
// settles which one is kept.
void TPaintForm::pointerColour(const QColor& c)
{
    if (!btnPickColour->isChecked())
        return;
    SetPenColor(c);
    SetFillColor(c);
}

// The left button picks the pen colour, another button the fill colour, and the other of the two
// goes back to its value from before the dropper. With a black pen and white fill, a left click on
// red gives a red pen and white fill, a right click a black pen and red fill.
void TPaintForm::colourPicked(const QColor& c, Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        SetPenColor(c);
        SetFillColor(OldBrushColor);
    } else {
        SetFillColor(c);
        SetPenColor(OldPenColor);
    }
    // Goes on to the drawing tool. The handler is called directly, after both colours are final,
    // because it copies them into the view.
    btnPickColour->setChecked(false);
    btnDraw->setChecked(true);
    pixelToolToggled(btnDraw, true);
}

void TPaintForm::chooseColour(QToolButton* button)
{
    const QColor chosen = ChooseColour(this, button->property("colour").value<QColor>());
    // An invalid colour means that nothing was chosen, so the button keeps its old one.
    if (!chosen.isValid())
        return;
    if (button == btnPenColour)
        SetPenColor(chosen);
    else if (button == btnFillColour)
        SetFillColor(chosen);
    else {
        // A button other than pen or fill sets the text colour. The colour is held in the button's
        // property, where applyTextBar reads it, so it must be set before that call.
        button->setProperty("colour", chosen);
        QPixmap pm(16, 16);
        pm.fill(chosen);
        button->setIcon(QIcon(pm));
        applyTextBar();
    }
}

// Gives the current pen, fill and style to the view and to the selected objects, so a change in
// the tool bar shows on them at once. It may be called before the view exists and then does
// nothing.
void TPaintForm::applyToolSettingsToObjects()
{
    if (!ImageEnView1)
        return;
    ImageEnView1->PenColor = PenColor();
    ImageEnView1->PenSize = sePenSize->value();
    ImageEnView1->FillColor = FillColor();
    bool any = false;
    for (TPaintObject& o : Doc.Objects()) {
        if (!o.selected)
            continue;
        o.penColor = PenColor();
        o.fillColor = FillColor();
        // The first entry of the style list means a solid shape.
        o.solid = cbStyle->currentIndex() == 0;
        o.penWidth = sePenSize->value();
        any = true;
    }
    // Redraws only when at least one object was selected and so changed.
    if (any)
        ImageEnView1->Refresh();
}

// Clearing is an action and not a lasting tool, so it is handled first and regardless of down. The
// other selection tools release the object and pixel tools before setting their mode, which keeps
// one tool in charge of the mouse.
void TPaintForm::selectToolToggled(QAction* tool, bool down)
{
    if (tool == btnSelClear) {
        Doc.ClearSelection();
        ImageEnView1->SetMode(pmNone);
        ImageEnView1->Refresh();
        updateActions();
        return;
    }
    releaseObjectButtons();
    releasePixelTools();
    if (!down) {
        ImageEnView1->SetMode(pmNone);
        return;
    }
    // A tool that is neither rectangle nor polygon is taken as the wand.
    ImageEnView1->SetMode(tool == btnSelRectangle ? pmSelectRect : tool == btnSelPolygon ? pmSelectPolygon : pmSelectWand);
    ImageEnView1->viewport()->setCursor(Qt::CrossCursor);
}

// Resets the template from which the next object is made. Picture and HTML are cleared so that it
// inherits no content from an earlier one; the kind is left for objectToolToggled to set.
void TPaintForm::prepareNextObject()
{
    TPaintObject& o = ImageEnView1->NextObject;
    o.penColor = PenColor();
    o.penWidth = sePenSize->value();
    o.fillColor = FillColor();
    o.endShape = QSizeF(10, 20);
    o.solid = cbStyle->currentIndex() == 0;
    o.picture = QImage();
    o.html.clear();
}

// Releases the other tools, drops the selection and ends text editing before the new tool takes
// effect, whether the button went down or up. A drawing tool then fills in NextObject, and setting
// pmPlaceObject comes last, when that template is complete.
void TPaintForm::objectToolToggled(QAction* tool, bool down)
{
    releasePixelTools();
    releaseSelectButtons();
    Doc.ClearSelection();
    ImageEnView1->EndTextEdit();
    ImageEnView1->SetMode(pmNone);
    prepareNextObject();
    ImageEnView1->Refresh();
    if (!down) {
        updateActions();
        return;
    }
    TPaintObject& o = ImageEnView1->NextObject;
    // Choosing objects needs no template, so this tool leaves before a kind is set.
    if (tool == btnSelectObject) {
        ImageEnView1->viewport()->setCursor(Qt::ArrowCursor);
        ImageEnView1->SetMode(pmSelectObject);
        updateActions();
        return;
    }
    const QList<QPair<QAction*, TPaintObject::Kind>> kinds{{btnLine, TPaintObject::Line},
                                                           {btnArrow, TPaintObject::Arrow},
                                                           {btnRectangle, TPaintObject::Box},
                                                           {btnEllipse, TPaintObject::Ellipse},
                                                           {btnText, TPaintObject::Text}};
    for (const auto& [action, kind] : kinds)
        if (action == tool)
            o.kind = kind;
    // An arrow gets a larger end than the 10 by 20 set by prepareNextObject.
    if (o.kind == TPaintObject::Arrow)
        o.endShape = QSizeF(40, 50);
    if (o.kind == TPaintObject::Text) {
        o.fontColor = btnFontColour->property("colour").value<QColor>();
        o.font = cbFont->currentFont();
        // A size that is not above 0 falls back to 50 points: "24" gives 24, while "0" gives 50.
        const int size = WholeNumber(cbFontSize->currentText());
        o.font.setPointSize(size > 0 ? size : 50);
    }
    ImageEnView1->viewport()->setCursor(o.kind == TPaintObject::Text ? Qt::IBeamCursor : Qt::CrossCursor);
    ImageEnView1->SetMode(pmPlaceObject);
    updateActions();
}

// A drawing tool places one object per press; afterwards the form changes to selecting.
void TPaintForm::objectPlaced()
{
    // The buttons go up without ending a text object's editing, which has just begun.
    for (QAction* a : m_objectTools->actions())
        a->setChecked(false);
    btnSelectObject->setChecked(true);
    ImageEnView1->SetMode(pmSelectObject);
    ImageEnView1->viewport()->setCursor(Qt::ArrowCursor);
    UpdateStatusBar();
    updateActions();
}

// Text editing ends first, because the undo may change or remove the object being edited. When
// there is nothing to undo, the views are left as they are.
void TPaintForm::undo()
{
    ImageEnView1->EndTextEdit();
    if (Doc.Undo())
        afterUndoRedo();
}

void TPaintForm::redo()
{
    ImageEnView1->EndTextEdit();
    if (Doc.Redo())
        afterUndoRedo();
}

// An undone step may have changed the picture's size, so the zoom is fitted again before both
// views are refreshed.
void TPaintForm::afterUndoRedo()
{
    if (aFit->isChecked())
        refit();
    ImageEnView1->Refresh();
    ImageEnView2->setPicture(Doc.Picture());
    UpdateStatusBar();
    updateActions();
}

void TPaintForm::copy()
{
    QGuiApplication::clipboard()->setImage(Doc.CopySelection());
    updateActions();
}

// Cutting also changes the picture itself, so unlike copy it needs both views refreshed.
void TPaintForm::cut()
{
    QGuiApplication::clipboard()->setImage(Doc.CutSelection());
    afterWholeTransform();
}

// Pastes into the pixels of the selection; a refused paste changes nothing and skips the refresh.
// pasteObject instead adds the clipboard's picture as a separate object.
void TPaintForm::paste()
{
    if (Doc.PasteIntoSelection(QGuiApplication::clipboard()->image()))
        afterWholeTransform();
}

void TPaintForm::crop()
{
    releaseObjectButtons();
    if (Doc.Crop()) {
        // The picture has a new size after cropping, so a fitted zoom has to be worked out again.
        if (aFit->isChecked())
            refit();
        afterWholeTransform();
    }
}

void TPaintForm::pasteObject()
{
    addPictureObject(QGuiApplication::clipboard()->image());
}

// Shared by the clipboard and the file path. The object starts at the top left corner in the
// picture's own size, and the form changes to object selection so that it can be moved next. A
// null picture, such as from a clipboard without an image, is ignored.
void TPaintForm::addPictureObject(const QImage& picture)
{
    if (picture.isNull())
        return;
    releasePixelTools();
    releaseSelectButtons();
    Doc.ClearSelection();
    TPaintObject o;
    o.kind = TPaintObject::Picture;
    o.picture = picture;
    o.rect = QRectF(QPointF(0, 0), QSizeF(picture.size()));
    Doc.AddObject(o);
    btnSelectObject->setChecked(true);
    ImageEnView1->SetMode(pmSelectObject);
    ImageEnView1->Refresh();
    UpdateStatusBar();
    updateActions();
}

void TPaintForm::loadImageObject()
{
    const QString path = ChooseOpenFileName(this, QStringLiteral("Open Picture"), QString(),
                                            QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    const imaging::ImageRead r = imaging::ReadImageFile(path);
    // A file that cannot be read is reported with the reader's own message, and no object is
    // added.
    if (!r.ok()) {
        ShowMessageDlg(this, r.error, mtError, {mbOK});
        return;
    }
    addPictureObject(r.image);
}

void TPaintForm::deleteObjects()
{
    // The text editor is closed before its object may be deleted.
    ImageEnView1->EndTextEdit();
    Doc.DeleteSelected();
    ImageEnView1->Refresh();
    UpdateStatusBar();
    updateActions();
}

void TPaintForm::mergeObjects()
{
    // Ends text editing and object handling before the objects are merged, so no tool goes on
    // working on them.
    releaseObjectButtons();
    ImageEnView1->SetMode(pmNone);
    Doc.MergeObjects();
    afterWholeTransform();
}

// Looks at the first selected object alone. A negative index means that nothing is selected and
// must be ruled out before the list is read.
bool TPaintForm::objectHoldsPicture() const
{
    const int i = Doc.FirstSelected();
    return i >= 0 && Doc.Objects()[i].kind == TPaintObject::Picture && !Doc.Objects()[i].picture.isNull();
}

// The transforms work on the selected object's picture, or on the whole picture when nothing is
// selected. A selected line or text has no picture to transform, so they are disabled. flip relies
// on this and does not check the object's picture again.
bool TPaintForm::transformEnabled() const
{
    if (!Started || !Doc.HasPicture())
        return false;
    return Doc.SelectedCount() == 0 || objectHoldsPicture();
}

void TPaintForm::flip(Qt::Orientation direction)
{
    TWaitCursor wait;
    // A change to an object leaves the base picture as it is, so the second view is not updated
    // here.
    if (Doc.SelectedCount() > 0) {
        const int i = Doc.FirstSelected();
        Doc.TransformObjectPicture(i, imaging::Flip(Doc.Objects()[i].picture, direction));
        ImageEnView1->Refresh();
        updateActions();
        return;
    }
    Doc.Flip(direction);
    afterWholeTransform();
}

void TPaintForm::turn()
{
    TWaitCursor wait;
    if (Doc.SelectedCount() > 0) {
        Doc.TurnObject(Doc.FirstSelected());
        ImageEnView1->Refresh();
        updateActions();
        return;
    }
    Doc.Turn();
    // Fits the zoom again before the views are refreshed; refit does nothing unless Fit is on.
    refit();
    afterWholeTransform();
}

// Shows a dialog with a reduced copy and then applies the chosen angle to the full-size source,
// either the selected object's picture or the whole one. Releasing the object buttons does not
// clear the selection, so the object can still be found afterwards.
void TPaintForm::rotate()
{
    releaseObjectButtons();
    const int i = Doc.FirstSelected();
    const bool object = Doc.SelectedCount() > 0 && i >= 0;
    const QImage& source = object ? Doc.Objects()[i].picture : Doc.Picture();
    if (source.isNull())
        return;
    // The preview works on a copy no wider than the view.
    const int w = object ? int(Doc.Objects()[i].rect.width()) : ImageEnView1->viewport()->width();
    QSize preview = source.size();
    // The height limit is the source's own, so the width alone decides the scale: a 4000 x 3000
    // picture in a view 800 wide is fitted to a box of 800 x 3000. A smaller picture keeps its
    // size.
    if (w > 0 && preview.width() > w)
        preview = imaging::FitSize(source.size(), QSize(w, source.height()));
    TRotateForm dlg(this);
    dlg.SetPicture(imaging::Resample(source, preview.width(), preview.height(), imaging::ResampleFilter::None));
    if (RunModal(dlg) != mrOk)
        return;
    TWaitCursor wait;
    if (object) {
        // The corners that turning opens up are transparent on an object, so the picture below
        // shows through.
        Doc.TransformObjectPicture(i, imaging::Rotate(source, dlg.Angle(), Qt::transparent, true));
        ImageEnView1->Refresh();
        updateActions();
        return;
    }
    // Turning the whole picture can fail; then the message is shown and the views are not
    // refreshed.
    if (!Doc.Rotate(dlg.Angle())) {
        ShowMessageDlg(this, QStringLiteral("There is not enough memory to rotate the picture."), mtError, {mbOK});
        return;
    }
    if (aFit->isChecked())
        refit();
    afterWholeTransform();
}

// Works on the selected object's picture or on the whole one, chosen as in rotate. The dialog
// delivers the finished result, which replaces the source once OK is pressed.
void TPaintForm::colour()
{
    const int i = Doc.FirstSelected();
    const bool object = Doc.SelectedCount() > 0 && i >= 0;
    const QImage source = object ? Doc.Objects()[i].picture : Doc.Picture();
    if (source.isNull())
        return;
    TfPreviews dlg(this, source, peAll, m_previewParams);
    if (RunModal(dlg) != mrOk)
        return;
    TWaitCursor wait;
    const QImage result = dlg.Result();
    if (object) {
        Doc.TransformObjectPicture(i, result);
        ImageEnView1->Refresh();
        updateActions();
        return;
    }
    Doc.Replace(result);
    afterWholeTransform();
}

// Resizes the whole picture even when an object is selected. A width or height of 0 or less ends
// without a message, while a size that Doc.Resize refuses is explained to the user.
void TPaintForm::resizePicture()
{
    releaseObjectButtons();
    TReSampleForm dlg(this, Doc.Picture().width(), Doc.Picture().height());
    if (RunModal(dlg) != mrOk)
        return;
    const int w = dlg.NewWidth(), h = dlg.NewHeight();
    if (w <= 0 || h <= 0)
        return;
    bool done = false;
    {
        // The inner block ends the wait cursor before a message box can appear.
        TWaitCursor wait;
        done = Doc.Resize(w, h, dlg.Filter());
    }
    if (!done) {
        ShowMessageDlg(this,
                       QStringLiteral("The picture cannot be made %1 x %2 pixels: pictures may have up to %3 megapixels.")
                           .arg(w)
                           .arg(h)
                           .arg(imaging::MaxPicturePixels / 1'000'000),
                       mtError, {mbOK});
        return;
    }
    if (aFit->isChecked())
        refit();
    afterWholeTransform();
}

// The common ending for changes to the base picture: both views, the status bar and the actions
// are brought up to date. The zoom is not touched, so callers that change the picture's size refit
// first.
void TPaintForm::afterWholeTransform()
{
    ImageEnView1->Refresh();
    ImageEnView2->setPicture(Doc.Picture());
    UpdateStatusBar();
    updateActions();
}

// A zoom chosen by hand switches Fit off. Changes that refit makes to the slider arrive here as
// well and are ignored through DoingFit.
void TPaintForm::zoomChanged(int value)
{
    if (DoingFit)
        return;
    aFit->setChecked(false);
    ImageEnView1->SetZoom(value);
    UpdateStatusBar();
}

void TPaintForm::actualSize()
{
    // With Fit off, a later refit leaves the zoom at 100.
    aFit->setChecked(false);
    ImageEnView1->SetZoom(100);
    UpdateStatusBar();
}

void TPaintForm::fitToggled(bool down)
{
    if (down) {
        refit();
        UpdateStatusBar();
    }
}

// DoingFit must be on while the slider is set. A fitted zoom of 66.6 puts the slider at 67;
// without the flag, zoomChanged would take that as the user's choice, switch Fit off and change
// the zoom to 67.
void TPaintForm::refit()
{
    if (!aFit->isChecked())
        return;
    DoingFit = true;
    ImageEnView1->Fit();
    tbZoom->setValue(int(std::lround(ImageEnView1->Zoom())));
    DoingFit = false;
}

void TPaintForm::saveAs()
{
    QString path = ChooseSaveFileName(this, QStringLiteral("Save Picture"), QFileInfo(FilePath).fileName(),
                                      QStringLiteral("JPEG (*.jpg *.jpeg);;PNG (*.png);;Bitmap (*.bmp)"),
                                      QStringLiteral("jpg"));
    if (path.isEmpty())
        return;
    const QFileInfo fi(path);
    // Checked beforehand so that a missing folder gets its own clear message.
    if (!fi.absoluteDir().exists()) {
        ShowMessageDlg(this, QStringLiteral("The folder specified does not exist!"), mtError, {mbOK});
        return;
    }
    // A name without a suffix is saved as JPEG: "front" becomes "front.jpg".
    if (fi.suffix().isEmpty())
        path += QStringLiteral(".jpg");
    QString error;
    if (!imaging::WriteImageFile(Doc.Picture(), path, &error)) {
        ShowMessageDlg(this, error, mtError, {mbOK});
        return;
    }
    // Changes only after a successful write, so a failed save keeps the earlier path, whose name
    // the next dialog proposes.
    FilePath = path;
}

// Connects the current text editor to the bar, then applies the bar's settings so that new typing
// starts with them.
void TPaintForm::textEditStarted()
{
    TextAnnotation->show();
    TextAnnotation->raise();
    if (QTextEdit* ed = ImageEnView1->TextEditor()) {
        connect(ed, &QTextEdit::cursorPositionChanged, this, &TPaintForm::syncTextBar);
        connect(ed, &QTextEdit::textChanged, this, &TPaintForm::syncTextBar);
        applyTextBar();
    }
}

void TPaintForm::textEditEnded()
{
    TextAnnotation->hide();
    updateActions();
}

// Copies the format at the text cursor into the bar, the reverse of applyTextBar. Both hold
// Changing while they work, which stops one from answering the changes made by the other.
void TPaintForm::syncTextBar()
{
    QTextEdit* ed = ImageEnView1->TextEditor();
    if (!ed || Changing)
        return;
    Changing = true;
    const QTextCharFormat f = ed->currentCharFormat();
    cbFont->setCurrentFont(QFont(f.font().family()));
    // Qt gives -1 for a font without a point size, and the box then keeps its last value.
    if (f.font().pointSize() > 0)
        cbFontSize->setCurrentText(QString::number(f.font().pointSize()));
    aBold->setChecked(f.font().bold());
    aItalic->setChecked(f.font().italic());
    aUnderline->setChecked(f.font().underline());
    // Text without a colour of its own leaves the button's colour as it was.
    if (f.foreground().style() != Qt::NoBrush) {
        const QColor c = f.foreground().color();
        btnFontColour->setProperty("colour", c);
        QPixmap pm(16, 16);
        pm.fill(c);
        btnFontColour->setIcon(QIcon(pm));
    }
    const Qt::Alignment a = ed->alignment();
    (a & Qt::AlignJustify) == Qt::AlignJustify ? aAlignJustify->setChecked(true)
    : (a & Qt::AlignRight)                     ? aAlignRight->setChecked(true)
    : (a & Qt::AlignHCenter)                   ? aAlignCentre->setChecked(true)
                                               : aAlignLeft->setChecked(true);
    Changing = false;
}

// Writes the bar's settings into the open editor. It may be called without a view or an editor and
// then does nothing.
void TPaintForm::applyTextBar()
{
    QTextEdit* ed = ImageEnView1 ? ImageEnView1->TextEditor() : nullptr;
    if (!ed || Changing)
        return;
    Changing = true;
    QTextCharFormat f;
    f.setFontFamilies({cbFont->currentFont().family()});
    const int size = WholeNumber(cbFontSize->currentText());
    // Without a usable size the format carries none, and merging it leaves the text's present size
    // alone.
    if (size > 0)
        f.setFontPointSize(size);
    f.setFontWeight(aBold->isChecked() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(aItalic->isChecked());
    f.setFontUnderline(aUnderline->isChecked());
    f.setForeground(btnFontColour->property("colour").value<QColor>());
    ed->mergeCurrentCharFormat(f);
    ed->setAlignment(aAlignRight->isChecked()     ? Qt::AlignRight
                     : aAlignCentre->isChecked()  ? Qt::AlignHCenter
                     : aAlignJustify->isChecked() ? Qt::AlignJustify
                                                  : Qt::AlignLeft);
    // The alignment is also kept on the object as a number: 0 left, 1 right, 2 centred, 3
    // justified. A negative index means that no object is being edited.
    const int i = ImageEnView1->EditedObject();
    if (i >= 0)
        Doc.Objects()[i].alignment = aAlignRight->isChecked() ? 1 : aAlignCentre->isChecked() ? 2
                                                                   : aAlignJustify->isChecked() ? 3 : 0;
    Changing = false;
}

} // namespace hlm
