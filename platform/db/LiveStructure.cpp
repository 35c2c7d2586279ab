/*
 * Compares two table structures by listing what would turn one into the other; they count as the
 * same when that list is empty. Columns and indexes are paired by exact name, first through the
 * target for additions and changes, then through this structure for what is dropped. The text
 * helpers bring type names and prefixed names to one form for such comparing.
 */
#include "platform/db/LiveStructure.h"

#include <algorithm>

namespace hlm {

namespace {

QString describe(const LiveColumn& c)
{
    QString d = c.type;
    if (c.autoInc)
        d += QStringLiteral(" counter");
    if (c.notNull)
        d += QStringLiteral(" NOT NULL");
    if (!c.defaultExpr.isEmpty())
        d += QStringLiteral(" DEFAULT ") + c.defaultExpr;
    return d;
}

} // namespace

// The order matters: blanks are first reduced to single ones, which the two replacements rely on.
// "numeric  (10, 2)" becomes "NUMERIC(10,2)".
QString normaliseType(QString t)
{
    t = t.simplified().toUpper();
    t.replace(QStringLiteral(" ("), QStringLiteral("("));
    t.replace(QStringLiteral(", "), QStringLiteral(","));
    return t;
}

QString stripPrefix(const QString& name, const QString& prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()) : name;
}

// The pointer leads into the columns list, so it holds only until that list changes.
const LiveColumn* TableStructure::column(const QString& name) const
{
    for (const LiveColumn& c : columns) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

const LiveColumn* TableStructure::columnIgnoringCase(const QString& name) const
{
    for (const LiveColumn& c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

bool TableStructure::sameAs(const TableStructure& other) const
{
    return differences(other).isEmpty();
}

// The direction counts: swapping the two structures turns "added" into "dropped". A renamed column
// shows as one added and one dropped.
QStringList TableStructure::differences(const TableStructure& target) const
{
    QStringList out;
    for (const LiveColumn& c : target.columns) {
        const LiveColumn* mine = column(c.name);
        if (!mine)
            out << QStringLiteral("column %1 added: %2").arg(c.name, describe(c));
        else if (!(*mine == c))
            out << QStringLiteral("column %1: %2 -> %3").arg(c.name, describe(*mine), describe(c));
    }
    for (const LiveColumn& c : columns) {
        if (!target.column(c.name))
            out << QStringLiteral("column %1 dropped").arg(c.name);
    }
    auto findIndex = [](const QList<LiveIndex>& list, const QString& name) {
        return std::find_if(list.begin(), list.end(), [&](const LiveIndex& i) { return i.name == name; });
    };
    for (const LiveIndex& i : target.indexes) {
        const auto mine = findIndex(indexes, i.name);
        // The order of an index's columns matters here: (A, B) and (B, A) differ.
        if (mine == indexes.end())
            out << QStringLiteral("index %1 added (%2)").arg(i.name, i.columns.join(QStringLiteral(", ")));
        else if (mine->columns != i.columns)
            out << QStringLiteral("index %1: (%2) -> (%3)")
                       .arg(i.name, mine->columns.join(QStringLiteral(", ")), i.columns.join(QStringLiteral(", ")));
    }
    for (const LiveIndex& i : indexes) {
        if (findIndex(target.indexes, i.name) == target.indexes.end())
            out << QStringLiteral("index %1 dropped").arg(i.name);
    }
    return out;
}

} // namespace hlm
