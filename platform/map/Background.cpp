#include "platform/map/Background.h"

#include <QThreadPool>

namespace hlm::background {

namespace {

// The hand-over point of one run: a child of the context, so that it goes
// with it, and cuts the worker off under the guard's lock as it goes.
class Relay final : public QObject {
public:
    Relay(QObject* context, std::shared_ptr<Guard> guard)
        : QObject(context)
        , m_guard(std::move(guard))
    {
        m_guard->relay = this;
    }
    ~Relay() override
    {
        QMutexLocker lock(&m_guard->mutex);
        m_guard->relay = nullptr;
    }

private:
    std::shared_ptr<Guard> m_guard;
};

} // namespace

std::shared_ptr<Guard> guardFor(QObject* context)
{
    auto guard = std::make_shared<Guard>();
    new Relay(context, guard);
    return guard;
}

void start(std::function<void()> job)
{
    // One pool, never destroyed: a request stuck until its time-out must not
    // hold up the closing of the program.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(4);
        return p;
    }();
    pool->start(std::move(job));
}

} // namespace hlm::background
