#include "shell/main/Frame.h"

#include <QObject>

namespace hlm {

IFrame* AsFrame(QObject* object)
{
    return dynamic_cast<IFrame*>(object);
}

IFrame* FrameOf(QObject* from)
{
    for (QObject* o = from; o; o = o->parent()) {
        if (IFrame* frame = AsFrame(o))
            return frame;
    }
    return nullptr;
}

} // namespace hlm
