#pragma once

#include "admin/api/AdminModules.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "lettings/api/LettingsWindows.h"
#include "options/api/OptionsModule.h"
#include "property/api/PropertyWindows.h"
#include "reports/api/ReportWindows.h"
#include "sales/api/SalesWindows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>

class QWidget;

namespace hlm {

// What the main window hands a module's factory when it opens the module.
struct ModuleRequest {
    ModuleRequest() = default;
    explicit ModuleRequest(QWidget* owner, QString guid = {}, bool archived = false)
        : owner(owner), guid(std::move(guid)), archived(archived)
    {
    }

    QWidget* owner = nullptr; // the main window
    QString guid;             // the record to show first; empty for none
    bool archived = false;    // archive mode of the record windows
    int category = 0;         // client category of the professionals lists
    OptionsHandOver options;
    ViewingsHandOver viewings;
    CallerHandOver caller;
    MailHandOver mail;
    LetterHistoryHandOver letters;
    ApplicantHandOver applicant;
    LandlordHandOver landlord;
    AMLRiskHandOver aml;
    // From the property window (property/api/PropertyWindows.h).
    PropertyHandOver property;
    MatchHandOver match;
    DiaryEventHandOver diaryEvent;
    TaskHandOver task;
    DatedNoteCopyHandOver noteCopy;
};

// Makes the module's window, not yet shown. The main window shows it as the
// module is meant to be shown: as a tabbed document, or modally (a QDialog,
// freed afterwards). nullptr when the module declines to open.
using ModuleFactory = std::function<QWidget*(const ModuleRequest&)>;

// The windows of the subsystems, keyed by module name. The main window enables
// an action only when its module is registered (and the user's rights allow),
// so each subsystem switches its own actions on by registering its windows.
class ModuleRegistry : public QObject {
    Q_OBJECT
public:
    static ModuleRegistry& instance();

    // Replaces an earlier factory of the same name.
    void registerModule(const QString& name, ModuleFactory factory);
    void unregisterModule(const QString& name);
    bool has(const QString& name) const;
    QStringList names() const;
    // The new window, or nullptr when the module is missing or declines.
    QWidget* create(const QString& name, const ModuleRequest& request) const;

    // Windows opened by the type of their request. The request struct lives in
    // the face of the subsystem that owns the window and names what opening it
    // gives back (its Result: the window made, or what a modal window ended
    // with). The subsystem adds its factory at start-up; callers open the
    // window without linking the subsystem, and enable the action that opens
    // it only while has<Request>() holds.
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
    // What the factory gives back; the Result's default when none is added.
    template <class Request>
    typename Request::Result open(const Request& request) const
    {
        const auto it = m_typed.find(std::type_index(typeid(Request)));
        if (it == m_typed.end())
            return typename Request::Result{};
        return (*std::static_pointer_cast<Factory<Request>>(it->second))(request);
    }

signals:
    void modulesChanged();

private:
    ModuleRegistry() = default;
    std::map<QString, ModuleFactory> m_factories;
    std::map<std::type_index, std::shared_ptr<void>> m_typed;
};

// The shell's own windows by module name; the subsystems' are in their faces.
namespace modules {
inline const QString Upload = QStringLiteral("Upload");                       // TUploadForm (modal)
} // namespace modules

} // namespace hlm
