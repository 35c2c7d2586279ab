// The applicant window's reach outside the applicant: the commands that open
// other records' windows (when each is enabled, what an unsaved applicant
// gets, what each window is handed), the documents kept with the applicant,
// the contact numbers of its people and the list filter.
#include "ApplicantFixture.h"
#include "Shots.h"

#include "applicants/api/ApplicantWindows.h"
#include "applicants/record/ProspectCommands.h"
#include "applicants/record/ProspectDet.h"
#include "contacts/api/ClientWindow.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "lettings/api/LettingsWindows.h"
#include "platform/db/FilterCriteria.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "property/api/PropertyLookup.h"
#include "property/api/PropertyWindows.h"
#include "reports/api/ReportWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/clients/ContactEntries.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/DataModule.h"
#include "shell/data/HWFiles.h"
#include "shell/data/SavedFilters.h"
#include "shell/record/HouseFilterFrm.h"
#include "shell/record/RecordDocs.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace hlm;
using namespace hlm::test;

namespace {

// Every window the commands open, answered by a stand-in that writes down what
// it was handed as "Window: field=value ...".
struct Windows {
    // One entry per request, in the order the requests were made, so a test can compare the entire
    // list and catch a missing, extra or reordered window.
    QStringList log;
    // Read afresh at each look-up, so a test can change it between two commands. Holding no value
    // stands for the user cancelling the look-up.
    std::optional<QStringList> lookupAnswer; // the property look-up's choice
    // Registers a handler for request type R that logs the text made by `fields`, then answers
    // with no window where the result is a QWidget pointer and with a default-constructed result
    // otherwise. The handler keeps `this`, so the registration must not outlive the Windows
    // object.
    template <class R>
    void add(const QString& name, std::function<QString(const R&)> fields)
    {
        ModuleRegistry::instance().add<R>([this, name, fields](const R& r) -> typename R::Result {
            log << name + QStringLiteral(": ") + fields(r);
            if constexpr (std::is_same_v<typename R::Result, QWidget*>)
                return nullptr;
            else
                return typename R::Result{};
        });
    }
    Windows()
    {
        // A bool goes into the text as a number, so a rental applicant reads "sale=0".
        add<TOffersRequest>("Offers", [](const TOffersRequest& r) {
            return QStringLiteral("pros=%1 client=%2 sale=%3 %4").arg(r.prospGUID, r.clientGUID).arg(r.isSale).arg(r.caption);
        });
        add<TProspectTenancyRequest>("Tenancy", [](const TProspectTenancyRequest& r) {
            return QStringLiteral("pros=%1 %2").arg(r.prospGUID, r.caption);
        });
        add<TApplicantViewingRequest>("Viewings", [](const TApplicantViewingRequest& r) {
            return QStringLiteral("pros=%1 house=%2 %3").arg(r.prospGUID, r.houseGUID, r.caption);
        });
        add<TEventHistoryRequest>("Events", [](const TEventHistoryRequest& r) {
            return QStringLiteral("pros=%1 header=%2 %3").arg(r.prospGUID, r.prospNameAndAddress, r.caption);
        });
        // All recipients go into one field joined by commas, in the order they were handed over.
        // For two people the entry reads "to=A,B", so a change of order shows up as well as a
        // missing person.
        add<TNewLetterRequest>("Letter", [](const TNewLetterRequest& r) {
            return QStringLiteral("from=%1 pros=%2 to=%3 house=%4 %5")
                .arg(int(r.callingForm))
                .arg(r.prospGUID, r.recipients.join(','), r.houseGUID, r.recipientsCaption);
        });
        add<TLetterHistoryRequest>("Sent", [](const TLetterHistoryRequest& r) {
            return QStringLiteral("client=%1 customer=%2 archived=%3 %4").arg(r.clientGUID, r.customerGUID).arg(r.archived).arg(r.caption);
        });
        add<TSaleContactsRequest>("Contacts", [](const TSaleContactsRequest& r) {
            return QStringLiteral("pros=%1 house=%2").arg(r.prospGUID, r.houseGUID);
        });
        add<TClientRequest>("Client", [](const TClientRequest& r) {
            return QStringLiteral("client=%1 category=%2 %3").arg(r.clientGUID).arg(r.category).arg(r.banner);
        });
        add<TRegistrationCardRequest>("Card", [](const TRegistrationCardRequest& r) {
            return QStringLiteral("pros=%1").arg(r.prospGUID);
        });
        // The ticks become one digit for each entry of `propClass`, in index order: a list of four
        // with only index 2 set is logged as "types=0010". The search is reached through a pointer
        // that the command has to have filled in.
        add<TPortfolioRequest>("Portfolio", [](const TPortfolioRequest& r) {
            QStringList ticks;
            for (bool t : r.search->propClass)
                ticks << QString::number(t);
            return QStringLiteral("%1 price=%2-%3 beds=%4 types=%5 sale=%6")
                .arg(r.search->header)
                .arg(r.search->minPrice)
                .arg(r.search->maxPrice)
                .arg(r.search->numBeds)
                .arg(ticks.join(QString()))
                .arg(r.search->isSale);
        });
        add<TPropertyWindowRequest>("Property", [](const TPropertyWindowRequest& r) {
            return QStringLiteral("house=%1").arg(r.houseGUID);
        });
        // Registered directly and not through add(), because this answer has to come from
        // `lookupAnswer` and not be a default value. The log shows how many properties the choice
        // was limited to, or -1 when the request carries no such list.
        ModuleRegistry::instance().add<TPropertyLookupRequest>([this](const TPropertyLookupRequest& r) {
            log << QStringLiteral("Lookup: %1 of %2").arg(r.caption).arg(r.include ? r.include->size() : -1);
            return lookupAnswer;
        });
    }
    // The handlers point into this object, so they have to leave the registry with it. Clearing
    // empties the whole registry, including handlers a test added on its own account.
    ~Windows() { ModuleRegistry::instance().clear(); }
};

} // namespace

