/*
 * Exercises letters through their life: HTML loaded and saved, merge fields filled and refilled,
 * copies stripped for storage, PDF and printed output, and RTF opened with and without an office
 * program. Results are mostly judged by reading them back, through Qt's text engine for HTML and
 * through pdftotext for PDF, rather than by comparing raw markup. Each test builds its own letter,
 * so they do not depend on one another's order. The last one changes PATH for the whole process
 * and has to put it back.
 */
#include "DocConvert.h"
#include "LetterDocument.h"
#include "LetterLayout.h"
#include "LetterMerge.h"
#include "LetterOpen.h"
#include "PrinterRunner.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "TestHelpers.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

using namespace hlm;
using namespace hlm::letters;

namespace {

// Gives the exact text a JPEG has inside letter HTML, so tests can search for one particular
// picture or ask a document for it as a resource.
QString dataUrl(const QByteArray& bytes)
{
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Names with characters that mean something in HTML or in URLs: ampersand, slash, colon, percent
// and spaces. roundTrip() expects them back in this order.
const QStringList OddNames = {"Vendor Name - Full", "Tom & Jerry", "Folder/Name", "Time: Now", "50% Off"};

// What a reader finds in a piece of HTML. A link whose text is split over several formats is
// listed once for each fragment, so ask whether an address is present instead of counting anchors.
struct Seen {
    QStringList anchors;
    int images = 0;
    int tables = 0;
    QString text;
};

// Reads stored HTML back through the text engine, as a viewer would.
Seen parse(const QString& html)
{
    QTextDocument doc;
    SetDocumentHtml(doc, html);
    Seen seen;
    seen.text = doc.toPlainText();
    // Walking the document's blocks also visits those inside table cells, so links and pictures
    // there are counted too.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor() && !f.anchorHref().isEmpty())
                seen.anchors.append(f.anchorHref());
            if (f.isImageFormat())
                ++seen.images;
        }
        // Counts a table only at the block that opens its first cell; the other blocks of a 2 by 2
        // table add nothing.
        if (QTextCursor(b).currentTable() && QTextCursor(b).currentTable()->cellAt(0, 0).firstPosition() == b.position())
            ++seen.tables;
    }
    return seen;
}

// Takes the whole argument list so that callers can ask for plain text or for word boxes. Failure
// gives an empty string, which the callers' searches for expected text then reject.
QString pdfTool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestLetterDocument : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void damagedPageSettingKeepsDefault();
    void mergeForAnotherRecipient();
    void linksOnlyToWebAddresses_data();
    void linksOnlyToWebAddresses();
    void emptyValuesKeepTheirField();
    void storedForms();
    void twoPagePDF();
    void printGoesThroughTheRunner();
    void rtfOpensThroughOffice();
    void rtfWithoutOfficeIsReadOnly();
};

void TestLetterDocument::roundTrip()
{
    // Built by appending, so arg() does not run over the merge fields, where a percent sign
    // followed by digits would be taken for a place marker.
    QString body = QStringLiteral("<p>Dear ");
    for (const QString& name : OddNames)
        body += MergeFieldHtml(name) + QStringLiteral(" ");
    body += QStringLiteral("</p><table border=\"1\"><tr><td>Date</td><td>Event</td></tr><tr><td>01/02/2026</td><td>Viewing</td></tr></table>");
    body += QStringLiteral("<p><img src=\"%1\" width=\"40\" height=\"30\" /></p>").arg(dataUrl(test::Jpeg(Qt::red)));
    LetterDocument letter = LetterDocument::fromHtml(body);
    // Page measures are in twentieths of a point: 2880 / 20 = 144 points, or 2 inches.
    letter.page.marginLeft = 2880;
    letter.footerHtml = QStringLiteral("<p align=\"center\">Page %1 of %2</p>").arg(PageNumberHtml(), PageCountHtml());
    // The ampersand and the quotes must survive being stored beside the body; the header is
    // compared character for character below.
    letter.headerHtml = QStringLiteral("<p>Hollowmere &amp; Co \"Estate\" Agents</p>");

    const QString saved = letter.toHtml();
    const LetterDocument loaded = LetterDocument::fromHtml(saved);
    // Saving a loaded letter must give the same text again, otherwise a letter would change each
    // time it is opened and saved.
    QCOMPARE(loaded.toHtml(), saved);
    QCOMPARE(loaded.mergeFieldNames(), OddNames);
    // Only the left margin was set. The page size and the three 1440 margins (72 points, 1 inch)
    // are the defaults a letter without page settings gets.
    QCOMPARE(loaded.page, (LetterPageSetup{11906, 16838, 2880, 1440, 1440, 1440}));
    QCOMPARE(loaded.footerHtml, letter.footerHtml);
    QCOMPARE(loaded.headerHtml, letter.headerHtml);
    const Seen seen = parse(loaded.body().toHtml());
    QCOMPARE(seen.images, 1);
    QCOMPARE(seen.tables, 1);
    QVERIFY(seen.text.contains(QStringLiteral("Viewing")));
    // A picture that came back shows: its data is there to draw.
    QVERIFY(!loaded.body().resource(QTextDocument::ImageResource, QUrl(dataUrl(test::Jpeg(Qt::red)))).isNull());
}

