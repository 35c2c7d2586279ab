/*
 * Reads and edits the two trees of a sale's chain in the Chain table, and the milestone dates kept
 * for each node. Loading goes from Chain rows to plain lists; writing goes through the caller's
 * unit, which is told of the rows touched and whose transaction these functions neither open nor
 * close. AddPropertyToChain and a single added node both end in AddChainNode, the one place that
 * picks keys. Milestone columns are loaded, edited elsewhere and handed back, and only those
 * marked as changed are written. The text helpers at the end need no database.
 */
#include "sales/chain/ChainRules.h"

#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "shell/data/ClientNames.h"
#include "shell/data/GuidParam.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>
#include <algorithm>

namespace hlm {

namespace {

// A null that still carries the text type, so an absent value is bound as NULL and not as an empty
// string.
const QVariant kNoText{QMetaType(QMetaType::QString)};
const QVariant kNoNumber{QMetaType(QMetaType::Int)};

// A node without a property or an applicant binds null: no row can match it.
QVariant optionalGuid(const QString& guid)
{
    // Blanks count as empty too, so GuidParam is called here only with text that has something in
    // it.
    return guid.trimmed().isEmpty() ? kNoText : GuidParam(guid);
}

// The home row (0) meets both conditions, so it is part of either tree and counts when the largest
// key is looked for. The brackets round the OR matter: the text is joined to other conditions with
// AND, and without them rows of other sales would match.
QString treeCondition(bool down)
{
    return down ? QStringLiteral("StaticDownUp < 2") : QStringLiteral("(StaticDownUp = 0 OR StaticDownUp = 2)");
}

// Keeps other writers of the chains waiting until the transaction ends (a
// SQLite write transaction already does), so the largest key read next is
// still the largest when the new row goes in.
void lockChains(QSqlDatabase& db)
{
    Database::dialect().lockTableForWrite(db, QStringLiteral("Chain"));
}

} // namespace

// The property decides whenever there is one: if its row is not found the answer is "Unknown",
// with no second try at the client. The client's address is read only for a node without a
// property. An address stored as NULL also gives "Unknown".
QString ChainNodeText(QSqlDatabase& db, const QString& origHouseGUID, const QString& clientGUID)
{
    QVariant text;
    if (!origHouseGUID.isEmpty())
        text = sql::scalar(db, QStringLiteral("SELECT HouseAddress FROM Houses WHERE \"GUID\" = ?"),
                           {GuidParam(origHouseGUID)});
    else if (!clientGUID.isEmpty())
        text = sql::scalar(db, QStringLiteral("SELECT \"Address\" FROM Clients WHERE \"GUID\" = ?"),
                           {GuidParam(clientGUID)});
    return text.isValid() && !text.isNull() ? text.toString() : QStringLiteral("Unknown");
}

// Rows come in key order; parent and order number are handed on in each node for the caller to
// arrange. One more query per node then fetches its text, after the rows have been read to the
// end.
QList<TChainNode> LoadChainTree(QSqlDatabase& db, const TChainSale& sale, bool down)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT \"GUID\", OrigHouseGUID, OrigProspGUID, ClientGUID, StaticDownUp, "
                                           "KeyField, ParentField, OrderNo, Notes FROM Chain "
                                           "WHERE HouseGUID = ? AND ProspGUID = ? AND %1 ORDER BY KeyField")
                                .arg(treeCondition(down)),
                            {GuidParam(sale.houseGUID), GuidParam(sale.prospGUID)});
    QList<TChainNode> nodes;
    while (q.next()) {
        TChainNode n;
        n.guid = q.value(0).toString();
        n.origHouseGUID = q.value(1).toString();
        n.origProspGUID = q.value(2).toString();
        n.clientGUID = q.value(3).toString();
        n.side = q.value(4).toInt();
        n.key = q.value(5).toInt();
        // A NULL parent has to stay unset: read as a number it would become 0, which is a real
        // key, and the home node would look like a child of node 0.
        if (!q.value(6).isNull())
            n.parent = q.value(6).toInt();
        n.order = q.value(7).toInt();
        n.notes = q.value(8).toString();
        nodes << n;
    }
    for (TChainNode& n : nodes)
        n.text = ChainNodeText(db, n.origHouseGUID, n.clientGUID);
    return nodes;
}

