/*
 * Builds a dialog from captioned rows and reads its numbers back without display rounding creeping
 * in. A derived class constructs the base, adds its rows, then calls finish, which puts the
 * buttons below the form and centres the dialog. What a number row needs for reading back is
 * stored on the spin box itself as dynamic properties, so valueOf needs nothing but the box and
 * can be static.
 */
#include "shell/common/FormatDialog.h"

#include "platform/widgets/HWMisc.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace hlm {

TFormatDialog::TFormatDialog(QWidget* owner, const QString& caption, const QString& name) : QDialog(owner)
{
    setObjectName(name);
    setWindowTitle(caption);
    layout = new QVBoxLayout(this);
    form = new QFormLayout;
    layout->addLayout(form);
}

namespace {
const char* const GivenProperty = "hlmGiven";
const char* const ShownProperty = "hlmShown";
const char* const ScaleProperty = "hlmScale";
} // namespace

QDoubleSpinBox* TFormatDialog::addNumber(const QString& caption, const QString& name, double value, double scale,
                                         double min, double max, const QString& suffix, int decimals)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    box->setDecimals(decimals);
    // Decimals and range go in before the value, because setValue rounds to the one and clamps to
    // the other. ShownProperty is then read back from the box, so it holds what is really
    // displayed, not value * scale.
    box->setRange(min, max);
    box->setSuffix(suffix);
    box->setValue(value * scale);
    box->setProperty(GivenProperty, value);
    box->setProperty(ShownProperty, box->value());
    box->setProperty(ScaleProperty, scale);
    form->addRow(caption, box);
    return box;
}

// The scale is centimetres per pixel, 2.54 / 96. A length of 100 pixels is 2.6458 cm and shows as
// 2.65; left alone it reads back as 100, while dividing 2.65 by the scale would give about 100.16.
QDoubleSpinBox* TFormatDialog::addLength(const QString& caption, const QString& name, double pixels, double minCm,
                                         double maxCm)
{
    QDoubleSpinBox* box = addNumber(caption, name, pixels, 1 / DocPixelsPerCm, minCm, maxCm, QStringLiteral(" cm"));
    box->setSingleStep(0.1);
    return box;
}

QComboBox* TFormatDialog::addChoice(const QString& caption, const QString& name, const QStringList& items, int current)
{
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(items);
    box->setCurrentIndex(current);
    form->addRow(caption, box);
    return box;
}

double TFormatDialog::valueOf(const QDoubleSpinBox* box)
{
    // Exact comparison of doubles works here since both sides came from the box's own value().
    // Typing another number and then the old one again also gives back the original value. The
    // division below needs a scale other than zero.
    if (box->value() == box->property(ShownProperty).toDouble())
        return box->property(GivenProperty).toDouble();
    return box->value() / box->property(ScaleProperty).toDouble();
}

void TFormatDialog::finish()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    CentreFormOnControl(this, parentWidget());
}

} // namespace hlm
