/*
 * Keeps a user's named grid filters as rows of UserDefaults, found by user, list kind and filter
 * name together. Saving passes the name through CheckFilterName, then updates the matching row or
 * inserts one. Loading and deleting use the same three-part key but take the name untrimmed, so a
 * caller passes it as UserFilterNames returned it.
 */
#include "SavedFilters.h"

#include "ColumnWidths.h"
#include "Sql.h"
#include "Unit.h"
#include "TableNames.h"

#include <QSqlQuery>

namespace hlm {

int FilterNameLength()
{
    return CatalogueTextWidth(QStringLiteral("UserDefaults"), QStringLiteral("FilterName"));
}

namespace UD = tbl::UserDefaults;

namespace {

QString whereName()
{
    // The three values bind in the order user, list kind, name. SaveUserFilter binds its text
    // first, because SET stands before WHERE.
    return QStringLiteral("%1 = ? AND %2 = ? AND %3 = ?").arg(UD::UserGUID, UD::Type, UD::FilterName);
}

} // namespace

QString CheckFilterName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Please enter a name for the filter.");
    if (trimmed.size() > FilterNameLength())
        return QStringLiteral("The name of a filter may have at most %1 characters.").arg(FilterNameLength());
    // A tab inside "a<tab>b" is refused, but a line break at the end was already trimmed away. The
    // two separators have Unicode categories of their own, so the category tests miss them.
    for (const QChar c : trimmed)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("The name of a filter may not hold line breaks or control characters.");
    return {};
}

QStringList UserFilterNames(QSqlDatabase& db, const QString& userGUID, int listKind)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? ORDER BY %1")
                                .arg(UD::FilterName, UD::table, UD::UserGUID, UD::Type),
                            {userGUID, listKind});
    QStringList names;
    // The query has no DISTINCT, so rows sharing a name are folded here.
    while (q.next())
        if (!names.contains(q.value(0).toString()))
            names << q.value(0).toString();
    return names;
}

std::optional<QByteArray> LoadUserFilter(QSqlDatabase& db, const QString& userGUID, int listKind,
                                         const QString& name)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(UD::Filter, UD::table, whereName()),
                            {userGUID, listKind, name});
    // A row with an empty filter gives an empty array, which a caller can tell from no row.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toByteArray();
}

QString SaveUserFilter(QSqlDatabase& db, const QString& userGUID, int listKind, const QString& name,
                       const QByteArray& text)
{
    if (const QString error = CheckFilterName(name); !error.isEmpty())
        return error;
    const QString trimmed = name.trimmed();
    hlm::db::Unit unit(db);
    const int changed = sql::execAffected(
        db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(UD::table, UD::Filter, whereName()),
        {text, userGUID, listKind, trimmed});
    // No row matched, so this is a new name. If several rows share the name, the update has
    // rewritten them all.
    if (changed == 0)
        sql::exec(db,
                  QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                      .arg(UD::table, UD::UserGUID, UD::Type, UD::FilterName, UD::Filter),
                  {userGUID, listKind, trimmed, text});
    unit.commit();
    return {};
}

bool DeleteUserFilter(QSqlDatabase& db, const QString& userGUID, int listKind, const QString& name)
{
    hlm::db::Unit unit(db);
    const int n = sql::execAffected(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(UD::table, whereName()),
                                    {userGUID, listKind, name});
    unit.commit();
    return n > 0;
}

} // namespace hlm
