/*
 * Checks a small HTML renderer from parsing to painting: text becomes a tree of nodes, the tree is
 * laid out as styled runs on a canvas, and the runs are drawn or searched for links. Expected
 * positions are computed from the font metrics of the same image the layout uses, so they do not
 * depend on a fixed pixel size. Pictures reach the renderer through a callback, and the last test
 * checks the folder lookup that can serve it. Where a test has a data function, Qt Test runs it
 * once for each row.
 */
#include "platform/widgets/RealTimeMarquee.h"
#include "platform/text/SimpleHTML.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

// The tree as text: a node is its tag, then its own text in quotes or its
// children in brackets.
QString dump(const TSimpleHTML& node)
{
    // The root has an empty tag name, so a document of plain text dumps as the quoted text alone.
    QString out = node.TagName();
    if (node.HasChildren()) {
        QStringList parts;
        for (int i = 0; i < node.ChildCount(); ++i)
            parts << dump(*node.Children(i));
        out += QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
    } else {
        out += QLatin1Char('\'') + node.Text() + QLatin1Char('\'');
    }
    return out;
}

// The point sizes expected by the layout rows start from these 10 points, for example 12 for
// size=+2.
QFont tenPoint()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    return font;
}

// A white 400 by 40 image with an HtmlCanvas aimed at it. The canvas holds a pointer to the image
// beside it, so a copied Canvas would still point at the image of the first one.
struct Canvas {
    QImage image{400, 40, QImage::Format_RGB32};
    HtmlCanvas canvas;
    Canvas()
    {
        image.fill(Qt::white);
        canvas.device = &image;
        canvas.state.font = tenPoint();
    }
};

// Measures against the given device because the pixel width of a point-sized font depends on the
// device's resolution. Without it the expected widths could differ from those of the layout.
int advance(const QFont& font, const QString& text, QPaintDevice* device)
{
    return QFontMetrics(font, device).horizontalAdvance(text);
}

QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestSimpleHtml : public QObject {
    Q_OBJECT
private slots:
    void parsesIntoTree_data();
    void parsesIntoTree();
    void decodesColours_data();
    void decodesColours();
    void laysOutRuns_data();
    void laysOutRuns();
    void picturesTakeTheirSpacing();
    void linksOnlyForWebAddresses();
    void malformedInputNeverCrashes_data();
    void malformedInputNeverCrashes();
    void picturesOnlyFromTheFolder();
};

void TestSimpleHtml::parsesIntoTree_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("tree");
    QTest::newRow("plain text is the root's own") << "Just text" << "'Just text'";
    // Text next to an element is wrapped in SPAN nodes, while an element that holds nothing but
    // text keeps it as its own. That is why B has a quoted text and no child.
    QTest::newRow("bold between plain runs") << "a <b>bold</b> c" << "[SPAN'a ' B'bold' SPAN' c']";
    QTest::newRow("amp decodes") << "Bed &amp; Breakfast" << "'Bed & Breakfast'";
    QTest::newRow("unknown reference disappears") << "a &bogus; b" << "'a  b'";
    QTest::newRow("ampersand without semicolon stays") << "Smith & Sons" << "'Smith & Sons'";
    QTest::newRow("numeric reference") << "&#163;250,000" << QString::fromUtf8("'\u00A3250,000'");
    // Hexadecimal references may start with a dollar sign or with 0x: $A3 is 163, the pound sign,
    // and 0x41 is 65, the letter A.
    QTest::newRow("hexadecimal reference") << "&#$A3;1 &#0x41;" << QString::fromUtf8("'\u00A31 A'");
    // AMP in capitals is not a known name, so it disappears like any unknown reference, while
    // Dagger and dagger give two different characters.
    QTest::newRow("case matters in names") << "&Dagger;&dagger;&AMP;" << QString::fromUtf8("'\u2021\u2020'");
    QTest::newRow("element never closed is dropped") << "kept <b>never closed" << "[SPAN'kept ']";
    // Everything from the lone < onwards is lost, including the well-formed element after it.
    QTest::newRow("lone < ends the parse") << "a < b <i>c</i>" << "[SPAN'a ']";
    // The closing tag without an opening one starts an element B. Nothing closes that element, so
    // it is dropped together with the text behind it.
    QTest::newRow("closing tag opens an element") << "a </b> lost" << "[SPAN'a ']";
    QTest::newRow("closing tag opens, later closing closes") << "a </b>in</b> d" << "[SPAN'a ' B'in' SPAN' d']";
    // Tag names match in any case and nesting is counted: the first closing tag ends the inner B,
    // the second the outer one. Ending the outer element at the first would leave z outside it.
    QTest::newRow("nested same name closes at the second") << "<b>x<B>y</b>z</b>!"
                                                            << "[B[SPAN'x' B'y' SPAN'z'] SPAN'!']";
    QTest::newRow("other tags belong to the content") << "<font color=red>a<i>b</i></font>"
                                                      << "[FONT[SPAN'a' I'b']]";
    QTest::newRow("empty element") << "a<br/>b" << "[SPAN'a' BR'' SPAN'b']";
    QTest::newRow("whitespace unchanged") << "<i>  two  </i>" << "[I'  two  ']";
}

