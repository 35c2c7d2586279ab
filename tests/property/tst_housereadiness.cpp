/*
 * Tests whether a property may go to the web feed, starting from one set of facts that passes and
 * altering it per row. Each row of reasons_data holds a function that changes the facts; reasons()
 * applies it to a fresh copy, runs CheckUploadable, hands facts and result to UploadableMessage,
 * and compares state, numbered lines, message and ready flag. A second pair of methods checks that
 * a summary stored as HTML is judged by its text. No row depends on another, so rows can be added
 * or moved freely.
 */
#include "property/record/HouseReadiness.h"

#include <QtTest>
#include <functional>

using namespace hlm;

namespace {

// A property the feed takes without a word: for sale, available, placed and described.
TUploadFacts good()
{
    // The rows expect only the faults they add themselves, so a value here that breaks a rule
    // would upset rows that test something else.
    TUploadFacts f;
    f.uploadToWeb = true;
    f.postcode = QStringLiteral("HM1 1AA");
    f.saleType = 1;
    f.askPounds = 250000;
    f.rmClass = 3;
    // Three class slots are named and given a value. The others keep an empty name, which marks
    // them as not in use.
    f.className[0] = QStringLiteral("Type");
    f.className[1] = QStringLiteral("Style");
    f.className[2] = QStringLiteral("Age");
    f.classVal[0] = f.classVal[1] = f.classVal[2] = 1;
    f.saleStatus = 1;
    f.summary = QStringLiteral("A fine house.");
    f.advert = QStringLiteral("Portal text");
    return f;
}

using Change = std::function<void(TUploadFacts&)>;

} // namespace

// QFETCH and addColumn need the type registered with Qt's meta-type system. The macro has to stand
// at global scope, so it cannot move into the unnamed namespace above.
Q_DECLARE_METATYPE(Change)

class TstHouseReadiness : public QObject {
    Q_OBJECT

private slots:
    void reasons_data();
    void reasons();
    void summaryIsReadAsText_data();
    void summaryIsReadAsText();
};

