/*
 * Runs the address look-up against a data file that is imported afresh from a CSV fixture before
 * each test. A search starts with one AFDData() call on a record and goes on with further calls on
 * the same record, each positive code meaning that the record now holds a result. A code of zero
 * or less ends it and says why. Most tests follow that loop; the rest cover the record's byte
 * layout, the error texts, and imports that fail or replace the data while the look-up is pointed
 * at it.
 */
#include "platform/postcode/AFDData.h"
#include "platform/postcode/AddressDataFile.h"
#include "platform/postcode/AddressImport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

const QString Fixture = QStringLiteral(HLM_TEST_FIXTURES "/addresses/addresses.csv");

// A failed QVERIFY leaves only this helper, so the calling test still runs on. The file is closed
// when f goes out of scope, so the bytes are on disk before the caller has it read.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every result of a search, as "Property|Street|Town|Postcode", and the code that ended it.
QStringList collect(int first, int nextOperation, AFDRecord& r, int* end)
{
    QStringList out;
    // The caller has already made the first call, so a search without results skips the loop and
    // its code goes straight to *end.
    int rc = first;
    while (rc > 0) {
        // The fields are copied out before the next call, which puts the next result into the same
        // record.
        out << r.field("Property") + '|' + r.field("Street") + '|' + r.field("Town") + '|' + r.field("Postcode");
        rc = AFDData(nextOperation, r);
    }
    *end = rc;
    return out;
}

} // namespace

class TstPostcode : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordLayout();
    void errorTexts_data();
    void errorTexts();
    void postcodeLookup_data();
    void postcodeLookup();
    void manyAddresses();
    void fieldSearch_data();
    void fieldSearch();
    void fetchByKey();
    void missingFile();
    void failedImportKeepsOldData_data();
    void failedImportKeepsOldData();
    void reimportIsSeen();

private:
    // Owns the folder that holds the data file and anything a test writes; resetting it deletes
    // the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
};

void TstPostcode::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = AddressDataFilePath(m_dir->path());
    const AddressImportResult r = ImportAddressCsv(Fixture, m_data);
    QCOMPARE(r.imported, 1056);
    QCOMPARE(r.skipped, 0);
    // Reached only when both counts match, since a failed QCOMPARE returns from init().
    UseAddressDataFile(m_data);
}

void TstPostcode::cleanup()
{
    // The look-up is turned away from the file first, while the folder that holds it still exists.
    UseAddressDataFile(QString());
    m_dir.reset();
}

void TstPostcode::recordLayout()
{
    // The record ends with its last field: CountryISO starts at 3538 and is 4 bytes wide, which
    // gives 3542. The sample below fits together the same way: Key at 2738 plus 256 is List at
    // 2994, and List's 513 bytes plus Country's 31 lead to 3538.
    QCOMPARE(AFDAddressRecordSize(), 3542);
    QCOMPARE(AFDAddressLayout().size(), 1174);
    QVERIFY(AFDAddressLayout().startsWith("Address@LX{::}@Lookup:256@Name:121@"));
    QVERIFY(AFDAddressLayout().endsWith("@Country:31@CountryISO:4"));
    const QHash<QByteArray, QPair<int, int>> sample = {
        {"Postcode", {1028, 11}}, {"LEA Code", {1452, 10}}, {"Key", {2738, 256}}, {"List", {2994, 513}},
        {"CountryISO", {3538, 4}}};
    for (const AFDField& f : AFDAddressFields())
        if (sample.contains(f.name))
            QCOMPARE(qMakePair(f.offset, f.width), sample.value(f.name));

    // A text is cut to its width, zero-terminated, and the buffer clears.
    AFDRecord r;
    // Postcode is 11 bytes wide, so 10 of the 16 letters stay and the last byte, at 1028 + 10,
    // holds the terminating zero.
    r.setField("Postcode", QStringLiteral("ABCDEFGHIJKLMNOP"));
    QCOMPARE(r.field("Postcode"), QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(r.data()[1028 + 10], '\0');
    r.Clear();
    QCOMPARE(r.field("Postcode"), QString());
    QCOMPARE(AFDData("nonsense", AFDLookupPostcode, r.data()), AFDInvalidFieldList);
}

void TstPostcode::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << -1 << "Invalid Field List";
    QTest::newRow("-2") << -2 << "No Results Found";
    QTest::newRow("-3") << -3 << "Invalid Record Number";
    QTest::newRow("-4") << -4 << "Error Opening AFD Data Files";
    QTest::newRow("-5") << -5 << "AFD Data File Read Error";
    QTest::newRow("-6") << -6 << "End of Search";
    QTest::newRow("-8") << -8 << "Conflicting Search Parameters";
    QTest::newRow("-99") << -99 << "User Cancelled";
    // -7 lies in the gap between the known codes -6 and -8 and so shows the text for an unknown
    // one. Zero and positive codes are no errors and give an empty text.
    QTest::newRow("-7") << -7 << "Unknown Error -7";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("5") << 5 << "";
}

