/*
 * Holds the catalogues, the generated name list, the typed name constants and sql::ident to the
 * same spelling and quoting of table and column names. The first three tests compare names as text
 * and need no database. The last two create tables and send the names through TQuery and TTable,
 * where a wrongly quoted name can make the engine reject a statement. Quoting is decided per
 * table, so one column name may need quotes in one table and none in another.
 */
#include "schema/CreateDB.h"
#include "schema/DeliveredTables.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"
#include "TableNameList.h"
#include "TableNames.h"
#include "TestDb.h"

#include <QMap>
#include <QtTest>

using namespace hlm;

namespace {

// table -> its name with quoting first, then each column with its quoting.
using NameMap = QMap<QString, QStringList>;

QString entry(const QString& name, bool quoted)
{
    return quoted ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

// The first entry of a list is the table's own name, then come its columns in catalogue order.
// fromGeneratedList builds the same shape, so a plain list comparison covers names, quoting and
// order at once.
NameMap fromCatalogues()
{
    NameMap out;
    for (const Catalogue* cat : {&Catalogue::builtIn(), &Catalogue::delivered()}) {
        for (const TableDef& t : cat->tables()) {
            QStringList& names = out[t.name];
            names << entry(t.name, t.quoted);
            for (const ColumnDef& c : t.columns)
                names << entry(c.name, c.quoted);
        }
    }
    return out;
}

// An entry with an empty column text stands for the table itself, so the table name is used
// instead. It has to come before the table's columns, both for the comparison and for
// everyColumnThroughDataset, which skips the first entry.
NameMap fromGeneratedList()
{
    NameMap out;
    for (const tbl::CatalogueName& n : tbl::kCatalogueNames)
        out[QString::fromLatin1(n.table)] << entry(QString::fromLatin1(*n.column ? n.column : n.table), n.quoted);
    return out;
}

} // namespace

class TestTableNames : public QObject {
    Q_OBJECT

private slots:
    void generatedListMatchesCatalogue();
    void typedNames();
    void identOfColumn_data();
    void identOfColumn();
    void everyColumnThroughDataset();
    void quotedColumnsPost();
};

// The generator reads the files on its own; it must read them as the catalogue does.
void TestTableNames::generatedListMatchesCatalogue()
{
    const NameMap expected = fromCatalogues();
    const NameMap generated = fromGeneratedList();
    // Comparing the keys first catches a table that is missing on either side; after that, walking
    // the expected map alone covers both.
    QCOMPARE(generated.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(generated.value(it.key()), it.value());
}

// Converted to QString, a constant gives the form used in SQL, with quotes where needed. Type
// shows why the table matters: bare in RMClasses, quoted in WordTemp. Net_Amount stands for a
// column with a space in its name, which a C++ identifier cannot contain.
void TestTableNames::typedNames()
{
    QCOMPARE(QString(tbl::Houses::table), QStringLiteral("Houses"));
    QCOMPARE(QString(tbl::Houses::GUID), QStringLiteral("\"GUID\""));
    QCOMPARE(QString(tbl::Houses::HouseRef), QStringLiteral("HouseRef"));
    QCOMPARE(QString(tbl::Houses::RecRv), QStringLiteral("RecRv"));
    QCOMPARE(QString(tbl::TenantsExpenditure::table), QStringLiteral("\"TenantsExpenditure\""));
    QCOMPARE(QString(tbl::TenantsExpenditure::DATE), QStringLiteral("\"DATE\""));
    QCOMPARE(QString(tbl::RMClasses::Group), QStringLiteral("\"Group\""));
    QCOMPARE(QString(tbl::RMClasses::Type), QStringLiteral("Type"));
    QCOMPARE(QString(tbl::WordTemp::Type), QStringLiteral("\"Type\""));
    QCOMPARE(QString(tbl::Accounts::Net_Amount), QStringLiteral("\"Net Amount\""));
    // name() is the plain name, as the catalogue and the fields know it.
    QCOMPARE(QString(tbl::Houses::GUID.name()), QStringLiteral("GUID"));
    QCOMPARE(QString(tbl::Houses::HouseRef.name()), QStringLiteral("HouseRef"));
    QCOMPARE(QString(tbl::Accounts::table.name()), QStringLiteral("Accounts"));
    QCOMPARE(QString(tbl::Accounts::Net_Amount.name()), QStringLiteral("Net Amount"));
    static_assert(tbl::Houses::GUID.quoted() && !tbl::Houses::HouseRef.quoted());
    // The names drop into statement texts as they are.
    QCOMPARE(QStringLiteral("SELECT %1 FROM %2").arg(tbl::RMClasses::Group, tbl::RMClasses::table),
             QStringLiteral("SELECT \"Group\" FROM RMClasses"));
    QCOMPARE(QStringLiteral("ORDER BY ") + tbl::TenantsExpenditure::DATE, QStringLiteral("ORDER BY \"DATE\""));
}

void TestTableNames::identOfColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("sql");
    QTest::newRow("quoted in its table") << "RMClasses" << "Group" << "\"Group\"";
    QTest::newRow("upper-case DATE") << "TenantsExpenditure" << "DATE" << "\"DATE\"";
    QTest::newRow("catalogue's spelling") << "tenantsexpenditure" << "date" << "\"DATE\"";
    QTest::newRow("table given quoted") << "\"TenantsExpenditure\"" << "DATE" << "\"DATE\"";
    QTest::newRow("bare here, quoted elsewhere") << "RMClasses" << "Type" << "Type";
    QTest::newRow("quoted here, bare elsewhere") << "WordTemp" << "Type" << "\"Type\"";
    QTest::newRow("bare image") << "RDesign" << "Image" << "Image";
    QTest::newRow("plain column") << "Houses" << "HouseRef" << "HouseRef";
    QTest::newRow("row version") << "Houses" << "RecRv" << "RecRv";
    // Without a catalogue entry the name itself decides: Group here and DATE below are still
    // quoted, while Extra stays bare.
    QTest::newRow("unknown table") << "Scratch" << "Group" << "\"Group\"";
    QTest::newRow("unknown column") << "Houses" << "Extra" << "Extra";
    QTest::newRow("no table") << "" << "DATE" << "\"DATE\"";
}

void TestTableNames::identOfColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, sql);
    // The local variable sql does not hide the namespace, because only namespaces and types are
    // considered in front of the double colon.
    QCOMPARE(sql::ident(table, column), sql);
    // This text is not a usable column name, and ident must throw instead of quoting it, whether
    // the table is known or not.
    QVERIFY_THROWS_EXCEPTION(DbError, sql::ident(table, QStringLiteral("Group; DROP TABLE Houses")));
}