// Drives the real applicant window against a test database. The fixture starts once for the class,
// while init() and cleanup() bracket each test, and with a _data function each of its rows, so
// rows inserted by one run are not meant to be seen by the next. Tests that trigger commands put a
// Windows object in place before opening the applicant window, then compare its log.
class TestProspectLinks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void cleanupTestCase() { f.stop(); }
    void init();
    // Qt Test calls this even when a check has failed and the test function returned early, so
    // handlers added straight to the registry are removed here as well.
    void cleanup()
    {
        ModuleRegistry::instance().clear();
        f.end();
    }

    void enabledWhen_data();
    void enabledWhen();
    void portfolioTicks();
    void eachCommandHandsItsWindow();
    void unsavedApplicantIsRefused_data();
    void unsavedApplicantIsRefused();
    void safeDocumentNames_data();
    void safeDocumentNames();
    void documentsStoredAndOpenedSafely();
    void contactNumbersOfEveryPerson();
    void emailHighlight_data();
    void emailHighlight();
    void listFilter_data();
    void listFilter();
    void wantedClassifications();
    void defaultFilter();

private:
    // With no guid the window is opened on no particular applicant, which is what the list filter
    // tests use. The caller owns the window, and it closes when the pointer goes out of scope.
    std::unique_ptr<TProspPurchaserForm> open(const QString& guid = {}, bool archive = false);
    WindowFixture f;
};

void TestProspectLinks::init()
{
    // Names the tables the tests work on. A test that inserts into or queries a further table
    // needs it added here.
    QVERIFY(f.begin({"Prospects", "ProspectsSC", "ProspectsSearch", "Clients", "Telephones", "Events", "MaxRefs",
                     "Houses", "Vendors", "CustomerLettersAtt", "Solicitors", "AddProspects", "UserDefaults"}));
    // Has to follow begin(), since it works on the database that begin() prepares. The filter
    // tree's entries, such as "Flat" under "Type", are not created by the tests themselves.
    AddApplicantClasses(f.db(), f.dm());
}

