/*
 * Checks the values, pictures and rich text that a Word template receives from the database for
 * one property. initTestCase() fills the test database once with a branch, a negotiator, a full
 * house, a nearly empty house and four images, and the later tests only read these rows. They pass
 * context() to GetFieldValue, GetPicture and GetRichText, changing its house where they need the
 * bare one or none. The last test runs the same data through a whole template. A marker planted in
 * secret columns lets one test sweep a long list of fields for leaks.
 */
#include "schema/Catalogue.h"
#include "platform/core/Money.h"
#include "shell/data/Settings.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "schema/Triggers.h"
#include "letters/WordTemplate.h"
#include "letters/WordTemplateValues.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include "TestHelpers.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {

// Short enough for the narrowest secret column (the alarm code).
const QString Marker = QStringLiteral("SECRET42");

} // namespace

// m_session is declared after m_tdb and so is destroyed before it. The rows made in initTestCase()
// are shared, so a test that changed them would affect those after it.
class TstWordTemplateValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldValues_data();
    void fieldValues();
    void withoutAProperty();
    void secretsNeverShow();
    void catalogue();
    void pictures_data();
    void pictures();
    void richText_data();
    void richText();
    void mergedTemplate();

private:
    QSqlDatabase& db() { return m_session->db(); }
    // Built anew for each call, so a test can change its copy freely. The fixed date of 15 June
    // 2026 keeps the unexpired lease years the same whenever the tests run. The context points at
    // m_classes and does not own it.
    TWordTemplateContext context() const { return {m_house, QStringLiteral("HOL"), QDate(2026, 6, 15), &m_classes}; }
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
    TClassifications m_classes;
    // Keys of the two houses, as returned by InsertRow; they go into HouseGUID.
    QString m_house, m_bare;
};

void TstWordTemplateValues::initTestCase()
{
    // Has to come first: it sets up m_tdb and m_session, and db() dereferences m_session.
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
    // Leaves HOL as the only branch, so no other row can supply the branch values.
    sql::exec(db(), QStringLiteral("DELETE FROM Branches"));
    test::AddBranch(db(), QStringLiteral("Hollowmere Central"), QStringLiteral("HOL"), true,
                    {{"BranchAddress", "1 Market Place\r\nHollowmere\r\nHM1 1AA"},
                     {"ValidatedEmailUsername", Marker},
                     {"ValidatedEmailPassword", Marker}});
    sql::exec(db(), QStringLiteral("UPDATE Admin SET PrintID = ?"), {QStringLiteral("HOL-PRINT")});
    const QString negotiator = test::AddUser(db(), QStringLiteral("NEG"), QStringLiteral("HOL"), QString(), {{"Initials", "JQP"}});
    // Many of these values are awkward on purpose: an address with a blank missing after a comma,
    // a text of nothing but line breaks, HTML stored as bytes beside an Overview stored as plain
    // text, and the marker as alarm code. The expected values in the data functions below depend
    // on them.
    m_house = InsertRow(db(), QStringLiteral("Houses"),
                        {{"HouseRef", "HOL0000001"},
                         {"AskPrice", Money::fromPounds(250000).toVariant()},
                         {"Town", "Hollowmere"},
                         {"AddressString", "1 HIGH STREET,HOLLOWMERE, HM1 2BB"},
                         {"AddressStringLower", "1 High Street,Hollowmere"},
                         {"Address_Street", "High Street"},
                         {"DraftDetails", true},
                         {"SaleStatusInt", 4},
                         {"LeaseInt", 2},
                         {"LeaseNoYears", 99},
                         {"LeaseCommencementDate", QDate(2000, 3, 1)},
                         {"NegotiatorGUID", negotiator},
                         {"AccommodationText", "\r\n\r\n"},
                         {"ClassVal01", 3},
                         {"AlarmCode", Marker},
                         {"RoomDesc", QByteArray("<p><b>Kitchen</b> 12'</p><p>Lounge 15'</p>")},
                         {"ValuerDirections", QByteArray("<p>Park at the back</p>")},
                         {"Overview", QByteArray("Plain summary")}});
    // The bare house has a status number that is not known, and neither a negotiator nor a lease
    // term.
    m_bare = InsertRow(db(), QStringLiteral("Houses"), {{"HouseRef", "HOL0000002"}, {"LeaseInt", 1}, {"SaleStatusInt", 42}});
    // The large image is 40 pixels wide and the small one 10, so a width tells which column a
    // picture was read from. Order 12 is inserted before order 3, so a lookup by row position
    // instead of by Order would find the wrong one. None of the rows is a floor plan.
    for (const auto& [type, order, caption, colour] :
         QList<std::tuple<int, int, QString, QColor>>{{0, 1, "Front", Qt::red},
                                                      {1, 12, "Garden", Qt::green},
                                                      {1, 3, "Hall", Qt::blue},
                                                      {3, 2, "From above", Qt::yellow}})
        InsertRow(db(), QStringLiteral("NewImages"),
                  {{"HouseGUID", m_house}, {"ImageType", type}, {"Order", order}, {"Caption", caption},
                   {"LargeImage", test::Jpeg(colour, 40, 10)}, {"SmallImage", test::Jpeg(colour, 10, 10)}});
    // Two subclasses of class 1. The house has ClassVal01 = 3, which picks "Detached" and not
    // "Terraced".
    m_classes.memTblSubClasses = {{1, 3, QStringLiteral("Detached"), false, 0}, {1, 4, QStringLiteral("Terraced"), false, 0}};
}