namespace {

// Gives an empty party for a link that is no GUID or finds no client, so callers can pass on the
// result of a lookup without testing it first. The GUID is filled in only when the client's row
// was found.
TChainParty partyOf(QSqlDatabase& db, const QString& clientGUID)
{
    TChainParty p;
    if (!IsGuid(clientGUID))
        return p;
    const QSqlRecord r = sql::firstRow(
        db,
        QStringLiteral("SELECT \"GUID\", Salutation, FirstNames, Initials, Surname, Company, \"Address\" FROM Clients "
                       "WHERE \"GUID\" = ?"),
        {GuidParam(clientGUID)});
    if (r.isEmpty())
        return p;
    p.clientGUID = r.value(0).toString();
    p.fullName = VendorFullName(r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                                r.value(4).toString());
    p.company = r.value(5).toString();
    p.address = r.value(6).toString();
    return p;
}

} // namespace

// Each source of the solicitor is asked only while the earlier ones gave nothing. For a property
// whose vendor has no solicitor, on a node that also has an applicant, the applicant's is tried
// next and the client's last. The agent has one source, the client's row.
TChainNodeDetails ChainNodeDetails(QSqlDatabase& db, const TChainNode& node)
{
    TChainNodeDetails d;
    d.client = partyOf(db, node.clientGUID);
    // The solicitor: the property's vendor's, else the applicant's, else the client's own.
    QString solicitor;
    if (node.isProperty())
        solicitor = sql::scalar(db,
                                QStringLiteral("SELECT SolicitorGUID FROM Vendors WHERE HouseGUID = ? "
                                               "AND SolicitorGUID IS NOT NULL AND SolicitorGUID <> '' LIMIT 1"),
                                {GuidParam(node.origHouseGUID)})
                        .toString();
    if (solicitor.isEmpty() && node.isApplicant())
        solicitor = sql::scalar(db, QStringLiteral("SELECT SolicitorGUID FROM Prospects WHERE \"GUID\" = ?"),
                                {GuidParam(node.origProspGUID)})
                        .toString();
    QString agent;
    // One read serves both links. If the client is not found the record is empty, and its values
    // read as empty text.
    if (!node.clientGUID.isEmpty()) {
        const QSqlRecord r =
            sql::firstRow(db, QStringLiteral("SELECT SolicitorGUID, EstateAgentGUID FROM Clients WHERE \"GUID\" = ?"),
                          {GuidParam(node.clientGUID)});
        if (solicitor.isEmpty())
            solicitor = r.value(0).toString();
        agent = r.value(1).toString();
    }
    // A damaged link in older data leads nowhere rather than stopping the window.
    if (!IsGuid(solicitor))
        solicitor.clear();
    // The solicitor and agent links are tested apart, so a damaged one does not hide the other.
    if (!IsGuid(agent))
        agent.clear();
    // A solicitor's name and address are held in a Clients row, so the way there has two steps:
    // the Solicitors row gives the client, and partyOf reads that client. The agent below goes the
    // same way through EstateAgents.
    if (!solicitor.isEmpty())
        d.solicitor = partyOf(db, sql::scalar(db, QStringLiteral("SELECT ClientGUID FROM Solicitors WHERE \"GUID\" = ?"),
                                              {GuidParam(solicitor)})
                                      .toString());
    if (!agent.isEmpty())
        d.agent = partyOf(db, sql::scalar(db, QStringLiteral("SELECT ClientGUID FROM EstateAgents WHERE \"GUID\" = ?"),
                                          {GuidParam(agent)})
                                  .toString());
    return d;
}