// Shows the window at a fixed size and handles the pending events before returning, so that
// callers check and photograph a window that has already reacted to being shown.
std::unique_ptr<TProspPurchaserForm> TestProspectLinks::open(const QString& guid, bool archive)
{
    auto w = std::make_unique<TProspPurchaserForm>(f.mainWindow(), guid, archive);
    w->resize(1024, 740);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

// Which commands a state enables: "1" for each of Offers, Tenancy, Viewings,
// Events, Letters, Sent, Contacts, Solicitor, Card, Portfolio, Buying, Selling.
void TestProspectLinks::enabledWhen_data()
{
    QTest::addColumn<bool>("archive");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<bool>("properties");
    QTest::addColumn<bool>("solicitor");
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("buying");
    QTest::addColumn<int>("selling");
    QTest::addColumn<QString>("enabled");
    // Read by position: Tenancy (2nd) is off because this is a sale, Solicitor (8th) because there
    // is none, and Buying and Selling (11th and 12th) because both counts are 0.
    QTest::newRow("sale applicant") << false << true << true << false << 1 << 0 << 0 << "101111101100";
    // Differs from the row above only in the sale type, 3 in place of 1, and only the 2nd digit
    // changes: Tenancy is for rentals.
    QTest::newRow("rent applicant") << false << true << true << false << 3 << 0 << 0 << "111111101100";
    // Without any properties Viewings and Portfolio go off, and Buying stays off too although its
    // count is 1. Offers does not depend on there being properties.
    QTest::newRow("no properties") << false << true << false << false << 1 << 1 << 0 << "100111101000";
    QTest::newRow("buying and selling") << false << true << true << true << 1 << 2 << 1 << "101111111111";
    // The state would allow everything in the live view. In the archive Offers, Tenancy, Viewings,
    // Letters, Portfolio and Buying are off, while the event history, sent letters, contacts,
    // solicitor, card and Selling can still be opened.
    QTest::newRow("archive view") << true << true << true << true << 3 << 2 << 1 << "000101111001";
    // With no applicant in the list only the 8th digit is set: Solicitor follows the solicitor
    // flag alone, not the presence of rows.
    QTest::newRow("empty list") << false << false << true << true << 3 << 0 << 0 << "000000010000";
}

void TestProspectLinks::enabledWhen()
{
    QFETCH(bool, archive);
    QFETCH(bool, rows);
    QFETCH(bool, properties);
    QFETCH(bool, solicitor);
    QFETCH(int, saleType);
    QFETCH(int, buying);
    QFETCH(int, selling);
    QFETCH(QString, enabled);
    // Filled by position, so the order of the fields in TProspCmdState must stay the same as here.
    // Several neighbours share a type, and swapping two of them would still compile.
    const TProspCmdState s{archive, rows, properties, solicitor, saleType, buying, selling};
    QString got;
    // The order of this list decides which digit belongs to which command. It must match the order
    // given above the data function, or the expected strings lose their meaning.
    for (TProspCmd c : {TProspCmd::Offers, TProspCmd::Tenancy, TProspCmd::Viewings, TProspCmd::EventHistory,
                        TProspCmd::GenerateLetter, TProspCmd::SentLetters, TProspCmd::Contacts, TProspCmd::Solicitor,
                        TProspCmd::PrintCard, TProspCmd::Portfolio, TProspCmd::Buying, TProspCmd::SellingThruUs})
        got += ProspCommandEnabled(c, s) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, enabled);
}

void TestProspectLinks::portfolioTicks()
{
    // The number in each pair is the index in the result, so the highest one, 7, gives a list of
    // eight. Numbers not mentioned, and those paired with false such as 3, stay false.
    QCOMPARE(PortfolioTypeTicks({{1, true}, {3, false}, {7, true}}),
             (QList<bool>{false, true, false, false, false, false, false, true}));
    // No pairs at all give an empty list, not a list of false entries.
    QVERIFY(PortfolioTypeTicks({}).isEmpty());
}

