/*
 * Finds pairs of property and applicant, and records or forgets them as match events. FindMatches
 * chooses between properties for listed applicants, applicants for listed properties, and a fixed
 * list in which each is paired with each. The two searches put the listed records into match
 * tables and join them with the stored ones in a single statement. The position in each result row
 * leads back to the loaded record, so those lists must keep their order until the rows are read.
 * RunMatching closes its reading session before it records anything.
 */
#include "applicants/matching/MatchEngine.h"

#include "applicants/matching/AreaWords.h"
#include "applicants/matching/MatchPrices.h"
#include "applicants/matching/MatchTables.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "platform/db/Unit.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/LogParams.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace hlm {

namespace {

// The statuses a property may have to be matched: Available, Available Again, Under Offer.
const QList<int> BaseStatuses = {1, 7, 10};

// A variant list, so that streaming it into the parameters appends its values one by one, one for
// each placeholder of the IN list.
QVariantList intList(const QList<int>& values)
{
    QVariantList out;
    for (int v : values)
        out << v;
    return out;
}

// The number is filled to two digits: class 3 is ClassVal03, class 10 is ClassVal10.
QString classColumn(int classID)
{
    return QStringLiteral("ClassVal%1").arg(classID, 2, 10, QLatin1Char('0'));
}

// " AND" the pair was never matched: no match event of theirs, of any day.
QString notMatchedBefore(const QString& house, const QString& prosp)
{
    // Both arguments are column expressions of the surrounding query and go into the text as they
    // are, so they must never carry typed text. The condition has no placeholders and adds no
    // parameters.
    return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Events E WHERE E.HouseGUID = %1 AND E.EventType = 8 "
                          "AND E.ProspGUID = %2)")
        .arg(house, prosp);
}

bool ownStatusesDefined(QSqlDatabase& db)
{
    // No row gives an invalid value. Both searches then list nothing; the fixed list does not ask.
    return sql::scalar(db, QStringLiteral("SELECT 1 FROM NewClasses WHERE ClassID = -1 LIMIT 1")).isValid();
}

// Properties for applicants -------------------------------------------------

// The condition that the property H is in one of the applicant's wanted values of
// each class the applicant named (a class it named nothing in asks nothing).
QString wantedClassesCondition(const TMatchSettings& settings)
{
    QStringList parts;
    for (auto it = settings.namedClasses.cbegin(); it != settings.namedClasses.cend(); ++it) {
        // Class 3 reads A.Wants03 and H.ClassVal03 but compares T.ClassID with plain 3, hence the
        // key is put in twice. A property without a value in a class the applicant named fails,
        // since nothing equals NULL.
        parts << QStringLiteral("(A.Wants%1 = 0 OR EXISTS (SELECT 1 FROM %2 T WHERE T.ProspGUID = A.ProspGUID "
                                "AND T.ClassID = %3 AND T.SubID = H.ClassVal%1))")
                     .arg(it.key(), 2, 10, QLatin1Char('0'))
                     .arg(MatchAppClassesTable)
                     .arg(it.key());
    }
    return parts.join(QStringLiteral(" AND "));
}

QString roomCondition(const QString& column, const QString& field)
{
    // An empty lower bound means that the applicant asks nothing of this room number. Where a
    // bound is set, a property with no number stored does not match.
    return QStringLiteral("(A.%1Lo IS NULL OR H.%2 BETWEEN A.%1Lo AND A.%1Hi)").arg(field, column);
}

