/*
 * Exercises the Houses and Branch field catalogue, the conversion of old templates, and
 * TNewWordForm in its Design, Generate, Test and Convert modes against a real test database. One
 * database serves the whole run, and its rows are emptied and laid down again before each test, so
 * tests do not depend on one another. A typical test stores a template, either typed through the
 * editor or built as raw WordprocessingML, opens it in a form, saves, and reads the stored row
 * back as XML or as text taken from the PDF. Questions the forms ask are answered by hooks or
 * scripted dialogs, which must be in place before the action that asks, because the dialogs block.
 */
#include "letters/NewWordDocx.h"
#include "letters/NewWordFields.h"
#include "letters/NewWordFrm.h"
#include "letters/NewWordOpen.h"
#include "letters/NewWordRules.h"
#include "platform/core/Money.h"
#include "platform/db/Sql.h"
#include "platform/office/OoxmlParts.h"
#include "platform/system/OfficeConverter.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/InstalledSoftware.h"
#include "shell/common/SaveAsFrm.h"
#include "shell/common/StoredDocFrm.h"
#include "shell/data/DocConvert.h"
#include "shell/data/TemplateEditing.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "TestHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {

// This has to be a macro: QFAIL and QSKIP return from the function they are written in, so a
// helper function would end only itself and let the test run on. For the same reason it belongs at
// the top of a test that returns void. Without the suite the test is skipped, or fails when the
// run demands the suite.
#define REQUIRE_OFFICE()                                                                  \
    if (LibreOfficeProgram().isEmpty()) {                                                 \
        if (test::OfficeRequired())                                                       \
            QFAIL("LibreOffice is required for this run (scripts/install-deps.sh)");      \
        QSKIP("LibreOffice is not installed");                                            \
    }

// A file that cannot be opened gives an empty array and no message, so a test that depends on the
// content should check it first, as libreOfficeTemplateKeepsItsParts does.
QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(HLM_TEST_FIXTURES "/documents/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the PDF to a temporary file, runs a command-line tool on it and returns what the tool
// prints. The first entry of the list is the program and the rest are its options, which go before
// the file name, so pdfinfo and pdfimages can be run through the same function.
QString pdfText(const QByteArray& pdf, const QStringList& tool = {QStringLiteral("pdftotext"), QStringLiteral("-layout")})
{
    QTemporaryDir dir;
    QFile out(dir.filePath("x.pdf"));
    out.open(QIODevice::WriteOnly);
    out.write(pdf);
    // Closed before the tool starts, since buffered bytes would otherwise not be in the file the
    // other process reads.
    out.close();
    QProcess p;
    QStringList args = tool.mid(1) + QStringList{out.fileName()};
    // Without the dash pdftotext writes a text file beside its input and prints nothing. The other
    // tools used here print to standard output by themselves.
    if (tool.first() == QLatin1String("pdftotext"))
        args.append(QStringLiteral("-"));
    p.start(tool.first(), args);
    // Waits at most 60 seconds. A tool that cannot be started gives an empty string, so the text
    // checks of the caller fail rather than pass by accident.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A .docx of the blank template whose body is the XML given, with one picture part (rIdImg).
QByteArray docxWithBody(const QString& bodyXml, const QString& headerXml = {})
{
    // The blank package is edited as plain text, so the replacements below depend on its exact
    // spelling, such as the empty paragraph directly after the body tag. A replacement that finds
    // nothing changes nothing and reports nothing.
    TDocxBody blank = TDocxBody::blank();
    OoxmlPackage p = blank.package();
    QString doc = QString::fromUtf8(p.part("word/document.xml"));
    doc.replace(QStringLiteral("<w:body><w:p/>"), QStringLiteral("<w:body>") + bodyXml);
    // Bodies with a text box use the wps prefix, and a prefix that is not declared on an enclosing
    // element makes the XML invalid for a namespace-aware reader.
    doc.replace(QStringLiteral("xmlns:w=\""), QStringLiteral("xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" xmlns:w=\""));
    p.setPart("word/document.xml", doc.toUtf8());
    p.setPart("word/media/sample.jpeg", test::Jpeg(Qt::blue, 20, 10));
    // An Office package has to give a content type for its parts, here by file extension, so the
    // picture needs an entry for jpeg.
    ooxml::ensureDefaultContentType(p, "jpeg", "image/jpeg");
    // The relationship id is what ties the picture to the body: drawing() refers to rIdImg and
    // never to the file name.
    QString rels = QString::fromUtf8(p.part("word/_rels/document.xml.rels"));
    rels.replace("</Relationships>", "<Relationship Id=\"rIdImg\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                     "2006/relationships/image\" Target=\"media/sample.jpeg\"/></Relationships>");
    // A header takes three things: its own part, a relationship to that part, and a reference to
    // the relationship in the section properties.
    if (!headerXml.isEmpty()) {
        p.setPart("word/header9.xml", ("<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + headerXml
                                       + "</w:hdr>").toUtf8());
        rels.replace("</Relationships>", "<Relationship Id=\"rIdHdr\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                         "2006/relationships/header\" Target=\"header9.xml\"/></Relationships>");
        doc.replace("<w:sectPr>", "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHdr\"/>");
        // The document part was stored before the header reference existed, so it has to be stored
        // a second time.
        p.setPart("word/document.xml", doc.toUtf8());
    }
    // Written last, when the text holds the picture's relationship and, if there is a header, that
    // one too.
    p.setPart("word/_rels/document.xml.rels", rels.toUtf8());
    return p.toBytes();
}

// Gives one run that holds a picture, floating when anchored and in the line of text otherwise.
// The name goes into both wp:docPr and pic:cNvPr; the first of these is what docPrNames reads
// back.
QString drawing(const QString& name, bool anchored)
{
    // The extents are in EMU, 9525 to a pixel at 96 dpi: 952500 / 9525 = 100 wide and 476250 /
    // 9525 = 50 high, the same 2:1 shape as the 20 by 10 sample picture. One arg() call fills both
    // places marked %1.
    const QString graphic = QStringLiteral(
        "<wp:extent cx=\"952500\" cy=\"476250\"/><wp:docPr id=\"7\" name=\"%1\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" "
        "name=\"%1\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill><pic:spPr/>"
        "</pic:pic></a:graphicData></a:graphic>")
                                .arg(name);
    if (anchored)
        return QStringLiteral("<w:r><w:drawing><wp:anchor simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" "
                              "layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH "
                              "relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV "
                              "relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>%1<wp:wrapSquare "
                              "wrapText=\"bothSides\"/></wp:anchor></w:drawing></w:r>")
            .arg(graphic);
    return QStringLiteral("<w:r><w:drawing><wp:inline>%1</wp:inline></w:drawing></w:r>").arg(graphic);
}

// Builds a field in its long form: begin mark, instruction, separator, last shown result, end
// mark. The instruction is escaped here because it may hold quotes and backslashes, while the
// result is inserted as it is and must already be valid XML text.
QString complexField(const QString& instruction, const QString& result)
{
    // Both values go in through one arg() call, so a percent sign in the instruction cannot be
    // taken for the place of the result.
    return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">%1"
                          "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>%2</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")
        .arg(instruction.toHtmlEscaped(), result);
}

// The XML of a node, for comparing kept elements.
QString xmlOf(const XmlNode& n)
{
    // Text is escaped again because the parser has already resolved its entities. Attribute values
    // are written as the tree holds them, which is enough for comparing two nodes that both pass
    // through this function.
    if (n.kind != XmlNode::Kind::Element)
        return n.text.toHtmlEscaped();
    QString out = QLatin1Char('<') + n.name;
    for (const auto& [k, v] : n.attributes)
        out += QStringLiteral(" %1=\"%2\"").arg(k, v);
    out += QLatin1Char('>');
    for (const auto& c : n.children)
        out += xmlOf(*c);
    return out + QStringLiteral("</") + n.name + QLatin1Char('>');
}

// Lists the alternate contents first and then the anchors, as XML, so that two versions of a
// document can be compared as lists. XML that does not parse gives an empty list, and two empty
// lists are equal, so a caller should also check the expected size.
QStringList floating(const QByteArray& documentXml)
{
    std::optional<XmlTree> t = XmlTree::parse(documentXml);
    QStringList out;
    if (!t)
        return out;
    for (XmlNode* a : t->root().descendants(QStringLiteral("mc:AlternateContent")))
        out.append(xmlOf(*a));
    for (XmlNode* a : t->root().descendants(QStringLiteral("wp:anchor")))
        out.append(xmlOf(*a));
    return out;
}

// Returns the drawing names in document order, with duplicates and empty names kept. Both
// optionals are used unchecked, so the bytes must be a readable .docx with a valid main part.
QStringList docPrNames(const QByteArray& docx)
{
    std::optional<OoxmlPackage> p = OoxmlPackage::fromBytes(docx);
    std::optional<XmlTree> t = XmlTree::parse(p->part("word/document.xml"));
    QStringList out;
    for (XmlNode* n : t->root().descendants(QStringLiteral("wp:docPr")))
        out.append(n->attribute(QStringLiteral("name")));
    return out;
}

// The package is used unchecked, so the bytes must be a readable .docx; an empty value from a
// failed query does not qualify.
QString documentXml(const QByteArray& docx)
{
    return QString::fromUtf8(OoxmlPackage::fromBytes(docx)->part("word/document.xml"));
}

// Answers the name questions of the editor.
struct Names {
    QStringList templateNames; // taken in order; an empty one cancels
    // Taken in order as well, but cancelling works differently from templateNames: here only an
    // empty list cancels, and an empty name would be handed over as the answer.
    QStringList docNames;
    // The names shown with the latest document question, overwritten by the next one.
    QStringList offeredDocs;
    // The hooks that were active before, put back by the destructor. Objects of this type can
    // therefore nest, since the later one is destroyed first.
    TNewWordDialogs previous;
    Names()
    {
        // The hooks capture this, so the object must stay where it was built and must outlive the
        // forms that may ask. Declaring it before the form in a test gives that order, because
        // locals are destroyed in reverse.
        previous = SetNewWordDialogs({[this](QWidget*, QString& name) {
                                          if (templateNames.isEmpty() || templateNames.first().isEmpty()) {
                                              // An empty name is used up by the question it
                                              // cancels. With the names "" and "A" the first
                                              // question is cancelled and the second gets "A".
                                              if (!templateNames.isEmpty())
                                                  templateNames.removeFirst();
                                              return false;
                                          }
                                          name = templateNames.takeFirst();
                                          return true;
                                      },
                                      [this](QWidget*, const QStringList& names, QString& name) {
                                          // Recorded before the answer is chosen, so a test can
                                          // see what was offered even when the question is
                                          // cancelled.
                                          offeredDocs = names;
                                          if (docNames.isEmpty())
                                              return false;
                                          name = docNames.takeFirst();
                                          return true;
                                      }});
    }
    ~Names() { SetNewWordDialogs(previous); }
};

// Finds the position of an entry by its exact name, case included, or -1. Tests use it in place of
// fixed numbers because InsertMergeItem and the list widget both work by catalogue position.
int itemIndex(const QString& name)
{
    const QList<TFieldEntry>& list = NewWordCatalogue();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).FName == name)
            return i;
    return -1;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase and
