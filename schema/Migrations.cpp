/*
 * Carries out the data steps of an update run: raising counters, filling in branches and moving
 * rows from older layouts into newer tables. The conversions first look at the live schema and
 * leave when the old columns or table are gone, so they must run while a parent table still has
 * them. They share helpers: oldLayoutColumns tests for one marker column, backupTable keeps a copy
 * of the table, and unpackFlags turns true flags into child rows. m_state tells the steps which
 * branch this is and whether new rows must be queued in SyncLocal for other branches.
 */
#include "schema/Migrations.h"
#include "schema/PreMigrations.h"

#include "schema/CreateDB.h"
#include "platform/db/Database.h"
#include "schema/DefaultClasses.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "TableNames.h"
#include "platform/text/UKFormat.h"
#include "schema/UpdateProgress.h"

#include <QSqlError>
#include <QSqlQuery>
#include <utility>

namespace hlm {

namespace {

// The number part of the old column names, padded with a zero: 7 gives "07", 31 stays "31".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool tableExists(QSqlDatabase& db, const QString& table)
{
    return dialectOf(db).tableExists(db, table);
}

// The columns (lower case) of a parent table that still has the old per-row column
// marker; empty when the table or the column is gone, that is, nothing to unpack.
QStringList oldLayoutColumns(QSqlDatabase& db, const QString& table, const QString& marker)
{
    if (!tableExists(db, table))
        return {};
    // The names are in lower case, so the marker has to be given in lower case too; "ClassVal0101"
    // would never be found.
    const QStringList cols = LowerColumnNames(db, table);
    return cols.contains(marker) ? cols : QStringList();
}

// The copy of a table kept before its data is converted. An earlier copy is the
// one taken before any conversion, so it stays.
void backupTable(QSqlDatabase& db, const QString& table)
{
    // The copy is made inside the caller's transaction, so it exists only if the conversion it was
    // made for is committed.
    const QString backup = table + QStringLiteral("_Backup");
    if (!tableExists(db, backup))
        sql::execBatch(db, {QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2").arg(backup, table)});
}

// A Boolean column of an old parent row that becomes one child row when true.
struct Flag {
    QString column;
    QVariantList values; // the child's value columns
};

// Appends a child row (parent "GUID", values) for every parent row whose flag is
// true and that has no such child row yet. The caller owns the transaction.
void unpackFlags(QSqlDatabase& db, const QString& parent, const QString& child, const QString& keyColumn,
                 const QStringList& valueColumns, const QList<Flag>& flags, UpdateProgress& progress,
                 const QString& caption)
{
    // A bare parameter in a SELECT list has no type, and PostgreSQL would take it for text; the
    // cast makes it fit the integer column. In the comparisons the column itself supplies the
    // type.
    QStringList casts, matches;
    for (const QString& c : valueColumns) {
        casts << QStringLiteral("CAST(? AS INTEGER)");
        matches << QStringLiteral("c.%1 = ?").arg(c);
    }
    // The statement is cut in two around the flag's column name. For ClassVal0203 the pieces join
    // to "... FROM Prospects p WHERE p.ClassVal0203 = TRUE AND ...", with one cast and one
    // comparison for each value column.
    const QString head = QStringLiteral("INSERT INTO %1 (%2, %3) SELECT p.\"GUID\", %4 FROM %5 p WHERE p.")
                             .arg(child, keyColumn, valueColumns.join(QStringLiteral(", ")),
                                  casts.join(QStringLiteral(", ")), parent);
    const QString tail = QStringLiteral(" = TRUE AND p.\"GUID\" IS NOT NULL AND NOT EXISTS "
                                        "(SELECT 1 FROM %1 c WHERE c.%2 = p.\"GUID\" AND %3)")
                             .arg(child, keyColumn, matches.join(QStringLiteral(" AND ")));
    if (!caption.isEmpty())
        progress.setTableProgress(caption, 0);
    for (qsizetype k = 0; k < flags.size(); ++k) {
        // The values are bound twice, first for the inserted row and then for the NOT EXISTS test:
        // {2, 3} becomes 2, 3, 2, 3.
        sql::exec(db, head + flags[k].column + tail, flags[k].values + flags[k].values);
        if (!caption.isEmpty())
            progress.setTableProgress(caption, int((k + 1) * 100 / flags.size()));
    }
}

} // namespace

QStringList LowerColumnNames(QSqlDatabase& db, const QString& table)
{
    QStringList names = dialectOf(db).columnNames(db, table);
    for (QString& n : names)
        n = n.toLower();
    return names;
}

void UpdateSteps::BeforeRestructure(const QString& table, QSqlDatabase& db)
{
    const QString mnem = m_state.ThisBranchRef;
    // Other tables need no notice. Without a mnemonic this branch's properties cannot be told
    // apart, without SyncLocal there is no queue, and without HouseRef there is nothing to select
    // by.
    if (table.compare(QStringLiteral("Houses"), Qt::CaseInsensitive) != 0 || mnem.isEmpty() ||
        !dialectOf(db).tableExists(db, QStringLiteral("SyncLocal")) ||
        !LowerColumnNames(db, QStringLiteral("Houses")).contains(QStringLiteral("houseref")))
        return;
    m_progress.WriteLog(QStringLiteral("Starting updating SyncLocal"));
    sql::Transaction tx(db);
    // The eight parameters follow the text: three for the new row, two for the prefix test, three
    // for the NOT EXISTS test. With the mnemonic "ABC" the length is 3, so ABC0001234 is queued
    // and XYZ0001234 is not.
    sql::exec(db, QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) "
                                 "SELECT ?, ?, H.\"GUID\", ? FROM Houses H WHERE SUBSTR(H.HouseRef, 1, ?) = ? AND NOT EXISTS "
                                 "(SELECT 1 FROM SyncLocal L WHERE L.TableName = ? AND L.ActionType = ? AND L.\"GUID\" = H.\"GUID\" "
                                 "AND L.FieldName = ?)"),
              {QStringLiteral("Houses"), QStringLiteral("U"), QStringLiteral("HouseRef"), int(mnem.size()), mnem,
               QStringLiteral("Houses"), QStringLiteral("U"), QStringLiteral("HouseRef")});
    tx.commit();
}

bool UpdateSteps::PreProcess(const QString& table, QSqlDatabase& db)
{
    return PreProcessOlderTable(table, db, m_progress, m_state);
}

int HighestRefInUse(QSqlDatabase& db, const QString& table, const QString& column)
{
    // Greatest first as text, which is numeric order for the seven-digit numbers;
    // a number part that is not a number is passed over.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT SUBSTR(%1, 4, 7) FROM %2 WHERE %1 IS NOT NULL ORDER BY 1 DESC")
                                    .arg(column, table));
    // Text that is not a number can sort ahead of the digits, so the loop goes on until a value
    // converts. ABC0001234 gives "0001234" and so 1234.
    while (q.next()) {
        bool ok = false;
        const int n = q.value(0).toString().trimmed().toInt(&ok);
        if (ok)
            return n;
    }
    return 0;
}