void TestLetterDocument::damagedPageSettingKeepsDefault()
{
    const LetterDocument letter = LetterDocument::fromHtml(
        QStringLiteral("<html><head><meta name=\"hlm-page\" content=\"100,abc\" /></head><body><p>Hi</p></body></html>"));
    // The setting has too few values and one is not a number. The whole of it is dropped: the
    // valid 100 is not used either.
    QCOMPARE(letter.page, LetterPageSetup());
    QCOMPARE(letter.body().toPlainText(), QStringLiteral("Hi"));
}

// Merges one letter for Alice, edits it by hand, then merges the same document for Bob. The second
// merge must find the fields again although they are already filled, replace what Alice's values
// left, and spare the typed text.
void TestLetterDocument::mergeForAnotherRecipient()
{
    // One field for each sort of value: text, table, picture, link and HTML fragment. Passing the
    // five strings in a single arg() call fills the markers in one pass, so a percent sequence
    // inside an inserted field is not replaced by a later one.
    LetterDocument letter = LetterDocument::fromHtml(
        QStringLiteral("<p>Dear %1,</p><p>Viewings: %2</p><p>%3</p><p>See %4 and %5.</p><p>Yours</p>")
            .arg(MergeFieldHtml("Applicant Name - Full"), MergeFieldHtml("Applicant - Properties Viewed"),
                 MergeFieldHtml("User - Signature"), MergeFieldHtml("Property - Brochure Hyperlink"),
                 MergeFieldHtml("Todays Date In Full")));
    // Returns the lookup that MergeLetter() calls with a field name. It captures by value because
    // the parameters are gone by the time the lookup runs.
    auto valuesFor = [](const QString& who, const QColor& colour) {
        return [who, colour](const QString& name) -> MergeValue {
            if (name == QLatin1String("Applicant Name - Full"))
                return MergeValue::plain(who + QStringLiteral("\nSecond line"));
            // Column widths adding up to 100, then the headings, then the rows.
            if (name == QLatin1String("Applicant - Properties Viewed"))
                return MergeValue::ofTable({{15, 10, 75}, {"Date", "Time", "Property"},
                                            {{"01/03/2026", "10:00", who + " House"}, {"02/03/2026", "11:00", who + " Cottage"}}});
            if (name == QLatin1String("User - Signature"))
                return MergeValue::picture(test::Jpeg(colour), QStringLiteral("SignatureBlock"));
            if (name == QLatin1String("Property - Brochure Hyperlink"))
                return MergeValue::link(who + QStringLiteral(" brochure"), QStringLiteral("https://example.org/") + who);
            // Reached by the date field, the one name not handled above. The value carries markup,
            // so it is passed as a fragment rather than as plain text.
            return MergeValue::fragment(QStringLiteral("1<sup>st</sup> March 2026 for ") + who);
        };
    };
    QTextDocument& doc = letter.body();
    QCOMPARE(MergeLetter(doc, valuesFor("Alice", Qt::red)), 5);
    QVERIFY(doc.toPlainText().contains(QStringLiteral("Alice House")));
    QVERIFY(doc.toPlainText().contains(QStringLiteral("Alice\nSecond line")));

    // The user types into the merged letter before merging it for another recipient.
    QTextCursor c(&doc);
    // Typing at both ends puts text outside the fields, after "Yours" and before "Dear".
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" P.S. typed by hand"));
    c.movePosition(QTextCursor::Start);
    c.insertText(QStringLiteral("Ref 12 "));

    // Five again: filling a field does not use it up.
    QCOMPARE(MergeLetter(doc, valuesFor("Bob", Qt::blue)), 5);
    const QString text = doc.toPlainText();
    QVERIFY2(!text.contains(QStringLiteral("Alice")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Bob House")));
    QVERIFY(text.contains(QStringLiteral("Bob brochure")));
    QVERIFY(text.contains(QStringLiteral("March 2026 for Bob")));
    QVERIFY(text.contains(QStringLiteral("P.S. typed by hand")));
    QVERIFY(text.startsWith(QStringLiteral("Ref 12 Dear Bob")));
    // One table and one picture show that Bob's replaced Alice's instead of landing beside them.
    const Seen seen = parse(doc.toHtml());
    QCOMPARE(seen.tables, 1);
    QCOMPARE(seen.images, 1);
    QVERIFY(seen.anchors.contains(QStringLiteral("https://example.org/Bob")));
    QVERIFY(!seen.anchors.contains(QStringLiteral("https://example.org/Alice")));
    // Both signatures are pictures, so only the embedded data can tell whose is in the letter.
    QVERIFY(doc.toHtml().contains(dataUrl(test::Jpeg(Qt::blue))));
    QVERIFY(!doc.toHtml().contains(dataUrl(test::Jpeg(Qt::red))));
    // With HLM_SHOT_DIR set, the merged letter is also kept as a PDF for looking at.
    const QString shots = qEnvironmentVariable("HLM_SHOT_DIR");
    if (!shots.isEmpty())
        QVERIFY(WriteLetterPDF(letter, shots + QStringLiteral("/merged-letter.pdf"), nullptr));
    // Merging the same way again changes nothing more: no paragraphs pile up.
    const int blocks = doc.blockCount();
    // The values include a line break and a table, which could each leave an extra paragraph
    // behind on a repeated merge.
    MergeLetter(doc, valuesFor("Bob", Qt::blue));
    QCOMPARE(doc.blockCount(), blocks);
}

void TestLetterDocument::linksOnlyToWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("linked");
    QTest::newRow("https") << "https://example.org/a" << true;
    // The scheme is accepted whatever its case, and the address is expected back as written.
    QTest::newRow("http") << "HTTP://example.org/a" << true;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("mail") << "mailto:a@example.org" << false;
    // A web scheme alone is not enough; without a host there is nothing to link to.
    QTest::newRow("no host") << "http://" << false;
}

