/*
 * Lays out one row per viewing status, a colour swatch beside its caption, both asked from the
 * viewing rules so that the legend agrees with the colours and captions given there.
 */
#include "sales/viewings/ViewingLegendFrm.h"

#include "sales/viewings/ViewingRules.h"

#include <QGridLayout>
#include <QLabel>

namespace hlm::viewings {

TViewingLegendForm::TViewingLegendForm(QWidget* owner) : QDialog(owner)
{
    // Closing the dialog deletes it, so it must be created with new and not touched after it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ViewingLegendForm"));
    setWindowTitle(QStringLiteral("Viewing Legend"));
    auto* grid = new QGridLayout(this);
    for (int status = 0; status <= 4; ++status) {
        auto* colour = new QLabel(this);
        colour->setFixedSize(40, 18);
        // Without this the label would not paint its Window colour.
        colour->setAutoFillBackground(true);
        QPalette p = colour->palette();
        p.setColor(QPalette::Window, ViewingStatusColour(status));
        colour->setPalette(p);
        colour->setFrameShape(QFrame::Box);
        grid->addWidget(colour, status, 0);
        grid->addWidget(new QLabel(ViewingStatusCaption(status), this), status, 1);
    }
    // Over the window that opened it.
    if (owner)
        move(owner->mapToGlobal(QPoint(owner->width() / 3, owner->height() / 4)));
}

} // namespace hlm::viewings
