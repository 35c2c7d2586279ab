#include "OlderDatabase.h"

#include "Catalogue.h"
#include "CreateDB.h"
#include "Database.h"
#include "Sql.h"
#include "UpdateProgress.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace hlm::test {

void insert(QSqlDatabase& db, const QString& table, const QList<QPair<QString, QVariant>>& values)
{
    QStringList columns;
    QVariantList params;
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

QString columns(const QString& prefix, const QStringList& names, const QString& type)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + n + QLatin1Char(' ') + type;
    return out.join(QStringLiteral(", "));
}

QStringList numbered(int from, int to, int width)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return out;
}

void makeOlderDatabase(QSqlDatabase& db)
{
    NullUpdateProgress quiet;
    const FixedScreenSize screen(QSize(1024, 768));
    CreateDB(Catalogue::builtIn(), quiet, screen).CreateOrRestructureTable("SyncLocal", db);
    ddl(db, QStringLiteral("CREATE TABLE Classes (\"GUID\" VARCHAR(38), ClassID INTEGER, ClassName VARCHAR(20), %1, %2, %3)")
                      .arg(columns(QStringLiteral("Class"), numbered(1, 31, 2), QStringLiteral("VARCHAR(40)")),
                           columns(QStringLiteral("Def"), numbered(1, 31, 2), QStringLiteral("BOOLEAN")),
                           columns(QStringLiteral("Map"), numbered(1, 31, 2), QStringLiteral("INTEGER"))));
    insert(db, "Classes", {{"\"GUID\"", kHeadingType}, {"ClassID", 1}, {"ClassName", "Type"}, {"Class01", "House"},
                           {"Def01", true}, {"Map01", 35}, {"Class02", ""}, {"Class04", "Flat"}, {"Map04", 1}});
    insert(db, "Classes", {{"\"GUID\"", kHeadingAge}, {"ClassID", 3}, {"ClassName", "Age"}, {"Class07", kAgeValue},
                           {"Def07", false}, {"Map07", 31}});

    QStringList classVals{"0101", "0203", "1031"};
    ddl(db, QStringLiteral("CREATE TABLE Prospects (\"GUID\" VARCHAR(38), ProspRef VARCHAR(10), %1, %2)")
                      .arg(columns(QStringLiteral("ClassVal"), classVals, QStringLiteral("BOOLEAN")),
                           columns(QStringLiteral("Search"), {"001", "042", "100"}, QStringLiteral("BOOLEAN"))));
    insert(db, "Prospects", {{"\"GUID\"", kProspA}, {"ProspRef", "ABC0000001"}, {"ClassVal0101", false},
                             {"ClassVal0203", true}, {"ClassVal1031", true}, {"Search100", true}});
    insert(db, "Prospects", {{"\"GUID\"", kProspB}, {"ProspRef", "ABC0000012"}, {"ClassVal0101", true},
                             {"ClassVal0203", false}, {"Search042", true}, {"Search001", true}});
    insert(db, "Prospects", {{"\"GUID\"", kProspC}, {"ProspRef", "DEF0000002"}});

    ddl(db, QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38), HouseRef VARCHAR(10), ManagingMnem VARCHAR(3), %1)")
                      .arg(columns(QStringLiteral("Search"), {"001", "007", "100"}, QStringLiteral("BOOLEAN"))));
    insert(db, "Houses", {{"\"GUID\"", kHouse1}, {"HouseRef", "ABC0000057"}, {"ManagingMnem", "ABC"},
                          {"Search001", true}, {"Search007", true}});
    insert(db, "Houses", {{"\"GUID\"", kHouse2}, {"HouseRef", "DEF0000003"}, {"ManagingMnem", "XYZ"},
                          {"Search100", true}});

    ddl(db, QStringLiteral("CREATE TABLE SalesChasing (\"GUID\" VARCHAR(38), HouseGUID VARCHAR(38), "
                                 "SCDate01V TIMESTAMP, SCDate01P TIMESTAMP, SCDate05V TIMESTAMP, SCDate05P TIMESTAMP, "
                                 "SCDate31V TIMESTAMP)"));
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
    insert(db, "Events", {{"\"GUID\"", "{55555555-0000-0000-0000-000000000012}"}, {"HouseGUID", kHouse1},
                          {"EventType", 12}, {"\"Date\"", QDate(2023, 6, 1)}, {"Comments", "Other note"}});

    ddl(db, QStringLiteral("CREATE TABLE Branches (\"GUID\" VARCHAR(38), Mnem VARCHAR(3), BranchName VARCHAR(30), ThisBranch BOOLEAN)"));
    insert(db, "Branches", {{"\"GUID\"", kBranchABC}, {"Mnem", "ABC"}, {"BranchName", "Abbey Road"}, {"ThisBranch", true}});
    insert(db, "Branches", {{"\"GUID\"", kBranchDEF}, {"Mnem", "DEF"}, {"BranchName", "Dé Fountain"}, {"ThisBranch", false}});

    ddl(db, QStringLiteral("CREATE TABLE Comm (\"GUID\" VARCHAR(38), BranchMnem VARCHAR(3), PriceAbove INTEGER, Commission REAL)"));
    insert(db, "Comm", {{"BranchMnem", ""}, {"PriceAbove", 0}, {"Commission", 1.5}});
    insert(db, "Comm", {{"PriceAbove", 100000}, {"Commission", 1.25}});
    insert(db, "Comm", {{"BranchMnem", "DEF"}, {"PriceAbove", 0}, {"Commission", 2.0}});

    ddl(db, QStringLiteral("CREATE TABLE MaxRefs (Tbl VARCHAR(1), RefNo INTEGER)"));
    insert(db, "MaxRefs", {{"Tbl", "H"}, {"RefNo", 40}});
    insert(db, "MaxRefs", {{"Tbl", "P"}, {"RefNo", 90}});
}

void addOlderEvents(QSqlDatabase& db, int count)
{
    // Keys, dates and kinds made from the row number alone, the same on both
    // engines. PostgreSQL needs the types of the bound values; SQLite would turn a
    // date cast to DATE into a number.
    const bool pg = dialectOf(db).engine() == Engine::PostgreSQL;
    const auto typed = [pg](const char* type) { return pg ? QStringLiteral("CAST(? AS %1)").arg(QLatin1String(type)) : QStringLiteral("?"); };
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
