#pragma once

#include "update/UpdateLog.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace hlm {

class UpdateRun;

// The Update program's one window: a picture, the message, the status line, the
// per-table and overall bars, and "Click to Continue" once the run has finished.
// It cannot be closed while the run goes on.
class TUpdateForm : public QWidget, public UpdateReporter {
    Q_OBJECT

public:
    explicit TUpdateForm(const QString& dataFolder, QWidget* parent = nullptr);

    // The run whose state decides whether the window may close.
    void setRun(UpdateRun* run) { m_run = run; }
    // The run has finished: the button appears.
    void runFinished();

    void setMessage(const QString& text) override;
    void setTableProgress(const QString& caption, int percent) override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* PB = nullptr;
    QProgressBar* Overall = nullptr;
    QPushButton* btnOk = nullptr;

signals:
    void continued();

protected:
    void showStatus(const QString& text) override;
    void showOverall(int position, int maximum) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void btnOkClick();
    UpdateRun* m_run = nullptr;
};

} // namespace hlm
