/*
 * Builds SQL that turns child rows into columns, runs it against a test database and compares
 * whole result rows as short text such as "classval0101=0,classval0102=1". The column builders
 * return a piece of a select list with its parameters, which is put in front of a constant DumVal
 * column. The pivot builders append statements to a list; run on one session, these leave
 * temporary tables that must be read on the same session. Helpers supply the classes, a property
 * row in memory and the text form of a result.
 */
#include "platform/db/DbError.h"
#include "platform/db/MemTable.h"
#include "shell/common/PickLists.h"
#include "shell/data/Settings.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "shell/data/SqlFragments.h"
#include "platform/text/UKFormat.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

namespace {

// Classes 1 and 2 are named; 3 (null name) and 4 (empty name) are not in use;
// -3 holds the sales-chasing milestone kinds 2 and 5.
TClassifications someClasses(bool withMilestones = true)
{
    TClassifications c;
    // The quote and semicolon in the second name would break a statement that took in the name as
    // text.
    c.memTblClasses = {{1, "Type"}, {2, "Style; 'Period'"}, {3, QString()}, {4, ""}, {-3, "Chasing"}};
    // Pairs of class and sub-class. Classes 3 and 4 have a sub-class too, so a builder that
    // overlooked their missing names would give extra columns such as classval0301.
    QList<QPair<int, int>> rows{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {3, 1}, {4, 1}};
    if (withMilestones)
        rows << QPair<int, int>{-3, 2} << QPair<int, int>{-3, 5};
    for (const auto& [cls, sub] : rows)
        c.memTblSubClasses.append({cls, sub, QStringLiteral("Value %1").arg(sub), false, 0});
    return c;
}

// A property row with the given fields.
void fillProperty(TMemTable& property, const QVariantMap& values)
{
    // Whatever is not a bool becomes an integer field, including an empty QVariant, whose field
    // then holds no value.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        property.AddField(it.key(), it.value().typeId() == QMetaType::Bool ? ftBoolean : ftInteger);
    // The fields have to be defined before this call, and the row exists only after Append; Post
    // then stores it.
    property.CreateDataSet();
    property.Append();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        property.FieldByName(it.key()).SetValue(it.value());
    property.Post();
}

// "Name=1,Name=0" of a row's columns, leaving out the listed ones; names in lower
// case, as PostgreSQL folds them.
QString rowText(const QSqlRecord& r, const QStringList& skip)
{
    QStringList parts;
    for (int i = 0; i < r.count(); ++i) {
        const QString name = r.fieldName(i).toLower();
        if (skip.contains(name))
            continue;
        const QVariant v = r.value(i);
        // Databases differ in the types they return, so dates may come as text and flags as
        // numbers or bools. Both branches write a null the same way, so the type a driver gives to
        // a null doesn't matter.
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QString)
            parts << name + QLatin1Char('=') + (v.isNull() ? QStringLiteral("null") : DateToStrUK(VariantToDate(v)));
        else
            parts << name + QLatin1Char('=') + (v.isNull() ? QStringLiteral("null") : QString::number(v.toBool()));
    }
    return parts.join(QLatin1Char(','));
}

// The rows of a pivot table by key: the key column first, DumVal last, the rest as rowText.
void readPivot(QSqlDatabase& db, const QString& table, const QString& key, QMap<QString, QString>& rows)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT * FROM %1").arg(table));
    while (q.next()) {
        const QSqlRecord r = q.record();
        // A failing check returns from this helper only, so callers must ask currentTestFailed
        // before they go on with the rows.
        QCOMPARE(r.fieldName(0).toLower(), key);
        QCOMPARE(r.fieldName(r.count() - 1).toLower(), QStringLiteral("dumval"));
        rows.insert(r.value(0).toString(), rowText(r, {key, QStringLiteral("dumval")}));
    }
}

} // namespace

class TstSqlFragments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void columnNames();
    void prospectClassColumns_data();
    void prospectClassColumns();
    void prospectClassPivot_data();
    void prospectClassPivot();
    void salesChasingPivot_data();
    void salesChasingPivot();
    void searchColumns_data();
    void searchColumns();
    void aliasMustBeAName();

private:
    QSqlDatabase& db() { return m_session->db(); }
    std::unique_ptr<test::TestDb> m_tdb;
    // Declared after the test database and so destroyed before it, which ends the connection
    // first.
    std::unique_ptr<TDBWithSession> m_session;
};