UpdateSteps::UpdateSteps(UpdateProgress& progress, UpdateRunState state) : m_progress(progress), m_state(std::move(state))
{
}

// Raises each counter to the highest number found in its table and never lowers one. A counter at
// 120 with 118 in use stays at 120; one at 100 goes to 118.
void UpdateSteps::FixMaxRefs(QSqlDatabase& db)
{
    static const struct {
        const char* code;
        tbl::Name table;
        tbl::Name column;
    } counters[] = {{"H", tbl::Houses::table, tbl::Houses::HouseRef},
                    {"P", tbl::Prospects::table, tbl::Prospects::ProspRef},
                    {"C", tbl::Clients::table, tbl::Clients::ClientRef}};

    sql::Transaction tx(db);
    for (const auto& c : counters) {
        const QString code = QString::fromLatin1(c.code);
        const QVariant refNo = sql::scalar(db, QStringLiteral("SELECT RefNo FROM MaxRefs WHERE Tbl = ?"), {code});
        // A missing row counts as -1, below the 0 that HighestRefInUse gives for an empty table,
        // so the row is still created, with RefNo 0.
        const int counter = refNo.isValid() ? refNo.toInt() : -1;
        const int highest = HighestRefInUse(db, c.table, c.column);
        if (counter >= highest)
            continue;
        // The UPDATE comes first and its row count decides: 0 means the code has no row yet, and
        // the INSERT below adds it.
        const int changed = sql::execAffected(db, QStringLiteral("UPDATE MaxRefs SET RefNo = ? WHERE Tbl = ?"), {highest, code});
        m_progress.WriteLog(QStringLiteral("  MaxRefs \"%1\" increased to %2").arg(code).arg(highest));
        if (changed == 0)
            sql::exec(db, QStringLiteral("INSERT INTO MaxRefs (Tbl, RefNo) VALUES (?, ?)"), {code, highest});
    }
    tx.commit();
}

