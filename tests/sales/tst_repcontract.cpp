/*
 * Drives the sale memorandum end to end against a test database: a sale with three vendors is laid
 * out, printed to PDF, previewed and e-mailed, and the resulting text, the letter request and the
 * event rows are checked. Before each test, init() empties the tables of additional vendors and
 * applicants and registers a handler that records letter requests in m_stored. The database tests
 * build their data with sale(), and what is printed directly goes through print(), which answers
 * the print dialog. Printing has to file one letter and one event each time, while preview and
 * e-mail leave both alone. Table-driven tests at the end cover the joining of names and the rule
 * for provisional dates.
 */
#include "OfferFixture.h"
#include "Shots.h"
#include "TestHelpers.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/Sql.h"
#include "platform/report/ReportOutput.h"
#include "platform/widgets/DialogRunner.h"
#include "sales/progression/RepContractFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/HLMTypes.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QtTest>

using namespace hlm;

namespace {

// The compatibility normalisation (NFKC) folds ligatures and other presentation forms a PDF font
// may yield into plain letters, so that a search for ordinary words can match.
QString pdfText(const QString& path)
{
    return test::PdfText(path, true).normalized(QString::NormalizationForm_KC);
}

// Counts the pieces between form feeds that hold more than white space. Text that ends in a form
// feed splits into one piece too many: "a\fb\fc\f" gives four, of which the last is empty, and the
// result is 3.
int pageCount(const QString& text)
{
    int pages = 0;
    for (const QString& page : text.split(QLatin1Char('\f')))
        if (!page.trimmed().isEmpty())
            ++pages;
    return pages;
}

// The print dialog answered with OK and a printer writing file.
ScriptedDialogRunner::Step printsTo(const QString& file)
{
    // The file name is captured by value because the step runs later, when the dialog opens, and
    // this function has returned by then.
    return [file](QDialog& d) {
        auto* dialog = qobject_cast<QPrintDialog*>(&d);
        QVERIFY(dialog);
        // The dialog takes its own settings on OK; the file printer after them.
        QPrinter* printer = dialog->printer();
        d.accept();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
    };
}

// What the letter store was handed: the request and its PDF's text, read
// before the file goes.
struct StoredLetter {
    TFileLetterRequest request;
    // Empty when the request came without an attachment.
    QString pdf;
};

} // namespace

// The fixture and the temporary folder last for the whole run, while m_stored is emptied before
// each test and filled by the handler from init().
class TstRepContract : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pagesPerVendorWithTheSaleDetails();
    void printingStoresOneCopyAndEventEachTime();
    void previewAndEmailStoreNothing();
    void emailGoesToTheSolicitorWithoutALetter();
    void names_data();
    void names();
    void provisionalDates_data();
    void provisionalDates();

private:
    // Returns the GUID of the house, by which the form, the letter request and the event queries
    // all find the sale.
    QString sale();
    // Prints the memorandum on a printer writing file.
    void print(TReportContractForm& form, const QString& file);
    // The comment has to match exactly, which lets one kind of event be counted apart from the
    // rest of the house's history.
    int events(const QString& house, const QString& comment)
    {
        return f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ? AND EventType = ? AND Comments = ?"),
                       {house, int(etProperty), comment});
    }
    test::OfferFixture f;
    // Takes the printed PDFs and doubles as the session's temporary folder; QTemporaryDir deletes
    // it along with the test object.
    QTemporaryDir m_dir;
    QList<StoredLetter> m_stored;
};

void TstRepContract::initTestCase()
{
    QVERIFY(f.start());
    // Fails at the very start if the tool is not on the path; after a failure in initTestCase Qt
    // Test runs none of the test functions.
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
}

void TstRepContract::cleanupTestCase()
{
    // The registry is a singleton that outlives this object, and the handler from init() captures
    // this, so nothing may stay registered.
    ModuleRegistry::instance().clear();
    f.stop();
}

