/*
 * Tests how a Word template is read, checked and filled in. A Python script builds the templates
 * and also takes the results apart, returning them as JSON, so a merged file is judged by
 * something other than the C++ code that wrote it. Small slots cover placeholder names, JPEG
 * comments, entry names in the archive and custom properties. merge() then runs the whole path:
 * build, fill through callbacks, save, inspect and read again. Without python3 the slots that need
 * a template fail.
 */
#include "OoxmlPackage.h"
#include "OoxmlParts.h"
#include "WordTemplate.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include "TestHelpers.h"

#include <QtTest>

using namespace hlm;
using namespace hlm::letters;

namespace {

const QString Fixture = QStringLiteral(HLM_TEST_FIXTURES "/docx_fixture.py");

// A JPEG carrying a placeholder's name in its comment segment.
QByteArray jpegNamed(const QString& comment)
{
    const QByteArray plain = test::Jpeg(Qt::gray);
    const QByteArray text = comment.toUtf8();
    QByteArray segment("\xFF\xFE", 2);
    segment.append(char((text.size() + 2) >> 8)).append(char((text.size() + 2) & 0xFF)).append(text);
    return plain.left(2) + segment + plain.mid(2);
}

// Runs the fixture script and returns what it prints. ok becomes false if the script cannot start,
// takes over a minute or ends with an exit code other than 0; the output is returned even then.
QString python(const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{Fixture} + args);
    const bool done = p.waitForFinished(60000) && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns the bytes of a fresh template, or an empty array on failure. The file stays in dir as
// template.docx, where merge() inspects it again.
QByteArray makeTemplate(const QTemporaryDir& dir)
{
    const QString file = dir.filePath(QStringLiteral("template.docx"));
    bool ok = false;
    python({QStringLiteral("make"), file}, &ok);
    QFile f(file);
    return ok && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Does not report failure: if the script prints no valid JSON the object is empty, and the
// callers' comparisons fail on missing values.
QJsonObject inspect(const QString& file)
{
    return QJsonDocument::fromJson(python({QStringLiteral("inspect"), file}).toUtf8()).object();
}

// Builds a package with an entry of the given name. Every call uses the same file name, so the
// bytes are read into memory before another call can replace them.
QByteArray hostileTemplate(const QTemporaryDir& dir, const QString& entry)
{
    const QString file = dir.filePath(QStringLiteral("hostile.docx"));
    bool ok = false;
    python({QStringLiteral("hostile"), file, entry}, &ok);
    QFile f(file);
    return ok && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstWordTemplate : public QObject {
    Q_OBJECT

private slots:
    void placeholderNames_data();
    void placeholderNames();
    void placeholderInJpegComment();
    void unsafeEntriesRefused_data();
    void unsafeEntriesRefused();
    void readsEveryPlaceholder();
    void customProperties();
    void merge();
};

// The spaces decide: "Image 3" is a placeholder, "Image12" is not. MainImage must stand without a
// number. "Picture 1" has to be refused because merge() gives such names to drawings it has
// filled, and they must not be taken for placeholders again.
void TstWordTemplate::placeholderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("placeholder");
    QTest::newRow("numbered") << "Image 3" << true;
    QTest::newRow("made unique") << "Image 3   B" << true;
    QTest::newRow("main") << "MainImage" << true;
    QTest::newRow("thumbnail") << "Thumbnail" << true;
    QTest::newRow("floor plan") << "Floorplan 12" << true;
    QTest::newRow("no space: a pasted picture") << "Image12" << false;
    QTest::newRow("main with a number") << "MainImage 1" << false;
    QTest::newRow("handled") << "Pct 4 3" << false;
    QTest::newRow("other word") << "Picture 1" << false;
}

void TstWordTemplate::placeholderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, placeholder);
    QCOMPARE(IsPicturePlaceholderName(name), placeholder);
}

