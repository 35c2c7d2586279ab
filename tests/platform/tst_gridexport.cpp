/*
 * Checks the export of a paged database list to CSV, to XLSX and to the clipboard. Each test that
 * needs the database builds its own Fixture, which fills a small table, opens it filtered and
 * sorted, and lays a model and a list of export columns over it. The exported files are read by a
 * Python script that prints JSON, so that texts, cell types and number formats are judged from the
 * file itself. Failed exports are tried on plain Qt models without a database, and the guard for
 * formula-like text has a table of cases of its own.
 */
#include "DatasetModel.h"
#include "FilterCriteria.h"
#include "GridExport.h"
#include "Guid.h"
#include "Sql.h"
#include "SqlDataset.h"
#include "TDBWithSession.h"
#include "TestDb.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

// Reads a file back with Python's own readers, so the files are checked by a
// reader that shares nothing with the writer: a CSV as rows of texts, an XLSX as
// rows of cells {t: type, v: value, f: has a formula, fmt: number format}.
const char* kReadCsv = R"(
import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    print(json.dumps(list(csv.reader(f))))
)";

const char* kReadXlsx = R"(
import json, re, sys, zipfile, xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
# Characters XML cannot carry are written as _xHHHH_.
def text(node):
    raw = ''.join(t.text or '' for t in node.iter(M + 't'))
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), raw)
z = zipfile.ZipFile(sys.argv[1])
shared = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).iter(M + 'si'):
        shared.append(text(si))
styles = ET.fromstring(z.read('xl/styles.xml'))
codes = {int(n.get('numFmtId')): n.get('formatCode') for n in styles.iter(M + 'numFmt')}
xfs = [int(x.get('numFmtId', 0)) for x in styles.find(M + 'cellXfs').iter(M + 'xf')]
rows = []
for row in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(M + 'row'):
    cells = {}
    for c in row.iter(M + 'c'):
        t = c.get('t', 'n')
        v = c.find(M + 'v')
        if t == 's':
            value = shared[int(v.text)]
        elif t == 'inlineStr':
            value = text(c)
        else:
            value = v.text if v is not None else None
        fid = xfs[int(c.get('s', 0))]
        col = ''.join(ch for ch in c.get('r') if ch.isalpha())
        cells[col] = {'t': t, 'v': value, 'f': c.find(M + 'f') is not None, 'fmt': codes.get(fid, str(fid))}
    rows.append(cells)
print(json.dumps(rows))
)";

