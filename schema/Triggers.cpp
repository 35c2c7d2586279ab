#include "Triggers.h"

#include "CaptureFlag.h"
#include "Catalogue.h"
#include "Database.h"
#include "Sql.h"
#include "StoredRoutines.h"
#include "TableNames.h"
#include "TableStructure.h"
#include "UpdateProgress.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace hlm {

namespace {

const QString kAmendDateTime = QStringLiteral("AmendDateTime");

// A column as the trigger writes it: its name for SyncLocal (the catalogue's
// spelling) and for SQL (quoted where the catalogue quotes it).
struct CaptureColumn {
    QString name;
    QString sql;
    bool isAmendDateTime = false;
};

struct CaptureTable {
    QString name;   // the catalogue's spelling
    QString sql;    // as written in SQL
    bool quoted = false;
    QList<CaptureColumn> columns;   // in the table's column order, without RecRv and secrets
    QStringList updateOf;           // what an update must set to be captured
    bool hasAmendDateTime = false;
};

QString literal(const QString& text)
{
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString quoted(const QString& name)
{
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString triggerName(const CaptureTable& t, const QString& suffix)
{
    const QString name = t.name + QStringLiteral("_Trigger") + suffix;
    return t.quoted ? quoted(name) : name;
}

// The table as the database has it, its columns in their order.
bool readCaptureTable(QSqlDatabase& db, const QString& table, CaptureTable& out)
{
    const TableDef* def = Catalogue::builtIn().find(table);
    if (!def || !Database::dialect().tableExists(db, def->name))
        return false;
    out.name = def->name;
    out.sql = def->sqlName();
    out.quoted = def->quoted;
    for (const QString& live : LiveColumnNames(db, *def)) {
        if (IsRowVersionColumn(*def, live))
            continue;
        const ColumnDef* col = def->column(live);
        CaptureColumn c;
        c.name = col ? col->name : live;
        c.sql = col ? col->sqlName() : quoted(live);
        c.isAmendDateTime = c.name.compare(kAmendDateTime, Qt::CaseInsensitive) == 0;
        if (c.isAmendDateTime)
            out.hasAmendDateTime = true;
        else
            out.updateOf << c.sql;
        if (!IsCredentialColumn(out.name, c.name))
            out.columns << c;
    }
    return !out.columns.isEmpty();
}

// The column whose row goes with every change of the table, whether or not it changed.
QString alwaysReported(const QString& table)
{
    auto is = [&](tbl::Name t) { return table.compare(t.name(), Qt::CaseInsensitive) == 0; };
    if (is(tbl::Houses::table))
        return tbl::Houses::HouseRef.name();
    if (is(tbl::NewImages::table))
        return tbl::NewImages::HouseGUID.name();
    if (is(tbl::PDFDocs::table))
        return tbl::PDFDocs::HouseGUID.name();
    return {};
}

QString syncInsert(const CaptureTable& t, const QString& guid, const QString& field)
{
    return QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) VALUES (%1, 'U', %2, %3);")
        .arg(literal(t.name), guid, literal(field));
}

QString syncInsertWhen(const CaptureTable& t, const QString& guid, const QString& field, const QString& condition)
{
    return QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) SELECT %1, 'U', %2, %3 WHERE %4;")
        .arg(literal(t.name), guid, literal(field), condition);
}

QString syncDelete(const CaptureTable& t)
{
    return QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\") VALUES (%1, 'D', OLD.\"GUID\");")
        .arg(literal(t.name));
}

QStringList sqliteTriggers(const CaptureTable& t)
{
    const Dialect& d = dialectFor(Engine::SQLite);
    const QString when = QStringLiteral(" FOR EACH ROW WHEN ") + captureFlagSql(Engine::SQLite) + QStringLiteral("\nBEGIN\n");
    const QString now = d.localNowExpr();
    const QString always = alwaysReported(t.name);
    // Recursive triggers are off: this UPDATE fires neither capture trigger again
    // (the update trigger does not watch AmendDateTime), only the row-version one.
    const QString stamp = QStringLiteral("UPDATE %1 SET %2 = %3 WHERE rowid = NEW.rowid AND %2 IS NOT %3;\n")
                              .arg(t.sql, kAmendDateTime, now);

    QString ins = QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2").arg(triggerName(t, QStringLiteral("_Insert")), t.sql) + when;
    QString upd = QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3")
                      .arg(triggerName(t, QStringLiteral("_Update")), t.updateOf.join(QStringLiteral(", ")), t.sql)
                  + when;
    if (t.hasAmendDateTime) {
        ins += stamp;
        upd += stamp;
    }
    const QString newGuid = QStringLiteral("NEW.\"GUID\"");
    const QString eitherGuid = QStringLiteral("COALESCE(NEW.\"GUID\", OLD.\"GUID\")");
    if (!always.isEmpty()) {
        ins += syncInsert(t, newGuid, always) + QLatin1Char('\n');
        upd += syncInsert(t, eitherGuid, always) + QLatin1Char('\n');
    }
    for (const CaptureColumn& c : t.columns) {
        if (c.isAmendDateTime) {
            ins += syncInsert(t, newGuid, c.name) + QLatin1Char('\n');
            upd += syncInsertWhen(t, eitherGuid, c.name, QStringLiteral("OLD.%1 IS NOT %2").arg(c.sql, now)) + QLatin1Char('\n');
        } else {
            ins += syncInsertWhen(t, newGuid, c.name, QStringLiteral("NEW.%1 IS NOT NULL").arg(c.sql)) + QLatin1Char('\n');
            upd += syncInsertWhen(t, eitherGuid, c.name, QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(c.sql)) + QLatin1Char('\n');
        }
    }
    ins += QStringLiteral("END");
    upd += QStringLiteral("END");
    const QString del = QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2").arg(triggerName(t, QStringLiteral("_Delete")), t.sql)
                        + when + syncDelete(t) + QStringLiteral("\nEND");
    QStringList out{ins, del};
    // A table whose only columns are AmendDateTime and secrets has nothing an update could set.
    if (!t.updateOf.isEmpty())
        out.insert(1, upd);
    return out;
}

