#pragma once

#include <QMutex>
#include <QObject>
#include <functional>
#include <memory>

namespace hlm {

// Work that may hang (a network request with its time-out) run on a worker,
// its result handed to a function on the thread of a context object. When the
// context is destroyed first, the result is dropped: the worker never touches
// it. Nothing waits for the worker, so closing a window is never held up.
namespace background {

struct Guard {
    QMutex mutex;
    QObject* relay = nullptr; // a child of the context; cleared when it goes
};

std::shared_ptr<Guard> guardFor(QObject* context);
void start(std::function<void()> job);

} // namespace background

template <class T>
void RunInBackground(QObject* context, std::function<T()> work, std::function<void(const T&)> done)
{
    auto guard = background::guardFor(context);
    background::start([guard, work = std::move(work), done = std::move(done)] {
        T result = work();
        QMutexLocker lock(&guard->mutex);
        if (QObject* relay = guard->relay) {
            QMetaObject::invokeMethod(
                relay,
                [relay, done, result = std::move(result)] {
                    relay->deleteLater();
                    done(result);
                },
                Qt::QueuedConnection);
        }
    });
}

} // namespace hlm
