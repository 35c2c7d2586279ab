#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace hlm {

// The loud Yes/No question before a risky administration step.
class TWarningDlgOkForm : public QDialog {
    Q_OBJECT
public:
    explicit TWarningDlgOkForm(QWidget* owner, const QString& msg = QString());

    QLabel* warningMsg() const { return m_warningMsg; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* m_warningMsg = nullptr;
    QPushButton* m_btnYes = nullptr;
    QPushButton* m_btnNo = nullptr;
};

} // namespace hlm