QStringList postgresTriggers(const CaptureTable& t)
{
    const QString fn = triggerName(t, QStringLiteral("_fn"));
    const QString always = alwaysReported(t.name);
    const QString newGuid = QStringLiteral("NEW.\"GUID\"");
    const QString eitherGuid = QStringLiteral("COALESCE(NEW.\"GUID\", OLD.\"GUID\")");

    QString body = QStringLiteral("BEGIN\n  IF NOT (%1) THEN\n    IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n"
                                  "    RETURN NEW;\n  END IF;\n  IF TG_OP = 'DELETE' THEN\n    %2\n    RETURN OLD;\n  END IF;\n")
                       .arg(captureFlagSql(Engine::PostgreSQL), syncDelete(t));
    if (t.hasAmendDateTime)
        body += QStringLiteral("  NEW.%1 := %2;\n").arg(kAmendDateTime, dialectFor(Engine::PostgreSQL).localNowExpr());
    QString onInsert;
    QString onUpdate;
    if (!always.isEmpty()) {
        onInsert += QStringLiteral("    ") + syncInsert(t, newGuid, always) + QLatin1Char('\n');
        onUpdate += QStringLiteral("    ") + syncInsert(t, eitherGuid, always) + QLatin1Char('\n');
    }
    for (const CaptureColumn& c : t.columns) {
        onInsert += QStringLiteral("    IF NEW.%1 IS NOT NULL THEN %2 END IF;\n").arg(c.sql, syncInsert(t, newGuid, c.name));
        onUpdate += QStringLiteral("    IF NEW.%1 IS DISTINCT FROM OLD.%1 THEN %2 END IF;\n").arg(c.sql, syncInsert(t, eitherGuid, c.name));
    }
    body += QStringLiteral("  IF TG_OP = 'INSERT' THEN\n") + onInsert + QStringLiteral("  ELSE\n") + onUpdate
            + QStringLiteral("  END IF;\n  RETURN NEW;\nEND");

    return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$\n%2\n$$").arg(fn, body),
            QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(triggerName(t, {}), t.sql),
            QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %3()")
                .arg(triggerName(t, {}), t.sql, fn)};
}