// Two answers must be kept apart: a known field with nothing to show gives a single blank, while a
// name that is not allowed gives "Invalid Field". With bare set, the nearly empty house is read.
void TstWordTemplateValues::fieldValues_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<QString>("value");
    QTest::newRow("asking price without pence") << "Houses" << "AskPrice" << false << "\u00A3250,000";
    QTest::newRow("plain column") << "Houses" << "Town" << false << "Hollowmere";
    // The stored text lacks a blank after the first comma and has one after the second. The first
    // is added, the second is not doubled.
    QTest::newRow("address string spaced") << "Houses" << "AddressString" << false << "1 HIGH STREET, HOLLOWMERE, HM1 2BB";
    QTest::newRow("mixed case alias") << "Houses" << "AddressStringMixedCase" << false << "1 High Street, Hollowmere";
    // The part of AddressString before its first comma.
    QTest::newRow("short address") << "Houses" << "ShortAddress" << false << "1 HIGH STREET";
    QTest::newRow("split address") << "Houses" << "AddressStreet" << false << "High Street";
    QTest::newRow("draft") << "Houses" << "Draft" << false << "Draft";
    QTest::newRow("draft flag as a column") << "Houses" << "DraftDetails" << false << "True";
    QTest::newRow("status") << "Houses" << "SaleStatusInt" << false << "Sale Agreed";
    QTest::newRow("unknown status") << "Houses" << "SaleStatusInt" << true << " ";
    QTest::newRow("leasehold") << "Houses" << "LeaseInt" << false << "LEASEHOLD";
    QTest::newRow("freehold") << "Houses" << "LeaseInt" << true << "FREEHOLD";
    // The 99 years began on 1 March 2000. By 15 June 2026, 26 full years have passed, and 99 - 26
    // = 73.
    QTest::newRow("years unexpired") << "Houses" << "LeaseYearsRemaining" << false << "73";
    // A freehold gives "0" and not a blank.
    QTest::newRow("years unexpired, freehold") << "Houses" << "LeaseYearsRemaining" << true << "0";
    QTest::newRow("commencement date") << "Houses" << "LeaseCommencementDate" << false << "01/03/2000";
    QTest::newRow("negotiator") << "Houses" << "Negotiator" << false << "JQP";
    QTest::newRow("no negotiator") << "Houses" << "Negotiator" << true << " ";
    QTest::newRow("only line breaks") << "Houses" << "AccommodationText" << false << " ";
    // Tags are dropped and each HTML paragraph becomes a line, joined by a single line feed.
    QTest::newRow("full details as plain text") << "Houses" << "RoomDescText" << false << "Kitchen 12'\nLounge 15'";
    QTest::newRow("directions as plain text") << "Houses" << "ValuerDirections" << false << "Park at the back";
    QTest::newRow("classification") << "Houses" << "ClassVal01" << false << "Detached";
    QTest::newRow("classification not set") << "Houses" << "ClassVal02" << false << " ";
    // The number at the end of the name is matched against Order, here 12.
    QTest::newRow("caption") << "NewImages" << "ImageCaption12" << false << "Garden";
    QTest::newRow("main caption") << "NewImages" << "MainImageCaption" << false << "Front";
    QTest::newRow("caption without a number") << "NewImages" << "ImageCaption" << false << " ";
    QTest::newRow("branch address keeps its lines") << "Branches" << "BranchAddress" << false << "1 Market Place\r\nHollowmere\r\nHM1 1AA";
    QTest::newRow("branch address on one line") << "Branches" << "BranchAddressString" << false << "1 Market Place, Hollowmere, HM1 1AA";
    QTest::newRow("built-in editor's branch prefix") << "Branch" << "BranchAddressString" << false << "1 Market Place, Hollowmere, HM1 1AA";
    // The other table name must not be a way round the refusal that holds for Branches.
    QTest::newRow("built-in editor's branch prefix, no secrets") << "Branch" << "ValidatedEmailPassword" << false << "Invalid Field";
    QTest::newRow("print id") << "Admin" << "PrintID" << false << "HOL-PRINT";
    QTest::newRow("no such column") << "Houses" << "NoSuchColumn" << false << "Invalid Field";
    QTest::newRow("case matters") << "Houses" << "town" << false << "Invalid Field";
    QTest::newRow("alarm code") << "Houses" << "AlarmCode" << false << "Invalid Field";
    // The raw column is refused, although its text can be had through RoomDescText.
    QTest::newRow("stored file") << "Houses" << "RoomDesc" << false << "Invalid Field";
    QTest::newRow("branch login") << "Branches" << "ValidatedEmailUsername" << false << "Invalid Field";
    QTest::newRow("branch password") << "Branches" << "ValidatedEmailPassword" << false << "Invalid Field";
    // The name has to match a column as a whole, so a valid start with SQL behind it is refused.
    QTest::newRow("injection") << "Houses" << "Town FROM Users --" << false << "Invalid Field";
    // ClassVal02 above is allowed but not set and gives a blank; ClassVal11 is no field at all.
    QTest::newRow("classification out of range") << "Houses" << "ClassVal11" << false << "Invalid Field";
}

