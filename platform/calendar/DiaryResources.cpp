/*
 * Joins user ids with commas for storage and splits them again, trimming blanks: "A, ,B" reads
 * back as A and B.
 */
#include "platform/calendar/DiaryResources.h"

namespace hlm {

QByteArray DiaryResourcesValue(const QStringList& users)
{
    return users.join(QLatin1Char(',')).toUtf8();
}

QStringList DiaryResourcesFrom(const QVariant& stored)
{
    // Bytes are decoded as UTF-8; other types go through their string form.
    const QString text = stored.typeId() == QMetaType::QByteArray ? QString::fromUtf8(stored.toByteArray())
                                                                  : stored.toString();
    QStringList users;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            users << part.trimmed();
    return users;
}

} // namespace hlm