// Runs the script with python3 and parses the one JSON array it prints. A missing interpreter, a
// run of more than 30 seconds or a nonzero exit logs the script's error output and gives an empty
// array, so callers compare the row count before they look at a cell.
QJsonArray readBack(const char* script, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning().noquote() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Seven houses, of which six are not archived. By falling price those six come out as H5, H7, H1,
// H2, H3, H4, and the row numbers in the tests below count on that order: adding a house or
// changing a price shifts them.
void makeHouses(QSqlDatabase& db)
{
    // Price has four decimals so that 0.0001 survives storage. GUID and Date are quoted here and
    // in the insert, so both statements must go on using the same spelling.
    sql::execBatch(db, {QStringLiteral("CREATE TABLE Houses (\"GUID\" VARCHAR(38) NOT NULL, HouseRef VARCHAR(10), "
                                       "HouseAddress VARCHAR(200), Price NUMERIC(19,4), \"Date\" DATE, "
                                       "AmendDateTime TIMESTAMP, NumBeds INTEGER, Archived BOOLEAN, Status INTEGER)")});
    // The price is held as text and goes through Money::parse, so 99999.99 never passes through a
    // binary double on its way to the database.
    struct Row {
        const char* ref;
        QString address;
        const char* price;
        QVariant date;
        QVariant amended;
        int beds;
        bool archived;
        int status;
    };
    // The addresses are the hard cases: texts starting with =, +, -, @ or a tab, one with a comma,
    // quotes and a line break, and one with characters outside Latin-1. An empty QVariant stores
    // NULL, and the date in 1899 lies before the range a spreadsheet can show.
    const QList<Row> rows{
        {"H1", QStringLiteral("=SUM(A1:A9)"), "250000", QDate(2024, 3, 15), QDateTime(QDate(2024, 3, 15), QTime(9, 30, 15)),
         3, false, 1},
        {"H2", QStringLiteral("Comma, \"quoted\"\r\nline two"), "125000.5", QDate(2023, 12, 1),
         QDateTime(QDate(2023, 12, 1), QTime(17, 0)), 2, false, 2},
        {"H3", QStringLiteral("Zoë's Flat 日本"), "99999.99", QVariant(), QVariant(), 0, false, 1},
        {"H4", QStringLiteral("+44 20 7946 0000"), "0.0001", QDate(2024, 1, 1), QVariant(), 1, false, 2},
        {"H5", QStringLiteral("-1"), "1000000", QDate(2024, 6, 30), QVariant(), 4, false, 1},
        {"H6", QStringLiteral("@SUM(1)"), "500000", QDate(2024, 6, 30), QVariant(), 4, true, 1},
        {"H7", QStringLiteral("\tTabbed"), "300000", QDate(1899, 12, 31), QVariant(), 5, false, 2},
    };
    // The parsed price is dereferenced unchecked, so every price text above has to be one that
    // Money::parse accepts.
    for (const Row& r : rows)
        sql::exec(db,
                  QStringLiteral("INSERT INTO Houses (\"GUID\", HouseRef, HouseAddress, Price, \"Date\", AmendDateTime, "
                                 "NumBeds, Archived, Status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {NewGuid(), QString::fromLatin1(r.ref), r.address,
                   QVariant::fromValue(*Money::parse(QString::fromLatin1(r.price))), r.date, r.amended, r.beds,
                   r.archived, r.status});
}

// The list as a window shows it: not archived, dearest first, paged in two rows at
// a time, the status code shown as a word.
struct Fixture {
    // The order of these members matters: the table is built on the session's database, and
    // destruction runs backwards, so the model goes before the table it shows and the table before
    // its session.
    TDBWithSession s;
    TTable table{s.db()};
    DataSetModel model;
    ExportColumns columns;

    Fixture()
    {
        makeHouses(s.db());
        table.SetTableName(QStringLiteral("Houses"));
        table.SetIndexFieldNames(QStringLiteral("Price DESC"));
        table.SetPageSize(2);
        // The filter is told the field's type along with the condition. It leaves H6 out, the one
        // archived house, whose address must therefore appear in no export.
        FilterColumn archived;
        archived.field = QStringLiteral("Archived");
        archived.type = ftBoolean;
        applyFilterCriteria(table,
                            FilterCriteria(FilterNode::condition(QStringLiteral("Archived"), FilterOp::Equal, {false})),
                            {archived});
        table.Open();
        // Changes only the text shown for the code: 1 reads Available and any other number reads
        // Sold. The exports are expected to write these words, not the numbers.
        table.FieldByName(QStringLiteral("Status")).OnGetText = [](const TField& f) {
            return f.AsInteger() == 1 ? QStringLiteral("Available") : QStringLiteral("Sold");
        };
        // Two rows a page against six in the list, so that most of the rows are still unfetched
        // when an export starts.
        model.setPageSize(2);
        model.setDataSet(&table);
        model.setColumns({QStringLiteral("HouseRef"), QStringLiteral("HouseAddress"), QStringLiteral("Price"),
                          QStringLiteral("Date"), QStringLiteral("AmendDateTime"), QStringLiteral("NumBeds"),
                          QStringLiteral("Archived"), QStringLiteral("Status")});
        // Written in another order than the model's, without the reference.
        const ExportColumns all = exportColumnsOf(model);
        // Column 0 is HouseRef, so starting at 1 drops it. From here on, position 0 of the export
        // is the model's column 1, which is why the address is column A in the workbook.
        for (int c : {1, 2, 3, 4, 5, 6, 7})
            columns << all[c];
        // The first caption starts with an equals sign on purpose, so that the header row is put
        // through the formula handling as well as the data.
        const QStringList captions{"=Address", "Price", "Date", "AmendDateTime", "NumBeds", "Archived", "Status"};
        for (int i = 0; i < columns.size(); ++i)
            columns[i].caption = captions[i];
    }
};

} // namespace

