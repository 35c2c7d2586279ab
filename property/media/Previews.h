#pragma once

#include "platform/imaging/Adjust.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

class QAction;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace hlm {

class Ribbon;
class TPictureView;

// The effects the colour dialog may be asked for.
enum TPreviewEffect { peContrast = 1, peHSV = 2, peHSL = 4, peRGB = 8, peAll = 15 };

// The starting and last-used values of every effect (the imaging component's
// dialog parameters), kept by the caller between uses of the dialog.
struct TPreviewParams {
    int Contrast = 0, Brightness = 0;
    int HSV_H = 0, HSV_S = 0, HSV_V = 0;
    int HSL_H = 0, HSL_S = 0, HSL_L = 0;
    int RGB_R = 0, RGB_G = 0, RGB_B = 0;
};

// "Colour Adjustments": contrast and brightness, hue, saturation and value or
// luminosity, and red, green and blue levels, with the picture before ("Source")
// and after ("Result"). The views work on a copy reduced to the views' size,
// so that a large photograph stays responsive; the operations applied are
// kept, and the full picture goes through them once, on "Save".
class TfPreviews : public QDialog {
    Q_OBJECT
public:
    // Pages, by their tags.
    enum Page { pgContrast = 1, pgHSL = 2, pgRGB = 3, pgHSV = 5 };

    TfPreviews(QWidget* owner, const QImage& picture, int effects, TPreviewParams& params, int initialPage = 0);

    // After OK: the full picture with every applied operation.
    QImage Result() const;
    // The texts of the operations applied, in order.
    QStringList OpList;
    QString CurrentOp;

    TPictureView* ImageEn1 = nullptr; // "Source"
    TPictureView* ImageEn2 = nullptr; // "Result"
    QPushButton* ResultToSourceButton = nullptr;
    QTabWidget* pages = nullptr;
    QAction* aSave = nullptr;
    QAction* aHelp = nullptr;
    Ribbon* ribbon = nullptr;
    QLineEdit *edContrast = nullptr, *edBrightness = nullptr;
    QSlider *tbContrast = nullptr, *tbBrightness = nullptr;
    QLineEdit *edHue = nullptr, *edSaturation = nullptr, *edValue = nullptr;
    QSlider *tbHue = nullptr, *tbSaturation = nullptr, *tbValue = nullptr;
    QLineEdit *edHue2 = nullptr, *EdSaturation2 = nullptr, *edLuminosity = nullptr;
    QSlider *tbHue2 = nullptr, *tbSaturation2 = nullptr, *tbLuminosity = nullptr;
    QLineEdit *edRed = nullptr, *edGreen = nullptr, *edBlue = nullptr;
    QSlider *tbRed = nullptr, *tbGreen = nullptr, *tbBlue = nullptr;

    // The tag of the page shown.
    int CurrentPage() const;
    // The operation of the current page with the current values.
    imaging::ColourAdjustment CurrentAdjustment() const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct PageControls {
        int tag = 0;
        QList<QLineEdit*> edits;
        QList<QSlider*> bars;
        bool loaded = false;
        QWidget* page = nullptr;
    };
    QWidget* makePage(int tag, const QStringList& captions, const QList<QPair<int, int>>& ranges,
                      const QList<int>& ticks, QList<QLineEdit*>& edits, QList<QSlider*>& bars);
    PageControls* controls(int tag);
    QList<int> paramsOf(int tag) const;
    void storeParams(int tag, const QList<int>& values);
    void loadPage(int tag);
    void pageChange();
    void refreshResult();
    void trackBarChange(int tag);
    void editChange(int tag);
    void resultToSource();
    void save();

    QImage m_full;
    QList<imaging::ColourAdjustment> m_applied;
    QImage m_source; // the reduced copy the Source view shows
    QImage m_resultBase; // the Result view's undo step
    TPreviewParams& m_params;
    int m_effects = peAll;
    int m_initialPage = 0;
    bool fHaveActivated = false;
    bool dochange = false;
    QList<PageControls> m_pages;
    // Current values, by page tag.
    QMap<int, QList<int>> m_values;
    QColor m_mean; // mr, mg, mb
};

} // namespace hlm
