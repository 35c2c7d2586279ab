/*
 * Tests the functions that edit a Word package and the TWordContainer that wraps a document file.
 * Four slots build a small package in memory with document(), change it through a free function
 * and read the XML back. The other four write a file into a temporary directory and drive a
 * container over it. The _data slots feed rows to the slot of the same name, and the helpers turn
 * results into strings that can be compared directly. No package, directory or container is shared
 * between slots, so they do not depend on their order.
 */
#include "letters/WordContainer.h"
#include "letters/WordContainerRules.h"
#include "letters/WordTemplate.h"
#include "platform/office/OoxmlParts.h"
#include "platform/office/XmlTree.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/InstalledSoftware.h"
#include "TestHelpers.h"

#include <QFile>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;

namespace {

// XML namespaces are compared as plain strings, so these must match the standard ones to the
// letter. document() binds W to the prefix w and R to the prefix r.
const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Makes one paragraph from each entry and one bold run from each piece between "|" signs: "Dear
// Mr|. Sm|ith," gives a single paragraph of three runs. The text goes in unescaped, so callers
// must not pass "&" or "<". The bold mark is what replaceAll() later looks for to see that the
// formatting survived.
QString paragraphs(const QStringList& runsPerParagraph)
{
    QString out;
    for (const QString& p : runsPerParagraph) {
        out += QStringLiteral("<w:p>");
        for (const QString& run : p.split(QLatin1Char('|')))
            out += QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(run);
        out += QStringLiteral("</w:p>");
    }
    return out;
}

// A document with a body, one primary header and one primary footer; runs split at "|".
OoxmlPackage document(const QStringList& body, const QStringList& header = {}, const QStringList& footer = {})
{
    // The header and footer parts come first because the body has to quote their relationship ids.
    // document.xml is therefore written last, with the references gathered so far.
    OoxmlPackage p = NewDocumentPackage();
    QString references;
    auto addPart = [&](const QString& kind, const QStringList& text) {
        const QString part = QStringLiteral("word/%1.xml").arg(kind);
        const QString root = kind == QLatin1String("header") ? QStringLiteral("w:hdr") : QStringLiteral("w:ftr");
        // The arg() with several strings fills all places in one pass, so a "%1" inside the test
        // text would stay as it is.
        p.setPart(part, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1 xmlns:w=\"%2\">%3</%1>")
                            .arg(root, W, paragraphs(text))
                            .toUtf8());
        // The kind is also the last segment of the relationship type, so "header" and "footer"
        // must keep exactly this spelling.
        const QString id = ooxml::addRelationship(p, QStringLiteral("word/document.xml"),
                                                  QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + kind,
                                                  part);
        references += QStringLiteral("<w:%1Reference w:type=\"default\" r:id=\"%2\"/>").arg(kind, id);
    };
    if (!header.isEmpty())
        addPart(QStringLiteral("header"), header);
    if (!footer.isEmpty())
        addPart(QStringLiteral("footer"), footer);
    // Margins are in twips, 1440 to the inch: one inch on each side, and half an inch for the
    // header and footer distance. margins_data() relies on these starting values.
    p.setPart(QStringLiteral("word/document.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"%1\" xmlns:r=\"%2\"><w:body>%3"
                             "<w:sectPr>%4<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                             "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
                  .arg(W, R, paragraphs(body), references)
                  .toUtf8());
    return p;
}

// Gives the text of a part with one line per paragraph. The runs of a paragraph are joined without
// a mark, so a result does not show where runs were split. A part that cannot be read gives an
// empty string.
QString partText(const OoxmlPackage& p, const QString& part)
{
    std::optional<XmlTree> t = ooxml::readPart(p, part);
    if (!t)
        return {};
    QStringList lines;
    for (XmlNode* para : t->root().children.front()->descendants(QStringLiteral("w:p")))
        lines << para->textContent();
    return lines.join(QLatin1Char('\n'));
}

// Reads the page margins of one section, counted from 1, which must exist. Keys lose their
// two-character "w:" prefix, so "w:top" is found under "top".
QMap<QString, QString> margins(const OoxmlPackage& p, int section = 1)
{
    std::optional<XmlTree> t = ooxml::readPart(p, QStringLiteral("word/document.xml"));
    QList<XmlNode*> sects = t->root().children.front()->descendants(QStringLiteral("w:sectPr"));
    QMap<QString, QString> out;
    if (XmlNode* m = sects.value(section - 1)->child(QStringLiteral("w:pgMar")))
        for (const auto& a : m->attributes)
            out.insert(a.first.mid(2), a.second);
    return out;
}

// Runs f and returns the message of the exception it throws, or a null string if it returns
// normally. Only exceptions derived from std::exception are caught; others pass on to the caller.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// QtTest runs the private slots in the order declared here and calls a slot once for each row of
// its _data partner. The slots that need the office suite to lay out or open a document start with
// HLM_REQUIRE_OFFICE.
class TstWordContainer : public QObject {
    Q_OBJECT

private slots:
    void replaceAll_data();
    void replaceAll();
    void margins_data();
    void margins();
    void customProperties_data();
    void customProperties();
    void sections();
    void appendDocument();
    void containerLaysOutAndFollowsTheFile();
    void editOpensWriterWithArguments();
    void unreadableFileIsToldAndCleared();
};

void TstWordContainer::replaceAll_data()
{
    QTest::addColumn<QStringList>("body");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("footer");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("bodyAfter");
    QTest::addColumn<QString>("headerAfter");
    QTest::addColumn<QString>("footerAfter");
    const QStringList none;
    // The search ignores case, but the replacement goes in exactly as given.
    QTest::newRow("body, any case") << QStringList{"The ACME house", "acme again"} << none << none << "Acme"
                                    << "Hollowmere" << 2 << "The Hollowmere house\nHollowmere again" << "" << "";
    // The count is a total over the parts: none in the body, one in the header and one in the
    // footer make 2.
    QTest::newRow("header and footer") << QStringList{"body"} << QStringList{"Tel ACME"} << QStringList{"acme Ltd"}
                                       << "acme" << "HM" << 2 << "body" << "Tel HM" << "HM Ltd";
    // The match starts in the first run, covers the whole second and ends in the third, yet counts
    // once. The text around it, "Dear " and ",", has to stay.
    QTest::newRow("over several runs") << QStringList{"Dear Mr|. Sm|ith,"} << none << none << "mr. smith" << "Sir" << 1
                                       << "Dear Sir," << "" << "";
    // Two matches lie in the first run and one in the second. Every replacement is a character
    // longer than the match, so positions found before a change no longer fit after it.
    QTest::newRow("longer and shorter, twice in a run") << QStringList{"ab ab|ab"} << none << none << "ab" << "xyz" << 3
                                                        << "xyz xyzxyz" << "" << "";
    // The paragraph break does not count as a space, so nothing matches and the text stays as it
    // was.
    QTest::newRow("not over paragraphs") << QStringList{"end of one", "next"} << none << none << "one next" << "X" << 0
                                         << "end of one\nnext" << "" << "";
    // Each of the two letters is replaced once, giving four. A search that looked again at the
    // text it had just put in would find "a" without end.
    QTest::newRow("replacement holding the text") << QStringList{"aa"} << none << none << "a" << "aa" << 2 << "aaaa"
                                                  << "" << "";
}

void TstWordContainer::replaceAll()
{
    QFETCH(QStringList, body);
    QFETCH(QStringList, header);
    QFETCH(QStringList, footer);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(int, count);
    OoxmlPackage p = document(body, header, footer);
    QCOMPARE(ReplaceAllDocument(p, oldText, newText), count);
    QFETCH(QString, bodyAfter);
    QCOMPARE(partText(p, QStringLiteral("word/document.xml")), bodyAfter);
    QFETCH(QString, headerAfter);
    QFETCH(QString, footerAfter);
    // document() writes these parts only for a non-empty list, so rows without a header or footer
    // have nothing to compare.
    if (!header.isEmpty())
        QCOMPARE(partText(p, QStringLiteral("word/header.xml")), headerAfter);
    if (!footer.isEmpty())
        QCOMPARE(partText(p, QStringLiteral("word/footer.xml")), footerAfter);
    // The runs keep their look.
    QVERIFY(p.part(QStringLiteral("word/document.xml")).contains("<w:b/>"));
}

// Inches become twips at 72.27 points to the inch and 20 twips to the point, then are rounded: 2
// inches are 2890.8, so 2891, and 0.25 inch is 361.35, so 361. A zero means "leave this value
// alone". The two columns list the sides in different orders, so mind that when adding a row.
void TstWordContainer::margins_data()
{
    QTest::addColumn<QList<double>>("inches"); // left, top, right, bottom, header, footer
    QTest::addColumn<QStringList>("expected"); // top, right, bottom, left, header, footer in twips
    QTest::newRow("zeros change nothing") << QList<double>{0, 0, 0, 0, 0, 0}
                                          << QStringList{"1440", "1440", "1440", "1440", "720", "720"};
    // 72.27 points are 1445.4 twips.
    QTest::newRow("Top 1 sets the header distance too") << QList<double>{0, 1, 0, 0, 0, 0}
                                                        << QStringList{"1445", "1440", "1440", "1440", "1445", "720"};
    // With a header distance of 0.5 the header gets 723 (722.7 rounded) instead of following the
    // top margin, as it does in the row above.
    QTest::newRow("header distance given wins") << QList<double>{0, 1, 0, 2, 0.5, 0.25}
                                                << QStringList{"1445", "1440", "2891", "1440", "723", "361"};
    QTest::newRow("left and right") << QList<double>{0.5, 0, 1.5, 0, 0, 0}
                                    << QStringList{"1440", "2168", "1440", "723", "720", "720"};
}

void TstWordContainer::margins()
{
    QFETCH(QList<double>, inches);
    QFETCH(QStringList, expected);
    OoxmlPackage p = document({QStringLiteral("text")});
    SetMargins(p, 1, inches[0], inches[1], inches[2], inches[3], inches[4], inches[5]);
    // The leading :: is needed: inside the class, margins alone means the test slot and hides the
    // helper.
    const QMap<QString, QString> m = ::margins(p);
    // Reading a missing key from the const map gives an empty string, so a lost attribute shows up
    // as a mismatch.
    QCOMPARE(QStringList({m["top"], m["right"], m["bottom"], m["left"], m["header"], m["footer"]}), expected);
    // Section 0 is no section here (only the section operations resolve it).
    QCOMPARE(errorOf([&] { SetMargins(p, 0, 1, 1, 1, 1, 0, 0); }), QStringLiteral("The document has no section 0."));
}

// Get, set and delete need a property that exists, while add needs one that does not. PagesCount
// is the only one the test document carries. An empty error means that the operation must succeed.
void TstWordContainer::customProperties_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("get missing") << "get" << "Missing" << "Error getting custom property: \"Missing\"";
    QTest::newRow("set missing") << "set" << "Missing" << "Error setting custom property: \"Missing\"";
    QTest::newRow("add existing") << "add" << "PagesCount" << "Error creating custom property: \"PagesCount\"";
    QTest::newRow("delete missing") << "delete" << "Missing" << "Error deleting custom property: \"Missing\"";
    QTest::newRow("get existing") << "get" << "PagesCount" << "";
    QTest::newRow("set existing") << "set" << "PagesCount" << "";
    QTest::newRow("add new") << "add" << "IsFixed" << "";
    QTest::newRow("delete existing") << "delete" << "PagesCount" << "";
}

