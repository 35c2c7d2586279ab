/*
 * Holds the built-in classes with their values and writes them to a database. The lists are built
 * once, on first use, by two helpers that number the values by position. InsertDefaultClasses then
 * stores each class as a NewClasses row and its values as SubClasses rows, linked by a GUID made
 * for that insertion.
 */
#include "schema/DefaultClasses.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <utility>

namespace hlm {

namespace {

// Values numbered from 1 in the order given, each with its Map.
QList<DefaultSubClass> mapped(std::initializer_list<std::pair<const char*, int>> values)
{
    // The number is taken from the size before the append, so in the Type class House becomes 1
    // with Map 35 and Flat becomes 4 with Map 1. No value built here is marked as default.
    QList<DefaultSubClass> out;
    for (const auto& [name, map] : values)
        out.append({int(out.size()) + 1, QString::fromUtf8(name), map, false});
    return out;
}

// Values numbered from 1, Map 0; the value at defaultIndex (1-based) is the default.
QList<DefaultSubClass> plain(std::initializer_list<const char*> names, int defaultIndex = 0)
{
    // Numbers start at 1, so the standard defaultIndex of 0 matches nothing and leaves the class
    // without a default. FS Feedback passes 6, which marks its sixth value, "Await response from
    // advisor".
    QList<DefaultSubClass> out;
    for (const char* name : names) {
        const int id = int(out.size()) + 1;
        out.append({id, QString::fromUtf8(name), 0, id == defaultIndex});
    }
    return out;
}

// Position decides the stored SubID: "Signed contract", sixteenth under Sales Chasing, gets 16.
// Inserting or moving a value in the middle renumbers those after it and can shift which one a
// defaultIndex marks, so add new values at the end. Class numbers, in contrast, are written out
// and don't depend on order.
QList<DefaultClass> build()
{
    return {
        {1, "Type", mapped({{"House", 35}, {"Bungalow", 36}, {"Maisonette", 9}, {"Flat", 1}})},
        {2, "Style", mapped({{"Detached", 37}, {"Semi-Detached", 38}, {"Terraced", 5}, {"Town House", 6}})},
        {3, "Age", mapped({{"New", 34}, {"Modern", 33}, {"Post War", 32}, {"Pre War", 31}, {"Period", 29}})},
        {4, "Garden", mapped({{"No Garden", 0}, {"Small", 21}, {"Large", 22}, {"1+ Acres", 23}})},
        {5, "Location", mapped({{"Estate", 0}, {"Non-Estate", 0}})},
        {6, "Area", mapped({{"Rural", 25}, {"Country", 28}, {"Town", 26}, {"Seaside", 27}})},
        {7, "Garaging", mapped({{"No Parking", 0}, {"Parking", 0}, {"Garaging", 0}})},
        {-1, "Sale Status", plain({"First Time Buyer", "Nothing to Sell", "Sale Agreed", "Cash Buyer", ""})},
        {-2, "Response Monitoring",
         plain({"Unknown", "Advertising", "Client Recommended", "Referral", "Internet", "Notice Board",
                "Response to mail out", "Walked in"})},
        // Map says whom a milestone applies to: 0 both, 1 vendor, 2 purchaser.
        {-3, "Sales Chasing",
         mapped({{"Paid searches to solicitor", 1},
                 {"Solicitor applied for deeds", 0},
                 {"Filled in mortgage forms", 0},
                 {"Paid survey fee", 0},
                 {"Filled in fixtures form", 1},
                 {"Solicitor sent out contract", 1},
                 {"Received sellers contract", 0},
                 {"Local searches applied for", 0},
                 {"Employees reference received", 0},
                 {"Credit references done", 0},
                 {"Local searches in", 0},
                 {"Survey done", 0},
                 {"Received mortgage offer", 0},
                 {"Booked for signing", 0},
                 {"Purchaser aware deposit rules", 2},
                 {"Signed contract", 0}})},
        {-26, "FS Feedback",
         plain({"Excellent prospect", "Very likely to get mortgage", "Quite likely to get mortgage",
                "Likely to get mortgage", "Likely to get mortgage elsewhere", "Await response from advisor"},
               6)},
        {-27, "FS Outcome",
         plain({"Has signed with us", "Will sign with us", "Might sign with us", "Arranging mortgage elsewhere",
                "Await response from advisor"},
               5)},
        {-28, "FS Non-Referral",
         plain({"No reason given", "Cash purchaser", "Previous offer from aborted purchase",
                "Portfolio investor with credit facility", "Porting rate from current mortgage", "Using own broker",
                "Going direct to lender", "Going back to existing lender"})},
        {-29, "Contact Reason",
         plain({"Client Review", "Ring Out", "Viewing Feedback", "STC Progression", "Inbound Call"})},
        {-30, "Contact Method", plain({"Spoken", "Left Message", "Email", "Text Message"})},
        // Map is the colour the recipient is shown in.
        {-31, "Central Notes - Whom",
         mapped({{"Vendor", 8453888},
                 {"Purchaser", 1674448},
                 {"Vend Solicitor", 9498256},
                 {"Purch Solicitor", 15128749},
                 {"General", 65535}})},
        {-32, "FS Cancellation",
         plain({"Going direct to lender", "Signed up elsewhere", "Using another broker", "Will reschedule"})},
    };
}

} // namespace

const QList<DefaultClass>& DefaultClasses()
{
    // A function-local static is initialised once, even with several threads calling, and lives
    // until the program ends, so callers may keep the returned reference.
    static const QList<DefaultClass> classes = build();
    return classes;
}

// Both tables must exist already. The function neither looks for existing rows nor opens a
// transaction, so the caller decides when the defaults are needed and whether a failure halfway
// undoes the rows already written.
void InsertDefaultClasses(QSqlDatabase& db)
{
    for (const DefaultClass& c : DefaultClasses()) {
        // One GUID per class, created before either insert because the class row and all its value
        // rows carry it. It is new on each call, so the same class has different GUIDs in
        // different databases; ClassID is the number that stays the same.
        const QString guid = NewGuid();
        sql::exec(db, QStringLiteral("INSERT INTO NewClasses (\"GUID\", ClassID, ClassName) VALUES (?, ?, ?)"),
                  {guid, c.classId, c.name});
        // Each value repeats the ClassID beside the GUID, so its class can be found by number
        // without going through NewClasses. The class row is written first, so the parent is there
        // before its values.
        for (const DefaultSubClass& v : c.values)
            sql::exec(db,
                      QStringLiteral("INSERT INTO SubClasses (ClassGUID, ClassID, SubID, SubName, Map, Def) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      {guid, c.classId, v.subId, v.name, v.map, v.def});
    }
}

} // namespace hlm
