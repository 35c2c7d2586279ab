/*
 * Builds the databases that the schema tests start from, with the helpers that fill them and read
 * them back. Each maker works on the connection it is given and keeps nothing between calls. A
 * test takes either makeCurrentDatabase, or makeOlderDatabase followed, where needed, by
 * addReferenceLayout and addOlderEvents, which change or fill tables that makeOlderDatabase
 * created. Table statements go through ddl and single rows through insert. The rows differ in what
 * they leave null, empty or without a match, so a change to one value can take away the case that
 * it stands for.
 */
#include "OlderDatabase.h"

#include "schema/Catalogue.h"
#include "schema/CreateDB.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"
#include "schema/UpdateProgress.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDateTime>
#include <QTime>

namespace hlm::test {

// The null test must come first: a null QVariant still carries a type, so a null Boolean would
// otherwise come out as "0" and look like a stored false. Values of types not named here, such as
// the integers 1 and 0, pass through toString, which gives the same text as a Boolean.
QString valueText(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("null");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// A query without rows gives an empty list, while a row of nulls gives an entry such as
// "null|null". The separator is not escaped, so a value that holds "|" itself reads like two
// values.
QStringList rows(QSqlDatabase& db, const QString& sqlText, const QVariantList& params)
{
    QStringList out;
    QSqlQuery q = sql::exec(db, sqlText, params);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << valueText(q.value(i));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Table and column names are put into the statement as they stand, so the caller must quote
// reserved words, as in "\"Date\"". At least one pair is needed, since neither engine accepts an
// empty column list. Columns left out of the pairs become null in the tables made here, which
// declare no defaults.
void insert(QSqlDatabase& db, const QString& table, const QList<QPair<QString, QVariant>>& values)
{
    QStringList columns;
    QVariantList params;
    // Names and values are split in one pass, so the nth placeholder belongs to the nth column.
    for (const auto& [c, v] : values) {
        columns << c;
        params << v;
    }
    sql::exec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QLatin1Char(',')), sql::placeholders(int(params.size()))),
              params);
}

void ddl(QSqlDatabase& db, const QString& statement)
{
    sql::execBatch(db, {statement});
}

// For example, prefix "Def", names "01" and "02" and type BOOLEAN give "Def01 BOOLEAN, Def02
// BOOLEAN". No names give an empty string, which would leave a stray comma in the CREATE TABLE
// statements below.
QString columns(const QString& prefix, const QStringList& names, const QString& type)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + n + QLatin1Char(' ') + type;
    return out.join(QStringLiteral(", "));
}

// Both ends are included: numbered(1, 31, 2) gives the 31 texts "01" to "31". A number wider than
// the width is kept whole, and from above to gives an empty list.
QStringList numbered(int from, int to, int width)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return out;
}

void makeCurrentDatabase(QSqlDatabase& db)
{
    NullUpdateProgress quiet;
    CreateDB(Catalogue::builtIn(), quiet, FixedScreenSize(QSize(1024, 768))).CreateUpdateAllTables(db);
}