void TestProspectLinks::eachCommandHandsItsWindow()
{
    const QString firm = InsertRow(f.db(), QStringLiteral("Clients"), {{"Surname", "Lawson"}, {"Company", "Law & Co"}});
    // The client does not point at the firm directly: its SolicitorGUID holds the GUID of this
    // row, which in turn names the firm in Clients. The log must show the firm's GUID, which
    // proves that the command follows both steps.
    const QString link = InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", firm}});
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Abbot"));
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET SolicitorGUID = ?, FirstNames = 'Ann', Salutation = 'Mrs' "
                                     "WHERE \"GUID\" = ?"),
              {link, client});
    const QString partner = AddApplicantClient(f.db(), QStringLiteral("Baker"));
    // Sale type 3 makes this a rental. That enables Tenancy, gives "sale=0" in the log and selects
    // the words "Renting" and "Letting" in the two captions checked below. The price range is left
    // to the defaults of AddApplicant, which come out as 100000-300000.
    const QString app = AddApplicant(f.db(), client, {{"SaleTypeInt", 3}, {"NumBeds", 2}});
    InsertRow(f.db(), QStringLiteral("AddProspects"), {{"ProspGUID", app}, {"ClientGUID", partner}});
    // This row is what ticks the portfolio search: SubID 2 sets index 2, counted from 0, and so
    // gives "types=0010".
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", app}, {"ClassID", 1}, {"SubID", 2}});
    // Renting two properties through the agency; letting one.
    const QString rentB = InsertRow(f.db(), QStringLiteral("Houses"), {{"ProspGUID", app}, {"AddressStringLower", "b road"}});
    const QString rentA = InsertRow(f.db(), QStringLiteral("Houses"), {{"ProspGUID", app}, {"AddressStringLower", "a road"}});
    // The two houses above carry the applicant's GUID and count as rented by it. This one is tied
    // to the applicant's client through Vendors instead, which makes it the property being let.
    const QString own = InsertRow(f.db(), QStringLiteral("Houses"), {{"AddressStringLower", "own house"}});
    InsertRow(f.db(), QStringLiteral("Vendors"), {{"HouseGUID", own}, {"ClientGUID", client}});
    // Declared before the window, so it is destroyed after it and the handlers stay registered for
    // as long as the window lives.
    Windows windows;
    auto w = open(app);
    QCOMPARE(w->aBuying->text(), QStringLiteral("Renting Multiple Properties"));
    QCOMPARE(w->aSellingThruUs->text(), QStringLiteral("Letting thru Us"));
    const QString title = w->windowTitle();

    // Used by the Buying command, which has two houses to choose from. It must open the property
    // picked here, not simply the first one.
    windows.lookupAnswer = QStringList{rentB};
    // The log is compared as a sequence, so the order of this list is also the order of the
    // expected entries. The letter command is left out because it needs a different look-up
    // answer.
    for (QAction* a : {w->aOffers, w->aTenancy, w->aViewings, w->aEventHistory, w->aSentLetters, w->aContacts,
                       w->aSolicitor, w->aPrint, w->aPortfolio, w->aBuying, w->aSellingThruUs}) {
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        a->trigger();
    }
    // The letter about several properties asks which; cancelling still writes it, about none.
    windows.lookupAnswer.reset();
    {
        ScriptedDialogRunner runner;
        w->aGenerateLetter->trigger();
    }
    // Read back from the row because this text is put together when the client is added. What
    // matters is that the events window receives it unchanged.
    const QString nameAddress = sql::scalar(f.db(), QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"),
                                            {client}).toString();
    // Buying accounts for two entries, the look-up and then the chosen house, while Selling has
    // only one candidate and opens it without asking. Contacts does not ask either: with two
    // houses it takes the one whose GUID sorts first, hence std::min. The letter goes to both
    // people, the main client before the additional one.
    const QStringList expected = {
        QStringLiteral("Offers: pros=%1 client=%2 sale=0 Offers - %3").arg(app, client, title),
        QStringLiteral("Tenancy: pros=%1 Tenancy - %2").arg(app, title),
        QStringLiteral("Viewings: pros=%1 house= Viewing Details (Mrs Ann Abbot)").arg(app),
        QStringLiteral("Events: pros=%1 header=%2 Events - %3").arg(app, nameAddress, title),
        QStringLiteral("Sent: client=%1 customer=%2 archived=0 Mrs Ann Abbot").arg(client, app),
        QStringLiteral("Contacts: pros=%1 house=%2").arg(app, std::min(rentA, rentB)),
        QStringLiteral("Client: client=%1 category=2 Editing existing solicitor").arg(firm),
        QStringLiteral("Card: pros=%1").arg(app),
        QStringLiteral("Portfolio: Bookmarked Property List for: Mrs Ann Abbot price=100000-300000 beds=2 types=0010 sale=0"),
        QStringLiteral("Lookup:  of 2"),
        QStringLiteral("Property: house=%1").arg(rentB),
        QStringLiteral("Property: house=%1").arg(own),
        QStringLiteral("Lookup: This applicant is associated with more than one property. Please select the one that you "
                       "wish to use! of 2"),
        QStringLiteral("Letter: from=10 pros=%1 to=%2,%3 house= Applicant").arg(app, client, partner),
    };
    QCOMPARE(windows.log, expected);
}

// On a new applicant not yet saved: the commands that need a saved applicant
// refuse with the message; the others open their window.
void TestProspectLinks::unsavedApplicantIsRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("refused");
    // The strings are the object names of the actions, by which the test finds them in the window.
    for (const char* a : {"aOffers", "aViewings", "aEventHistory", "aPrint", "aPortfolio", "aGenerateLetter"})
        QTest::newRow(a) << QString::fromLatin1(a) << true;
    for (const char* a : {"aSentLetters", "aContacts"})
        QTest::newRow(a) << QString::fromLatin1(a) << false;
}

