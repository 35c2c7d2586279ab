/*
 * Loads the applicants and properties of a matching run and lays them out as rows that an SQL
 * statement can join. The loaders tidy the GUIDs, query in slices and apply the settings. The
 * Place functions turn the records into ranges, kinds and wanted values, and placeRows sends them
 * as a WITH clause or as temporary tables. The TMatchSource returned says which, and goes to
 * DropMatchTables once the statement is done with. Prices on both sides are yearly and in
 * hundredths of Money units, so bounds and property prices compare directly.
 */
#include "applicants/matching/MatchTables.h"

#include "applicants/matching/MatchEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "shell/data/ClientNames.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <functional>

namespace hlm {

namespace {

// Bound lists are sent in slices of this many values.
constexpr int ListSlice = 500;
// Rows a multi-row insert carries at once.
constexpr int InsertSlice = 100;
// The largest 32-bit integer, so an "at least" bound still fits the INTEGER columns and can be
// tested as an ordinary range.
constexpr int NoUpperLimit = 2147483647;

// Nulls that carry a type, so that a bound null has the same type as the values it stands among.
const QVariant NullInt = QVariant(QMetaType(QMetaType::Int));
const QVariant NullBig = QVariant(QMetaType(QMetaType::LongLong));
const QVariant NullText = QVariant(QMetaType(QMetaType::QString));

// Each GUID once, in the braced capital form, in the order given.
QStringList distinctGuids(const QStringList& guids)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& g : guids) {
        // The check for repeats is made on the normalised form, so two spellings of one GUID count
        // once; one that normalises to nothing is dropped.
        const QString n = NormaliseGuid(g);
        if (!n.isEmpty() && !seen.contains(n)) {
            seen.insert(n);
            out << n;
        }
    }
    return out;
}

// Runs sqlWithList once per slice of keys: its "%1" becomes the slice's
// placeholders, its other values come first.
void forEachSlice(QSqlDatabase& db, const QString& sqlWithList, const QStringList& keys, const QVariantList& before,
                  const std::function<void(QSqlQuery&)>& row)
{
    // No keys means no statement at all. Each slice is a query of its own, so an ORDER BY holds
    // within a slice and not across the whole result.
    for (qsizetype from = 0; from < keys.size(); from += ListSlice) {
        const QStringList slice = keys.mid(from, ListSlice);
        // Placeholders are bound by position, so the caller's own ones must stand before the key
        // list in the SQL text.
        QVariantList params = before;
        for (const QString& k : slice)
            params << k;
        QSqlQuery q = sql::exec(db, sqlWithList.arg(sql::placeholders(int(slice.size()))), params);
        while (q.next())
            row(q);
    }
}

void insertRows(QSqlDatabase& db, const QString& table, int columns, const QList<QVariantList>& rows)
{
    // The INSERT names no columns, so each row must hold its values in the order the table was
    // created with. 250 rows go as 100, 100 and 50.
    const QString one = QStringLiteral("(%1)").arg(sql::placeholders(columns));
    for (qsizetype from = 0; from < rows.size(); from += InsertSlice) {
        const QList<QVariantList> slice = rows.mid(from, InsertSlice);
        QStringList values;
        QVariantList params;
        for (const QVariantList& r : slice) {
            values << one;
            params << r;
        }
        sql::exec(db, QStringLiteral("INSERT INTO %1 VALUES %2").arg(table, values.join(QLatin1Char(','))), params);
    }
}

void createTemp(QSqlDatabase& db, const QString& table, const QString& columns)
{
    // A table of this name left on the session by an earlier run would make the create fail.
    sql::exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    sql::exec(db, Database::dialect().createTempTable(table, columns));
}

QVariant intOrNull(const QVariant& v)
{
    // toInt turns null into 0, which would make an unknown number of rooms look like a known zero.
    return v.isNull() ? NullInt : QVariant(v.toInt());
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The low and high bound of a room number: null (any) for 0.
void roomBounds(QVariantList& row, int wanted, bool exact)
{
    // Wanting 3 gives 3 to NoUpperLimit, or 3 to 3 when exact. Two values are added in either
    // branch, which keeps the later columns of the row in place.
    if (wanted > 0)
        row << wanted << (exact ? wanted : NoUpperLimit);
    else
        row << NullInt << NullInt;
}

} // namespace

void TMatchApplicant::fill(TMatchRow& row) const
{
    // Fills the applicant's half of a match row; TMatchProperty::fill does the other half and
    // touches none of these fields, so the two can run in either order.
    row.prospGUID = guid;
    row.allowMatchingText = allowMatchingText;
    row.appMaxPrice = maxPrice;
    row.appEmail = email;
    row.appMobile = mobile;
    row.clientGUID = clientGUID;
    row.applicantText = nameAndAddress;
}