void TstWordTemplate::placeholderInJpegComment()
{
    QCOMPARE(PlaceholderNameInJpeg(jpegNamed(QStringLiteral("HLM-Placeholder: Image 3"))), QStringLiteral("Image 3"));
    // The prefix alone is not enough; what follows must also be a valid placeholder name.
    QCOMPARE(PlaceholderNameInJpeg(jpegNamed(QStringLiteral("HLM-Placeholder: Nonsense"))), QString());
    QCOMPARE(PlaceholderNameInJpeg(jpegNamed(QStringLiteral("Made by a camera"))), QString());
    QCOMPARE(PlaceholderNameInJpeg(test::Jpeg(Qt::red)), QString());
    // The length field claims 65535 bytes, but the data ends right there. The answer must be
    // empty, with no reading past the array.
    QCOMPARE(PlaceholderNameInJpeg(QByteArray("\xFF\xD8\xFF\xFE\xFF\xFF", 6)), QString()); // a length past the end
}

// Each name is something other than a relative path below the package root written with forward
// slashes.
void TstWordTemplate::unsafeEntriesRefused_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("parent") << "../../x";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("backslash") << "word\\a.xml";
    QTest::newRow("drive") << "C:/a.xml";
}

void TstWordTemplate::unsafeEntriesRefused()
{
    QFETCH(QString, entry);
    QTemporaryDir dir;
    QString error;
    const QByteArray bytes = hostileTemplate(dir, entry);
    // Without this check a failed script would look like a refusal, since empty bytes do not load
    // either.
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!OoxmlPackage::fromBytes(bytes, &error));
    QVERIFY2(error.contains(QStringLiteral("not allowed")), qPrintable(error));
    // The same kind of package with an ordinary entry name loads, so the refusal above comes from
    // the name alone.
    QVERIFY(OoxmlPackage::fromBytes(hostileTemplate(dir, QStringLiteral("word/extra.bin"))));
    QVERIFY(!OoxmlPackage::fromBytes(QByteArray("not a zip")));
}

// Compares each placeholder as kind, name and place, so one of kind 2 called "Image 3" reads
// "2:Image 3". That name also appears with kind 3, and both must be reported.
void TstWordTemplate::readsEveryPlaceholder()
{
    QTemporaryDir dir;
    const QByteArray bytes = makeTemplate(dir);
    QVERIFY(!bytes.isEmpty());
    QString error;
    const std::optional<WordTemplate> t = WordTemplate::fromBytes(bytes, &error);
    QVERIFY2(t, qPrintable(error));
    QStringList seen;
    for (const TTemplatePlaceholder& p : t->placeholders())
        seen << QStringLiteral("%1:%2%3").arg(int(p.kind)).arg(p.name, p.inHeader ? QStringLiteral(" (header)") : QString());
    const QStringList expected = {"0:Houses.AskPrice",    "2:Image 3",    "0:Houses.Password",
                                  "1:x",                  "0:Houses.Town", "1:roomdesc",
                                  "3:Image 3",            "3:MainImage",   "3:Floorplan 1",
                                  "0:Branches.BranchName (header)"};
    // Sorting leaves the order of discovery out of the check, but a missing or doubled entry still
    // fails.
    QStringList sortedSeen = seen, sortedExpected = expected;
    sortedSeen.sort();
    sortedExpected.sort();
    QCOMPARE(sortedSeen, sortedExpected);
}

void TstWordTemplate::customProperties()
{
    QTemporaryDir dir;
    std::optional<WordTemplate> t = WordTemplate::fromBytes(makeTemplate(dir));
    QVERIFY(t);
    // This is a reference into the template, so the edits below change t itself, and p is valid
    // only as long as t lives.
    OoxmlPackage& p = t->package();
    QCOMPARE(ooxml::customProperty(p, QStringLiteral("PagesCount"))->toDouble(), 2.0);
    QCOMPARE(ooxml::customProperty(p, QStringLiteral("IsFixed"))->toString(), QStringLiteral("yes"));
    QVERIFY(!ooxml::customProperty(p, QStringLiteral("Missing")));
    ooxml::setCustomNumberProperty(p, QStringLiteral("PagesCount"), 3);
    QCOMPARE(ooxml::customProperty(p, QStringLiteral("PagesCount"))->toInt(), 3);
    ooxml::removeCustomProperty(p, QStringLiteral("PagesCount"));
    QVERIFY(!ooxml::customProperty(p, QStringLiteral("PagesCount")));
    // Removing one property must leave its neighbour in place.
    QVERIFY(ooxml::customProperty(p, QStringLiteral("IsFixed")));

    // A package without custom properties gets the part, its type and its relationship.
    p.removePart(QStringLiteral("docProps/custom.xml"));
    ooxml::setCustomNumberProperty(p, QStringLiteral("PagesCount"), 1);
    const QString file = dir.filePath(QStringLiteral("props.docx"));
    QVERIFY(p.saveFile(file));
    const QJsonObject seen = inspect(file);
    // The script reports type and value together: the number 1 is stored as the integer type i4.
    QCOMPARE(seen.value("custom").toObject().value("PagesCount").toArray().first().toString(), QStringLiteral("i4:1"));
}

