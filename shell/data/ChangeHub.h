#pragma once

#include "ChangeSet.h"

#include <QMetaObject>
#include <QObject>
#include <functional>

namespace hlm {

// Where committed writes are announced. Every outermost db::Unit, once its commit
// has gone through, hands what it wrote to the hub, which passes it on to every
// subscriber on the thread of the windows, after the command that committed has
// finished (the notice is queued, so a window never refreshes in the middle of
// its own save). A unit rolled back sends nothing.
//
// A window subscribes for as long as it lives and refreshes itself from the
// notice; no window tells another to reload:
//
//     TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) {
//         if (changes.touches(QStringLiteral("Clients"), m_clientGUID))
//             reloadClient();
//     });
class TChangeHub : public QObject {
    Q_OBJECT
public:
    static TChangeHub& instance();

    // react runs for every notice until owner is destroyed. An error it throws is
    // its own: it is logged and stops neither the other subscribers nor the
    // command that saved.
    QMetaObject::Connection subscribe(QObject* owner, std::function<void(const db::ChangeSet&)> react);

    // Hands out the notices still queued at once (a window about to read, a test).
    static void deliverPending();

signals:
    void Changed(const hlm::db::ChangeSet& changes);

private:
    TChangeHub();
    void post(const db::ChangeSet& changes);
};

} // namespace hlm
