#pragma once

#include <QDialog>

class QAction;
class QVBoxLayout;

namespace hlm {

class Ribbon;

// The shape both matching options dialogs share: captioned "Matching", a
// quick-access bar with "Help" (F1) and "Match" (closes with OK), and the
// dialog's own groups below it, at a fixed size once filled.
class TMatchingDialog : public QDialog {
    Q_OBJECT
public:
    TMatchingDialog(QWidget* owner, int helpContext);

    QAction* aHelp = nullptr;
    QAction* aMatch = nullptr;

protected:
    QVBoxLayout* body() const { return m_body; }
    // Fixes the size once the groups are in.
    void finish();

private:
    Ribbon* m_bar = nullptr;
    QVBoxLayout* m_body = nullptr;
};

} // namespace hlm
