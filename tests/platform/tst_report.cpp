/*
 * Builds a sample list report over an in-memory table and checks what comes out of it as page
 * text, PDF, printed output and preview. listTemplate() makes the bands, fill() makes the rows
 * together with the names and sums expected of them, and the tests lay the report out and compare.
 * The last two tests do the same for a grid, first from a hand-made TGridPrintout and then from a
 * real TGrid. Reports work on the caller's table through a pointer, so the table must outlive
 * them. Wherever the printed date is compared, PrintDateTime is set to a fixed time.
 */
#include "DialogRunner.h"
#include "Grid.h"
#include "GridReport.h"
#include "MemTable.h"
#include "Money.h"
#include "Report.h"
#include "ReportOutput.h"
#include "ReportViewer.h"
#include "UKFormat.h"

#include <QDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::report;

namespace {

// Rectangles are in millimetres and relative to the band the component sits in.
TReportComponent text(const QString& name, const QString& caption, QRectF rect, Qt::Alignment a = Qt::AlignLeft)
{
    TReportComponent c;
    c.kind = ComponentKind::Text;
    c.name = name;
    c.text = caption;
    c.rect = rect;
    c.alignment = a | Qt::AlignVCenter;
    return c;
}

// Starts from an empty text() and then switches the kind, so both helpers share the same placing
// and alignment.
TReportComponent field(const QString& name, const QString& fieldName, QRectF rect, const QString& format = {},
                       Qt::Alignment a = Qt::AlignLeft)
{
    TReportComponent c = text(name, {}, rect, a);
    c.kind = ComponentKind::FieldText;
    c.field = fieldName;
    c.displayFormat = format;
    return c;
}

TReportBand band(BandKind kind, const QString& name, double height, QList<TReportComponent> comps)
{
    TReportBand b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    b.components = std::move(comps);
    return b;
}

// A list of rows with a title, column headings on every page, an optional
// group on Area with its sums, a memo under each row, a summary and a page footer.
TReportTemplate listTemplate(bool grouped, double detailHeight)
{
    // Other tests count on the order of the bands. Ungrouped, Detail is at index 2, and
    // eventsAndDetails() inserts its band at 3, right behind it; grouped, index 2 is the group
    // header, which templateJson() reads.
    TReportTemplate t;
    t.name = QStringLiteral("List");
    t.documentName = QStringLiteral("List Report");
    t.bands.append(band(BandKind::Title, "Title", 12, {text("lblTitle", "LIST REPORT", {0, 0, 190, 10}, Qt::AlignHCenter)}));
    t.bands.append(band(BandKind::PageHeader, "Header", 8,
                        {text("hName", "Name", {0, 0, 60, 6}), text("hArea", "Area", {60, 0, 60, 6}),
                         text("hPrice", "Price", {130, 0, 50, 6}, Qt::AlignRight)}));
    if (grouped) {
        TReportBand gh = band(BandKind::GroupHeader, "AreaHeader", 7, {field("gArea", "Area", {0, 0, 100, 6})});
        gh.groupField = QStringLiteral("Area");
        t.bands.append(gh);
    }
    // Starts 6 mm down, directly under the fields of the row. Its 4 mm height is no limit: longer
    // notes take more room and may run on to the next page.
    TReportComponent memo = field("Notes", "Notes", {10, 6, 170, 4});
    memo.kind = ComponentKind::Memo;
    t.bands.append(band(BandKind::Detail, "Detail", detailHeight,
                        {field("Name", "Name", {0, 0, 60, 6}), field("Area", "Area", {60, 0, 60, 6}),
                         field("Price", "Price", {130, 0, 50, 6}, "currency0", Qt::AlignRight), memo}));
    if (grouped) {
        // Made as a price field so that it keeps the field name and currency format, then turned
        // into a sum over the group.
        TReportComponent sum = field("gSum", "Price", {130, 0, 50, 6}, "currency0", Qt::AlignRight);
        sum.kind = ComponentKind::Calc;
        sum.calc = CalcKind::Sum;
        TReportBand gf = band(BandKind::GroupFooter, "AreaFooter", 8,
                              {text("gTotal", "Total", {0, 0, 60, 6}), field("gfArea", "Area", {60, 0, 60, 6}), sum});
        gf.groupField = QStringLiteral("Area");
        t.bands.append(gf);
    }
    TReportComponent count = field("sCount", {}, {60, 0, 60, 6}, "integer");
    count.kind = ComponentKind::Calc;
    count.calc = CalcKind::Count;
    t.bands.append(band(BandKind::Summary, "Summary", 8, {text("sRows", "Rows", {0, 0, 60, 6}), count}));
    TReportComponent nofm;
    nofm.kind = ComponentKind::SystemValue;
    nofm.name = QStringLiteral("PageNo");
    nofm.system = SystemValueKind::PageNofM;
    nofm.rect = {130, 2, 60, 6};
    nofm.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Copied from the page number, so only what differs is set: name, value, place and alignment.
    TReportComponent date = nofm;
    date.name = QStringLiteral("Printed");
    date.system = SystemValueKind::PrintDate;
    date.rect = {0, 2, 60, 6};
    date.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    TReportComponent box;
    box.kind = ComponentKind::RoundRect;
    box.name = QStringLiteral("FooterBox");
    box.rect = {0, 0, 190, 10};
    box.fill = QColor(0xff, 0xe0, 0xe0);
    t.bands.append(band(BandKind::PageFooter, "Footer", 10, {box, date, nofm}));
    return t;
}

// The table a report reads, with the answers expected from it worked out separately while it was
// filled.
struct Rows {
    TMemTable table;
    QMap<QString, Money> sums; // by area
    QStringList names;
};

void fill(Rows& r, int count, int groupSize, int memoLines)
{
    r.table.AddField("Name", ftString, 40);
    r.table.AddField("Area", ftString, 40);
    r.table.AddField("Price", ftMoney);
    r.table.AddField("Notes", ftString);
    r.table.CreateDataSet();
    // The price is computed in qint64 because (i + 1) * 123456789 no longer fits a 32-bit int from
    // the 18th row on. The remainder keeps prices at about five million pounds or less.
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Row %1").arg(i + 1, 4, 10, QLatin1Char('0'));
        // With groups of 7, rows 0 to 6 are in "Area 01" and row 7 starts "Area 02". A group size
        // of 0 puts every row in "Area 01", which also avoids dividing by zero.
        const QString area = QStringLiteral("Area %1").arg(groupSize ? i / groupSize + 1 : 1, 2, 10, QLatin1Char('0'));
        // Prices with pence, into the millions, so rounding and separators show.
        const Money price = Money::fromPence(qint64(i + 1) * 123456789 % 500000000 + 99);
        QStringList memo;
        for (int k = 1; k <= memoLines; ++k)
            memo.append(QStringLiteral("Line %1 of the notes").arg(k));
        r.table.Append();
        r.table.FieldByName("Name").SetAsString(name);
        r.table.FieldByName("Area").SetAsString(area);
        r.table.FieldByName("Price").SetAsMoney(price);
        r.table.FieldByName("Notes").SetAsString(memo.join('\n'));
        r.table.Post();
        // Sums are kept to the penny and rounded only when shown, so a footer that added up
        // rounded prices could differ from them.
        r.sums[area] += price;
        r.names.append(name);
    }
}