void TstWordTemplateValues::fieldValues()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, bare);
    QFETCH(QString, value);
    TWordTemplateContext c = context();
    if (bare)
        c.HouseGUID = m_bare;
    // The comparison is exact, so a blank and an empty string are different results.
    QCOMPARE(GetFieldValue(db(), c, table, column), value);
}

// Without a house the three calls show "nothing" in their own ways: a blank, empty bytes and no
// value. None of them is an error text.
void TstWordTemplateValues::withoutAProperty()
{
    TWordTemplateContext c = context();
    c.HouseGUID.clear();
    QCOMPARE(GetFieldValue(db(), c, QStringLiteral("Houses"), QStringLiteral("AskPrice")), QStringLiteral(" "));
    QVERIFY(GetPicture(db(), c, QStringLiteral("MainImage")).isEmpty());
    QVERIFY(!GetRichText(db(), c, QStringLiteral("roomdesc")));
}

void TstWordTemplateValues::secretsNeverShow()
{
    // Every column of Houses and Branches, and every catalogue name, read for
    // the property: the marker in the secret columns never comes out.
    QStringList names;
    // The names come from the built-in catalogue and not from a list written here, so a column
    // added to either table is swept as well.
    for (const QString& table : {QStringLiteral("Houses"), QStringLiteral("Branches")})
        for (const ColumnDef& c : Catalogue::builtIn().find(table)->columns)
            names << table + QLatin1Char('.') + c.name;
    for (const TFieldEntry& e : WordFieldCatalogue())
        names << e.TableName + QLatin1Char('.') + e.FName;
    for (const QString& full : names) {
        // Splits at the first dot: "Houses.AskPrice" becomes the table "Houses" and the column
        // "AskPrice".
        const QString value = GetFieldValue(db(), context(), full.section(QLatin1Char('.'), 0, 0), full.section(QLatin1Char('.'), 1));
        // Looks for the marker anywhere in the value, so it is also found inside a longer text.
        QVERIFY2(!value.contains(Marker), qPrintable(full));
    }
}

void TstWordTemplateValues::catalogue()
{
    const QList<TFieldEntry>& c = WordFieldCatalogue();
    // The size and some positions are pinned, so an entry added, removed or moved has to be
    // followed up here.
    QCOMPARE(c.size(), 72);
    QCOMPARE(c.first().FName, QStringLiteral("AccommodationText"));
    QCOMPARE(c.at(52).DisplayName, QStringLiteral("Price - Asking"));
    QCOMPARE(c.last().FName, QStringLiteral("ValuerDirections"));
    // The lines of a sample value are separated by a carriage return alone.
    QCOMPARE(c.at(10).SampValue, QStringLiteral("BRANCH ADDRESS\rSTREET NAME\rTOWN\rCOUNTY\rPOST CODE"));
    // Every plain-value entry gives a value for the property, none of them an error.
    for (const TFieldEntry& e : c)
        if (e.FType != ftcGraphic && e.FType != ftcFormatedText)
            QVERIFY2(GetFieldValue(db(), context(), e.TableName, e.FName) != QLatin1String(InvalidFieldText), qPrintable(e.FName));
}

