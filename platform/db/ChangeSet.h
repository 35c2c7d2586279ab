#pragma once

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QSqlDatabase;

namespace hlm::db {

// What one unit of work wrote, told to whoever shows those rows once the unit is
// committed: per table of the catalogue, the GUIDs of the rows written, or "any
// row" where a statement wrote rows it did not name. Table names compare in any
// case and come out as the catalogue spells them; GUIDs in the braced upper-case
// form.
class ChangeSet {
public:
    // Rows written and named (a dataset's post names the row it wrote).
    void addRows(const QString& table, const QStringList& guids);
    void addRow(const QString& table, const QString& guid) { addRows(table, {guid}); }
    // Rows written that are not named: a reader takes any of the table's rows as
    // changed.
    void addTable(const QString& table);
    void merge(const ChangeSet& other);

    bool isEmpty() const { return m_tables.isEmpty(); }
    // The tables written, sorted.
    QStringList tables() const;
    bool touches(const QString& table) const;
    // The row may have changed: it was named, or the table was written without names.
    bool touches(const QString& table, const QString& guid) const;
    bool touchesAny(const QString& table, const QStringList& guids) const;
    // The rows named for the table.
    QSet<QString> rows(const QString& table) const;
    // Whether rows of the table were written without being named.
    bool anyRow(const QString& table) const;

private:
    struct Table {
        QString name;
        QSet<QString> guids;
        bool anyRow = false;
    };
    Table* entry(const QString& table);
    const Table* find(const QString& table) const;
    QHash<QString, Table> m_tables; // by lower-case name
};

// Called with the changes of every outermost unit once it is committed. One
// listener at a time (the change hub of the application sets it).
using ChangeListener = std::function<void(const ChangeSet&)>;
void setChangeListener(ChangeListener listener);

namespace detail {
// The statement ran on db: if a unit is open there and the statement writes a
// table of the catalogue, the unit records the table as written, rows unnamed.
void noteStatement(const QSqlDatabase& db, const QString& sql);
// Hands a committed outermost unit's changes to the listener.
void announce(const ChangeSet& changes);
} // namespace detail

} // namespace hlm::db

Q_DECLARE_METATYPE(hlm::db::ChangeSet)