// Whole pounds, rounded: the first row's 123456789 + 99 pence are £1,234,568.88 and show as
// £1,234,569.
QString pound(Money m) { return FormatMoneyUK(m, 0); }

} // namespace

class TstReport : public QObject {
    Q_OBJECT

private slots:
    void layoutRules_data();
    void layoutRules();
    void eventsAndDetails();
    void templateJson();
    void pagerOnDemandAndCancel();
    void exportWhilePreviewLaysOutKeepsEveryPage_data();
    void exportWhilePreviewLaysOutKeepsEveryPage();
    void pdfReadsBack();
    void printer();
    void gridPrintout();
    void printsGrid();
};

void TstReport::layoutRules_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("groupSize");
    QTest::addColumn<int>("memoLines");
    QTest::addColumn<double>("detailHeight");
    QTest::addColumn<int>("pages"); // -1: more than one, not counted here
    // Title, headings, summary and footer still print without rows, and the summary then counts 0.
    QTest::newRow("empty dataset prints the headings only") << 0 << 0 << 0 << 6.0 << 1;
    QTest::newRow("one page") << 12 << 0 << 0 << 6.0 << 1;
    QTest::newRow("page N of M over many pages") << 300 << 0 << 0 << 6.0 << -1;
    // At most 277 - 12 - 8 = 257 mm are left below title and headings, so two rows of 100 mm fit
    // and the third goes to page 2 whole.
    QTest::newRow("a band that does not fit moves on") << 3 << 0 << 0 << 100.0 << 2;
    QTest::newRow("memo longer than a page splits and continues") << 2 << 0 << 150 << 12.0 << -1;
    // 95 rows in sevens make 14 groups, the last with only 4 rows, so a footer is also checked for
    // a group that is not full.
    QTest::newRow("group footers sum their rows") << 95 << 7 << 0 << 6.0 << -1;
    QTest::newRow("groups and memos across pages") << 60 << 9 << 3 << 12.0 << -1;
}