// Needs a database without these tables: the CREATE statements have no IF NOT EXISTS, so a second
// call on the same database fails. No table written out here declares a primary key or a unique
// column, so repeated or missing keys are accepted.
void makeOlderDatabase(QSqlDatabase& db)
{
    NullUpdateProgress quiet;
    const FixedScreenSize screen(QSize(1024, 768));
    // SyncLocal is the one table here made from the current catalogue; the others are written out
    // by hand in their older shape.
    CreateDB(Catalogue::builtIn(), quiet, screen).CreateOrRestructureTable("SyncLocal", db);
    ddl(db, QStringLiteral("CREATE TABLE Classes (\"GUID\" VARCHAR(38), ClassID INTEGER, ClassName VARCHAR(20), %1, %2, %3)")
                      .arg(columns(QStringLiteral("Class"), numbered(1, 31, 2), QStringLiteral("VARCHAR(40)")),
                           columns(QStringLiteral("Def"), numbered(1, 31, 2), QStringLiteral("BOOLEAN")),
                           columns(QStringLiteral("Map"), numbered(1, 31, 2), QStringLiteral("INTEGER"))));
    // The numbered values have gaps: 01 is filled in all three column groups, 02 has an empty
    // name, 03 is null and 04 has a Map number but a null Def. The ClassIDs have a gap too, from 1
    // to 3.
    insert(db, "Classes", {{"\"GUID\"", kHeadingType}, {"ClassID", 1}, {"ClassName", "Type"}, {"Class01", "House"},
                           {"Def01", true}, {"Map01", 35}, {"Class02", ""}, {"Class04", "Flat"}, {"Map04", 1}});
    insert(db, "Classes", {{"\"GUID\"", kHeadingAge}, {"ClassID", 3}, {"ClassName", "Age"}, {"Class07", kAgeValue},
                           {"Def07", false}, {"Map07", 31}});

    // Only three of the numbered flag columns exist, and their numbers do not follow on, so code
    // that reads this table has to go by the column names and cannot count through them.
    QStringList classVals{"0101", "0203", "1031"};
    ddl(db, QStringLiteral("CREATE TABLE Prospects (\"GUID\" VARCHAR(38), ProspRef VARCHAR(10), %1, %2)")
                      .arg(columns(QStringLiteral("ClassVal"), classVals, QStringLiteral("BOOLEAN")),
                           columns(QStringLiteral("Search"), {"001", "042", "100"}, QStringLiteral("BOOLEAN"))));
    // Between the three rows ClassVal0101 is false, true and null. The last row sets no flag at
    // all, the case of an applicant without any choice.
    insert(db, "Prospects", {{"\"GUID\"", kProspA}, {"ProspRef", "ABC0000001"}, {"ClassVal0101", false},
                             {"ClassVal0203", true}, {"ClassVal1031", true}, {"Search100", true}});
    insert(db, "Prospects", {{"\"GUID\"", kProspB}, {"ProspRef", "ABC0000012"}, {"ClassVal0101", true},
                             {"ClassVal0203", false}, {"Search042", true}, {"Search001", true}});
    insert(db, "Prospects", {{"\"GUID\"", kProspC}, {"ProspRef", "DEF0000002"}});

    ddl(db, QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10), ManagingMnem VARCHAR(3), %1)")
                      .arg(columns(QStringLiteral("Search"), {"001", "007", "100"}, QStringLiteral("BOOLEAN"))));
    insert(db, "Houses", {{"\"GUID\"", kHouse1}, {"HouseRef", "ABC0000057"}, {"ManagingMnem", "ABC"},
                          {"Search001", true}, {"Search007", true}});
    // The ManagingMnem XYZ matches neither of the two Branches rows below, and differs from the
    // DEF that starts the HouseRef. In the first house both are ABC.
    insert(db, "Houses", {{"\"GUID\"", kHouse2}, {"HouseRef", "DEF0000003"}, {"ManagingMnem", "XYZ"},
                          {"Search100", true}});

    ddl(db, QStringLiteral("CREATE TABLE SalesChasing (\"GUID\" VARCHAR(38), HouseGUID VARCHAR(38), "
                                 "SCDate01V TIMESTAMP, SCDate01P TIMESTAMP, SCDate05V TIMESTAMP, SCDate05P TIMESTAMP, "
                                 "SCDate31V TIMESTAMP)"));
    // Only the P date of pair 05 is set, its V date staying null. The second row has both dates of
    // pair 01, and a V date in 31, for which the table has no P column.
    insert(db, "SalesChasing", {{"\"GUID\"", "{66666666-0000-0000-0000-000000000001}"}, {"HouseGUID", kHouse1},
                                {"SCDate05P", QDateTime(QDate(2024, 3, 5), QTime(10, 0))}});
    insert(db, "SalesChasing", {{"\"GUID\"", "{66666666-0000-0000-0000-000000000002}"}, {"HouseGUID", kHouse2},
                                {"SCDate01V", QDateTime(QDate(2024, 1, 1), QTime(9, 0))},
                                {"SCDate01P", QDateTime(QDate(2024, 1, 2), QTime(9, 30))},
                                {"SCDate31V", QDateTime(QDate(2024, 12, 31), QTime(17, 0))}});

    ddl(db, QStringLiteral("CREATE TABLE Events (\"GUID\" VARCHAR(38), HouseGUID VARCHAR(38), EventType INTEGER, "
                                 "\"Date\" DATE, \"Time\" TIME, Comments TEXT, Initials VARCHAR(4), BranchRef VARCHAR(3), "
                                 "AmendDateTime TIMESTAMP)"));
    insert(db, "Events", {{"\"GUID\"", kNoteEvent}, {"HouseGUID", kHouse1}, {"EventType", 45}, {"\"Date\"", QDate(2023, 6, 15)},
                          {"\"Time\"", QTime(14, 30)}, {"Comments", kNoteText}, {"Initials", "JB"}, {"BranchRef", "ABC"},
                          {"AmendDateTime", QDateTime(QDate(2023, 6, 16), QTime(8, 0))}});
    // Time, Initials, BranchRef and AmendDateTime stay null, and the type is not 45, so this event
    // differs from the sales note above in everything but its house.
    insert(db, "Events", {{"\"GUID\"", "{55555555-0000-0000-0000-000000000012}"}, {"HouseGUID", kHouse1},
                          {"EventType", 12}, {"\"Date\"", QDate(2023, 6, 1)}, {"Comments", "Other note"}});

    ddl(db, QStringLiteral("CREATE TABLE Branches (\"GUID\" VARCHAR(38), Mnem VARCHAR(3), BranchName VARCHAR(30), ThisBranch BOOLEAN)"));
    insert(db, "Branches", {{"\"GUID\"", kBranchABC}, {"Mnem", "ABC"}, {"BranchName", "Abbey Road"}, {"ThisBranch", true}});
    insert(db, "Branches", {{"\"GUID\"", kBranchDEF}, {"Mnem", "DEF"}, {"BranchName", "Dé Fountain"}, {"ThisBranch", false}});

    ddl(db, QStringLiteral("CREATE TABLE Comm (\"GUID\" VARCHAR(38), BranchMnem VARCHAR(3), PriceAbove INTEGER, Commission REAL)"));
    // None of the three rows has a "GUID". The branch is blank in two ways: an empty text here and
    // null in the next row.
    insert(db, "Comm", {{"BranchMnem", ""}, {"PriceAbove", 0}, {"Commission", 1.5}});
    insert(db, "Comm", {{"PriceAbove", 100000}, {"Commission", 1.25}});
    insert(db, "Comm", {{"BranchMnem", "DEF"}, {"PriceAbove", 0}, {"Commission", 2.0}});

    ddl(db, QStringLiteral("CREATE TABLE MaxRefs (Tbl VARCHAR(1), RefNo INTEGER)"));
    // The counter 40 is below the 57 of HouseRef ABC0000057, while the 90 in the next row is above
    // the 12 of ProspRef ABC0000012.
    insert(db, "MaxRefs", {{"Tbl", "H"}, {"RefNo", 40}});
    insert(db, "MaxRefs", {{"Tbl", "P"}, {"RefNo", 90}});
}

