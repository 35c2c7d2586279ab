// The properties of the letter view's objects, opened by a double click on
// the object or from its pop-up menu: a picture's size and wrap, a table's
// lines and width, a text box's size, frame and side.
#pragma once

#include "shell/common/FormatDialog.h"

class QCheckBox;

namespace hlm {

// How a picture sits: in the line as a character (Off), floating at the left
// or right with the text beside it, at the side nearer to where it stands
// (Auto), or alone between the lines with no text beside it (Alone).
enum class TImageWrap { Off, Left, Right, Auto, Alone };

struct TPictureValues {
    double width = 0; // document pixels
    double height = 0;
    TImageWrap wrap = TImageWrap::Off;
    bool operator==(const TPictureValues&) const = default;
};

class TPictureForm : public TFormatDialog {
    Q_OBJECT
public:
    TPictureForm(QWidget* owner, const TPictureValues& values);
    TPictureValues Values() const;

    QDoubleSpinBox* edWidth = nullptr;
    QDoubleSpinBox* edHeight = nullptr;
    QCheckBox* cbKeepRatio = nullptr;
    QComboBox* cbWrap = nullptr;

private:
    double m_ratio = 1;
};

struct TTableValues {
    double border = 1; // pixels; 0 draws no lines
    double padding = 3;
    double spacing = 0;
    int widthPercent = 100;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool operator==(const TTableValues&) const = default;
};

class TTableForm : public TFormatDialog {
    Q_OBJECT
public:
    TTableForm(QWidget* owner, const TTableValues& values);
    TTableValues Values() const;

    QDoubleSpinBox* edBorder = nullptr;
    QDoubleSpinBox* edPadding = nullptr;
    QDoubleSpinBox* edSpacing = nullptr;
    QDoubleSpinBox* edWidth = nullptr;
    QComboBox* cbAlignment = nullptr;
};

struct TTextBoxValues {
    double width = 0; // document pixels
    double height = 0;
    double border = 1.33;
    bool right = false; // floats at the right, else at the left
    bool operator==(const TTextBoxValues&) const = default;
};

class TTextBoxForm : public TFormatDialog {
    Q_OBJECT
public:
    TTextBoxForm(QWidget* owner, const TTextBoxValues& values);
    TTextBoxValues Values() const;

    QDoubleSpinBox* edWidth = nullptr;
    QDoubleSpinBox* edHeight = nullptr;
    QDoubleSpinBox* edBorder = nullptr;
    QComboBox* cbSide = nullptr;
};

} // namespace hlm