void TstReport::layoutRules()
{
    QFETCH(int, rows);
    QFETCH(int, groupSize);
    QFETCH(int, memoLines);
    QFETCH(double, detailHeight);
    QFETCH(int, pages);

    Rows data;
    fill(data, rows, groupSize, memoLines);
    TReport report(listTemplate(groupSize > 0, detailHeight));
    report.SetDataSet(&data.table);
    report.PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(9, 30));
    const QList<TReportPage> laid = LayOutAll(report);
    if (pages >= 0)
        QCOMPARE(laid.size(), pages);
    else
        QVERIFY(laid.size() > 1);

    // Comes to 277 mm. An item that starts above this line belongs to the body and must also end
    // above it, while footer items start at it or below. The 0.01 used with it allows for
    // rounding.
    const double bodyBottom = 297 - 10 - 10; // paper less bottom margin and footer
    QStringList seenNames, seenMemo, allLines;
    for (int p = 0; p < laid.size(); ++p) {
        // The total has to be passed in, because a laid-out page does not settle the "of M" part
        // by itself.
        const QStringList lines = PageText(laid[p], int(laid.size())).split('\n');
        allLines += lines;
        // Headings and the footer on every page, the title on the first.
        QCOMPARE(lines.first(), p == 0 ? QStringLiteral("LIST REPORT") : QStringLiteral("Name | Area | Price"));
        QCOMPARE(lines.last(), QStringLiteral("01/07/2026 | Page %1 of %2").arg(p + 1).arg(laid.size()));
        for (const QString& l : lines) {
            if (l.startsWith("Row "))
                seenNames.append(l.section(" | ", 0, 0));
            if (l.startsWith("Line "))
                seenMemo.append(l);
        }
        // Nothing runs into the footer.
        for (const TDrawnItem& item : laid[p].items)
            if (item.rect.top() < bodyBottom - 0.01)
                QVERIFY2(item.rect.bottom() <= bodyBottom + 0.01,
                         qPrintable(QStringLiteral("page %1: %2 ends at %3").arg(p + 1).arg(item.text).arg(item.rect.bottom())));
    }
    // Every row exactly once, in order; every memo line once per row, in order.
    QCOMPARE(seenNames, data.names);
    // The same numbered lines are expected again for each row, so a line lost or repeated where a
    // memo splits shows up as a difference.
    QStringList expectedMemo;
    for (int r = 0; r < rows; ++r)
        for (int k = 1; k <= memoLines; ++k)
            expectedMemo.append(QStringLiteral("Line %1 of the notes").arg(k));
    QCOMPARE(seenMemo, expectedMemo);
    QVERIFY(allLines.contains(QStringLiteral("Rows | %1").arg(rows)));
    QVERIFY(allLines.contains("Name | Area | Price"));

    // A group footer's sum is the sum of its rows.
    int footers = 0;
    for (const QString& l : allLines) {
        if (!l.startsWith("Total | "))
            continue;
        // A footer reads "Total | Area 02 | £...": the middle part is the key under which fill()
        // kept the sum.
        const QStringList parts = l.split(" | ");
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[2], pound(data.sums.value(parts[1])));
        ++footers;
    }
    // Counting the footers catches one that is missing or printed twice, which the comparison of
    // sums alone would let through.
    QCOMPARE(footers, groupSize > 0 ? int(data.sums.size()) : 0);
    if (memoLines > 50) {
        // The split memo fills the first page to its foot and goes on at the top of the next.
        QVERIFY(laid[0].items.last().rect.top() >= bodyBottom);
        QVERIFY(PageText(laid[1], int(laid.size())).split('\n').at(1).startsWith("Line "));
    }
}