void UpdateSteps::FillCommBranches(QSqlDatabase& db)
{
    if (m_state.ThisBranchRef.isEmpty())
        return;
    // A column added by a restructure holds NULL rather than '': both are empty.
    sql::exec(db, QStringLiteral("UPDATE Comm SET BranchMnem = ? WHERE BranchMnem IS NULL OR BranchMnem = ''"),
              {m_state.ThisBranchRef});
}

// An old Classes table takes precedence whatever existed says. Without one, the defaults are added
// only when existed is false; otherwise nothing happens.
void UpdateSteps::ConvertClassifications(QSqlDatabase& db, bool existed)
{
    if (tableExists(db, QStringLiteral("Classes")))
        convertOldClasses(db);
    else if (!existed)
        addDefaultClasses(db);
}

void UpdateSteps::convertOldClasses(QSqlDatabase& db)
{
    // Read before the work starts, since this list decides which numbered columns the statements
    // below may name.
    const QStringList cols = LowerColumnNames(db, QStringLiteral("Classes"));
    sql::Transaction tx(db);
    // Must come before the DROP at the end: from then on Classes_Backup is what remains of the old
    // layout.
    backupTable(db, QStringLiteral("Classes"));
    // Each heading keeps its old "GUID". The SubClasses rows below use the same key as ClassGUID,
    // and the NOT EXISTS test recognises a heading already copied by it.
    sql::exec(db, QStringLiteral("INSERT INTO NewClasses (\"GUID\", ClassID, ClassName) "
                                 "SELECT c.\"GUID\", c.ClassID, c.ClassName FROM Classes c "
                                 "WHERE NOT EXISTS (SELECT 1 FROM NewClasses n WHERE n.\"GUID\" = c.\"GUID\")"));
    // One pass for each numbered column. For n = 7 the text in Class07 becomes SubName, SubID is
    // 7, and Def07 and Map07 give Def and Map. Empty or NULL texts make no row.
    for (int n = 1; n <= 31; ++n) {
        const QString nn = twoDigits(n);
        const QString name = QStringLiteral("Class") + nn;
        if (!cols.contains(name.toLower()))
            continue;
        // Naming an absent column would make the whole statement fail, so a constant stands in for
        // it. Where the column exists, a NULL in it becomes the same constant.
        const QString def = cols.contains(QStringLiteral("def") + nn) ? QStringLiteral("COALESCE(c.Def%1, FALSE)").arg(nn)
                                                                     : QStringLiteral("FALSE");
        const QString map = cols.contains(QStringLiteral("map") + nn) ? QStringLiteral("COALESCE(c.Map%1, 0)").arg(nn)
                                                                     : QStringLiteral("0");
        sql::exec(db,
                  QStringLiteral("INSERT INTO SubClasses (ClassGUID, ClassID, SubName, SubID, Def, Map) "
                                 "SELECT c.\"GUID\", c.ClassID, c.%1, CAST(? AS INTEGER), %2, %3 FROM Classes c "
                                 "WHERE c.%1 IS NOT NULL AND c.%1 <> '' AND NOT EXISTS "
                                 "(SELECT 1 FROM SubClasses s WHERE s.ClassGUID = c.\"GUID\" AND s.SubID = ?)")
                      .arg(name, def, map),
                  {n, n});
    }
    // Dropped in the same transaction as the copying, so the old table disappears only together
    // with the commit of its converted rows. On a later run ConvertClassifications no longer takes
    // this path.
    sql::execBatch(db, {QStringLiteral("DROP TABLE IF EXISTS Classes")});
    tx.commit();
}

void UpdateSteps::addDefaultClasses(QSqlDatabase& db)
{
    // A single heading is enough to hold the defaults back, so they are never mixed with
    // classifications already there.
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM NewClasses")).toInt() > 0)
        return;
    m_progress.WriteLogAndPanel(QStringLiteral("Adding default classes"));
    sql::Transaction tx(db);
    InsertDefaultClasses(db);
    tx.commit();
}

