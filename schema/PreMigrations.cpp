/*
 * Prepares older tables for a restructure by adding the newer key columns and filling them from
 * the old text references while those still exist. PreProcessOlderTable looks up the table in the
 * list built by steps(); each step names a marker column and runs, in its own transaction, only
 * while that column is missing. The work is done through a StepRun, whose add() reports whether a
 * column is new, so that existing values are never refilled. Since the marker is committed
 * together with the data, its presence means the step is done. Identity documents of Clients are
 * handled apart, as they have no marker.
 */
#include "schema/PreMigrations.h"

#include "schema/Catalogue.h"
#include "platform/system/Clock.h"
#include "platform/db/Database.h"
#include "platform/calendar/Recurrence.h"
#include "platform/db/Sql.h"
#include "schema/TableDDL.h"
#include "schema/UpdateProgress.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

namespace hlm {

namespace {

// The table as SQL must name it: PostgreSQL keeps the case of a name made in
// double quotes ("Accounts"), and folds every other name to lower case. Empty
// when there is no such table.
QString liveSqlName(QSqlDatabase& db, const QString& table)
{
    // Only PostgreSQL needs the stored spelling looked up; for another engine the name is used as
    // it was passed.
    if (dialectOf(db).engine() != Engine::PostgreSQL)
        return dialectOf(db).tableExists(db, table) ? table : QString();
    // Takes ordinary and partitioned tables of the current schema only, so a table of the same
    // name in another schema is not picked up.
    const QString stored = sql::scalar(db, QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                                          "ON n.oid = c.relnamespace WHERE c.relkind IN ('r','p') "
                                                          "AND lower(c.relname) = lower(?) AND n.nspname = current_schema() "
                                                          "ORDER BY c.relname LIMIT 1"),
                                       {table})
                               .toString();
    // The name "houses" is returned bare and "Accounts" in double quotes. With no match stored is
    // empty, equals its own lower case and is returned empty, which callers read as no such table.
    return stored == stored.toLower() ? stored : QStringLiteral("\"%1\"").arg(stored);
}

bool hasColumn(QSqlDatabase& db, const QString& table, const QString& column)
{
    // A missing table counts as a missing column, so callers need no separate test for it.
    const QString live = liveSqlName(db, table);
    if (live.isEmpty())
        return false;
    const QSqlRecord rec = db.record(live);
    // Compared without regard to case, since PostgreSQL reports unquoted names in lower case while
    // the steps write them in mixed case.
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One step at work on its table: adds columns and fills them, inside the step's
// transaction.
class StepRun {
public:
    // sqlTable is worked out once, here, and used in every statement of the step. db, progress and
    // state are kept as references and must outlive the object.
    StepRun(QSqlDatabase& db, UpdateProgress& progress, const UpdateRunState& state, const QString& table)
        : db(db), progress(progress), state(state), table(table), sqlTable(liveSqlName(db, table))
    {
    }

    // Adds the column ("Name TYPE ...") when the table lacks it; true when added,
    // so a column the older table already had keeps its values.
    bool add(const QString& declaration)
    {
        // The first word is the name: "UploadMnem VARCHAR(3)" gives "UploadMnem".
        const QString column = declaration.section(QLatin1Char(' '), 0, 0);
        if (hasColumn(db, table, column))
            return false;
        // The column is added according to the catalogue's definition, so a step for a table the
        // catalogue does not know ends in an exception before its transaction is committed.
        const TableDef* def = Catalogue::builtIn().find(table);
        if (!def)
            throw CatalogueError(table, 0, QStringLiteral("there is no table %1").arg(table));
        // The table as it is named in this database, which an older one may spell otherwise.
        TableDef live = *def;
        // Only the copy is changed, not the shared catalogue. For a quoted name the outer quotes
        // are cut off: "Accounts" is 10 characters with them, and mid(1, 8) leaves the 8 of the
        // name.
        live.quoted = sqlTable.startsWith(QLatin1Char('"'));
        live.name = live.quoted ? sqlTable.mid(1, sqlTable.size() - 2) : sqlTable;
        sql::execBatch(db, {addColumnStatement(live, declaration, dialectOf(db))});
        return true;
    }

    // True when every (table, column) is in the database; else logs why column
    // stays empty.
    bool present(const QString& column, const QList<QPair<QString, QString>>& needs)
    {
        // Stops at the first gap, so at most one reason is logged.
        for (const auto& [t, c] : needs) {
            if (!hasColumn(db, t, c)) {
                progress.WriteLog(QStringLiteral("  %1.%2 is not in the database: %3.%4 left empty").arg(t, c, table, column));
                return false;
            }
        }
        return true;
    }

    // column = the "GUID" of the first row (lowest key) of parent whose parentRef
    // equals this row's oldRef; rows left unlinked are deleted when asked.
    void link(const QString& column, const QString& parent, const QString& parentRef, const QString& oldRef,
              bool deleteUnlinked = false)
    {
        // A column that was already there ends the call, and with it the deletion below, so later
        // runs neither overwrite links nor remove rows.
        if (!add(column + QStringLiteral(" GUID")))
            return;
        // Checked after the column is added, so it stays, empty, when a source is missing.
        // Returning here also protects the rows: the DELETE below would otherwise remove all of
        // them, as none could have been linked.
        if (!present(column, {{table, oldRef}, {parent, parentRef}, {parent, QStringLiteral("GUID")}}))
            return;
        linkBy(column, parent, parentRef, QStringLiteral("%1.%2").arg(sqlTable, oldRef));
        // Removes rows whose old reference is empty as well as those whose reference no longer
        // names a parent row.
        if (deleteUnlinked)
            sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 IS NULL").arg(sqlTable, column));
    }

    // column from parent where parentRef equals the expression over this table.
    // Empty references never link: they name no row.
    void linkBy(const QString& column, const QString& parent, const QString& parentRef, const QString& rowExpr,
                const QString& extra = {})
    {
        // The inner query gives one key for each reference, so duplicates in the parent cannot
        // make the update ambiguous: two rows with the reference ABC0001234 count as the one with
        // the lower key. The text in extra goes on the end of the WHERE clause and must bring its
        // own AND. Rows without a match keep NULL.
        sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = m.g FROM (SELECT %3 AS r, MIN(\"GUID\") AS g FROM %4 "
                                     "WHERE %3 IS NOT NULL AND %3 <> '' GROUP BY %3) m WHERE m.r = %5%6")
                          .arg(sqlTable, column, parentRef, parent, rowExpr, extra));
    }

    // column = the first user (lowest key) whose Initials equal initialsColumn, of
    // the branch that refColumn begins with when refColumn is given.
    void userByInitials(const QString& column, const QString& initialsColumn, const QString& refColumn)
    {
        if (!add(column + QStringLiteral(" GUID")))
            return;
        QList<QPair<QString, QString>> needs{{table, initialsColumn}, {QStringLiteral("Users"), QStringLiteral("Initials")}};
        // The reference columns are needed only when the branch takes part in the match.
        if (!refColumn.isEmpty())
            needs << qMakePair(table, refColumn) << qMakePair(QStringLiteral("Users"), QStringLiteral("UserRef"));
        if (!present(column, needs))
            return;
        // Initials can repeat between branches, so users are grouped by initials and branch when
        // refColumn is given. A property ABC0001234 with the negotiator "JS" then gets the first
        // "JS" whose UserRef begins with ABC. Without refColumn the branch is a constant and the
        // first "JS" of any branch is taken.
        const QString branch = refColumn.isEmpty() ? QString() : QStringLiteral("SUBSTR(UserRef, 1, 3)");
        sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = m.g FROM (SELECT Initials AS i, %3 AS b, MIN(\"GUID\") AS g "
                                     "FROM Users WHERE Initials IS NOT NULL AND Initials <> '' GROUP BY Initials%4) m "
                                     "WHERE m.i = %1.%5%6")
                          .arg(sqlTable, column, branch.isEmpty() ? QStringLiteral("''") : branch,
                               branch.isEmpty() ? QString() : QStringLiteral(", ") + branch, initialsColumn,
                               branch.isEmpty() ? QString()
                                                : QStringLiteral(" AND m.b = SUBSTR(%1.%2, 1, 3)").arg(sqlTable, refColumn)));
    }

    // A branch mnemonic column: the first three characters of refColumn.
    void mnemonic(const QString& column, const QString& refColumn)
    {
        // The reference ABC0001234 gives "ABC". The && matters: when the column was there already,
        // nothing is checked, logged or filled.
        if (add(column + QStringLiteral(" VARCHAR(3)")) && present(column, {{table, refColumn}}))
            sql::exec(db, QStringLiteral("UPDATE %1 SET %2 = SUBSTR(%3, 1, 3) WHERE %3 IS NOT NULL").arg(sqlTable, column, refColumn));
    }

    // Asks the exchange to send a column (ActionType U) or whole rows (F) of the
    // table's rows matching where, unless already asked.
    void queue(const QString& syncTable, const QString& actionType, const QString& field, const QString& where,
               const QVariantList& params = {})
    {
        if (!dialectOf(db).tableExists(db, QStringLiteral("SyncLocal")))
            return;
        // Follows the order of the question marks in the text: three for the new row, then those
        // of the caller's condition, then three for the NOT EXISTS test.
        QVariantList all{syncTable, actionType, field};
        all << params << syncTable << actionType << field;
        // The condition must use the alias t for the table. COALESCE treats a NULL field name as
        // empty on both sides; a plain comparison with NULL is never true, so whole-row entries
        // would be queued again each time.
        sql::exec(db, QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\", FieldName) "
                                     "SELECT ?, ?, t.\"GUID\", ? FROM %1 t WHERE %2 AND NOT EXISTS "
                                     "(SELECT 1 FROM SyncLocal s WHERE s.TableName = ? AND s.ActionType = ? "
                                     "AND s.\"GUID\" = t.\"GUID\" AND COALESCE(s.FieldName, '') = COALESCE(?, ''))")
                          .arg(sqlTable, where),
                  all);
    }

    QSqlDatabase& db;
    UpdateProgress& progress;
    const UpdateRunState& state;
    QString table;    // as the catalogue names it
    QString sqlTable; // as this database's SQL names it
};

struct Step {
    QString table;
    // Has to be a column that work itself adds; otherwise the step would run again on every
    // update.
    QString marker; // the step runs while this column is missing
    std::function<void(StepRun&)> work;
};

// Links to a property and an applicant by their references.
void houseAndProspect(StepRun& s)
{
    s.link(QStringLiteral("HouseGUID"), QStringLiteral("Houses"), QStringLiteral("HouseRef"), QStringLiteral("HouseRef"));
    s.link(QStringLiteral("ProspGUID"), QStringLiteral("Prospects"), QStringLiteral("ProspRef"), QStringLiteral("ProspRef"));
}

void houseOnly(StepRun& s)
{
    s.link(QStringLiteral("HouseGUID"), QStringLiteral("Houses"), QStringLiteral("HouseRef"), QStringLiteral("HouseRef"));
}

// For tables whose rows mean nothing without a property: a row that finds none is deleted.
void houseOrDelete(StepRun& s)
{
    s.link(QStringLiteral("HouseGUID"), QStringLiteral("Houses"), QStringLiteral("HouseRef"), QStringLiteral("HouseRef"), true);
}

void prospectOnly(StepRun& s)
{
    s.link(QStringLiteral("ProspGUID"), QStringLiteral("Prospects"), QStringLiteral("ProspRef"), QStringLiteral("ProspRef"));
}

void clientOrDelete(StepRun& s)
{
    s.link(QStringLiteral("ClientGUID"), QStringLiteral("Clients"), QStringLiteral("ClientRef"), QStringLiteral("ClientRef"), true);
}

// HouseGUID is linked first, so rows without a property are already gone when the applicants are
// linked.
void offers(StepRun& s)
{
    s.progress.WriteLogAndPanel(QStringLiteral("  Creating %1 HouseGUID").arg(s.table));
    houseOrDelete(s);
    prospectOnly(s);
}

void maxRefs(StepRun& s)
{
    if (!s.add(QStringLiteral("RefNo INTEGER DEFAULT 0")) || !s.present(QStringLiteral("RefNo"), {{s.table, QStringLiteral("Ref")}}))
        return;
    // The number part of the old reference (characters 4 to 10); one that is not a
    // number counts as 0 rather than stopping the upgrade.
    QList<QPair<QVariant, int>> counters;
    QSqlQuery q = sql::exec(s.db, QStringLiteral("SELECT Tbl, Ref FROM MaxRefs"));
    // Read to the end before MaxRefs is updated, so the loop does not change the table it is
    // reading. ABC0001234 gives "0001234", stored as 1234.
    while (q.next())
        counters.append({q.value(0), q.value(1).toString().mid(3, 7).trimmed().toInt()});
    q.finish();
    for (const auto& [tbl, refNo] : counters)
        sql::exec(s.db, QStringLiteral("UPDATE MaxRefs SET RefNo = ? WHERE Tbl = ?"), {refNo, tbl});
}

// Adds the marker ProspGUID first. ManagingMnem is filled here from HouseRef, and uploadMnem
// copies it, so this step has to stand before that one in steps().
void houseLinks(StepRun& s)
{
    prospectOnly(s);
    s.link(QStringLiteral("LandlordGUID"), QStringLiteral("Landlord"), QStringLiteral("LandlordRef"), QStringLiteral("LandlordRef"));
    s.link(QStringLiteral("LeaseEstateAgentGUID"), QStringLiteral("EstateAgents"), QStringLiteral("EstateAgentRef"),
           QStringLiteral("LeaseEstateAgentRef"));
    s.mnemonic(QStringLiteral("ManagingMnem"), QStringLiteral("HouseRef"));
}

void houseNegotiators(StepRun& s)
{
    s.userByInitials(QStringLiteral("NegotiatorGUID"), QStringLiteral("Negotiator"), QStringLiteral("HouseRef"));
    s.userByInitials(QStringLiteral("SalesNegotiatorGUID"), QStringLiteral("SalesNegotiator"), QStringLiteral("HouseRef"));
}

// Sets ValuationBookedDate to the latest matching PropStat2 action of each property. Properties
// without a ValuationDate, or without such an action, keep NULL.
void valuationBooked(StepRun& s)
{
    const QString column = QStringLiteral("ValuationBookedDate");
    if (!s.add(column + QStringLiteral(" DATE")))
        return;
    // HouseGUID of PropStat2 is itself added by a step of that table, so PropStat2 has to be
    // pre-processed before Houses; otherwise the column is left empty and, once added, is not
    // filled by a later run.
    if (!s.present(column, {{s.table, QStringLiteral("ValuationDate")}, {QStringLiteral("PropStat2"), QStringLiteral("HouseGUID")},
                            {QStringLiteral("PropStat2"), QStringLiteral("ActionDate")}, {QStringLiteral("PropStat2"), QStringLiteral("ActionType")}}))
        return;
    constexpr int kValuationBooked = 13;
    sql::exec(s.db, QStringLiteral("UPDATE Houses SET ValuationBookedDate = m.d FROM (SELECT HouseGUID AS h, %1 AS d "
                                   "FROM PropStat2 WHERE ActionType = ? AND HouseGUID IS NOT NULL GROUP BY HouseGUID) m "
                                   "WHERE m.h = Houses.\"GUID\" AND Houses.ValuationDate IS NOT NULL")
                        .arg(dialectOf(s.db).dateOnlyExpr(QStringLiteral("MAX(ActionDate)"))),
              {kValuationBooked});
}

void uploadMnem(StepRun& s)
{
    if (!s.add(QStringLiteral("UploadMnem VARCHAR(3)")))
        return;
    if (s.present(QStringLiteral("UploadMnem"), {{s.table, QStringLiteral("ManagingMnem")}}))
        sql::exec(s.db, QStringLiteral("UPDATE Houses SET UploadMnem = ManagingMnem"));
    // Queues the new column for every property that has a key, including those whose ManagingMnem
    // is empty.
    s.queue(QStringLiteral("Houses"), QStringLiteral("U"), QStringLiteral("UploadMnem"), QStringLiteral("t.\"GUID\" IS NOT NULL"));
}

// Both links lead to Clients. A row without its own client is deleted, while one without an
// accountant is kept with AccountantGUID NULL.
void landlord(StepRun& s)
{
    clientOrDelete(s);
    s.link(QStringLiteral("AccountantGUID"), QStringLiteral("Clients"), QStringLiteral("ClientRef"), QStringLiteral("AccountantRef"));
}

void clientLinks(StepRun& s)
{
    s.link(QStringLiteral("EstateAgentGUID"), QStringLiteral("EstateAgents"), QStringLiteral("EstateAgentRef"), QStringLiteral("EstateAgentRef"));
    s.link(QStringLiteral("SolicitorGUID"), QStringLiteral("Solicitors"), QStringLiteral("SolicitorRef"), QStringLiteral("SolicitorRef"));
}

void clientReviewDates(StepRun& s)
{
    if (!s.add(QStringLiteral("NextReviewDate DATE")))
        return;
    if (!s.present(QStringLiteral("NextReviewDate"), {{s.table, QStringLiteral("LastReviewDate")}, {s.table, QStringLiteral("ReviewFreq")}}))
        return;
    // Must come before the query below: a client never reviewed counts as reviewed today, and so
    // gets a next date as well.
    sql::exec(s.db, QStringLiteral("UPDATE Clients SET LastReviewDate = ? WHERE LastReviewDate IS NULL"), {ServerDate()});
    // Date arithmetic differs between the engines: the next date is worked out here.
    QList<QPair<QVariant, QDate>> next;
    QSqlQuery q = sql::exec(s.db, QStringLiteral("SELECT \"GUID\", LastReviewDate, ReviewFreq FROM Clients "
                                                 "WHERE \"GUID\" IS NOT NULL AND ReviewFreq IS NOT NULL"));
    while (q.next()) {
        // A driver may return the date as text that QVariant does not convert; then the first ten
        // characters are read as an ISO date. A value that fails both ways is passed over and
        // leaves NextReviewDate NULL.
        const QDate last = q.value(1).toDate().isValid() ? q.value(1).toDate() : QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
        // ReviewFreq is counted in days: a value of 90 puts the next review 90 days after the
        // last.
        if (last.isValid())
            next.append({q.value(0), last.addDays(q.value(2).toInt())});
    }
    q.finish();
    for (const auto& [guid, date] : next)
        sql::exec(s.db, QStringLiteral("UPDATE Clients SET NextReviewDate = ? WHERE \"GUID\" = ?"), {date, guid});
}

// The identity documents of a client become ClientsIDs rows while the old
// columns still exist. The identity row takes the client's key as its own; the
// address row gets a key of its own, so that no two rows share one. A client
// that already has its row (a run stopped before Clients was restructured) is
// not copied twice.
void clientDocuments(QSqlDatabase& db)
{
    const QStringList cols = LowerColumnNames(db, QStringLiteral("Clients"));
    // Gives the column with its alias, or the word NULL when this database lacks it, so one
    // statement serves all older layouts and the select list keeps its length.
    const auto col = [&cols](const char* name) {
        const QString n = QString::fromLatin1(name);
        return cols.contains(n.toLower()) ? QStringLiteral("c.") + n : QStringLiteral("NULL");
    };
    const Dialect& d = dialectOf(db);
    const QString head = QStringLiteral("INSERT INTO ClientsIDs (\"GUID\", ClientGUID, IDPrimaryType, IDType, IDOther, IDRefNo, "
                                        "IDExpiryDate, IDDateChecked, IDRemarks, IDImage, IDDateValid, AmendDateTime) ");
    // IDPrimaryType tells the two kinds of row apart, so a client whose identity row was copied
    // can still get its address row. The one parameter is that kind, 1 or 2.
    const QString notCopied = QStringLiteral(" AND c.\"GUID\" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM ClientsIDs i "
                                             "WHERE i.ClientGUID = c.\"GUID\" AND i.IDPrimaryType = ?)");
    // Only clients with a PersonIDType above 0 get a row. The type is renumbered: 1 becomes 6, 2
    // becomes 7 and any other becomes 5. These rows are always marked as IDDateValid.
    sql::exec(db, head + QStringLiteral("SELECT c.\"GUID\", c.\"GUID\", 1, CASE c.PersonIDType WHEN 1 THEN 6 WHEN 2 THEN 7 ELSE 5 END, "
                                        "%1, %2, %3, %4, %5, %6, %7, %8 FROM Clients c WHERE c.PersonIDType > 0")
                             .arg(col("PersonIDOther"), col("PersonIDRefNo"), col("PersonIDExpiryDate"), col("PersonIDDateChecked"),
                                  col("PersonIDRemarks"), col("PersonIDImage"), d.boolLiteral(true), col("AmendDateTime")) +
                      notCopied,
              {1});
    // Without the type column there is no telling which clients have an address document, and the
    // statement below could not name it.
    if (!cols.contains(QStringLiteral("addressidtype")))
        return;
    // AddressIDType is taken over unchanged, unlike the identity type. There is no expiry date to
    // copy, hence the NULL, and IDDateValid is false where the old table has no such column.
    sql::exec(db, head + QStringLiteral("SELECT %1, c.\"GUID\", 2, c.AddressIDType, %2, %3, NULL, %4, %5, %6, %7, %8 "
                                        "FROM Clients c WHERE c.AddressIDType > 0")
                             .arg(d.newGuidExpr(), col("AddressIDOther"), col("AddressIDAccountNo"), col("AddressIDDateChecked"),
                                  col("AddressIDRemarks"), col("AddressIDImage"),
                                  cols.contains(QStringLiteral("addressiddatevalid")) ? QStringLiteral("c.AddressIDDateValid")
                                                                                       : d.boolLiteral(false),
                                  col("AmendDateTime")) +
                      notCopied,
              {2});
}

// CustRef holds a letter for the kind of customer followed by the reference. For PABC0001234 the
// first character P chooses Prospects and the next ten, ABC0001234, are matched with ProspRef; V
// chooses Houses. With any other letter CustGUID stays NULL.
void customerLetters(StepRun& s)
{
    // Added once for both fills. link() would not do here, because its second call would find the
    // column present and skip the houses.
    const bool added = s.add(QStringLiteral("CustGUID GUID"));
    if (added && s.present(QStringLiteral("CustGUID"), {{s.table, QStringLiteral("CustRef")}})) {
        const QString number = QStringLiteral("SUBSTR(CustomerLetters.CustRef, 2, 10)");
        const QString kind = QStringLiteral(" AND SUBSTR(CustomerLetters.CustRef, 1, 1) = '%1'");
        // Checked separately for each parent, so that one missing table does not keep the other
        // kind of letter from being linked.
        if (s.present(QStringLiteral("CustGUID"), {{QStringLiteral("Prospects"), QStringLiteral("ProspRef")}}))
            s.linkBy(QStringLiteral("CustGUID"), QStringLiteral("Prospects"), QStringLiteral("ProspRef"), number, kind.arg(QLatin1Char('P')));
        if (s.present(QStringLiteral("CustGUID"), {{QStringLiteral("Houses"), QStringLiteral("HouseRef")}}))
            s.linkBy(QStringLiteral("CustGUID"), QStringLiteral("Houses"), QStringLiteral("HouseRef"), number, kind.arg(QLatin1Char('V')));
    }
    s.link(QStringLiteral("ClientGUID"), QStringLiteral("Clients"), QStringLiteral("ClientRef"), QStringLiteral("ClientRef"));
}

// The day each recurring pattern's series is over, for the diary's look-ups
// by day. Only the pattern rows (EventType 1) carry it.
void lastOccurrence(StepRun& s)
{
    const QString column = QStringLiteral("LastOccurrenceDate");
    if (!s.add(column + QStringLiteral(" DATE")))
        return;
    if (!s.present(column, {{s.table, QStringLiteral("EventType")}, {s.table, QStringLiteral("RecurrenceInfo")},
                            {s.table, QStringLiteral("StartTime")}, {s.table, QStringLiteral("EndTime")}}))
        return;
    QList<QPair<QVariant, QVariant>> values;
    QSqlQuery q = sql::exec(s.db, QStringLiteral("SELECT \"GUID\", StartTime, EndTime, RecurrenceInfo FROM %1 WHERE EventType = 1")
                                      .arg(s.sqlTable));
    while (q.next()) {
        // Worked out in code because RecurrenceInfo is a binary value that SQL cannot read. A
        // pattern for which no last date is returned gets a NULL of type date.
        const TRecurrenceReach reach = RecurrenceReach(q.value(3).toByteArray(), q.value(1).toDateTime(), q.value(2).toDateTime());
        values.append({reach.lastOccurrenceDate ? QVariant(*reach.lastOccurrenceDate) : QVariant(QMetaType(QMetaType::QDate)),
                       q.value(0)});
    }
    q.finish();
    // The pairs hold the date first and the key second, in the order of the two parameters.
    for (const auto& [date, guid] : values)
        sql::exec(s.db, QStringLiteral("UPDATE %1 SET LastOccurrenceDate = ? WHERE \"GUID\" = ?").arg(s.sqlTable), {date, guid});
}

// UserBranch has to be filled before the queue is written, since the condition selects by it.
void users(StepRun& s)
{
    s.mnemonic(QStringLiteral("UserBranch"), QStringLiteral("UserRef"));
    const UpdateRunState& st = s.state;
    // Only branches with databases of their own have to be told. The empty field name with "F"
    // asks for the whole user row, and only for users of this branch.
    if (!st.AllBranchesInOneDatabase && st.BranchCount > 1 && !st.ThisBranchRef.isEmpty())
        s.queue(QStringLiteral("Users"), QStringLiteral("F"), QString(), QStringLiteral("t.UserBranch = ?"), {st.ThisBranchRef});
}

// Each row carries two pairs of references, the current one and the Orig one, matched against the
// same two parent tables. No row is deleted, even when nothing matches.
void chain(StepRun& s)
{
    const QString houses = QStringLiteral("Houses"), prospects = QStringLiteral("Prospects");
    s.link(QStringLiteral("HouseGUID"), houses, QStringLiteral("HouseRef"), QStringLiteral("HouseRef"));
    s.link(QStringLiteral("ProspGUID"), prospects, QStringLiteral("ProspRef"), QStringLiteral("ProspRef"));
    s.link(QStringLiteral("OrigHouseGUID"), houses, QStringLiteral("HouseRef"), QStringLiteral("OrigHouseRef"));
    s.link(QStringLiteral("OrigProspGUID"), prospects, QStringLiteral("ProspRef"), QStringLiteral("OrigProspRef"));
    s.link(QStringLiteral("ClientGUID"), QStringLiteral("Clients"), QStringLiteral("ClientRef"), QStringLiteral("ClientRef"));
}

void fsReferrer(StepRun& s)
{
    // No reference column is given, so the branch is not considered: the first user with these
    // initials is taken.
    s.userByInitials(QStringLiteral("FSReferrerGUID"), QStringLiteral("MtgRefInit"), QString());
}

const QList<Step>& steps()
{
    // Built on the first call and kept for the rest of the run. Steps of one table are executed in
    // the order they are listed, which matters where a later one reads what an earlier one filled.
    static const QList<Step> all = [] {
        // The returned function keeps copies of the pointers only. They have to point to string
        // literals, which live as long as the program.
        const auto link = [](const char* column, const char* parent, const char* parentRef, const char* oldRef, bool del) {
            return [=](StepRun& s) {
                s.link(QString::fromLatin1(column), QString::fromLatin1(parent), QString::fromLatin1(parentRef),
                       QString::fromLatin1(oldRef), del);
            };
        };
        // Runs a before b. Where a deletes unlinked rows, b works only on those that remain.
        const auto both = [](auto a, auto b) { return [=](StepRun& s) { a(s); b(s); }; };
        return QList<Step>{
            {"Offers", "HouseGUID", offers},
            {"OffersDet", "HouseGUID", offers},
            {"OfferNotes", "HouseGUID", houseAndProspect},
            {"Diary", "HouseGUID", houseAndProspect},
            {"Diary", "LastOccurrenceDate", lastOccurrence},
            {"Matches", "HouseGUID", houseAndProspect},
            {"Tenants", "ProspGUID", prospectOnly},
            {"TenantsMeters", "ProspGUID", prospectOnly},
            {"TenantsExpenditure", "ProspGUID", prospectOnly},
            {"CSHNotes", "HouseGUID", houseOnly},
            {"CSVNotes", "HouseGUID", houseAndProspect},
            {"CSPNotes", "ProspGUID", both(prospectOnly, houseOnly)},
            {"NewImages", "HouseGUID", houseOnly},
            {"MarketingExpenses", "HouseGUID", houseOnly},
            {"PDFDocs", "HouseGUID", houseOnly},
            {"StoredDocs", "HouseGUID", houseOrDelete},
            {"PropStat2", "HouseGUID", houseOrDelete},
            {"BoardChanges", "HouseGUID", houseOrDelete},
            {"Events", "HouseGUID", houseAndProspect},
            {"Viewings", "HouseGUID", houseAndProspect},
            {"MaxRefs", "RefNo", maxRefs},
            {"Accounts", "HouseGUID", both(houseOnly, link("LandlordGUID", "Landlord", "LandlordRef", "LandlordRef", false))},
            {"Houses", "ProspGUID", houseLinks},
            {"Houses", "NegotiatorGUID", houseNegotiators},
            {"Houses", "ValuationBookedDate", valuationBooked},
            {"Houses", "UploadMnem", uploadMnem},
            {"Landlord", "ClientGUID", landlord},
            {"Clients", "EstateAgentGUID", clientLinks},
            {"Clients", "NextReviewDate", clientReviewDates},
            {"EstateAgents", "ClientGUID", clientOrDelete},
            {"Solicitors", "ClientGUID", clientOrDelete},
            {"Surveyors", "ClientGUID", link("ClientGUID", "Clients", "ClientRef", "ClientRef", false)},
            {"CustomerLetters", "CustGUID", customerLetters},
            {"Telephones", "ClientGUID", link("ClientGUID", "Clients", "ClientRef", "OrigRef", true)},
            {"AddProspects", "ClientGUID", both(clientOrDelete, prospectOnly)},
            {"AddVendors", "ClientGUID", both(clientOrDelete, houseOnly)},
            {"Surveys", "HouseGUID", both(houseOrDelete, link("SurveyorGUID", "Surveyors", "SurveyorRef", "SurveyorRef", false))},
            {"SalesChasing", "HouseGUID", both(houseOnly, link("ChainGUID", "Chain", "ChainRef", "ChainRef", false))},
            {"UserDefaults", "UserGUID", link("UserGUID", "Users", "UserRef", "UserRef", false)},
            {"Users", "UserBranch", users},
            {"Chain", "HouseGUID", chain},
            {"Prospects", "ClientGUID",
             both(link("ClientGUID", "Clients", "ClientRef", "ClientRef", false),
                  [](StepRun& s) { s.mnemonic(QStringLiteral("ManagingMnem"), QStringLiteral("ProspRef")); })},
            {"Prospects", "NegotiatorGUID",
             [](StepRun& s) { s.userByInitials(QStringLiteral("NegotiatorGUID"), QStringLiteral("Negotiator"), QStringLiteral("ProspRef")); }},
            {"Prospects", "FSReferrerGUID", fsReferrer},
            {"Vendors", "HouseGUID",
             both(houseOrDelete, link("ClientGUID", "Clients", "ClientRef", "ClientRef", false))},
            {"Vendors", "FSReferrerGUID", fsReferrer},
        };
    }();
    return all;
}

} // namespace

