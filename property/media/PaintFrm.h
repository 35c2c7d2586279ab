#pragma once

#include "property/media/PaintDoc.h"
#include "property/media/Previews.h"

#include <QColor>
#include <QDialog>
#include <QString>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QFrame;
class QLabel;
class QSlider;
class QSpinBox;
class QStatusBar;
class QToolButton;

namespace hlm {

class Ribbon;
class TPaintView;
class TPictureView;

// "Hollowmere Paint": the modal editor in which one property picture is
// retouched before it is stored. Pixel drawing, flood fill and colour picking;
// rectangle, polygon and magic-wand selections with copy, cut, paste and crop;
// resizing, free rotation, quarter turns, flips and colour adjustment; and
// annotation objects that float over the picture until merged. Returns OK
// (1) after "Save", Cancel (2) otherwise; the caller reads Picture().
class TPaintForm : public QDialog {
    Q_OBJECT
public:
    TPaintForm(QWidget* owner, const QString& FName);
    ~TPaintForm() override;

    QString FileName;
    QString FilePath;
    bool Started = false;
    bool DoingFit = false;
    bool Changing = false;
    QColor OldBrushColor = QColor(255, 0, 0);
    QColor OldPenColor = QColor(255, 0, 0);
    int startX = 0, startY = 0, lastX = 0, lastY = 0;

    TPaintDocument Doc;
    // The edited picture and its modified mark, read by the caller.
    const QImage& Picture() const { return Doc.Picture(); }
    bool PictureModified() const { return Doc.Modified(); }

    // Widgets and actions, named as the window's controls.
    TPaintView* ImageEnView1 = nullptr;
    QFrame* Navigator = nullptr;
    TPictureView* ImageEnView2 = nullptr;
    QFrame* TextAnnotation = nullptr;
    QFontComboBox* cbFont = nullptr;
    QComboBox* cbFontSize = nullptr;
    QToolButton* btnFontColour = nullptr;
    QAction *aBold = nullptr, *aItalic = nullptr, *aUnderline = nullptr;
    QAction *aAlignLeft = nullptr, *aAlignRight = nullptr, *aAlignCentre = nullptr, *aAlignJustify = nullptr;
    QStatusBar* StatusBar = nullptr;
    QList<QLabel*> StatusPanels;
    Ribbon* ribbon = nullptr;

    QAction *aCopy = nullptr, *aPaste = nullptr, *aCut = nullptr;
    QAction *aUndo = nullptr, *aRedo = nullptr;
    QAction *btnDraw = nullptr, *btnFill = nullptr, *btnPickColour = nullptr;
    QToolButton *btnPenColour = nullptr, *btnFillColour = nullptr;
    QSpinBox* sePenSize = nullptr;
    QComboBox* cbStyle = nullptr;
    QAction *btnText = nullptr, *btnRectangle = nullptr, *btnEllipse = nullptr, *btnLine = nullptr,
            *btnArrow = nullptr, *btnSelectObject = nullptr;
    QAction *aPasteObject = nullptr, *aImage = nullptr, *aDeleteObject = nullptr, *aMergeObjects = nullptr;
    QAction *btnSelClear = nullptr, *btnSelRectangle = nullptr, *btnSelPolygon = nullptr, *btnSelWand = nullptr;
    QAction *aActualSize = nullptr, *aFit = nullptr, *aCrop = nullptr, *aResize = nullptr;
    QSlider* tbZoom = nullptr;
    QAction *aColour = nullptr, *aRotate = nullptr, *aTurn = nullptr, *aFlipVertical = nullptr,
            *aFlipHorizontal = nullptr;
    QAction *aSave = nullptr, *aSaveAs = nullptr, *aHelp = nullptr;

    QColor PenColor() const;
    QColor FillColor() const;
    void SetPenColor(const QColor& c);
    void SetFillColor(const QColor& c);

    void updateActions();
    void UpdateStatusBar();
    // Results other than OK come back as Cancel.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildRibbon();
    void buildTextBar();
    QAction* makeAction(const QString& caption, int help, bool checkable = false);
    QToolButton* makeColourButton(const QString& caption, const QColor& initial);
    void loadPicture();

    // Handlers (PaintFrmTools.cpp).
    void pixelToolToggled(QAction* tool, bool down);
    void objectToolToggled(QAction* tool, bool down);
    void selectToolToggled(QAction* tool, bool down);
    void releaseObjectButtons();
    void releasePixelTools();
    void releaseSelectButtons();
    void prepareNextObject();
    void objectPlaced();
    void applyToolSettingsToObjects();
    void colourPicked(const QColor& c, Qt::MouseButton button);
    void pointerColour(const QColor& c);
    void chooseColour(QToolButton* button);
    void undo();
    void redo();
    void afterUndoRedo();
    void copy();
    void cut();
    void paste();
    void crop();
    void pasteObject();
    void addPictureObject(const QImage& picture);
    void loadImageObject();
    void deleteObjects();
    void mergeObjects();
    bool transformEnabled() const;
    bool objectHoldsPicture() const;
    void flip(Qt::Orientation direction);
    void turn();
    void rotate();
    void colour();
    void resizePicture();
    void zoomChanged(int value);
    void actualSize();
    void fitToggled(bool down);
    void refit();
    void afterWholeTransform();
    void saveAs();
    void textEditStarted();
    void textEditEnded();
    void syncTextBar();
    void applyTextBar();
    bool clipboardHasImage() const;

    TPreviewParams m_previewParams;
    QActionGroup* m_pixelTools = nullptr;
    QActionGroup* m_objectTools = nullptr;
    QActionGroup* m_selectTools = nullptr;
    QActionGroup* m_alignments = nullptr;
    bool m_placing = false;
};

} // namespace hlm
