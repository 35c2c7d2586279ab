#include "Triggers.h"

#include "Catalogue.h"
#include "Database.h"
#include "Sql.h"
#include "StoredRoutines.h"
#include "TableNames.h"
#include "TableStructure.h"
#include "UpdateProgress.h"

#include <QHash>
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
        c.sql = col ? col->sqlName() : doubleQuoted(live);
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

QString syncDelete(const CaptureTable& t)
{
    return QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\") VALUES (%1, 'D', OLD.\"GUID\");")
        .arg(singleQuoted(t.name));
}

// The triggers' work, for the dialect to write as its engine's triggers.
CaptureTriggerSpec captureSpec(const CaptureTable& t)
{
    CaptureTriggerSpec spec;
    spec.baseName = t.name + QStringLiteral("_Trigger");
    spec.quotedName = t.quoted;
    spec.sqlTable = t.sql;
    for (const CaptureColumn& c : t.columns)
        spec.columns.append({c.name, c.sql, c.isAmendDateTime});
    spec.updateOf = t.updateOf;
    if (t.hasAmendDateTime)
        spec.stampColumn = kAmendDateTime;
    spec.alwaysField = alwaysReported(t.name);
    spec.insertKey = QStringLiteral("NEW.\"GUID\"");
    spec.updateKey = QStringLiteral("COALESCE(NEW.\"GUID\", OLD.\"GUID\")");
    const QString table = singleQuoted(t.name);
    spec.changeRow = [table](const QString& key, const QString& fieldSql) {
        return CaptureTriggerSpec::Row{QStringLiteral("SyncLocal (TableName, ActionType, \"GUID\", FieldName)"),
                                       QStringLiteral("%1, 'U', %2, %3").arg(table, key, fieldSql)};
    };
    spec.onDelete = syncDelete(t);
    return spec;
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
    return dialectOf(db).captureTriggerSql(captureSpec(t));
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
    const Dialect& dialect = dialectOf(db);
    QStringList statements;
    for (const LiveTrigger& t : dialect.captureTriggers(db))
        statements << dialect.dropCaptureTriggerSql(t);
    // All or none: a run stopped part way would otherwise leave some tables
    // captured and others not, which nothing but a full check would notice.
    sql::Transaction tx(db);
    sql::execBatch(db, statements);
    tx.commit();
}

QStringList ConfiguredCaptureTables(QSqlDatabase& db)
{
    bool allInOne = false;
    bool letters = false;
    int branches = 0;
    const Dialect& dialect = dialectOf(db);
    if (dialect.tableExists(db, tbl::Branches::table.name()))
        branches = sql::scalar(db, QStringLiteral("SELECT COUNT(Mnem) FROM Branches")).toInt();
    if (dialect.tableExists(db, tbl::Admin::table.name())) {
        try {
            const QSqlRecord admin = sql::firstRow(
                db, QStringLiteral("SELECT AllBranchesInOneDatabase, SyncCustomerLetters FROM Admin WHERE Options = 'OPTIONS'"), {});
            if (!admin.isEmpty()) {
                allInOne = admin.value(0).toBool();
                letters = admin.value(1).toBool();
            }
        } catch (const DbError&) {
            // An older settings row without the flags: both stay false.
        }
    }
    return CaptureTables(allInOne, branches, letters);
}

QStringList TablesMissingCapture(QSqlDatabase& db)
{
    // SQLite has three triggers per table, PostgreSQL one.
    const Dialect& dialect = dialectOf(db);
    const int perTable = dialect.engine() == Engine::SQLite ? 3 : 1;
    QHash<QString, int> live;
    for (const LiveTrigger& t : dialect.captureTriggers(db))
        ++live[t.table.toLower()];
    QStringList missing;
    for (const QString& table : ConfiguredCaptureTables(db)) {
        if (live.value(table.toLower()) < perTable)
            missing << table;
    }
    return missing;
}

bool CaptureTriggersInPlace(QSqlDatabase& db)
{
    return TablesMissingCapture(db).isEmpty();
}

QStringList CaptureTriggerNames(QSqlDatabase& db)
{
    QStringList names;
    for (const LiveTrigger& t : dialectOf(db).captureTriggers(db)) {
        const TableDef* def = Catalogue::builtIn().find(t.table);
        const QString name = (def ? def->name : t.table) + QStringLiteral("_Trigger");
        if (!names.contains(name))
            names << name;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace hlm