void TestProspectLinks::unsavedApplicantIsRefused()
{
    QFETCH(QString, action);
    QFETCH(bool, refused);
    // Some commands, Viewings and Portfolio among them, are disabled while there are no
    // properties. Without this house they would fail the isEnabled() check before the refusal
    // could be tested.
    InsertRow(f.db(), QStringLiteral("Houses"), {{"AddressStringLower", "a road"}});
    const QString newClient = AddApplicantClient(f.db(), QStringLiteral("Newman"));
    Windows windows;
    // Adding an applicant asks for its client through this request. The answer here hands back a
    // ready-made client as accepted, and it writes nothing to the log, so the log holds only what
    // the tested command opens.
    ModuleRegistry::instance().add<TClientRequest>([newClient](const TClientRequest&) {
        TClientOutcome o;
        o.accepted = true;
        o.clientGUID = newClient;
        return o;
    });
    // The window opens on a saved applicant and only then starts a new one, so there is an
    // existing record that a command might wrongly act upon.
    auto w = open(AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot"))));
    w->aTBAdd->trigger();
    QVERIFY(w->IsEditing());
    auto* a = w->findChild<QAction*>(action);
    QVERIFY(a && a->isEnabled());
    ScriptedDialogRunner runner;
    // Prepared before the trigger because the message is answered while the command runs. Rows
    // that are not refused leave it unused.
    runner.answer(mrOk);
    a->trigger();
    if (refused) {
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen()[0].text.contains(MsgSaveApplicantFirst()));
        QVERIFY(windows.log.isEmpty());
        QVERIFY(w->IsEditing()); // nothing lost
    } else {
        // Only the number of windows is checked here; what they are handed is covered by
        // eachCommandHandsItsWindow().
        QCOMPARE(windows.log.size(), 1);
    }
    // Ends the edit, so that the window is not destroyed while it still holds an unsaved record.
    w->DiscardRecord();
}

void TestProspectLinks::safeDocumentNames_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("stored");
    // Only the part after the last separator is kept, and both kinds of slash count as separators
    // on every platform, since a name may have been made on another system.
    QTest::newRow("parent folders") << "../../evil.sh" << "evil.sh";
    QTest::newRow("backslashes") << "..\\..\\Windows\\evil.bat" << "evil.bat";
    QTest::newRow("absolute") << "/etc/passwd" << "passwd";
    // Each reserved character becomes one underscore and runs are not merged, so `?"` after the c
    // turns into two of them.
    QTest::newRow("reserved characters") << "a:b*c?\"d\"<e>|f.txt" << "a_b_c__d__e__f.txt";
    QTest::newRow("control characters") << QStringLiteral("line\nbreak\t.pdf") << "line_break_.pdf";
    // A leading dot is dropped, so the stored file is not a hidden one. A name made of dots alone
    // has nothing left after that and falls back to "Document", as does an empty name.
    QTest::newRow("hidden") << ".profile" << "profile";
    QTest::newRow("only dots") << "..." << "Document";
    QTest::newRow("empty") << "" << "Document";
    QTest::newRow("non-ASCII") << "Zoë's plan.pdf" << "Zoë's plan.pdf";
    // The cut is taken from the stem and the extension survives: 296 + 4 characters become 116 +
    // 4, which is 120. Cutting at the end would lose ".pdf" and with it the type of the document.
    QTest::newRow("300 characters") << QString(296, QLatin1Char('a')) + ".pdf" << QString(116, QLatin1Char('a')) + ".pdf";
}

void TestProspectLinks::safeDocumentNames()
{
    QFETCH(QString, received);
    QFETCH(QString, stored);
    QCOMPARE(SafeDocumentName(received), stored);
    QVERIFY(SafeDocumentName(received).size() <= MaxDocumentNameLength);
}