void TMatchProperty::fill(TMatchRow& row) const
{
    // houseGUID is not among the fields set here.
    row.propAskPrice = askPrice;
    row.vendFullName = vendFullName;
    row.latitude = latitude;
    row.longtitude = longtitude;
    row.propertyText = address;
}

// Reads the applicants, sorts them, then adds their wanted classes and areas in separate queries.
// With live, archived applicants are left out, and a null Archived counts as archived.
QList<TMatchApplicant> LoadMatchApplicants(QSqlDatabase& db, const QStringList& guids, const TMatchSettings& settings,
                                           bool live)
{
    const QStringList keys = distinctGuids(guids);
    QList<TMatchApplicant> out;
    QHash<QString, qsizetype> index;
    // The contact expressions are filled in before the last part is joined on, so its "%1"
    // survives for forEachSlice to replace with the key placeholders.
    const QString select =
        QStringLiteral("SELECT P.\"GUID\", P.ClientGUID, C.NameAndAddressString, %1, %2, P.AllowMatchingText, "
                       "P.IncInSearch, P.MinPrice, P.MaxPrice, P.SaleTypeInt, P.NumBeds, P.NumBaths, P.NumRecept, "
                       "P.NumGarage, P.ExactMatch FROM Prospects P JOIN Clients C ON C.\"GUID\" = P.ClientGUID WHERE ")
            .arg(PreferredContactExpr(QStringLiteral("C.\"GUID\""), 4),
                 PreferredContactExpr(QStringLiteral("C.\"GUID\""), 2)) +
        // Written so that no index on Archived is taken for the key's.
        (live ? QStringLiteral("COALESCE(P.Archived, TRUE) = FALSE AND ") : QString()) + QStringLiteral("P.\"GUID\" IN (%1)");
    QList<std::pair<QString, TMatchApplicant>> found;
    forEachSlice(db, select, keys, {}, [&](QSqlQuery& q) {
        TMatchApplicant a;
        a.guid = q.value(0).toString();
        a.clientGUID = q.value(1).toString();
        a.nameAndAddress = q.value(2).toString();
        a.email = q.value(3).toString();
        a.mobile = q.value(4).toString();
        a.allowMatchingText = q.value(5).toBool();
        a.incInSearch = q.value(6).toBool();
        TPropertyCriteria& c = a.criteria;
        c.minPrice = Money::fromVariant(q.value(7));
        c.maxPrice = Money::fromVariant(q.value(8));
        // Kept as entered for the list to show, while the band below is yearly and widened by the
        // tolerances.
        a.maxPrice = c.maxPrice;
        c.saleType = q.value(9).toInt();
        c.beds = q.value(10).toInt();
        c.baths = q.value(11).toInt();
        c.recept = q.value(12).toInt();
        c.garage = q.value(13).toInt();
        c.exactMatch = q.value(14).toBool();
        a.band = SavedPriceBand(c.minPrice, c.maxPrice, c.saleType, settings.minTolerance, settings.maxTolerance);
        found.append({a.nameAndAddress, a});
    });
    // Sorted here because the slices arrive one after another. The GUID settles equal names and
    // addresses, so the order is the same from run to run.
    std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first < y.first : x.second.guid < y.second.guid;
    });
    for (const auto& f : found) {
        // The size before appending is the position the applicant is about to take. out must not
        // be re-ordered after this, or the wanted values would land on the wrong applicant.
        index.insert(f.second.guid, out.size());
        out << f.second;
    }
    if (out.isEmpty())
        return out;

    // The saved wanted values: only known values of named classes count.
    forEachSlice(db, QStringLiteral("SELECT ProspGUID, ClassID, SubID FROM ProspectsSC WHERE ProspGUID IN (%1) "
                                    "ORDER BY ClassID, SubID"),
                 keys, {}, [&](QSqlQuery& q) {
                     // The query goes by all the keys, so it can return values of an applicant
                     // that the first query left out; such a GUID is not in the index and is
                     // passed over.
                     const auto it = index.constFind(q.value(0).toString());
                     const int cls = q.value(1).toInt();
                     const int sub = q.value(2).toInt();
                     if (it != index.constEnd() && settings.namedClasses.value(cls).contains(sub))
                         out[*it].criteria.classes[cls] << sub;
                 });
    if (settings.useAdditionalMatching) {
        forEachSlice(db, QStringLiteral("SELECT ProspGUID, ID FROM ProspectsSearch WHERE ProspGUID IN (%1) ORDER BY ID"),
                     keys, {}, [&](QSqlQuery& q) {
                         // An area is taken when it is among the sales search areas, and once per
                         // applicant even if the table repeats it.
                         const auto it = index.constFind(q.value(0).toString());
                         const int id = q.value(1).toInt();
                         if (it != index.constEnd() && settings.salesSearchAreas.contains(id) &&
                             !out[*it].criteria.searchAreas.contains(id))
                             out[*it].criteria.searchAreas << id;
                     });
    }
    return out;
}