void TstWordContainer::customProperties()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(QString, error);
    HLM_REQUIRE_OFFICE(); // the container lays the document out
    QTemporaryDir dir;
    OoxmlPackage p = document({QStringLiteral("text")});
    ooxml::setCustomNumberProperty(p, QStringLiteral("PagesCount"), 2);
    const QString file = dir.filePath(QStringLiteral("doc.docx"));
    QVERIFY(p.saveFile(file));
    TWordContainer c(nullptr);
    c.LoadFromFile(file);
    // A failed QCOMPARE in here returns from the lambda only. The failure is still recorded, but
    // the checks below run as well.
    const QString got = errorOf([&] {
        if (operation == QLatin1String("get"))
            QCOMPARE(c.GetCustomProperty(name).toInt(), 2);
        else if (operation == QLatin1String("set"))
            c.SetCustomProperty(name, 5);
        else if (operation == QLatin1String("add"))
            c.AddCustomProperty(name, QStringLiteral("yes"), 4);
        else
            c.DeleteCustomProperty(name);
    });
    // On success this compares a null string with an empty one, which Qt treats as equal.
    QCOMPARE(got, error);
    // Read from disk and not from the container, so the checks below prove that a change reaches
    // the file at once, with no separate save.
    const OoxmlPackage after = *OoxmlPackage::fromFile(file);
    if (error.isEmpty() && operation == QLatin1String("set"))
        QCOMPARE(ooxml::customProperty(after, name)->toInt(), 5);
    if (error.isEmpty() && operation == QLatin1String("add"))
        QCOMPARE(ooxml::customProperty(after, name)->toString(), QStringLiteral("yes"));
    if (error.isEmpty() && operation == QLatin1String("delete"))
        QVERIFY(!ooxml::customProperty(after, name));
    // A change through the container counts as a change of the document.
    QCOMPARE(c.IsModified(), error.isEmpty() && operation != QLatin1String("get"));
}

