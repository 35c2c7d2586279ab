/*
 * Checks the price history and vendor details reports, the small functions that turn stored
 * numbers and name parts into words, and the report layouts. All tests share one database session,
 * and init() empties the tables they write to. A report test inserts its rows, opens the report
 * form, fixes the print time and compares the report as plain text. The price history is also
 * followed into a PDF, a previewer and a drawn page, and the vendor details into a print dialog
 * whose printer fails.
 */
#include "platform/core/Money.h"
#include "property/reports/RepVendorFrm.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportPage.h"
#include "platform/widgets/DialogRunner.h"
#include "ShellFixture.h"
#include "platform/db/Sql.h"
#include "property/reports/repPriceChangeFrm.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QtTest>

using namespace hlm;
using hlm::test::InsertRow;

class TstPropertyReports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void texts_data();
    void texts();
    void names();
    void priceHistory();
    void priceHistoryHeadingsOnly();
    void vendorDetails();
    void layoutsAreData();

private:
    // Follows m_session, so it must not be called before initTestCase() has filled that pointer.
    // Members are destroyed in reverse order, so the session goes before m_tdb.
    QSqlDatabase& db() { return m_session->db(); }
    QString addHouse(const QString& address);
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstPropertyReports::initTestCase() { HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session); }

// Clearing before each test, not after it, means that rows left by a test that stopped halfway
// cannot reach the next one.
void TstPropertyReports::init()
{
    // A table name cannot be bound as a parameter, so these fixed names are put into the text of
    // the statement.
    for (const char* t : {"Clients", "Houses", "Vendors", "PropStat2", "Solicitors"})
        sql::exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

// Returns the key that the other tables store as HouseGUID. vendorDetails() expects these very
// values in its report: 03/02/2026, £325,000 and, for board type 1, "Sale Agreed".
QString TstPropertyReports::addHouse(const QString& address)
{
    return InsertRow(db(), "Houses",
                     {{"AddressStringLower", address},
                      {"RegistrationDate", QDate(2026, 2, 3)},
                      {"AskPrice", Money::fromPounds(325000).toVariant()},
                      {"SaleBoardType", 1}});
}

// The kind selects the function under test. The rows sit at the ends of each range: ages run from
// 1 to 6 and boards from 0 to 5. Outside its range an age gives "Unknown", but an agency or board
// type gives no text.
void TstPropertyReports::texts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("age 1") << "age" << 1 << "Under 20";
    QTest::newRow("age 4") << "age" << 4 << "40 to 50";
    QTest::newRow("age 6") << "age" << 6 << "Over 60";
    QTest::newRow("age 0") << "age" << 0 << "Unknown";
    QTest::newRow("age 7") << "age" << 7 << "Unknown";
    QTest::newRow("agency 0 unspecified") << "agency" << 0 << "";
    QTest::newRow("agency 1") << "agency" << 1 << "Sole";
    QTest::newRow("agency 2") << "agency" << 2 << "Sole Selling Rights";
    QTest::newRow("agency 3") << "agency" << 3 << "Joint";
    QTest::newRow("agency 4") << "agency" << 4 << "Multiple";
    QTest::newRow("agency 5") << "agency" << 5 << "";
    QTest::newRow("board 0") << "board" << 0 << "For Sale";
    QTest::newRow("board 3") << "board" << 3 << "For Rent";
    QTest::newRow("board 5") << "board" << 5 << "None";
    QTest::newRow("board 6") << "board" << 6 << "";
    // Seven days is still told in days, 8 to 29 in weeks and 30 to 360 in months, rounded to the
    // nearest whole: 29 / 7 = 4.14 gives 4, and 45 / 30 = 1.5 gives 2. The unit stays plural even
    // for one.
    QTest::newRow("freq 7 days") << "freq" << 7 << "7 Days";
    QTest::newRow("freq 8 is a week") << "freq" << 8 << "1 Weeks";
    QTest::newRow("freq 14 is two weeks") << "freq" << 14 << "2 Weeks";
    QTest::newRow("freq 29 rounds to four weeks") << "freq" << 29 << "4 Weeks";
    QTest::newRow("freq 30 is a month") << "freq" << 30 << "1 Months";
    QTest::newRow("freq 45 rounds up") << "freq" << 45 << "2 Months";
    QTest::newRow("freq 360 is twelve months") << "freq" << 360 << "12 Months";
    QTest::newRow("freq 361 unknown") << "freq" << 361 << "Unknown";
}