void TestLetterDocument::linksOnlyToWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, linked);
    QTextDocument doc;
    SetDocumentHtml(doc, QStringLiteral("<p>%1</p>").arg(MergeFieldHtml("Link")));
    MergeLetter(doc, [&](const QString&) { return MergeValue::link(QStringLiteral("Brochure"), address); });
    // A refused address loses only the link. The reader still sees the text in every case.
    QCOMPARE(doc.toPlainText(), QStringLiteral("Brochure"));
    QCOMPARE(parse(doc.toHtml()).anchors.contains(address), linked);
}

// An empty value must leave the field in place though nothing of it shows, so that a later merge
// can fill it: A and B with nothing between them become AHollowmereB.
void TestLetterDocument::emptyValuesKeepTheirField()
{
    QTextDocument doc;
    SetDocumentHtml(doc, QStringLiteral("<p>A%1B</p>").arg(MergeFieldHtml("Town")));
    MergeLetter(doc, [](const QString&) { return MergeValue::plain(QString()); });
    // U+200B is the zero-width space. It would be invisible in a stored letter, so it is looked
    // for by code.
    QCOMPARE(LetterWithoutMergeFields(doc.toHtml()).contains(QChar(0x200B)), false);
    MergeLetter(doc, [](const QString&) { return MergeValue::plain(QStringLiteral("Hollowmere")); });
    QCOMPARE(doc.toPlainText(), QStringLiteral("AHollowmereB"));
    // An empty table is no table.
    MergeLetter(doc, [](const QString&) { return MergeValue::ofTable({{15, 85}, {}, {}}); });
    QCOMPARE(parse(doc.toHtml()).tables, 0);
}

