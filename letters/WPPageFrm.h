#pragma once

#include "platform/text/LetterDocument.h"

#include <QDialog>

class QDoubleSpinBox;

namespace hlm::letters {

// "Page Layout": a letter's margins in inches, on A4.
class TWPPageForm : public QDialog {
    Q_OBJECT
public:
    TWPPageForm(QWidget* owner, const LetterPageSetup& page);
    // The page with the margins as entered, in twips rounded to the nearest.
    LetterPageSetup Page() const;

    QDoubleSpinBox* edTop = nullptr;
    QDoubleSpinBox* edBottom = nullptr;
    QDoubleSpinBox* edLeft = nullptr;
    QDoubleSpinBox* edRight = nullptr;

private:
    LetterPageSetup m_page;
};

} // namespace hlm::letters