void TstReport::eventsAndDetails()
{
    Rows data;
    fill(data, 3, 0, 0);
    TMemTable items;
    items.AddField("Owner", ftString, 40);
    items.AddField("Item", ftString, 40);
    items.CreateDataSet();
    // The first entry names its type so that the plain braces after it can convert to it. "Row
    // 0002" is left without items on purpose.
    for (const auto& [owner, item] : {std::pair{"Row 0001", "Kettle"}, {"Row 0001", "Toaster"}, {"Row 0003", "Lamp"}}) {
        items.Append();
        items.FieldByName("Owner").SetAsString(owner);
        items.FieldByName("Item").SetAsString(item);
        items.Post();
    }
    // Ties the items to the current row of the main table: only those whose Owner equals its Name
    // are seen, so each row prints its own.
    items.SetMasterSource(&data.table, "Name", "Owner");

    TReportTemplate t = listTemplate(false, 6);
    TReportBand sub = band(BandKind::Detail, "Items", 5, {field("Item", "Item", {20, 0, 60, 5})});
    // Must be the name under which the table is given to SetDataSet() below; this is how the band
    // finds its rows.
    sub.dataSet = QStringLiteral("Items");
    t.bands.insert(3, sub);
    TReport report(t);
    report.SetDataSet(&data.table);
    report.SetDataSet(&items, "Items");
    report.PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(9, 30));
    // Code changes a component before it prints and hides a band.
    report.BeforePrintComponent["Name"] = [&](TComponentPrintEvent& e) {
        // Reads the table directly, which works because the row being printed is the table's
        // current row at that moment. Only the printed text changes, not the data.
        if (data.table.FieldByName("Name").AsString() == "Row 0002")
            e.text = "Second";
    };
    // Hiding one heading leaves the others in place, so the line reads "Name | Price" while the
    // rows still show their area.
    report.BeforePrintComponent["hArea"] = [](TComponentPrintEvent& e) { e.visible = false; };
    report.BeforePrintBand["Summary"] = [](TBandPrintEvent& e) { e.visible = false; };
    const QStringList lines = ReportText(report).split('\n');
    QCOMPARE(lines.mid(0, 8), (QStringList{"LIST REPORT", "Name | Price", "Row 0001 | Area 01 | £1,234,569",
                                           "Kettle", "Toaster", "Second | Area 01 | £2,469,137",
                                           "Row 0003 | Area 01 | £3,703,705", "Lamp"}));
    QVERIFY(!lines.contains("Rows | 3"));
}