int AddChainNode(db::Unit& unit, const TChainSale& sale, bool down, int parentKey, const TChainNodeData& data)
{
    QSqlDatabase& db = unit.db();
    // The lock must come before the largest key is read. Taken later, two writers could both read
    // 5 and both insert 6.
    lockChains(db);
    const QVariant house = GuidParam(sale.houseGUID);
    const QVariant prosp = GuidParam(sale.prospGUID);
    const QVariant maxKey = sql::scalar(
        db, QStringLiteral("SELECT MAX(KeyField) FROM Chain WHERE HouseGUID = ? AND ProspGUID = ? AND %1")
                .arg(treeCondition(down)),
        {house, prosp});
    // Keys 0, 1 and 4 give 5: gaps are not filled. A tree without rows gives 0, the key
    // CanDeleteChainNode never lets go.
    const int key = maxKey.isNull() ? 0 : maxKey.toInt() + 1;
    int order = 0;
    // A given order number is stored as it is, even if a sibling already has it;
    // AddPropertyToChain uses this to keep the numbers of the rows it copies.
    if (data.order) {
        order = *data.order;
    } else {
        const QVariant last = sql::scalar(
            db,
            QStringLiteral("SELECT MAX(OrderNo) FROM Chain WHERE HouseGUID = ? AND ProspGUID = ? AND %1 "
                           "AND ParentField = ?")
                .arg(treeCondition(down)),
            {house, prosp, parentKey});
        // The first child gets 1; after siblings numbered 1 and 3 the next gets 4. Only children
        // of the same parent in the same tree are looked at.
        order = last.isNull() ? 1 : last.toInt() + 1;
    }
    const QString guid = NewGuid();
    // The side stored is down or up and never home, even when the data was copied from another
    // chain's home node. That node is an ordinary link here.
    sql::exec(db,
              QStringLiteral("INSERT INTO Chain (\"GUID\", HouseGUID, ProspGUID, OrigHouseGUID, OrigProspGUID, "
                             "ClientGUID, StaticDownUp, KeyField, ParentField, OrderNo, Notes) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {guid, house, prosp, optionalGuid(data.origHouseGUID), optionalGuid(data.origProspGUID),
               optionalGuid(data.clientGUID), down ? csDown : csUp, key, parentKey, order,
               data.notes.isEmpty() ? kNoText : QVariant(data.notes)});
    unit.wrote(QStringLiteral("Chain"), guid);
    return key;
}

// Copies the property's chain as it stands now; later changes to that chain do not reach the copy.
// Every insert goes through AddChainNode, so keys and locking follow its rules.
QList<int> AddPropertyToChain(db::Unit& unit, const TChainSale& sale, bool down, int parentKey,
                              const QString& propertyGUID)
{
    QSqlDatabase& db = unit.db();
    const QVariant property = GuidParam(propertyGUID);
    const QString purchaser =
        sql::scalar(db, QStringLiteral("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?"), {property}).toString();
    QList<int> keys;
    // Without a purchaser the property is not the base of a sale and has no chain to copy, so the
    // single node further down is used.
    if (!purchaser.isEmpty()) {
        // The property's own chain on the same side, its home node first on
        // both engines (PostgreSQL sorts an empty parent last by itself).
        QSqlQuery q = sql::exec(
            db,
            QStringLiteral("SELECT OrigHouseGUID, OrigProspGUID, ClientGUID, Notes, OrderNo FROM Chain "
                           "WHERE HouseGUID = ? AND ProspGUID = ? AND StaticDownUp <> ? "
                           "ORDER BY CASE WHEN ParentField IS NULL THEN 0 ELSE 1 END, ParentField, OrderNo, KeyField"),
            {property, GuidParam(purchaser), down ? csUp : csDown});
        // The rows are gathered and the query finished before the first insert, since AddChainNode
        // reads and writes the same table on the same connection.
        QList<TChainNodeData> line;
        while (q.next())
            line << TChainNodeData{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString(), q.value(4).toInt()};
        q.finish();
        int parent = parentKey;
        // Each new node becomes the parent of the next, whatever branches the source had. With
        // parentKey 3, a largest key of 5 and three source rows, the keys are 6, 7 and 8 under
        // parents 3, 6 and 7.
        for (const TChainNodeData& d : line) {
            parent = AddChainNode(unit, sale, down, parent, d);
            keys << parent;
        }
    }
    // Also reached when there is a purchaser but no chain row on this side, so at least one key is
    // returned. A property without a vendor row gets a node with no client.
    if (keys.isEmpty()) {
        TChainNodeData d;
        d.origHouseGUID = propertyGUID;
        d.clientGUID = sql::scalar(db, QStringLiteral("SELECT ClientGUID FROM Vendors WHERE HouseGUID = ? LIMIT 1"),
                                   {property})
                           .toString();
        keys << AddChainNode(unit, sale, down, parentKey, d);
    }
    return keys;
}

