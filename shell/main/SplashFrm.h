#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace hlm {

// The window shown from the login until the program has loaded: the product's
// name, the notice of the main window and a progress bar of the start-up steps.
class TSplashForm : public QWidget {
    Q_OBJECT

public:
    // notice: the main window's first status-bar panel.
    explicit TSplashForm(QWidget* owner, const QString& notice = {});

    QProgressBar* PB() const { return m_pb; }
    QLabel* Notice() const { return m_notice; }
    // One step further, painted at once.
    void Advance();

private:
    QProgressBar* m_pb = nullptr;
    QLabel* m_notice = nullptr;
};

} // namespace hlm
