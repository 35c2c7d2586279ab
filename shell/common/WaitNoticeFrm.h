#pragma once

#include <QWidget>

namespace hlm {

// A borderless notice that stays on top while a long step runs, shown
// without modality. Closing it only hides it: the window that showed it
// frees it once the step is over.
class TWaitNoticeForm : public QWidget {
    Q_OBJECT

public:
    TWaitNoticeForm(QWidget* parent, const QString& caption);

    // Shows the notice at once, painted before the step starts.
    void showNow();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace hlm