void TstReport::templateJson()
{
    const TReportTemplate t = listTemplate(true, 12);
    const QByteArray json = t.toJsonText();
    const TReportTemplate back = TReportTemplate::fromJsonText(json);
    // Comparing the text written a second time covers everything the format stores, without going
    // through the fields one by one.
    QCOMPARE(back.toJsonText(), json);
    QCOMPARE(back.bands.size(), t.bands.size());
    QCOMPARE(back.bands[2].groupField, QStringLiteral("Area"));
    QVERIFY(json.contains("\"version\": 1"));

    QJsonObject later = t.toJson();
    // A template of a later version is refused rather than read in part.
    later["version"] = TReportTemplate::CurrentVersion + 1;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TReportTemplate::fromJson(later));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TReportTemplate::fromJsonText("{\"bands\": []}"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TReportTemplate::fromJsonText("not json"));
    QJsonObject badKind = t.toJson();
    // Qt's JSON arrays and objects are handed out as copies, so the changed band has to be put
    // back into the array, and the array into the object.
    QJsonArray bands = badKind["bands"].toArray();
    QJsonObject b0 = bands[0].toObject();
    b0["kind"] = "sideways";
    bands[0] = b0;
    badKind["bands"] = bands;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TReportTemplate::fromJson(badKind));
}

void TstReport::pagerOnDemandAndCancel()
{
    Rows data;
    fill(data, 2000, 0, 0);
    TReport report(listTemplate(false, 6));
    report.SetDataSet(&data.table);
    TReportPager pager(report);
    TReportPage page;
    QVERIFY(pager.NextPage(page));
    QCOMPARE(page.number, 1);
    QVERIFY(!pager.Done());
    // The count is not known yet while pages are still to come.
    QVERIFY(PageText(page, 0).endsWith("Page 1 of ?"));
    QVERIFY(pager.NextPage(page));
    // Cancelling takes effect at once: no third page is made although most of the 2000 rows are
    // still to come, and the count stays at the two pages already delivered.
    pager.Cancel();
    QVERIFY(!pager.NextPage(page));
    QVERIFY(pager.Done());
    QCOMPARE(pager.PagesMade(), 2);
}

void TstReport::exportWhilePreviewLaysOutKeepsEveryPage_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("pdf") << "pdf";
    QTest::newRow("text") << "text";
    QTest::newRow("pages") << "pages";
}

// Print, e-mail or store while the preview still lays out a long report: the
// export reads the rows through a pager of its own, and the preview goes on
// from where it was, to the same pages, totals and page count.
void TstReport::exportWhilePreviewLaysOutKeepsEveryPage()
{
    QFETCH(QString, output);
    Rows data;
    fill(data, 600, 25, 1);
    TReport report(listTemplate(true, 6));
    report.SetDataSet(&data.table);
    report.PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(9, 30));
    // The reference is laid out before the viewer starts, so nothing else is moving through the
    // table meanwhile.
    const QList<TReportPage> all = LayOutAll(report);
    // Makes sure the report is long enough for the preview to be still at work after the two pages
    // asked for below.
    QVERIFY(all.size() > 20);

    TReportViewer viewer;
    viewer.SetReport(&report);
    viewer.NextPage();
    viewer.NextPage();
    // Without pages still to come, the export would not interrupt anything and the test would
    // prove nothing.
    QVERIFY(viewer.Generating());
    QVERIFY(viewer.PagesMade() < all.size());
    QTemporaryDir dir;
    if (output == QLatin1String("pdf"))
        QVERIFY(WritePdf(report, dir.filePath("copy.pdf")));
    else if (output == QLatin1String("text"))
        QVERIFY(!ReportText(report).isEmpty());
    else
        QCOMPARE(LayOutAll(report).size(), all.size());
    viewer.FinishGeneration();
    QCOMPARE(viewer.PagesMade(), all.size());
    // The page texts hold rows, group totals and "Page N of M", so a row skipped or counted twice
    // after the export would show here.
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(PageText(viewer.Pages().at(i), viewer.PagesMade()), PageText(all.at(i), all.size()));
    QVERIFY(PageText(viewer.Pages().last(), viewer.PagesMade()).contains(QStringLiteral("600")));
}