// Follows one package through adding a section, setting it up, unlinking and linking its headers.
// The steps build on each other, so the counts hold only in this order. They are taken from the
// XML text, which must be fetched again after each change.
void TstWordContainer::sections()
{
    OoxmlPackage p = document({QStringLiteral("first")}, {QStringLiteral("Head")}, {QStringLiteral("Foot")});
    QCOMPARE(SectionCount(p), 1);
    AddNewSection(p);
    QCOMPARE(SectionCount(p), 2);
    QCOMPARE(ResolveSectionNumber(p, 0), 2);
    // 0 stands for the last section.
    FirstPageHeaderFooter(p, 0, true);
    RestartSectionNumbering(p, 0);
    QByteArray xml = p.part(QStringLiteral("word/document.xml"));
    // One hit among two sections shows that only the last section was changed.
    QCOMPARE(xml.count("<w:titlePg w:val=\"1\"/>"), 1);
    QCOMPARE(xml.count("<w:pgNumType w:start=\"1\"/>"), 1);
    SetSectionHeaderFooter(p);
    // SetSectionHeaderFooter() takes the first-page setting back, so no section has it switched on
    // any more.
    QCOMPARE(p.part(QStringLiteral("word/document.xml")).count("<w:titlePg w:val=\"1\"/>"), 0);
    // Unlinked, the last section gets headers and footers of its own, copies of the first's.
    LinkHFtoPrevious(p, false);
    xml = p.part(QStringLiteral("word/document.xml"));
    QCOMPARE(xml.count("<w:headerReference"), 2);
    QCOMPARE(xml.count("<w:footerReference"), 2);
    // Two replacements prove that the unlinked header is a real copy in a part of its own and not
    // a second reference to the same part.
    QCOMPARE(ReplaceAllDocument(p, QStringLiteral("Head"), QStringLiteral("Top")), 2);
    // Linking again drops the last section's own reference, and only the first section's is left.
    LinkHFtoPrevious(p, true);
    xml = p.part(QStringLiteral("word/document.xml"));
    QCOMPARE(xml.count("<w:headerReference"), 1);
    // With two sections, 3 is past the end and must be refused by number, not taken as the last.
    QCOMPARE(errorOf([&] { FirstPageHeaderFooter(p, 3, true); }), QStringLiteral("The document has no section 3."));
}

