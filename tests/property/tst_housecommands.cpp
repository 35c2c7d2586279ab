/*
 * Tests the commands of the property window: when each is enabled, what it hands to the window it
 * opens, and which questions or refusals come first. The opened windows are replaced by a
 * ModuleRecorder, which registers under the same request types and keeps each request, so a test
 * triggers an action and then reads what was handed over. Modal dialogs are answered by a
 * ScriptedDialogRunner, whose answers must be queued before the trigger and in the order the
 * dialogs appear. Expected values come from data tables, with placeholders for keys that exist
 * only once the rows are inserted.
 */
#include "contacts/api/ClientWindow.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "property/api/PropertyWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/widgets/Grid.h"
#include "property/record/HouseCommands.h"
#include "HouseWindowFixture.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

using namespace hlm;
using hlm::test::AnswerDialog;
using hlm::test::InsertRow;
using hlm::test::ModuleRecorder;

// Lets the command type be stored in a QVariant, which QTest::addColumn and QFETCH need for the
// cmd columns below.
Q_DECLARE_METATYPE(hlm::THouseCmd)

namespace {

// What a window was handed, by the names the test tables use.
QVariantMap fieldsOf(const TMatchesReviewRequest& r)
{
    // The window pointer is reduced to whether it was given at all, because a data table is filled
    // before any window exists and could not name the pointer to expect. The other overloads do
    // the same.
    return {{"houseGUID", r.houseGUID}, {"houseForm", r.houseForm != nullptr}, {"caption", r.caption}};
}
QVariantMap fieldsOf(const TOffersRequest& r)
{
    return {{"houseGUID", r.houseGUID}, {"houseForm", r.houseForm != nullptr}, {"clientGUID", r.clientGUID},
            {"isSale", r.isSale},       {"focusProspGUID", r.focusProspGUID},  {"caption", r.caption}};
}
QVariantMap fieldsOf(const TPropertyViewingsRequest& r)
{
    return {{"houseGUID", r.houseGUID}, {"houseForm", r.houseForm != nullptr}, {"caption", r.caption}};
}
QVariantMap fieldsOf(const TChainRequest& r)
{
    return {{"houseGUID", r.houseGUID},
            {"houseForm", r.houseForm != nullptr},
            {"prospGUID", r.prospGUID},
            {"caption", r.caption}};
}
QVariantMap fieldsOf(const TSalesProgressionRequest& r)
{
    return {{"houseGUID", r.houseGUID},
            {"houseForm", r.houseForm != nullptr},
            {"isSale", r.isSale},
            {"archived", r.archived},
            {"caption", r.caption}};
}
QVariantMap fieldsOf(const TPropertyLetterRequest& r)
{
    return {{"houseGUID", r.houseGUID},   {"houseForm", r.houseForm != nullptr},      {"prospGUID", r.prospGUID},
            {"recipients", r.recipients}, {"recipientsCaption", r.recipientsCaption}, {"caption", r.caption}};
}
QVariantMap fieldsOf(const TLetterHistoryRequest& r)
{
    // The keys here are the names the expectations in handOver_data() use. A key missing from this
    // map shows up there as an unknown field, not as a silent pass.
    return {{"clientGUID", r.clientGUID},     {"caption", r.caption},   {"houseGUID", r.houseGUID},
            {"customerGUID", r.customerGUID}, {"archived", r.archived}, {"houseForm", r.houseForm != nullptr}};
}
QVariantMap fieldsOf(const TEventHistoryRequest& r)
{
    return {{"houseGUID", r.houseGUID},
            {"houseForm", r.houseForm != nullptr},
            {"houseAddress", r.houseAddress},
            {"caption", r.caption}};
}
QVariantMap fieldsOf(const TAdvertLogRequest& r)
{
    return {{"houseGUID", r.houseGUID}, {"houseForm", r.houseForm != nullptr}, {"caption", r.caption}};
}
template <class Request> // the advertising and the particulars
QVariantMap marketingFieldsOf(const Request& r)
{
    // Shared by two request types that have these members in common. It has its own name, so that
    // the fieldsOf() overloads which call it stay ordinary functions picked by type.
    return {{"houseGUID", r.houseGUID},
            {"houseForm", r.houseForm != nullptr},
            {"clientGUID", r.clientGUID},
            {"archived", r.archived},
            {"caption", r.caption}};
}
QVariantMap fieldsOf(const THouseAdvertisingRequest& r)
{
    return marketingFieldsOf(r);
}
QVariantMap fieldsOf(const THouseParticularsRequest& r)
{
    return marketingFieldsOf(r);
}
QVariantMap fieldsOf(const TPortfolioRequest& r)
{
    return {{"houseGUID", r.houseGUID}};
}
QVariantMap fieldsOf(const TApplicantsRequest& r)
{
    return {{"applicantGUID", r.applicantGUID}, {"archived", r.archived}, {"clientGUIDToInsert", r.clientGUIDToInsert}};
}
QVariantMap fieldsOf(const TSaleContactsRequest& r)
{
    return {{"houseGUID", r.houseGUID},
            {"houseForm", r.houseForm != nullptr},
            {"prospGUID", r.prospGUID},
            {"caption", r.caption}};
}

template <class Request>
void recordWindow(ModuleRecorder& m, const QString& name)
{
    // Overload resolution picks the fieldsOf() for the request type when the template is
    // instantiated, so a request without an overload, such as TApplicantMatchRequest, cannot be
    // registered this way and fails to compile.
    m.addWindow<Request>(name, [](const Request& r) { return fieldsOf(r); });
}

// Every window a command of the property window opens, added as a recorder.
void registerAll(ModuleRecorder& m, const MatchChoices& choices = {})
{
    // Registered without a field map: matching() reads this request by its type, with
    // requests<TApplicantMatchRequest>(), since it needs lists and the caller's pointer.
    m.addWindow<TApplicantMatchRequest>(QStringLiteral("ApplicantMatch"));
    recordWindow<TMatchesReviewRequest>(m, QStringLiteral("MatchesReview"));
    recordWindow<TOffersRequest>(m, QStringLiteral("Offers"));
    recordWindow<TPropertyViewingsRequest>(m, QStringLiteral("PropertyViewings"));
    recordWindow<TChainRequest>(m, QStringLiteral("Chain"));
    recordWindow<TSalesProgressionRequest>(m, QStringLiteral("SalesProgression"));
    recordWindow<TPropertyLetterRequest>(m, QStringLiteral("PropertyLetter"));
    recordWindow<TLetterHistoryRequest>(m, QStringLiteral("LetterHistory"));
    recordWindow<TEventHistoryRequest>(m, QStringLiteral("EventHistory"));
    recordWindow<THouseAdvertisingRequest>(m, QStringLiteral("HouseAdvertising"));
    recordWindow<THouseParticularsRequest>(m, QStringLiteral("HouseParticulars"));
    recordWindow<TPortfolioRequest>(m, QStringLiteral("Portfolio"));
    recordWindow<TApplicantsRequest>(m, QStringLiteral("Applicants"));
    recordWindow<TSaleContactsRequest>(m, QStringLiteral("SaleContacts"));
    // The advert log is added as a dialog, not a window, so a test that opens it must also queue
    // an answer for it.
    m.addDialog<TAdvertLogRequest>(QStringLiteral("AdvertLog"), {},
                                   [](const TAdvertLogRequest& r) { return fieldsOf(r); });
    // The choices are captured by value. The parameter can be a temporary made from the default
    // argument, while the callback runs later, when the dialog is opened.
    m.addDialog<TMatchOptionsRequest>(QStringLiteral("MatchOptions"),
                                      [choices](AnswerDialog& d) { d.choices = choices; });
}

} // namespace