void findPropertiesForApplicants(QSqlDatabase& db, const TMatchArgs& args, const TMatchSettings& settings,
                                 TMatchList& out)
{
    if (!ownStatusesDefined(db))
        return;
    const QList<TMatchApplicant> applicants = LoadMatchApplicants(db, args.houseList, settings);
    QList<TMatchApplicant> included;
    for (const TMatchApplicant& a : applicants) {
        if (a.incInSearch)
            included << a;
    }
    // Counts the applicants taking part, not the rows found, so it stands even when nothing
    // matches.
    out.counted = int(included.size());
    if (included.isEmpty())
        return;

    // The applicant window hands the requirements on its screen for its applicant.
    QList<int> statuses = BaseStatuses;
    TAreaExpr area;
    if (args.passed) {
        const TPropertyCriteria& c = *args.passed;
        // Must come before the applicants are placed, since the query sees only what was placed.
        // The price band is worked out anew because it depends on the window's prices and the
        // tolerances.
        for (TMatchApplicant& a : included) {
            a.criteria = c;
            a.band = WindowPriceBand(c.minPrice, c.maxPrice, c.saleType, settings.minTolerance, settings.maxTolerance);
        }
        // Its options add Sale Agreed and Under Offer to the available ones.
        statuses = {1, 7};
        // Under Offer belongs to the base statuses but has to be asked for here: no option leaves
        // 1 and 7, both options give 1, 7, 4 and 10.
        if (c.includeSaleAgreed)
            statuses << 4;
        if (c.includeUnderOffer)
            statuses << 10;
        // For saved requirements the expression stays empty, and the query below gets no area
        // condition.
        area = ParseAreaText(c.areaText);
    }
    const TMatchSource source = PlaceMatchApplicants(db, included, settings);

    // Parameters are bound by position. Each condition added to the text must append its values at
    // the same point, after those the source brings along.
    SqlFragment q = source.with;
    // Kind keeps buyers to sales and tenants to lettings. The asking price is brought to yearly
    // units and multiplied by 100 to stand on the scale of the price band. An unknown Archived
    // counts as archived, and a property without a vendor's client drops out through the joins.
    // The last condition keeps applicants from being offered their own property; one without a
    // client passes it.
    q.text += QStringLiteral(
                 "SELECT A.Pos, H.\"GUID\", H.AskPrice, H.AddressStringLower, H.Latitude, H.Longtitude, "
                 "VC.Salutation, VC.Initials, VC.FirstNames, VC.Surname "
                 "FROM %1 A JOIN Houses H ON COALESCE(H.Archived, TRUE) = FALSE AND %2 "
                 "AND ((A.Kind = 1 AND H.SaleTypeInt = 1) OR (A.Kind = 2 AND H.SaleTypeInt > 1)) "
                 "AND %3 * 100 BETWEEN A.PriceLo AND A.PriceHi AND %4 AND %5 AND %6 AND %7 "
                 "JOIN Vendors V ON V.HouseGUID = H.\"GUID\" AND %8 "
                 "JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID "
                 "WHERE (A.ClientGUID IS NULL OR VC.\"GUID\" <> A.ClientGUID)")
                 .arg(MatchAppsTable, sql::inList(QStringLiteral("H.SaleStatusInt"), int(statuses.size())),
                      YearlyUnitsExpr(QStringLiteral("H.AskPrice"), QStringLiteral("H.SaleTypeInt")),
                      roomCondition(QStringLiteral("NumBeds"), QStringLiteral("Beds")),
                      roomCondition(QStringLiteral("NumBaths"), QStringLiteral("Baths")),
                      roomCondition(QStringLiteral("NumRecept"), QStringLiteral("Recept")),
                      roomCondition(QStringLiteral("NumGarage"), QStringLiteral("Garage")), FirstVendorCondition());
    q.params << intList(statuses);
    const QString classes = wantedClassesCondition(settings);
    if (!classes.isEmpty())
        q.text += QStringLiteral(" AND ") + classes;
    // Read the double negation as "no wanted area is missing": an applicant wanting areas 3 and 8
    // does not get a property that is only in 3, and one wanting none gets past this test. The
    // plus leaves the value of HS.ID unchanged; in SQLite it keeps the term out of the choice of
    // an index.
    if (settings.useAdditionalMatching)
        q.text += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 R WHERE R.ProspGUID = A.ProspGUID AND NOT EXISTS "
                                 "(SELECT 1 FROM HousesSearch HS WHERE HS.HouseGUID = H.\"GUID\" AND +HS.ID = R.ID))")
                      .arg(MatchAppAreasTable);
    const SqlFragment words = AreaCondition(area, QStringLiteral("H.AddressStringLower"));
    if (!words.isEmpty()) {
        q.text += QStringLiteral(" AND ") + words.text;
        q.params << words.params;
    }
    if (args.storeMatches && args.excludePreviousMatches)
        q.text += notMatchedBefore(QStringLiteral("H.\"GUID\""), QStringLiteral("A.ProspGUID"));
    // The GUID settles ties between equal addresses, so the order is the same on each run.
    q.text += QStringLiteral(" ORDER BY A.Pos, H.AddressStringLower, H.\"GUID\"");

    QSqlQuery r = sql::exec(db, q.text, q.params);
    while (r.next()) {
        // Pos is the index in included, not in the longer list of loaded applicants.
        const TMatchApplicant& a = included.at(r.value(0).toInt());
        TMatchRow row;
        row.houseGUID = r.value(1).toString();
        a.fill(row);
        row.propAskPrice = Money::fromVariant(r.value(2));
        row.propertyText = r.value(3).toString();
        row.latitude = r.value(4).toDouble();
        row.longtitude = r.value(5).toDouble();
        // The name function is given the first names before the initials, unlike the order of the
        // selected columns.
        row.vendFullName = VendorFullName(r.value(6).toString(), r.value(8).toString(), r.value(7).toString(),
                                          r.value(9).toString());
        out.rows << row;
    }
    // Only after the last row is read, because the statement reads from these tables. The returns
    // above happen before anything is placed.
    DropMatchTables(db, source);

    out.showAskPrice = true;
    // Decided by the applicants taking part: one whose search finds nothing still gives a list
    // grouped by applicant.
    if (out.counted <= 1) {
        out.singleApplicant = true;
        out.grouping = TMatchGrouping::ByApplicant;
        out.groupFooters = false;
    } else {
        out.grouping = TMatchGrouping::ByProperty;
    }
}