// Appends a document that has two paragraphs and a picture but no header to one that has a header.
// The result must have two sections, both texts in order and a picture that can still be found.
void TstWordContainer::appendDocument()
{
    OoxmlPackage p = document({QStringLiteral("first document")}, {QStringLiteral("Head")});
    OoxmlPackage other = document({QStringLiteral("second document"), QStringLiteral("its end")});
    // A picture of the appended document comes along under a relationship of its own.
    other.setPart(QStringLiteral("word/media/image1.jpeg"), test::Jpeg(Qt::red));
    const QString id = ooxml::addRelationship(other, QStringLiteral("word/document.xml"), QLatin1String(ooxml::RelImage),
                                              QStringLiteral("word/media/image1.jpeg"));
    QByteArray xml = other.part(QStringLiteral("word/document.xml"));
    // The inserted text closes the run after "its end" and opens another for the drawing. That
    // second run is left open because the closing tag already in the document ends it.
    xml.replace("<w:t xml:space=\"preserve\">its end</w:t>",
                QStringLiteral("<w:t xml:space=\"preserve\">its end</w:t></w:r><w:r><w:drawing><a:blip xmlns:a=\"x\" r:embed=\"%1\"/></w:drawing>")
                    .arg(id)
                    .toUtf8());
    other.setPart(QStringLiteral("word/document.xml"), xml);
    AppendDocument(p, other);
    QCOMPARE(SectionCount(p), 2);
    // The blank line is an empty paragraph between the two texts, and it is part of the expected
    // result.
    QCOMPARE(partText(p, QStringLiteral("word/document.xml")), QStringLiteral("first document\n\nsecond document\nits end"));
    const QByteArray merged = p.part(QStringLiteral("word/document.xml"));
    // 9 is the length of r:embed=" and so leads to the first character of the id. There is just
    // one picture, so the first hit is the right one.
    const int at = merged.indexOf("r:embed=\"") + 9;
    const QString newId = QString::fromUtf8(merged.mid(at, merged.indexOf('"', at) - at));
    // The id is looked up among the relationships of p, since the one it had in the appended
    // document means nothing here.
    const QString target = ooxml::relationshipTarget(p, QStringLiteral("word/document.xml"), newId);
    QVERIFY(!target.isEmpty());
    QCOMPARE(p.part(target), test::Jpeg(Qt::red));
    // The new section shows a header of its own.
    QCOMPARE(merged.count("<w:headerReference"), 2);
}

