#include "CreateDB.h"

#include "Database.h"
#include "Restructure.h"
#include "Sql.h"
#include "TableDDL.h"
#include "TableNames.h"
#include "TableStructure.h"

namespace hlm {

namespace {

bool is(const QString& name, tbl::Name table)
{
    return name.compare(table.name(), Qt::CaseInsensitive) == 0;
}

// Drops the scratch copy however the table's turn ends.
class ScratchCopy {
public:
    ScratchCopy(QSqlDatabase& db, const TableDef& t) : m_db(db), m_name(t.prefixedSqlName(kScratchPrefix)) { drop(); }
    ~ScratchCopy()
    {
        try {
            drop();
        } catch (const DbError&) {
            // The copy is temporary: it goes with the connection at the latest.
        }
    }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

private:
    void drop() { sql::execBatch(m_db, {QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_name)}); }
    QSqlDatabase& m_db;
    QString m_name;
};

} // namespace

CreateDB::CreateDB(const Catalogue& catalogue, UpdateProgress& progress, const ScreenSizeProvider& screen, TableSteps* steps)
    : m_catalogue(catalogue), m_progress(progress), m_screen(screen), m_steps(steps ? steps : &m_noSteps)
{
}

const TableDef& CreateDB::table(const QString& name) const
{
    const TableDef* t = m_catalogue.find(name);
    if (!t)
        throw CatalogueError(QStringLiteral("catalogue"), 0, QStringLiteral("there is no table %1").arg(name));
    return *t;
}

QStringList CreateDB::GetTableDDL(const QString& TableName, QString& ActualName, bool Exists, const Dialect& dialect) const
{
    const TableDef& t = table(TableName);
    ActualName = Exists ? kScratchPrefix + t.name : t.name;
    return Exists ? scratchStatements(t, dialect, m_screen.screenSize()) : createStatements(t, dialect, m_screen.screenSize());
}

void CreateDB::CreateOrRestructureTable(const QString& TableName, QSqlDatabase& db)
{
    const Dialect& d = dialectOf(db);
    const TableDef& t = table(TableName);
    const QString status = m_progress.statusText();
    const bool exists = d.tableExists(db, t.name);
    QString actualName;
    const QStringList ddl = GetTableDDL(t.name, actualName, exists, d);

    if (!exists) {
        m_progress.WriteLog(QStringLiteral("Creating Table ") + t.name);
        // A new table, its default rows and its first fill are one transaction: a
        // run stopped at any point leaves either no table, which the next run
        // creates and fills, or a table with all of it.
        sql::Transaction tx(db);
        sql::execBatch(db, ddl);
        PostProcessTable(t.name, db, false);
        tx.commit();
        m_created << t.name;
    } else {
        ScratchCopy scratch(db, t);
        sql::execBatch(db, ddl);
        const TableStructure target = readTableStructure(db, d, t, kScratchPrefix);
        const bool different = !readTableStructure(db, d, t).sameAs(target);
        PreProcessTable(t.name, db, different);
        // The pre-processing may have added columns: compare again.
        const bool stillDifferent = !readTableStructure(db, d, t).sameAs(target);
        if (stillDifferent || is(t.name, tbl::Diary::table)) {
            m_progress.WriteLogAndPanel(QStringLiteral("Restructuring %1 Table").arg(t.name));
            if (is(t.name, tbl::Houses::table))
                m_housesRestructured = true;
            m_progress.setTableProgress(t.name, 0);
            const RestructureResult r = restructureTable(db, d, t, m_screen.screenSize(), m_progress);
            if (r.ok()) {
                m_restructured << t.name;
            } else {
                m_progress.WriteLog(QStringLiteral("  Error ('%1' - %2) while restructuring table \"%3\"").arg(r.code).arg(r.text, t.name));
                m_restructureProb = true;
            }
            m_progress.setTableProgress(t.name, 100);
            m_progress.setTableProgress(QString(), 0);
        }
        PostProcessTable(t.name, db, true);
    }
    m_progress.advanceOverall();
    m_progress.setStatusText(status);
}