// Each test opens the window through openWindow() and, where a module is needed, keeps a
// ModuleRecorder as a local, so that no test depends on what another one registered.
class TstHouseCommands : public test::HouseWindowTest {
    Q_OBJECT

private slots:
    void enabledWhen_data();
    void enabledWhen();
    void disabledUntilRegistered();
    void handOver_data();
    void handOver();
    void matching_data();
    void matching();
    void chain_data();
    void chain();
    void vendorRequired_data();
    void vendorRequired();
    void solicitorAndPurchaserCaptions();

private:
    // Hides the fixture's plain opening. It makes the window believe that applicants exist, since
    // several commands are disabled without them and most tests here add none of their own or care
    // about something else.
    std::unique_ptr<THouseDetailsForm> openWindow(const QString& guid, bool archive = false)
    {
        auto w = f.openWindow(guid, archive);
        w->Commands->ApplicantsExist = [] { return true; };
        // The replaced function only counts once the actions are worked out again, so this call
        // must follow the assignment.
        w->updateActions();
        return w;
    }
};

// One row for each fact that may switch a command off. An empty change means the full starting
// state; a row with enabled true and a change says that the command does not depend on that fact.
void TstHouseCommands::enabledWhen_data()
{
    QTest::addColumn<THouseCmd>("cmd");
    QTest::addColumn<QString>("change"); // what differs from a current sale, available, with every fact true
    QTest::addColumn<bool>("enabled");
    using C = THouseCmd;
    // Takes plain text and converts it, so that the rows below stay short.
    const auto row = [](const char* name, C cmd, const char* change, bool on) {
        QTest::newRow(name) << cmd << QString::fromLatin1(change) << on;
    };
    row("Match", C::Matches, "", true);
    row("Match: archive", C::Matches, "archive", false);
    row("Match: no rows", C::Matches, "norows", false);
    row("Match: no applicants", C::Matches, "noapplicants", false);
    // Of the statuses tried, only 2 rules matching out. Status 4 stays enabled here because
    // matching() expects a question at the time of the trigger instead.
    row("Match: completed", C::Matches, "status=2", false);
    row("Match: sale agreed", C::Matches, "status=4", true);
    row("Match: status 7", C::Matches, "status=7", true);
    row("Match: status 10", C::Matches, "status=10", true);
    row("Open Matches", C::OpenMatches, "", true);
    row("Open Matches: archive", C::OpenMatches, "archive", false);
    row("Offers", C::Offers, "", true);
    row("Offers: archive", C::Offers, "archive", false);
    row("Offers: no applicants", C::Offers, "noapplicants", false);
    // Viewings can still be looked at in the archive, unlike Offers, but both need applicants to
    // exist.
    row("Viewings: archive", C::Viewings, "archive", true);
    row("Viewings: no applicants", C::Viewings, "noapplicants", false);
    row("Chain", C::Chain, "", true);
    // A chain belongs to a sale, so sale type 2 switches the command off even with everything else
    // in place.
    row("Chain: letting", C::Chain, "saletype=2", false);
    row("Chain: archive", C::Chain, "archive", false);
    row("Sales: archive", C::Sales, "archive", true);
    row("Sales: no rows", C::Sales, "norows", false);
    row("Lettings: archive", C::Lettings, "archive", true);
    row("New letter", C::GenerateLetter, "", true);
    row("New letter: archive", C::GenerateLetter, "archive", false);
    row("Draft & Sent: archive", C::SentLetters, "archive", true);
    row("Draft & Sent: no rows", C::SentLetters, "norows", false);
    row("Applicants who viewed", C::AppsWhoViewed, "", true);
    row("Applicants who viewed: archive", C::AppsWhoViewed, "archive", false);
    row("Events: archive", C::EventHistory, "archive", true);
    row("Price history: archive", C::PriceHistory, "archive", true);
    row("Price history: no rows", C::PriceHistory, "norows", false);
    row("Print vendor", C::PrintVendor, "", true);
    row("Print vendor: no rows", C::PrintVendor, "norows", false);
    row("Advertisements: archive", C::Advertisements, "archive", true);
    row("Advertising: archive", C::Advertising, "archive", true);
    row("Particulars", C::Particulars, "", true);
    row("Particulars: archive", C::Particulars, "archive", true);
    row("Particulars: no rows", C::Particulars, "norows", false);
    row("Portfolio", C::Portfolio, "", true);
    row("Portfolio: archive", C::Portfolio, "archive", false);
    row("Solicitor known", C::Solicitor, "", true);
    row("Solicitor unknown", C::Solicitor, "nosolicitor", false);
    // The solicitor command depends on the solicitor being known, not on the list having rows, so
    // this row expects it to stay enabled.
    row("Solicitor known, no rows", C::Solicitor, "norows", true);
    row("Purchaser", C::Purchaser, "", true);
    row("Purchaser: none", C::Purchaser, "noprosp", false);
    row("Contacts", C::Contacts, "", true);
    row("Contacts: record not loaded", C::Contacts, "novalid", false);
}

