#pragma once

#include "platform/widgets/DialogRunner.h"
#include "platform/db/Sql.h"

#include <QSqlDatabase>
#include <QStringList>

namespace hlm::test {

// A count the statement returns.
inline int count(QSqlDatabase& db, const QString& sqlText, const QVariantList& params = {})
{
    return sql::scalar(db, sqlText, params).toInt();
}

// The message of a message dialog: its lines between the kind and the time.
inline QString shown(const ScriptedDialogRunner::Seen& seen)
{
    QStringList lines = seen.text.trimmed().split(QLatin1Char('\n'));
    if (lines.size() >= 3) {
        lines.removeFirst();
        lines.removeLast();
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace hlm::test
