/*
 * Holds the shared registry of window factories and what callers build on it: buttons that follow
 * modulesChanged to switch themselves on and off, and the running of a made window as a modal
 * dialog.
 */
#include "shell/common/ModuleRegistry.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace hlm {

ModuleRegistry& ModuleRegistry::instance()
{
    static ModuleRegistry registry;
    return registry;
}

void ModuleRegistry::clear()
{
    // An empty registry stays silent, so listeners aren't woken without a change.
    if (m_typed.empty())
        return;
    m_typed.clear();
    emit modulesChanged();
}

QString WaitsForItsWindow()
{
    return QStringLiteral("Waits for its window, which this installation does not have yet");
}

QString WaitsForWindow(const QString& what)
{
    return QStringLiteral("Waits for the %1 window, which is not part of this installation yet.").arg(what);
}

std::function<void()> EnableWhileRegistered(QWidget* widget, bool (*registered)(), std::function<bool()> when)
{
    const QPointer<QWidget> guard(widget);
    // Remembered once; a tip set on the widget later is overwritten at the next update.
    const QString ownTip = widget->toolTip();
    auto update = [guard, registered, when = std::move(when), ownTip] {
        // The returned function may outlive the widget, so it does nothing once the widget is
        // gone.
        if (!guard)
            return;
        const bool has = registered();
        guard->setEnabled(has && (!when || when()));
        guard->setToolTip(has ? ownTip
                              : ownTip + (ownTip.isEmpty() ? QString() : QStringLiteral(": ")) + WaitsForItsWindow());
    };
    QObject::connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, widget, update);
    update();
    return update;
}

int RunMadeModal(std::unique_ptr<QWidget> window, const std::function<void(QWidget&)>& read)
{
    auto* dialog = qobject_cast<QDialog*>(window.get());
    if (!dialog)
        return mrNone;
    // The unique_ptr frees the dialog, and read still needs it after closing, so closing must not
    // delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = RunModal(*dialog);
    if (read)
        read(*dialog);
    return result;
}

} // namespace hlm
