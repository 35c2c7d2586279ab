/*
 * Goes through the delivered catalogue in its own order, creates and seeds each table the database
 * lacks, and returns the names of those it made.
 */
#include "schema/DeliveredTables.h"

#include "schema/CreateDB.h"
#include "platform/db/Database.h"
#include "schema/ScreenSize.h"
#include "platform/db/Sql.h"
#include "schema/TableDDL.h"
#include "schema/UpdateProgress.h"

namespace hlm {

QStringList CreateDeliveredTables(QSqlDatabase& db, UpdateProgress* progress, const Catalogue& delivered)
{
    const Dialect& d = dialectOf(db);
    QStringList created;
    for (const QString& name : delivered.order()) {
        const TableDef* t = delivered.find(name);
        if (!t || d.tableExists(db, t->name))
            continue;
        if (progress)
            progress->WriteLog(QStringLiteral("Creating Table ") + t->name);
        // One transaction for each table: when a later one fails, the tables committed before it
        // stay, and the next call passes over them.
        sql::Transaction tx(db);
        sql::execBatch(db, createStatements(*t, d, defaultScreenSize().screenSize()));
        // An UPDATE reaches only rows that exist, so the batch above must already have inserted
        // the row with keyValue.
        for (const FileValue& f : t->fileValues) {
            const ColumnDef* col = t->column(f.column);
            const ColumnDef* key = t->column(f.keyColumn);
            sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(t->sqlName(), col->sqlName(), key->sqlName()),
                      {f.data, f.keyValue});
        }
        tx.commit();
        created << t->name;
    }
    return created;
}

} // namespace hlm