// Applicants for properties -------------------------------------------------

QString applicantRoomCondition(const QString& column, const QString& field)
{
    // Zero, negative or missing asks nothing. A wanted 3 takes only 3 with ExactMatch, and 3 or
    // more without it; a missing ExactMatch counts as off.
    return QStringLiteral("(COALESCE(P.%1, 0) <= 0 OR (P.ExactMatch = TRUE AND H.%2 = P.%1) "
                          "OR (COALESCE(P.ExactMatch, FALSE) = FALSE AND H.%2 >= P.%1))")
        .arg(column, field);
}

void findApplicantsForProperties(QSqlDatabase& db, const TMatchArgs& args, const TMatchSettings& settings,
                                 TMatchList& out)
{
    QList<int> statuses = BaseStatuses;
    if (args.forceSaleAgreed)
        statuses = {1, 4, 7, 10};
    const QList<TMatchProperty> houses = LoadMatchProperties(db, args.houseList, statuses, settings, true);
    // Set before the return below, so that the caller learns how many properties were taken even
    // when no applicant is looked for.
    out.counted = int(houses.size());
    out.grouping = TMatchGrouping::ByProperty;
    out.groupFooters = out.counted > 1;
    if (houses.isEmpty() || !ownStatusesDefined(db))
        return;
    const TMatchSource source = PlaceMatchProperties(db, houses);

    SqlFragment q = source.with;
    // The tolerance is applied to the applicant's side here: with 10 percent, a minimum of 200000
    // in yearly units asks for H.Price of at least 200000 * 90 = 18000000, which keeps the
    // percentages in whole numbers. A property without a price is not tested on it. All pieces go
    // in through one arg call, so markers inside them are not replaced again.
    q.text += QStringLiteral(
                 "SELECT H.Pos, P.\"GUID\", P.ClientGUID, P.AllowMatchingText, P.MaxPrice, P.SearchString, "
                 "C.NameAndAddressString, %1, %2 "
                 "FROM %3 H JOIN Prospects P ON P.Archived = FALSE AND P.IncInSearch = TRUE "
                 "AND ((H.Kind = 1 AND P.SaleTypeInt = 1) OR (H.Kind = 2 AND P.SaleTypeInt > 1)) "
                 "AND (H.Price IS NULL OR (H.Price >= %4 * ? AND H.Price <= %5 * ?)) AND %6 AND %7 AND %8 AND %9 "
                 "JOIN Clients C ON C.\"GUID\" = P.ClientGUID "
                 "WHERE P.ClientGUID <> H.VendClientGUID")
                 .arg(PreferredContactExpr(QStringLiteral("C.\"GUID\""), 4),
                      PreferredContactExpr(QStringLiteral("C.\"GUID\""), 2), MatchHousesTable,
                      YearlyUnitsExpr(QStringLiteral("P.MinPrice"), QStringLiteral("P.SaleTypeInt")),
                      YearlyUnitsExpr(QStringLiteral("P.MaxPrice"), QStringLiteral("P.SaleTypeInt")),
                      applicantRoomCondition(QStringLiteral("NumBeds"), QStringLiteral("Beds")),
                      applicantRoomCondition(QStringLiteral("NumBaths"), QStringLiteral("Baths")),
                      applicantRoomCondition(QStringLiteral("NumRecept"), QStringLiteral("Recept")),
                      applicantRoomCondition(QStringLiteral("NumGarage"), QStringLiteral("Garage")));
    // These belong to the two price placeholders, lower limit first, and must come before the
    // values of the conditions added below.
    q.params << qint64(100 - settings.minTolerance) << qint64(100 + settings.maxTolerance);
    if (!args.negotiatorGUID.isEmpty()) {
        q.text += QStringLiteral(" AND P.NegotiatorGUID = ?");
        q.params << args.negotiatorGUID;
    }
    if (!args.branches.isEmpty()) {
        q.text += QStringLiteral(" AND ") + sql::inList(QStringLiteral("P.ManagingMnem"), int(args.branches.size()));
        for (const QString& b : args.branches)
            q.params << b;
    }
    if (!settings.canViewOtherBranchesApps) {
        // Compares the start of the applicant's reference: a branch reference of three characters
        // is held against the first three.
        q.text += QStringLiteral(" AND SUBSTR(P.ProspRef, 1, ?) = ?");
        q.params << int(settings.thisBranchRef.size()) << settings.thisBranchRef;
    }
    if (!args.excludedOwnStatuses.isEmpty()) {
        // NOT IN over a NULL status would not be true either; the first test says so openly. With
        // nothing excluded, applicants without a status stay in.
        q.text += QStringLiteral(" AND P.OwnStatusInt IS NOT NULL AND NOT ") +
                  sql::inList(QStringLiteral("P.OwnStatusInt"), int(args.excludedOwnStatuses.size()));
        q.params << intList(args.excludedOwnStatuses);
    }
    // Each class the property has a known value in must be among the applicant's wanted values.
    for (auto it = settings.namedClasses.cbegin(); it != settings.namedClasses.cend(); ++it) {
        // Here it is the property's missing value that asks nothing. An applicant with no row for
        // a class in which the property has a value is not listed.
        q.text += QStringLiteral(" AND (H.%1 IS NULL OR EXISTS (SELECT 1 FROM ProspectsSC S WHERE "
                                 "S.ProspGUID = P.\"GUID\" AND +S.ClassID = %2 AND S.SubID = H.%1))")
                      .arg(classColumn(it.key()))
                      .arg(it.key());
    }
    // The applicant wants no search area the property is not in.
    if (settings.useAdditionalMatching && !settings.salesSearchAreas.isEmpty()) {
        // Wanted areas outside the sales areas do not count: with sales areas 3 and 8, an
        // applicant wanting 3 and 20 still gets a property that is in 3.
        q.text += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ProspectsSearch S WHERE S.ProspGUID = P.\"GUID\" AND %1 "
                                 "AND NOT EXISTS (SELECT 1 FROM HousesSearch HS WHERE HS.HouseGUID = H.HouseGUID "
                                 "AND +HS.ID = S.ID))")
                      .arg(sql::inList(QStringLiteral("S.ID"), int(settings.salesSearchAreas.size())));
        q.params << intList(settings.salesSearchAreas);
    }
    if (args.storeMatches && args.excludePreviousMatches)
        q.text += notMatchedBefore(QStringLiteral("H.HouseGUID"), QStringLiteral("P.\"GUID\""));
    q.text += QStringLiteral(" ORDER BY H.Pos, C.NameAndAddressString, P.\"GUID\"");

    QSqlQuery r = sql::exec(db, q.text, q.params);
    while (r.next()) {
        const TMatchProperty& h = houses.at(r.value(0).toInt());
        // Tested on the rows and not in the statement, because the saved text has its own reading:
        // one line or ";" part is enough, and "%" and "_" are plain characters.
        if (!AreaTextPasses(r.value(5).toString(), h.address))
            continue;
        TMatchRow row;
        row.houseGUID = h.guid;
        row.prospGUID = r.value(1).toString();
        row.clientGUID = r.value(2).toString();
        row.allowMatchingText = r.value(3).toBool();
        row.appMaxPrice = Money::fromVariant(r.value(4));
        row.applicantText = r.value(6).toString();
        // Columns 7 and 8 are the contacts of kind 4 and kind 2, in the order in which they were
        // put into the SELECT.
        row.appEmail = r.value(7).toString();
        row.appMobile = r.value(8).toString();
        h.fill(row);
        out.rows << row;
    }
    DropMatchTables(db, source);
}

