#pragma once

#include <QDialog>

namespace hlm::viewings {

// "Viewing Legend": what the colours of the viewings' status bar mean.
class TViewingLegendForm : public QDialog {
    Q_OBJECT
public:
    explicit TViewingLegendForm(QWidget* owner);
};

} // namespace hlm::viewings
