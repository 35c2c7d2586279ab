#pragma once

#include "platform/imaging/Resample.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace hlm {

class Ribbon;

// The whole number a text box holds; 0 when it holds anything else.
int WholeNumber(const QString& text);

// The side that keeps the proportion orgThis : orgOther when the other side
// becomes `other`: other x orgThis / orgOther, rounded to the nearest whole
// number with halves to even; 0 when orgOther is 0.
int ProportionalSide(int other, int orgThis, int orgOther);

// "Resize": asks for a new width and height (kept in proportion while "Aspect
// ratio" is ticked) and a resampling filter. "Save" closes with OK once the
// width or height has changed.
class TReSampleForm : public QDialog {
    Q_OBJECT
public:
    TReSampleForm(QWidget* owner, int W, int H);

    int OrgWidth = 0;
    int OrgHeight = 0;
    bool DontChange = false;

    QCheckBox* cbAspectRatio = nullptr;
    QComboBox* cbFilter = nullptr;
    QLineEdit* edHeight = nullptr;
    QLineEdit* edWidth = nullptr;
    QAction* aSave = nullptr;
    QAction* aHelp = nullptr;
    Ribbon* ribbon = nullptr;

    // What the caller reads after OK.
    int NewWidth() const;
    int NewHeight() const;
    imaging::ResampleFilter Filter() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void edWidthChange();
    void edHeightChange();
};

} // namespace hlm
