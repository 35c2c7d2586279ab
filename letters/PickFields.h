#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QListWidget;

namespace hlm::letters {

// "Insert Field": the merge-field names the letter editor offers, sorted, one
// a row. Typing the first letters of a name moves to it; "Select" or a double
// click closes with OK, and the opener reads SelectedField().
class TPickFields : public QDialog {
    Q_OBJECT
public:
    explicit TPickFields(QWidget* owner);

    void AddItem(const QString& name);
    // Between these the list is not re-sorted for every name added.
    void BeginUpdate();
    void EndUpdate();
    int Count() const;
    // The names listed, in order.
    QStringList Names() const;

    // The focused row's name; empty with none.
    QString SelectedField() const;

    QListWidget* gPicklist = nullptr;
    QAction* aSelect = nullptr;
    QAction* aHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateActions();
};

} // namespace hlm::letters
