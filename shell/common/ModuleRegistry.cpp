#include "shell/common/ModuleRegistry.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"

#include <QDialog>

namespace hlm {

ModuleRegistry& ModuleRegistry::instance()
{
    static ModuleRegistry registry;
    return registry;
}

void ModuleRegistry::clear()
{
    if (m_typed.empty())
        return;
    m_typed.clear();
    emit modulesChanged();
}

int RunMadeModal(std::unique_ptr<QWidget> window, const std::function<void(QWidget&)>& read)
{
    auto* dialog = qobject_cast<QDialog*>(window.get());
    if (!dialog)
        return mrNone;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = RunModal(*dialog);
    if (read)
        read(*dialog);
    return result;
}

} // namespace hlm
