#pragma once

#include "platform/widgets/WaitCursor.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>

class QWidget;

namespace hlm {

// The windows of the subsystems, keyed by the type of their request. The
// request struct lives in the face of the subsystem that owns the window and
// names what opening it gives back (its Result: the window made, not yet
// shown, or what a modal window ended with). The subsystem adds its factory at
// start-up; callers open the window without linking the subsystem, and enable
// the action that opens it only while has<Request>() holds, so each subsystem
// switches its own actions on by adding its windows.
class ModuleRegistry : public QObject {
    Q_OBJECT
public:
    static ModuleRegistry& instance();

    template <class Request>
    using Factory = std::function<typename Request::Result(const Request&)>;

    // Replaces an earlier factory of the same request.
    template <class Request>
    void add(Factory<Request> factory)
    {
        m_typed[std::type_index(typeid(Request))] = std::make_shared<Factory<Request>>(std::move(factory));
        emit modulesChanged();
    }
    template <class Request>
    void remove()
    {
        if (m_typed.erase(std::type_index(typeid(Request))) > 0)
            emit modulesChanged();
    }
    template <class Request>
    bool has() const
    {
        return m_typed.count(std::type_index(typeid(Request))) > 0;
    }
    // What the factory gives back; the Result's default (no window) when none is added.
    template <class Request>
    typename Request::Result open(const Request& request) const
    {
        const auto it = m_typed.find(std::type_index(typeid(Request)));
        if (it == m_typed.end())
            return typename Request::Result{};
        return (*std::static_pointer_cast<Factory<Request>>(it->second))(request);
    }

    // Takes every factory back: a program's end, or a test starting afresh.
    void clear();

signals:
    void modulesChanged();

private:
    ModuleRegistry() = default;
    std::map<std::type_index, std::shared_ptr<void>> m_typed;
};

// Whether a window of this request can be opened now; a plain function, for
// tables of commands that each wait for their window.
template <class Request>
bool Registered()
{
    return ModuleRegistry::instance().has<Request>();
}

// What an action or button that opens a missing window says it waits for.
QString WaitsForItsWindow();
// The same, naming the window: "Waits for the client record window, ...".
QString WaitsForWindow(const QString& what);

// Enables a button that opens the window of a request (registered is
// Registered<Request>) only while that window is in the registry and when, if
// given, holds: at once, on every change of the registry, and whenever the
// function returned is called. While the window is missing, the button's tip
// says so.
std::function<void()> EnableWhileRegistered(QWidget* widget, bool (*registered)(), std::function<bool()> when = {});

// Runs a window made for a modal dialog and frees it; read sees the dialog
// after it closed. mrNone when there is no window or it is no QDialog.
int RunMadeModal(std::unique_ptr<QWidget> window, const std::function<void(QWidget&)>& read = {});

// Opens the window of a request modally over the request's owner (from when
// none is given) and frees it afterwards; read sees the dialog before it goes.
// The dialog's result; mrNone when the window is missing, declines or is no
// dialog.
template <class Request>
int OpenModal(QWidget* from, Request request, const std::function<void(QWidget&)>& read = {})
{
    static_assert(std::is_same_v<typename Request::Result, QWidget*>);
    if (!request.owner)
        request.owner = from;
    std::unique_ptr<QWidget> window;
    {
        TWaitCursor busy;
        window.reset(ModuleRegistry::instance().open(request));
    }
    return RunMadeModal(std::move(window), read);
}

} // namespace hlm
