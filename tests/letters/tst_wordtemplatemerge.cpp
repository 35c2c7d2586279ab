/*
 * Merges a Word template with made-up property values and checks the page count, the number of
 * layout passes and the text that comes out. The data-driven test counts pages with a plain rule,
 * tenBlocksAPage(), and so needs no office suite. The other tests first call HLM_REQUIRE_OFFICE()
 * and work on real conversions, whose PDFs are read back with pdfinfo and pdftotext. A merge takes
 * the template bytes, the callbacks from values() and a page counter, and withPages() sets the
 * page properties beforehand where a test depends on them.
 */
#include "shell/common/InstalledSoftware.h"
#include "platform/system/OfficeConverter.h"
#include "platform/office/OoxmlParts.h"
#include "letters/WordTemplate.h"
#include "letters/WordTemplateMerge.h"
#include "platform/office/XmlTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "TestHelpers.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::letters;

namespace {

// The folder passed in is not used: the template comes from the Python script in the fixtures
// folder.
QByteArray fixture(const QTemporaryDir&)
{
    return test::DocxFixture(QStringLiteral(HLM_TEST_FIXTURES "/docx_fixture.py"));
}

// The template with its page properties set as given (a count below 0: none).
QByteArray withPages(const QByteArray& docx, int pagesCount, bool fixed)
{
    std::optional<OoxmlPackage> p = OoxmlPackage::fromBytes(docx);
    // Both properties are removed before either is set, so what the template already carries
    // cannot reach a test. A count of 0 is still written as a real property; only a negative one
    // leaves it out.
    ooxml::removeCustomProperty(*p, QStringLiteral("PagesCount"));
    ooxml::removeCustomProperty(*p, QStringLiteral("IsFixed"));
    if (pagesCount >= 0)
        ooxml::setCustomNumberProperty(*p, QStringLiteral("PagesCount"), pagesCount);
    if (fixed)
        ooxml::setCustomNumberProperty(*p, QStringLiteral("IsFixed"), 1);
    return p->toBytes();
}

TTemplateValues values(int roomLines)
{
    TTemplateValues v;
    // The table name is ignored: AskPrice gives the price, and whatever else is asked for gives
    // the town.
    v.fieldValue = [](const QString&, const QString& column) {
        return column == QLatin1String("AskPrice") ? QStringLiteral("\u00A3250,000") : QStringLiteral("Hollowmere");
    };
    v.picture = [](const QString&) { return QByteArray(); };
    // No value and an empty list differ here: another column returns nullopt, while roomdesc with
    // roomLines 0 returns a list that is present but has no lines.
    v.richText = [roomLines](const QString& column) -> std::optional<QStringList> {
        if (column != QLatin1String("roomdesc"))
            return std::nullopt;
        QStringList lines;
        for (int i = 1; i <= roomLines; ++i)
            lines << QStringLiteral("Room %1 of the house, with its measurements and a view of the garden.").arg(i);
        return lines;
    };
    return v;
}

// Returns the path of the PDF, or an empty string when the input cannot be written or the
// conversion fails. The conversion's error text is dropped.
QString pdfOf(const QTemporaryDir& dir, const QByteArray& docx, const QString& name)
{
    const QString in = dir.filePath(name + QStringLiteral(".docx"));
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(docx);
    // Closing flushes the bytes to disk before another process opens the file.
    f.close();
    QString error;
    return ConvertWithOffice(LibreOfficeProgram(), in, pdf, OfficeConversionTimeoutMs, &error) ? pdf : QString();
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // "Pages:" has six characters, so mid(6) leaves the blanks and the number: "Pages:   3" gives
    // 3. Without such a line the result is -1, which equals no expected count.
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A layout by rule, so the fitting logic is tested without the office suite:
// ten blocks a page.
std::optional<int> tenBlocksAPage(const QByteArray& docx)
{
    std::optional<OoxmlPackage> p = OoxmlPackage::fromBytes(docx);
    std::optional<XmlTree> doc = ooxml::readPart(*p, QStringLiteral("word/document.xml"));
    // Only direct children of the body count, so a table is one block however many rows it has. A
    // block with a page break before it counts as ten and so moves the total on by one page. 9
    // blocks give 9 / 10 + 1 = 1 page, and 10 give 2.
    int blocks = 0;
    for (auto& c : doc->root().children.front()->child(QStringLiteral("w:body"))->children)
        if (c->is(QStringLiteral("w:p")) || c->is(QStringLiteral("w:tbl")))
            blocks += c->descendants(QStringLiteral("w:pageBreakBefore")).isEmpty() ? 1 : 10;
    return blocks / 10 + 1;
}

} // namespace

// The class holds no data, so its tests can run alone or in another order.
class TstWordTemplateMerge : public QObject {
    Q_OBJECT

private slots:
    void fittingByRule_data();
    void fittingByRule();
    void paddedToThePageCount();
    void fixedTemplateCutBack();
    void libreOfficeKeepsThePlaceholders();
    void rtfTemplateConverted();
};

void TstWordTemplateMerge::fittingByRule_data()
{
    QTest::addColumn<int>("pagesCount"); // -1: none
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<int>("roomLines");
    QTest::addColumn<int>("pages");
    // An upper bound on the layout passes, not the exact number.
    QTest::addColumn<int>("maxLayouts");
    QTest::newRow("padded") << 3 << false << 0 << 3 << 3;
    QTest::newRow("padded from a longer text") << 9 << false << 60 << 9 << 3;
    // 7 pages by the rule means 60 to 69 blocks: the 60 room lines plus the template's own.
    QTest::newRow("long text kept without IsFixed") << 1 << false << 60 << 7 << 1;
    QTest::newRow("long text cut with IsFixed") << 2 << true << 60 << 2 << 13;
    // The bound is the same 13 as for 60 lines, so the search for the cut may not grow in step
    // with the length of the text.
    QTest::newRow("very long text cut in at most twelve tries") << 1 << true << 5000 << 1 << 13;
    QTest::newRow("no count: the template's own") << -1 << false << 0 << 1 << 2;
    // Expects 0 pages and 0 layouts: the page counter is not to be used at all, even with IsFixed
    // set.
    QTest::newRow("count 0 ignored") << 0 << true << 60 << 0 << 0;
}

void TstWordTemplateMerge::fittingByRule()
{
    QFETCH(int, pagesCount);
    QFETCH(bool, fixed);
    QFETCH(int, roomLines);
    QFETCH(int, pages);
    QFETCH(int, maxLayouts);
    QTemporaryDir dir;
    const TTemplateMergeResult r = MergeTemplate(withPages(fixture(dir), pagesCount, fixed), values(roomLines), tenBlocksAPage);
    QVERIFY2(!r.docx.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.pages, pages);
    QVERIFY2(r.layouts <= maxLayouts, qPrintable(QString::number(r.layouts)));
    std::optional<OoxmlPackage> p = OoxmlPackage::fromBytes(r.docx);
    // PagesCount is for the merge alone and must not remain in the merged document.
    QVERIFY(!ooxml::customProperty(*p, QStringLiteral("PagesCount")));
    // Counts the result afresh instead of relying on r.pages. The row that expects 0 pages was
    // never laid out and has nothing to compare.
    if (pages > 0)
        QCOMPARE(tenBlocksAPage(r.docx).value_or(-1), pages);
}

void TstWordTemplateMerge::paddedToThePageCount()
{
    HLM_REQUIRE_OFFICE();
    QTemporaryDir dir;
    const TTemplateMergeResult r = MergeTemplate(withPages(fixture(dir), 3, false), values(2), OfficePageCounter());
    QVERIFY2(!r.docx.isEmpty(), qPrintable(r.error));
    const QString pdf = pdfOf(dir, r.docx, QStringLiteral("padded"));
    QCOMPARE(r.pages, 3);
    // The merge's own count and that of the finished PDF have to agree.
    QCOMPARE(pdfPages(pdf), 3);
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Price: \u00A3250,000 only")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Room 2 of the house")));
    QVERIFY(!text.contains(QStringLiteral("PRICE ASKING")));
}

