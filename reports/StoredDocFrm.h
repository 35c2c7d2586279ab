#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace hlm {

// The "Save As" dialog for a stored document's name. The caller fills the list
// of names already stored and sets the text; "Save" closes it with OK unless
// the name is empty (a beep) or holds a character a name may not hold.
class TStoredDocForm : public QDialog {
    Q_OBJECT
public:
    explicit TStoredDocForm(QWidget* owner);

    QComboBox* cbStoredDocs = nullptr;
    QPushButton* btnSave = nullptr;

    // The message shown for a name with a character it may not hold.
    static QString BadNameMessage();

private:
    void saveClicked();
};

} // namespace hlm
