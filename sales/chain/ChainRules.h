#pragma once

#include "platform/db/Unit.h"
#include "sales/progression/SaleMilestones.h"
#include "shell/data/Settings.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace hlm {

// The sales chain of one sale (a property and the applicant buying it): two
// trees of Chain rows sharing the home node, the chain down (StaticDownUp 0 and
// 1) and the chain up (0 and 2). Keys are unique within a tree only.

enum TChainSide { csHome = 0, csDown = 1, csUp = 2 };

struct TChainSale {
    QString houseGUID;
    QString prospGUID;
};

// One Chain row with the text its box shows.
struct TChainNode {
    QString guid;
    QString origHouseGUID;
    QString origProspGUID;
    QString clientGUID;
    int side = csHome;
    int key = 0;
    std::optional<int> parent;
    int order = 0;
    QString notes;
    QString text; // the property's address, else the client's; "Unknown" when neither is found
    bool isProperty() const { return !origHouseGUID.isEmpty(); }
    bool isApplicant() const { return !origProspGUID.isEmpty(); }
};

// The rows of one tree of the sale, by parent and order.
QList<TChainNode> LoadChainTree(QSqlDatabase& db, const TChainSale& sale, bool down);
// What a node's box reads.
QString ChainNodeText(QSqlDatabase& db, const QString& origHouseGUID, const QString& clientGUID);

// The parties of a node, as its details panel shows them.
struct TChainParty {
    QString fullName;
    QString company;
    QString address;
    QString clientGUID;
};
struct TChainNodeDetails {
    TChainParty client;    // the node's own client ("Vendor")
    TChainParty solicitor; // the vendor's, else the applicant's, else the client's own
    TChainParty agent;     // the client's estate agent
};
TChainNodeDetails ChainNodeDetails(QSqlDatabase& db, const TChainNode& node);

// What a node added to a tree holds besides its place.
struct TChainNodeData {
    QString origHouseGUID;
    QString origProspGUID;
    QString clientGUID;
    QString notes;
    std::optional<int> order; // none: after the parent's last child
};

// Adds a node under parentKey in the chain down (down) or up, inside the
// caller's unit: its key is one more than the largest of that tree, read in the
// same transaction with the chains locked against other writers, so two users
// adding at once never share a key. Gives the new node's key.
int AddChainNode(db::Unit& unit, const TChainSale& sale, bool down, int parentKey, const TChainNodeData& data);

// "Add Property": the property's own chain (when it has a purchaser and chain
// rows on that side) copied as one line of nodes under parentKey, each a child
// of the one before; otherwise one node for the property and its vendor. Gives
// the keys added, first to last.
QList<int> AddPropertyToChain(db::Unit& unit, const TChainSale& sale, bool down, int parentKey,
                              const QString& propertyGUID);

// Only a node below the home node without children may be deleted.
bool CanDeleteChainNode(const QList<TChainNode>& tree, int key);
// Deletes the node's row when the rule allows it; false otherwise.
bool DeleteChainNode(db::Unit& unit, const QList<TChainNode>& tree, int key);
// The notes of a node ("Chain Notes").
void SaveChainNotes(db::Unit& unit, const QString& chainGUID, const QString& notes);

// --- milestones ------------------------------------------------------------------

// One chain column of the grid: a node of either tree with its sales-chasing
// row and the vendor-side dates by milestone ID.
struct TMilestoneColumn {
    int side = csHome;
    int positionKey = 0; // KeyField, or -KeyField in the chain down
    QString caption;
    QString scGUID;
    QString origHouseGUID;
    QString clientGUID;
    QMap<int, QDate> dates; // by milestone ID; NotApplicableDate for "N/A"
    bool changed = false;
};

// Every node of the sale, the chain down from its far end, then the home node,
// then the chain up; each with the dates stored for it, placed by milestone ID
// (a date whose ID is no milestone row is left out).
QList<TMilestoneColumn> LoadMilestoneColumns(QSqlDatabase& db, const TChainSale& sale,
                                             const QList<TMilestoneRow>& rows);

// Writes the columns marked as changed, all in the caller's unit, and clears
// their marks: a column without a sales-chasing row gets one (the property's,
// or the outside party's by its client). For each date row the vendor-side date
// is updated in place, or a row inserted; an emptied cell clears it, and the
// row goes only when the buyer-side date (SCDateP) is empty too. Columns not
// marked are left as stored.
void SaveMilestoneColumns(db::Unit& unit, QList<TMilestoneColumn>& columns, const QList<TMilestoneRow>& rows,
                          const QString& branchRef);

// The footer of a column: the share of its counted rows (every non-heading
// row, hidden ones too, but not those set "N/A") that hold a date, as "75%";
// empty when no row counts.
QString MilestoneFooter(const TMilestoneColumn& column, const QList<TMilestoneRow>& rows);

// A column's or node's caption for the progression window: "Sales Status - "
// and the text with its line breaks as commas.
QString SalesStatusCaption(const QString& text);
// The chain report's title from the chain window's caption: upper case, with
// "CHAIN - " taken out; "CHAIN REPORT" when nothing is left.
QString ChainReportTitle(const QString& caption);

} // namespace hlm