// cleanupTestCase around them all and init before each one. A slot ending in _data supplies the
// rows for the slot of the same name. Helpers belong in the second private section, where they are
// not taken for tests.
class TstNewWord : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void catalogue();
    void legacyPictureNames_data();
    void legacyPictureNames();
    void legacyIncludeText_data();
    void legacyIncludeText();
    void placeholderPicture();
    void fieldValues_data();
    void fieldValues();
    void saveTemplate();
    void legacyTemplate();
    void keptAsWritten();
    void importAndExport();
    void libreOfficeTemplateKeepsItsParts();
    void savedTemplateInLibreOffice();
    void generateStoresPdf();
    void generateFillsTextBoxesAndPageNumbers();
    void testMode();
    void convertMode();
    void docWithoutOfficeStoresNothing();
    void particularsWithoutOffice();
    void closingQuestions();
    void designScreenshot();

private:
    // Valid only between initTestCase and cleanupTestCase, as it goes through the session pointer.
    QSqlDatabase& db() { return m_session->db(); }
    // The arguments decide the mode: design set to true opens the template editor, with an empty
    // temp for a new template; a temp with a house gives Generate; an empty temp with a house and
    // a doc gives Convert. Test mode is reached through the aTest action of a design window
    // instead.
    std::unique_ptr<TNewWordForm> form(bool design, const QString& temp, const QString& house = {}, const QString& doc = {},
                                       bool test = false)
    {
        return std::make_unique<TNewWordForm>(nullptr, design, temp, house, doc, test, db());
    }
    QString designedTemplate(const QString& name);
    // Declared before the session so that, members being destroyed in reverse order, the session
    // also goes first if cleanupTestCase has not run.
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    // The GUID of the live sample house. It changes with each call of init, so it must not be kept
    // from one test to the next.
    QString m_house;
};