// Fixed list -------------------------------------------------------------------

void matchFixedList(QSqlDatabase& db, const TMatchArgs& args, const TMatchSettings& settings, TMatchList& out)
{
    // Takes the base statuses whatever forceSaleAgreed says.
    const QList<TMatchProperty> houses = LoadMatchProperties(db, args.houseList, BaseStatuses, settings, false);
    out.counted = int(houses.size());
    out.grouping = TMatchGrouping::ByProperty;
    out.groupFooters = out.counted > 1;
    if (houses.isEmpty())
        return;
    const QList<TMatchApplicant> applicants = LoadMatchApplicants(db, args.fixedApplicants, settings, false);
    // Three properties and two applicants give six rows. Properties form the outer loop, so the
    // rows of one property stay together for the grouping. Earlier matches are not left out here.
    for (const TMatchProperty& h : houses) {
        for (const TMatchApplicant& a : applicants) {
            TMatchRow row;
            row.houseGUID = h.guid;
            a.fill(row);
            h.fill(row);
            out.rows << row;
        }
    }
}

} // namespace

// Only searches and writes no events. An empty list gives an empty result without touching the
// database, and fixed applicants count only when the list holds properties.
TMatchList FindMatches(QSqlDatabase& db, const TMatchArgs& args, const TMatchSettings& settings)
{
    TMatchList out;
    if (args.houseList.isEmpty())
        return out;
    if (!args.houseListIsProps)
        findPropertiesForApplicants(db, args, settings, out);
    else if (args.fixedApplicants.isEmpty())
        findApplicantsForProperties(db, args, settings, out);
    else
        matchFixedList(db, args, settings, out);
    return out;
}