// Tests the rule by itself: the state is filled by hand, with no window or registered module
// involved.
void TstHouseCommands::enabledWhen()
{
    QFETCH(THouseCmd, cmd);
    QFETCH(QString, change);
    QFETCH(bool, enabled);
    THouseCmdState s;
    // The starting state has every condition met: a current list with rows, applicants, a loaded
    // record, status 1, sale type 1, a purchaser and a solicitor. Each change then takes away one
    // of these.
    s.current = true;
    s.rows = true;
    s.applicantsExist = true;
    s.validContact = true;
    s.status = 1;
    s.saleType = 1;
    s.prospGUID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    s.solicitorKnown = true;
    // Empty parts are skipped, so an empty change leaves the state untouched. The comma allows
    // several changes in one row.
    for (const QString& c : change.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "status=4" gives the key "status" and the value 4. A word without a sign, such as
        // "archive", is all key; its value becomes 0 and is not used.
        const QString key = c.section(QLatin1Char('='), 0, 0);
        const int value = c.section(QLatin1Char('='), 1).toInt();
        // Each known word changes one field. An unknown one ends in QFAIL, so a spelling slip in
        // the table fails its row and does not test the unchanged state by mistake.
        if (key == QLatin1String("archive")) s.current = false;
        else if (key == QLatin1String("norows")) s.rows = false;
        else if (key == QLatin1String("noapplicants")) s.applicantsExist = false;
        else if (key == QLatin1String("novalid")) s.validContact = false;
        else if (key == QLatin1String("noprosp")) s.prospGUID.clear();
        else if (key == QLatin1String("nosolicitor")) s.solicitorKnown = false;
        else if (key == QLatin1String("status")) s.status = value;
        else if (key == QLatin1String("saletype")) s.saleType = value;
        else QFAIL(qPrintable(c));
    }
    QCOMPARE(HouseCommandEnabled(cmd, s), enabled);
    // A disabled command's tip says what it waits for; an enabled one's says nothing more.
    QCOMPARE(HouseCommandWaitsFor(cmd, s).isEmpty(), enabled);
}