// Takes one container through its life: empty, loaded, edited, changed from outside, saved under
// another name and started anew. Each stage relies on the file and the modified flag left by the
// one before.
void TstWordContainer::containerLaysOutAndFollowsTheFile()
{
    HLM_REQUIRE_OFFICE();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.docx"));
    QVERIFY(document({QStringLiteral("One page of Hollowmere")}, {QStringLiteral("Head")}).saveFile(file));
    TWordContainer c(nullptr);
    c.resize(600, 800);
    c.ActivateDocument(); // nothing loaded: nothing happens
    QCOMPARE(c.NoOfPages(), 0);
    c.SetCurrentDocFile(file);
    QCOMPARE(c.CurrentDocFile(), file);
    c.ActivateDocument();
    QCOMPARE(c.NoOfPages(), 1);
    QVERIFY(!c.IsModified());
    // The text is in the header only and differs in case, so the modified flag also shows that
    // headers are searched.
    c.ReplaceAllDocument(QStringLiteral("head"), QStringLiteral("Top"));
    QVERIFY(c.IsModified());
    c.MarkSaved();
    QVERIFY(!c.IsModified());
    // Another program (Writer) saves a longer document over the file: the pages follow.
    QSignalSpy laidOut(&c, &TWordContainer::DocumentLaidOut);
    OoxmlPackage longer = document({QStringLiteral("page one")});
    AddNewSection(longer);
    // For a moment there is no file at this path. The container must get over that and still
    // notice the new one.
    QFile::remove(file);
    QVERIFY(longer.saveFile(file));
    // The new layout arrives through the event loop, so the test waits up to a minute instead of
    // checking at once.
    QTRY_VERIFY_WITH_TIMEOUT(laidOut.count() > 0, 60000);
    // The added section starts on a new page, hence two. The change from outside also counts as a
    // modification.
    QCOMPARE(c.NoOfPages(), 2);
    QVERIFY(c.IsModified());
    // Copies in other formats come from the suite.
    const QString rtf = dir.filePath(QStringLiteral("copy.rtf"));
    c.SaveAsRTF(rtf);
    QFile r(rtf);
    QVERIFY(r.open(QIODevice::ReadOnly));
    QVERIFY(r.readAll().startsWith("{\\rtf"));
    // Saving as RTF writes a copy and leaves the current file as it was, whereas SaveDocumentAs()
    // below moves on to the new file and clears the modified flag.
    QCOMPARE(c.CurrentDocFile(), file);
    const QString saved = dir.filePath(QStringLiteral("saved.docx"));
    c.SaveDocumentAs(saved);
    QCOMPARE(c.CurrentDocFile(), saved);
    QVERIFY(!c.IsModified());
    c.MakeNewDocument();
    QCOMPARE(c.NoOfPages(), 1);
    QVERIFY(c.CurrentDocFile() != saved);
    // The container chose this path itself, so the test deletes the file and does not count on the
    // temporary directory to do it.
    QFile::remove(c.CurrentDocFile());
}