void TstNewWord::initTestCase()
{
    // Sets up both pointers once for the whole run, and init then resets the rows these tests use.
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstNewWord::cleanupTestCase()
{
    // The session works on the test database, so it has to go before the database does.
    m_session.reset();
    m_tdb.reset();
}

// Lays down the rows the expected values are read from: one branch, one negotiator, one live house
// with two pictures and one archived house. Qt Test also calls this before each data row, so a
// change here reaches the rows of fieldValues as well.
void TstNewWord::init()
{
    // Table names cannot be bound as query parameters, so they are put into the statement text,
    // which is sound only because the list is fixed here.
    for (const char* table : {"Houses", "NewImages", "WordTemp", "StoredDocs", "Branches", "Users"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // The address is stored with CR LF line ends. BranchAddress is expected to keep them, and
    // BranchAddressString to give the same address joined with a comma and a space.
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true,
                    {{"BranchAddress", "1 Market Place\r\nHollowmere\r\nHM1 1AA"}, {"BranchTel", "01632 960000"}});
    // The Negotiator field is expected to show these initials and not the name NEG.
    const QString negotiator = test::AddUser(db(), QStringLiteral("NEG"), QStringLiteral("HOL"), QString(), {{"Initials", "JQP"}});
    // AddressString and AddressStringLower differ in case so that a test can tell which column a
    // value came from. RoomDesc is HTML with two paragraphs, which the plain-text field turns into
    // two lines.
    m_house = InsertRow(db(), QStringLiteral("Houses"),
                        {{"HouseRef", "HOL0000001"},
                         {"AskPrice", Money::fromPounds(250000).toVariant()},
                         {"NumBeds", 3},
                         {"AmendmentDate", QDate(2026, 2, 1)},
                         {"LeaseRentFixed", true},
                         {"SaleStatusInt", 1},
                         {"Archived", false},
                         {"DraftDetails", false},
                         {"AddressString", "1 HIGH STREET, HOLLOWMERE, HM1 2BB"},
                         {"AddressStringLower", "1 High Street, Hollowmere, HM1 2BB"},
                         {"NegotiatorGUID", negotiator},
                         {"RoomDesc", QByteArray("<p><b>Kitchen</b> 12 ft</p><p>Lounge 15 ft</p>")}});
    // Type 0 is read as the main picture: its caption "Front" is what Images.MainImageCaption
    // gives.
    InsertRow(db(), QStringLiteral("NewImages"),
              {{"HouseGUID", m_house}, {"ImageType", 0}, {"Order", 1}, {"Caption", "Front"}, {"LargeImage", test::Jpeg(Qt::red, 60, 40)}});
    // This is the house's single floor plan, yet it answers to Images.Floorplan_2_Caption, so the
    // number in a field name is not the picture's place among the floor plans.
    InsertRow(db(), QStringLiteral("NewImages"),
              {{"HouseGUID", m_house}, {"ImageType", 2}, {"Order", 2}, {"Caption", "Ground floor"}, {"LargeImage", test::Jpeg(Qt::green, 60, 40)}});
    // Archived or withdrawn properties are no samples.
    const QString archived = InsertRow(db(), QStringLiteral("Houses"),
                                       {{"HouseRef", "HOL0000002"}, {"SaleStatusInt", 1}, {"Archived", true}, {"AddressStringLower", "Archived Cottage"}});
    // The archived house has a picture row too, so the lack of one cannot be what keeps it out of
    // the sample list in testMode.
    InsertRow(db(), QStringLiteral("NewImages"), {{"HouseGUID", archived}, {"ImageType", 0}, {"Order", 1}});
}

// Pins the size and order of the catalogue as well as its names, because an entry's position is
// also its row in the list of merge items. Adding an entry means changing the counts here and in
// designScreenshot.
void TstNewWord::catalogue()
{
    const QList<TFieldEntry>& list = NewWordCatalogue();
    QCOMPARE(list.size(), 122);
    QCOMPARE(list.first().FName, QString("Houses.AccommodationText"));
    QCOMPARE(list.last().FName, QString("Houses.ValuerDirections"));
    // Entries 20 and 30 are picture 1 and its caption, so ten places lie between the two. The main
    // picture is ordered differently, with its caption directly after it.
    QCOMPARE(list.at(20).FName, QString("Images.Additional_1"));
    QCOMPARE(list.at(20).DisplayName, QString("Images - Additional (1)"));
    QCOMPARE(list.at(30).FName, QString("Images.Additional_1_Caption"));
    QCOMPARE(list.at(30).DisplayName, QString("Images - Additional Caption (1)"));
    const int main = itemIndex("Images.MainImage");
    QCOMPARE(list.at(main).DisplayName, QString("Images - Main"));
    QCOMPARE(list.at(main + 1).FName, QString("Images.MainImageCaption"));
    QCOMPARE(list.at(main + 1).DisplayName, QString("Images - Main Caption"));
    QCOMPARE(list.at(itemIndex("Images.StreetMap_2_Caption")).DisplayName, QString("Images - Street Map Caption (2)"));
    QCOMPARE(list.at(itemIndex("Images.EPCGraph_1")).DisplayName, QString("Images - EPC (1)"));
    // Kinds as the catalogue gives them.
    const QList<QPair<QString, int>> kinds = {{"Houses.Accommodation", 5}, {"Houses.NumBeds", 2}, {"Branch.BranchAddress", 4},
                                              {"Branch.BranchTel", 3}, {"Houses.LeaseRentFixed", 1}, {"Houses.AmendmentDate", 6},
                                              {"Houses.SaleStatusInt", 3}, {"Images.Other_10", 9}, {"Houses.ValuerDirections", 4}};
    // The kinds are compared as numbers, so this also fails when an enumerator is inserted among
    // the existing ones.
    for (const auto& [name, kind] : kinds)
        QCOMPARE(int(list.at(itemIndex(name)).FType), kind);
    for (const TFieldEntry& e : list) {
        // The part before the dot has six letters, as in Houses, Branch and Images, so the
        // character at index 6 is the dot. The longer prefix Branches is accepted when a field is
        // read but does not appear in the catalogue.
        QCOMPARE(e.FName.mid(6, 1), QString("."));
        QVERIFY2(e.FType != ftcNone, qPrintable(e.FName));
        // Picture entries, captions included, have a display name of their own, and the other
        // entries leave it empty.
        QCOMPARE(e.DisplayName.isEmpty(), !e.FName.startsWith("Images."));
    }
    QCOMPARE(LegacyPictureNames().size(), 41);
}

// An empty item means that the name is not an old one and is to be left alone.
void TstNewWord::legacyPictureNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("item");
    QTest::newRow("Image 10") << "Image 10" << "Images.Additional_10";
    // Text after a known name is ignored, so "Image 1x" and "Image 1   B" both mean picture 1.
    // That makes the order of the attempts matter: if "Image 1" were tried before "Image 10",
    // picture 10 would turn into picture 1.
    QTest::newRow("Image 1x") << "Image 1x" << "Images.Additional_1";
    QTest::newRow("Image10 ") << "Image10 " << "Images.Additional_10";
    QTest::newRow("Image 1 with a letter") << "Image 1   B" << "Images.Additional_1";
    QTest::newRow("main picture") << "MainImage" << "Images.MainImage";
    // Leaving current names alone is what lets a converted template be opened again without being
    // converted a second time.
    QTest::newRow("current name left alone") << "Images.MainImage" << "";
    QTest::newRow("other 10 before other 1") << "Other 10" << "Images.Other_10";
    QTest::newRow("floor plan 3 was never a name") << "Floorplan 3" << "";
    QTest::newRow("no space, no trailing space") << "Image12" << "";
    QTest::newRow("case counts") << "image 2" << "";
}

void TstNewWord::legacyPictureNames()
{
    QFETCH(QString, name);
    QFETCH(QString, item);
    QCOMPARE(LegacyPictureName(name), item);
}

// The rows show that the folder, the letter case and any switches after the file name do not
// matter, while the file name itself decides the field.
void TstNewWord::legacyIncludeText_data()
{
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QString>("item");
    QTest::newRow("roomdesc.rtf in a folder") << " INCLUDETEXT \"C:\\\\Templates\\\\roomdesc.rtf\" " << "Houses.RoomDesc";
    QTest::newRow("upper case, another folder") << " INCLUDETEXT \"/srv/x/OVERVIEW.RTF\" \\* MERGEFORMAT" << "Houses.Overview";
    QTest::newRow("key features") << " INCLUDETEXT \"wcbullets.rtf\"" << "Houses.WCBullets";
    // An include of another file gives no field name, and the template then keeps the include, as
    // legacyTemplate checks.
    QTest::newRow("another file") << " INCLUDETEXT \"C:\\\\Templates\\\\letterhead.rtf\" " << "";
    QTest::newRow("not an include") << " DOCVARIABLE Houses.RoomDesc " << "";
}

void TstNewWord::legacyIncludeText()
{
    QFETCH(QString, instruction);
    QFETCH(QString, item);
    QCOMPARE(LegacyIncludeTextName(instruction), item);
}

// Checks the drawn sample picture by its pixels: a black band with white text along the bottom
// edge, and something other than black above it.
void TstNewWord::placeholderPicture()
{
    const TFieldEntry* e = NewWordEntry("Images.StreetMap_2_Caption");
    QVERIFY(e);
    const QImage image = PlaceholderPicture(*NewWordEntry("Images.Floorplan_1"));
    QCOMPARE(image.size(), QSize(300, 240));
    QCOMPARE(image.pixelColor(3, 238), QColor(Qt::black));
    QVERIFY(image.pixelColor(150, 20) != QColor(Qt::black));
    int white = 0;
    // Counts light pixels in the bottom 45 of 240 rows, 300 * 45 = 13500 pixels in all. More than
    // 100 of them show that a label was drawn, without depending on the exact shapes of the font.
    for (int x = 0; x < 300; ++x)
        for (int y = 195; y < 240; ++y)
            white += image.pixelColor(x, y).lightness() > 200;
    QVERIFY(white > 100); // "Floorplan (1)" in white on the band
    // A caption entry gets a picture of the same size as well, and the PNG form must decode back
    // to it.
    QVERIFY(QImage::fromData(PlaceholderPng(*e)).size() == QSize(300, 240));
}

void TstNewWord::fieldValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("design");
    QTest::addColumn<QString>("value"); // "<none>": no value
    QTest::newRow("asking price") << "Houses.AskPrice" << false << "\u00a3250,000";
    QTest::newRow("bedrooms") << "Houses.NumBeds" << false << "3";
    // The stored date is 1 February 2026, so this row also shows that the day comes before the
    // month.
    QTest::newRow("version date") << "Houses.AmendmentDate" << false << "01/02/2026";
    QTest::newRow("rent fixed has no value") << "Houses.LeaseRentFixed" << false << "<none>";
    QTest::newRow("floor plan 2 caption") << "Images.Floorplan_2_Caption" << false << "Ground floor";
    QTest::newRow("main caption") << "Images.MainImageCaption" << false << "Front";
    QTest::newRow("missing picture's caption") << "Images.Aerial_1_Caption" << false << "<none>";
    QTest::newRow("branch address keeps its lines") << "Branch.BranchAddress" << false << "1 Market Place\r\nHollowmere\r\nHM1 1AA";
    QTest::newRow("branch address on one line") << "Branch.BranchAddressString" << false << "1 Market Place, Hollowmere, HM1 1AA";
    // The catalogue knows only the Branch prefix, but a template may carry Branches, and both must
    // lead to the same value.
    QTest::newRow("office-suite branch prefix") << "Branches.BranchAddressString" << false << "1 Market Place, Hollowmere, HM1 1AA";
    QTest::newRow("mixed case address") << "Houses.AddressStringMixedCase" << false << "1 High Street, Hollowmere, HM1 2BB";
    // The expected value is AddressString up to its first comma, still in capitals.
    QTest::newRow("short address") << "Houses.ShortAddress" << false << "1 HIGH STREET";
    QTest::newRow("negotiator") << "Houses.Negotiator" << false << "JQP";
    QTest::newRow("not draft") << "Houses.Draft" << false << "";
    // The paragraphs of the stored HTML become lines and the bold is dropped.
    QTest::newRow("full details as plain text") << "Houses.RoomDescText" << false << "Kitchen 12 ft\nLounge 15 ft";
    QTest::newRow("not in the catalogue") << "Houses.AlarmCode" << false << "<none>";
    // From here on there is no property, so the expected text is the sample the design view shows.
    QTest::newRow("design: sample") << "Houses.NumBeds" << true << "NO. BEDS";
    QTest::newRow("design: caption's display name") << "Images.Floorplan_2_Caption" << true << "Images - Floorplan Caption (2)";
    QTest::newRow("design: plain text of a rich column")
        << "Houses.RoomDescText" << true
        << "Houses.RoomDescText\nThis text will be replaced with the data entered for the respective property it is being generated for.";
    QTest::newRow("design: rent fixed") << "Houses.LeaseRentFixed" << true << "<none>";
}