// Opens the window while this test has registered nothing, then adds modules one at a time and
// looks at the actions after each step.
void TstHouseCommands::disabledUntilRegistered()
{
    // The property is put in with a lease value and status 1, so that the missing module is the
    // reason for a disabled command and not the record.
    const QString house = f.addProperty(QStringLiteral("1 Module Mews"), {{"LeaseInt", 2}, {"SaleStatusInt", 1}});
    auto w = openWindow(house);
    for (const THouseCmdInfo& info : HouseCommands()) {
        // Only commands whose entry names a registration are checked; those without one need no
        // module and may be enabled already.
        if (info.registered)
            QVERIFY2(!w->Commands->action(info.cmd)->isEnabled(), qPrintable(info.action));
    }
    // The reports of the property itself need no other part of the program.
    QVERIFY(w->Commands->action(THouseCmd::PriceHistory)->isEnabled());
    QVERIFY(w->Commands->action(THouseCmd::PrintVendor)->isEnabled());
    ModuleRecorder modules;
    modules.addWindow<THouseParticularsRequest>(QStringLiteral("HouseParticulars"));
    // No refresh is called between the registration and this check, so the open window has to
    // follow the registry by itself. Advertising stays disabled, because each command waits for
    // its own module.
    QVERIFY(w->Commands->action(THouseCmd::Particulars)->isEnabled());
    QVERIFY(!w->Commands->action(THouseCmd::Advertising)->isEnabled());
    // Matching needs its options dialog as well as its window.
    modules.addWindow<TApplicantMatchRequest>(QStringLiteral("ApplicantMatch"));
    // With only one of its two modules present the command must stay off, since it would otherwise
    // stop halfway.
    QVERIFY(!w->Commands->action(THouseCmd::Matches)->isEnabled());
    modules.addDialog<TMatchOptionsRequest>(QStringLiteral("MatchOptions"));
    QVERIFY(w->Commands->action(THouseCmd::Matches)->isEnabled());
}

// Each row names the command, the module that must receive the request and the fields worth
// checking. The key "title" is special: handOver() compares it with the title of the window that
// was made. All other keys, "caption" among them, are looked up in the request.
void TstHouseCommands::handOver_data()
{
    QTest::addColumn<THouseCmd>("cmd");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QVariantMap>("expected"); // "$house", "$vendor", "$buyer", "$title" stand for this test's own
    using C = THouseCmd;
    // Module names must match those given in registerAll(), since they are used both to find the
    // request and to find the window made.
    const auto row = [](const char* name, C cmd, const char* module, const QVariantMap& expected) {
        QTest::newRow(name) << cmd << QString::fromLatin1(module) << expected;
    };
    const QString house = QStringLiteral("$house");
    row("Open Matches", C::OpenMatches, "MatchesReview",
        {{"houseGUID", house}, {"houseForm", true}, {"title", "Open Matches - $title"}});
    row("Offers", C::Offers, "Offers",
        {{"houseGUID", house},
         {"clientGUID", "$vendor"},
         {"isSale", true},
         {"focusProspGUID", "$buyer"},
         {"title", "Offers - $title"}});
    row("Viewings", C::Viewings, "PropertyViewings", {{"houseGUID", house}, {"caption", "Viewings - $title"}});
    row("Chain", C::Chain, "Chain", {{"houseGUID", house}, {"prospGUID", "$buyer"}, {"title", "Chain - $title"}});
    row("Sales", C::Sales, "SalesProgression",
        {{"houseGUID", house},
         {"houseForm", true},
         {"isSale", true},
         {"archived", false},
         {"title", "Sales Status - $title"}});
    // A letter about the property goes to the vendor and still carries the purchaser, in contrast
    // to the letter to applicants who viewed, which expects an empty prospGUID.
    row("New letter", C::GenerateLetter, "PropertyLetter",
        {{"houseGUID", house},
         {"recipients", QStringList{"$vendor"}},
         {"recipientsCaption", "Vendor"},
         {"prospGUID", "$buyer"}});
    // The property's key is expected in two fields, customerGUID and houseGUID, while clientGUID
    // holds the vendor's client.
    row("Draft & Sent", C::SentLetters, "LetterHistory",
        {{"clientGUID", "$vendor"},
         {"caption", "Owner"},
         {"customerGUID", house},
         {"houseGUID", house},
         {"archived", false}});
    // For this command "$buyer" is replaced by the viewer's key. The real buyer also viewed but is
    // archived, so must not be among the recipients.
    row("Applicants who viewed", C::AppsWhoViewed, "PropertyLetter",
        {{"houseGUID", house},
         {"recipients", QStringList{"$buyer"}},
         {"recipientsCaption", "Applicant"},
         {"prospGUID", ""}});
    row("Events", C::EventHistory, "EventHistory",
        {{"houseGUID", house}, {"houseAddress", "2 HANDOVER HILL, HOLLOWMERE"}, {"title", "Events - $title"}});
    row("Advertisements", C::Advertisements, "AdvertLog",
        {{"houseGUID", house}, {"houseForm", true}, {"caption", "Advertisements - $title"}});
    row("Advertising", C::Advertising, "HouseAdvertising",
        {{"houseGUID", house},
         {"houseForm", true},
         {"clientGUID", "$vendor"},
         {"archived", false},
         {"title", "Advertising - $title"}});
    row("Particulars", C::Particulars, "HouseParticulars",
        {{"houseGUID", house}, {"clientGUID", "$vendor"}, {"title", "Particulars - $title"}});
    row("Portfolio", C::Portfolio, "Portfolio", {{"houseGUID", house}});
    // The purchaser in this test is archived while the property is current, so archived must be
    // true here, though it is false in the other rows that check it.
    row("Purchaser", C::Purchaser, "Applicants", {{"applicantGUID", "$buyer"}, {"archived", true}});
    row("Contacts", C::Contacts, "SaleContacts", {{"houseGUID", house}, {"prospGUID", "$buyer"}});
}