void TestProspectLinks::documentsStoredAndOpenedSafely()
{
    const QString app = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Abbot")));
    // 300 characters, so this name has to be shortened when it is stored. The loop below checks
    // that it comes out at exactly the maximum length.
    const QString longName = QString(296, QLatin1Char('n')) + QStringLiteral(".txt");
    AddRecordDocumentData(f.db(), app, QStringLiteral("../../evil.sh"), "#!/bin/sh\nrm -rf ~\n");
    AddRecordDocumentData(f.db(), app, longName, "plain words");
    auto w = open(app);
    QTreeWidget* docs = w->DocsPanel->gDocs;
    QCOMPARE(docs->topLevelItemCount(), 2);
    // Records what would be handed to the desktop, so the test can look at the address and no
    // outside program is started.
    RecordingDesktopLauncher desktop;
    // Tells the two documents apart by name, so the test does not rely on the order in which the
    // list shows them.
    for (int row = 0; row < docs->topLevelItemCount(); ++row) {
        const QString name = docs->topLevelItem(row)->text(0);
        QVERIFY(!name.contains(QLatin1Char('/')));
        // A new runner for each row, so that seen() counts only the messages caused by opening
        // that document.
        ScriptedDialogRunner runner;
        runner.answer(mrOk);
        w->DocsPanel->OpenDocument(row);
        if (name == QLatin1String("evil.sh")) {
            // Kept, never run.
            QCOMPARE(runner.seen().size(), 1);
            QVERIFY(runner.seen()[0].text.contains(QStringLiteral("is not a document type")));
        } else {
            QCOMPARE(name.size(), MaxDocumentNameLength);
            QCOMPARE(runner.seen().size(), 0);
        }
    }
    // The text went to the desktop under a generated name inside the private folder.
    QCOMPARE(desktop.opened.size(), 1);
    const QString path = desktop.opened[0].toLocalFile();
    QVERIFY(path.startsWith(MyTempFolder()));
    // The stored name has 120 characters, so a file name shorter than 40 cannot be the stored one.
    QVERIFY(QFileInfo(path).fileName().size() < 40);
    QVERIFY(!(QFile::permissions(path) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
    QFile::remove(path);

    // A file dropped on the list is stored under its own name; "Delete" asks first.
    QTemporaryDir dir;
    QFile dropped(dir.filePath(QStringLiteral("survey.pdf")));
    QVERIFY(dropped.open(QIODevice::WriteOnly));
    dropped.write("%PDF-1.4");
    // Closed before the drop, so that the bytes are on disk when the window reads the file.
    dropped.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped.fileName())});
    w->MainPageControl->setCurrentWidget(w->tabDocuments);
    // A drop is preceded by an enter event that the target must accept, so both are sent by hand.
    // They go to the viewport, because that is the widget of an item view that receives drag and
    // drop events.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(docs->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(docs->viewport(), &drop);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM CustomerLettersAtt WHERE LetterGUID = ? AND FileName = ?"),
                     {app, QStringLiteral("survey.pdf")}),
             1);
    // Two documents were there before, so the dropped one is expected as the third, at index 2.
    // Deleting acts on the current item, which is why it is selected first.
    docs->setCurrentItem(docs->topLevelItem(2));
    {
        ScriptedDialogRunner runner;
        runner.click(QStringLiteral("Delete"));
        w->DocsPanel->aDocsDelete->trigger();
        QVERIFY(runner.seen()[0].text.contains(QStringLiteral("Do you wish to delete this entry?")));
    }
    // Back to two, which shows that the confirmed deletion took effect and that the list was
    // refreshed.
    QCOMPARE(docs->topLevelItemCount(), 2);
    QVERIFY(SaveShot(w->grab().toImage(), QStringLiteral("applicants/applicant-documents")));
    // The archive view changes nothing.
    auto archived = open(app, true);
    QVERIFY(!archived->DocsPanel->aDocsAdd->isEnabled());
}

void TestProspectLinks::contactNumbersOfEveryPerson()
{
    const QString client = AddApplicantClient(f.db(), QStringLiteral("Abbot"));
    const QString partner = AddApplicantClient(f.db(), QStringLiteral("Baker"));
    const QString app = AddApplicant(f.db(), client);
    InsertRow(f.db(), QStringLiteral("AddProspects"), {{"ProspGUID", app}, {"ClientGUID", partner}});
    // Both clients already have a phone number from AddApplicantClient. This adds an e-mail
    // address, device type 4, without marking it as preferred.
    InsertRow(f.db(), QStringLiteral("Telephones"), {{"ClientGUID", client}, {"DeviceType", 4}, {"Address", "a@example.org"}});
    auto w = open(app);
    TGrid* grid = static_cast<TGrid*>(w->gContacts);
    QStringList rows;
    // Walks the grid's own data set, so the rows are checked in the order the user would see them:
    // the main client's numbers first, then those of the additional applicant.
    TDataSet& t = *grid->DataSet();
    for (t.First(); !t.Eof(); t.Next())
        rows << t.FieldByName(QStringLiteral("Whom")).AsString() + QLatin1Char(' ') +
                    t.FieldByName(QStringLiteral("Address")).AsString();
    QCOMPARE(rows, (QStringList{"Primary 01632 960000", "Primary a@example.org", "Additional 01632 960000"}));
    // The one e-mail address present is not marked as preferred, and merely having one must not
    // set this.
    QVERIFY(!w->HasDefaultEmail);
}

