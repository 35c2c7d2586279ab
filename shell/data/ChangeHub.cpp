#include "ChangeHub.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <exception>

namespace hlm {

TChangeHub::TChangeHub()
{
    qRegisterMetaType<db::ChangeSet>();
    db::setChangeListener([this](const db::ChangeSet& changes) { post(changes); });
}

TChangeHub& TChangeHub::instance()
{
    // Made on the first subscription or commit after start-up; lives as long as
    // the program, on the thread that made it (the windows' thread).
    static TChangeHub* hub = new TChangeHub;
    return *hub;
}

void TChangeHub::post(const db::ChangeSet& changes)
{
    // Queued from any thread: the windows hear of it on their own thread, after
    // the committing command has returned.
    QMetaObject::invokeMethod(
        this, [this, changes] { emit Changed(changes); }, Qt::QueuedConnection);
}

QMetaObject::Connection TChangeHub::subscribe(QObject* owner, std::function<void(const db::ChangeSet&)> react)
{
    return connect(this, &TChangeHub::Changed, owner, [react = std::move(react)](const db::ChangeSet& changes) {
        try {
            react(changes);
        } catch (const std::exception& e) {
            qWarning("A window could not refresh after a change: %s", e.what());
        }
    });
}

void TChangeHub::deliverPending()
{
    QCoreApplication::sendPostedEvents(&instance(), QEvent::MetaCall);
}

} // namespace hlm