// Sets up one property with a purchaser, a vendor, an offer and viewings, triggers the command of
// the row, and compares the single request that results with the expected fields.
void TstHouseCommands::handOver()
{
    QFETCH(THouseCmd, cmd);
    QFETCH(QString, module);
    QFETCH(QVariantMap, expected);
    ModuleRecorder modules;
    registerAll(modules);
    // An archived purchaser: the applicant window opens in archive mode.
    const QString buyer = InsertRow(f.db(), QStringLiteral("Prospects"),
                                    {{"Archived", true}, {"ClientGUID", f.addClient("Buyer", "1 Buyer Way")}});
    // An applicant who is not archived and did not buy, which makes the two keys distinguishable
    // in the list of recipients.
    const QString viewer = InsertRow(f.db(), QStringLiteral("Prospects"), {{"Archived", false}});
    const QString house = f.addProperty(QStringLiteral("2 Handover Hill\r\nHollowmere"),
                                        {{"SaleStatusInt", 4}, {"LeaseInt", 2}, {"ProspGUID", buyer}});
    const QString vendor = vendorClientOf(house);
    InsertRow(f.db(), QStringLiteral("OffersDet"), {{"HouseGUID", house}, {"ProspGUID", buyer}, {"Status", 1}});
    // The same applicant views twice, but the expected list holds the key once, so repeated
    // viewings must not lead to repeated recipients.
    InsertRow(f.db(), QStringLiteral("Viewings"), {{"HouseGUID", house}, {"ProspGUID", viewer}});
    InsertRow(f.db(), QStringLiteral("Viewings"), {{"HouseGUID", house}, {"ProspGUID", viewer}});
    InsertRow(f.db(), QStringLiteral("Viewings"), {{"HouseGUID", house}, {"ProspGUID", buyer}}); // archived: left out
    // Opened only after all the rows are in place, so that the window reads the purchaser and
    // offer with the property.
    auto w = openWindow(house);
    // Read before the trigger, because the titles of the opened windows are expected to end with
    // this caption.
    const QString title = w->windowTitle();
    QAction* a = w->Commands->action(cmd);
    QVERIFY(a->isEnabled());
    ScriptedDialogRunner runner;
    // This module is a dialog and would wait for an answer. The others are windows and need none.
    if (module == QLatin1String("AdvertLog"))
        runner.answer(mrOk);
    a->trigger();
    QCOMPARE(runner.faults(), 0);
    // The total guards against a second module being opened as well; the next check says that the
    // one request went to the right place.
    QCOMPARE(modules.total(), 1);
    QCOMPARE(modules.handed(module).size(), 1);
    const QVariantMap r = modules.handed(module).at(0);
    // Puts this run's keys into an expected value. "Offers - $title" becomes the word followed by
    // this window's caption, lists are handled entry by entry, and values that are not text, such
    // as true, pass through unchanged.
    const auto resolve = [&](QVariant v) -> QVariant {
        const auto one = [&](QString s) {
            return s.replace(QLatin1String("$house"), house)
                .replace(QLatin1String("$vendor"), vendor)
                .replace(QLatin1String("$buyer"), cmd == THouseCmd::AppsWhoViewed ? viewer : buyer)
                .replace(QLatin1String("$title"), title);
        };
        if (v.typeId() == QMetaType::QStringList) {
            QStringList out;
            for (const QString& s : v.toStringList())
                out << one(s);
            return out;
        }
        return v.typeId() == QMetaType::QString ? QVariant(one(v.toString())) : v;
    };
    // Checks just the fields named in the row, so a request may carry more than the table
    // mentions.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (it.key() == QLatin1String("title")) {
            // The window made is captioned with the word and this window's caption.
            QWidget* made = nullptr;
            // The recorder gives each window its module's name as object name, which is how the
            // window is found among all those at top level.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == module)
                    made = top;
            }
            QVERIFY(made);
            QCOMPARE(made->windowTitle(), resolve(it.value()).toString());
            // Closed so that the window does not stay open after its title has been checked.
            made->close();
            continue;
        }
        // The default value names the missing field, so a wrong key in the table fails with a
        // readable message and cannot match by accident.
        QCOMPARE(r.value(it.key(), QStringLiteral("<unknown field %1>").arg(it.key())), resolve(it.value()));
    }
    // Opening the chain also writes the property's links to the database, which the handed request
    // alone would not show.
    if (cmd == THouseCmd::Chain)
        QVERIFY(f.count(QStringLiteral("SELECT COUNT(*) FROM Chain WHERE HouseGUID = ?"), {house}) > 0);
}

// An answer of 0 stands for no question. The number in fromScreen is 4 when new matches are
// wanted, 3 when only earlier ones are, and 0 when the window must not open, either because the
// user declined or because nothing was found.
void TstHouseCommands::matching_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("newMatches");
    QTest::addColumn<bool>("previouslyMatched");
    QTest::addColumn<int>("fromScreen"); // 0: nothing opened
    const QString sale = QStringLiteral("It is not normally recommended to match sale agreed properties. Do you wish to continue?");
    const QString let = QStringLiteral("It is not normally recommended to match let agreed properties. Do you wish to continue?");
    QTest::newRow("sale agreed sale, declined") << 1 << 4 << sale << int(mrNo) << true << false << 0;
    QTest::newRow("let agreed letting, confirmed") << 2 << 4 << let << int(mrYes) << true << false << 4;
    QTest::newRow("available, new matches") << 1 << 1 << QString() << 0 << true << false << 4;
    // Asking for both kinds still opens with 4; the earlier ones are then let in by
    // excludePreviousMatches being false.
    QTest::newRow("available, new and earlier") << 1 << 1 << QString() << 0 << true << true << 4;
    QTest::newRow("earlier matches only") << 1 << 1 << QString() << 0 << false << true << 3;
    // Status 7 is also the sign for matching() to insert no earlier matches, so this row ends in
    // the notice that there were none.
    QTest::newRow("earlier matches only, none") << 1 << 7 << QString() << 0 << false << true << 0;
}

