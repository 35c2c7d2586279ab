/*
 * Queues a whole house or prospect for the exchange by adding 'F' rows to SyncLocal for the record
 * and the rows linked to it. Each entry point checks the GUID, opens a unit, clears
 * NeedsRefreshing and runs a list of steps through queueSteps, one INSERT from SELECT per table.
 * For a house, the branch count and the Admin settings choose the list. MoveSyncLocalToSyncDataUp
 * later turns each 'F' row into the record's column values.
 */
#include "SyncQueue.h"

#include "ClientNames.h"
#include "GuidParam.h"
#include "Sql.h"
#include "Unit.h"
#include "TDBWithSession.h"

#include <QList>

namespace hlm {

namespace {

// Whose key a condition is bound to.
enum class Key { Record, Client };

// One table of a queueing list: the rows whose condition (one '?') holds.
struct QueueStep {
    // Goes into the SQL as an identifier and into the queue row as a value, so it must be the
    // table's real name.
    const char* table;
    const char* condition;
    // Client steps are passed over when the record has no client.
    Key key;
};

constexpr const char* ByGuid = "\"GUID\" = ?";
constexpr const char* ByHouse = "HouseGUID = ?";
constexpr const char* ByProspect = "ProspGUID = ?";
constexpr const char* ByClient = "ClientGUID = ?";
constexpr const char* ByParent = "ParentGUID = ?";

// The order of the list is the order in which rows enter the queue, and the move sends them by ID,
// so rearranging steps changes the order of sending. Tables without a house key are reached by a
// subselect: letter attachments through their letter, the landlord through the house.
const QList<QueueStep>& houseSteps()
{
    static const QList<QueueStep> steps = {
        {"Houses", ByGuid, Key::Record},
        {"Clients", ByGuid, Key::Client},
        {"CustomerLetters", "CustGUID = ?", Key::Record},
        {"CustomerLettersAtt", "LetterGUID IN (SELECT \"GUID\" FROM CustomerLetters WHERE CustGUID = ?)", Key::Record},
        {"Telephones", ByClient, Key::Client},
        {"Landlord", "\"GUID\" IN (SELECT LandlordGUID FROM Houses WHERE \"GUID\" = ?)", Key::Record},
        {"Vendors", ByHouse, Key::Record},
        {"AddVendors", ByHouse, Key::Record},
        {"StoredDocs", ByHouse, Key::Record},
        {"Diary", ByHouse, Key::Record},
        {"MarketingExpenses", ByHouse, Key::Record},
        {"PropStat2", ByHouse, Key::Record},
        {"Surveys", ByHouse, Key::Record},
        {"Matches", ByHouse, Key::Record},
        {"NewImages", ByHouse, Key::Record},
        {"Events", ByHouse, Key::Record},
        {"Viewings", ByHouse, Key::Record},
        {"Chain", ByHouse, Key::Record},
        {"Offers", ByHouse, Key::Record},
        {"OffersDet", ByHouse, Key::Record},
        {"CSHNotes", ByHouse, Key::Record},
        {"SalesChasing", ByHouse, Key::Record},
        {"CSVNotes", ByHouse, Key::Record},
        {"PDFDocs", ByHouse, Key::Record},
        {"OfferNotes", ByHouse, Key::Record},
        {"AMLRisk", ByParent, Key::Record},
        {"ClientsIDs", ByClient, Key::Client},
        {"SalesChasingDates", "SalesChasingGUID IN (SELECT \"GUID\" FROM SalesChasing WHERE HouseGUID = ?)", Key::Record},
        {"HousesSearch", ByHouse, Key::Record},
    };
    return steps;
}

// Where all branches share the database only what other installations keep apart.
const QList<QueueStep>& singleDatabaseHouseSteps()
{
    // Holds no client steps, which is why the caller can pass an empty client.
    static const QList<QueueStep> steps = {
        {"Houses", ByGuid, Key::Record},
        {"NewImages", ByHouse, Key::Record},
        {"PDFDocs", ByHouse, Key::Record},
    };
    return steps;
}

// Client steps use the client's key and the rest the prospect's own. A new table needs a condition
// with a single '?', because queueSteps binds one key per step.
const QList<QueueStep>& prospectSteps()
{
    static const QList<QueueStep> steps = {
        {"Clients", ByGuid, Key::Client},
        {"CustomerLetters", "CustGUID = ?", Key::Record},
        {"CustomerLettersAtt", "LetterGUID IN (SELECT \"GUID\" FROM CustomerLetters WHERE CustGUID = ?)", Key::Record},
        {"Telephones", ByClient, Key::Client},
        {"CSPNotes", ByProspect, Key::Record},
        {"AddProspects", ByProspect, Key::Record},
        {"Events", ByProspect, Key::Record},
        {"Matches", ByProspect, Key::Record},
        {"Diary", ByProspect, Key::Record},
        {"Prospects", ByGuid, Key::Record},
        {"Tenants", ByProspect, Key::Record},
        {"TenantsExpenditure", ByProspect, Key::Record},
        {"TenantsMeters", ByProspect, Key::Record},
        {"AMLRisk", ByParent, Key::Record},
        {"ClientsIDs", ByClient, Key::Client},
        {"ProspectsSC", ByProspect, Key::Record},
        {"ProspectsSearch", ByProspect, Key::Record},
    };
    return steps;
}

// Compares with the names used in the step lists, so a renamed or added letter table has to be
// changed here too.
bool isLetterTable(const char* table)
{
    return qstrcmp(table, "CustomerLetters") == 0 || qstrcmp(table, "CustomerLettersAtt") == 0;
}

// One 'F' row per row found, in the order of the steps; the table's name is a value.
void queueSteps(QSqlDatabase& db, const QList<QueueStep>& steps, const QVariant& record, const QVariant& client,
                bool withLetters)
{
    for (const QueueStep& step : steps) {
        if (!withLetters && isLetterTable(step.table))
            continue;
        const QVariant& key = step.key == Key::Client ? client : record;
        // Comparing with null matches no row in SQL, so the statement is spared. Without a client
        // this passes over Clients, Telephones and ClientsIDs.
        if (key.isNull())
            continue;
        const QString table = QString::fromLatin1(step.table);
        // The first '?' is the table name stored in the queue row, the second the key in the
        // condition, so the values must be given in that order. A step that finds no rows adds
        // nothing. Existing queue rows are not looked at, so queueing a record twice adds its rows
        // twice.
        sql::execAffected(db,
                          QStringLiteral("INSERT INTO SyncLocal (TableName, ActionType, \"GUID\") "
                                         "SELECT ?, 'F', \"GUID\" FROM %1 WHERE %2")
                              .arg(sql::ident(table), QLatin1String(step.condition)),
                          {table, key});
    }
}

// The flag is true for a prospect and false for a house. A null result makes queueSteps leave out
// the client steps.
QVariant partyClient(QSqlDatabase& db, bool applicant, const QVariant& record)
{
    return GuidParam(GetPartyClientGUID(db, applicant, record.toString()));
}

} // namespace

// A GUID that gives a null parameter ends the call before anything is written.
void QueueHouseForSync(QSqlDatabase& db, const QString& houseGUID)
{
    const QVariant house = GuidParam(houseGUID);
    if (house.isNull())
        return;
    // Keeps the flag and the queue rows together, so a record is not marked as refreshed without
    // having been queued.
    hlm::db::Unit unit(db);
    // Matching on the flag as well leaves a row alone whose flag is already off.
    sql::execAffected(db, QStringLiteral("UPDATE Houses SET NeedsRefreshing = ? WHERE NeedsRefreshing = ? AND \"GUID\" = ?"),
                      {false, true, house});
    // COUNT of a column passes over nulls, so a branch without a Mnem is not counted.
    const int branches = sql::scalar(db, QStringLiteral("SELECT COUNT(Mnem) FROM Branches")).toInt();
    const QSqlRecord admin = sql::firstRow(db, QStringLiteral("SELECT AllBranchesInOneDatabase, SyncCustomerLetters "
                                                             "FROM Admin LIMIT 1"), {});
    // With no Admin row the value is invalid and reads as false, so the branches count as having
    // separate databases.
    const bool oneDatabase = admin.value(0).toBool();
    // A missing setting counts as on: letters then travel with the property.
    const bool withLetters = admin.isEmpty() || admin.isNull(1) || admin.value(1).toBool();
    // Three branches with separate databases get the full list; a single branch, or any number
    // sharing one database, gets the short list without client or letters.
    if (branches < 2 || oneDatabase)
        queueSteps(db, singleDatabaseHouseSteps(), house, {}, false);
    else
        queueSteps(db, houseSteps(), house, partyClient(db, false, house), withLetters);
    unit.commit();
}

void QueueHouseForSync(const QString& houseGUID)
{
    // The session has to live until the call below returns, since the database used there belongs
    // to it.
    TDBWithSession s;
    QueueHouseForSync(s.db(), houseGUID);
}

// Unlike a house, a prospect gets its full list, letters included, whatever the branch count and
// the Admin settings.
void QueueProspectForSync(QSqlDatabase& db, const QString& prospectGUID)
{
    const QVariant prospect = GuidParam(prospectGUID);
    if (prospect.isNull())
        return;
    hlm::db::Unit unit(db);
    sql::execAffected(db,
                      QStringLiteral("UPDATE Prospects SET NeedsRefreshing = ? WHERE NeedsRefreshing = ? AND \"GUID\" = ?"),
                      {false, true, prospect});
    queueSteps(db, prospectSteps(), prospect, partyClient(db, true, prospect), true);
    unit.commit();
}

void QueueProspectForSync(const QString& prospectGUID)
{
    TDBWithSession s;
    QueueProspectForSync(s.db(), prospectGUID);
}

} // namespace hlm
