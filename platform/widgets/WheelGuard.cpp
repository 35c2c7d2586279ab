#include "WheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace hlm {

namespace {

class WheelFilter final : public QObject {
public:
    WheelFilter() : QObject(QCoreApplication::instance()) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->hasFocus())
            return false;
        // Not taken here: the event goes on to the widgets that hold this one.
        event->ignore();
        return true;
    }
};

WheelFilter* filter()
{
    static WheelFilter* f = new WheelFilter;
    return f;
}

bool takesWheel(QWidget* w)
{
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

void guardOne(QWidget* w)
{
    // A click or a tab gives it the focus; the wheel alone does not.
    if (w->focusPolicy() == Qt::WheelFocus)
        w->setFocusPolicy(Qt::StrongFocus);
    w->removeEventFilter(filter());
    w->installEventFilter(filter());
}

} // namespace

void GuardWheel(QWidget* widget)
{
    if (!widget)
        return;
    if (takesWheel(widget))
        guardOne(widget);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (takesWheel(child))
            guardOne(child);
    }
}

} // namespace hlm
