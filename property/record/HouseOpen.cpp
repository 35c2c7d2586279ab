/*
 * Opens registered modules either as lasting windows or as modal dialogs; the two differ in who
 * frees the widget.
 */
#include "property/record/HouseOpen.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/main/Frame.h"

#include <QDialog>
#include <memory>

namespace hlm {

QWidget* OpenModuleWindow(QWidget* from, const QString& module, ModuleRequest request)
{
    if (IFrame* main = FrameOf(from))
        return main->openDocument(module, std::move(request));
    if (!request.owner)
        request.owner = from;
    QWidget* window = ModuleRegistry::instance().create(module, request);
    if (window) {
        window->setAttribute(Qt::WA_DeleteOnClose);
        // A widget with a parent would otherwise be embedded in it. The flag is set before show
        // because changing it hides the widget.
        window->setWindowFlag(Qt::Window);
        window->show();
    }
    return window;
}

int OpenModuleDialog(QWidget* from, const QString& module, ModuleRequest request,
                     const std::function<void(QWidget&)>& read)
{
    if (!request.owner)
        request.owner = from;
    std::unique_ptr<QWidget> window(ModuleRegistry::instance().create(module, request));
    auto* dialog = qobject_cast<QDialog*>(window.get());
    if (!dialog)
        return mrNone;
    // The unique_ptr owns the dialog; deleting itself on close would free it twice and leave read
    // with a dead object.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = RunModal(*dialog);
    // This runs after a cancel as well.
    if (read)
        read(*dialog);
    return result;
}

} // namespace hlm
