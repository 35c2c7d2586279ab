/*
 * Builds three property dialogs on TFormatDialog, for a picture, a table and a text box. A
 * constructor fills the fields from a values struct and ends with finish(); Values() reads the
 * fields back into a struct of the same type, so a caller can compare the two. Choices travel as
 * list positions, which ties the order of the captions to the enum or list behind them.
 */
#include "shell/common/ObjectDlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace hlm {

namespace {
// 72 points and 96 pixels to the inch give 0.75 point to the pixel: a border of 1.33 pixels is
// 0.9975, about 1 pt.
constexpr double PointsPerPixel = 72.0 / 96.0;
// In the order of the captions in TTableForm's alignment list; change both together.
const QList<Qt::Alignment> TableAlignments{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
} // namespace

// The ratio is taken once from the picture as it came in and is not updated by later edits. A
// height of 0 gives the ratio 1 rather than a division by zero.
TPictureForm::TPictureForm(QWidget* owner, const TPictureValues& values)
    : TFormatDialog(owner, QStringLiteral("Picture"), QStringLiteral("PictureForm")),
      m_ratio(values.height > 0 ? values.width / values.height : 1)
{
    edWidth = addLength(QStringLiteral("&Width"), QStringLiteral("edWidth"), values.width, 0.1, 30);
    edHeight = addLength(QStringLiteral("&Height"), QStringLiteral("edHeight"), values.height, 0.1, 30);
    cbKeepRatio = new QCheckBox(QStringLiteral("&Keep the proportions"), this);
    cbKeepRatio->setObjectName(QStringLiteral("cbKeepRatio"));
    cbKeepRatio->setChecked(true);
    form->addRow(QString(), cbKeepRatio);
    // The captions follow the order of TImageWrap, since the position is cast to the enum and
    // back.
    cbWrap = addChoice(QStringLiteral("W&rap"), QStringLiteral("cbWrap"),
                       {QStringLiteral("As character"), QStringLiteral("Left"), QStringLiteral("Right"),
                        QStringLiteral("Auto"), QStringLiteral("No wrapping")},
                       int(values.wrap));
    // Connected after the fields have their first values, so opening the dialog adjusts nothing.
    // For a 400 by 200 picture the ratio is 2, and typing a width of 6 sets the height to 3. The
    // blocker keeps that change from running the height's handler, which would write the width
    // again. A width of 0 makes the ratio 0, hence the test before dividing.
    connect(edWidth, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        if (cbKeepRatio->isChecked() && m_ratio > 0) {
            const QSignalBlocker b(edHeight);
            edHeight->setValue(w / m_ratio);
        }
    });
    connect(edHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (cbKeepRatio->isChecked()) {
            const QSignalBlocker b(edWidth);
            edWidth->setValue(h * m_ratio);
        }
    });
    finish();
}

TPictureValues TPictureForm::Values() const
{
    return {valueOf(edWidth), valueOf(edHeight), TImageWrap(cbWrap->currentIndex())};
}

TTableForm::TTableForm(QWidget* owner, const TTableValues& values)
    : TFormatDialog(owner, QStringLiteral("Table"), QStringLiteral("TableForm"))
{
    edBorder = addNumber(QStringLiteral("&Lines"), QStringLiteral("edBorder"), values.border, PointsPerPixel, 0, 10,
                         QStringLiteral(" pt"), 2);
    edPadding = addLength(QStringLiteral("Space &inside cells"), QStringLiteral("edPadding"), values.padding, 0, 5);
    edSpacing = addLength(QStringLiteral("Space &between cells"), QStringLiteral("edSpacing"), values.spacing, 0, 5);
    edWidth = addNumber(QStringLiteral("&Width"), QStringLiteral("edWidth"), values.widthPercent, 1, 5, 100,
                        QStringLiteral(" %"), 0);
    // An alignment that is not in the list gives -1, which is raised to 0 and shows as Left.
    cbAlignment = addChoice(QStringLiteral("&Alignment"), QStringLiteral("cbAlignment"),
                            {QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")},
                            std::max<int>(0, TableAlignments.indexOf(values.alignment)));
    finish();
}

TTableValues TTableForm::Values() const
{
    // Rounded, not cut off, so that a percentage held as 79.9999 comes back as 80 and not 79.
    return {valueOf(edBorder), valueOf(edPadding), valueOf(edSpacing), int(std::lround(valueOf(edWidth))),
            TableAlignments.value(cbAlignment->currentIndex(), Qt::AlignLeft)};
}

TTextBoxForm::TTextBoxForm(QWidget* owner, const TTextBoxValues& values)
    : TFormatDialog(owner, QStringLiteral("Text Box"), QStringLiteral("TextBoxForm"))
{
    edWidth = addLength(QStringLiteral("&Width"), QStringLiteral("edWidth"), values.width, 0.5, 20);
    edHeight = addLength(QStringLiteral("&Height"), QStringLiteral("edHeight"), values.height, 0.5, 25);
    edBorder = addNumber(QStringLiteral("&Frame"), QStringLiteral("edBorder"), values.border, PointsPerPixel, 0, 10,
                         QStringLiteral(" pt"), 2);
    cbSide = addChoice(QStringLiteral("&Side"), QStringLiteral("cbSide"), {QStringLiteral("Left"), QStringLiteral("Right")},
                       values.right ? 1 : 0);
    finish();
}

TTextBoxValues TTextBoxForm::Values() const
{
    // Position 1 is Right; any other position counts as left.
    return {valueOf(edWidth), valueOf(edHeight), valueOf(edBorder), cbSide->currentIndex() == 1};
}

} // namespace hlm
