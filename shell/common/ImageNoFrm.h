#pragma once

#include <QDialog>

class QSpinBox;

namespace hlm {

// "Enter Image Number": asks for the number (1 or more) of a picture; the
// caller reads ImageNo after OK.
class TImageNoForm : public QDialog {
    Q_OBJECT
public:
    explicit TImageNoForm(QWidget* owner);

    QSpinBox* ImageNo = nullptr;
};

} // namespace hlm
