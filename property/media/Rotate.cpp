/*
 * Shows a picture turned by the angle in a spin box and closes with OK through the Save action.
 * SetPicture stores the unturned picture; after that, a change of the spin box, typed or made by
 * the fast buttons, reaches cbAngleChange, which turns the stored picture afresh and enables Save.
 * Showing the dialog disables Save again, so the caller sets the picture first, runs the dialog
 * and reads Angle after OK.
 */
#include "property/media/Rotate.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "property/media/PictureView.h"
#include "platform/widgets/Ribbon.h"
#include "platform/imaging/Transform.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {
constexpr int HelpContextRotate = 2093;
constexpr int FastStep = 10;
} // namespace

TRotateForm::TRotateForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RotateForm"));
    setWindowTitle(QStringLiteral("Rotate"));
    aSave = new QAction(QStringLiteral("Save"), this);
    aHelp = new QAction(QStringLiteral("Help"), this);
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(aHelp);
    connect(aSave, &QAction::triggered, this, &QDialog::accept);
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContextRotate); });
    ribbon = new Ribbon(this);
    ribbon->addTab(QStringLiteral("Rotate"))->addGroup(QStringLiteral("Actions"))->addLargeButton(aSave);
    ribbon->addQuickAccessButton(aHelp);

    ImageEnView2 = new TPictureView(this);
    ImageEnView2->setMinimumSize(320, 240);
    cbAngle = new QSpinBox(this);
    cbAngle->setRange(-359, 359);
    cbAngle->setSuffix(QStringLiteral("°"));
    btnFastDown = new QToolButton(this);
    btnFastDown->setText(QStringLiteral("«"));
    btnFastUp = new QToolButton(this);
    btnFastUp->setText(QStringLiteral("»"));
    // setValue clamps to the range above, so 355 plus a step of 10 stops at 359 and does not wrap.
    // A step at the limit changes nothing and emits no valueChanged.
    connect(btnFastDown, &QToolButton::clicked, this, [this] { cbAngle->setValue(cbAngle->value() - FastStep); });
    connect(btnFastUp, &QToolButton::clicked, this, [this] { cbAngle->setValue(cbAngle->value() + FastStep); });
    connect(cbAngle, &QSpinBox::valueChanged, this, &TRotateForm::cbAngleChange);

    auto* angleRow = new QHBoxLayout;
    angleRow->addWidget(new QLabel(QStringLiteral("Angle"), this));
    angleRow->addWidget(btnFastDown);
    angleRow->addWidget(cbAngle);
    angleRow->addWidget(btnFastUp);
    angleRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(ribbon);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(ImageEnView2, 1);
    body->addLayout(angleRow);
    layout->addLayout(body, 1);
    CentreFormOnControl(this, owner);
}

void TRotateForm::SetPicture(const QImage& picture)
{
    m_unrotated = picture;
    ImageEnView2->setPicture(picture);
}

int TRotateForm::Angle() const
{
    return cbAngle->value();
}

// Runs at each showing, so an angle left from before counts as unchanged until the box changes
// again.
void TRotateForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    aSave->setEnabled(false);
}

// Turning the stored picture keeps a change from 10 to 20 degrees a single turn of 20; turning the
// one on view would give 30 and resample it twice.
void TRotateForm::cbAngleChange()
{
    ImageEnView2->setPicture(imaging::Rotate(m_unrotated, Angle(), Qt::white, true));
    aSave->setEnabled(true);
}

} // namespace hlm
