/*
 * Checks how table definition texts are parsed and what SQL comes out of them, without opening a
 * database. Broken definition texts go one by one through parseTableFile, and the error each
 * raises is compared by file, line and wording. The other tests start from the built-in catalogue:
 * one checks its size and completeness, the other turns its tables into statements for SQLite and
 * PostgreSQL and looks for rules that a database would accept being broken. The tests share no
 * state, so their order does not matter.
 */
#include "schema/Catalogue.h"
#include "schema/CreateDB.h"
#include "platform/db/Database.h"
#include "schema/TableDDL.h"

#include <QtTest>

using namespace hlm;

class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void errorsNameFileAndLine_data();
    void errorsNameFileAndLine();
    void builtInCatalogue();
    void sqlForBothEngines();
};

void TestCatalogue::errorsNameFileAndLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    const QString head = "# a comment\ntable T\n";
    QTest::newRow("unknown type") << head + "column A NUMBERISH" << 3 << "the type \"NUMBERISH\" of column A";
    QTest::newRow("varchar without width") << head + "column A VARCHAR" << 3 << "VARCHAR needs a width";
    QTest::newRow("unknown default") << head + "column A INTEGER DEFAULT SOMETHING" << 3 << "the default \"SOMETHING\"";
    QTest::newRow("text after column") << head + "column A INTEGER NOT NULL" << 3 << "unexpected \"NOT\"";
    QTest::newRow("open quote") << head + "column \"A INTEGER" << 3 << "double quote is not closed";
    QTest::newRow("open literal") << head + "column A TEXT DEFAULT 'x" << 3 << "text literal is not closed";
    // The two names differ only in case, which still makes them the same column.
    QTest::newRow("twice") << head + "column A INTEGER\ncolumn a TEXT" << 4 << "declared twice";
    // The blank line is counted: the column is on 3, the gap on 4 and the index on 5.
    QTest::newRow("index on unknown column") << head + "column A INTEGER\n\nindex K (B)" << 5 << "the column B";
    QTest::newRow("row not an insert") << head + "column A INTEGER\nrow DELETE FROM T" << 4 << "INSERT INTO";
    QTest::newRow("no table line") << "column A INTEGER" << 1 << "must name the table";
    // The text is parsed as T.tbl, so a table line naming U contradicts the file name.
    QTest::newRow("other file's table") << "table U\ncolumn A INTEGER" << 1 << "in the file of T";
    QTest::newRow("bad screen default") << head + "column A INT DEFAULT SCREENWIDTH / / 3" << 3 << "screen-size default";
}

void TestCatalogue::errorsNameFileAndLine()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, message);
    try {
        parseTableFile("T.tbl", text);
        QFAIL("no error");
    } catch (const CatalogueError& e) {
        QCOMPARE(e.file(), QString("T.tbl"));
        QCOMPARE(e.line(), line);
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY(QString(e.what()).startsWith(QString("T.tbl:%1: ").arg(line)));
    }
}

void TestCatalogue::builtInCatalogue()
{
    const Catalogue& cat = Catalogue::builtIn();
    // The order holds 76 names while TableCount() answers 75, so one cannot stand in for the
    // other.
    QCOMPARE(cat.order().size(), 76);
    QCOMPARE(CreateDB::TableCount(), 75);
    QVERIFY2(cat.missingTables().isEmpty(), qPrintable(cat.missingTables().join(", ")));
    QCOMPARE(Catalogue::delivered().tables().size(), 6);
    // The row version is found under its plain name on every engine.
    QVERIFY(!cat.find("AMLRisk")->column("RecRv")->quoted);
}

// The rules of the generated SQL that no database would notice by itself.
void TestCatalogue::sqlForBothEngines()
{
    for (const Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const Dialect& d = dialectFor(e);
        for (const TableDef& t : Catalogue::builtIn().tables()) {
            const QString sql = createStatements(t, d, {1024, 768}).join('\n');
            // SQLite's CURRENT_DATE and CURRENT_TIMESTAMP are UTC; defaults are local time.
            if (e == Engine::SQLite)
                QVERIFY2(!sql.contains(QRegularExpression("DEFAULT CURRENT_(DATE|TIMESTAMP)")), qPrintable(t.name));
            for (const IndexDef& i : t.indexes)
                QVERIFY(sql.contains("CREATE INDEX " + t.indexSqlName(i) + " ON " + t.sqlName()));
        }
    }
    const TableDef& targets = *Catalogue::builtIn().find("AdminTargets");
    QVERIFY(targets.quoted);
    QCOMPARE(targets.sqlName(), QString("\"AdminTargets\""));
    // Table and index name are joined inside one pair of quotes, not quoted apart.
    QCOMPARE(targets.indexSqlName(targets.indexes.first()), "\"AdminTargets_" + targets.indexes.first().name + "\"");

    const TableDef& offers = *Catalogue::builtIn().find("Offers");
    // The added column is written in catalogue syntax and translated for the engine. GUID becomes
    // 38 characters: 32 hex digits, four hyphens and two braces.
    QCOMPARE(addColumnStatement(offers, "HouseGUID GUID", dialectFor(Engine::PostgreSQL)),
             QString("ALTER TABLE Offers ADD COLUMN HouseGUID VARCHAR(38)"));
    QCOMPARE(addColumnStatement(targets, "RefNo INTEGER DEFAULT 0", dialectFor(Engine::SQLite)),
             QString("ALTER TABLE \"AdminTargets\" ADD COLUMN RefNo INTEGER DEFAULT 0"));
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
