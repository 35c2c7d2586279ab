#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

class QHBoxLayout;
class QPushButton;

namespace hlm {

class TGrid;

// A modal list from which the user picks one or more rows for another record,
// with "Help" and "Select" above the grid. "Select", a double-click or Enter
// (which never reaches the grid) closes the dialog with OK when rows are
// selected; with none it stays open. The chosen rows' keys, in the order
// shown, are in Chosen. A window built on it sets the grid's columns, key and
// dataset, and unbinds the dataset in its own destructor.
class TLookupForm : public QDialog {
    Q_OBJECT
public:
    TLookupForm(QWidget* owner, const QString& name, const QString& caption, int helpContext);

    TGrid* LookupGrid() const { return m_grid; }
    QPushButton* btnSelect = nullptr;
    std::optional<QStringList> Chosen;

    void SelectClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The bar of buttons above the grid, for a window's own buttons.
    QHBoxLayout* ButtonBar() const { return m_bar; }

private:
    TGrid* m_grid = nullptr;
    QHBoxLayout* m_bar = nullptr;
};

} // namespace hlm