void TstHouseReadiness::reasons_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    const QString blocked = QStringLiteral("This property will not be uploaded because:\r\n\r\n");
    const QString warned = QStringLiteral("This property will be uploaded but there are warnings:\r\n\r\n");
    // Joins with nothing in between, since each line already carries its own number and line
    // break.
    auto text = [](const QString& head, const QStringList& lines) { return head + lines.join(QString()); };

    // The lambda is wrapped in Change because the type streamed in must match the column type
    // exactly; a bare lambda has a type of its own.
    QTest::newRow("all good") << Change([](TUploadFacts&) {}) << int(usReady) << QStringList()
                              << QStringLiteral("Nothing prevents this property being uploaded");
    {
        const QStringList l{QStringLiteral("1) Invalid Postcode\r\n")};
        QTest::newRow("no postcode") << Change([](TUploadFacts& f) { f.postcode.clear(); }) << int(usBlocked) << l
                                     << text(blocked, l);
        // The second half must be a digit and then two letters; "AA1" has them the wrong way
        // round.
        QTest::newRow("bad postcode") << Change([](TUploadFacts& f) { f.postcode = QStringLiteral("HM1 AA1"); })
                                      << int(usBlocked) << l << text(blocked, l);
        // Differs from the good postcode only in case, so the check must not fold case before
        // matching.
        QTest::newRow("lower-case postcode") << Change([](TUploadFacts& f) { f.postcode = QStringLiteral("hm1 1aa"); })
                                             << int(usBlocked) << l << text(blocked, l);
    }
    {
        const QStringList l{QStringLiteral("1) The Rightmove property classification should be set\r\n")};
        QTest::newRow("no portal class") << Change([](TUploadFacts& f) { f.rmClass = 0; }) << int(usBlocked) << l
                                         << text(blocked, l);
    }
    {
        const QStringList l{QStringLiteral("1) Classification Style is not set\r\n")};
        // Index 1 pairs with className[1], so the line names Style. A missing class only warns,
        // whereas a missing rmClass blocks.
        QTest::newRow("second of three classes missing")
            << Change([](TUploadFacts& f) { f.classVal[1] = 0; }) << int(usWarnings) << l << text(warned, l);
        QTest::newRow("a class not in use is not asked for")
            << Change([](TUploadFacts& f) { f.classVal[5] = 0; }) << int(usReady) << QStringList()
            << QStringLiteral("Nothing prevents this property being uploaded");
    }
    {
        const QStringList l{QStringLiteral("1) Property is not \"Available\", \"Under Offer\" or \"Sale Agreed\"\r\n")};
        QTest::newRow("withdrawn sale") << Change([](TUploadFacts& f) { f.saleStatus = 6; }) << int(usBlocked) << l
                                        << text(blocked, l);
        const QStringList lets{QStringLiteral("1) Property is not \"To Let\" or \"Under Application\"\r\n")};
        // The sale type picks which statuses are allowed and which text is shown: status 3 on sale
        // type 3 gives the letting line.
        QTest::newRow("let letting") << Change([](TUploadFacts& f) {
            f.saleType = 3;
            f.saleStatus = 3;
        }) << int(usBlocked) << lets << text(blocked, lets);
    }
    {
        const QStringList l{QStringLiteral("1) No Summary entered\r\n")};
        // Blanks and line breaks alone count as no summary.
        QTest::newRow("no summary") << Change([](TUploadFacts& f) { f.summary = QStringLiteral("  \r\n "); })
                                    << int(usBlocked) << l << text(blocked, l);
    }
    {
        const QStringList l{QStringLiteral("1) Warning check Sale Type, Property Asking Price less than £25,000\r\n")};
        // One pound under the limit named in the warning.
        QTest::newRow("sale at 24,999") << Change([](TUploadFacts& f) { f.askPounds = 24999; }) << int(usWarnings) << l
                                        << text(warned, l);
        QTest::newRow("letting at 800 a month") << Change([](TUploadFacts& f) {
            f.saleType = 3;
            f.askPounds = 800;
        }) << int(usReady) << QStringList() << QStringLiteral("Nothing prevents this property being uploaded");
    }
    // A warning without any numbered line: the message stands alone, with no heading, so an empty
    // list does not mean ready.
    QTest::newRow("sale agreed marketed as available") << Change([](TUploadFacts& f) {
        f.saleStatus = 4;
        f.availOnWeb = true;
    }) << int(usWarnings) << QStringList()
                                                       << QStringLiteral("This Sale Agreed property is set to be "
                                                                         "'Marketed as Available'");
    {
        const QStringList l{QStringLiteral("1) Advert & Portal Text is mandatory for properties to be uploaded to "
                                           "Rightmove or any portal/web interface that uses the Rightmove feed\r\n")};
        // A blank advert is reported only when showAdvertWarning is set.
        QTest::newRow("advert text asked for") << Change([](TUploadFacts& f) {
            f.showAdvertWarning = true;
            f.advert = QStringLiteral(" ");
        }) << int(usWarnings) << l << text(warned, l);
    }
    {
        // Fixes the order of the rules and one running number over blocking faults and warnings
        // alike. Price and class lines would only warn by themselves, but one blocking fault makes
        // the whole result blocked. The advert is empty too with its flag on, yet no ninth line is
        // expected.
        const QStringList l{QStringLiteral("1) Property is set to not Upload to Web\r\n"),
                            QStringLiteral("2) Invalid Postcode\r\n"), QStringLiteral("3) Property is archived\r\n"),
                            QStringLiteral("4) Warning check Sale Type, Property Asking Price less than £25,000\r\n"),
                            QStringLiteral("5) The Rightmove property classification should be set\r\n"),
                            QStringLiteral("6) Classification Age is not set\r\n"),
                            QStringLiteral("7) Property is not \"Available\", \"Under Offer\" or \"Sale Agreed\"\r\n"),
                            QStringLiteral("8) No Summary entered\r\n")};
        QTest::newRow("not for upload: every failed rule listed") << Change([](TUploadFacts& f) {
            f.uploadToWeb = false;
            f.postcode = QStringLiteral("nowhere");
            f.archived = true;
            f.askPounds = 0;
            f.rmClass = 0;
            f.classVal[2] = 0;
            f.saleStatus = 5;
            f.summary.clear();
            f.showAdvertWarning = true;
            f.advert.clear();
        }) << int(usBlocked) << l << text(blocked, l);
    }
}

// The last comparison takes the expected ready flag partly from the row's name. The words "advert"
// and "marketed" pick out the two rows that warn and are still ready, so renaming those rows, or
// using the words in another row's name, changes what is expected.
void TstHouseReadiness::reasons()
{
    QFETCH(Change, change);
    QFETCH(int, state);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    TUploadFacts f = good();
    change(f);
    const TUploadCheck c = CheckUploadable(f);
    QCOMPARE(int(c.state), state);
    QCOMPARE(c.lines, lines);
    QCOMPARE(UploadableMessage(f, c), message);
    // What the window remembers: nothing blocks and neither price nor classes warn.
    QCOMPARE(c.ready, state == usReady || QByteArray(QTest::currentDataTag()).contains("advert") ||
                          QByteArray(QTest::currentDataTag()).contains("marketed"));
}

void TstHouseReadiness::summaryIsReadAsText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("empty");
    QTest::newRow("plain") << QStringLiteral("Detached house") << false;
    QTest::newRow("formatted") << QStringLiteral("<html><body><p><b>Detached</b> house</p></body></html>") << false;
    // The style rule in the head is text inside the markup, but it must not count as summary text.
    QTest::newRow("formatted but blank")
        << QStringLiteral("<html><head><style>p { margin: 0; }</style></head><body><p> </p></body></html>") << true;
}

void TstHouseReadiness::summaryIsReadAsText()
{
    QFETCH(QString, stored);
    QFETCH(bool, empty);
    // Compares only whether any text is left, not its exact wording.
    QCOMPARE(SummaryPlainText(stored).trimmed().isEmpty(), empty);
}

// A class with Q_OBJECT defined in a .cpp file needs its moc output included in the same file,
// after the class.
QTEST_MAIN(TstHouseReadiness)
#include "tst_housereadiness.moc"