void TstSqlFragments::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstSqlFragments::init()
{
    // The child tables are listed with their parents, so the tests don't depend on deletes passing
    // from one to the other.
    for (const char* t : {"Prospects", "ProspectsSC", "Houses", "SalesChasing", "SalesChasingDates", "HousesSearch",
                          "ProspectsSearch"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

void TstSqlFragments::columnNames()
{
    // Class and sub-class take two digits each, padded with zeros, so that 1 and 3 give 0103.
    QCOMPARE(ClassValColumnName(1, 3), QStringLiteral("ClassVal0103"));
    QCOMPARE(ClassValColumnName(10, 12), QStringLiteral("ClassVal1012"));
    QCOMPARE(SearchColumnName(7), QStringLiteral("Search007"));
    QCOMPARE(SearchColumnName(12), QStringLiteral("Search012"));
    QCOMPARE(SCDateColumnName(5), QStringLiteral("SCDate05V"));
}

void TstSqlFragments::prospectClassColumns_data()
{
    QTest::addColumn<QVariantMap>("property"); // empty: no property
    QTest::addColumn<QString>("expected");
    // The applicant wants sub-class 2 of class 1 and sub-class 1 of class 2.
    QTest::newRow("no property: every sub-class of the named classes")
        << QVariantMap{} << "classval0101=0,classval0102=1,classval0103=0,classval0201=1,classval0202=0";
    // Class 3 has the value 1 in the property but no name, so it must not bring a column.
    QTest::newRow("property: its own value per class")
        << QVariantMap{{"ClassVal01", 2}, {"ClassVal02", 1}, {"ClassVal03", 1}} << "classval0102=1,classval0201=1";
    QTest::newRow("property: value 0 gives nothing for the class")
        << QVariantMap{{"ClassVal01", 0}, {"ClassVal02", 2}} << "classval0202=0";
    // Neither case leaves a column: class 1 has no sub-class 9, and class 2 has no value in the
    // property.
    QTest::newRow("property: unknown sub-class or none gives nothing")
        << QVariantMap{{"ClassVal01", 9}, {"ClassVal02", QVariant()}} << "";
}

void TstSqlFragments::prospectClassColumns()
{
    QFETCH(QVariantMap, property);
    QFETCH(QString, expected);
    TMemTable house;
    const TClassifications classes = someClasses();
    const bool withProperty = !property.isEmpty();
    if (withProperty) {
        // Gives the property all ten fields, ClassVal01 to ClassVal10. Those the data row doesn't
        // mention are added without a value.
        for (int i = 1; i <= 10; ++i) {
            const QString field = QStringLiteral("ClassVal%1").arg(i, 2, 10, QLatin1Char('0'));
            property.insert(field, property.value(field));
        }
        fillProperty(house, property);
    }

    const QString applicant = InsertRow(db(), QStringLiteral("Prospects"), {});
    const QString other = InsertRow(db(), QStringLiteral("Prospects"), {});
    // The applicant's 2/1 is there twice and must still give one plain 1. The other applicant's
    // 1/1 must not show, which is why classval0101 is expected to be 0.
    for (const auto& [guid, cls, sub] : {std::tuple{applicant, 1, 2}, {applicant, 2, 1}, {applicant, 2, 1}, {other, 1, 1}})
        InsertRow(db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", guid}, {"ClassID", cls}, {"SubID", sub}});

    SqlFragment f = BuildProspectClassColumnsSQL(withProperty ? &house : nullptr, QStringLiteral("P"), classes);
    // The fragment brings its own closing comma, and the constant behind it keeps the select valid
    // when the fragment is empty. Its parameters stand earlier in the text than the GUID, so the
    // GUID is appended last.
    QSqlQuery q = sql::exec(db(),
                            QStringLiteral("SELECT %1 0 AS DumVal FROM Prospects P WHERE P.\"GUID\" = ?").arg(f.text),
                            f.params << applicant);
    QVERIFY(q.next());
    QCOMPARE(rowText(q.record(), {QStringLiteral("dumval")}), expected);
}

void TstSqlFragments::prospectClassPivot_data()
{
    QTest::addColumn<bool>("namedClasses");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("nothingWanted");
    QTest::newRow("named classes") << true
                                   << "classval0101=0,classval0102=1,classval0103=0,classval0201=1,classval0202=0"
                                   << "classval0101=0,classval0102=0,classval0103=0,classval0201=0,classval0202=0";
    // The table is still created and filled without any class column, so later joins on the key
    // keep working.
    QTest::newRow("no named class: only the key and DumVal") << false << "" << "";
}

void TstSqlFragments::prospectClassPivot()
{
    QFETCH(bool, namedClasses);
    QFETCH(QString, wanted);
    QFETCH(QString, nothingWanted);
    TClassifications classes = someClasses();
    // The sub-classes stay in place; without a named class they must not give columns on their
    // own.
    if (!namedClasses)
        classes.memTblClasses.clear();

    const QString applicant = InsertRow(db(), QStringLiteral("Prospects"), {});
    const QString nothing = InsertRow(db(), QStringLiteral("Prospects"), {});
    // Has a sub-class but is left out of the temporary table below, so it must not appear in the
    // pivot.
    const QString outside = InsertRow(db(), QStringLiteral("Prospects"), {});
    for (const auto& [guid, cls, sub] : {std::tuple{applicant, 1, 2}, {applicant, 1, 2}, {applicant, 2, 1}, {outside, 1, 1}})
        InsertRow(db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", guid}, {"ClassID", cls}, {"SubID", sub}});

    TDBWithSession s; // the temporary tables live on this connection only
    // The pivot takes its prospects from this table, so it has to exist and be filled on this
    // session before the statements run.
    sql::exec(s.db(), Database::dialect().createTempTable(TempProspects, QStringLiteral("\"GUID\" VARCHAR(38)")));
    sql::exec(s.db(), QStringLiteral("INSERT INTO %1 (\"GUID\") VALUES (?), (?)").arg(TempProspects), {applicant, nothing});
    QList<SqlFragment> statements;
    AddProspectClassPivotSQL(statements, classes);
    ExecSqlFragments(s.db(), statements);

    QMap<QString, QString> rows;
    readPivot(s.db(), TempProspectsSC, QStringLiteral("prospguid"), rows);
    // Without this the test would go on with a half-read table and report errors that only follow
    // from the first.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rows.keys().size(), 2);
    QCOMPARE(rows.value(applicant), wanted);
    // A prospect without any sub-class still gets a row, with 0 in every column, and is not
    // dropped by the join.
    QCOMPARE(rows.value(nothing), nothingWanted);
}

void TstSqlFragments::salesChasingPivot_data()
{
    QTest::addColumn<bool>("withMilestones");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Kind 2 latest on the day the clocks go back; kind 5 only at the empty date on the
    // first property, set on the second.
    QTest::newRow("two milestone kinds") << true << "scdate02v=25/10/2026,scdate05v=null"
                                         << "scdate02v=null,scdate05v=24/10/2026";
    // Class -3 itself is still there in this case; only its sub-classes, which the columns are
    // made from, are missing.
    QTest::newRow("no milestone kinds: only the key and DumVal") << false << "" << "";
}

void TstSqlFragments::salesChasingPivot()
{
    QFETCH(bool, withMilestones);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const TClassifications classes = someClasses(withMilestones);

    const QString h1 = InsertRow(db(), QStringLiteral("Houses"), {{"Archived", false}});
    const QString h2 = InsertRow(db(), QStringLiteral("Houses"), {{"Archived", false}});
    const QString archived = InsertRow(db(), QStringLiteral("Houses"), {{"Archived", true}});
    const QString sc1 = InsertRow(db(), QStringLiteral("SalesChasing"), {{"HouseGUID", h1}});
    // The first property has two chasing records, so its latest date has to be found across both
    // and not per record.
    const QString sc2 = InsertRow(db(), QStringLiteral("SalesChasing"), {{"HouseGUID", h1}});
    const QString sc3 = InsertRow(db(), QStringLiteral("SalesChasing"), {{"HouseGUID", h2}});
    const QString sc4 = InsertRow(db(), QStringLiteral("SalesChasing"), {{"HouseGUID", archived}});
    // For the first property kind 2 has 29/03/2026 and 25/10/2026, and the later one wins. Its
    // kind 5 has just 30/12/1899, the empty date, and so reads as null. The time 01:30 on
    // 25/10/2026 occurs twice in UK time, so a conversion between time zones could shift it.
    const QList<std::tuple<QString, int, QDateTime>> dates{
        {sc1, 2, QDateTime(QDate(2026, 3, 29), QTime(23, 30))},
        {sc2, 2, QDateTime(QDate(2026, 10, 25), QTime(1, 30))},
        {sc1, 5, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {sc3, 5, QDateTime(QDate(2026, 10, 24), QTime(12, 0))},
        {sc4, 2, QDateTime(QDate(2026, 1, 1), QTime(12, 0))},
    };
    for (const auto& [sc, kind, when] : dates)
        InsertRow(db(), QStringLiteral("SalesChasingDates"), {{"SalesChasingGUID", sc}, {"ID", kind}, {"SCDateV", when}});

    // A session of its own, because the temporary tables can be seen only on the connection that
    // made them.
    TDBWithSession s;
    QList<SqlFragment> statements;
    AddSalesChasingPivotSQL(statements, classes);
    ExecSqlFragments(s.db(), statements);

    // The statements fill this table themselves. It holds the two current properties and leaves
    // out the archived one, though that has a chasing date.
    QCOMPARE(sql::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(TempHouses)).toInt(), 2);
    QMap<QString, QString> rows;
    readPivot(s.db(), TempSalesChasing, QStringLiteral("houseguid"), rows);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rows.keys().size(), 2);
    QCOMPARE(rows.value(h1), first);
    QCOMPARE(rows.value(h2), second);
}

void TstSqlFragments::searchColumns_data()
{
    QTest::addColumn<bool>("houses");
    QTest::addColumn<QVariantMap>("property"); // empty: no property
    QTest::addColumn<QString>("expected");
    // The property is stored with area 12 and the applicant with area 7, so the two builders must
    // give opposite flags.
    QTest::newRow("property's areas") << true << QVariantMap{} << "search007=0,search012=1";
    QTest::newRow("applicant's areas") << false << QVariantMap{} << "search007=1,search012=0";
    // Only areas that are false in the property become columns: 12 is true there and drops out,
    // leaving 7.
    QTest::newRow("applicant: areas the property has left out")
        << false << QVariantMap{{"Search007", false}, {"Search012", true}} << "search007=1";
    QTest::newRow("applicant: property has every area")
        << false << QVariantMap{{"Search007", true}, {"Search012", true}} << "";
}

void TstSqlFragments::searchColumns()
{
    QFETCH(bool, houses);
    QFETCH(QVariantMap, property);
    QFETCH(QString, expected);
    // The IDs 7 and 12 make the column names. The texts hold a quote, a semicolon and a letter
    // outside ASCII, none of which may disturb the SQL.
    TPickList areas(QStringLiteral("SalesSearchCombo"));
    areas.Add(QStringLiteral("North; 'Hills'"), 7);
    areas.Add(QStringLiteral("Söuth"), 12);
    TMemTable house;
    if (!property.isEmpty())
        fillProperty(house, property);

    const QString h = InsertRow(db(), QStringLiteral("Houses"), {});
    const QString p = InsertRow(db(), QStringLiteral("Prospects"), {});
    InsertRow(db(), QStringLiteral("HousesSearch"), {{"HouseGUID", h}, {"ID", 12}});
    // Stored twice on purpose: a repeated area must still read as a single 1.
    InsertRow(db(), QStringLiteral("ProspectsSearch"), {{"ProspGUID", p}, {"ID", 7}});
    InsertRow(db(), QStringLiteral("ProspectsSearch"), {{"ProspGUID", p}, {"ID", 7}});

    // The house builder takes no property. For the applicant a null pointer, not an empty table,
    // says that there is none.
    SqlFragment f = houses ? BuildHouseSearchColumnsSQL(QStringLiteral("H"), areas)
                           : BuildProspectSearchColumnsSQL(property.isEmpty() ? nullptr : &house, QStringLiteral("A"), areas);
    const QString from = houses ? QStringLiteral("Houses H WHERE H.\"GUID\" = ?") : QStringLiteral("Prospects A WHERE A.\"GUID\" = ?");
    QSqlQuery q = sql::exec(db(), QStringLiteral("SELECT %1 0 AS DumVal FROM %2").arg(f.text, from), f.params << (houses ? h : p));
    QVERIFY(q.next());
    QCOMPARE(rowText(q.record(), {QStringLiteral("dumval")}), expected);
}

void TstSqlFragments::aliasMustBeAName()
{
    TPickList areas(QStringLiteral("SalesSearchCombo"));
    areas.Add(QStringLiteral("North"), 7);
    const TClassifications classes = someClasses();
    // An alias is part of the SQL text and can't be passed as a parameter, so the builders have to
    // check it themselves.
    const QString alias = QStringLiteral("H.\"GUID\"; DROP TABLE Houses; --");
    // The builder gets no connection, so the error is raised while the text is being built and
    // before any statement could run.
    QVERIFY_THROWS_EXCEPTION(DbError, BuildHouseSearchColumnsSQL(alias, areas));
    QVERIFY_THROWS_EXCEPTION(DbError, BuildProspectSearchColumnsSQL(nullptr, alias, areas));
    QVERIFY_THROWS_EXCEPTION(DbError, BuildProspectClassColumnsSQL(nullptr, alias, classes));
}

QTEST_GUILESS_MAIN(TstSqlFragments)
#include "tst_sqlfragments.moc"