// Pass the nodes of one tree only: both trees can hold the same key, and a mixed list could find
// the child of another node.
bool CanDeleteChainNode(const QList<TChainNode>& tree, int key)
{
    // Key 0 is the home node, which both trees share.
    if (key < 1)
        return false;
    const bool exists = std::any_of(tree.begin(), tree.end(), [key](const TChainNode& n) { return n.key == key; });
    // The parent is tested for being set before it is compared, as the home node has none.
    // Deleting a node with children would leave their ParentField pointing at nothing.
    const bool children =
        std::any_of(tree.begin(), tree.end(), [key](const TChainNode& n) { return n.parent && *n.parent == key; });
    return exists && !children;
}

// The rule is checked against the list passed in and not against the database, so the caller
// should hand over a freshly loaded tree. When it returns false nothing has been written.
bool DeleteChainNode(db::Unit& unit, const QList<TChainNode>& tree, int key)
{
    if (!CanDeleteChainNode(tree, key))
        return false;
    for (const TChainNode& n : tree)
        if (n.key == key) {
            // The row is deleted by GUID, because a key alone could also match a row of the other
            // tree or of another sale.
            sql::exec(unit.db(), QStringLiteral("DELETE FROM Chain WHERE \"GUID\" = ?"), {GuidParam(n.guid)});
            unit.wrote(QStringLiteral("Chain"), n.guid);
        }
    return true;
}

// Emptied notes are stored as NULL, the same as for a node added without any.
void SaveChainNotes(db::Unit& unit, const QString& chainGUID, const QString& notes)
{
    sql::exec(unit.db(), QStringLiteral("UPDATE Chain SET Notes = ? WHERE \"GUID\" = ?"),
              {notes.isEmpty() ? kNoText : QVariant(notes), GuidParam(chainGUID)});
    unit.wrote(QStringLiteral("Chain"), chainGUID);
}