void TstReport::pdfReadsBack()
{
    // A missing pdftotext fails the test instead of skipping it.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rows data;
    fill(data, 80, 25, 0);
    TReport report(listTemplate(true, 6));
    report.SetDataSet(&data.table);
    report.PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(9, 30));
    const QString pdf = dir.filePath("list.pdf");
    report.DeviceType = TDeviceType::PDF;
    report.OutputFileName = pdf;
    bool after = false;
    report.AfterPrint = [&](TReport&) { after = true; };
    report.Print();
    QVERIFY(after);
    QVERIFY(QFileInfo(pdf).size() > 0);
    // When HLM_SHOT_DIR is set, a copy is kept there for looking at. QFile::copy() does not
    // overwrite, so a list.pdf already in that folder stays as it is.
    if (const QString shots = qEnvironmentVariable("HLM_SHOT_DIR"); !shots.isEmpty())
        QFile::copy(pdf, QDir(shots).filePath("list.pdf"));

    QProcess p;
    // "-layout" keeps the cells of a row on one line, which the pattern for names and prices
    // needs; "-" sends the text to standard output.
    p.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed; dropping empty parts removes the piece after the
    // last one, so the parts can be counted as pages.
    const QStringList pages = out.split('\f', Qt::SkipEmptyParts);
    const int count = int(LayOutAll(report).size());
    QVERIFY(count > 1);
    QCOMPARE(pages.size(), count);
    QVERIFY(out.contains("LIST REPORT"));
    for (int i = 0; i < count; ++i)
        QVERIFY2(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(count)), qPrintable(pages[i]));
    // Each row's price in whole pounds with thousands separators.
    for (int i = 0; i < data.names.size(); ++i) {
        // Record numbers start at 1, the list of names at 0.
        data.table.SetRecNo(i + 1);
        const QString price = pound(data.table.FieldByName("Price").AsMoney());
        // With MultilineOption, ^ and $ match at each line, so name and price must stand on the
        // same line with the price at its end.
        const QRegularExpression line("^.*" + QRegularExpression::escape(data.names[i]) + ".*"
                                          + QRegularExpression::escape(price) + "\\s*$",
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(out).hasMatch(), qPrintable(data.names[i] + " " + price));
    }
    // Every amount ends where its column ends: right-aligned (word boxes in points).
    p.start(pdftotext, {"-bbox", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString boxes = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression word("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">(£[0-9,]+)</word>");
    QList<double> rightEdges;
    for (auto it = word.globalMatch(boxes); it.hasNext();)
        rightEdges.append(it.next().captured(1).toDouble());
    // 80 prices in the rows and one sum for each of the 4 areas (25, 25, 25 and 5 rows) make 84
    // amounts.
    QCOMPARE(rightEdges.size(), 80 + int(data.sums.size()));
    for (double x : rightEdges)
        QVERIFY2(std::abs(x - rightEdges.first()) < 1.0, qPrintable(QString::number(x)));
    for (auto it = data.sums.cbegin(); it != data.sums.cend(); ++it)
        QVERIFY2(out.contains(QRegularExpression("Total\\s+" + it.key() + "\\s+" + QRegularExpression::escape(pound(*it)))),
                 qPrintable(it.key()));
}

void TstReport::printer()
{
    QTemporaryDir dir;
    Rows data;
    fill(data, 120, 0, 0);
    TReport report(listTemplate(false, 6));
    report.SetDataSet(&data.table);
    const int pages = int(LayOutAll(report).size());
    int after = 0;
    report.AfterPrint = [&](TReport&) { ++after; };
    // The print dialog goes through the dialog runner; cancelled, nothing prints.
    report.DeviceType = TDeviceType::Printer;
    {
        // The runner answers the dialog in place of a user. It lives only in this block, so it
        // covers this one Print() call.
        ScriptedDialogRunner runner;
        runner.expect([](QDialog& dlg) { dlg.reject(); });
        report.Print();
        QCOMPARE(runner.seen().size(), 1);
    }
    QCOMPARE(after, 0);
    // A printer that writes a file takes the same pages.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    // The printer is handed in ready set up, so the pages go straight to its file.
    QVERIFY(PrintReport(report, printer));
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {dir.filePath("printed.pdf"), "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(out.split('\f', Qt::SkipEmptyParts).size(), pages);
    // arg() replaces both %1 markers with the same number, so this looks for the footer of the
    // last page.
    QVERIFY(out.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    // A picture from a file, drawn in its place.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(dir.filePath("logo.png")));
    TReportComponent pic;
    pic.kind = ComponentKind::Picture;
    pic.name = "Logo";
    pic.text = dir.filePath("logo.png");
    pic.rect = {0, 0, 40, 10};
    // Changes the report's own template, so the next layout already includes the picture.
    report.Template().band("Title")->components.append(pic);
    const QList<TReportPage> laid = LayOutAll(report);
    // The laid-out item still carries the picture in its own 20 by 10 pixels, not resized to the
    // 40 by 10 mm of its place.
    const auto images = std::count_if(laid[0].items.begin(), laid[0].items.end(), [](const TDrawnItem& i) {
        return i.kind == TDrawnItem::Image && i.image.size() == QSize(20, 10);
    });
    QCOMPARE(images, 1);
}

void TstReport::gridPrintout()
{
    TGridPrintout p;
    p.title = "Properties";
    // Each column gives caption, width, alignment and footer text; each row below gives its cells
    // and then the group it belongs to.
    p.columns = {{"Address", 200, Qt::AlignLeft, "3 Properties"}, {"Town", 100, Qt::AlignLeft, {}},
                 {"Price", 80, Qt::AlignRight, "£1,150,000"}};
    p.rows = {{{"1 High Street", "Anytown", "£250,000"}, "Anytown"},
              {{"2 High Street", "Anytown", "£300,000"}, "Anytown"},
              {{"3 Low Road", "Otherton", "£600,000"}, "Otherton"}};
    // Matched to the rows by group name, with one text per column. Empty cells leave no gap in the
    // page text, so the first group's line reads "2 | £550,000".
    p.groupSummaries = {{"Anytown", {"2", "", "£550,000"}}, {"Otherton", {"1", "", "£600,000"}}};
    TGridReport grid(p);
    grid.Report().PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(9, 0));
    QCOMPARE(ReportText(grid.Report()).split('\n'),
             (QStringList{"Properties", "Address | Town | Price", "Anytown",
                          "1 High Street | Anytown | £250,000", "2 High Street | Anytown | £300,000",
                          "2 | £550,000", "Otherton", "3 Low Road | Otherton | £600,000", "1 | £600,000",
                          "3 Properties | £1,150,000", "01/07/2026 | Page 1 of 1"}));
    // Columns share the page in proportion; a long list runs on with its captions.
    p.groupSummaries.clear();
    for (auto& c : p.columns)
        c.footer.clear();
    p.rows.clear();
    for (int i = 0; i < 200; ++i)
        p.rows.append({{QStringLiteral("%1 Long Lane").arg(i), "Town", "£1"}, {}});
    TGridReport longer(p);
    const QList<TReportPage> pages = LayOutAll(longer.Report());
    QVERIFY(pages.size() > 2);
    for (const auto& page : pages)
        QVERIFY(PageText(page, int(pages.size())).contains("Address | Town | Price"));
    // Points into the items of the first page, so it holds only as long as pages does.
    const TDrawnItem* price = nullptr;
    for (const auto& item : pages[0].items)
        if (item.text == "Price")
            price = &item;
    QVERIFY(price);
    // The widths 200, 100 and 80 are shares and not millimetres: however they add up, the last
    // column ends at the right margin, 210 - 10 = 200.
    QCOMPARE(qRound(price->rect.right()), 200); // right margin at 10 mm of 210
}

void TstReport::printsGrid()
{
    TMemTable t;
    t.AddField("Address", ftString, 60);
    t.AddField("Town", ftString, 30);
    t.AddField("Price", ftMoney);
    t.AddField("Secret", ftString, 10);
    t.CreateDataSet();
    // The addresses are stored out of order (1, 3, 2), so the expected lines come out only if the
    // printout follows the grid's sorting.
    for (const auto& [address, town, pounds] : {std::tuple{"1 High Street", "Anytown", 250000},
                                                {"3 Low Road", "Otherton", 600000},
                                                {"2 High Street", "Anytown", 1300000}}) {
        t.Append();
        t.FieldByName("Address").SetAsString(address);
        t.FieldByName("Town").SetAsString(town);
        t.FieldByName("Price").SetAsMoney(Money::fromPounds(pounds));
        t.FieldByName("Secret").SetAsString("hidden");
        t.Post();
    }
    TGrid grid;
    auto price = TGridColumn::Field("Price", "Price", "Price");
    price.DisplayFormat = "£,0";
    price.Footer = TGridSummary{TAggregateKind::Sum, "£,0"};
    price.GroupSummary = TGridSummary{TAggregateKind::Sum, "£,0"};
    auto address = TGridColumn::Field("Address", "Address", "Address");
    address.Footer = TGridSummary{TAggregateKind::Count, "0 Properties"};
    auto secret = TGridColumn::Field("Secret", "Secret", "Secret");
    secret.Visible = false;
    // Five columns, of which three print: the colour strip and the hidden column are left out.
    grid.SetColumns({TGridColumn::Strip("Colour"), address, TGridColumn::Field("Town", "Town", "Town"), price, secret});
    grid.SetDataSet(&t);
    grid.resize(800, 400);
    grid.SortBy("Address");
    // Index 0 is the strip, so index 1 puts Town in front of Address and makes it the first
    // printed column.
    grid.MoveColumn("Town", 1);

    TGridPrintout flat = GridPrintout(grid, "Properties");
    QCOMPARE(flat.columns.size(), 3);
    QCOMPARE(flat.columns[0].caption, QStringLiteral("Town"));
    TGridReport flatReport(flat);
    flatReport.Report().PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(9, 0));
    QCOMPARE(ReportText(flatReport.Report()).split('\n'),
             (QStringList{"Properties", "Town | Address | Price", "Anytown | 1 High Street | £250,000",
                          "Anytown | 2 High Street | £1,300,000", "Otherton | 3 Low Road | £600,000",
                          "3 Properties | £2,150,000", "01/07/2026 | Page 1 of 1"}));

    // Grouped, to PDF: the groups with their sums, the footers, the title.
    grid.GroupBy("Town");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("grid.pdf");
    PrintGrid(grid, "Properties", TDeviceType::PDF, pdf);
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    QStringList words;
    // "-layout" pads the columns with blanks; simplified() cuts each run down to one, so the lines
    // can be compared as plain text.
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty())
            words.append(l.simplified());
    // The group sum is that of its own rows: £250,000 + £1,300,000 = £1,550,000 for Anytown. Only
    // the first eight lines are compared, as no fixed print date is set here.
    QCOMPARE(words.mid(0, 8), (QStringList{"Properties", "Town Address Price", "Town: Anytown (£1,550,000)",
                                           "Anytown 1 High Street £250,000", "Anytown 2 High Street £1,300,000",
                                           "Town: Otherton (£600,000)", "Otherton 3 Low Road £600,000",
                                           "3 Properties £2,150,000"}));
    QVERIFY(!words.join(' ').contains("hidden"));
}

// Needs the full application object, since the tests create widgets: a dialog, the viewer and the
// grid.
QTEST_MAIN(TstReport)
#include "tst_report.moc"