// Follows the matching command through up to three dialogs: the question about agreed properties,
// the options, and the notice of no matches. It then checks the request that reaches the applicant
// match window.
void TstHouseCommands::matching()
{
    QFETCH(int, saleType);
    QFETCH(int, status);
    QFETCH(QString, question);
    QFETCH(int, answer);
    QFETCH(bool, newMatches);
    QFETCH(bool, previouslyMatched);
    QFETCH(int, fromScreen);
    // Storing is switched on in the settings, so a storeMatches of false further down is due to
    // the kind of matching and not to this setting.
    f.dm().AdminSettings.StoreMatches = true;
    MatchChoices choices;
    choices.newMatches = newMatches;
    choices.previouslyMatched = previouslyMatched;
    choices.ownNegotiatorOnly = true;
    // The apostrophe in the second branch would end a text literal early if the names were put
    // into SQL without quoting.
    choices.branches = {QStringLiteral("HOL"), QStringLiteral("O'B")};
    ModuleRecorder modules;
    registerAll(modules, choices);
    const QString house = f.addProperty(QStringLiteral("3 Match Street"), {{"SaleStatusInt", status}, {"SaleTypeInt", saleType}});
    // Of these three applicants only the first can be a result: the second is archived, and the
    // third has no negotiator. Otherwise they agree, so each of the two conditions is tested
    // alone.
    const QString mine = InsertRow(f.db(), QStringLiteral("Prospects"),
                                   {{"Archived", false}, {"NegotiatorGUID", user()}, {"ManagingMnem", "HOL"}});
    const QString archived = InsertRow(f.db(), QStringLiteral("Prospects"),
                                       {{"Archived", true}, {"NegotiatorGUID", user()}, {"ManagingMnem", "HOL"}});
    const QString others = InsertRow(f.db(), QStringLiteral("Prospects"), {{"Archived", false}, {"ManagingMnem", "HOL"}});
    // All three get an event of the same type for this house, so that leaving two of them out has
    // to come from the applicant's own data.
    if (status != 7) {
        for (const QString& p : {mine, archived, others})
            InsertRow(f.db(), QStringLiteral("Events"), {{"HouseGUID", house}, {"ProspGUID", p}, {"EventType", 8}});
    }
    auto w = openWindow(house);
    ScriptedDialogRunner runner;
    // The queue follows the order on screen. Declining with mrNo ends the run after the question,
    // so neither the options nor the notice may be queued then, or an answer would be left over.
    if (!question.isEmpty())
        runner.answer(answer);
    if (answer != mrNo)
        runner.answer(mrOk); // the options dialog
    if (answer != mrNo && fromScreen == 0)
        runner.click(QStringLiteral("OK"));
    w->Commands->action(THouseCmd::Matches)->trigger();
    QCOMPARE(runner.faults(), 0);
    if (!question.isEmpty())
        QVERIFY(runner.seen().at(0).text.contains(question));
    // Saying no must stop the command before the options are even offered.
    QCOMPARE(modules.requests<TMatchOptionsRequest>().size(), answer == mrNo ? 0 : 1);
    if (answer != mrNo)
        QCOMPARE(modules.requests<TMatchOptionsRequest>().at(0).userInits, QStringLiteral("JQP"));
    QCOMPARE(modules.requests<TApplicantMatchRequest>().size(), fromScreen == 0 ? 0 : 1);
    // Two rows get here: the declined one, which shows no further message, and the one without
    // earlier matches, whose last dialog is the notice.
    if (fromScreen == 0) {
        if (answer != mrNo)
            QVERIFY(runner.seen().last().text.contains(QStringLiteral("This property had no matches!")));
        return;
    }
    const TApplicantMatchRequest m = modules.requests<TApplicantMatchRequest>().at(0);
    QCOMPARE(m.fromScreen, fromScreen);
    QCOMPARE(m.houseList, QStringList{house});
    // The window is compared by pointer with the one that was used, since the match window has to
    // know its caller.
    QVERIFY(m.callerForm == w.get());
    QVERIFY(m.optionsDialog);
    QVERIFY(m.forceSaleAgreed);
    QVERIFY(m.addThumbnails);
    if (fromScreen == 3) {
        // Only this user's applicants matched before, not archived, of the ticked branches.
        QCOMPARE(m.fixedApplicants, QStringList{mine});
        // The applicants are fixed in advance here, so adding is disabled, nothing is stored, and
        // no negotiator is passed on: that choice has already been applied in finding them.
        QVERIFY(m.disableAddViewing && m.disableAddApplicant);
        QVERIFY(!m.storeMatches);
        QVERIFY(m.negotiatorGUID.isEmpty());
    } else {
        // For a new search the filters travel with the request and the list stays empty. With
        // newMatches true and previouslyMatched false, earlier matches are excluded and the
        // results are stored.
        QVERIFY(m.fixedApplicants.isEmpty());
        QCOMPARE(m.excludePreviousMatches, !previouslyMatched);
        QCOMPARE(m.storeMatches, newMatches);
        QCOMPARE(m.negotiatorGUID, user());
        QCOMPARE(m.branches, choices.branches);
        QVERIFY(m.hideAddProperty);
    }
}