// Can run only once on a database, as adding a column that exists already is an error. Rows that
// the UPDATE statements do not name keep null in the new columns.
void addReferenceLayout(QSqlDatabase& db)
{
    ddl(db, "ALTER TABLE Houses ADD COLUMN Negotiator VARCHAR(4)");
    ddl(db, "ALTER TABLE Houses ADD COLUMN LandlordRef VARCHAR(10)");
    ddl(db, "ALTER TABLE Houses ADD COLUMN HouseAddress TEXT");
    sql::exec(db, "UPDATE Houses SET Negotiator = ?, LandlordRef = ?, HouseAddress = ? WHERE \"GUID\" = ?",
              {"JB", "L000000001", "12 High Street\r\nLondon\r\nAB1 2CD", kHouse1});
    // An empty Negotiator, not a null one; LandlordRef and HouseAddress of this house stay null.
    sql::exec(db, "UPDATE Houses SET Negotiator = ? WHERE \"GUID\" = ?", {"", kHouse2});
    ddl(db, "ALTER TABLE Prospects ADD COLUMN ClientRef VARCHAR(10)");
    ddl(db, "ALTER TABLE Prospects ADD COLUMN Negotiator VARCHAR(4)");
    ddl(db, "ALTER TABLE Prospects ADD COLUMN MtgRefInit VARCHAR(4)");
    // ClientRef has the same text as this row's own ProspRef, and ABC0000001 is also a UserRef
    // below. A reference text therefore identifies a row only together with the table it points
    // to.
    sql::exec(db, "UPDATE Prospects SET ClientRef = ?, Negotiator = ?, MtgRefInit = ? WHERE \"GUID\" = ?",
              {"ABC0000001", "JB", "KD", kProspA});

    // Users were numbered per branch; the same initials in two branches.
    ddl(db, "CREATE TABLE Users (\"GUID\" VARCHAR(38), UserRef VARCHAR(10), Initials VARCHAR(4), FullName VARCHAR(30), "
            "Password VARCHAR(255))");
    // The JB of DEF is inserted before the JB of ABC, so a lookup by initials that took the first
    // row found would give the ABC house the wrong user. KD exists only in DEF, although an ABC
    // applicant refers to it.
    insert(db, "Users", {{"\"GUID\"", kUserJBOther}, {"UserRef", "DEF0000001"}, {"Initials", "JB"}, {"FullName", "J Other"},
                         {"Password", "clear 'text'"}});
    insert(db, "Users", {{"\"GUID\"", kUserJB}, {"UserRef", "ABC0000001"}, {"Initials", "JB"}, {"FullName", "J Bloggs"}});
    insert(db, "Users", {{"\"GUID\"", kUserKD}, {"UserRef", "DEF0000002"}, {"Initials", "KD"}, {"FullName", "K Day"}});

    ddl(db, "CREATE TABLE Clients (\"GUID\" VARCHAR(38), ClientRef VARCHAR(10), SolicitorRef VARCHAR(10), "
            "LastReviewDate DATE, ReviewFreq INTEGER, PersonIDType INTEGER, PersonIDRefNo VARCHAR(30), "
            "AddressIDType INTEGER, AddressIDAccountNo VARCHAR(30), AddressIDDateValid BOOLEAN, AmendDateTime TIMESTAMP)");
    insert(db, "Clients", {{"\"GUID\"", kClient1}, {"ClientRef", "ABC0000001"}, {"LastReviewDate", QDate(2024, 1, 10)},
                           {"ReviewFreq", 30}, {"PersonIDType", 2}, {"PersonIDRefNo", "P123"}, {"AddressIDType", 3},
                           {"AddressIDAccountNo", "ACC9"}, {"AddressIDDateValid", true},
                           {"AmendDateTime", QDateTime(QDate(2024, 1, 10), QTime(12, 0))}});
    insert(db, "Clients", {{"\"GUID\"", kClient2}, {"ClientRef", "ABC0000002"}, {"SolicitorRef", "S000000001"},
                           {"LastReviewDate", QDate(2024, 2, 1)}, {"ReviewFreq", 90}, {"PersonIDType", 0}});
    ddl(db, "CREATE TABLE Solicitors (\"GUID\" VARCHAR(38), SolicitorRef VARCHAR(10), ClientRef VARCHAR(10))");
    // This solicitor and the second client name each other. The next solicitor points to a client
    // that does not exist.
    insert(db, "Solicitors", {{"\"GUID\"", kSolicitor}, {"SolicitorRef", "S000000001"}, {"ClientRef", "ABC0000002"}});
    insert(db, "Solicitors", {{"\"GUID\"", "{88888888-0000-0000-0000-0000000000A2}"}, {"SolicitorRef", "S000000002"},
                              {"ClientRef", "ZZZ0000009"}});
    ddl(db, "CREATE TABLE Landlord (\"GUID\" VARCHAR(38), LandlordRef VARCHAR(10), ClientRef VARCHAR(10), AccountantRef VARCHAR(10))");
    // The two references lead to two different clients, the first as ClientRef and the second as
    // AccountantRef. The first house reaches this row through its LandlordRef.
    insert(db, "Landlord", {{"\"GUID\"", kLandlord}, {"LandlordRef", "L000000001"}, {"ClientRef", "ABC0000001"},
                            {"AccountantRef", "ABC0000002"}});

    ddl(db, "CREATE TABLE Offers (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10), ProspRef VARCHAR(10), Comments TEXT)");
    // Of the three offers, this one finds both its house and its applicant, the second lacks the
    // house and the third the applicant, as their comments say.
    insert(db, "Offers", {{"\"GUID\"", "{99999999-0000-0000-0000-000000000001}"}, {"HouseRef", "ABC0000057"},
                          {"ProspRef", "ABC0000001"}, {"Comments", "linked"}});
    insert(db, "Offers", {{"\"GUID\"", "{99999999-0000-0000-0000-000000000002}"}, {"HouseRef", "ZZZ0000001"},
                          {"ProspRef", "ABC0000001"}, {"Comments", "no property"}});
    insert(db, "Offers", {{"\"GUID\"", "{99999999-0000-0000-0000-000000000003}"}, {"HouseRef", "DEF0000003"},
                          {"ProspRef", "ZZZ0000001"}, {"Comments", "no applicant"}});
    ddl(db, "CREATE TABLE CustomerLetters (\"GUID\" VARCHAR(38), CustRef VARCHAR(11), ClientRef VARCHAR(10), \"Desc\" VARCHAR(50))");
    // CustRef is one letter before a ten-character reference, hence VARCHAR(11). P leads to
    // ProspRef ABC0000012 and V to HouseRef ABC0000057. The third letter has the same house
    // reference behind an X, so only the prefix makes it an orphan.
    insert(db, "CustomerLetters", {{"\"GUID\"", "{99999999-0000-0000-0000-0000000000C1}"}, {"CustRef", "PABC0000012"},
                                   {"\"Desc\"", "to applicant"}});
    insert(db, "CustomerLetters", {{"\"GUID\"", "{99999999-0000-0000-0000-0000000000C2}"}, {"CustRef", "VABC0000057"},
                                   {"ClientRef", "ABC0000001"}, {"\"Desc\"", "to vendor"}});
    insert(db, "CustomerLetters", {{"\"GUID\"", "{99999999-0000-0000-0000-0000000000C3}"}, {"CustRef", "XABC0000057"},
                                   {"\"Desc\"", "to nobody"}});
    ddl(db, "CREATE TABLE Telephones (\"GUID\" VARCHAR(38), OrigRef VARCHAR(10), Detail VARCHAR(25))");
    insert(db, "Telephones", {{"\"GUID\"", "{99999999-0000-0000-0000-0000000000D1}"}, {"OrigRef", "ABC0000001"},
                              {"Detail", "01234 567890"}});
    insert(db, "Telephones", {{"\"GUID\"", "{99999999-0000-0000-0000-0000000000D2}"}, {"OrigRef", "ZZZ0000001"},
                              {"Detail", "09999 999999"}});
    ddl(db, "CREATE TABLE Vendors (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10), ClientRef VARCHAR(10), MtgRefInit VARCHAR(4))");
    insert(db, "Vendors", {{"\"GUID\"", "{99999999-0000-0000-0000-0000000000E1}"}, {"HouseRef", "ABC0000057"},
                           {"ClientRef", "ABC0000001"}, {"MtgRefInit", "KD"}});
}

