#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariant>

namespace hlm {

// The users a diary entry belongs to as Diary.Resources keeps them: their
// GUIDs separated by commas, as UTF-8. The diary, the record windows that keep
// appointments and the upgrade all read and write this one form.
QByteArray DiaryResourcesValue(const QStringList& users);
QStringList DiaryResourcesFrom(const QVariant& stored);

} // namespace hlm