void TestSimpleHtml::parsesIntoTree()
{
    QFETCH(QString, html);
    QFETCH(QString, tree);
    const TSimpleHTML root(html);
    QCOMPARE(dump(root), tree);
}

void TestSimpleHtml::decodesColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    // Must stay equal to the default that decodesColours passes in, since the rows that keep the
    // default compare against it.
    const QColor def(1, 2, 3);
    QTest::newRow("six digits") << "#102030" << QColor(0x10, 0x20, 0x30);
    // Each digit of the short form is doubled, so 0F0 is read as 00FF00 and F becomes 255.
    QTest::newRow("three digits, green F") << "#0F0" << QColor(0, 255, 0);
    QTest::newRow("lime in any case") << "LiMe" << QColor(0, 255, 0);
    QTest::newRow("other length keeps") << "#12345" << def;
    QTest::newRow("unreadable digits keep") << "#GG0000" << def;
    QTest::newRow("named extra") << "moneygreen" << QColor(0xC0, 0xDC, 0xC0);
    QTest::newRow("unknown name keeps") << "octarine" << def;
    QTest::newRow("default keeps") << "default" << def;
}

void TestSimpleHtml::decodesColours()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QCOMPARE(TSimpleHTML::DecodeColor(text, QColor(1, 2, 3)), colour);
}

void TestSimpleHtml::laysOutRuns_data()
{
    // Each run: text|left|point size|bold|colour name; lefts in units of the
    // run before it, checked against the font metrics.
    QTest::addColumn<QString>("html");
    // The four lists run in parallel with one entry per expected run. They must have equal
    // lengths, because laysOutRuns indexes all of them with the same i.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QList<bool>>("bold");
    QTest::newRow("plain and bold") << "ab <b>cd</b> ef" << QStringList{"ab ", "cd", " ef"} << QList<int>{10, 10, 10}
                                    << QStringList{"#000000", "#000000", "#000000"} << QList<bool>{false, true, false};
    // The sign makes the size relative: 10 + 2 = 12 points. The x after the element is back at 10.
    QTest::newRow("relative size +2") << "<font size=+2>big</font>x" << QStringList{"big", "x"} << QList<int>{12, 10}
                                      << QStringList{"#000000", "#000000"} << QList<bool>{false, false};
    QTest::newRow("size not a number keeps") << "<font size=huge>s</font>" << QStringList{"s"} << QList<int>{10}
                                             << QStringList{"#000000"} << QList<bool>{false};
    QTest::newRow("absolute size and colour") << "<font size=14 color=#F00>r</font>" << QStringList{"r"}
                                              << QList<int>{14} << QStringList{"#ff0000"} << QList<bool>{false};
    QTest::newRow("small big sup") << "<small>s</small><big>b</big><sup>p</sup>" << QStringList{"s", "b", "p"}
                                   << QList<int>{7, 12, 7} << QStringList{"#000000", "#000000", "#000000"}
                                   << QList<bool>{false, false, false};
    // The y loses the bold of the inner element but keeps the blue of the outer one, and z has
    // neither.
    QTest::newRow("style ends with its element") << "<font color=blue><b>x</b>y</font>z"
                                                 << QStringList{"x", "y", "z"} << QList<int>{10, 10, 10}
                                                 << QStringList{"#0000ff", "#0000ff", "#000000"}
                                                 << QList<bool>{true, false, false};
    QTest::newRow("huge size is capped") << "<font size=100000>h</font>" << QStringList{"h"} << QList<int>{200}
                                         << QStringList{"#000000"} << QList<bool>{false};
}