class TestGridExport : public QObject {
    Q_OBJECT

private slots:
    void csvReadsBack();
    void xlsxReadsBackTyped();
    void failedExportLeavesNothing();
    void clipboardTakesSelection();
    void formulaGuard_data();
    void formulaGuard();
};

// Looks at the raw bytes first and then at the parsed rows, because a CSV reader hides the byte
// order mark and the line ends.
void TestGridExport::csvReadsBack()
{
    HLM_REQUIRE_TESTDB(tdb);
    Fixture fx;
    // Proves that rows are still waiting in the table. Without this the test could pass with an
    // exporter that writes only what the model has already loaded.
    QVERIFY(fx.model.canFetchMore());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("houses.csv"));
    // The exporter returns its error message, empty on success, so comparing with an empty string
    // prints the reason when it fails.
    QCOMPARE(exportToCsv(fx.model, fx.columns, path), QString());

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The UTF-8 byte order mark has to be checked here, since the Python script opens the file as
    // utf-8-sig and drops it.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(bytes.count("\r\n"), 7 + 1); // six rows, the header, and the line break inside a field

    const QJsonArray rows = readBack(kReadCsv, path);
    QCOMPARE(rows.size(), 7);
    auto row = [&](int i) {
        QStringList out;
        for (const QJsonValue& v : rows[i].toArray())
            out << v.toString();
        return out;
    };
    QCOMPARE(row(0), QStringList({"'=Address", "Price", "Date", "AmendDateTime", "NumBeds", "Archived", "Status"}));
    // H5 is dearest and comes first. Its address -1 gains an apostrophe, its price is written
    // without a pound sign or thousands separators, and its missing timestamp is an empty field.
    QCOMPARE(row(1), QStringList({"'-1", "1000000.00", "30/06/2024", "", "4", "False", "Available"}));
    QCOMPARE(row(2), QStringList({"'\tTabbed", "300000.00", "31/12/1899", "", "5", "False", "Sold"}));
    QCOMPARE(row(3), QStringList({"'=SUM(A1:A9)", "250000.00", "15/03/2024", "15/03/2024 09:30:15", "3", "False",
                                  "Available"}));
    QCOMPARE(row(4), QStringList({"Comma, \"quoted\"\r\nline two", "125000.50", "01/12/2023", "01/12/2023 17:00:00",
                                  "2", "False", "Sold"}));
    QCOMPARE(row(5), QStringList({"Zoë's Flat 日本", "99999.99", "", "", "0", "False", "Available"}));
    // A price shows at least two decimals and more where it needs them: 1000000 becomes
    // 1000000.00, while 0.0001 keeps all four places instead of being rounded to nothing.
    QCOMPARE(row(6), QStringList({"'+44 20 7946 0000", "0.0001", "01/01/2024", "", "1", "False", "Sold"}));
}