void TstRepContract::init()
{
    f.begin();
    // Makes the rows added by sale() the only additional ones, on which the exact count of three
    // pages rests: the main vendor and two more. A table name cannot be a bound parameter, hence
    // the text substitution from this fixed list.
    for (const char* t : {"AddVendors", "AddProspects"})
        sql::exec(f.db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    f.dm().Session.MyTempFolder = m_dir.path();
    m_stored.clear();
    // Plays the letter store's part: the request is copied into m_stored together with the text of
    // its first attachment, and a fixed GUID is the answer to the caller.
    ModuleRegistry::instance().add<TFileLetterRequest>([this](const TFileLetterRequest& r) {
        m_stored << StoredLetter{r, r.attachments.isEmpty() ? QString() : pdfText(r.attachments.first())};
        return QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    });
    report::UnregisterPreviewer();
}

void TstRepContract::cleanup()
{
    ModuleRegistry::instance().remove<TFileLetterRequest>();
    // The previewers registered in previewAndEmailStoreNothing capture that test's locals by
    // reference, so they must go once it has returned. Qt Test runs cleanup after a failed check
    // too.
    report::UnregisterPreviewer();
    f.end();
}

// A sale agreed with two additional vendors, a purchaser bought with an
// additional applicant, solicitors on both sides (the vendor's own overriding
// the client's) and provisional exchange on the first day of 1900.
QString TstRepContract::sale()
{
    QSqlDatabase& db = f.db();
    const QString buyer = f.addApplicant(QStringLiteral("Buyer"), {{"DependentSale", false}, {"MortgageRequired", true}});
    // These values come back as printed text in pagesPerVendorWithTheSaleDetails: 312500 as
    // £312,500, LeaseInt 1 as Freehold, the completion date as 30/07/2026.
    const QString house = f.addProperty(
        QStringLiteral("7 Memo Street, Hollowmere"),
        {{"SaleStatusInt", 4}, {"ProspGUID", buyer}, {"SalePrice", Money::fromPounds(312500).toVariant()},
         {"LeaseInt", 1}, {"EstExchangeDate", QDate(1900, 1, 1)}, {"EstCompletionDate", QDate(2026, 7, 30)},
         {"SpecialConditions", "Garden shed stays"}, {"LocalAuthority", "Hollowmere Council"}});
    // Both clients share salutation and first name and differ in the surname, by which their pages
    // are told apart.
    for (const char* surname : {"Second", "Third"}) {
        const QString client = test::InsertRow(db, QStringLiteral("Clients"),
                                         {{"Salutation", "Ms"}, {"FirstNames", "Vera"}, {"Surname", surname},
                                          {"Address", QStringLiteral("%1 Vendor Close").arg(QLatin1String(surname))}});
        test::InsertRow(db, QStringLiteral("AddVendors"), {{"HouseGUID", house}, {"ClientGUID", client}});
    }
    const QString added = test::InsertRow(db, QStringLiteral("Clients"),
                                    {{"Salutation", "Mr"}, {"FirstNames", "Adam"}, {"Surname", "Added"}});
    // An additional applicant is tied to the purchaser's ProspGUID, whereas the additional vendors
    // above are tied to the house.
    test::InsertRow(db, QStringLiteral("AddProspects"), {{"ProspGUID", buyer}, {"ClientGUID", added}});
    const auto solicitor = [&](const QString& company) {
        const QString client = test::InsertRow(db, QStringLiteral("Clients"),
                                         {{"Salutation", "Mr"}, {"Initials", "S"}, {"Surname", "Law"},
                                          {"Company", company}, {"Category", 2}});
        test::InsertRow(db, QStringLiteral("Telephones"), {{"ClientGUID", client}, {"DeviceType", 4},
                                                      {"Address", company.left(3).toLower() + "@law.test"}});
        return test::InsertRow(db, QStringLiteral("Solicitors"), {{"ClientGUID", client}});
    };
    // Goes on the client record so that the solicitor on the Vendors row, written next, has
    // something to win over.
    const QString clientsOwn = solicitor(QStringLiteral("Clientside LLP"));
    sql::exec(db, QStringLiteral("UPDATE Clients SET SolicitorGUID = ? WHERE \"GUID\" = ?"),
              {clientsOwn, f.vendorClientOf(house)});
    sql::exec(db, QStringLiteral("UPDATE Vendors SET SolicitorGUID = ? WHERE HouseGUID = ?"),
              {solicitor(QStringLiteral("Vendorside LLP")), house});
    sql::exec(db, QStringLiteral("UPDATE Prospects SET SolicitorGUID = ? WHERE \"GUID\" = ?"),
              {solicitor(QStringLiteral("Buyerside LLP")), buyer});
    // Another event of the house's history, of the same type.
    TEventParams other;
    // Shares the house and the event type with the print event, so only the comment keeps the two
    // apart in events().
    other.HouseGUID = house;
    other.EventType = etProperty;
    other.Comments = QStringLiteral("Details verified");
    f.dm().SQLStoreEvent(other);
    return house;
}

void TstRepContract::print(TReportContractForm& form, const QString& file)
{
    ScriptedDialogRunner runner;
    // Has to be queued before GenerateReport, because the dialog opens, and is answered, during
    // that call.
    runner.expect(printsTo(file));
    form.ppReport.DeviceType = report::TDeviceType::Printer;
    form.GenerateReport();
    // A failed comparison in this helper leaves only print(); the calling test runs on, although
    // Qt Test records it as failed.
    QCOMPARE(runner.faults(), 0);
}

void TstRepContract::pagesPerVendorWithTheSaleDetails()
{
    const QString house = sale();
    TReportContractForm form(nullptr, house);
    // The title and the section captions in the report colour, the rest in black.
    for (const char* name : {"lblTitle", "lblSectionPrice", "lblSectionVendor", "lblSectionStatus"})
        QCOMPARE(form.ppReport.Template().component(QLatin1String(name))->colour, RecordReportColour());
    // This name begins with lblSectionVendor but stays black, so the colour cannot be chosen by
    // the start of a component's name.
    QCOMPARE(form.ppReport.Template().component(QStringLiteral("lblSectionVendorNames"))->colour, QColor(Qt::black));
    const QString file = m_dir.filePath(QStringLiteral("printed.pdf"));
    print(form, file);
    const QString text = pdfText(file);
    // The piece behind the last form feed is dropped here. The page count is checked before the
    // list is indexed, so pages[2] is not touched when fewer pages came out.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // One page per vendor, the main vendor first.
    QCOMPARE(pageCount(text), 3);
    QVERIFY2(pages[0].contains(QStringLiteral("Mr Victor Vendor")), qPrintable(pages[0]));
    // Joined because the test does not fix the order of the two additional vendors: each name may
    // be on either page, and the main vendor on neither.
    const QString others = pages[1] + pages[2];
    QVERIFY(others.contains(QStringLiteral("Ms Vera Second")) && others.contains(QStringLiteral("Ms Vera Third")));
    QVERIFY(!others.contains(QStringLiteral("Victor Vendor")));
    // Turns line breaks and runs of spaces into single spaces, so that an expected text still
    // matches where the report wrapped it.
    const QString first = pages[0].simplified();
    // The additional applicant is named before the main purchaser. The e-mail addresses are those
    // made up by the solicitor lambda in sale(). The strings go through fromUtf8 because of the
    // pound sign.
    for (const char* expected :
         {"MEMORANDUM OF SALE - SUBJECT TO CONTRACT", "7 Memo Street, Hollowmere", "£312,500", "Freehold",
          "Mr Adam Added and Mrs Jane Buyer", "2 Buyer Lane", "Vendorside LLP", "ven@law.test", "Buyerside LLP",
          "buy@law.test", "Mr S Law", "30/07/2026", "Garden shed stays", "Hollowmere Council", "Hollowmere Central",
          "1 Vendor Row", "A copy of this form has been sent to each of the parties shown above"})
        QVERIFY2(first.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + first));
    // The client's own solicitor gives way to the sale's; the first day of 1900 prints nothing.
    QVERIFY(!text.contains(QStringLiteral("Clientside")));
    // Like the check before it, this one searches all the pages and not just the first.
    QVERIFY(!text.contains(QStringLiteral("1900")));

    // Without the vendor's address, and without a purchaser, no names are made up.
    sql::exec(f.db(), QStringLiteral("UPDATE Houses SET ProspGUID = NULL WHERE \"GUID\" = ?"), {house});
    TReportContractForm bare(nullptr, house);
    bare.ShowVendorAddress(false);
    bare.OpenReport();
    // No dialog has to be scripted here: ReportText gives the laid-out text directly, while the
    // report is open.
    const QString laid = report::ReportText(bare.ppReport);
    bare.CloseReport();
    QVERIFY(!laid.contains(QStringLiteral("1 Vendor Row")));
    QVERIFY(!laid.contains(QStringLiteral("Jane Buyer")));
    // Keeps the two absences above from passing on an empty report: the vendors' pages must still
    // be there without a purchaser.
    QVERIFY(laid.contains(QStringLiteral("Ms Vera Third")));
}