// Unlike the applicants, the properties come back in the order of the GUIDs given. Archived ones,
// those of other statuses and those without a vendor client are left out.
QList<TMatchProperty> LoadMatchProperties(QSqlDatabase& db, const QStringList& guids, const QList<int>& statuses,
                                          const TMatchSettings& settings, bool forMatching)
{
    const QStringList keys = distinctGuids(guids);
    // The statuses are bound first because their placeholders stand before the GUID list in the
    // statement.
    QVariantList before;
    for (int s : statuses)
        before << s;
    QString classes;
    // Adds ClassVal01 to ClassVal10, which become result columns 15 to 24 after the fifteen fixed
    // ones.
    for (int i = 1; i <= 10; ++i)
        classes += QStringLiteral(", H.ClassVal%1").arg(twoDigits(i));
    // FirstVendorCondition holds the join to one vendor, so a property with several does not come
    // back once for each.
    const QString select =
        QStringLiteral("SELECT H.\"GUID\", H.AskPrice, H.SaleTypeInt, H.NumBeds, H.NumBaths, H.NumRecept, H.NumGarage, "
                       "H.AddressStringLower, H.Latitude, H.Longtitude, VC.\"GUID\", VC.Salutation, VC.Initials, "
                       "VC.FirstNames, VC.Surname") +
        classes +
        QStringLiteral(" FROM Houses H JOIN Vendors V ON V.HouseGUID = H.\"GUID\" AND ") + FirstVendorCondition() +
        QStringLiteral(" JOIN Clients VC ON VC.\"GUID\" = V.ClientGUID WHERE COALESCE(H.Archived, TRUE) = FALSE AND ") +
        sql::inList(QStringLiteral("H.SaleStatusInt"), int(statuses.size())) +
        QStringLiteral(" AND H.\"GUID\" IN (%1)");
    QHash<QString, TMatchProperty> found;
    forEachSlice(db, select, keys, before, [&](QSqlQuery& q) {
        TMatchProperty h;
        h.guid = q.value(0).toString();
        h.askPrice = Money::fromVariant(q.value(1));
        h.saleType = q.value(2).toInt();
        h.beds = intOrNull(q.value(3));
        h.baths = intOrNull(q.value(4));
        h.recept = intOrNull(q.value(5));
        h.garage = intOrNull(q.value(6));
        h.address = q.value(7).toString();
        h.latitude = q.value(8).toDouble();
        h.longtitude = q.value(9).toDouble();
        h.vendClientGUID = q.value(10).toString();
        // The arguments are not in select order: first names (13) go before initials (12).
        h.vendFullName = VendorFullName(q.value(11).toString(), q.value(13).toString(), q.value(12).toString(),
                                        q.value(14).toString());
        for (int i = 0; i < 10; ++i) {
            // classVals counts from 0 and classes from 1, so classVals[0] is class 1, read from
            // column 15.
            const QVariant v = q.value(15 + i);
            const int cls = i + 1;
            // Matching compares a class only where the property has a known value of a named class.
            const bool known = !v.isNull() && v.toInt() > 0 && settings.namedClasses.value(cls).contains(v.toInt());
            // For matching, a value that is not known becomes null; otherwise the stored value is
            // passed on untouched.
            h.classVals[i] = forMatching ? (known ? QVariant(v.toInt()) : NullInt) : v;
        }
        found.insert(h.guid, h);
    });
    QList<TMatchProperty> out;
    // Walking the keys restores the caller's order, which the hash does not keep.
    for (const QString& k : keys) {
        const auto it = found.constFind(k);
        if (it != found.constEnd())
            out << *it;
    }
    return out;
}

