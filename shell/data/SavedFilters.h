#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace hlm {

// The grid filters a user saved by name for one kind of list (UserDefaults):
// the text is FilterCriteria::toText(), the same on every engine.

// How long a filter's name may be: its column's width.
int FilterNameLength();
// The filter a list window applies by itself when it opens.
inline const QString DefaultFilterName = QStringLiteral("<Default>");

// Why a name cannot be saved (empty once trimmed, longer than the column,
// holding line breaks or other control characters); empty when it can.
QString CheckFilterName(const QString& name);

// The names the user saved for the list kind, in name order.
QStringList UserFilterNames(QSqlDatabase& db, const QString& userGUID, int listKind);
// The saved text of that name; nothing when there is no such filter.
std::optional<QByteArray> LoadUserFilter(QSqlDatabase& db, const QString& userGUID, int listKind,
                                         const QString& name);
// Saves the text under the name (trimmed), replacing a filter of that name, in
// one transaction. A name CheckFilterName refuses writes nothing and returns
// its message; empty on success. Database errors reach the caller.
QString SaveUserFilter(QSqlDatabase& db, const QString& userGUID, int listKind, const QString& name,
                       const QByteArray& text);
// Deletes the filter of that name; false when there was none.
bool DeleteUserFilter(QSqlDatabase& db, const QString& userGUID, int listKind, const QString& name);

} // namespace hlm
