/*
 * Finds the main window by walking up the QObject parents from any window, and shows new windows
 * in it or, without one, on their own.
 */
#include "shell/main/Frame.h"

#include <QObject>
#include <QWidget>

namespace hlm {

IFrame* AsFrame(QObject* object)
{
    return dynamic_cast<IFrame*>(object);
}

IFrame* FrameOf(QObject* from)
{
    for (QObject* o = from; o; o = o->parent()) {
        if (IFrame* frame = AsFrame(o))
            return frame;
    }
    return nullptr;
}

QWidget* FrameWidgetOf(QObject* from)
{
    for (QObject* o = from; o; o = o->parent()) {
        // The nearest frame decides: if it is not a widget the result is null, and the search goes
        // no higher.
        if (AsFrame(o))
            return qobject_cast<QWidget*>(o);
    }
    return nullptr;
}

QWidget* ShowMadeDocument(QWidget* frame, QWidget* window)
{
    if (!window)
        return nullptr;
    if (IFrame* main = AsFrame(frame)) {
        main->showDocument(window);
        return window;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Without this flag a window that has a parent would be shown embedded in it.
    window->setWindowFlag(Qt::Window);
    window->show();
    return window;
}

} // namespace hlm