// Fills the template through three callbacks, then checks the saved file from outside: fields,
// document variables, paragraphs, pictures and namespaces. At the end the result is opened as a
// template again.
void TstWordTemplate::merge()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("template.docx"));
    std::optional<WordTemplate> t = WordTemplate::fromBytes(makeTemplate(dir));
    QVERIFY(t);
    // Taken after makeTemplate(), which writes the file. It records the state that the original
    // picture and the namespaces are compared with later.
    const QJsonObject before = inspect(source);
    const QByteArray red = test::Jpeg(Qt::red), blue = test::Jpeg(Qt::blue);
    QStringList asked;
    TTemplateValues values;
    values.fieldValue = [&](const QString& table, const QString& column) {
        asked << table + QLatin1Char('|') + column;
        if (column == QLatin1String("AskPrice"))
            return QStringLiteral("\u00A3250,000");
        // The "&" and "<" would break the XML if written as they are. The checks below expect the
        // very same text back, so the merge has to escape them.
        if (column == QLatin1String("Town"))
            return QStringLiteral("Hollowmere & <Co>");
        if (column == QLatin1String("BranchName"))
            return QStringLiteral("Central");
        return QStringLiteral("Invalid Field");
    };
    values.picture = [&](const QString& name) {
        if (name == QLatin1String("Image 3"))
            return red;
        if (name == QLatin1String("MainImage"))
            return blue;
        // An empty array means there is no picture for this name, which is the case for Floorplan
        // 1.
        return QByteArray();
    };
    // The return type has to be spelled out, since a list and nullopt have no common type the
    // compiler could deduce.
    values.richText = [](const QString& column) -> std::optional<QStringList> {
        if (column == QLatin1String("roomdesc"))
            return QStringList{QStringLiteral("Kitchen 12'"), QStringLiteral("Lounge 15'")};
        return std::nullopt;
    };
    // readsEveryPlaceholder() finds ten placeholders in this template, and at least nine must be
    // counted as filled.
    QVERIFY(t->merge(values) >= 9);
    QVERIFY(!asked.contains(QStringLiteral("Houses|HouseRef")));
    const QString merged = dir.filePath(QStringLiteral("merged.docx"));
    QString error;
    QVERIFY2(t->package().saveFile(merged, &error), qPrintable(error));

    const QJsonObject after = inspect(merged);
    QVERIFY2(after.value("fieldCodes").toArray().isEmpty(), qPrintable(QJsonDocument(after.value("fieldCodes").toArray()).toJson()));
    // The field codes in the body are gone, but the one in the footer must survive the merge.
    QCOMPARE(after.value("footerFieldCodes").toArray().size(), 1);
    const QJsonObject vars = after.value("docVars").toObject();
    // Every field value is also kept as a document variable named table.column, even "Invalid
    // Field" for a column the callback does not know.
    QCOMPARE(vars.value("Houses.AskPrice").toString(), QStringLiteral("\u00A3250,000"));
    QCOMPARE(vars.value("Houses.Town").toString(), QStringLiteral("Hollowmere & <Co>"));
    QCOMPARE(vars.value("Branches.BranchName").toString(), QStringLiteral("Central"));
    QCOMPARE(vars.value("Houses.Password").toString(), QStringLiteral("Invalid Field"));
    // The variables go where the schema wants them: before the revision ids.
    QCOMPARE(after.value("settingsOrder").toArray().toVariantList(), QVariantList({"zoom", "docVars", "rsids"}));

    QStringList paragraphs;
    for (const QJsonValue& p : after.value("paragraphs").toArray())
        paragraphs << p.toString();
    // The value replaces the field only; "Price: " before it and " only" after it stay.
    QVERIFY2(paragraphs.contains(QStringLiteral("Price: \u00A3250,000 only")), qPrintable(paragraphs.join('|')));
    QVERIFY(paragraphs.contains(QStringLiteral("Hollowmere & <Co>")));
    // Two lines of rich text become two paragraphs. The first joins the text in front of the field
    // and the last takes the text behind it, hence "Rooms: Kitchen 12'" and "Lounge 15' after".
    QVERIFY(paragraphs.contains(QStringLiteral("Rooms: Kitchen 12'")));
    QVERIFY(paragraphs.contains(QStringLiteral("Lounge 15' after")));
    QVERIFY(paragraphs.contains(QStringLiteral("Invalid Field")));
    QVERIFY(!paragraphs.join('|').contains(QStringLiteral("sample")));
    QVERIFY(!paragraphs.join('|').contains(QStringLiteral("PRICE ASKING")));

    // Pictures: each replaced drawing its own new part; the shared original untouched.
    // The drawings in document order: Image 3, Image12, MainImage, Floorplan 1, the included picture.
    QList<QJsonObject> list;
    for (const QJsonValue& d : after.value("drawings").toArray())
        list << d.toObject();
    QCOMPARE(list.size(), 5);
    // The map finds drawings by name, but equal names would overwrite each other, so renamed
    // drawings are taken from the list by position.
    QMap<QString, QJsonObject> drawings;
    for (const QJsonObject& d : list)
        drawings.insert(d.value("name").toString(), d);
    const QJsonObject image3 = list.at(0), main = list.at(2);
    QCOMPARE(image3.value("name").toString(), QStringLiteral("Picture 1"));
    QCOMPARE(main.value("name").toString(), QStringLiteral("Picture 3"));
    QVERIFY(image3.value("target").toString() != main.value("target").toString());
    QVERIFY(image3.value("target").toString() != QLatin1String("media/image1.jpeg"));
    QCOMPARE(QByteArray::fromBase64(image3.value("bytes").toString().toLatin1()), red);
    QCOMPARE(QByteArray::fromBase64(main.value("bytes").toString().toLatin1()), blue);
    QCOMPARE(after.value("original1").toString(), before.value("original1").toString());
    // Image12 is no placeholder name, so this drawing keeps both its name and its picture.
    QCOMPARE(drawings.value("Image12").value("target").toString(), QStringLiteral("media/image2.jpeg"));
    // No drawing may still be called Floorplan 1, although the callback had no bytes for it.
    // Otherwise the template would show an open placeholder again below.
    QVERIFY(drawings.contains(QStringLiteral("Pct 4 1")));
    QVERIFY(!drawings.contains(QStringLiteral("Floorplan 1")));
    // The included picture also asks for Image 3 and so gets the same red bytes.
    QCOMPARE(QByteArray::fromBase64(list.at(4).value("bytes").toString().toLatin1()), red);
    // The root's namespaces, those named only in mc:Ignorable too, are as they were.
    QCOMPARE(after.value("rootNamespaces").toArray(), before.value("rootNamespaces").toArray());
    QCOMPARE(after.value("ignorable").toString(), QStringLiteral("w14 wp14"));

    // The merged document reads back as a template with nothing left to fill.
    QFile f(merged);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const std::optional<WordTemplate> again = WordTemplate::fromBytes(f.readAll());
    QVERIFY(again);
    QVERIFY(again->placeholders().isEmpty());
    // The variable is still readable although its field is gone, so the merged values can be
    // looked up later.
    QCOMPARE(again->docVariable(QStringLiteral("Houses.AskPrice")).value_or(QString()), QStringLiteral("\u00A3250,000"));
}

QTEST_MAIN(TstWordTemplate)
#include "tst_wordtemplate.moc"