void TstRepContract::printingStoresOneCopyAndEventEachTime()
{
    const QString house = sale();
    // Each run uses a form of its own, so the second copy cannot depend on anything the first form
    // kept. The totals have to be 1 and then 2, which rules out both skipping and replacing on a
    // repeated print.
    for (int run = 1; run <= 2; ++run) {
        TReportContractForm form(nullptr, house);
        print(form, m_dir.filePath(QStringLiteral("run%1.pdf").arg(run)));
        QCOMPARE(m_stored.size(), run);
        QCOMPARE(events(house, QStringLiteral("Sales Memo printed")), run);
    }
    const StoredLetter& s = m_stored.first();
    // The memorandum is filed under the property: the house's GUID stands in both id fields.
    QCOMPARE(s.request.clientGUID, house);
    QCOMPARE(s.request.custGUID, house);
    QCOMPARE(s.request.method, 1);
    QCOMPARE(s.request.desc, QStringLiteral("Sales Memo"));
    QCOMPARE(s.request.plainText, QStringLiteral("Sales Memo"));
    QCOMPARE(s.request.attachments.size(), 1);
    // The filed copy is the complete memorandum, with a page for each of the three vendors.
    QCOMPARE(pageCount(s.pdf), 3);
    QVERIFY(s.pdf.contains(QStringLiteral("MEMORANDUM OF SALE")));
    // The copy was a temporary file; the house keeps its other history.
    QVERIFY(!QFile::exists(s.request.attachments.first()));
    QCOMPARE(events(house, QStringLiteral("Details verified")), 1);
    // Three in all: the "Details verified" event from sale() and one print event for each of the
    // two runs.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Events WHERE HouseGUID = ?"), {house}), 3);
}

