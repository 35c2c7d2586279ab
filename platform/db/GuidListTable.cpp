/*
 * Turns a list of GUIDs into a temporary table and gives the SQL condition that tests a column
 * against it. Fill must run first, on the connection the query will use. The object holds only the
 * table's name, so the rows live in the database alone.
 */
#include "platform/db/GuidListTable.h"

#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"

#include <QSet>

namespace hlm::db {

namespace {
// Rows per INSERT: well under SQLite's 32,766 and PostgreSQL's 65,535 bound values.
constexpr int Slice = 500;
} // namespace

TGuidListTable::TGuidListTable(QString name) : m_name(std::move(name)) {}

int TGuidListTable::Fill(QSqlDatabase& db, const QStringList& guids) const
{
    QStringList rows;
    QSet<QString> seen;
    for (const QString& g : guids) {
        const QString n = NormaliseGuid(g);
        // Spellings are unified before this test, as a repeated GUID would break the primary key
        // and fail the INSERT.
        if (n.isEmpty() || seen.contains(n))
            continue;
        seen.insert(n);
        rows << n;
    }
    const Dialect& d = Database::dialect();
    sql::exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_name));
    sql::exec(db, d.createTempTable(m_name, QStringLiteral("\"GUID\" VARCHAR(38) PRIMARY KEY")));
    // 1,200 rows go in as 500, 500 and 200; with none, the table stays empty.
    for (qsizetype from = 0; from < rows.size(); from += Slice) {
        const QStringList slice = rows.mid(from, Slice);
        QStringList values;
        QVariantList params;
        for (const QString& g : slice) {
            values << QStringLiteral("(?)");
            params << g;
        }
        sql::exec(db, QStringLiteral("INSERT INTO %1 (\"GUID\") VALUES %2").arg(m_name, values.join(QLatin1Char(','))),
                  params);
    }
    d.tempTableFilled(db, m_name);
    return int(rows.size());
}

QString TGuidListTable::Condition(const QString& column) const
{
    return QStringLiteral("%1 IN (SELECT \"GUID\" FROM %2)").arg(column, m_name);
}

} // namespace hlm::db
