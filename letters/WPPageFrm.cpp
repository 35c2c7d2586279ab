/*
 * Shows a page's margins in inch boxes and hands them back in twips, 1440 to the inch. The
 * constructor fills the boxes from the page it is given and keeps that page; Page() copies it and
 * replaces the four margins. Closing with OK or Cancel stores nothing, so the caller decides by
 * the dialog's result whether to take Page().
 */
#include "letters/WPPageFrm.h"

#include "platform/widgets/HWMisc.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace hlm::letters {

namespace {
constexpr double TwipsPerInch = 1440.0;
}

TWPPageForm::TWPPageForm(QWidget* owner, const LetterPageSetup& page) : QDialog(owner), m_page(page)
{
    setObjectName(QStringLiteral("WPPageForm"));
    setWindowTitle(QStringLiteral("Page Layout"));
    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    auto* form = new QFormLayout(margins);
    // The widest margins still leave an inch of text each way on A4.
    const auto spin = [&](const QString& caption, int twips, double max) {
        auto* box = new QDoubleSpinBox(margins);
        box->setDecimals(2);
        box->setSingleStep(0.1);
        box->setRange(0, max);
        box->setSuffix(QStringLiteral(" in"));
        box->setValue(twips / TwipsPerInch);
        form->addRow(caption, box);
        return box;
    };
    // The inch is taken off before halving, so both margins of a pair may stand at their maximum
    // together. A width of 11906 twips gives 10466 / 1440 / 2 = 3.634, which the box rounds to
    // 3.63 in.
    const double maxAcross = (page.widthTwips - TwipsPerInch) / TwipsPerInch / 2;
    const double maxDown = (page.heightTwips - TwipsPerInch) / TwipsPerInch / 2;
    edTop = spin(QStringLiteral("Top"), page.marginTop, maxDown);
    edBottom = spin(QStringLiteral("Bottom"), page.marginBottom, maxDown);
    edLeft = spin(QStringLiteral("Left"), page.marginLeft, maxAcross);
    edRight = spin(QStringLiteral("Right"), page.marginRight, maxAcross);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Paper: A4, portrait"), this));
    layout->addWidget(margins);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    CentreFormOnControl(this, owner);
}

LetterPageSetup TWPPageForm::Page() const
{
    // Starting from the kept page carries its size and other settings through unchanged.
    LetterPageSetup page = m_page;
    // Rounds instead of cutting off: 0.79 in is 1137.6 twips and becomes 1138.
    const auto twips = [](const QDoubleSpinBox* box) { return int(std::lround(box->value() * TwipsPerInch)); };
    page.marginTop = twips(edTop);
    page.marginBottom = twips(edBottom);
    page.marginLeft = twips(edLeft);
    page.marginRight = twips(edRight);
    return page;
}

} // namespace hlm::letters
