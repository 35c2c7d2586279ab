// "Paragraph": alignment, indents, spacing and line spacing of the paragraphs
// the cursor or selection touches.
#pragma once

#include "shell/common/FormatDialog.h"

#include <QTextBlockFormat>

class QCheckBox;

namespace hlm {

struct TParagraphValues {
    enum class Spacing { Single, OneAndHalf, Double, AtLeast, Exactly };
    Qt::Alignment alignment = Qt::AlignLeft;
    // Lengths in the document's pixels; a negative first line hangs.
    double leftIndent = 0;
    double rightIndent = 0;
    double firstLine = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    Spacing spacing = Spacing::Single;
    double lineHeight = 0; // for AtLeast and Exactly
    bool pageBreakBefore = false;
    bool operator==(const TParagraphValues&) const = default;
};

// The values of a paragraph; its indent level counts into the left indent.
TParagraphValues ParagraphValuesOf(const QTextBlockFormat& f, double indentWidth);
// Gives every paragraph the cursor's selection touches these values, as one change.
void ApplyParagraphValues(QTextCursor cursor, const TParagraphValues& v);

class TParagraphForm : public TFormatDialog {
    Q_OBJECT
public:
    TParagraphForm(QWidget* owner, const TParagraphValues& values);
    TParagraphValues Values() const;

    QComboBox* cbAlignment = nullptr;
    QDoubleSpinBox* edLeft = nullptr;
    QDoubleSpinBox* edRight = nullptr;
    QDoubleSpinBox* edFirstLine = nullptr;
    QDoubleSpinBox* edBefore = nullptr;
    QDoubleSpinBox* edAfter = nullptr;
    QComboBox* cbSpacing = nullptr;
    QDoubleSpinBox* edLineHeight = nullptr;
    QCheckBox* cbPageBreak = nullptr;
};

} // namespace hlm