void TstNewWord::fieldValues()
{
    QFETCH(QString, name);
    QFETCH(bool, design);
    QFETCH(QString, value);
    // The date is fixed so that no value can depend on the day the test runs.
    const TNewWordProperty p = ReadNewWordProperty(db(), m_house, QDate(2026, 6, 15));
    // A null property asks for the design sample; otherwise the value is taken from the house that
    // was read.
    const std::optional<TNewWordValue> v = NewWordFieldValue(name, design ? nullptr : &p);
    QCOMPARE(v ? v->text : QStringLiteral("<none>"), value);
}

// Builds a template through the editor itself and returns its GUID. The Names object lives only as
// long as this call, so a caller that expects further questions needs its own. A GUID that is
// empty means the template was not stored.
QString TstNewWord::designedTemplate(const QString& name)
{
    Names names;
    names.templateNames = {name};
    auto f = form(true, QString());
    f->Editor->textCursor().insertText(QStringLiteral("Bedrooms: "));
    // The separators let a test match the whole line at once; in generate mode it starts
    // "Bedrooms: 3 | £250,000 | 1 Market Place". The order of the items is therefore part of what
    // the tests expect.
    for (const char* item : {"Houses.NumBeds", "Houses.AskPrice", "Branch.BranchAddressString", "Images.Floorplan_2_Caption",
                             "Houses.AmendmentDate", "Houses.AddressStringLower"}) {
        f->InsertMergeItem(itemIndex(QLatin1String(item)));
        f->Editor->textCursor().insertText(QStringLiteral(" | "));
    }
    f->InsertMergeItem(itemIndex("Images.MainImage"));
    f->Editor->textCursor().insertText(QStringLiteral(" Rooms: "));
    // The room description runs over several paragraphs, so it comes after the values that are
    // matched as one line.
    f->InsertMergeItem(itemIndex("Houses.RoomDesc"));
    // The template has no GUID yet, so this save asks for a name and takes the one queued above.
    f->SaveTemplate();
    return f->templateGUID();
}

