/*
 * Finds the size that screen-dependent layout defaults are worked out from, falling back to a
 * fixed one when no usable screen can be read.
 */
#include "schema/ScreenSize.h"

#include <QGuiApplication>
#include <QScreen>

namespace hlm {

QSize PrimaryScreenSize::screenSize() const
{
    // A console program's plain QCoreApplication fails this cast, so no screen is asked for.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize s = screen->size();
            if (s.width() > 0 && s.height() > 0)
                return s;
        }
    }
    return {1024, 768};
}

const ScreenSizeProvider& defaultScreenSize()
{
    static const PrimaryScreenSize provider;
    return provider;
}

} // namespace hlm