// Events must exist already. Keys depend on the row number alone, so a second call repeats those
// of the first. The recursion starts with 1 before count is looked at, so count should be at least
// 1.
void addOlderEvents(QSqlDatabase& db, int count)
{
    // Keys, dates and kinds made from the row number alone, the same on both
    // engines. PostgreSQL needs the types of the bound values; SQLite would turn a
    // date cast to DATE into a number.
    const bool pg = dialectOf(db).engine() == Engine::PostgreSQL;
    const auto typed = [pg](const char* type) { return pg ? QStringLiteral("CAST(? AS %1)").arg(QLatin1String(type)) : QStringLiteral("?"); };
    // Row 7 gets the key ending in 100000000007, and twelve digits are kept by starting from
    // 100000000000. Even rows belong to kHouse1, odd ones to kHouse2. Other kinds run from 1 to 40
    // and so never meet 45: row 39 gives 40, row 40 gives 1, row 50 gives 45. The space after each
    // modulo sign matters, as arg() would take "%2" for a place marker. The bound values follow
    // the order of the question marks in the finished text.
    sql::exec(db,
              QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                             "INSERT INTO Events (\"GUID\", HouseGUID, EventType, \"Date\", \"Time\", Comments, Initials, "
                             "BranchRef, AmendDateTime) "
                             "SELECT '{EEEEEEEE-0000-0000-0000-' || CAST(100000000000 + i AS VARCHAR(12)) || '}', "
                             "CASE WHEN i % 2 = 0 THEN %1 ELSE %1 END, "
                             "CASE WHEN i % 50 = 0 THEN 45 ELSE 1 + i % 40 END, "
                             "%2, %3, 'Event ' || CAST(i AS VARCHAR(12)), 'JB', 'ABC', %4 FROM n")
                  .arg(typed("VARCHAR(38)"), typed("DATE"), typed("TIME"), typed("TIMESTAMP")),
              {count, kHouse1, kHouse2, QDate(2023, 1, 2), QTime(9, 15), QDateTime(QDate(2023, 1, 3), QTime(10, 0))});
}

} // namespace hlm::test