// Turns the ClassVal columns of Prospects into ProspectsSC rows. The first two digits are the
// ClassID and the last two the SubID: a true ClassVal0203 becomes the row (2, 3).
void UpdateSteps::UnpackProspectsSC(QSqlDatabase& db)
{
    const QStringList cols = oldLayoutColumns(db, QStringLiteral("Prospects"), QStringLiteral("classval0101"));
    if (cols.isEmpty())
        return;
    QList<Flag> flags;
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 31; ++j) {
            // There are up to 10 x 31 = 310 such columns; one that this database lacks is left
            // out, since unpackFlags puts the name straight into the SQL.
            const QString column = QStringLiteral("ClassVal") + twoDigits(i) + twoDigits(j);
            if (cols.contains(column.toLower()))
                flags.append({column, {i, j}});
        }
    sql::Transaction tx(db);
    backupTable(db, QStringLiteral("Prospects"));
    unpackFlags(db, tbl::Prospects::table, tbl::ProspectsSC::table, tbl::ProspectsSC::ProspGUID,
                {tbl::ProspectsSC::ClassID, tbl::ProspectsSC::SubID}, flags, m_progress, tbl::ProspectsSC::table.name());
    tx.commit();
    // Clears the progress display that unpackFlags left at 100 for this table.
    m_progress.setTableProgress(QString(), 0);
}

void UpdateSteps::unpackSearchAreas(QSqlDatabase& db, const QString& parent, const QString& child,
                                    const QString& keyColumn, bool backup)
{
    const QStringList cols = oldLayoutColumns(db, parent, QStringLiteral("search001"));
    if (cols.isEmpty())
        return;
    QList<Flag> flags;
    for (int i = 1; i <= 100; ++i) {
        // Three digits here, not two: Search007 gives ID 7 and Search100 gives ID 100.
        const QString column = QStringLiteral("Search%1").arg(i, 3, 10, QLatin1Char('0'));
        if (cols.contains(column.toLower()))
            flags.append({column, {i}});
    }
    sql::Transaction tx(db);
    if (backup)
        backupTable(db, parent);
    // The empty caption keeps unpackFlags from reporting progress for this step.
    unpackFlags(db, parent, child, keyColumn, {QStringLiteral("ID")}, flags, m_progress, QString());
    tx.commit();
}

void UpdateSteps::UnpackProspectsSearch(QSqlDatabase& db)
{
    // No copy is asked for here: UnpackProspectsSC is the step that makes Prospects_Backup.
    unpackSearchAreas(db, tbl::Prospects::table, tbl::ProspectsSearch::table, tbl::ProspectsSearch::ProspGUID, false);
}

void UpdateSteps::UnpackHousesSearch(QSqlDatabase& db)
{
    unpackSearchAreas(db, tbl::Houses::table, tbl::HousesSearch::table, tbl::HousesSearch::HouseGUID, true);
}

// Gathers the numbered pairs of date columns into rows: SCDate05V and SCDate05P of one
// SalesChasing row become a single SalesChasingDates row with ID 5, holding them as SCDateV and
// SCDateP.
void UpdateSteps::UnpackSalesChasingDates(QSqlDatabase& db)
{
    const QStringList cols = oldLayoutColumns(db, QStringLiteral("SalesChasing"), QStringLiteral("scdate01v"));
    if (cols.isEmpty())
        return;
    sql::Transaction tx(db);
    backupTable(db, QStringLiteral("SalesChasing"));
    for (int i = 1; i <= 31; ++i) {
        // The three lists grow together, so a target column and its source keep the same position
        // in the INSERT and the SELECT.
        QStringList targets, sources, notNull;
        for (const QLatin1String side : {QLatin1String("V"), QLatin1String("P")}) {
            const QString column = QStringLiteral("SCDate") + twoDigits(i) + side;
            if (!cols.contains(column.toLower()))
                continue;
            targets << QStringLiteral("SCDate") + side;
            sources << QStringLiteral("s.") + column;
            notNull << QStringLiteral("s.%1 IS NOT NULL").arg(column);
        }
        // With neither column present the INSERT would have an empty column list and an empty
        // condition, which is not valid SQL.
        if (targets.isEmpty())
            continue;
        // The conditions are joined with OR: one date is enough for a row, and the other column
        // then stays NULL. The number is bound twice, as the new ID and in the test for an
        // existing row.
        sql::exec(db,
                  QStringLiteral("INSERT INTO SalesChasingDates (SalesChasingGUID, ID, %1) "
                                 "SELECT s.\"GUID\", CAST(? AS INTEGER), %2 FROM SalesChasing s "
                                 "WHERE (%3) AND s.\"GUID\" IS NOT NULL AND NOT EXISTS "
                                 "(SELECT 1 FROM SalesChasingDates d WHERE d.SalesChasingGUID = s.\"GUID\" AND d.ID = ?)")
                      .arg(targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")),
                           notNull.join(QStringLiteral(" OR "))),
                  {i, i});
    }
    // Branch databases exchange the new rows whole (an exchange has its change log).
    if (!m_state.AllBranchesInOneDatabase && m_state.BranchCount > 1 && tableExists(db, QStringLiteral("SyncLocal")))
        sql::exec(db,
                  QStringLiteral("INSERT INTO SyncLocal (ActionType, TableName, \"GUID\") "
                                 "SELECT ?, ?, d.\"GUID\" FROM SalesChasingDates d WHERE NOT EXISTS "
                                 "(SELECT 1 FROM SyncLocal l WHERE l.ActionType = ? AND l.TableName = ? AND l.\"GUID\" = d.\"GUID\")"),
                  {QStringLiteral("F"), QStringLiteral("SalesChasingDates"), QStringLiteral("F"),
                   QStringLiteral("SalesChasingDates")});
    // The date rows and their SyncLocal entries are committed together, so no new row is left
    // without its notice.
    tx.commit();
}