void TstPostcode::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(AFDErrorText(code), text);
}

void TstPostcode::postcodeLookup_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<int>("end");
    // The first address has no Property, so its line begins with the separator; its house number
    // is part of Street.
    const QStringList tq7 = {QStringLiteral("|12 High Street|Kingsbridge|TQ7 1AA"),
                             QStringLiteral("Rose Cottage|High Street|Kingsbridge|TQ7 1AA")};
    QTest::newRow("known") << "TQ7 1AA" << tq7 << AFDEndOfSearch;
    QTest::newRow("lower case, no blank") << " tq71aa " << tq7 << AFDEndOfSearch;
    // The comma belongs to the Property value, so this row fails if the import splits a quoted CSV
    // field at it.
    QTest::newRow("quoted comma") << "TQ7 1AB"
                                  << QStringList{QStringLiteral("Flat 2, Quay House|Quay Road|Kingsbridge|TQ7 1AB")}
                                  << AFDEndOfSearch;
    QTest::newRow("unknown") << "ZZ9 9ZZ" << QStringList() << AFDNoResults;
    QTest::newRow("empty") << "" << QStringList() << AFDNoResults;
}

void TstPostcode::postcodeLookup()
{
    QFETCH(QString, lookup);
    QFETCH(QStringList, results);
    QFETCH(int, end);
    AFDRecord r;
    r.setField("Lookup", lookup);
    int rc = 0;
    // The search itself runs while the arguments are evaluated; collect() then only asks for the
    // results after the first.
    QCOMPARE(collect(AFDData(AFDLookupPostcode, r), AFDNextPostcode, r, &rc), results);
    QCOMPARE(rc, end);
    if (end == AFDNoResults)
        QCOMPARE(AFDErrorText(rc), QStringLiteral("No Results Found"));
    // The search is over: asking for more goes on saying so.
    QCOMPARE(AFDData(AFDNextPostcode, r), AFDEndOfSearch);
}

void TstPostcode::manyAddresses()
{
    AFDRecord r;
    r.setField("Lookup", QStringLiteral("LS1 4AP"));
    int rc = AFDData(AFDLookupPostcode, r);
    QCOMPARE(rc, 1);
    // The postcode is padded with blanks to 12 characters (7 + 5 here), so the address text can be
    // cut off at a fixed position.
    QCOMPARE(r.field("List"), QStringLiteral("LS1 4AP     1 Long Terrace, Leeds"));
    QCOMPARE(r.field("List").mid(12), QStringLiteral("1 Long Terrace, Leeds"));
    // Keeps the last positive code, because rc itself ends up holding the code that stopped the
    // loop. The codes run from 1 for the first address to 1050 for the last.
    int last = rc;
    while ((rc = AFDData(AFDNextPostcode, r)) > 0)
        last = rc;
    QCOMPARE(last, 1050);
    QCOMPARE(rc, AFDEndOfSearch);
}

void TstPostcode::fieldSearch_data()
{
    QTest::addColumn<QStringList>("criteria"); // property, street, locality, town, postcode
    QTest::addColumn<QStringList>("streets");
    // "high" is found in the middle of "12 High Street", while "KINGS" has to begin the town;
    // neither minds upper or lower case.
    QTest::newRow("street anywhere, town start")
        << QStringList{"", "high", "", "KINGS", ""} << QStringList{"12 High Street", "High Street"};
    QTest::newRow("property start") << QStringList{"rose", "", "", "", ""} << QStringList{"High Street"};
    QTest::newRow("locality") << QStringList{"", "", "Hope", "", ""} << QStringList{"1 Mill Lane"};
    QTest::newRow("postcode start") << QStringList{"", "", "", "", "tq7 1"}
                                    << QStringList{"12 High Street", "High Street", "Quay Road"};
    // Taken as a pattern, "%" would match every street; taken as text it matches none.
    QTest::newRow("wildcards are text") << QStringList{"", "%", "", "", ""} << QStringList();
    QTest::newRow("quote is text") << QStringList{"", "' OR 1=1 --", "", "", ""} << QStringList();
    QTest::newRow("no criteria") << QStringList{"", " ", "", "", ""} << QStringList();
}