// Follows one window through its saves: cancelled, first, repeated and under a new name. The steps
// build on each other, since the GUID and the rows left by one are checked by the next.
void TstNewWord::saveTemplate()
{
    Names names;
    auto f = form(true, QString());
    // A new, untouched document offers nothing to save; the first inserted item enables the
    // action.
    QVERIFY(!f->aSaveTemplate->isEnabled());
    f->InsertMergeItem(itemIndex("Houses.NumBeds"));
    QVERIFY(f->Modified());
    QVERIFY(f->aSaveTemplate->isEnabled());

    // A cancelled name saves nothing and keeps the changes.
    names.templateNames = {QString()};
    f->SaveTemplate();
    QVERIFY(f->Modified());
    QVERIFY(f->templateGUID().isEmpty());
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM WordTemp").toInt(), 0);

    // The first save: a new GUID, type 2, the name typed.
    names.templateNames = {QStringLiteral("Brochure")};
    f->SaveTemplate();
    QVERIFY(!f->Modified());
    const QString guid = f->templateGUID();
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
    QCOMPARE(guid.size(), 38);
    QCOMPARE(guid, guid.toUpper());
    QSqlRecord row = sql::firstRow(db(), "SELECT Name, \"Type\", Doc FROM WordTemp WHERE \"GUID\" = ?", {guid});
    QCOMPARE(row.value(0).toString(), QString("Brochure"));
    QCOMPARE(row.value(1).toInt(), 2);
    QVERIFY(documentXml(row.value(2).toByteArray()).contains("DOCVARIABLE Houses.NumBeds"));

    // A later save updates the same row and never renames it.
    f->Editor->textCursor().insertText(QStringLiteral("More"));
    QVERIFY(f->Modified());
    // The queue of names is empty by now, so a name question here would be cancelled and the new
    // text would not reach the row.
    f->SaveTemplate();
    QCOMPARE(f->templateGUID(), guid);
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM WordTemp").toInt(), 1);
    row = sql::firstRow(db(), "SELECT Name, Doc FROM WordTemp WHERE \"GUID\" = ?", {guid});
    QCOMPARE(row.value(0).toString(), QString("Brochure"));
    QVERIFY(documentXml(row.value(1).toByteArray()).contains("More"));

    // Save As: a second row; cancelled, the window stays with its template.
    f->Editor->textCursor().insertText(QStringLiteral("!"));
    names.templateNames = {QString()};
    f->SaveTemplateAs();
    QCOMPARE(f->templateGUID(), guid);
    QVERIFY(f->Modified());
    names.templateNames = {QStringLiteral("Brochure copy")};
    f->SaveTemplateAs();
    QVERIFY(f->templateGUID() != guid);
    QCOMPARE(sql::firstColumn(db(), "SELECT Name FROM WordTemp ORDER BY Name"), (QStringList{"Brochure", "Brochure copy"}));

    // Through the template-name dialog itself.
    {
        // Setting empty hooks makes the editor open its real dialog. The hooks of the Names object
        // are kept in seam and put back below, while that object is still alive.
        const TNewWordDialogs seam = SetNewWordDialogs({});
        ScriptedDialogRunner runner;
        // The callback runs while SaveTemplateAs is waiting in the dialog, so it must be queued
        // first. A QVERIFY that fails inside it leaves only the callback; the test function goes
        // on.
        runner.expect([](QDialog& d) {
            auto* dialog = qobject_cast<TSaveAsForm*>(&d);
            QVERIFY(dialog);
            dialog->NewFileName->setText(QStringLiteral("Brochure third"));
            dialog->SpeedButton1->click();
        });
        f->Editor->textCursor().insertText(QStringLiteral("?"));
        f->SaveTemplateAs();
        SetNewWordDialogs(seam);
        QCOMPARE(runner.faults(), 0);
        QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM WordTemp WHERE Name = ?", {"Brochure third"}).toInt(), 1);
    }

    // Opened again, the fields read back as fields.
    auto again = form(true, guid);
    // The template already holds current field names, so loading it converts nothing and leaves it
    // unmodified.
    QVERIFY(!again->Modified());
    QVERIFY(again->Editor->toPlainText().contains("NO. BEDS"));
}

// Loads a template with old picture names, both inline and floating, and old includes, one of them
// in a text box, and checks that those with a known successor are renamed while the rest stay.
void TstNewWord::legacyTemplate()
{
    const QString body =
        QStringLiteral("<w:p>") + drawing("Image 10", false) + drawing("Image 1x", false) + drawing("Image10 ", true)
        + drawing("Images.MainImage", false) + QStringLiteral("</w:p><w:p>")
        + complexField(" INCLUDETEXT \"C:\\\\Old\\\\roomdesc.rtf\" ", "rooms") + complexField(" INCLUDETEXT \"letterhead.rtf\" ", "head")
        + QStringLiteral("</w:p><w:p><w:r><w:drawing><wp:anchor><wp:docPr id=\"9\" name=\"\"/><a:graphic><a:graphicData><wps:wsp>"
                         "<wps:txbx><w:txbxContent><w:p>")
        + complexField(" INCLUDETEXT \"overview.rtf\" ", "summary")
        + QStringLiteral("</w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>");
    const QString guid = InsertRow(db(), "WordTemp", {{"Name", "Old one"}, {"Type", 2}, {"Doc", docxWithBody(body)}});
    auto f = form(true, guid);
    QVERIFY(f->Modified()); // converted on load
    const QByteArray saved = f->DocumentBytes();
    // Names come in document order: the four pictures of the first paragraph, then the text box,
    // whose own name is empty and stays so.
    QCOMPARE(docPrNames(saved),
             (QStringList{"Images.Additional_10", "Images.Additional_1", "Images.Additional_10", "Images.MainImage", ""}));
    const QString xml = documentXml(saved);
    QVERIFY(xml.contains("DOCVARIABLE Houses.RoomDesc"));
    QVERIFY(xml.contains("DOCVARIABLE Houses.Overview")); // inside the text box
    // A quote inside element text may be written plainly or as an entity, and both are valid XML,
    // so either form is accepted.
    QVERIFY(xml.contains(QRegularExpression("INCLUDETEXT (\"|&quot;)letterhead.rtf")));
    QVERIFY(!xml.contains("roomdesc.rtf"));
    // The renamed pictures show their sample picture.
    std::optional<OoxmlPackage> p = OoxmlPackage::fromBytes(saved);
    int placeholders = 0;
    for (const QString& part : p->partNames())
        if (part.startsWith("word/media/hlm-placeholder"))
            ++placeholders;
    // One sample picture for each renamed drawing: "Image 10", "Image 1x" and "Image10 ". The
    // first and last now share a field name but still have a part each, and the fourth picture
    // already had its current name.
    QCOMPARE(placeholders, 3);
    // The design view shows the field with its sample; the text box stays a kept box.
    QVERIFY(f->Editor->toPlainText().contains("Houses.RoomDesc"));
}

void TstNewWord::keptAsWritten()
{
    // A field's own look, run properties the editor does not edit, a table it
    // cannot lay out (merged cells) and a bookmark come back as they were.
    const QString merged = QStringLiteral(
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>"
        "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r><w:t>Wide</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    // The size of 32 is set on the result run alone, while bold is on all the runs of the field;
    // the check on the saved XML relies on this difference.
    const QString body =
        QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"240\"/><w:jc w:val=\"center\"/></w:pPr><w:bookmarkStart w:id=\"0\" "
                       "w:name=\"Top\"/><w:r><w:rPr><w:i/><w:lang w:val=\"en-GB\"/></w:rPr><w:t>Beds: </w:t></w:r>"
                       "<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:rPr><w:b/></w:rPr>"
                       "<w:instrText xml:space=\"preserve\"> DOCVARIABLE Houses.NumBeds </w:instrText></w:r><w:r><w:rPr><w:b/>"
                       "</w:rPr><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>"
                       "<w:t>NO. BEDS</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"end\"/></w:r>"
                       "<w:bookmarkEnd w:id=\"0\"/></w:p>")
        + merged + QStringLiteral("<w:p><w:r><w:t>After</w:t></w:r></w:p>");
    const QString guid = InsertRow(db(), "WordTemp", {{"Name", "Kept"}, {"Type", 2}, {"Doc", docxWithBody(body)}});
    auto f = form(true, guid);
    // Elements the editor merely carries along may stand in its text as object characters, so
    // these are taken out before comparing.
    QCOMPARE(f->Editor->document()->firstBlock().text().remove(QChar::ObjectReplacementCharacter), QString("Beds: NO. BEDS"));
    QTextCursor end(f->Editor->document());
    // The edit is made in the last paragraph, so whatever changes in the first paragraph or the
    // table comes from loading and saving and not from typing.
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" and more"));
    f->SaveTemplate();
    const QString xml = documentXml(sql::scalar(db(), "SELECT Doc FROM WordTemp WHERE \"GUID\" = ?", {guid}).toByteArray());
    QVERIFY2(xml.contains("<w:pPr><w:spacing w:before=\"240\"/><w:jc w:val=\"center\"/></w:pPr><w:bookmarkStart"), qPrintable(xml));
    // The space attribute is added on saving; without it the space after "Beds:" could be dropped
    // by a reader.
    QVERIFY(xml.contains("<w:rPr><w:i/><w:lang w:val=\"en-GB\"/></w:rPr><w:t xml:space=\"preserve\">Beds: </w:t>"));
    // The field is written out again with the look of its result, so the size, 32 half-points or
    // 16 pt, now stands on the begin mark as well.
    QVERIFY(xml.contains("<w:r><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>"));
    // Exactly one, so the field was neither lost nor written twice.
    QCOMPARE(xml.count("DOCVARIABLE Houses.NumBeds"), 1);
    QVERIFY(xml.contains("<w:bookmarkEnd w:id=\"0\"/></w:p>"));
    QVERIFY(xml.contains(merged)); // at the body's level, as it was
    QVERIFY(xml.contains("After and more"));
}