QList<TMilestoneColumn> LoadMilestoneColumns(QSqlDatabase& db, const TChainSale& sale,
                                             const QList<TMilestoneRow>& rows)
{
    // The agency's properties keep their dates on the property's current
    // sales-chasing row (the one the progression record works on); anyone else
    // on the row of their client.
    QSqlQuery q = sql::exec(
        db,
        QStringLiteral(
            "SELECT C.StaticDownUp, C.KeyField, C.OrigHouseGUID, C.ClientGUID, "
            "CASE WHEN C.OrigHouseGUID IS NOT NULL AND C.OrigHouseGUID <> '' THEN H.HouseAddress "
            "ELSE CL.\"Address\" END, "
            "CASE WHEN C.OrigHouseGUID IS NOT NULL AND C.OrigHouseGUID <> '' "
            "THEN (SELECT S.\"GUID\" FROM SalesChasing S WHERE S.HouseGUID = C.OrigHouseGUID ORDER BY %1 LIMIT 1) "
            "ELSE (SELECT MIN(S.\"GUID\") FROM SalesChasing S WHERE S.ChainGUID = C.ClientGUID) END "
            "FROM Chain C LEFT JOIN Houses H ON H.\"GUID\" = C.OrigHouseGUID "
            "LEFT JOIN Clients CL ON CL.\"GUID\" = C.ClientGUID "
            "WHERE C.HouseGUID = ? AND C.ProspGUID = ? AND C.StaticDownUp IN (0, 1, 2)")
            .arg(CurrentSalesChasingOrder(QStringLiteral("S"))),
        {GuidParam(sale.houseGUID), GuidParam(sale.prospGUID)});
    QList<TMilestoneColumn> columns;
    while (q.next()) {
        TMilestoneColumn c;
        c.side = q.value(0).toInt();
        // Turning the sign in the chain down puts its far end first. Down keys 1 and 2, home 0 and
        // up keys 1 and 2 give -2, -1, 0, 1, 2 from left to right.
        c.positionKey = c.side == csDown ? -q.value(1).toInt() : q.value(1).toInt();
        c.origHouseGUID = q.value(2).toString();
        c.clientGUID = q.value(3).toString();
        c.caption = q.value(4).toString().left(255);
        // Stays empty for a node without a sales-chasing row; SaveMilestoneColumns then makes one
        // if the column is changed.
        c.scGUID = q.value(5).toString();
        columns << c;
    }
    q.finish();
    // Equal positions are settled by side, and a full tie keeps the order of the query.
    std::stable_sort(columns.begin(), columns.end(), [](const TMilestoneColumn& a, const TMilestoneColumn& b) {
        return a.positionKey != b.positionKey ? a.positionKey < b.positionKey : a.side < b.side;
    });
    // Heading rows hold no dates, so their IDs are kept out of the set that stored dates are
    // matched against.
    QSet<int> ids;
    for (const TMilestoneRow& r : rows)
        if (!r.heading())
            ids.insert(r.subID);
    for (TMilestoneColumn& c : columns) {
        if (c.scGUID.isEmpty())
            continue;
        QSqlQuery d = sql::exec(db, QStringLiteral("SELECT ID, SCDateV FROM SalesChasingDates WHERE SalesChasingGUID = ?"),
                                {GuidParam(c.scGUID)});
        while (d.next()) {
            const QDate date = StoredMilestoneDate(d.value(1));
            // A date is placed on its own milestone; one that has none is left out.
            if (date.isValid() && ids.contains(d.value(0).toInt()))
                c.dates.insert(d.value(0).toInt(), date);
        }
    }
    return columns;
}