// Checks the stored type of each kind of value, not just its text, since a number or date saved as
// text would look right but could not be summed or sorted.
void TestGridExport::xlsxReadsBackTyped()
{
    HLM_REQUIRE_TESTDB(tdb);
    Fixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("houses.xlsx"));
    // Spreadsheets forbid a colon and square brackets in a sheet name, so this title checks that
    // such a name does not make the export fail.
    QCOMPARE(exportToXlsx(fx.model, fx.columns, path, QStringLiteral("Houses: [all]")), QString());
    // No file with the added .part ending may be left beside the workbook after a successful
    // export.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));

    const QJsonArray rows = readBack(kReadXlsx, path);
    QCOMPARE(rows.size(), 7);
    // A cell that is not in the sheet gives an empty object instead of an error, which the check
    // for a missing date below relies on.
    auto cell = [&](int r, const char* col) { return rows[r].toObject().value(QLatin1String(col)).toObject(); };
    // Text may be stored in the cell or in the shared table, as both are valid in a workbook.
    // Either way the cell must hold no formula.
    auto isText = [&](int r, const char* col, const QString& text) {
        const QJsonObject c = cell(r, col);
        return (c[QStringLiteral("t")] == QStringLiteral("inlineStr") || c[QStringLiteral("t")] == QStringLiteral("s"))
               && c[QStringLiteral("v")].toString() == text && !c[QStringLiteral("f")].toBool();
    };
    // The script hands over cell values as the text found in the XML, so numbers have to be
    // converted here.
    auto number = [&](int r, const char* col) { return cell(r, col)[QStringLiteral("v")].toString().toDouble(); };
    auto fmt = [&](int r, const char* col) { return cell(r, col)[QStringLiteral("fmt")].toString(); };

    // Header, and texts that look like formulas stay plain strings.
    QVERIFY(isText(0, "A", QStringLiteral("=Address")));
    // Unlike in the CSV, no apostrophe is expected: the cell's type already says that it is text.
    QVERIFY(isText(1, "A", QStringLiteral("-1")));
    QVERIFY(isText(2, "A", QStringLiteral("\tTabbed")));
    QVERIFY(isText(3, "A", QStringLiteral("=SUM(A1:A9)")));
    QVERIFY(isText(4, "A", QStringLiteral("Comma, \"quoted\"\r\nline two")));
    QVERIFY(isText(5, "A", QStringLiteral("Zoë's Flat 日本")));
    QVERIFY(isText(6, "A", QStringLiteral("+44 20 7946 0000")));
    for (int r = 0; r < rows.size(); ++r)
        for (const QJsonValue& c : rows[r].toObject())
            QVERIFY(!c.toObject()[QStringLiteral("f")].toBool());

    // Money as numbers with a pound format, in the list's order.
    const QList<double> prices{1000000, 300000, 250000, 125000.5, 99999.99, 0.0001};
    for (int r = 1; r <= 6; ++r) {
        QCOMPARE(cell(r, "B")[QStringLiteral("t")].toString(), QStringLiteral("n"));
        QCOMPARE(number(r, "B"), prices[r - 1]);
        // Only the start of the format is fixed, which leaves room for further decimals after the
        // first two, as a price like 0.0001 needs.
        QVERIFY2(fmt(r, "B").startsWith(QStringLiteral("\"£\"#,##0.00")), qPrintable(fmt(r, "B")));
    }
    // Dates as day numbers with a date format; a date a spreadsheet cannot hold as text.
    QCOMPARE(number(3, "C"), double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 15))));
    // Day numbers count from 30/12/1899, which makes 15/03/2024 day 45366. The number alone means
    // nothing to a reader, so the format is checked too.
    QCOMPARE(fmt(3, "C"), QStringLiteral("dd/mm/yyyy"));
    // By that count 31/12/1899 would be day 1, which Excel shows as 01/01/1900, so the date has to
    // be written as text to stay correct.
    QVERIFY(isText(2, "C", QStringLiteral("31/12/1899")));
    QVERIFY(cell(5, "C").isEmpty());
    // The time is a fraction of a day: 09:30:15 is 34215 seconds, and 34215 / 86400 is about
    // 0.396, so the cell holds roughly 45366.396.
    QCOMPARE(number(3, "D"), QDate(1899, 12, 30).daysTo(QDate(2024, 3, 15)) + (9 * 3600 + 30 * 60 + 15) / 86400.0);
    QCOMPARE(fmt(3, "D"), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    // Integers, booleans, and codes shown as words.
    QCOMPARE(number(1, "E"), 4.0);
    QCOMPARE(cell(1, "F")[QStringLiteral("t")].toString(), QStringLiteral("b"));
    QCOMPARE(cell(1, "F")[QStringLiteral("v")].toString(), QStringLiteral("0"));
    QVERIFY(isText(1, "G", QStringLiteral("Available")));
    QVERIFY(isText(2, "G", QStringLiteral("Sold")));
}

