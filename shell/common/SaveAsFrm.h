#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace hlm {

// "Save As": asks for the name of a new template. The caller clears or
// presets NewFileName, shows the dialog and reads NewFileName after OK;
// "Save" refuses an empty name and one holding a character a file name may
// not hold.
class TSaveAsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSaveAsForm(QWidget* owner);

    QLineEdit* NewFileName = nullptr;
    QPushButton* SpeedButton1 = nullptr; // "Save"

    static QString InvalidNameMessage();

private:
    void saveClicked();
};

} // namespace hlm
