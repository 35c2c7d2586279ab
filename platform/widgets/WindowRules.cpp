/*
 * Watches the whole application's events through one filter and applies two rules to secondary
 * windows: placement on the first show and closing on a plain Escape. A show marks the window and
 * queues PlaceWindow, which centres the frame over its owner with CentredOver and then pulls it
 * onto the screen with KeepInside.
 */
#include "WindowRules.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace hlm {

namespace {

// A dialog or a window opened from another one, other than a menu, tip or splash.
bool isSecondaryWindow(const QWidget* w)
{
    // A window without a parent counts only when it is a dialog, which leaves parentless main
    // windows out of both rules.
    if (!w->isWindow() || (!w->parentWidget() && !qobject_cast<const QDialog*>(w)))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Tool || type == Qt::Dialog || type == Qt::Sheet;
}

// Set on a window at its first show, so that a later show leaves it where the user moved it.
const char* PlacedProperty = "hlmPlaced";

} // namespace

QRect KeepInside(const QRect& frame, const QRect& available)
{
    QRect r = frame;
    if (!available.isValid())
        return r;
    // Right and bottom go first so that left and top win when the frame is too large. On an area
    // from 0 to 1919, a frame 2000 wide at -50 moves to -80 and then to 0.
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

QRect CentredOver(const QSize& size, const QRect& owner)
{
    // A window larger than its owner overhangs equally on both sides: 1200 wide over an owner at
    // 100 that is 1000 wide starts at 0.
    return QRect(QPoint(owner.left() + (owner.width() - size.width()) / 2,
                        owner.top() + (owner.height() - size.height()) / 2),
                 size);
}

void PlaceWindow(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QRect frame = window->frameGeometry();
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // Qt sets WA_Moved once a window has been positioned explicitly; such a position is kept and
    // only corrected to fit the screen.
    if (!window->testAttribute(Qt::WA_Moved) && owner && owner->isVisible())
        frame = CentredOver(frame.size(), owner->frameGeometry());
    // No screen is found when the frame's centre lies outside all of them, hence the fallbacks.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect placed = KeepInside(frame, screen->availableGeometry());
    if (placed.topLeft() != window->frameGeometry().topLeft())
        window->move(placed.topLeft() + (window->pos() - window->frameGeometry().topLeft()));
}

void TWindowRules::install()
{
    // The filter belongs to the application and dies with it; the QPointer then turns null, so a
    // second install is possible only after that.
    static QPointer<TWindowRules> installed;
    if (installed || !qApp)
        return;
    installed = new TWindowRules(qApp);
    qApp->installEventFilter(installed);
}

bool TWindowRules::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Show)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !isSecondaryWindow(w))
        return false;
    if (type == QEvent::Show) {
        // Placed once its own show has laid it out (and maybe placed it).
        if (!w->property(PlacedProperty).toBool()) {
            w->setProperty(PlacedProperty, true);
            QPointer<QWidget> guard(w);
            // The zero delay runs this after the current event is handled. The window may be
            // hidden again by then, so visibility is checked.
            QTimer::singleShot(0, w, [guard] {
                if (guard && guard->isVisible())
                    PlaceWindow(guard);
            });
        }
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only once the key has come up to the window itself: no widget in it took it.
    // Dialogs close on Escape by themselves.
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || qobject_cast<QDialog*>(w) ||
        !w->parentWidget())
        return false;
    // The filter runs ahead of the window's own key handler, and the key counts as used even if
    // the close event refuses.
    w->close();
    return true;
}

} // namespace hlm