TMatchList RunMatching(const TMatchArgs& args, const TMatchSettings& settings)
{
    TMatchList list;
    {
        // The inner block ends the session before RecordMatches opens its own unit, so the two are
        // not held at the same time.
        TDBWithSession session;
        list = FindMatches(session.db(), args, settings);
    }
    // With the new method this run leaves the recording to a later call.
    if (args.storeMatches && !settings.newMatchingMethod)
        RecordMatches(list.rows, args.fromScreen);
    return list;
}

void RecordMatches(const QList<TMatchRow>& rows, THLMScreenType fromScreen)
{
    if (rows.isEmpty())
        return;
    db::InOwnUnit([&](db::Unit& unit) {
        // The events name the applicant as the event service would: its client's
        // name and this branch, read once for all the rows.
        QHash<QString, QString> names;
        QStringList applicants;
        for (const TMatchRow& row : rows)
            if (!names.contains(row.prospGUID)) {
                // The empty entry marks the applicant as seen, so many rows of one applicant ask
                // for its name once. It also remains as the name if the query finds no client.
                names.insert(row.prospGUID, QString());
                applicants << row.prospGUID;
            }
        // Slices keep the number of bound values in one statement limited: 1200 applicants are
        // read as 500, 500 and 200.
        for (qsizetype from = 0; from < applicants.size(); from += 500) {
            const QStringList slice = applicants.mid(from, 500);
            QVariantList params;
            for (const QString& g : slice)
                params << g;
            QSqlQuery q = sql::exec(unit.db(),
                                    QStringLiteral("SELECT P.\"GUID\", C.Salutation, C.Initials, C.Surname, C.FirstNames "
                                                   "FROM Prospects P JOIN Clients C ON C.\"GUID\" = P.ClientGUID WHERE ") +
                                        sql::inList(QStringLiteral("P.\"GUID\""), int(slice.size())),
                                    params);
            while (q.next())
                names[q.value(0).toString()] = BuildClientName(q.value(1).toString(), q.value(2).toString(),
                                                               q.value(3).toString(), q.value(4).toString(),
                                                               HWDataModule->Branch.ThisBranch);
        }
        // One event for each row, written in the same unit in which the names were read.
        for (const TMatchRow& row : rows) {
            TEventParams p;
            p.HouseGUID = row.houseGUID;
            p.ProspGUID = row.prospGUID;
            p.PName = names.value(row.prospGUID);
            p.EventType = etMatch;
            p.FromScreen = fromScreen;
            HWDataModule->SQLStoreEvent(unit, p);
        }
    });
}

void ForgetMatches(const QList<TMatchRow>& rows)
{
    if (rows.isEmpty())
        return;
    // All pairs go in one unit. The null date names no day, as the rows carry none.
    db::InOwnUnit([&](db::Unit& unit) {
        for (const TMatchRow& row : rows)
            HWDataModule->SQLDeleteEvent(unit, row.houseGUID, row.prospGUID, etMatch, QDate());
    });
}

// Gives a subquery for use as a column of a larger statement; clientExpr must be a column known
// there. The contact marked as default comes first, an unset mark counts as not default, and the
// lowest GUID settles the rest, so the choice is repeatable. A client without a contact of this
// kind yields NULL.
QString PreferredContactExpr(const QString& clientExpr, int kind)
{
    return QStringLiteral("(SELECT T.\"Address\" FROM Telephones T WHERE T.ClientGUID = %1 AND +T.DeviceType = %2 "
                          "ORDER BY COALESCE(T.\"Default\", FALSE) DESC, T.\"GUID\" LIMIT 1)")
        .arg(clientExpr)
        .arg(kind);
}


} // namespace hlm
