/*
 * Builds the whole dialog in its constructor, with the buttons wired straight to accept and
 * reject, so the result code tells the caller which was pressed and the number stays in the public
 * spin box while the dialog lives.
 */
#include "shell/common/ImageNoFrm.h"

#include "platform/widgets/HWMisc.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace hlm {

TImageNoForm::TImageNoForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ImageNoForm"));
    setWindowTitle(QStringLiteral("Enter Image Number"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Owned by the dialog, so the field must be read before the dialog is destroyed.
    ImageNo = new QSpinBox(this);
    ImageNo->setObjectName(QStringLiteral("ImageNo"));
    // The spin box itself holds the number to 1 or more, so nothing checks it after OK.
    ImageNo->setRange(1, std::numeric_limits<int>::max());
    ImageNo->setValue(1);
    ImageNo->setKeyboardTracking(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Image No"), ImageNo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The window takes its size from the layout and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    CentreFormOnControl(this, owner);
}

} // namespace hlm