void TstPropertyReports::texts()
{
    QFETCH(QString, kind);
    QFETCH(int, value);
    QFETCH(QString, text);
    // Any kind but the first three ends at ReviewFreqText(), so a new kind needs a branch of its
    // own here.
    const QString got = kind == "age"      ? ApproxAgeText(value)
                        : kind == "agency" ? AgencyTypeText(value)
                        : kind == "board"  ? SaleBoardName(value)
                                           : ReviewFreqText(value);
    QCOMPARE(got, text);
}

void TstPropertyReports::names()
{
    // First names win over initials, which step in only when there are none. Blank parts are left
    // out together with their space, so " " and "Smith " give just "Smith".
    QCOMPARE(VendorFullName("Mrs", "Jane", "J", "Smith"), QStringLiteral("Mrs Jane Smith"));
    QCOMPARE(VendorFullName("Mrs", "", "J A", "Smith"), QStringLiteral("Mrs J A Smith"));
    QCOMPARE(VendorFullName("", " ", "", "Smith "), QStringLiteral("Smith"));
    // The comma stands only between a name and a company; with one of them missing it goes too.
    QCOMPARE(SolicitorNameAndCompany("Mr", "P", "Lee", "Lee & Co"), QStringLiteral("Mr P Lee, Lee & Co"));
    QCOMPARE(SolicitorNameAndCompany("", "", "", "Lee & Co"), QStringLiteral("Lee & Co"));
    QCOMPARE(SolicitorNameAndCompany("Mr", "P", "Lee", ""), QStringLiteral("Mr P Lee"));
}

void TstPropertyReports::priceHistory()
{
    const QString house = addHouse("12 high street, anytown");
    // Its activity has a type that the report does show, so only the filter on the house can keep
    // it out.
    const QString other = addHouse("1 other road");
    auto act = [&](const QString& h, int type, QDate date, qint64 pounds, const QString& inits) {
        InsertRow(db(), "PropStat2",
                  {{"HouseGUID", h}, {"ActionType", type}, {"ActionDate", date}, {"Branch", "Anytown"},
                   {"ActionPrice", Money::fromPounds(pounds).toVariant()}, {"Initials", inits}});
    };
    // The later date is inserted first, so the order by date in the expected text has to come from
    // the report and not from the table.
    act(house, 9, QDate(2026, 5, 1), 299950, "JS");
    act(house, 2, QDate(2026, 1, 10), 1250000, "AB");
    act(house, 5, QDate(2026, 3, 1), 1, "XX"); // another kind of activity
    act(other, 2, QDate(2026, 1, 11), 100000, "CD");

    TRepPriceChangeForm form(nullptr, house);
    form.OpenReport();
    // Fixes the date in the footer, which would otherwise change with the day of the run.
    form.ppReport.PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(10, 0));
    QCOMPARE(report::ReportText(form.ppReport).split('\n'),
             (QStringList{"PRICE HISTORY REPORT", "12 high street, anytown", "Date | Branch | Initials | Price | Type",
                          "10/01/2026 | Anytown | AB | £1,250,000 | Valuation",
                          "01/05/2026 | Anytown | JS | £299,950 | Change", "01/07/2026 | Page 1 of 1"}));
    // As a PDF, read back: the prices in whole pounds, right-aligned under "Price".
    QTemporaryDir dir;
    QVERIFY(report::WritePdf(form.ppReport, dir.filePath("history.pdf")));
    QProcess p;
    // Needs pdftotext on the search path. Without it findExecutable() gives an empty name, the
    // process does not start and the check below fails. The -layout option keeps the cells of a
    // row on one line.
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", dir.filePath("history.pdf"), "-"});
    QVERIFY(p.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // Gives the first line with that text, or an empty string, so a missing line fails the
    // comparison. simplified() then reduces the column gaps to single spaces.
    auto lineWith = [&](const QString& text) {
        for (const QString& l : lines)
            if (l.contains(text))
                return l;
        return QString();
    };
    QCOMPARE(lineWith("PRICE HISTORY REPORT").simplified(), QStringLiteral("PRICE HISTORY REPORT"));
    QCOMPARE(lineWith("10/01/2026").simplified(), QStringLiteral("10/01/2026 Anytown AB £1,250,000 Valuation"));
    QCOMPARE(lineWith("01/05/2026").simplified(), QStringLiteral("01/05/2026 Anytown JS £299,950 Change"));
    // With -bbox the tool writes each word with its box, which shows the alignment that plain text
    // cannot.
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-bbox", dir.filePath("history.pdf"), "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString boxes = QString::fromUtf8(p.readAllStandardOutput());
    // Captures xMax, the right edge of the word's box. The word must fill the whole element and
    // match in case, so "Price" does not find the "PRICE" of the title. No match gives 0.
    auto rightEdge = [&](const QString& word) {
        const QRegularExpression re("xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">" + QRegularExpression::escape(word) + "</word>");
        return re.match(boxes).captured(1).toDouble();
    };
    const double price = rightEdge("Price");
    // Rules out the 0 of a word not found before the amounts are measured against it.
    QVERIFY(price > 0);
    QVERIFY(std::abs(rightEdge("£1,250,000") - price) < 1.0);
    QVERIFY(std::abs(rightEdge("£299,950") - price) < 1.0);
    form.CloseReport();
    // Shown through the previewer the program registers.
    int previews = 0;
    // The callback holds a reference to the local counter, so it is unregistered before this
    // function ends. A failed check inside it leaves only the callback, and the test goes on.
    report::RegisterPreviewer([&](report::TReport& r, QWidget*) {
        ++previews;
        QCOMPARE(r.DocumentName(), QStringLiteral("Price History Report"));
        // Two of the four rows inserted: the other house and activity type 5 are left out.
        QCOMPARE(r.DataSet()->RecordCount(), 2);
    });
    form.GenerateReport();
    report::UnregisterPreviewer();
    QCOMPARE(previews, 1);
    // Once GenerateReport() is done, the form must no longer hold qRep.
    QVERIFY(!form.qRep);

    // The title is drawn in the report colour (red unless the administrator chose another).
    TRepPriceChangeForm again(nullptr, house);
    again.OpenReport();
    const QList<report::TReportPage> pages = report::LayOutAll(again.ppReport);
    QCOMPARE(pages.size(), 1);
    // At 4 pixels per millimetre an A4 page of 210 x 297 mm becomes 840 x 1188 pixels.
    const double pxPerMM = 4.0;
    QImage page((pages[0].sizeMM * pxPerMM).toSize(), QImage::Format_RGB32);
    // A new QImage has undefined contents, so stray pixels could be counted as red without this.
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&page);
        report::RenderPage(pages[0], painter, pxPerMM, 1);
    }
    int red = 0;
    // Looks at the top eighth only, 148 of 1188 rows, where the title is. Only pure red counts, so
    // softened edges of letters do not.
    for (int y = 0; y < page.height() / 8; ++y)
        for (int x = 0; x < page.width(); ++x)
            red += page.pixel(x, y) == qRgb(255, 0, 0);
    QVERIFY(red > 100);
}