void TestProspectLinks::emailHighlight_data()
{
    // The rows together describe one rule: the entry must be an e-mail (device type 4) of the
    // primary applicant (3, where 4 is an additional one), and it must either be the preferred
    // address or there must be no preferred address at all.
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("appVend");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<bool>("hasDefault");
    QTest::addColumn<bool>("styled");
    QTest::newRow("primary e-mail, none preferred") << 4 << 3 << false << false << true;
    // Same address as in the row above, but now another one is preferred, so the highlight moves
    // away from this one.
    QTest::newRow("primary e-mail, another preferred") << 4 << 3 << false << true << false;
    QTest::newRow("primary preferred e-mail") << 4 << 3 << true << true << true;
    QTest::newRow("additional applicant's e-mail") << 4 << 4 << true << false << false;
    QTest::newRow("primary phone") << 1 << 3 << true << false << false;
}

void TestProspectLinks::emailHighlight()
{
    QFETCH(int, deviceType);
    QFETCH(int, appVend);
    QFETCH(bool, isDefault);
    QFETCH(bool, hasDefault);
    QFETCH(bool, styled);
    // The fixed 3 is the value that stands for the primary applicant in this window; `appVend` is
    // compared with it.
    QCOMPARE(UsesPrimaryEmailStyle(deviceType, appVend, 3, isDefault, hasDefault), styled);
}

// The address typed into the filter window, on the list's name and address
// (the filter's own wildcards % and _ act, as in every list filter).
void TestProspectLinks::listFilter_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("rent");
    QTest::addColumn<int>("shown");
    QTest::newRow("lower case, anywhere") << "o'brien" << false << 1;
    QTest::newRow("non-ASCII in any case") << "ZOË ÆRØ" << false << 1;
    // The typed text has to be matched as plain characters. No name contains it, so nothing is
    // shown, and the row count at the end of the test confirms that the table is still there with
    // all its rows.
    QTest::newRow("statement as text") << "'; DROP TABLE Prospects; --" << false << 0;
    // As wildcards these ask for at least one character of any kind, so all four applicants match.
    // Taken literally they would find only "100%_Lettings".
    QTest::newRow("wildcards") << "%_" << false << 4;
    QTest::newRow("quote only") << "'" << false << 1;
    QTest::newRow("nothing typed") << "" << false << 4;
    // Sale types 2 and 5 must both count as renting, which gives two; the other two applicants
    // have the default type.
    QTest::newRow("every rent period") << "" << true << 2;
}

void TestProspectLinks::listFilter()
{
    QFETCH(QString, address);
    QFETCH(bool, rent);
    QFETCH(int, shown);
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("O'Brien")));
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Zoë Ærø")), {{"SaleTypeInt", 2}});
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("100%_Lettings")), {{"SaleTypeInt", 5}});
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Smith")));
    auto w = open();
    QVERIFY(w->aTBFilter->isEnabled());
    w->aTBFilter->trigger();
    QVERIFY(w->ProspectFilter);
    THouseFilterForm& filter = *w->ProspectFilter;
    // The filter window is shared with other lists, and its status group is hidden when it is
    // opened for applicants.
    QVERIFY(!filter.grpStatus->isVisible());
    // Each criterion has its own tick box. With an empty address the box stays clear, so that row
    // tests a filter without an address criterion.
    filter.cbFilterAddress->setChecked(!address.isEmpty());
    filter.edAddress->setText(address);
    filter.cbFilterSaleRent->setChecked(rent);
    filter.rbRent->setChecked(rent);
    filter.btnApply->click();
    QCOMPARE(GridKeysShown(*w->ListGrid()).size(), shown);
    // The footer must count the rows left by the filter, not those in the table.
    QCOMPARE(w->ListGrid()->FooterText(QStringLiteral("gAppsNameAndAddress")),
             QStringLiteral("%1 Applicants").arg(shown));
    // Filtering only hides rows; all four applicants must still be stored.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Prospects")), 4);
    filter.close();
}

