/*
 * Brings a database in line with the catalogue, table by table. Both public entry points split the
 * same way: a table the database lacks goes through createTable, one it has through updateTable,
 * which builds a scratch copy, compares structures, and restructures when they differ. Pre- and
 * post-processing go through the TableSteps object, and results gather in the created and
 * restructured lists and two flags. A transaction for new tables is opened by the entry point, not
 * by createTable, so statements may wait in the caller's pending list until a first fill needs
 * them.
 */
#include "schema/CreateDB.h"

#include "platform/db/Database.h"
#include "schema/Restructure.h"
#include "platform/db/Sql.h"
#include "schema/TableDDL.h"
#include "TableNames.h"
#include "schema/TableStructure.h"

#include <optional>

namespace hlm {

namespace {

// Ignores case because callers may pass a table name in a different case from the one the
// catalogue uses.
bool is(const QString& name, tbl::Name table)
{
    return name.compare(table.name(), Qt::CaseInsensitive) == 0;
}

// Drops the scratch copy however the table's turn ends.
class ScratchCopy {
public:
    // Dropping first clears a copy left on this connection by an earlier turn, so the CREATE that
    // follows can't collide with it.
    ScratchCopy(QSqlDatabase& db, const TableDef& t) : m_db(db), m_name(t.prefixedSqlName(kScratchPrefix)) { drop(); }
    ~ScratchCopy()
    {
        // Destructors are noexcept by default, so a DbError escaping here would end the program,
        // even while another exception is already unwinding.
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

// The catalogue, progress and screen are kept by reference and steps by pointer, so they must
// outlive this object. With no steps given, m_steps points at the member m_noSteps and is never
// null, which is why the calls below don't test it.
CreateDB::CreateDB(const Catalogue& catalogue, UpdateProgress& progress, const ScreenSizeProvider& screen, TableSteps* steps)
    : m_catalogue(catalogue), m_progress(progress), m_screen(screen), m_steps(steps ? steps : &m_noSteps)
{
}

// Returns a reference into the catalogue, not a copy. An unknown name throws, so callers need no
// null check.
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
    // ActualName is the bare name, without SQL quotes, even for a table that is quoted in
    // statements.
    ActualName = Exists ? kScratchPrefix + t.name : t.name;
    return Exists ? scratchStatements(t, dialect, m_screen.screenSize()) : createStatements(t, dialect, m_screen.screenSize());
}

void CreateDB::CreateOrRestructureTable(const QString& TableName, QSqlDatabase& db)
{
    const TableDef& t = table(TableName);
    // The status text is put back at the end because the steps in between may replace it. An
    // exception skips both that and the overall advance.
    const QString status = m_progress.statusText();
    if (dialectOf(db).tableExists(db, t.name)) {
        updateTable(t, db);
    } else {
        // A new table, its default rows and its first fill are one transaction: a
        // run stopped at any point leaves either no table, which the next run
        // creates and fills, or a table with all of it.
        sql::Transaction tx(db);
        QStringList pending;
        createTable(t, db, pending);
        // Sends what createTable left unsent. When the table has a first fill, the list was
        // already sent and emptied, and nothing remains.
        sql::execBatch(db, pending);
        tx.commit();
    }
    m_progress.advanceOverall();
    m_progress.setStatusText(status);
}

// Until a table with a post step comes along, statements only pile up in pending. That table sends
// the whole pile, including earlier tables' statements, before its step runs, so the caller must
// send whatever is left before it commits.
void CreateDB::createTable(const TableDef& t, QSqlDatabase& db, QStringList& pending)
{
    m_progress.WriteLog(QStringLiteral("Creating Table ") + t.name);
    QString actualName;
    pending << GetTableDDL(t.name, actualName, false, dialectOf(db));
    // A first fill reads and writes the new table, and may read those made before it.
    if (postStepOf(t.name, false)) {
        sql::execBatch(db, pending);
        pending.clear();
    }
    PostProcessTable(t.name, db, false);
    m_created << t.name;
}

void CreateDB::updateTable(const TableDef& t, QSqlDatabase& db)
{
    const Dialect& d = dialectOf(db);
    // Declared before the copy is created, so its destructor removes the copy on each way out,
    // including an exception from a hook.
    ScratchCopy scratch(db, t);
    QString actualName;
    sql::execBatch(db, GetTableDDL(t.name, actualName, true, d));
    // The copy is read back through the same function as the live table, so both sides carry the
    // engine's own spelling of types and defaults and can be compared directly.
    const TableStructure target = readTableStructure(db, d, t, kScratchPrefix);
    const bool different = !readTableStructure(db, d, t).sameAs(target);
    PreProcessTable(t.name, db, different);
    // The pre-processing may have added columns: compare again.
    const bool stillDifferent = !readTableStructure(db, d, t).sameAs(target);
    // Diary enters this block even when its structure matches, but BeforeRestructure runs only for
    // a real difference.
    if (stillDifferent || is(t.name, tbl::Diary::table)) {
        m_progress.WriteLogAndPanel(QStringLiteral("Restructuring %1 Table").arg(t.name));
        if (is(t.name, tbl::Houses::table))
            m_housesRestructured = true;
        if (stillDifferent)
            m_steps->BeforeRestructure(t.name, db);
        m_progress.setTableProgress(t.name, 0);
        const RestructureResult r = restructureTable(db, d, t, m_screen.screenSize(), m_progress);
        if (r.ok()) {
            m_restructured << t.name;
        } else {
            // The last two values go in through one arg call, which replaces both markers in a
            // single pass; a marker such as %3 inside the engine's error text is therefore left
            // alone.
            m_progress.WriteLog(QStringLiteral("  Error ('%1' - %2) while restructuring table \"%3\"").arg(r.code).arg(r.text, t.name));
            m_restructureProb = true;
        }
        m_progress.setTableProgress(t.name, 100);
        m_progress.setTableProgress(QString(), 0);
    }
    // Runs after a failed restructure too, so steps for an existing table may meet its old
    // structure.
    PostProcessTable(t.name, db, true);
}

void CreateDB::CreateUpdateAllTables(QSqlDatabase& db)
{
    const QStringList missing = m_catalogue.missingTables();
    if (!missing.isEmpty())
        throw CatalogueError(QStringLiteral("catalogue"), 0,
                             QStringLiteral("no catalogue entry for %1").arg(missing.join(QStringLiteral(", "))));
    // One look-up for the whole run instead of one per table.
    const QStringList live = dialectOf(db).tableNames(db);
    // The tables missing one after the other are made in one transaction, their
    // statements sent together up to each first fill: a new database is made all
    // at once, and a run stopped anywhere in it leaves none of it, so the next run
    // makes the same. An existing table is brought up to date on its own, as
    // CreateOrRestructureTable does.
    std::optional<sql::Transaction> tx;
    QStringList pending;
    // Closes the current run of new tables and does nothing when none is open. With the order A,
    // B, C, D and only C existing, A and B commit together before C is updated, and D gets a
    // second transaction, committed by the call after the loop.
    const auto finishNewTables = [&] {
        if (!tx)
            return;
        sql::execBatch(db, pending);
        pending.clear();
        tx->commit();
        tx.reset();
    };
    for (const QString& name : m_catalogue.order()) {
        const TableDef& t = table(name);
        const QString status = m_progress.statusText();
        // The list was read once before the loop and is searched in lower case, so its entries
        // have to be lower case to match.
        if (live.contains(t.name.toLower())) {
            // Must come before updateTable: restructuring uses a transaction of its own, and the
            // VACUUM used for packing is refused inside one by both PostgreSQL and SQLite.
            finishNewTables();
            updateTable(t, db);
        } else {
            if (!tx)
                tx.emplace(db);
            createTable(t, db, pending);
        }
        m_progress.advanceOverall();
        m_progress.setStatusText(status);
    }
    finishNewTables();
}

const QStringList& CreateDB::preProcessedTables()
{
    using namespace tbl;
    // This list gates the hook: PreProcessTable calls PreProcess only for names found here, so a
    // new step takes effect only once its table is added.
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
    // Packing comes before the table's own pre-processing. Since TableNeedsPack returns false,
    // only removed letter images lead to it.
    if (lettersChanged || (Different && TableNeedsPack(TableName)))
        PackTable(TableName, db);
    m_progress.WriteLogAndPanel(QStringLiteral("Pre-Processing ") + TableName);
    // The order of the test matters: PreProcess is called only for a listed table, and a false
    // result from it is logged as nothing to do yet.
    if (preProcessedTables().contains(TableName, Qt::CaseInsensitive) && !m_steps->PreProcess(TableName, db))
        m_progress.WriteLog(NothingToDoYet(QStringLiteral("Pre-Processing ") + TableName));
    m_progress.WriteLogAndPanel(QStringLiteral("Finished Pre-Processing ") + TableName);
}

// Choosing a step is kept apart from running it, so createTable can ask whether one exists before
// sending its statements. SalesNotes and PLBranches have a step only when newly created; the
// others get theirs on every run, with NewClasses passing Existed on.
CreateDB::PostStep CreateDB::postStepOf(const QString& t, bool Existed)
{
    if (is(t, tbl::MaxRefs::table))
        return [](TableSteps& s, QSqlDatabase& db) { s.FixMaxRefs(db); };
    if (is(t, tbl::Comm::table))
        return [](TableSteps& s, QSqlDatabase& db) { s.FillCommBranches(db); };
    if (is(t, tbl::NewClasses::table))
        return [Existed](TableSteps& s, QSqlDatabase& db) { s.ConvertClassifications(db, Existed); };
    if (is(t, tbl::ProspectsSC::table))
        return [](TableSteps& s, QSqlDatabase& db) { s.UnpackProspectsSC(db); };
    if (is(t, tbl::ProspectsSearch::table))
        return [](TableSteps& s, QSqlDatabase& db) { s.UnpackProspectsSearch(db); };
    if (is(t, tbl::HousesSearch::table))
        return [](TableSteps& s, QSqlDatabase& db) { s.UnpackHousesSearch(db); };
    if (is(t, tbl::SalesChasingDates::table))
        return [](TableSteps& s, QSqlDatabase& db) { s.UnpackSalesChasingDates(db); };
    if (is(t, tbl::SalesNotes::table) && !Existed)
        return [](TableSteps& s, QSqlDatabase& db) { s.FillSalesNotes(db); };
    if (is(t, tbl::PLBranches::table) && !Existed)
        return [](TableSteps& s, QSqlDatabase& db) { s.FillPLBranches(db); };
    return {};
}

void CreateDB::PostProcessTable(const QString& TableName, QSqlDatabase& db, bool Existed)
{
    m_progress.WriteLogAndPanel(QStringLiteral("Post-Processing ") + TableName);
    // An empty std::function tests false, so a table without a step only writes the two log lines.
    if (const PostStep step = postStepOf(TableName, Existed))
        step(*m_steps, db);
    m_progress.WriteLogAndPanel(QStringLiteral("Finished Post-Processing ") + TableName);
}

bool CreateDB::TableNeedsPack(const QString& TableName) const
{
    (void)TableName;
    return false;
}

// Call it outside a transaction, since VACUUM can't run within one.
void CreateDB::PackTable(const QString& TableName, QSqlDatabase& db)
{
    const TableDef& t = table(TableName);
    m_progress.setTableProgress(t.name, 0);
    m_progress.WriteLogAndPanel(QStringLiteral("Packing %1 Table").arg(t.name));
    // Takes the SQL name, quoted where the table requires it, while the progress texts use the
    // bare name.
    sql::execBatch(db, {dialectOf(db).packTableSql(t.sqlName())});
    m_progress.setTableProgress(t.name, 100);
    m_progress.setTableProgress(QString(), 0);
}

} // namespace hlm