bool PreProcessOlderTable(const QString& table, QSqlDatabase& db, UpdateProgress& progress, const UpdateRunState& state)
{
    bool known = false;
    for (const Step& step : steps()) {
        if (step.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        known = true;
        // A marker that is present means the step was committed before. A step cut short leaves no
        // marker and is done again from the start.
        if (hasColumn(db, step.table, step.marker))
            continue;
        sql::Transaction tx(db);
        StepRun run(db, progress, state, step.table);
        step.work(run); // adds the marker column first
        tx.commit();
    }
    // Runs after the steps above and for as long as the old column exists; repeating it is
    // harmless because clientDocuments passes over clients already copied.
    if (table.compare(QLatin1String("Clients"), Qt::CaseInsensitive) == 0 && hasColumn(db, table, QStringLiteral("PersonIDType"))) {
        known = true;
        sql::Transaction tx(db);
        clientDocuments(db);
        tx.commit();
    }
    // Affects only the log line; the return value is the same for these two tables.
    const bool quiet = table.compare(QLatin1String("Vendors"), Qt::CaseInsensitive) == 0 ||
                       table.compare(QLatin1String("Surveyors"), Qt::CaseInsensitive) == 0;
    if (known && !quiet)
        progress.WriteLogAndPanel(QStringLiteral("  Pre-processed ") + table);
    // True for any table that has a step, even when every marker was present and nothing was
    // changed.
    return known;
}

} // namespace hlm