void TstWordTemplateValues::pictures_data()
{
    QTest::addColumn<QString>("name");
    // The width shows the source: 40 for a large image, 10 for a small one, 0 when nothing is
    // expected.
    QTest::addColumn<int>("width"); // 0: none
    QTest::newRow("numbered with a space") << "Image 12" << 40;
    QTest::newRow("numbered without") << "Image12" << 40;
    // What follows the number is ignored, so this is image 3.
    QTest::newRow("made unique") << "Image 3   B" << 40;
    // Read as 12, which exists. Read as 123 it would match no row and give no picture.
    QTest::newRow("three digits read as two") << "Image 123" << 40;
    QTest::newRow("main") << "MainImage" << 40;
    QTest::newRow("thumbnail") << "Thumbnail" << 10;
    QTest::newRow("aerial") << "Aerial 2" << 40;
    QTest::newRow("missing") << "Floorplan 1" << 0;
    QTest::newRow("no number") << "Image" << 0;
    QTest::newRow("unknown") << "Picture 1" << 0;
}

void TstWordTemplateValues::pictures()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    const QByteArray bytes = GetPicture(db(), context(), name);
    // An expected width of 0 means no bytes at all, so there is nothing to decode below.
    if (width == 0) {
        QVERIFY(bytes.isEmpty());
        return;
    }
    QImage image;
    QVERIFY(image.loadFromData(bytes));
    QCOMPARE(image.width(), width);
}

void TstWordTemplateValues::richText_data()
{
    QTest::addColumn<QString>("column");
    // An empty list in a row stands for "no value".
    QTest::addColumn<QStringList>("paragraphs"); // empty: nothing
    QTest::newRow("full details") << "roomdesc" << QStringList{"Kitchen 12'", "Lounge 15'"};
    QTest::newRow("summary stored as plain text") << "Overview" << QStringList{"Plain summary"};
    QTest::newRow("not set") << "WCBullets" << QStringList{};
    QTest::newRow("another column") << "AccommodationText" << QStringList{};
    QTest::newRow("a path's base name") << "x" << QStringList{};
}

void TstWordTemplateValues::richText()
{
    QFETCH(QString, column);
    QFETCH(QStringList, paragraphs);
    const std::optional<QStringList> text = GetRichText(db(), context(), column);
    // A column without rich text must give no value, not a list without paragraphs.
    if (paragraphs.isEmpty())
        QVERIFY(!text);
    else
        QCOMPARE(text.value_or(QStringList()), paragraphs);
}

void TstWordTemplateValues::mergedTemplate()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.docx"));
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(HLM_TEST_FIXTURES "/docx_fixture.py"), QStringLiteral("make"), file});
    // Waits up to a minute and checks the exit code, so a script that failed is reported here and
    // not as a broken template below.
    QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    std::optional<WordTemplate> t = WordTemplate::fromBytes(f.readAll());
    QVERIFY(t);
    // The merge changes the template in place; the checks below read the same object.
    t->merge(PropertyTemplateValues(db(), context()));
    QCOMPARE(t->docVariable(QStringLiteral("Houses.AskPrice")).value_or(QString()), QStringLiteral("\u00A3250,000"));
    // A refused field gets the error text as its value, so the merged letter shows it instead of
    // leaving the placeholder as it was.
    QCOMPARE(t->docVariable(QStringLiteral("Houses.Password")).value_or(QString()), QStringLiteral("Invalid Field"));
    QCOMPARE(t->docVariable(QStringLiteral("Branches.BranchName")).value_or(QString()), QStringLiteral("Hollowmere Central"));
    // Nothing is left to fill: the picture the property lacks is marked as handled.
    QStringList left;
    for (const TTemplatePlaceholder& ph : t->placeholders())
        left << ph.name;
    QVERIFY2(left.isEmpty(), qPrintable(left.join('|')));
}

QTEST_MAIN(TstWordTemplateValues)
#include "tst_wordtemplatevalues.moc"