// An import replaces the document in the window but not the stored template it came from, so the
// window has to ask about unsaved changes first and then let go of the old GUID.
void TstNewWord::importAndExport()
{
    const QString guid = designedTemplate(QStringLiteral("Before import"));
    auto f = form(true, guid);
    f->Editor->textCursor().insertText(QStringLiteral("unsaved"));
    QTemporaryDir dir;
    QFile source(dir.filePath("Old template.docx"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(docxWithBody(QStringLiteral("<w:p>") + drawing("Image 3", false) + QStringLiteral("</w:p>")));
    source.close();
    ScriptedFileChooser chooser;
    // The answers are used in order: the first path is for the import, the second for the export
    // further down.
    chooser.answers << source.fileName() << dir.filePath("Exported.docx");
    ScriptedDialogRunner runner;
    runner.answer(mrNo); // "Don't Save"
    f->aImportTemplate->trigger();
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().first().text.contains("Save changes made to the template?"));
    // The next save makes a new template; the old one kept its text.
    QVERIFY(f->templateGUID().isEmpty());
    QVERIFY(f->Modified());
    QVERIFY(!documentXml(sql::scalar(db(), "SELECT Doc FROM WordTemp WHERE \"GUID\" = ?", {guid}).toByteArray()).contains("unsaved"));
    f->aExportTemplate->trigger();
    QFile exported(dir.filePath("Exported.docx"));
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // The export writes what the window holds: this document was never saved, and its old picture
    // name is already the current one.
    QCOMPARE(docPrNames(exported.readAll()), QStringList{"Images.Additional_3"});
}

// Checks that an edit touches nothing but the main document part of a template made elsewhere, and
// within that part leaves the floating objects as they were.
void TstNewWord::libreOfficeTemplateKeepsItsParts()
{
    const QByteArray original = fixture("libreoffice-template.docx");
    QVERIFY(!original.isEmpty());
    const QString guid = InsertRow(db(), "WordTemp", {{"Name", "LibreOffice"}, {"Type", 2}, {"Doc", original}});
    auto f = form(true, guid);
    // There is nothing old to convert in this file, so opening it must not count as a change.
    QVERIFY(!f->Modified());
    QVERIFY(f->Editor->toPlainText().contains("Text beside the picture."));
    // Edit the text.
    QTextCursor c(f->Editor->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" Edited here."));
    // A new cursor starts at the beginning, so this adds to the end of the first paragraph. The
    // two edits show that saving works at both ends of the document.
    QTextCursor first(f->Editor->document());
    first.movePosition(QTextCursor::EndOfBlock);
    first.insertText(QStringLiteral(" Now with a garden."));
    QVERIFY(f->Modified());
    f->SaveTemplate();
    const QByteArray saved = sql::scalar(db(), "SELECT Doc FROM WordTemp WHERE \"GUID\" = ?", {guid}).toByteArray();
    std::optional<OoxmlPackage> before = OoxmlPackage::fromBytes(original);
    std::optional<OoxmlPackage> after = OoxmlPackage::fromBytes(saved);
    QVERIFY(before && after);
    QStringList names = before->partNames(), savedNames = after->partNames();
    // Sorted because the order of the parts inside the package may change; the set of names may
    // not.
    names.sort();
    savedNames.sort();
    QCOMPARE(savedNames, names);
    // The main part is left out because it holds the edits. The others must be the same byte for
    // byte.
    for (const QString& part : before->partNames())
        if (part != QLatin1String("word/document.xml"))
            QVERIFY2(after->part(part) == before->part(part), qPrintable(part));
    const QStringList floatingBefore = floating(before->part("word/document.xml"));
    // Checking the size first matters: if both lists were empty, the comparison below would pass
    // without comparing anything.
    QCOMPARE(floatingBefore.size(), 4); // two alternate contents, two anchors
    QCOMPARE(floating(after->part("word/document.xml")), floatingBefore);
    const QString xml = QString::fromUtf8(after->part("word/document.xml"));
    QVERIFY(xml.contains("Now with a garden."));
    QVERIFY(xml.contains("Edited here."));
    QVERIFY(xml.contains("<w:headerReference")); // the section with its header
    // Opened again, the same text.
    auto again = form(true, guid);
    QVERIFY(again->Editor->toPlainText().contains("Particulars for the property. Now with a garden."));
}