void TstPostcode::fieldSearch()
{
    QFETCH(QStringList, criteria);
    QFETCH(QStringList, streets);
    AFDRecord r;
    // The order must be that of the criteria column, as values are paired with names by index.
    const char* names[] = {"Property", "Street", "Locality", "Town", "Postcode"};
    for (int i = 0; i < 5; ++i)
        r.setField(names[i], criteria.at(i));
    int rc = AFDData(AFDSearchFields, r);
    QStringList found;
    while (rc > 0) {
        found << r.field("Street");
        rc = AFDData(AFDNextSearch, r);
    }
    QCOMPARE(found, streets);
    QCOMPARE(rc, streets.isEmpty() ? AFDNoResults : AFDEndOfSearch);
}

void TstPostcode::fetchByKey()
{
    AFDRecord r;
    r.setField("Lookup", QStringLiteral("DH1 3RW"));
    QCOMPARE(AFDData(AFDLookupPostcode, r), 1);
    // The key has to be read before Clear() empties the record it is in.
    const QString key = r.field("Key");
    r.Clear();
    r.setField("Key", key);
    QCOMPARE(AFDData(AFDFetchKey, r), 1);
    QCOMPARE(r.field("Street"), QStringLiteral("3 Castle Street"));
    QCOMPARE(r.field("Town"), QStringLiteral("Durham"));
    QCOMPARE(r.field("PostalCounty"), QStringLiteral("Durham"));
    QCOMPARE(r.field("TraditionalCounty"), QStringLiteral("County Durham"));
    QCOMPARE(r.field("Country"), QStringLiteral("UK"));
    // A number that no address has, a text that is no number, and an empty key all end in the same
    // code.
    for (const QString& bad : {QStringLiteral("999999"), QStringLiteral("x"), QString()}) {
        r.Clear();
        r.setField("Key", bad);
        QCOMPARE(AFDData(AFDFetchKey, r), AFDInvalidRecord);
    }
}

void TstPostcode::missingFile()
{
    UseAddressDataFile(m_dir->filePath(QStringLiteral("none.db")));
    QCOMPARE(AFDProbe(QStringLiteral("B1 1RY")), AFDErrorOpening);
    writeFile(m_dir->filePath(QStringLiteral("none.db")), "not a database at all");
    QCOMPARE(AFDProbe(QStringLiteral("B1 1RY")), AFDErrorOpening);
    // Pointing back at the good file is enough to recover; the earlier errors do not stick.
    UseAddressDataFile(m_data);
    QCOMPARE(AFDProbe(QStringLiteral("B1 1RY")), 1);
}

void TstPostcode::failedImportKeepsOldData_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("error");
    QTest::newRow("no postcode column") << QByteArray("Street,Town\nA,B\n") << "names no Postcode column";
    QTest::newRow("cut inside a quote") << QByteArray("Street,Postcode\n\"1 A Road,TQ7 1AA\n") << "inside a quoted";
    QTest::newRow("empty") << QByteArray() << "is empty";
}

void TstPostcode::failedImportKeepsOldData()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, error);
    const QString path = m_dir->filePath(QStringLiteral("bad.csv"));
    writeFile(path, csv);
    try {
        // The target is the file in use, so a failing import must leave it as it was. QFAIL is
        // reached only if nothing was thrown.
        ImportAddressCsv(path, m_data);
        QFAIL("the import should fail");
    } catch (const AddressImportError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(error), e.what());
    }
    QCOMPARE(AFDProbe(QStringLiteral("TQ7 1AA")), 1);
    // Nothing but the data file and the CSV is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TstPostcode::reimportIsSeen()
{
    AFDRecord r;
    r.setField("Lookup", QStringLiteral("LS1 4AP"));
    // This search is left unfinished on purpose: the new import has to replace the file while a
    // search on it is still under way.
    QCOMPARE(AFDData(AFDLookupPostcode, r), 1);
    const QString path = m_dir->filePath(QStringLiteral("new.csv"));
    // Covers a byte order mark, column names in another case, a column to ignore, and a row
    // without a postcode, which counts as skipped. The hex escape \xBF ends at the "p" only
    // because that is no hex digit; a header starting with a to f would be swallowed into it.
    writeFile(path, "\xEF\xBB\xBFpostcode,STREET,Ignored,Town\nEX1 1AA,2 New Road,x,Exeter\n,No Postcode,,\n");
    const AddressImportResult result = ImportAddressCsv(path, m_data);
    QCOMPARE(result.imported, 1);
    QCOMPARE(result.skipped, 1);
    // A new search reads the new file.
    QCOMPARE(AFDProbe(QStringLiteral("LS1 4AP")), AFDNoResults);
    r.Clear();
    r.setField("Lookup", QStringLiteral("ex11aa"));
    QCOMPARE(AFDData(AFDLookupPostcode, r), 1);
    QCOMPARE(r.field("Street"), QStringLiteral("2 New Road"));
    QCOMPARE(r.field("Postcode"), QStringLiteral("EX1 1AA"));
}

QTEST_GUILESS_MAIN(TstPostcode)
#include "tst_postcode.moc"