void TstRepContract::previewAndEmailStoreNothing()
{
    const QString house = sale();
    // Looked at in the preview and closed.
    int previewed = 0;
    // Takes the place of the preview window and runs inside PreviewSalesMemo, so previewed is set
    // by the time that call returns. It only reads the report, which amounts to closing the
    // preview without printing.
    report::RegisterPreviewer([&](report::TReport& r, QWidget*) {
        previewed = pageCount(report::ReportText(r));
    });
    PreviewSalesMemo(nullptr, house, true);
    QCOMPARE(previewed, 3);
    // The e-mailed PDF.
    const QString pdf = SalesMemoPdf(nullptr, house, false);
    // Unlike the copy made for the letter store, this file is left to the caller, and the test
    // removes it further down.
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(pageCount(pdfText(pdf)), 3);
    // The false passed to SalesMemoPdf leaves out the vendor's address, as
    // ShowVendorAddress(false) does on the form.
    QVERIFY(!pdfText(pdf).contains(QStringLiteral("1 Vendor Row")));
    // A picture of the main vendor's page, as the preview shows it.
    if (!test::ShotFolder().isEmpty()) {
        const QString prefix = m_dir.filePath(QStringLiteral("page"));
        // With -singlefile pdftoppm converts just the first page and adds no page number to the
        // name, so the picture is exactly prefix plus ".png". The tool is needed only when a
        // folder for shots is set.
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), pdf, prefix});
        const QImage page(prefix + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        QVERIFY(test::SaveShot(page, QStringLiteral("sales/memorandum")));
    }
    QFile::remove(pdf);
    QCOMPARE(m_stored.size(), 0);
    QCOMPARE(events(house, QStringLiteral("Sales Memo printed")), 0);

    // Printed from the preview it is stored like any print.
    const QString file = m_dir.filePath(QStringLiteral("frompreview.pdf"));
    report::RegisterPreviewer([&](report::TReport& r, QWidget*) {
        ScriptedDialogRunner runner;
        runner.expect(printsTo(file));
        // The device is switched to the printer for this one Print() and back to the screen
        // afterwards, so the preview gets its report back as it lent it.
        r.DeviceType = report::TDeviceType::Printer;
        r.Print();
        r.DeviceType = report::TDeviceType::Screen;
    });
    PreviewSalesMemo(nullptr, house, true);
    // Nothing had been stored up to here, so this one request comes from the print inside the
    // preview.
    QCOMPARE(m_stored.size(), 1);
    QCOMPARE(events(house, QStringLiteral("Sales Memo printed")), 1);
}