void TstWordContainer::editOpensWriterWithArguments()
{
    HLM_REQUIRE_OFFICE();
    QTemporaryDir dir;
    // A name a shell would read as commands: as an argument it is only a name.
    const QString file = dir.filePath(QStringLiteral("a; rm -rf x $(y).docx"));
    QVERIFY(document({QStringLiteral("text")}).saveFile(file));
    QString program;
    QStringList arguments;
    // The launcher is shared by all containers, and this one holds references to local variables.
    // The previous one is put back before the first check after EditDocument(), because a failed
    // check returns at once and would leave the dangling launcher in place.
    TWordContainer::Launcher previous = TWordContainer::SetLauncher([&](const QString& p, const QStringList& a, QString*) {
        program = p;
        arguments = a;
        return true;
    });
    TWordContainer c(nullptr);
    c.LoadFromFile(file);
    c.EditDocument();
    TWordContainer::SetLauncher(previous);
    QCOMPARE(program, LibreOfficeProgram());
    // The whole path has to arrive as one argument, with its spaces, ";" and "$(" unchanged.
    QCOMPARE(arguments.last(), file);
    QVERIFY(arguments.contains(QStringLiteral("--writer")));
}

void TstWordContainer::unreadableFileIsToldAndCleared()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("broken.docx"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a document");
    // Closing flushes the bytes, so the container finds the full text on disk.
    f.close();
    TWordContainer c(nullptr);
    ScriptedDialogRunner runner;
    // The answer has to be ready beforehand, because the message is shown while
    // SetCurrentDocFile() is still running.
    runner.answer(0);
    // SetCurrentDocFile() handles the failure itself: it shows one message and forgets the path.
    // LoadFromFile(), called at the end, throws instead.
    c.SetCurrentDocFile(file);
    QCOMPARE(c.CurrentDocFile(), QString());
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Error loading ") + file));
    // Loading directly reaches the caller.
    QVERIFY(!errorOf([&] { c.LoadFromFile(file); }).isEmpty());
}

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TstWordContainer)
#include "tst_wordcontainer.moc"
