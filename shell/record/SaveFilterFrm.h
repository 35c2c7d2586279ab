#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

namespace hlm {

// Asks for the name of a saved filter: to save under (a new name may be typed,
// "<Default>" first) or to load or delete (a pick from the saved names).
// Results: SaveOrLoad, Delete, or Rejected (2) when closed.
class TSaveFilterForm : public QDialog {
    Q_OBJECT
public:
    enum Result { SaveOrLoad = 1, Cancelled = 2, Delete = 6 };

    // names: the user's saved names of the list kind; save: ask for a name to save under.
    TSaveFilterForm(QWidget* owner, const QStringList& names, bool save);

    QString FilterName() const;

    QComboBox* cbFilterName = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnDelete = nullptr;

private:
    // Save and Delete need a name; without one they beep and stay open.
    void closeWithName(int result);
};

} // namespace hlm