void TstRepContract::emailGoesToTheSolicitorWithoutALetter()
{
    // With no standard letters left, the lookup has to answer with an empty string.
    sql::exec(f.db(), QStringLiteral("DELETE FROM StandardLetters"));
    QVERIFY(VendorMemorandumLetter(f.db()).isEmpty());
    // Only a vendor letter counts, whatever the case of its description.
    const QString memo = test::InsertRow(f.db(), QStringLiteral("StandardLetters"),
                                         {{"Desc", "Vendor memorandum"}, {"CustomerType", "V"}});
    // Matches by its description and fails on the customer type alone, so finding memo shows that
    // the type is compared.
    test::InsertRow(f.db(), QStringLiteral("StandardLetters"), {{"Desc", "A MEMORANDUM"}, {"CustomerType", "P"}});
    QCOMPARE(VendorMemorandumLetter(f.db()), memo);
    // No file is written at this path; the mail is expected to carry the path just as given.
    const QString pdf = m_dir.filePath(QStringLiteral("m.pdf"));
    const TMailRequest m = SalesMemoMail(nullptr, "{H}", "7 Memo Street", "{P}", "{C}", "sol@law.test", pdf);
    QCOMPARE(m.mailTo, QStringLiteral("sol@law.test"));
    QCOMPARE(m.subject, QStringLiteral("Sales Memo"));
    QCOMPARE(m.text, QStringLiteral("Memorandum of Sale attached in respect of:\n\n7 Memo Street\n\n"));
    QCOMPARE(m.attachments, QStringList{pdf});
    // One comparison for three ids still catches a swap, since each has its own letter.
    QCOMPARE(m.houseGUID + m.prospGUID + m.clientGUID, QStringLiteral("{H}{P}{C}"));
}

void TstRepContract::names_data()
{
    QTest::addColumn<QStringList>("additional");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("expected");
    QTest::newRow("alone") << QStringList{} << "Mrs Jane Buyer" << "Mrs Jane Buyer";
    QTest::newRow("one more") << QStringList{"A"} << "B" << "A and B";
    // The main name comes last after "and", with the additional ones before it in their given
    // order, separated by commas.
    QTest::newRow("two more") << QStringList{"A", "C"} << "B" << "A, C and B";
    // A name made of blanks is dropped before the joining and the others are trimmed, so no stray
    // comma or double space is left.
    QTest::newRow("blank names left out") << QStringList{" ", "A"} << " B " << "A and B";
}

void TstRepContract::names()
{
    QFETCH(QStringList, additional);
    QFETCH(QString, main);
    QFETCH(QString, expected);
    QCOMPARE(MemoPurchaserNames(additional, main), expected);
    // Independent of the row data: an empty middle part must leave no second space, and the
    // surname is trimmed.
    QCOMPARE(MemoPartyName(QStringLiteral("Mr"), QString(), QStringLiteral(" Law ")), QStringLiteral("Mr Law"));
}

void TstRepContract::provisionalDates_data()
{
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<QDate>("printed");
    // The day that OLE and Delphi dates count as 0, so a stored 0 reads as this date.
    QTest::newRow("zero date") << QDate(1899, 12, 30) << QDate();
    QTest::newRow("first day of 1900") << QDate(1900, 1, 1) << QDate();
    // The boundary: this is the earliest date in the table that is printed, one day after the last
    // that counts as none.
    QTest::newRow("second day of 1900") << QDate(1900, 1, 2) << QDate(1900, 1, 2);
    QTest::newRow("none") << QDate() << QDate();
    QTest::newRow("a real date") << QDate(2026, 7, 30) << QDate(2026, 7, 30);
}

void TstRepContract::provisionalDates()
{
    QFETCH(QDate, stored);
    QFETCH(QDate, printed);
    // Two null dates compare equal, so the rows that expect nothing need no separate check.
    QCOMPARE(MemoProvisionalDate(stored), printed);
}

QTEST_MAIN(TstRepContract)
#include "tst_repcontract.moc"
