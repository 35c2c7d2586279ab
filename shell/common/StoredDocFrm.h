#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace hlm {

// "Save As": names a stored document before its caller writes it. The caller
// fills the list with the names already stored and sets the text; "Save"
// closes the dialog with OK once the name is one a document may have.
class TStoredDocForm : public QDialog {
    Q_OBJECT
public:
    explicit TStoredDocForm(QWidget* owner);

    QComboBox* cbStoredDocs = nullptr;
    QPushButton* btnSave = nullptr;

    // The longest name that can be typed.
    static constexpr int NameMax = 20;
    // The message shown for an empty name or one with a character it may not hold.
    static QString BadNameMessage();

private:
    void saveClicked();
};

} // namespace hlm