void TestSimpleHtml::laysOutRuns()
{
    QFETCH(QString, html);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, points);
    QFETCH(QStringList, colours);
    QFETCH(QList<bool>, bold);
    Canvas c;
    TSimpleHTML root(html);
    const QList<HtmlRun> runs = root.Layout(c.canvas, QRect(0, 0, 400, 40));
    // A wrong number of runs ends the test here, before the loop reads the expected lists by
    // index.
    QCOMPARE(runs.size(), texts.size());
    int left = 0;
    for (int i = 0; i < runs.size(); ++i) {
        QCOMPARE(runs[i].text, texts[i]);
        QCOMPARE(runs[i].state.font.pointSize(), points[i]);
        QCOMPARE(runs[i].state.textColour.name(), colours[i]);
        QCOMPARE(runs[i].state.font.bold(), bold[i]);
        // Runs follow each other without gaps, so each one starts at the sum of the widths before
        // it.
        QCOMPARE(runs[i].rect.left(), left);
        QCOMPARE(runs[i].rect.width(), advance(runs[i].state.font, texts[i], &c.image));
        left += runs[i].rect.width();
    }
    // Measuring and laying out must agree: the extent is as wide as all the runs together.
    QCOMPARE(root.Extend(c.canvas).width(), left);
}

void TestSimpleHtml::picturesTakeTheirSpacing()
{
    Canvas c;
    TSimpleHTML root(QStringLiteral("<img src=\"red.png\" width=40 height=10 hspace=5/>x"));
    QString asked;
    root.setOnImage([&](const QString& src, QImage& picture) {
        asked = src;
        picture = solid(8, 8, Qt::red);
    });
    // The spacing counts on both sides, 5 + 40 + 5 = 50 wide. The size comes from the attributes
    // and not from the 8 by 8 picture the callback supplies.
    QCOMPARE(root.Children(0)->Extend(c.canvas), QSize(50, 10));
    const QList<HtmlRun> runs = root.Layout(c.canvas, QRect(0, 0, 400, 40));
    QCOMPARE(asked, QStringLiteral("red.png"));
    QVERIFY(runs[0].isImage);
    // The left edge is moved in by hspace, and the height is centred in the 40 pixel area: (40 -
    // 10) / 2 = 15.
    QCOMPARE(runs[0].rect, QRect(5, 15, 40, 10));
    QCOMPARE(runs[1].rect.left(), 50);
    QPainter painter(&c.image);
    c.canvas.painter = &painter;
    root.Draw(c.canvas, QRect(0, 0, 400, 40));
    painter.end();
    // The picture is stretched over columns 5 to 44, so the columns just outside, 4 and 45, must
    // still be white. Row 20 lies within its rows 15 to 24.
    QCOMPARE(c.image.pixelColor(4, 20), QColor(Qt::white));
    QCOMPARE(c.image.pixelColor(5, 20), QColor(Qt::red));
    QCOMPARE(c.image.pixelColor(44, 20), QColor(Qt::red));
    QCOMPARE(c.image.pixelColor(45, 20), QColor(Qt::white));
    // An empty element takes no room.
    TSimpleHTML br(QStringLiteral("<br/>"));
    QCOMPARE(br.Extend(c.canvas), QSize(0, 0));
}

void TestSimpleHtml::linksOnlyForWebAddresses()
{
    Canvas c;
    // The four anchors also cover the ways to write an attribute: single quotes, double quotes and
    // none.
    TSimpleHTML root(QStringLiteral("ab <a href='https://example.test/x'>link</a> <a href=\"javascript:alert(1)\">js</a> "
                                    "<a href=file:///etc/passwd>f</a> <a href=mailto:a@b.test>m</a>"));
    TSimpleLinks links;
    QCOMPARE(root.ExtractLinks(c.canvas, QRect(0, 0, 400, 40), links), 1);
    QCOMPARE(links.Links(0), QStringLiteral("https://example.test/x"));
    const QFont font = tenPoint();
    // The link's area starts after the text before it and is as wide as its own text, so it covers
    // the word and nothing more.
    QCOMPARE(links.Bounds(0).left(), advance(font, QStringLiteral("ab "), &c.image));
    QCOMPARE(links.Bounds(0).width(), advance(font, QStringLiteral("link"), &c.image));
    // The other anchors are laid out as text.
    const QList<HtmlRun> runs = root.Layout(c.canvas, QRect(0, 0, 400, 40));
    QVERIFY(std::any_of(runs.begin(), runs.end(), [](const HtmlRun& r) { return r.text == QLatin1String("js"); }));
}