// Checks the two reduced copies made from a merged letter: one without merge fields, and one
// without pictures as well.
void TestLetterDocument::storedForms()
{
    QTextDocument doc;
    SetDocumentHtml(doc, QStringLiteral("<p>%1 %2 %3</p>").arg(MergeFieldHtml("Name"), MergeFieldHtml("User - Signature"),
                                                            MergeFieldHtml("Unmerged & Odd")));
    MergeLetter(doc, [](const QString& name) {
        if (name == QLatin1String("User - Signature"))
            return MergeValue::picture(test::Jpeg(Qt::green), QStringLiteral("SignatureBlock"));
        // Characters that are markup in HTML; as a plain value they must come back as text and not
        // as a tag.
        if (name == QLatin1String("Name"))
            return MergeValue::plain(QStringLiteral("Ann <Smith> & Co"));
        // Used for "Unmerged & Odd", which despite its name does get a value, a link.
        return MergeValue::link(QStringLiteral("site"), QStringLiteral("https://example.org"));
    });
    const QString html = doc.toHtml();
    const Seen flat = parse(LetterWithoutMergeFields(html));
    // Searches the raw markup, while the loop below repeats the check on the anchors the text
    // engine sees. The real link must remain.
    QVERIFY(!LetterWithoutMergeFields(html).contains(QStringLiteral("mergefield:")));
    for (const QString& a : flat.anchors)
        QVERIFY2(!a.startsWith(QStringLiteral("mergefield:")), qPrintable(a));
    QCOMPARE(flat.images, 1);
    QVERIFY(flat.text.contains(QStringLiteral("Ann <Smith> & Co")));
    QVERIFY(flat.anchors.contains(QStringLiteral("https://example.org")));
    // Starts from the HTML that still holds its fields, so this function has to remove those on
    // its own.
    const QString noImages = LetterWithoutImages(html);
    const Seen bare = parse(noImages);
    QCOMPARE(bare.images, 0);
    QVERIFY(!noImages.contains(QStringLiteral("<img")));
    QVERIFY(!noImages.contains(QStringLiteral("mergefield:")));
    QVERIFY(bare.text.contains(QStringLiteral("Ann <Smith> & Co")));
}