// Two things are needed together, a status past available and a purchaser. The first two rows each
// lack one of them, and the last two have both.
void TstHouseCommands::chain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("purchaser");
    QTest::addColumn<bool>("opens");
    QTest::newRow("available with a purchaser") << 1 << true << false;
    QTest::newRow("sale agreed without a purchaser") << 4 << false << false;
    QTest::newRow("exchanged with a purchaser") << 3 << true << true;
    QTest::newRow("under application with a purchaser") << 10 << true << true;
}

void TstHouseCommands::chain()
{
    QFETCH(int, status);
    QFETCH(bool, purchaser);
    QFETCH(bool, opens);
    ModuleRecorder modules;
    registerAll(modules);
    const QString buyer =
        purchaser ? InsertRow(f.db(), QStringLiteral("Prospects"),
                              {{"Archived", false}, {"ClientGUID", f.addClient("Buyer", "1 Buyer Way")}})
                  : QString();
    // Without a purchaser the column is given a null value, not an empty text, so the record
    // really has none.
    const QString house = f.addProperty(QStringLiteral("4 Chain Walk"), {{"SaleStatusInt", status},
                                                                         {"ProspGUID", purchaser ? QVariant(buyer) : QVariant()}});
    auto w = openWindow(house);
    // The second round shows that opening again does not add links, and that a refusal is repeated
    // each time. The runner is made inside the loop, so its faults and seen dialogs belong to one
    // round.
    for (int round = 0; round < 2; ++round) {
        ScriptedDialogRunner runner;
        if (!opens)
            runner.click(QStringLiteral("OK"));
        w->Commands->action(THouseCmd::Chain)->trigger();
        QCOMPARE(runner.faults(), 0);
        if (!opens)
            QVERIFY(runner.seen().at(0).text.contains(QStringLiteral(
                "You cannot access the chain for this property because, either the status is available, and/or no "
                "purchaser is defined")));
    }
    QCOMPARE(modules.requests<TChainRequest>().size(), opens ? 2 : 0);
    // The links are made once, on the first opening.
    const int links = f.count(QStringLiteral("SELECT COUNT(*) FROM Chain WHERE HouseGUID = ?"), {house});
    // A refused chain must leave no rows behind, so the links may only be written after the check
    // has passed.
    QCOMPARE(links > 0, opens);
    // Counted after both rounds, so the two links to this purchaser must not have grown with the
    // second opening.
    if (opens)
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM Chain WHERE HouseGUID = ? AND ProspGUID = ?"),
                         {house, buyer}),
                 2);
}

// For four commands the vendor is required only when the house reference begins with this branch's
// letters: "HOL0000001" is refused and "OTH0000001" opens. The single rows show the exceptions:
// Offers insists on a vendor for another branch too, Viewings does without one, and Particulars
// opens in the archive.
void TstHouseCommands::vendorRequired_data()
{
    QTest::addColumn<QString>("houseRef");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<THouseCmd>("cmd");
    QTest::addColumn<bool>("opens");
    using C = THouseCmd;
    for (const C cmd : {C::Advertising, C::Particulars, C::Sales, C::OpenMatches}) {
        // The action's name is added to the row names, as both rows of the loop would otherwise
        // repeat them for every command.
        const QString name = HouseCommand(cmd).action;
        QTest::newRow(qPrintable(QStringLiteral("other branch: ") + name)) << "OTH0000001" << false << cmd << true;
        QTest::newRow(qPrintable(QStringLiteral("this branch: ") + name)) << "HOL0000001" << false << cmd << false;
    }
    QTest::newRow("other branch: aOffers") << "OTH0000001" << false << C::Offers << false;
    QTest::newRow("this branch: aViewings") << "HOL0000001" << false << C::Viewings << true;
    QTest::newRow("archive, this branch: aParticulars") << "HOL0000001" << true << C::Particulars << true;
    QTest::newRow("archive, this branch: aOpenMatches") << "HOL0000001" << true << C::OpenMatches << false;
}