// An export that fails must say why and leave the folder as it was. The first two calls aim at a
// folder that does not exist, the last at a sheet that would overflow.
void TestGridExport::failedExportLeavesNothing()
{
    QTemporaryDir dir;
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("x")));
    const ExportColumns cols = exportColumnsOf(model);
    const QString missing = dir.filePath(QStringLiteral("no such folder/out"));
    QVERIFY(!exportToCsv(model, cols, missing + QStringLiteral(".csv")).isEmpty());
    QVERIFY(exportToXlsx(model, cols, missing + QStringLiteral(".xlsx")).contains(QStringLiteral("could not be written")));

    // More rows than a sheet holds: refused before anything is written.
    class Huge : public QAbstractTableModel {
    public:
        // A sheet holds 1048576 rows, and the header takes one of them, so this count is exactly
        // one too many. The model stores nothing, which keeps the case cheap.
        int rowCount(const QModelIndex& = {}) const override { return 1048576; }
        int columnCount(const QModelIndex& = {}) const override { return 1; }
        QVariant data(const QModelIndex&, int) const override { return {}; }
    } huge;
    const QString big = dir.filePath(QStringLiteral("big.xlsx"));
    QVERIFY(exportToXlsx(huge, cols, big).contains(QStringLiteral("more than a spreadsheet can hold")));
    // The folder must be completely empty, which rules out a partly written file under a temporary
    // name as well as the output itself.
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// Copied cells follow the text shown on screen, with pound sign and thousands separators, where
// the CSV has bare numbers.
void TestGridExport::clipboardTakesSelection()
{
    HLM_REQUIRE_TESTDB(tdb);
    Fixture fx;
    // Only the first two rows are loaded at this point, so without fetching the rest the indexes
    // for row 3 would be invalid.
    fetchAllRows(fx.model);
    // Rows 3 and 1 (given out of order), columns address and price, plus one stray cell of price.
    QModelIndexList sel{fx.model.index(3, 1), fx.model.index(3, 2), fx.model.index(1, 1), fx.model.index(1, 2)};
    const ClipboardCells cells = selectionForClipboard(fx.model, sel, fx.columns);
    // Rows come out in list order whatever the order of the selection. A tab or a line break
    // inside a value would split the cell when pasted, so each such character turns into a space,
    // and the CR LF pair leaves two.
    QCOMPARE(cells.text, QStringLiteral(" Tabbed\t£300,000.00\nComma, \"quoted\"  line two\t£125,000.50\n"));
    // The HTML form keeps the line break, as the td tags mark where the cell ends, but its quotes
    // must be escaped.
    QVERIFY(cells.html.contains(QStringLiteral("<td>Comma, &quot;quoted&quot;\r\nline two</td>")));

    copySelectionToClipboard(fx.model, {fx.model.index(0, 6), fx.model.index(0, 7)}, fx.columns);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("False\tAvailable\n"));
}

// Pairs each text with whether it needs the apostrophe. What counts is the first character after
// leading blanks, so a sign further in, as in A=B, changes nothing.
void TestGridExport::formulaGuard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("guarded");
    QTest::newRow("plain") << QStringLiteral("Flat 1") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks only") << QStringLiteral("   ") << false;
    QTest::newRow("equals") << QStringLiteral("=1+1") << true;
    QTest::newRow("after spaces") << QStringLiteral("  =HYPERLINK(\"x\")") << true;
    // Blanks other than the plain space must be skipped too, or a sign could hide behind one of
    // them.
    QTest::newRow("after no-break space") << (QChar(0x00A0) + QStringLiteral("+1")) << true;
    QTest::newRow("after ideographic space") << (QChar(0x3000) + QStringLiteral("@SUM(1)")) << true;
    // The full-width and small forms of the signs count as the signs themselves.
    QTest::newRow("full-width equals") << (QChar(0xFF1D) + QStringLiteral("1+1")) << true;
    QTest::newRow("small plus") << (QChar(0xFE62) + QStringLiteral("1")) << true;
    QTest::newRow("full-width minus after blank") << (QStringLiteral(" ") + QChar(0xFF0D) + QStringLiteral("2")) << true;
    // A leading tab needs the guard by itself, even before a harmless letter, whereas plain spaces
    // alone do not.
    QTest::newRow("tab") << QStringLiteral("\tx") << true;
    QTest::newRow("sign inside") << QStringLiteral("A=B") << false;
}

void TestGridExport::formulaGuard()
{
    QFETCH(QString, text);
    QFETCH(bool, guarded);
    // The guard is one apostrophe put before the whole text; leading blanks stay and nothing else
    // is altered.
    QCOMPARE(guardedSpreadsheetText(text), guarded ? QLatin1Char('\'') + text : text);
}

// The clipboard needs a running GUI application, so the variant without one would not do here.
QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
