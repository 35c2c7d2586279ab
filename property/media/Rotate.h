#pragma once

#include <QDialog>
#include <QImage>

class QAction;
class QSpinBox;
class QToolButton;

namespace hlm {

class Ribbon;
class TPictureView;

// "Rotate": asks for an angle (-359 to 359 degrees, counter-clockwise for a
// positive angle) while showing the picture turned by it. Each change turns
// the picture as it was given, so turns never add up. "Save" closes with OK
// once the angle has changed.
class TRotateForm : public QDialog {
    Q_OBJECT
public:
    explicit TRotateForm(QWidget* owner);

    // The picture to preview (the caller's reduced copy).
    void SetPicture(const QImage& picture);
    int Angle() const;

    TPictureView* ImageEnView2 = nullptr;
    QSpinBox* cbAngle = nullptr;
    QToolButton* btnFastDown = nullptr;
    QToolButton* btnFastUp = nullptr;
    QAction* aSave = nullptr;
    QAction* aHelp = nullptr;
    Ribbon* ribbon = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void cbAngleChange();
    QImage m_unrotated; // the one undo step of the preview
};

} // namespace hlm
