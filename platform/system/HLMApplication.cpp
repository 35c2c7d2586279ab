#include "HLMApplication.h"

#include "CrashReporter.h"

#include <QEvent>
#include <QIcon>
#include <QMetaEnum>

namespace hlm {

HLMApplication::HLMApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Icons asked for by their theme name come from the icons built into the
    // program when the desktop has no icon theme.
    QIcon::setFallbackSearchPaths(QIcon::fallbackSearchPaths() << QStringLiteral(":/icons/32"));
}

bool HLMApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        CrashReporter::handleException(std::current_exception(), DescribeDelivery(receiver, event));
        return false;
    }
}

QString DescribeDelivery(const QObject* receiver, const QEvent* event)
{
    QString out = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("(nothing)");
    if (receiver && !receiver->objectName().isEmpty())
        out += QStringLiteral(" \"%1\"").arg(receiver->objectName());
    if (event) {
        const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(int(event->type()));
        out += QStringLiteral(", event %1").arg(key ? QString::fromLatin1(key) : QString::number(int(event->type())));
    }
    return out;
}

} // namespace hlm