void TestSimpleHtml::malformedInputNeverCrashes_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("maxMs");
    QTest::newRow("1 MB of text") << QString(1 << 20, QLatin1Char('x')) << 0;
    // One semicolon ends the whole row of ampersands. Searching for it anew from each ampersand
    // would take about 2^39 steps for 2^20 characters.
    QTest::newRow("1 MB of ampersands") << QString(1 << 20, QLatin1Char('&')) + QLatin1Char(';') << 0;
    // With 100000 levels, code that calls itself once per level could run out of stack.
    QTest::newRow("deep nesting") << QStringLiteral("<b>").repeated(100000) + QStringLiteral("x")
            + QStringLiteral("</b>").repeated(100000)
                                  << 0;
    QTest::newRow("deep mixed nesting") << QStringLiteral("<b><i><u>").repeated(30000) + QStringLiteral("deep")
            + QStringLiteral("</u></i></b>").repeated(30000)
                                        << 0;
    QTest::newRow("unclosed tags") << QStringLiteral("<b><i><font color=red>open ").repeated(10000) << 0;
    QTest::newRow("tags without end") << QStringLiteral("text <b attr='x") << 0;
    QTest::newRow("picture from a local path") << QStringLiteral("<img src=\"/etc/passwd\"/>") << 0;
    QTest::newRow("script link") << QStringLiteral("<a href='javascript:alert(1)'>x</a>") << 0;
    // The size does not fit in 32 bits, the colour has no hex digits, and the quote and the tag
    // are never closed.
    QTest::newRow("attribute soup") << QStringLiteral("<font size=+99999999999999 color=#zzz face=\"") << 0;
}

void TestSimpleHtml::malformedInputNeverCrashes()
{
    QFETCH(QString, html);
    Canvas c;
    TSimpleHTML root(html);
    QStringList requested;
    // With an empty folder name the lookup returns a null image, so no row gets a picture from
    // disk.
    root.setOnImage([&](const QString& src, QImage& picture) { picture = MarqueePictureFromFolder(QString(), src); });
    const QSize size = root.Extend(c.canvas);
    QVERIFY(size.width() >= 0 && size.height() >= 0);
    QPainter painter(&c.image);
    c.canvas.painter = &painter;
    root.Draw(c.canvas, QRect(0, 0, 400, 40));
    TSimpleLinks links;
    root.ExtractLinks(c.canvas, QRect(0, 0, 400, 40), links);
    // None of the rows holds a web address in a link, so any link found here would come from
    // misread input.
    QCOMPARE(links.Count(), 0);
}

void TestSimpleHtml::picturesOnlyFromTheFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(solid(4, 4, Qt::blue).save(dir.filePath(QStringLiteral("logo.png"))));
    QCOMPARE(MarqueePictureFromFolder(dir.path(), QStringLiteral("logo.png")).size(), QSize(4, 4));
    // The first entry is the full path of the file that has just loaded by its bare name. It must
    // be refused for its form, not because the file is missing.
    for (const QString& src : {dir.filePath(QStringLiteral("logo.png")), QStringLiteral("/etc/passwd"),
             QStringLiteral("../logo.png"), QStringLiteral("https://example.test/logo.png"),
             QStringLiteral("file:logo.png"), QStringLiteral("missing.png")})
        QVERIFY2(MarqueePictureFromFolder(dir.path(), src).isNull(), qPrintable(src));
    // An empty folder name gives no picture and must not fall back to the current directory.
    QVERIFY(MarqueePictureFromFolder(QString(), QStringLiteral("logo.png")).isNull());
}

// Fonts and painting need a GUI application object, which this macro creates.
QTEST_MAIN(TestSimpleHtml)
#include "tst_simplehtml.moc"