// Every column of every table, named as the catalogue names it, read through the
// dataset layer: as a query's select list and as a table's sort order.
void TestTableNames::everyColumnThroughDataset()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    NullUpdateProgress progress;
    // The generated list covers both catalogues, so the tables of both must exist before the loop
    // starts.
    CreateDB(Catalogue::builtIn(), progress).CreateUpdateAllTables(db);
    CreateDeliveredTables(db);

    const NameMap tables = fromGeneratedList();
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        const QString& table = it.key();
        QStringList select, fields;
        for (const QString& column : it.value().mid(1)) {
            // The map holds the names with their quotes. They are taken off so that ident has to
            // put them back, and because field names and sort orders use the plain form.
            const QString bare = QString(column).remove(QLatin1Char('"'));
            select << sql::ident(table, bare);
            fields << bare;
        }
        TQuery q(db, QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), sql::ident(table)));
        try {
            q.Open();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(table + QStringLiteral(": ") + QString::fromUtf8(e.what())));
        }
        QCOMPARE(q.FieldCount(), fields.size());
        // Case is ignored because PostgreSQL folds unquoted names to lower case: HouseRef comes
        // back as houseref.
        for (int i = 0; i < fields.size(); ++i)
            QVERIFY2(q.Fields(i).FieldName().compare(fields[i], Qt::CaseInsensitive) == 0, qPrintable(table));

        TTable t(db, table);
        t.SetIndexFieldNames(fields.join(QLatin1Char(';')));
        try {
            t.Open();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(table + QStringLiteral(" in order: ") + QString::fromUtf8(e.what())));
        }
        // TTable is given no column list, so it may bring more fields than the generated list
        // names.
        QVERIFY2(t.FieldCount() >= fields.size(), qPrintable(table));
    }
}

// Rows posted and found again through the columns that need their quotes.
void TestTableNames::quotedColumnsPost()
{
    HLM_REQUIRE_TESTDB(tdb);
    TDBWithSession s;
    QSqlDatabase& db = s.db();
    NullUpdateProgress progress;
    // This makes the one built-in table the test needs; RMClasses and its rows come from
    // CreateDeliveredTables.
    CreateDB(Catalogue::builtIn(), progress).CreateOrRestructureTable(QStringLiteral("TenantsExpenditure"), db);
    CreateDeliveredTables(db);
    using namespace tbl;

    TTable spent(db, QStringLiteral("TenantsExpenditure"));
    spent.SetIndexFieldNames(QStringLiteral("DATE DESC"));
    spent.Open();
    spent.Insert();
    spent.FieldByName(QStringLiteral("DATE")).SetAsDate(QDate(2024, 3, 31));
    spent.FieldByName(QStringLiteral("Narrative")).SetAsString(QStringLiteral("Boiler"));
    spent.Post();
    // The second change has to find the row just posted and update it. The query below looks for
    // the new date, so it returns Boiler only if the update reached the table.
    spent.Edit();
    spent.FieldByName(QStringLiteral("DATE")).SetAsDate(QDate(2024, 4, 1));
    spent.Post();
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                 .arg(TenantsExpenditure::Narrative, TenantsExpenditure::table, TenantsExpenditure::DATE),
                         {QDate(2024, 4, 1)})
                 .toString(),
             QStringLiteral("Boiler"));

    TTable classes(db, QStringLiteral("RMClasses"));
    classes.SetKeyFields(QStringLiteral("ID"));
    classes.SetWhere(QStringLiteral("%1 = ?").arg(RMClasses::ID), {33});
    classes.SetIndexFieldNames(QStringLiteral("Group;Type"));
    classes.Open();
    // Row 33 is delivered with the group Age; checking it first makes sure that the edit starts
    // from the expected row.
    QCOMPARE(classes.FieldByName(QStringLiteral("Group")).AsString(), QStringLiteral("Age"));
    classes.Edit();
    classes.FieldByName(QStringLiteral("Group")).SetAsString(QStringLiteral("Era"));
    classes.Post();
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                 .arg(RMClasses::Group, RMClasses::table, RMClasses::ID),
                         {33})
                 .toString(),
             QStringLiteral("Era"));
}

QTEST_GUILESS_MAIN(TestTableNames)
#include "tst_tablenames.moc"