// The ticked values of the filter window's tree: an applicant wanting any of
// them stays; a tree with nothing ticked restricts nothing.
void TestProspectLinks::wantedClassifications()
{
    const QString flat = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Flat")));
    const QString modern = AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Modern")));
    // Has no classification rows, so it appears while nothing is ticked and drops out as soon as
    // anything is.
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Anything")));
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", flat}, {"ClassID", 1}, {"SubID", 2}});
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", modern}, {"ClassID", 1}, {"SubID", 1}});
    // This applicant has a type other than Flat as well as the wanted style. It must stay on the
    // strength of the style alone, just as the first one stays without having any style.
    InsertRow(f.db(), QStringLiteral("ProspectsSC"), {{"ProspGUID", modern}, {"ClassID", 2}, {"SubID", 1}});
    auto w = open();
    w->aTBFilter->trigger();
    THouseFilterForm& filter = *w->ProspectFilter;
    // Finds a value by the text of its class and its own text, since the same value text could
    // occur under two classes. Gives null when the tree has no such pair.
    auto value = [&filter](const QString& cls, const QString& text) {
        for (int i = 0; i < filter.TreeList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = filter.TreeList->topLevelItem(i);
            for (int j = 0; node->text(0) == cls && j < node->childCount(); ++j)
                if (node->child(j)->text(0) == text)
                    return node->child(j);
        }
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    filter.btnApply->click();
    QCOMPARE(GridKeysShown(*w->ListGrid()).size(), 3);
    value(QStringLiteral("Type"), QStringLiteral("Flat"))->setCheckState(0, Qt::Checked);
    value(QStringLiteral("Style"), QStringLiteral("Modern"))->setCheckState(0, Qt::Checked);
    filter.btnApply->click();
    QStringList shown = GridKeysShown(*w->ListGrid());
    // Both lists are sorted because only the set of applicants matters here, not the order in
    // which the list shows them.
    shown.sort();
    QStringList expected{flat, modern};
    expected.sort();
    QCOMPARE(shown, expected);
    filter.close();
}

void TestProspectLinks::defaultFilter()
{
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Cheap")), {{"MaxPrice", 90000}});
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Dear")), {{"MaxPrice", 900000}});
    AddApplicant(f.db(), AddApplicantClient(f.db(), QStringLiteral("Gone")), {{"Archived", true}});
    // Asks for a maximum price above 500000: 900000 passes and 90000 does not, so only "Dear"
    // should remain.
    FilterCriteria dear;
    dear.root().children.push_back(
        FilterNode::condition(QStringLiteral("MaxPrice"), FilterOp::Greater, {500000}));
    const QString login = f.dm().Session.LoginGUID;
    // SaveUserFilter reports a problem as text, so an empty result means the filter was saved.
    // Login, number and name must be the same in both saves for the second to take the place of
    // the first.
    QVERIFY(SaveUserFilter(f.db(), login, 3, DefaultFilterName, dear.toText()).isEmpty());
    {
        auto w = open();
        QCOMPARE(GridKeysShown(*w->ListGrid()).size(), 1);
        QVERIFY(w->ListGrid()->FilterActive());
    }
    {
        auto w = open({}, true); // never in the archive view
        // All three, because the archive view lists the archived applicant along with the other
        // two.
        QCOMPARE(GridKeysShown(*w->ListGrid()).size(), 3);
    }
    // A saved filter naming a column the list lacks is refused; the list stays whole.
    FilterCriteria missing;
    missing.root().children.push_back(FilterNode::condition(QStringLiteral("NoSuchColumn"), FilterOp::Equal, {1}));
    QVERIFY(SaveUserFilter(f.db(), login, 3, DefaultFilterName, missing.toText()).isEmpty());
    // Set up before the window opens, because the refusal is reported while the window is loading
    // its list.
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    auto w = open();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(!runner.seen()[0].text.isEmpty());
    // "Whole" here means the two applicants that are not archived; "Gone" stays out of the normal
    // view with or without a filter.
    QCOMPARE(GridKeysShown(*w->ListGrid()).size(), 2);
    QVERIFY(!w->ListGrid()->FilterActive());
}

// Supplies main() with a QApplication, which the windows need. The moc output is included below
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestProspectLinks)
#include "tst_prospectlinks.moc"