// Takes the vendor's client away while the window is open, then checks that the command either
// opens its module or shows the message and opens nothing.
void TstHouseCommands::vendorRequired()
{
    QFETCH(QString, houseRef);
    QFETCH(bool, archive);
    QFETCH(THouseCmd, cmd);
    QFETCH(bool, opens);
    f.dm().Session.CANeditArchived = true;
    ModuleRecorder modules;
    registerAll(modules);
    const QString house = f.addProperty(QStringLiteral("5 Vendorless Row"),
                                        {{"HouseRef", houseRef}, {"LeaseInt", 2}, {"Archived", archive}});
    auto w = openWindow(house, archive);
    // The vendor's client goes after the list was read.
    sql::exec(f.db(), QStringLiteral("UPDATE Vendors SET ClientGUID = NULL WHERE HouseGUID = ?"), {house});
    // Emptying the remembered key first means that it no longer equals the current property's, so
    // calling the scroll handler by hand treats the property as a new one and the vendor change
    // can take effect.
    w->LastGUID.clear();
    w->tblHousesAfterScroll();
    QAction* a = w->Commands->action(cmd);
    // In the archive this command is disabled before any vendor check, so there is no message to
    // wait for and the row ends here. For any other command a disabled action is a failure.
    if (!a->isEnabled() && archive && cmd == THouseCmd::OpenMatches)
        return; // not offered in the archive at all
    QVERIFY(a->isEnabled());
    ScriptedDialogRunner runner;
    if (!opens)
        runner.click(QStringLiteral("OK"));
    a->trigger();
    QCOMPARE(runner.faults(), 0);
    // The message and the module exclude each other: a refusal must not open anything.
    QCOMPARE(modules.total(), opens ? 1 : 0);
    if (!opens)
        QVERIFY(runner.seen().at(0).text.contains(
            QStringLiteral("Vendor information must be entered before this screen can be accessed!")));
}

// Covers the two commands whose text comes from the record, moving between a property that has
// both people and one that has neither.
void TstHouseCommands::solicitorAndPurchaserCaptions()
{
    const QString firm = f.addClient(QStringLiteral("Bloggs"), QStringLiteral("1 Law Street"));
    // A solicitor is shown by the company of its client record, so the name is set there. The
    // ampersand in it is needed for the check on the caption.
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET Company = ? WHERE \"GUID\" = ?"),
              {QStringLiteral("Smith & Jones"), firm});
    const QString solicitor = InsertRow(f.db(), QStringLiteral("Solicitors"), {{"ClientGUID", firm}});
    const QString buyerClient = f.addClient(QStringLiteral("Brown"), QStringLiteral("9 Buyer Way"));
    sql::exec(f.db(), QStringLiteral("UPDATE Clients SET Salutation = ?, Initials = ? WHERE \"GUID\" = ?"),
              {QStringLiteral("Mr & Mrs"), QStringLiteral("J"), buyerClient});
    const QString buyer = InsertRow(f.db(), QStringLiteral("Prospects"), {{"Archived", false}, {"ClientGUID", buyerClient}});
    // The purchaser hangs on the property, but the solicitor is set in the vendor's columns, the
    // last argument.
    const QString withBoth = f.addProperty(QStringLiteral("6 Caption Court"), {{"ProspGUID", buyer}, {"HouseRef", "HOL0000001"}},
                                           {{"SolicitorGUID", solicitor}});
    const QString withNone = f.addProperty(QStringLiteral("7 Caption Court"), {{"HouseRef", "HOL0000002"}});
    auto w = openWindow(withBoth);
    QAction* sol = w->Commands->action(THouseCmd::Solicitor);
    QAction* pur = w->Commands->action(THouseCmd::Purchaser);
    // Qt reads a single ampersand in an action's text as the mark of a shortcut key, so it has to
    // be doubled to be shown.
    QCOMPARE(sol->text(), QStringLiteral("Smith && Jones"));
    // The solicitor's client record waits for the client window.
    QVERIFY(!sol->isEnabled());
    QList<TClientRequest> opened;
    // The handler records requests in a local list that it holds by reference, so it has to be
    // removed from the registry before that list goes away.
    ModuleRegistry::instance().add<TClientRequest>([&opened](const TClientRequest& request) {
        opened.append(request);
        return TClientOutcome{};
    });
    // The registration alone enables the command, without a refresh from the test.
    QVERIFY(sol->isEnabled());
    QVERIFY(pur->text().startsWith(QStringLiteral("Mr && Mrs")));
    QVERIFY(pur->text().contains(QStringLiteral("Brown")));
    // Moving in the list is all that happens here; captions and enabled state must follow. With no
    // people on the record the plain words come back, so nothing of the previous property may
    // remain.
    QVERIFY(w->memTblHouses().Locate(QStringLiteral("GUID"), withNone));
    QCOMPARE(sol->text(), QStringLiteral("Solicitor"));
    QVERIFY(!sol->isEnabled());
    QCOMPARE(pur->text(), QStringLiteral("Purchaser"));
    // The solicitor's client record opens on the firm.
    QVERIFY(w->memTblHouses().Locate(QStringLiteral("GUID"), withBoth));
    sol->trigger();
    ModuleRegistry::instance().remove<TClientRequest>();
    // Exactly one request is expected, although the property was visited twice, so moving in the
    // list must not open the client window.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().clientGUID, firm);
    QCOMPARE(opened.first().category, 2);
    QCOMPARE(opened.first().banner, QStringLiteral("Editing existing solicitor"));
    // The window pointer is converted to QWidget first because QCOMPARE wants both sides to be of
    // the same type.
    QCOMPARE(opened.first().owner, static_cast<QWidget*>(w.get()));
}

QTEST_MAIN(TstHouseCommands)
#include "tst_housecommands.moc"