void UpdateSteps::FillSalesNotes(QSqlDatabase& db)
{
    // Sales-chasing notes of older databases were events of type 45; they move with
    // their keys, the event's date and time becoming one timestamp.
    constexpr int kSalesNoteEvent = 45;
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Events WHERE EventType = ?"), {kSalesNoteEvent}).toInt() == 0)
        return;
    sql::Transaction tx(db);
    QList<QVariantList> notes;
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT \"GUID\", HouseGUID, BranchRef, \"Date\", \"Time\", Comments, "
                                           "Initials, AmendDateTime FROM Events WHERE EventType = ?"),
                            {kSalesNoteEvent});
    // The events are read completely before anything is written. The values are appended in the
    // column order of the INSERT below, which binds them by position.
    while (q.next()) {
        const QDate date = VariantToDate(q.value(3));
        const QTime time = VariantToTime(q.value(4));
        const QString guid = q.value(0).toString();
        // An event without a key gets a new one. A date without a valid time is stored as
        // midnight; without a valid date the timestamp is a NULL of type QDateTime, whatever the
        // time says.
        notes.append({guid.isEmpty() ? NewGuid() : guid, q.value(1), q.value(2),
                      date.isValid() ? QVariant(QDateTime(date, time.isValid() ? time : QTime(0, 0)))
                                     : QVariant(QMetaType(QMetaType::QDateTime)),
                      q.value(5), q.value(6), q.value(7)});
    }
    q.finish();
    QSqlQuery insert(db);
    const QString insertSql = QStringLiteral("INSERT INTO SalesNotes (\"GUID\", HouseGUID, BranchRef, \"DateTime\", "
                                             "Comments, Initials, AmendDateTime) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Prepared once and executed for every note. This query does not go through sql::exec, so its
    // errors have to be checked and thrown here.
    if (!insert.prepare(insertSql))
        throw DbError(insert.lastError().text(), insertSql);
    for (const QVariantList& note : notes) {
        for (int k = 0; k < note.size(); ++k)
            insert.bindValue(k, sql::bindable(note[k]));
        if (!insert.exec())
            throw DbError(insert.lastError().text(), insertSql);
    }
    // Deleting in the same transaction as the inserts means a note is never lost or left in both
    // tables; afterwards the count at the top is 0 and the step ends there.
    sql::exec(db, QStringLiteral("DELETE FROM Events WHERE EventType = ?"), {kSalesNoteEvent});
    tx.commit();
}

// Copies every branch without looking for existing rows, so it must run only for the first fill of
// PLBranches. The copy comes before the update of Houses, which takes its keys from the new rows.
// Where two branches share a mnemonic, the first by name is used; properties that already have a
// PipelineGUID, or whose ManagingMnem matches no branch, are left alone.
void UpdateSteps::FillPLBranches(QSqlDatabase& db)
{
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Branches")).toInt() == 0)
        return;
    sql::Transaction tx(db);
    sql::exec(db, QStringLiteral("INSERT INTO PLBranches (BranchGUID, Mnem, BranchName) "
                                 "SELECT \"GUID\", Mnem, BranchName FROM Branches"));
    // Each property's pipeline branch is the one of its managing branch.
    sql::exec(db, QStringLiteral("UPDATE Houses SET PipelineGUID = (SELECT p.\"GUID\" FROM PLBranches p "
                                 "WHERE p.Mnem = Houses.ManagingMnem ORDER BY p.BranchName LIMIT 1) "
                                 "WHERE PipelineGUID IS NULL AND ManagingMnem IN (SELECT Mnem FROM PLBranches)"));
    tx.commit();
}

} // namespace hlm