void TstWordTemplateMerge::fixedTemplateCutBack()
{
    HLM_REQUIRE_OFFICE();
    QTemporaryDir dir;
    const TTemplateMergeResult r = MergeTemplate(withPages(fixture(dir), 1, true), values(200), OfficePageCounter());
    QVERIFY2(!r.docx.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.pages, 1);
    QVERIFY(r.layouts <= 14);
    QCOMPARE(pdfPages(pdfOf(dir, r.docx, QStringLiteral("fixed"))), 1);
}

// Saves the template from docx to docx through LibreOffice, then looks for the placeholder names
// in the saved copy and merges that copy. This covers templates that were edited in LibreOffice.
void TstWordTemplateMerge::libreOfficeKeepsThePlaceholders()
{
    HLM_REQUIRE_OFFICE();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.docx"));
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(fixture(dir));
    f.close();
    const QString saved = dir.filePath(QStringLiteral("saved.docx"));
    QString error;
    QVERIFY2(ConvertWithOfficeTo(LibreOfficeProgram(), source, saved, QStringLiteral("docx"), OfficeConversionTimeoutMs, &error),
             qPrintable(error));
    QFile in(saved);
    QVERIFY(in.open(QIODevice::ReadOnly));
    std::optional<WordTemplate> t = WordTemplate::fromBytes(in.readAll(), &error);
    QVERIFY2(t, qPrintable(error));
    QStringList names;
    for (const TTemplatePlaceholder& p : t->placeholders())
        names << p.name;
    for (const QString& expected : {QStringLiteral("Houses.AskPrice"), QStringLiteral("Houses.Town"),
                                    QStringLiteral("Image 3"), QStringLiteral("MainImage"), QStringLiteral("Floorplan 1")})
        QVERIFY2(names.contains(expected), qPrintable(names.join('|')));
    QVERIFY(!names.contains(QStringLiteral("Image12")));
    const TTemplateMergeResult r = MergeTemplate(t->toBytes(), values(1), OfficePageCounter());
    const QString text = run(QStringLiteral("pdftotext"), {pdfOf(dir, r.docx, QStringLiteral("merged")), QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("\u00A3250,000")), qPrintable(text));
}

void TstWordTemplateMerge::rtfTemplateConverted()
{
    HLM_REQUIRE_OFFICE();
    QString error;
    const QByteArray docx = TemplateAsDocx("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Particulars of the property.\\par}", 0, &error);
    QVERIFY2(!docx.isEmpty(), qPrintable(error));
    QVERIFY(WordTemplate::fromBytes(docx, &error));
    // With 2 as its second argument the bytes come back as they are. The text given is no real
    // docx, so this path cannot have parsed it.
    QCOMPARE(TemplateAsDocx("already docx", 2, &error), QByteArray("already docx"));
}

QTEST_MAIN(TstWordTemplateMerge)
#include "tst_wordtemplatemerge.moc"