const QRegularExpression& sqliteTriggerPattern()
{
    static const QRegularExpression re(QStringLiteral("^(.+)_Trigger_(Insert|Update|Delete)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

struct LiveTrigger {
    QString name;   // as stored
    QString table;  // as stored
};

// Capture triggers and, on PostgreSQL, their functions as the database has them.
QList<LiveTrigger> liveCaptureTriggers(QSqlDatabase& db)
{
    QList<LiveTrigger> out;
    if (sqliteHandle(db)) {
        QSqlQuery q = sql::exec(db, QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger'"));
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (sqliteTriggerPattern().match(name).hasMatch())
                out.append({name, q.value(1).toString()});
        }
        return out;
    }
    QSqlQuery q = sql::exec(db, QStringLiteral(
                                    "SELECT t.tgname, c.relname FROM pg_catalog.pg_trigger t "
                                    "JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
                                    "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE NOT t.tgisinternal AND n.nspname = current_schema() "
                                    "AND lower(t.tgname) = lower(c.relname) || '_trigger'"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

} // namespace

const QStringList& ExchangeTables()
{
    using namespace tbl;
    static const QStringList tables = names({
        Accounts::table, AddProspects::table, AddVendors::table, Chain::table, Clients::table, CSHNotes::table,
        CSPNotes::table, CSVNotes::table, CustomerLetters::table, CustomerLettersAtt::table, Diary::table,
        EstateAgents::table, Events::table, Houses::table, Landlord::table, MarketingExpenses::table, Matches::table,
        NewImages::table, OfferNotes::table, Offers::table, OffersDet::table, PDFDocs::table, PropStat2::table,
        Prospects::table, SalesChasing::table, SalesNotes::table, Solicitors::table, StoredDocs::table,
        Surveys::table, Surveyors::table, Telephones::table, ToDo::table, Vendors::table, Viewings::table,
        Users::table, UsersTargets::table, Tenants::table, TenantsMeters::table, TenantsExpenditure::table,
        AMLRisk::table, ClientsIDs::table, AutomatedViewings::table, SalesChasingDates::table, HousesSearch::table,
        ProspectsSearch::table});
    return tables;
}

const QStringList& SingleDatabaseTables()
{
    static const QStringList tables = tbl::names({tbl::Houses::table, tbl::NewImages::table, tbl::PDFDocs::table});
    return tables;
}

QStringList CaptureTables(bool allBranchesInOneDatabase, int branchCount, bool syncCustomerLetters)
{
    if (allBranchesInOneDatabase || branchCount < 2)
        return SingleDatabaseTables();
    QStringList tables = ExchangeTables();
    if (!syncCustomerLetters) {
        tables.removeAll(tbl::CustomerLetters::table.name());
        tables.removeAll(tbl::CustomerLettersAtt::table.name());
    }
    return tables;
}

QStringList LiveColumnNames(QSqlDatabase& db, const TableDef& table)
{
    // The PostgreSQL driver takes a bare name as the stored one: give it the folded
    // name, or the quoted one for a name kept with its case.
    const QSqlRecord rec = db.record(table.quoted ? table.sqlName()
                                                  : storedName(Database::dialect(), table.name, false));
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

bool IsRowVersionColumn(const TableDef& table, const QString& column)
{
    const ColumnDef* col = table.column(column);
    return col ? col->type == ColumnType::RecRev : column.compare(QLatin1String("RecRv"), Qt::CaseInsensitive) == 0;
}

bool IsCredentialColumn(const QString& table, const QString& column)
{
    static const QStringList secrets = {
        QStringLiteral("Admin.TMPassword"), QStringLiteral("Admin.PrintPassword"),
        QStringLiteral("Branches.ValidatedEmailPassword"), QStringLiteral("SyncOptions.Password"),
        QStringLiteral("Users.Password"), QStringLiteral("Users.ValidatedEmailPassword")};
    return secrets.contains(table + QLatin1Char('.') + column, Qt::CaseInsensitive);
}

QStringList CaptureTriggerStatements(QSqlDatabase& db, const QString& table)
{
    CaptureTable t;
    if (!readCaptureTable(db, table, t))
        return {};
    return sqliteHandle(db) ? sqliteTriggers(t) : postgresTriggers(t);
}

void CreateRoutinesAndTriggers(QSqlDatabase& db, bool allBranchesInOneDatabase, int branchCount,
                               bool syncCustomerLetters, UpdateProgress& progress)
{
    progress.setTableProgress({}, 0);
    sql::Transaction tx(db);
    // Tables of earlier releases that nothing reads any more.
    sql::execBatch(db, {QStringLiteral("DROP TABLE IF EXISTS PrintOrders"),
                        QStringLiteral("DROP TABLE IF EXISTS PrintOrdersDet")});
    CreateStoredRoutines(db);
    // Only the chosen list keeps triggers, also after the list has changed.
    DropAllTriggers(db);
    const QStringList tables = CaptureTables(allBranchesInOneDatabase, branchCount, syncCustomerLetters);
    for (int i = 0; i < tables.size(); ++i) {
        sql::execBatch(db, CaptureTriggerStatements(db, tables.at(i)));
        progress.setTableProgress({}, qRound(100.0 * (i + 1) / tables.size()));
    }
    tx.commit();
    progress.setTableProgress({}, 0);
}

void DropAllTriggers(QSqlDatabase& db)
{
    const bool sqlite = sqliteHandle(db) != nullptr;
    QStringList statements;
    for (const LiveTrigger& t : liveCaptureTriggers(db)) {
        if (sqlite) {
            statements << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoted(t.name));
        } else {
            statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(quoted(t.name), quoted(t.table))
                       << QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(quoted(t.name + QStringLiteral("_fn")));
        }
    }
    sql::execBatch(db, statements);
}

QStringList CaptureTriggerNames(QSqlDatabase& db)
{
    QStringList names;
    for (const LiveTrigger& t : liveCaptureTriggers(db)) {
        const TableDef* def = Catalogue::builtIn().find(t.table);
        const QString name = (def ? def->name : t.table) + QStringLiteral("_Trigger");
        if (!names.contains(name))
            names << name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace hlm