void CreateDB::CreateUpdateAllTables(QSqlDatabase& db)
{
    const QStringList missing = m_catalogue.missingTables();
    if (!missing.isEmpty())
        throw CatalogueError(QStringLiteral("catalogue"), 0,
                             QStringLiteral("no catalogue entry for %1").arg(missing.join(QStringLiteral(", "))));
    for (const QString& name : m_catalogue.order())
        CreateOrRestructureTable(name, db);
}

const QStringList& CreateDB::preProcessedTables()
{
    using namespace tbl;
    static const QStringList tables = names({
        Offers::table, OffersDet::table, OfferNotes::table, Diary::table, Matches::table, Tenants::table,
        TenantsMeters::table, TenantsExpenditure::table, CSHNotes::table, CSVNotes::table, CSPNotes::table,
        NewImages::table, MarketingExpenses::table, PDFDocs::table, StoredDocs::table, PropStat2::table,
        BoardChanges::table, Events::table, Viewings::table, MaxRefs::table, Accounts::table, Houses::table,
        Landlord::table, Clients::table, EstateAgents::table, Solicitors::table, Surveyors::table,
        CustomerLetters::table, Telephones::table, AddProspects::table, AddVendors::table, Surveys::table,
        SalesChasing::table, UserDefaults::table, Users::table, Chain::table, Prospects::table, Vendors::table});
    return tables;
}

void CreateDB::PreProcessTable(const QString& TableName, QSqlDatabase& db, bool Different)
{
    bool lettersChanged = false;
    if (is(TableName, tbl::CustomerLetters::table))
        lettersChanged = m_steps->RemoveLetterImages(db);
    if (lettersChanged || (Different && TableNeedsPack(TableName)))
        PackTable(TableName, db);
    m_progress.WriteLogAndPanel(QStringLiteral("Pre-Processing ") + TableName);
    if (preProcessedTables().contains(TableName, Qt::CaseInsensitive) && !m_steps->PreProcess(TableName, db))
        m_progress.WriteLog(NothingToDoYet(QStringLiteral("Pre-Processing ") + TableName));
    m_progress.WriteLogAndPanel(QStringLiteral("Finished Pre-Processing ") + TableName);
}

void CreateDB::PostProcessTable(const QString& TableName, QSqlDatabase& db, bool Existed)
{
    m_progress.WriteLogAndPanel(QStringLiteral("Post-Processing ") + TableName);
    const QString& t = TableName;
    if (is(t, tbl::MaxRefs::table))
        m_steps->FixMaxRefs(db);
    else if (is(t, tbl::Comm::table))
        m_steps->FillCommBranches(db);
    else if (is(t, tbl::NewClasses::table))
        m_steps->ConvertClassifications(db, Existed);
    else if (is(t, tbl::ProspectsSC::table))
        m_steps->UnpackProspectsSC(db);
    else if (is(t, tbl::ProspectsSearch::table))
        m_steps->UnpackProspectsSearch(db);
    else if (is(t, tbl::HousesSearch::table))
        m_steps->UnpackHousesSearch(db);
    else if (is(t, tbl::SalesChasingDates::table))
        m_steps->UnpackSalesChasingDates(db);
    else if (is(t, tbl::SalesNotes::table) && !Existed)
        m_steps->FillSalesNotes(db);
    else if (is(t, tbl::PLBranches::table) && !Existed)
        m_steps->FillPLBranches(db);
    m_progress.WriteLogAndPanel(QStringLiteral("Finished Post-Processing ") + TableName);
}

bool CreateDB::TableNeedsPack(const QString& TableName) const
{
    (void)TableName;
    return false;
}

void CreateDB::PackTable(const QString& TableName, QSqlDatabase& db)
{
    const TableDef& t = table(TableName);
    m_progress.setTableProgress(t.name, 0);
    m_progress.WriteLogAndPanel(QStringLiteral("Packing %1 Table").arg(t.name));
    sql::execBatch(db, {dialectOf(db).packTableSql(t.sqlName())});
    m_progress.setTableProgress(t.name, 100);
    m_progress.setTableProgress(QString(), 0);
}

} // namespace hlm