// Has the suite itself read a template saved by the editor, which shows that the file is
// acceptable outside this program.
void TstNewWord::savedTemplateInLibreOffice()
{
    REQUIRE_OFFICE();
    const QString guid = designedTemplate(QStringLiteral("Samples"));
    const QByteArray docx = sql::scalar(db(), "SELECT Doc FROM WordTemp WHERE \"GUID\" = ?", {guid}).toByteArray();
    QCOMPARE(documentXml(docx).count("DOCVARIABLE Houses.RoomDesc"), 1); // its sample's runs are one field's result
    // The floor plan caption is a text field, so the main picture is the one drawing in the
    // template.
    QCOMPARE(docPrNames(docx), QStringList{"Images.MainImage"});
    QTemporaryDir dir;
    QFile in(dir.filePath("t.docx"));
    QVERIFY(in.open(QIODevice::WriteOnly));
    in.write(docx);
    in.close();
    QString error;
    QVERIFY2(ConvertWithOffice(LibreOfficeProgram(), in.fileName(), dir.filePath("t.pdf"), OfficeConversionTimeoutMs, &error),
             qPrintable(error));
    QFile pdf(dir.filePath("t.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QString text = pdfText(pdf.readAll());
    // No property is involved, so the sample text saved as each field's result is what gets
    // printed.
    for (const char* sample : {"Bedrooms: NO. BEDS", "PRICE ASKING", "BRANCH ADDRESS, STREET NAME", "Images - Floorplan Caption (2)",
                               "VERSION DATE", "This is the Houses.RoomDesc field"})
        QVERIFY2(text.contains(QLatin1String(sample)), qPrintable(text));
}

// Takes a template and a house through to a stored PDF, then does it again under the same name.
void TstNewWord::generateStoresPdf()
{
    const QString guid = designedTemplate(QStringLiteral("Brochure"));
    QVERIFY(!guid.isEmpty());
    Names names;
    names.docNames = {QStringLiteral("Brochure")};
    auto f = form(false, guid, m_house);
    QCOMPARE(f->mode(), TNewWordForm::Mode::Generate);
    // A generated document counts as unsaved from the start, since it exists nowhere but in the
    // window; this is also why closing it asks a question.
    QVERIFY(f->Modified());
    QVERIFY(f->aSavePDF->isEnabled());
    QVERIFY(!f->aSaveTemplate->isVisible());
    const QString shown = f->Editor->toPlainText();
    QVERIFY2(shown.contains("Bedrooms: 3 | \u00a3250,000 | 1 Market Place, Hollowmere, HM1 1AA | Ground floor | 01/02/2026"),
             qPrintable(shown));
    f->resize(1024, 768);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QVERIFY(!f->MergeItems->isVisible());
    test::Shoot(*f, QStringLiteral("newword/generate"));
    QVERIFY(f->SavePDF());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QVERIFY(!f->Modified());
    // The house had no stored documents yet, so there was nothing to offer; the second run below
    // is offered the name stored here.
    QCOMPARE(names.offeredDocs, QStringList());
    const QSqlRecord row = sql::firstRow(db(), "SELECT IsPDF, StoredDoc FROM StoredDocs WHERE HouseGUID = ? AND StoredName = ?",
                                         {m_house, "Brochure"});
    QVERIFY(!row.isEmpty());
    QVERIFY(row.value(0).toBool());
    const QByteArray pdf = row.value(1).toByteArray();
    QVERIFY(pdf.startsWith("%PDF"));
    const QString text = pdfText(pdf);
    for (const char* value : {"Bedrooms: 3", "\u00a3250,000", "1 Market Place, Hollowmere, HM1 1AA", "Ground floor", "01/02/2026",
                              "1 High Street, Hollowmere, HM1 2BB", "Rooms: Kitchen 12 ft", "Lounge 15 ft"})
        QVERIFY2(text.simplified().contains(QString::fromUtf8(value)), qPrintable(text));
    const QString info = pdfText(pdf, {QStringLiteral("pdfinfo")});
    QVERIFY2(info.contains(QRegularExpression("Author:\\s+HLM")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Subject:\\s+PDF Template")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Title:\\s+ PDF Template")), qPrintable(info));
    // A4 is 210 mm wide, and 210 / 25.4 * 72 is a little over 595 points.
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595")), qPrintable(info));

    // A second PDF of the same name replaces the first.
    names.docNames = {QStringLiteral("Brochure")};
    auto again = form(false, guid, m_house);
    QVERIFY(again->SavePDF());
    QCOMPARE(names.offeredDocs, QStringList{"Brochure"});
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM StoredDocs WHERE HouseGUID = ?", {m_house}).toInt(), 1);
}

// Covers fields outside the normal flow of text: one in a floating text box and several in the
// page header, written in both the long and the simple form.
void TstNewWord::generateFillsTextBoxesAndPageNumbers()
{
    const QString box = QStringLiteral("<w:p><w:r><w:t>Card</w:t></w:r><w:r><w:drawing><wp:anchor><wp:docPr id=\"9\" name=\"Box\"/>"
                                       "<a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent><w:p>")
                        + complexField(" DOCVARIABLE Houses.AskPrice ", "PRICE ASKING")
                        + QStringLiteral("</w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
                                         "</w:drawing></w:r></w:p>");
    // Page number and page count carry the old result 9, so "Page 1 of 1" in the PDF can only come
    // from working the fields out anew.
    const QString header = QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>") + complexField(" PAGE ", "9")
                           + QStringLiteral("<w:r><w:t xml:space=\"preserve\"> of </w:t></w:r>")
                           + QStringLiteral("<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>9</w:t></w:r></w:fldSimple>")
                           + QStringLiteral("<w:r><w:t xml:space=\"preserve\"> for </w:t></w:r>")
                           + complexField(" DOCVARIABLE Houses.HouseRef ", "HOUSEREF") + QStringLiteral("</w:p>");
    const QString guid = InsertRow(db(), "WordTemp", {{"Name", "Card"}, {"Type", 2}, {"Doc", docxWithBody(box, header)}});
    Names names;
    names.docNames = {QStringLiteral("Card")};
    auto f = form(false, guid, m_house);
    // The text box is kept, its field filled.
    const QString xml = documentXml(f->DocumentBytes());
    QVERIFY2(xml.contains(QString::fromUtf8("<w:t xml:space=\"preserve\">\u00a3250,000</w:t>")), qPrintable(xml));
    QVERIFY(!xml.contains("PRICE ASKING"));
    QVERIFY(f->SavePDF());
    const QString text = pdfText(sql::scalar(db(), "SELECT StoredDoc FROM StoredDocs WHERE StoredName = ?", {"Card"}).toByteArray());
    QVERIFY2(text.contains("Page 1 of 1 for HOL0000001"), qPrintable(text));
    QVERIFY2(text.contains("\u00a3250,000"), qPrintable(text)); // the text box prints
}

// Runs the template from the design window against a sample house. The action needs both a chosen
// property and a template without unsaved changes.
void TstNewWord::testMode()
{
    const QString guid = designedTemplate(QStringLiteral("Sample run"));
    auto f = form(true, guid);
    QVERIFY(!f->aTest->isEnabled());
    f->OpenSampleList();
    QCOMPARE(f->cbSelectProperty->count(), 1); // not the archived one
    // Filling the list is not enough, as a property must also be chosen.
    QVERIFY(!f->aTest->isEnabled());
    f->cbSelectProperty->setCurrentIndex(0);
    QVERIFY(f->aTest->isEnabled());
    ScriptedDialogRunner runner;
    bool checked = false;
    // Queued before the trigger, since the test window blocks until it is closed and this callback
    // is what closes it.
    runner.expect([&](QDialog& d) {
        auto* t = qobject_cast<TNewWordForm*>(&d);
        QVERIFY(t);
        QCOMPARE(t->mode(), TNewWordForm::Mode::Test);
        QCOMPARE(t->windowTitle(), QString("1 High Street, Hollowmere, HM1 2BB"));
        QVERIFY(t->Editor->isReadOnly());
        QVERIFY(!t->Modified());
        QVERIFY(!t->aSavePDF->isEnabled());
        QVERIFY(t->Editor->toPlainText().contains("\u00a3250,000"));
        t->close(); // asks nothing
        // A check that fails in the callback returns from the callback alone, so this flag is how
        // the test knows that all of them were reached.
        checked = true;
    });
    f->aTest->trigger();
    QVERIFY(checked);
    QCOMPARE(runner.faults(), 0);
    // One dialog in all, the test window itself, so closing it brought up no question.
    QCOMPARE(runner.seen().size(), 1);
    // Changed, the template must be saved before it is tested.
    f->Editor->textCursor().insertText("x");
    QVERIFY(!f->aTest->isEnabled());
}

// Turns a stored document into a PDF in its own row. The name is known already, so no answer is
// queued for a name question, and the window is never shown.
void TstNewWord::convertMode()
{
    const QByteArray docx = fixture("libreoffice-template.docx");
    InsertRow(db(), "StoredDocs", {{"HouseGUID", m_house}, {"StoredName", "Inventory"}, {"IsPDF", false}, {"StoredDoc", docx}});
    auto f = form(false, QString(), m_house, QStringLiteral("Inventory"));
    QCOMPARE(f->mode(), TNewWordForm::Mode::Convert);
    QVERIFY(f->Modified());
    QVERIFY(f->SavePDF());
    QVERIFY(!f->isVisible());
    const QSqlRecord row = sql::firstRow(db(), "SELECT IsPDF, StoredDoc FROM StoredDocs WHERE HouseGUID = ?", {m_house});
    QVERIFY(row.value(0).toBool());
    const QByteArray pdf = row.value(1).toByteArray();
    const QString text = pdfText(pdf);
    QVERIFY(text.contains("Text beside the picture."));
    QVERIFY2(text.contains("Hollowmere Estates header"), qPrintable(text)); // the template's header
    QVERIFY(text.contains("Inside the box")); // the text box
    // The PDF is written out for a look by eye only when the run has a folder for screenshots.
    if (const QString folder = test::ShotFolder("newword"); !folder.isEmpty()) {
        QFile out(QDir(folder).filePath("convert.pdf"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pdf);
    }
    // The floating picture is printed, though the editor shows it as a box.
    const QStringList images = pdfText(pdf, {QStringLiteral("pdfimages"), QStringLiteral("-list")}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 3); // two heading lines and the picture
    // Still one row, so the PDF took the place of the document and was not added beside it.
    QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM StoredDocs").toInt(), 1);
}

void TstNewWord::docWithoutOfficeStoresNothing()
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    // The path belongs to the whole process, so it is put back by a guard that also runs when a
    // failed check returns early; otherwise later tests would not find the suite or the PDF tools.
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    QVERIFY(LibreOfficeProgram().isEmpty());
    // These bytes are not a .docx package, so converting them depends on the suite, which the
    // changed path has just hidden.
    const QByteArray doc = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0');
    InsertRow(db(), "StoredDocs", {{"HouseGUID", m_house}, {"StoredName", "Old"}, {"IsPDF", false}, {"StoredDoc", doc}});
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    // The result is an optional holding false, which is not the same as an empty optional, so the
    // comparison names the full type.
    QCOMPARE(ConvertWithBuiltInEditor(doc, m_house, QStringLiteral("Old"), db()), std::optional<bool>(false));
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(OfficeMissingText()));
    QCOMPARE(sql::scalar(db(), "SELECT IsPDF FROM StoredDocs WHERE StoredName = ?", {"Old"}).toBool(), false);
    // A .docx converts without the suite, through the same path the particulars window takes.
    const QByteArray docx = fixture("libreoffice-template.docx");
    InsertRow(db(), "StoredDocs", {{"HouseGUID", m_house}, {"StoredName", "New"}, {"IsPDF", false}, {"StoredDoc", docx}});
    QCOMPARE(ConvertWithBuiltInEditor(docx, m_house, QStringLiteral("New"), db()), std::optional<bool>(true));
    QVERIFY(sql::scalar(db(), "SELECT IsPDF FROM StoredDocs WHERE StoredName = ?", {"New"}).toBool());
}

