#include "OfferFixture.h"
#include "StandInFrame.h"
#include "applicants/api/ApplicantLookup.h"
#include "platform/db/Sql.h"
#include "platform/report/ReportOutput.h"
#include "property/api/PropertyWindows.h"
#include "sales/api/SalesModules.h"
#include "sales/api/SalesWindows.h"
#include "sales/offers/OfferFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {


// Returns the PDF's text as one line, since simplified() turns each run of spaces and line breaks
// into a single space. Expected texts can therefore run across columns and lines. If pdftotext is
// not installed the result is empty and the text checks fail.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Ligatures ("ﬀ") read back as the letters they join.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace

class TstOffersFromProperty : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { f.begin(); }
    void cleanup();

    void offerTwoEntriesAcceptAndPrint();

private:
    test::OfferFixture f;
};

void TstOffersFromProperty::initTestCase()
{
    QVERIFY(f.start());
    RegisterPropertyWindows();
    RegisterSalesModules();
}

void TstOffersFromProperty::cleanupTestCase()
{
    ModuleRegistry::instance().remove<TOffersRequest>();
    ModuleRegistry::instance().remove<TPropertyWindowRequest>();
    f.stop();
}

void TstOffersFromProperty::cleanup()
{
    // The lookup and the previewer refer to locals of the test, so they must not outlive it.
    // Removing them here also covers a test that stopped at a failed check.
    ModuleRegistry::instance().remove<TApplicantLookupRequest>();
    report::RegisterPreviewer({});
    f.end();
}

// From the property window: an applicant's offer, two entries, the second
// accepted; the property is then Sale Agreed to that applicant, and both offer
// reports print from the offers window.
void TstOffersFromProperty::offerTwoEntriesAcceptAndPrint()
{
    const QString a = f.addApplicant(QStringLiteral("Able"));
    const QString house = f.addProperty(QStringLiteral("12 High Street, Anytown"), {{"SaleStatusInt", 1}});
    // Stands in for the applicant lookup and answers at once with the one applicant, as if the
    // user had picked it.
    ModuleRegistry::instance().add<TApplicantLookupRequest>(
        [&](const TApplicantLookupRequest&) { return std::optional<QStringList>(QStringList{a}); });

    test::StandInFrame frame;
    frame.resize(1280, 900);
    TPropertyWindowRequest open;
    open.houseGUID = house;
    QWidget* property = OpenDocument(&frame, open);
    QVERIFY(property);
    QCoreApplication::processEvents();
    auto* offers = property->findChild<QAction*>(QStringLiteral("aOffers"));
    QVERIFY(offers);
    QVERIFY2(offers->isEnabled(), qPrintable(offers->toolTip()));
    offers->trigger();
    // The frame now holds the property window and the offers window, in that order, so the last
    // one is the offers window.
    QCOMPARE(frame.documents.size(), 2);
    auto* w = qobject_cast<TOfferForm*>(frame.documents.last().data());
    QVERIFY(w);
    QVERIFY(w->windowTitle().startsWith(QStringLiteral("Offers")));
    QCOMPARE(w->HouseGUID, house);

    // No field is set between Add and Save: the applicant comes from the lookup and the property
    // from the window.
    w->aOfferAdd->trigger();
    w->aOfferSave->trigger();
    QCOMPARE(f.count("SELECT COUNT(*) FROM Offers WHERE HouseGUID = ? AND ProspGUID = ?", {house, a}), 1);
    // The times follow from the status: the offer made gets 9:30 and the accepted one 11:30. The
    // reports are later searched for these times and prices.
    const QList<QPair<qint64, int>> entries{{245000, osMade}, {250000, osAccepted}};
    for (const auto& [pounds, status] : entries) {
        QVERIFY(w->aAdd->isEnabled());
        w->aAdd->trigger();
        w->qOffersDet->FieldByName("Price").SetValue(QVariant::fromValue(Money::fromPounds(pounds)));
        w->qOffersDet->FieldByName("OffTime").SetValue(QTime(status == osMade ? 9 : 11, 30));
        w->qOffersDet->FieldByName("Status").SetValue(status);
        w->aSave->trigger();
        // A refused save would leave the entry in editing, so the browse state shows that it was
        // stored.
        QCOMPARE(w->qOffersDet->State(), dsBrowse);
        // Waiting change notices are delivered now, so the next pass does not start with some
        // still pending.
        TChangeHub::deliverPending();
    }
    // The property started with status 1. It must now be at 4 and name the applicant.
    QCOMPARE(f.value("SELECT SaleStatusInt FROM Houses WHERE \"GUID\" = ?", {house}).toInt(), 4);
    QCOMPARE(f.value("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?", {house}).toString(), a);
    QCOMPARE(f.count("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 3", {house}), 1);
    QCOMPARE(f.count("SELECT COUNT(*) FROM PropStat2 WHERE HouseGUID = ? AND ActionType = 8", {house}), 1);

    // "All Offers" and "Selected Offer" through the preview, kept as PDFs.
    QTemporaryDir dir;
    QStringList printed;
    // The file number is the count of reports printed so far, giving report0.pdf and report1.pdf.
    // If writing fails, the handler returns without adding a text and the count check after the
    // two actions fails.
    report::RegisterPreviewer([&](report::TReport& r, QWidget*) {
        const QString path = dir.filePath(QStringLiteral("report%1.pdf").arg(printed.size()));
        QVERIFY(report::WritePdf(r, path));
        printed << pdfText(path);
    });
    QVERIFY(w->aAllOffers->isEnabled());
    w->aAllOffers->trigger();
    w->aThisOffer->trigger();
    QCOMPARE(printed.size(), 2);
    QVERIFY2(printed[0].contains(QStringLiteral("ALL OFFERS REPORT 12 HIGH STREET, ANYTOWN Applicant: Mrs Jane Able")),
             qPrintable(printed[0]));
    QVERIFY(printed[0].contains(QStringLiteral("£245,000 15/06/2026 09:30 JQP Offer made")));
    QVERIFY(printed[0].contains(QStringLiteral("£250,000 15/06/2026 11:30 JQP Offer accepted")));
    QVERIFY2(printed[1].contains(QStringLiteral("OFFER REPORT Property Address 12 High Street, Anytown")),
             qPrintable(printed[1]));
    // The selected entry is expected to be the one added last, at £250,000.
    QVERIFY(printed[1].contains(QStringLiteral("£250,000 15/06/2026 11:30 JQP")));
    QVERIFY(printed[1].contains(QStringLiteral("Offer accepted")));
    QVERIFY(printed[1].contains(QStringLiteral("Exact Position of Purchaser")));
    // The windows are closed while the fixture's database is still there, before cleanup ends it.
    frame.closeAll();
}

QTEST_MAIN(TstOffersFromProperty)
#include "tst_offersfromproperty.moc"