// Without any activity the address line is missing as well; the title, the headings and the footer
// remain.
void TstPropertyReports::priceHistoryHeadingsOnly()
{
    const QString house = addHouse("2 quiet lane");
    TRepPriceChangeForm form(nullptr, house);
    form.OpenReport();
    form.ppReport.PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(10, 0));
    QCOMPARE(report::ReportText(form.ppReport).split('\n'),
             (QStringList{"PRICE HISTORY REPORT", "Date | Branch | Initials | Price | Type", "01/07/2026 | Page 1 of 1"}));
}

void TstPropertyReports::vendorDetails()
{
    const QString house = addHouse("12 high street");
    // A solicitor's name is kept in Clients, and the Solicitors row points to it. The rows are
    // therefore inserted from the far end, each handing its key to the next.
    const QString solClient = InsertRow(db(), "Clients",
                                        {{"Salutation", "Mr"}, {"Initials", "P"}, {"Surname", "Lee"}, {"Company", "Lee & Co"}});
    const QString solicitor = InsertRow(db(), "Solicitors", {{"ClientGUID", solClient}});
    // The numbers come back as words: age 3 as "30 to 40", review after 14 days as "2 Weeks", and
    // source 4 through the SourceName callback.
    const QString client = InsertRow(db(), "Clients",
                                     {{"Salutation", "Mrs"}, {"Initials", "J"}, {"FirstNames", "Jane"}, {"Surname", "Smith"},
                                      {"Address", "12 High Street\r\nAnytown"}, {"ApproxAgeInt", 3}, {"SourceInt", 4},
                                      {"ReviewFreq", 14}, {"SolicitorGUID", solicitor}});
    InsertRow(db(), "Vendors",
              {{"HouseGUID", house}, {"ClientGUID", client}, {"AgencyType", 0}, {"VendorAgreedWeeks", 12},
               {"CommissionRate", 1.5}, {"CommissionAmount", Money::fromPounds(4875).toVariant()},
               {"MortgageReqd", true}, {"MtgRefMade", false}, {"VendorSituation", "Moving abroad"},
               {"ViewingArrangements", "Call first"}, {"Notes", "Keys at the office"}});

    TRepVendorForm form(nullptr);
    // Any number but 4 gives no text, so passing the wrong field would lose the "Newspaper" line.
    form.SourceName = [](int v) { return v == 4 ? QStringLiteral("Newspaper") : QString(); };
    form.OpenReport(house);
    form.ppReport.PrintDateTime = QDateTime(QDate(2026, 7, 1), QTime(10, 0));
    const QString text = report::ReportText(form.ppReport);
    // Each piece is looked for anywhere in the text, so their order is not tested. A failure
    // prints the piece and the whole report.
    for (const char* line : {"VENDOR DETAILS", "Name | Mrs Jane Smith | Mortgage Required | [X]",
                             "Spoken to Mortgage Advisor | [ ]", "Approx Age | 30 to 40", "Source | Newspaper",
                             "Solicitor | Mr P Lee, Lee & Co", "Registration Date | 03/02/2026",
                             "Weeks Agreed | 12", "Ask Price | £325,000", "Comm. Amount | £4,875.00",
                             "Board Type | Sale Agreed", "Review Frequency | 2 Weeks",
                             "Vendor Details: | Mrs Jane Smith", "Situation:", "Moving abroad", "Viewing Arrangements",
                             "Call first", "Vendor Notes:", "Keys at the office", "01/07/2026 | Page 1 of 1"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), qPrintable(QString::fromUtf8(line) + "\n---\n" + text));
    // Agency type 0 shows nothing; the second vendor's part stays hidden.
    QVERIFY(text.contains("\nAgency Type\n"));
    QVERIFY(!text.contains("2nd Vendor"));
    // The vendor's own solicitor wins over the client's.
    const QString ownClient = InsertRow(db(), "Clients", {{"Surname", "Own"}, {"Company", "Own LLP"}});
    const QString own = InsertRow(db(), "Solicitors", {{"ClientGUID", ownClient}});
    // Changes every row of Vendors, which is just the one inserted above. The client keeps the
    // first solicitor, so both are present when the report is opened again.
    sql::exec(db(), "UPDATE Vendors SET SolicitorGUID = ?", {own});
    form.OpenReport(house);
    QVERIFY(report::ReportText(form.ppReport).contains("Solicitor | Own, Own LLP"));

    // Printing goes through the print dialog, and a printer that fails is told.
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        auto* dialog = qobject_cast<QPrintDialog*>(&d);
        QVERIFY(dialog);
        // The folder does not exist, so printing fails on any machine and needs no real printer.
        // The name has to be set before accept(), which lets the printing go ahead.
        dialog->printer()->setOutputFileName(QStringLiteral("/nonexistent-folder/vendor.pdf"));
        d.accept();
    });
    // Answers the second dialog, the message about the failure; the count of two below covers
    // both.
    runner.click(QStringLiteral("OK"));
    form.GenerateReport(house);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 2);
    QVERIFY2(runner.seen().at(1).text.contains(QStringLiteral("could not be printed")), qPrintable(runner.seen().at(1).text));
}

void TstPropertyReports::layoutsAreData()
{
    for (const char* name : {"PriceHistory", "VendorDetails"}) {
        const report::TReportTemplate t = PropertyReportTemplate(name);
        // Written, read and written again, the layout must give the same text, so nothing that is
        // written may get lost in reading.
        QCOMPARE(report::TReportTemplate::fromJsonText(t.toJsonText()).toJsonText(), t.toJsonText());
        QCOMPARE(t.paper, QPageSize::A4);
    }
    // The administrator's colour paints the title, its rule and the footer box.
    report::TReportTemplate t = PropertyReportTemplate("PriceHistory");
    // Changes the template in place; t is this test's own copy.
    ApplyReportColour(t, QColor(0, 0x80, 0));
    QCOMPARE(t.component("lblTitle")->colour, QColor(0, 0x80, 0));
    QCOMPARE(t.component("TitleRule")->colour, QColor(0, 0x80, 0));
    QCOMPARE(t.component("FooterBox")->fill, QColor(0, 0x80, 0));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here for the program to link.
QTEST_MAIN(TstPropertyReports)
#include "tst_propertyreports.moc"
