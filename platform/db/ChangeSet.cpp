/*
 * Gathers what a unit of work wrote and hands it to a single listener. Named rows enter as GUIDs
 * through addRows, while noteStatement sees only SQL text and so marks the whole table through
 * addTable. Both go through entry, which files a table under its lower-case catalogue name, and
 * find looks it up the same way.
 */
#include "ChangeSet.h"

#include "Sql.h"
#include "Unit.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <algorithm>

namespace hlm::db {

namespace {

ChangeListener& listener()
{
    static ChangeListener l;
    return l;
}

QString guidForm(const QString& guid)
{
    // Braces are neither added nor removed, so a GUID passed without them does not match the same
    // one stored with them.
    return guid.trimmed().toUpper();
}

} // namespace

ChangeSet::Table* ChangeSet::entry(const QString& table)
{
    // A table the catalogue does not know is kept under the name given. The pointer returned leads
    // into the hash, so use it before the next entry call, which may move the tables.
    const QString declared = sql::catalogueTable(table);
    const QString name = declared.isEmpty() ? table : declared;
    Table& t = m_tables[name.toLower()];
    if (t.name.isEmpty())
        t.name = name;
    return &t;
}

const ChangeSet::Table* ChangeSet::find(const QString& table) const
{
    const auto it = m_tables.constFind(table.toLower());
    if (it != m_tables.cend())
        return &*it;
    const QString declared = sql::catalogueTable(table);
    const auto again = m_tables.constFind(declared.toLower());
    return declared.isEmpty() || again == m_tables.cend() ? nullptr : &*again;
}

void ChangeSet::addRows(const QString& table, const QStringList& guids)
{
    // The entry is made even when no GUID is usable: an empty list leaves touches(table) true but
    // touches(table, guid) false.
    Table* t = entry(table);
    for (const QString& g : guids)
        if (!g.trimmed().isEmpty())
            t->guids.insert(guidForm(g));
}

void ChangeSet::addTable(const QString& table)
{
    entry(table)->anyRow = true;
}

void ChangeSet::merge(const ChangeSet& other)
{
    for (const Table& o : other.m_tables) {
        Table* t = entry(o.name);
        t->guids.unite(o.guids);
        t->anyRow = t->anyRow || o.anyRow;
    }
}

QStringList ChangeSet::tables() const
{
    QStringList names;
    for (const Table& t : m_tables)
        names << t.name;
    // The hash has no dependable order, so sorting keeps the result stable between runs.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool ChangeSet::touches(const QString& table) const
{
    return find(table) != nullptr;
}

bool ChangeSet::touches(const QString& table, const QString& guid) const
{
    const Table* t = find(table);
    return t && (t->anyRow || t->guids.contains(guidForm(guid)));
}

bool ChangeSet::touchesAny(const QString& table, const QStringList& guids) const
{
    // An empty list gives false, even for a table with unnamed writes.
    return std::any_of(guids.cbegin(), guids.cend(), [&](const QString& g) { return touches(table, g); });
}

QSet<QString> ChangeSet::rows(const QString& table) const
{
    // Named rows alone can understate the change; check anyRow as well before relying on this set.
    const Table* t = find(table);
    return t ? t->guids : QSet<QString>();
}

bool ChangeSet::anyRow(const QString& table) const
{
    const Table* t = find(table);
    return t && t->anyRow;
}

void setChangeListener(ChangeListener l)
{
    listener() = std::move(l);
}

namespace detail {

void noteStatement(const QSqlDatabase& db, const QString& sql)
{
    Unit* unit = Unit::current(db);
    if (!unit || QuietStatements::active())
        return;
    // INSERT [OR ...] INTO t, UPDATE t, DELETE FROM t; the name bare or quoted.
    static const QRegularExpression write(
        QStringLiteral("^\\s*(?:INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|UPDATE|DELETE\\s+FROM)\\s+\"?([A-Za-z_][A-Za-z0-9_]*)\"?"),
        QRegularExpression::CaseInsensitiveOption);
    // The match is anchored at the start, so only the leading verb and its table count: "INSERT OR
    // REPLACE INTO Diary ..." yields Diary, a SELECT nothing.
    const QRegularExpressionMatch m = write.match(sql);
    if (!m.hasMatch())
        return;
    // Temporary tables and the like are nobody else's concern.
    const QString table = sql::catalogueTable(m.captured(1));
    if (!table.isEmpty())
        unit->changes().addTable(table);
}

void announce(const ChangeSet& changes)
{
    if (listener())
        listener()(changes);
}

} // namespace detail

} // namespace hlm::db