namespace {

// Rows for one statement, under a table name, with their columns' SQL types.
struct TRowsFor {
    QString table;
    QList<std::pair<QString, QString>> columns; // name, type
    // Each row holds one value per column, in the order of columns.
    QList<QVariantList> rows;
};

// A few rows travel with the statement as a WITH clause of bound values (no
// table is made, and a server plans them for what they are); many go into
// temporary tables first.
constexpr int InlineValues = 6000;

SqlFragment withClause(const QList<TRowsFor>& sets)
{
    // Two rows of one integer column give "WITH T (ID) AS (VALUES (CAST(? AS INTEGER)),(CAST(? AS
    // INTEGER))) ". The parameters run set by set and row by row, so they must be bound before
    // those of the statement that follows.
    SqlFragment out;
    QStringList parts;
    for (const TRowsFor& set : sets) {
        QStringList names;
        QStringList casts;
        QStringList nulls;
        for (const auto& [name, type] : set.columns) {
            names << name;
            // A bare placeholder has no type of its own, so each is cast to the column's type.
            casts << QStringLiteral("CAST(? AS %1)").arg(type);
            nulls << QStringLiteral("CAST(NULL AS %1)").arg(type);
        }
        QString body;
        if (set.rows.isEmpty()) {
            // VALUES needs at least one row, so an empty set becomes a select of typed nulls that
            // returns nothing but still has its columns.
            body = QStringLiteral("SELECT %1 WHERE 1 = 0").arg(nulls.join(QLatin1Char(',')));
        } else {
            const QString one = QStringLiteral("(%1)").arg(casts.join(QLatin1Char(',')));
            QStringList rows;
            for (const QVariantList& r : set.rows) {
                rows << one;
                out.params << r;
            }
            body = QStringLiteral("VALUES %1").arg(rows.join(QLatin1Char(',')));
        }
        parts << QStringLiteral("%1 (%2) AS (%3)").arg(set.table, names.join(QLatin1Char(',')), body);
    }
    out.text = QStringLiteral("WITH ") + parts.join(QStringLiteral(", ")) + QLatin1Char(' ');
    return out;
}

TMatchSource placeRows(QSqlDatabase& db, const QList<TRowsFor>& sets)
{
    // The values of all the sets are added up, since they would share one statement. An applicant
    // row has 24 columns, so 250 applicants with no wanted values make exactly 6000 and stay
    // inline, while 251 make 6024 and go into tables.
    qsizetype values = 0;
    for (const TRowsFor& set : sets)
        values += set.rows.size() * set.columns.size();
    TMatchSource source;
    if (values <= InlineValues) {
        source.with = withClause(sets);
        return source;
    }
    for (const TRowsFor& set : sets) {
        QStringList columns;
        for (const auto& [name, type] : set.columns)
            columns << name + QLatin1Char(' ') + type;
        createTemp(db, set.table, columns.join(QStringLiteral(", ")));
        insertRows(db, set.table, int(set.columns.size()), set.rows);
        // Told after the inserts, when the table holds its rows.
        Database::dialect().tempTableFilled(db, set.table);
    }
    // Set so that DropMatchTables knows there is something to drop; with is left empty in this
    // case.
    source.tables = true;
    return source;
}

QList<std::pair<QString, QString>> typed(const QStringList& names, const QString& type)
{
    QList<std::pair<QString, QString>> out;
    for (const QString& n : names)
        out.append({n, type});
    return out;
}

} // namespace

TMatchSource PlaceMatchApplicants(QSqlDatabase& db, const QList<TMatchApplicant>& applicants,
                                  const TMatchSettings& settings)
{
    const QString guid = QStringLiteral("VARCHAR(38)");
    const QString integer = QStringLiteral("INTEGER");
    TRowsFor apps{MatchAppsTable, {{"Pos", integer}, {"ProspGUID", guid}, {"ClientGUID", guid}, {"Kind", integer},
                                   {"PriceLo", QStringLiteral("BIGINT")}, {"PriceHi", QStringLiteral("BIGINT")}}, {}};
    // The order here must match how each row is built below: six fixed values, four pairs of room
    // bounds, then ten flags.
    apps.columns << typed({"BedsLo", "BedsHi", "BathsLo", "BathsHi", "ReceptLo", "ReceptHi", "GarageLo", "GarageHi"},
                          integer);
    for (int i = 1; i <= 10; ++i)
        apps.columns.append({QStringLiteral("Wants%1").arg(twoDigits(i)), integer});
    TRowsFor classes{MatchAppClassesTable, {{"ProspGUID", guid}, {"ClassID", integer}, {"SubID", integer}}, {}};
    TRowsFor areas{MatchAppAreasTable, {{"ProspGUID", guid}, {"ID", integer}}, {}};
    for (qsizetype i = 0; i < applicants.size(); ++i) {
        const TMatchApplicant& a = applicants.at(i);
        const TPropertyCriteria& c = a.criteria;
        // Kind is 1 for a sale and 2 for any other sale type, the same split as
        // PlaceMatchProperties makes. A missing client becomes null, which in SQL equals no other
        // value.
        QVariantList row{int(i), a.guid, a.clientGUID.isEmpty() ? NullText : QVariant(a.clientGUID),
                         c.saleType == 1 ? 1 : 2, qint64(a.band.low), qint64(a.band.high)};
        roomBounds(row, c.beds, c.exactMatch);
        roomBounds(row, c.baths, c.exactMatch);
        roomBounds(row, c.recept, c.exactMatch);
        roomBounds(row, c.garage, c.exactMatch);
        for (int cls = 1; cls <= 10; ++cls) {
            const QList<int> wanted = settings.namedClasses.contains(cls) ? c.classes.value(cls) : QList<int>();
            // The flag tells whether the class is wanted at all, and the values go to the classes
            // set. Two wanted values of class 3 give Wants03 = 1 and two rows there.
            row << (wanted.isEmpty() ? 0 : 1);
            for (int sub : wanted)
                classes.rows << QVariantList{a.guid, cls, sub};
        }
        apps.rows << row;
        if (settings.useAdditionalMatching) {
            for (int id : c.searchAreas)
                areas.rows << QVariantList{a.guid, id};
        }
    }
    // The classes and areas are placed even when empty, so a statement can name them whatever the
    // settings.
    return placeRows(db, {apps, classes, areas});
}

