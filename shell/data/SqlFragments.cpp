/*
 * Builds pieces of SQL for matching and reports, each a text with its bound values side by side.
 * Values go in as parameters, while column names and aliases are spliced into the text, since SQL
 * cannot bind them. The column builders return select-list items that end in a comma, so the
 * caller must put another item after them. The pivot builders append create and insert statements
 * to a list, which ExecSqlFragments then runs in order on one connection.
 */
#include "shell/data/SqlFragments.h"

#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/DbError.h"
#include "shell/common/PickLists.h"
#include "shell/data/Settings.h"
#include "platform/db/Sql.h"

#include <QDateTime>

namespace hlm {

namespace {

// Sales-chasing milestone kinds are the sub-classes of this class.
constexpr int SalesChasingClass = -3;

QString twoDigits(int n)
{
    // Pads but does not cut: 3 gives "03" and 123 gives "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void checkAlias(const QString& alias)
{
    // The alias becomes part of the SQL text, so anything but a plain identifier stops the build
    // before a statement exists.
    if (!sql::isPlainIdentifier(alias))
        throw DbError(QStringLiteral("\"%1\" is not a valid table alias.").arg(alias));
}

// The IDs of the search list's items in item order, each once.
QList<int> searchIDs(const TPickList& list)
{
    QList<int> ids;
    for (const TPickItem& item : list.Items()) {
        bool ok = false;
        const int id = item.Value.toInt(&ok);
        // Items whose value is not a number, or is negative, are skipped. A repeated ID would give
        // two columns of the same name.
        if (ok && id >= 0 && !ids.contains(id))
            ids << id;
    }
    return ids;
}

// One Boolean select-list item per search ID: whether the table holds the row's ID.
SqlFragment searchColumns(const QString& table, const QString& keyColumn, const QString& alias,
                          const QList<int>& ids)
{
    checkAlias(alias);
    SqlFragment f;
    for (int id : ids) {
        f.text += QStringLiteral(" CASE WHEN EXISTS (SELECT 1 FROM %1 WHERE %1.%2 = %3.\"GUID\" AND %1.ID = ?) "
                                 "THEN TRUE ELSE FALSE END %4,")
                      .arg(table, keyColumn, alias, SearchColumnName(id));
        // Each item's text holds one placeholder, so IDs must be added in the order of the items.
        f.params << id;
    }
    return f;
}

} // namespace

void ExecSqlFragments(QSqlDatabase& db, const QList<SqlFragment>& statements)
{
    for (const SqlFragment& s : statements)
        sql::exec(db, s.text, s.params);
}

QString ClassValColumnName(int classID, int subID)
{
    return QStringLiteral("ClassVal") + twoDigits(classID) + twoDigits(subID);
}

QString SearchColumnName(int searchID)
{
    return QStringLiteral("Search%1").arg(searchID, 3, 10, QLatin1Char('0'));
}

QString SCDateColumnName(int milestoneKind)
{
    return QStringLiteral("SCDate") + twoDigits(milestoneKind) + QLatin1Char('V');
}

SqlFragment BuildProspectClassColumnsSQL(const TDataSet* property, const QString& alias,
                                         const TClassifications& classes)
{
    checkAlias(alias);
    SqlFragment f;
    for (int cls = 1; cls <= 10; ++cls) {
        if (!classes.ClassHasName(cls))
            continue;
        QList<int> subs = classes.SubIDsOf(cls);
        if (property) {
            // The property's own column is ClassVal with two digits, such as ClassVal03, without
            // the sub-class digits of the columns built here.
            const int value = property->FieldByName(QStringLiteral("ClassVal") + twoDigits(cls)).AsInteger();
            // With known sub-classes 1, 2 and 3, a property value of 2 leaves only 2. A value of
            // 0, or one not in the list, leaves nothing, so the class adds no column.
            subs = value > 0 && subs.contains(value) ? QList<int>{value} : QList<int>{};
        }
        for (int sub : subs) {
            f.text += QStringLiteral(" CASE WHEN EXISTS (SELECT 1 FROM ProspectsSC WHERE ProspectsSC.ProspGUID = "
                                     "%1.\"GUID\" AND ProspectsSC.ClassID = ? AND ProspectsSC.SubID = ?) "
                                     "THEN TRUE ELSE FALSE END %2,")
                          .arg(alias, ClassValColumnName(cls, sub));
            // Class first, then sub-class, as the placeholders stand in the text.
            f.params << cls << sub;
        }
    }
    return f;
}

void AddProspectClassPivotSQL(QList<SqlFragment>& statements, const TClassifications& classes)
{
    // Column definitions, insert names and select items are built in step. The INSERT pairs names
    // with select items by position, so a column added to one must be added to the others at the
    // same place.
    QStringList defs{QStringLiteral("ProspGUID VARCHAR(38)")};
    QStringList names{QStringLiteral("ProspGUID")};
    SqlFragment select{QStringLiteral("SELECT P.\"GUID\","), {}};
    for (int cls = 1; cls <= 10; ++cls) {
        if (!classes.ClassHasName(cls))
            continue;
        for (int sub : classes.SubIDsOf(cls)) {
            const QString column = ClassValColumnName(cls, sub);
            defs << column + QStringLiteral(" BOOLEAN");
            names << column;
            // MAX over a Boolean is not portable; over 1/0 it is.
            select.text += QStringLiteral(" MAX(CASE WHEN SC.ClassID = ? AND SC.SubID = ? THEN 1 ELSE 0 END) = 1,");
            select.params << cls << sub;
        }
    }
    // Every select item before it ends in a comma, so the list needs a last one without. DumVal
    // fills that place, and does so also when no class is in use.
    defs << QStringLiteral("DumVal INTEGER");
    names << QStringLiteral("DumVal");
    // The LEFT JOIN keeps applicants without any ProspectsSC row: their CASE falls to 0 and each
    // class column becomes false.
    select.text += QStringLiteral(" 0 FROM %1 P LEFT JOIN ProspectsSC SC ON SC.ProspGUID = P.\"GUID\" "
                                  "GROUP BY P.\"GUID\"")
                       .arg(TempProspects);

    statements << SqlFragment{Database::dialect().createTempTable(TempProspectsSC, defs.join(QStringLiteral(", "))), {}};
    statements << SqlFragment{QStringLiteral("INSERT INTO %1 (%2) ").arg(TempProspectsSC, names.join(QStringLiteral(", "))),
                              {}};
    // The insert part has no values of its own, so the parameters of the joined statement are just
    // those of the select, in its order.
    statements.last() += select;
}

void AddSalesChasingPivotSQL(QList<SqlFragment>& statements, const TClassifications& classes)
{
    const Dialect& d = Database::dialect();
    // Unlike the applicants' table, which the caller supplies, the property list is made and
    // filled here. It must come first, because the last statement reads from it.
    statements << SqlFragment{d.createTempTable(TempHouses, QStringLiteral("\"GUID\" VARCHAR(38)")), {}};
    statements << SqlFragment{
        QStringLiteral("INSERT INTO %1 (\"GUID\") SELECT \"GUID\" FROM Houses WHERE Archived = FALSE").arg(TempHouses), {}};

    QStringList defs{QStringLiteral("HouseGUID VARCHAR(38)")};
    QStringList names{QStringLiteral("HouseGUID")};
    SqlFragment select{QStringLiteral("SELECT H.\"GUID\","), {}};
    for (int kind : classes.SubIDsOf(SalesChasingClass)) {
        const QString column = SCDateColumnName(kind);
        defs << column + QStringLiteral(" DATE");
        names << column;
        // MAX skips nulls: dates of 1 March and 5 March for one kind give 5 March, and a kind
        // without a date gives null.
        select.text += QStringLiteral(" MAX(CASE WHEN SCD.ID = ? THEN %1 ELSE NULL END),")
                           .arg(d.dateOnlyExpr(QStringLiteral("SCD.SCDateV")));
        select.params << kind;
    }
    defs << QStringLiteral("DumVal INTEGER");
    names << QStringLiteral("DumVal");
    // The empty date of older data is 30/12/1899: such a milestone is not set.
    select.text += QStringLiteral(" 0 FROM %1 H LEFT JOIN SalesChasing SC ON SC.HouseGUID = H.\"GUID\" "
                                  "LEFT JOIN SalesChasingDates SCD ON SCD.SalesChasingGUID = SC.\"GUID\" "
                                  "AND SCD.SCDateV > ? GROUP BY H.\"GUID\"")
                       .arg(TempHouses);
    // Bound last because its placeholder stands in the join, after those of the select list. The
    // date test belongs in the ON clause: in a WHERE it would drop properties that have no
    // milestone set.
    select.params << QDateTime(QDate(1899, 12, 30), QTime(0, 0));

    statements << SqlFragment{d.createTempTable(TempSalesChasing, defs.join(QStringLiteral(", "))), {}};
    statements << SqlFragment{
        QStringLiteral("INSERT INTO %1 (%2) ").arg(TempSalesChasing, names.join(QStringLiteral(", "))), {}};
    statements.last() += select;
}

SqlFragment BuildHouseSearchColumnsSQL(const QString& alias, const TPickList& salesSearchCombo)
{
    return searchColumns(QStringLiteral("HousesSearch"), QStringLiteral("HouseGUID"), alias, searchIDs(salesSearchCombo));
}

SqlFragment BuildProspectSearchColumnsSQL(const TDataSet* property, const QString& alias,
                                          const TPickList& salesSearchCombo)
{
    // The IDs are narrowed before any SQL is built, so an omitted area has neither a column nor a
    // parameter. If none are left, the fragment is empty.
    QList<int> ids = searchIDs(salesSearchCombo);
    // Areas the property already has are left out.
    if (property)
        ids.removeIf([property](int id) { return property->FieldByName(SearchColumnName(id)).AsBoolean(); });
    return searchColumns(QStringLiteral("ProspectsSearch"), QStringLiteral("ProspGUID"), alias, ids);
}

SqlFragment ValueNameCase(const QString& column, const QList<QPair<int, QString>>& values)
{
    SqlFragment out;
    // A CASE without a WHEN is not valid SQL, so an empty list gives a null cast to text instead.
    if (values.isEmpty()) {
        out.text = QStringLiteral("CAST(NULL AS VARCHAR(50))");
        return out;
    }
    out.text = QStringLiteral("CASE");
    for (const auto& [id, name] : values) {
        // For column X, the pairs (1, "A") and (2, "B") give "CASE WHEN X = ? THEN ? WHEN X = ?
        // THEN ? END" with the values 1, A, 2, B. There is no ELSE, so a number not listed gives
        // null.
        out.text += QStringLiteral(" WHEN %1 = ? THEN ?").arg(column);
        out.params << id << name;
    }
    out.text += QStringLiteral(" END");
    return out;
}

} // namespace hlm
