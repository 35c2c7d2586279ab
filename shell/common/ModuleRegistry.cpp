#include "shell/common/ModuleRegistry.h"

#include <QWidget>

namespace hlm {

ModuleRegistry& ModuleRegistry::instance()
{
    static ModuleRegistry registry;
    return registry;
}

void ModuleRegistry::registerModule(const QString& name, ModuleFactory factory)
{
    if (factory)
        m_factories[name] = std::move(factory);
    else
        m_factories.erase(name);
    emit modulesChanged();
}

void ModuleRegistry::unregisterModule(const QString& name)
{
    if (m_factories.erase(name) > 0)
        emit modulesChanged();
}

bool ModuleRegistry::has(const QString& name) const
{
    return m_factories.count(name) > 0;
}

QStringList ModuleRegistry::names() const
{
    QStringList out;
    for (const auto& [name, factory] : m_factories)
        out.append(name);
    return out;
}

QWidget* ModuleRegistry::create(const QString& name, const ModuleRequest& request) const
{
    const auto it = m_factories.find(name);
    return it == m_factories.end() ? nullptr : it->second(request);
}

} // namespace hlm