// Works row by row from the milestone list and not from the dates held, so that cleared cells are
// noticed as well. Stored dates whose ID is no milestone row are not touched.
void SaveMilestoneColumns(db::Unit& unit, QList<TMilestoneColumn>& columns, const QList<TMilestoneRow>& rows,
                          const QString& branchRef)
{
    QSqlDatabase& db = unit.db();
    for (TMilestoneColumn& c : columns) {
        if (!c.changed)
            continue;
        // The new GUID is put into the column itself, so a later save finds the same row instead
        // of making a second one.
        if (c.scGUID.isEmpty())
            c.scGUID = NewGuid();
        const QVariant sc = GuidParam(c.scGUID);
        // The row is looked for even when the column already had a GUID, and is inserted if it is
        // not there, so that dates never hang on a missing row.
        if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM SalesChasing WHERE \"GUID\" = ?"), {sc}).toInt() == 0) {
            const bool ours = !c.origHouseGUID.isEmpty();
            // Exactly one of the two links is meant to be filled: HouseGUID for a property,
            // ChainGUID for an outside party. LoadMilestoneColumns finds the row again by the same
            // link.
            sql::exec(db,
                      QStringLiteral("INSERT INTO SalesChasing (\"GUID\", HouseGUID, ChainGUID, BranchRef) "
                                     "VALUES (?, ?, ?, ?)"),
                      {sc, ours ? GuidParam(c.origHouseGUID) : kNoText, ours ? kNoText : optionalGuid(c.clientGUID),
                       branchRef});
            unit.wrote(QStringLiteral("SalesChasing"), c.scGUID);
        }
        for (const TMilestoneRow& r : rows) {
            if (r.heading())
                continue;
            // An ID that is not in the map gives an invalid date, which means the cell is empty.
            const QDate date = c.dates.value(r.subID);
            QSqlQuery existing = sql::exec(
                db, QStringLiteral("SELECT \"GUID\", SCDateP FROM SalesChasingDates WHERE SalesChasingGUID = ? AND ID = ?"),
                {sc, r.subID});
            // The same milestone may be stored in more than one row. The statements below act on
            // all of them, so each GUID is collected for the unit, and one buyer-side date among
            // them is enough to keep them all.
            QStringList guids;
            bool buyerSide = false;
            while (existing.next()) {
                guids << existing.value(0).toString();
                buyerSide = buyerSide || StoredMilestoneDate(existing.value(1)).isValid();
            }
            existing.finish();
            if (guids.isEmpty()) {
                // Nothing stored and nothing entered: no empty row is made.
                if (!date.isValid())
                    continue;
                const QString guid = NewGuid();
                sql::exec(db,
                          QStringLiteral("INSERT INTO SalesChasingDates (\"GUID\", SalesChasingGUID, ID, SCDateV) "
                                         "VALUES (?, ?, ?, ?)"),
                          {guid, sc, r.subID, MilestoneDateValue(date)});
                unit.wrote(QStringLiteral("SalesChasingDates"), guid);
            } else if (!date.isValid() && !buyerSide) {
                sql::exec(db, QStringLiteral("DELETE FROM SalesChasingDates WHERE SalesChasingGUID = ? AND ID = ?"),
                          {sc, r.subID});
                unit.wrote(QStringLiteral("SalesChasingDates"), guids);
            } else {
                // Reached with a valid date, or with an empty one when a buyer-side date must
                // survive. Only SCDateV is set, so SCDateP stays as it was.
                sql::exec(db,
                          QStringLiteral("UPDATE SalesChasingDates SET SCDateV = ? WHERE SalesChasingGUID = ? AND ID = ?"),
                          {MilestoneDateValue(date), sc, r.subID});
                unit.wrote(QStringLiteral("SalesChasingDates"), guids);
            }
        }
    }
    // The marks are cleared only after the last column has been written.
    for (TMilestoneColumn& c : columns)
        c.changed = false;
}

// Of four date rows with one "N/A" and two dated, three count and two hold a date: 2 / 3 gives
// "67%".
QString MilestoneFooter(const TMilestoneColumn& column, const QList<TMilestoneRow>& rows)
{
    int counted = 0, dated = 0;
    for (const TMilestoneRow& r : rows) {
        if (r.heading())
            continue;
        const QDate d = column.dates.value(r.subID);
        // "N/A" is itself a date value in the map, so it is taken out before the row is counted.
        if (d == NotApplicableDate)
            continue;
        ++counted;
        if (d.isValid())
            ++dated;
    }
    // Avoids dividing by zero when there are only headings or every row is "N/A".
    if (counted == 0)
        return {};
    return QString::number(100.0 * dated / counted, 'f', 0) + QLatin1Char('%');
}

QString SalesStatusCaption(const QString& text)
{
    QString t = text;
    // The pair is replaced first, so a Windows line break gives one comma. The other way round its
    // carriage return would be left in the caption.
    t.replace(QLatin1String("\r\n"), QLatin1String(",")).replace(QLatin1Char('\n'), QLatin1Char(','));
    return QStringLiteral("Sales Status - ") + t;
}

QString ChainReportTitle(const QString& caption)
{
    QString title = caption.toUpper();
    // Upper case comes first, so the prefix is found however it was written: "Chain - 12 High
    // Street" becomes "12 HIGH STREET".
    title.replace(QLatin1String("CHAIN - "), QString());
    title = title.trimmed();
    return title.isEmpty() ? QStringLiteral("CHAIN REPORT") : title;
}

} // namespace hlm