TMatchSource PlaceMatchProperties(QSqlDatabase& db, const QList<TMatchProperty>& houses)
{
    const QString guid = QStringLiteral("VARCHAR(38)");
    const QString integer = QStringLiteral("INTEGER");
    TRowsFor set{MatchHousesTable, {{"Pos", integer}, {"HouseGUID", guid}, {"VendClientGUID", guid}, {"Kind", integer},
                                    {"Price", QStringLiteral("BIGINT")}}, {}};
    set.columns << typed({"Beds", "Baths", "Recept", "Garage"}, integer);
    for (int i = 1; i <= 10; ++i)
        set.columns.append({QStringLiteral("ClassVal%1").arg(twoDigits(i)), integer});
    for (qsizetype i = 0; i < houses.size(); ++i) {
        const TMatchProperty& h = houses.at(i);
        // The yearly price is rounded to whole pounds, halves to even, and then multiplied by 100
        // to stand in the unit of the band. A sale price of 150,000.50 counts as 150,000, and one
        // of 150,001.50 as 150,002. A price that is not above zero goes in as null.
        const Money yearly = YearlyPrice(h.askPrice, h.saleType);
        QVariantList row{int(i), h.guid, h.vendClientGUID, h.saleType == 1 ? 1 : 2,
                         yearly > Money() ? QVariant(qint64(RoundedToPoundsHalfEven(yearly).units() * 100)) : NullBig,
                         h.beds.isNull() ? NullInt : h.beds, h.baths.isNull() ? NullInt : h.baths,
                         h.recept.isNull() ? NullInt : h.recept, h.garage.isNull() ? NullInt : h.garage};
        // Ten values, in the order of the ClassVal columns added above.
        for (const QVariant& v : h.classVals)
            row << (v.isNull() ? NullInt : v);
        set.rows << row;
    }
    return placeRows(db, {set});
}

void DropMatchTables(QSqlDatabase& db, const TMatchSource& source)
{
    if (!source.tables)
        return;
    // The four names are dropped whichever Place function made the source, so tables placed by the
    // other one on this session go as well.
    for (const QString& t : {MatchAppsTable, MatchAppClassesTable, MatchAppAreasTable, MatchHousesTable})
        sql::exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(t));
}

QString FirstVendorCondition()
{
    // The caller's statement must use V as the alias of Vendors. The vendor with the lowest GUID
    // is the one for which no lower one exists.
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM Vendors V2 WHERE V2.HouseGUID = V.HouseGUID "
                          "AND V2.\"GUID\" < V.\"GUID\")");
}

QString YearlyUnitsExpr(const QString& price, const QString& saleType)
{
    // The SQL counterpart of YearlyPrice in Money units, so its factors must stay in step with
    // YearFactor. A price of 250.50 per month gives 2505000 x 12 = 30060000. Null counts as 0.
    return QStringLiteral("(CAST(ROUND(COALESCE(%1, 0) * 10000) AS BIGINT) * "
                          "CASE %2 WHEN 2 THEN 52 WHEN 3 THEN 12 WHEN 4 THEN 4 ELSE 1 END)")
        .arg(price, saleType);
}

} // namespace hlm