void TestLetterDocument::twoPagePDF()
{
    QTemporaryDir dir;
    QString body;
    for (int i = 1; i <= 70; ++i)
        body += QStringLiteral("<p>Paragraph %1 of the letter.</p>").arg(i);
    LetterDocument letter = LetterDocument::fromHtml(body);
    letter.page.marginLeft = 2880;
    letter.footerHtml = QStringLiteral("<p align=\"center\">Page %1 of %2</p>").arg(PageNumberHtml(), PageCountHtml());
    // The count worked out without writing a PDF has to agree with the "of 2" printed in the
    // footers below.
    QCOMPARE(LetterPageCount(letter), 2);
    const QString pdf = dir.filePath(QStringLiteral("letter.pdf"));
    QString error;
    QVERIFY2(WriteLetterPDF(letter, pdf, &error), qPrintable(error));

    const QString text = pdfTool({pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("Page 1 of 2")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Page 2 of 2")));
    QVERIFY(text.contains(QStringLiteral("Paragraph 70")));

    // Every word lies inside the margins: 2 inches on the left, 1 inch at the
    // top and right; only the footer stands in the bottom margin.
    const QString bbox = pdfTool({QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Captures left, top, right, bottom and the word itself. The boxes are in points, measured
    // from the top left corner of the page.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Starting values lie beyond any real position, so the first word found replaces them.
    double minX = 1e9, maxX = 0, minY = 1e9, maxBodyY = 0;
    int words = 0;
    auto it = word.globalMatch(bbox);
    while (it.hasNext()) {
        const auto m = it.next();
        ++words;
        minX = std::min(minX, m.captured(1).toDouble());
        maxX = std::max(maxX, m.captured(3).toDouble());
        minY = std::min(minY, m.captured(2).toDouble());
        // Leaves the footer's words out of the lowest body position. A "1", "2" or "of" in a
        // paragraph is skipped as well, but "Paragraph" and "letter." on the same line still
        // count.
        if (!m.captured(5).startsWith(QLatin1String("Page")) && m.captured(5) != QLatin1String("of")
            && m.captured(5) != QLatin1String("1") && m.captured(5) != QLatin1String("2"))
            maxBodyY = std::max(maxBodyY, m.captured(4).toDouble());
    }
    // With no match, maxX and maxBodyY would stay 0 and pass their limits. 70 paragraphs of five
    // words give 350, well above the bound.
    QVERIFY(words > 100);
    // Twentieths of a point to points: 595.3 wide and 841.9 high.
    const double pageWidth = 11906 / 20.0, pageHeight = 16838 / 20.0;
    // The left margin is 2880 / 20 = 144. Half a point allows for rounding, and the upper bound
    // shows that text really starts at the margin.
    QVERIFY2(minX >= 144 - 0.5 && minX < 150, qPrintable(QString::number(minX)));
    QVERIFY(maxX <= pageWidth - 72 + 0.5);
    QVERIFY2(minY >= 72 - 0.5 && minY < 90, qPrintable(QString::number(minY)));
    // 841.9 - 72 + 0.5 = 770.4 is the lowest a body word may reach.
    QVERIFY(maxBodyY <= pageHeight - 72 + 0.5);
}

void TestLetterDocument::printGoesThroughTheRunner()
{
    QTemporaryDir dir;
    // PrintLetter() is not given the runner; creating one is enough for it to be used, so it has
    // to exist before the call and outlive it.
    PdfPrinterRunner printer(dir.filePath(QStringLiteral("printed.pdf")));
    const LetterDocument letter = LetterDocument::fromHtml(QStringLiteral("<p>Printed letter</p>"));
    QString error;
    QVERIFY2(PrintLetter(letter, nullptr, &error), qPrintable(error));
    QVERIFY(pdfTool({dir.filePath(QStringLiteral("printed.pdf")), QStringLiteral("-")}).contains(QStringLiteral("Printed letter")));
    // A declined print returns false with no message, which lets a caller tell it from a failure.
    printer.setAccept(false);
    QVERIFY(!PrintLetter(letter, nullptr, &error));
    QVERIFY(error.isEmpty());
    // A printer that cannot be written to is a failure with its reason.
    PdfPrinterRunner broken(QStringLiteral("/nonexistent-folder/printed.pdf"));
    // The declining runner still exists, but the one created last is in use: this call fails with
    // a message instead of quietly.
    QVERIFY(!PrintLetter(letter, nullptr, &error));
    QVERIFY(error.contains(QStringLiteral("could not be printed")));
}

namespace {
// In RTF, \'a3 is one byte given by exactly two hex digits, the pound sign, so the digits after it
// belong to the amount: £250,000. The space after \par ends the control word and is not text.
const QByteArray Rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Dear Mr Smith,\\par "
                       "Your offer of \\'a3250,000 is accepted.\\par}";
}

void TestLetterDocument::rtfOpensThroughOffice()
{
    // Either program name will do. Where office is required its absence fails the test; elsewhere
    // the test is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        && QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()) {
        if (test::OfficeRequired())
            QFAIL("LibreOffice is needed for this test");
        QSKIP("LibreOffice is not installed");
    }
    const QByteArray stored = Rtf;
    const OpenedLetter opened = OpenStoredLetter(stored);
    QVERIFY(opened.fromRTF);
    // The message is printed on failure, since it tells why the letter came back read-only.
    QVERIFY2(!opened.readOnly, qPrintable(opened.message));
    const QString text = opened.letter.body().toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Dear Mr Smith")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("\u00A3250,000")));
    QCOMPARE(stored, Rtf);
}

// Hides the office programs by pointing PATH at an empty folder. The letter must still open with
// readable text, but read-only and with a message saying why.
void TestLetterDocument::rtfWithoutOfficeIsReadOnly()
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toLocal8Bit());
    const OpenedLetter opened = OpenStoredLetter(Rtf);
    // Restored before the checks: a failing QVERIFY leaves the function at once, and later code
    // would otherwise run with the empty PATH.
    qputenv("PATH", path);
    QVERIFY(opened.fromRTF);
    QVERIFY(opened.readOnly);
    QCOMPARE(opened.message, OfficeMissingText());
    // The closing \par adds no empty paragraph, so two paragraphs give a single line break.
    QCOMPARE(opened.letter.body().toPlainText(), QStringLiteral("Dear Mr Smith,\nYour offer of \u00A3250,000 is accepted."));
    // Letters kept as HTML open as they are, editable.
    const OpenedLetter html = OpenStoredLetter(QByteArray("<p>Hello</p>"));
    QVERIFY(!html.fromRTF);
    QVERIFY(!html.readOnly);
}

QTEST_MAIN(TestLetterDocument)
#include "tst_letterdocument.moc"