// Follows the path the particulars window takes when there is no suite: the built-in editor is
// chosen, opens in generate mode and asks for a name in the real dialog, as no Names object is
// active here.
void TstNewWord::particularsWithoutOffice()
{
    const QString guid = designedTemplate(QStringLiteral("Window card"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    QVERIFY(UseBuiltInTemplateEditor());
    // The particulars window's step opens the editor in generate mode; its
    // PDF is named in the stored-document dialog.
    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& d) {
        auto* f = qobject_cast<TNewWordForm*>(&d);
        QVERIFY(f);
        QCOMPARE(f->mode(), TNewWordForm::Mode::Generate);
        f->aSavePDF->trigger();
    });
    // This dialog opens while the trigger in the first callback is still running, so both
    // callbacks are queued beforehand and in the order the dialogs appear.
    runner.expect([&](QDialog& d) {
        auto* names = qobject_cast<TStoredDocForm*>(&d);
        QVERIFY(names);
        // The template's name is offered as the document's name; it is changed below to show that
        // the typed name is the one stored.
        QCOMPARE(names->cbStoredDocs->currentText(), QString("Window card"));
        names->cbStoredDocs->setCurrentText(QStringLiteral("Window card A4"));
        names->btnSave->click();
    });
    QCOMPARE(GenerateWithBuiltInEditor(nullptr, m_house, guid, db()), std::optional<bool>(true));
    QCOMPARE(runner.faults(), 0);
    QVERIFY(sql::scalar(db(), "SELECT IsPDF FROM StoredDocs WHERE HouseGUID = ? AND StoredName = ?", {m_house, "Window card A4"})
                .toBool());
}

// Covers the question asked on closing for both a template and a generated document. Each block
// has its own runner, so seen() starts empty in the second.
void TstNewWord::closingQuestions()
{
    {
        auto f = form(true, QString());
        f->show();
        f->Editor->textCursor().insertText("Draft");
        ScriptedDialogRunner runner;
        runner.answer(mrCancel);
        f->close();
        QVERIFY(f->isVisible()); // Cancel keeps every change
        QVERIFY(runner.seen().first().text.contains("Save changes made to the template?"));
        // The window is still open after Cancel, so it can be closed again with a different
        // answer.
        runner.answer(mrNo);
        f->close();
        QVERIFY(!f->isVisible());
        QCOMPARE(sql::scalar(db(), "SELECT COUNT(*) FROM WordTemp").toInt(), 0);
    }
    {
        const QString guid = designedTemplate(QStringLiteral("Closing"));
        auto f = form(false, guid, m_house);
        f->show();
        ScriptedDialogRunner runner;
        runner.answer(mrNo);
        // Nothing was typed here; the question comes up because a generated document is unsaved
        // from the moment it is opened.
        f->close();
        QVERIFY(!f->isVisible());
        QVERIFY(runner.seen().first().text.contains("Save the generated document as a PDF for the associated property?"));
        QCOMPARE(f->result(), int(QDialog::Rejected));
    }
}

// Besides the picture, this checks that the list of merge items can be used from the keyboard
// alone.
void TstNewWord::designScreenshot()
{
    const QString guid = designedTemplate(QStringLiteral("Screenshot"));
    auto f = form(true, guid);
    f->setWindowTitle(f->templateName());
    f->resize(1024, 768);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QVERIFY(f->MergeItems->isVisible());
    // One row for each catalogue entry, so a catalogue position can be used as a row number below.
    QCOMPARE(f->MergeItems->count(), 122);
    QCOMPARE(f->MergeItems->item(0)->text(), QString("Houses.AccommodationText"));
    // From the keyboard: Alt+M to the list, an item, Enter inserts it.
    f->Editor->setFocus();
    // Focus was put in the editor first, so it is the shortcut that has to move it. The move may
    // need the event loop, which is why the next line waits and does not test once.
    QTest::keyClick(f.get(), Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(f->MergeItems->hasFocus());
    f->MergeItems->setCurrentRow(itemIndex("Houses.NumBaths"));
    QTest::keyClick(f->MergeItems, Qt::Key_Return);
    QVERIFY(f->Modified());
    QVERIFY(f->Editor->toPlainText().contains("NO. BATHS"));
    test::Shoot(*f, QStringLiteral("newword/design"));
}

// Provides main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstNewWord)
#include "tst_newword.moc"
