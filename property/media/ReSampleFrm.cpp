/*
 * Asks for a new picture size and a resampling filter. An edit in one size field runs its change
 * handler, which, while the aspect ratio is kept, works out the other field from the original
 * size; DontChange stops that second change from coming back. The dialog resizes nothing itself:
 * after it is accepted, the caller reads NewWidth, NewHeight and Filter.
 */
#include "property/media/ReSampleFrm.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace hlm {

namespace {
constexpr int HelpContextResize = 2085;
}

// Blanks around the number are ignored. Empty text, "12a" or a number too large for int gives 0; a
// minus sign is accepted.
int WholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// For an 800 by 600 original, a new width of 400 gives the height 400 * 600 / 800 = 300. The
// product is formed in double, so large sides do not overflow int. An original side of 0 gives 0
// instead of a division by zero.
int ProportionalSide(int other, int orgThis, int orgOther)
{
    if (orgOther == 0)
        return 0;
    // The default rounding mode rounds halves to even; the quotient of two
    // whole numbers is exact enough that halves stay halves.
    return int(std::rint(double(other) * orgThis / orgOther));
}

TReSampleForm::TReSampleForm(QWidget* owner, int W, int H) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReSampleForm"));
    setWindowTitle(QStringLiteral("Resize"));
    OrgWidth = W;
    OrgHeight = H;

    aSave = new QAction(QStringLiteral("Save"), this);
    aHelp = new QAction(QStringLiteral("Help"), this);
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(aHelp);
    connect(aSave, &QAction::triggered, this, &QDialog::accept);
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContextResize); });
    ribbon = new Ribbon(this);
    ribbon->addTab(QStringLiteral("Resize"))->addGroup(QStringLiteral("Actions"))->addLargeButton(aSave);
    ribbon->addQuickAccessButton(aHelp);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    cbAspectRatio = new QCheckBox(QStringLiteral("Aspect ratio"), options);
    cbAspectRatio->setChecked(true);
    cbFilter = new QComboBox(options);
    cbFilter->addItems(imaging::ResampleFilterNames());
    // If the list has no such name, the first filter stays selected.
    cbFilter->setCurrentText(QStringLiteral("Lanczos3"));
    auto* of = new QFormLayout(options);
    of->addRow(cbAspectRatio);
    of->addRow(QStringLiteral("Filter"), cbFilter);

    auto* sizeBox = new QGroupBox(QStringLiteral("Size"), this);
    edHeight = new QLineEdit(sizeBox);
    edWidth = new QLineEdit(sizeBox);
    auto* sf = new QFormLayout(sizeBox);
    sf->addRow(QStringLiteral("Height (pixels)"), edHeight);
    sf->addRow(QStringLiteral("Width (pixels)"), edWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(ribbon);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(options);
    body->addWidget(sizeBox);
    layout->addLayout(body);

    connect(edWidth, &QLineEdit::textChanged, this, &TReSampleForm::edWidthChange);
    connect(edHeight, &QLineEdit::textChanged, this, &TReSampleForm::edHeightChange);
    // Both fields get the original size as given, neither worked out from the other.
    DontChange = true;
    edWidth->setText(QString::number(W));
    edHeight->setText(QString::number(H));
    DontChange = false;
    CentreFormOnControl(this, owner);
}

// Filling the fields in the constructor has already run the change handlers, which enable Save.
// Disabling it here makes it wait for an edit after the dialog is shown.
void TReSampleForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    aSave->setEnabled(false);
}

void TReSampleForm::edWidthChange()
{
    if (cbAspectRatio->isChecked() && !DontChange) {
        // Without the flag the new height would recompute the width being typed: for a 1000 by 100
        // original, 404 gives height 40, and 40 would turn the width into 400.
        DontChange = true;
        edHeight->setText(QString::number(ProportionalSide(WholeNumber(edWidth->text()), OrgHeight, OrgWidth)));
        DontChange = false;
    }
    aSave->setEnabled(true);
}

void TReSampleForm::edHeightChange()
{
    if (cbAspectRatio->isChecked() && !DontChange) {
        DontChange = true;
        edWidth->setText(QString::number(ProportionalSide(WholeNumber(edHeight->text()), OrgWidth, OrgHeight)));
        DontChange = false;
    }
    aSave->setEnabled(true);
}

// An empty or unreadable field gives 0, which the caller has to expect.
int TReSampleForm::NewWidth() const
{
    return WholeNumber(edWidth->text());
}

int TReSampleForm::NewHeight() const
{
    return WholeNumber(edHeight->text());
}

// The list index is taken as the enum value, so ResampleFilterNames must keep the order of the
// enum. With nothing selected the index is -1, and the first filter is used.
imaging::ResampleFilter TReSampleForm::Filter() const
{
    return imaging::ResampleFilter(std::max(0, cbFilter->currentIndex()));
}

} // namespace hlm
