/*
 * A top-level notice that gets itself painted by processing pending events once, before its caller
 * goes on with the work.
 */
#include "shell/common/WaitNoticeFrm.h"

#include <QApplication>
#include <QCloseEvent>

namespace hlm {

TWaitNoticeForm::TWaitNoticeForm(QWidget* parent, const QString& caption)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(caption);
}

void TWaitNoticeForm::showNow()
{
    show();
    raise();
    // Delivers the waiting show and paint events now; user input stays queued, so no click can
    // start another command in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWaitNoticeForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

} // namespace hlm
