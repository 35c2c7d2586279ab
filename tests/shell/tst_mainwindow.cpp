#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/LiteRegistry.h"
#include "shell/main/MRULists.h"
#include "OffscreenScreen.h"
#include "shell/main/Main.h"
#include "shell/common/ModuleRegistry.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "lettings/api/LettingsWindows.h"
#include "options/api/OptionsModule.h"
#include "property/api/PropertyWindows.h"
#include "reports/api/ReportWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/exchange/UploadFrm.h"
#include "platform/widgets/Ribbon.h"
#include "shell/common/Skins.h"
#include "platform/text/UKFormat.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <memory>

using namespace hlm;

namespace {

// The padding spaces are part of the captions. Tabs are looked up and compared with exactly these
// strings, so trimming one would make the lookup fail.
const QString Home = QStringLiteral("    Home    ");
const QString Administration = QStringLiteral("      Administration      ");

// Pads the number with zeros to eight decimal digits, so guid(7) gives
// {00000007-0000-0000-0000-000000000000}. Different numbers give different GUIDs of equal length.
QString guid(int n)
{
    return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0'));
}

// A document window as a subsystem makes it: it keeps the record it was made for.
template <class Request>
QWidget* makeDocument(const QString& title, const Request& r)
{
    // Made without a parent; the caller that asked for the window takes it over.
    auto* w = new QTextEdit;
    w->setWindowTitle(title);
    // Compiled only for request types that have this member, so one template serves requests with
    // and without a record. The value is kept as a dynamic property because a test sees the
    // document only as a plain QWidget.
    if constexpr (requires(const Request& x) { x.houseGUID; })
        w->setProperty("guid", r.houseGUID);
    // Tells a live window from an archived one; both come from the same request type.
    if constexpr (requires(const Request& x) { x.archived; })
        w->setProperty("archived", r.archived);
    return w;
}

// A subsystem's window as the tests stand it in: a document of one request type.
struct TStandIn {
    std::function<void()> add;
    std::function<void()> remove;
};

// Only builds the pair of functions. Nothing is registered until add is called, so the table can
// exist while the registry is empty.
template <class Request>
TStandIn standIn(const QString& title)
{
    // The title is captured by value in both lambdas, because they run long after this call has
    // returned.
    return {[title] {
                ModuleRegistry::instance().add<Request>(
                    [title](const Request& r) -> QWidget* { return makeDocument(title, r); });
            },
            [] { ModuleRegistry::instance().remove<Request>(); }};
}

// The stand-ins by the names the test tables use.
const QHash<QString, TStandIn>& standIns()
{
    // Built on the first call and kept for the whole run. The keys are the module names in the
    // data tables, and they also serve as the window titles that tests compare.
    static const QHash<QString, TStandIn> all{
        {"Properties", standIn<TPropertyWindowRequest>("Properties")},
        {"Applicants", standIn<TApplicantsRequest>("Applicants")},
        {"ClientReview", standIn<TClientReviewRequest>("ClientReview")},
        {"MatchesReview", standIn<TMatchesReviewRequest>("MatchesReview")},
        {"PropertyReview", standIn<TPropertyReviewRequest>("PropertyReview")},
        {"ViewingsReview", standIn<TViewingsReviewRequest>("ViewingsReview")},
        {"ReportGenerator", standIn<TReportGeneratorRequest>("ReportGenerator")},
        {"CustomReports", standIn<TCustomReportsRequest>("CustomReports")},
        {"DailyActivity", standIn<TDailyActivityRequest>("DailyActivity")},
        {"ValuationReport", standIn<TValuationReportRequest>("ValuationReport")},
        {"OfferBook", standIn<TOfferBookRequest>("OfferBook")},
        {"ViewingBook", standIn<TViewingBookRequest>("ViewingBook")},
        {"Carousel", standIn<TCarouselRequest>("Carousel")},
        {"Dashboard", standIn<TDashboardRequest>("Dashboard")},
        {"Lettings", standIn<TLettingsRequest>("Lettings")},
        {"Marketing", standIn<TMarketingRequest>("Marketing")},
        {"Portfolio", standIn<TPortfolioRequest>("Portfolio")},
        {"PropertyManagement", standIn<TPropertyManagementRequest>("PropertyManagement")},
        {"SalesPipeline", standIn<TSalesPipelineRequest>("SalesPipeline")},
        {"MortgageReferrals", standIn<TMortgageReferralsRequest>("MortgageReferrals")},
        {"SolicitorReferrals", standIn<TSolicitorReferralsRequest>("SolicitorReferrals")},
        {"SolicitorsInstructed", standIn<TSolicitorsInstructedRequest>("SolicitorsInstructed")},
        {"ViewingAutoEmails", standIn<TViewingAutoEmailsRequest>("ViewingAutoEmails")},
        {"YTDStatistics", standIn<TYTDStatisticsRequest>("YTDStatistics")},
        {"TextMessage", standIn<TTextMessageRequest>("TextMessage")},
        {"MailEditor", standIn<TMailRequest>("MailEditor")},
        {"CallerLookup", standIn<TCallerLookupRequest>("CallerLookup")},
        {"Options", standIn<TOptionsRequest>("Options")},
        {"Upload", standIn<TUploadRequest>("Upload")},
        {"Professionals", standIn<TProfessionalsRequest>("Professionals")},
    };
    return all;
}

// A failed QVERIFY2 returns from this helper only; the test is marked as failed but goes on. The
// check also stops an unknown name from reaching add, because value() would give an empty function
// and calling that throws.
void registerDocument(const QString& module)
{
    QVERIFY2(standIns().contains(module), qPrintable(module));
    standIns().value(module).add();
}

// Has no check of its own, so the name has to be one that registerDocument has accepted.
void unregisterDocument(const QString& module)
{
    standIns().value(module).remove();
}

// A modal window as a subsystem makes it, keeping each request it is handed.
template <class Request>
void registerDialog(QList<Request>* seen = nullptr)
{
    // The handler keeps the pointer, so the list has to live as long as the registration. With the
    // default null pointer the requests are not recorded.
    ModuleRegistry::instance().add<Request>([seen](const Request& r) -> QWidget* {
        if (seen)
            seen->append(r);
        // The requesting window becomes the dialog's parent and so deletes it at the latest when
        // it goes itself.
        return new QDialog(r.owner);
    });
}

// Removes every registration at once, whichever helper or test made it.
void unregisterAll()
{
    ModuleRegistry::instance().clear();
}

// Everything the actions could ask for, built without a database.
THLMSettings fullSettings()
{
    THLMSettings s;
    s.Session.LoginUserName = QStringLiteral("ANN"); // no GUID: nothing is stored without a database
    s.Session.UserFullName = QStringLiteral("Ann Negotiator");
    // Rights decide about the options window: 0 disables it, 1 opens it for local settings only.
    // The value 2 leaves it unrestricted for the tests that need no limit.
    s.Session.AdminAccessRights = 2;
    s.Session.PMAccess = 3;
    s.Session.PLAccess = 1;
    s.Branch.ThisBranch = QStringLiteral("OXF");
    // The values below are the ones conditionsGateActions takes away one by one. Leaving one out
    // here would disable an action from the start and fail that test's first check.
    TAdminSettings& a = s.AdminSettings;
    a.CanViewYTDStats = true;
    a.CompanyName = QStringLiteral("Hollowmere Homes");
    a.PMActive = true;
    a.PLActive = true;
    a.TMUserName = QStringLiteral("agency");
    a.TMPassword = QStringLiteral("gateway-secret");
    a.TMIP = QStringLiteral("sms.example.test");
    a.TMOA = QStringLiteral("07700900000");
    a.BoardErector = QStringLiteral("Boards Ltd");
    a.BoardErectorEmail = QStringLiteral("boards@example.test");
    a.HLMWebDoUpload = true;
    a.HLMWebIPName = QStringLiteral("exchange.example.test");
    a.HLMWebUserName = QStringLiteral("oxf");
    a.HLMWebPasswordName = QStringLiteral("exchange-secret");
    return s;
}

// A main window with the settings it reads; they outlive the window.
struct ReadyWindow {
    // The order matters: members are destroyed in reverse, so the window goes before the settings
    // it reads. Both live on the heap, so their addresses stay the same when the struct is
    // returned or moved.
    std::unique_ptr<THLMSettings> settings;
    std::unique_ptr<THollowmere> window;
    // The arrow reaches the window and the dot reaches this struct: w->action() is the window's,
    // while w.settings and w.reload() belong here.
    THollowmere* operator->() const { return window.get(); }
    THollowmere* get() const { return window.get(); }
    // The window follows a change of its settings.
    void reload() const { window->setSettings(*settings); }
};

// Works on a copy of the settings, so a test can change its own without touching another test's.
ReadyWindow readyWindow(const THLMSettings& settings = fullSettings())
{
    ReadyWindow r{std::make_unique<THLMSettings>(settings), std::make_unique<THollowmere>()};
    THollowmere* w = r.get();
    w->setSettings(*r.settings);
    // Without a database the window is simply told that records exist; otherwise the actions that
    // need them would stay disabled.
    w->setPropertiesExist(true);
    w->setApplicantsExist(true);
    w->enableRibbon(true);
    // The window is sized but not shown. Tests that depend on visibility or on activation call
    // show() themselves.
    w->resize(1280, 800);
    return r;
}

// Hidden buttons are listed too, so a caption in the result does not mean that the user can see
// it.
QStringList buttonCaptions(const RibbonGroup* g)
{
    QStringList out;
    for (QToolButton* b : g->buttons())
        out << b->text();
    return out;
}

// Keeps the order of the list, which lets the tests compare a whole menu, order included, in one
// step.
QStringList actionTexts(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* a : actions)
        out << a->text();
    return out;
}

} // namespace

// The slots run in the order declared. Each makes its own window, but stored settings, the skin
// and the crash reporter's closing flag are shared by the process, so a test that changes one of
// these for later tests has to put it back.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ribbonCaptions_data();
    void ribbonCaptions();
    void quickAccessAndApplicationMenu();
    void moduleActionsWaitForTheirModule_data();
    void moduleActionsWaitForTheirModule();
    void conditionsGateActions_data();
    void conditionsGateActions();
    void disabledRibbonEnablesNothing();
    void documentOpensAsTabAndCloses();
    void cascadeAndBackToTabs();
    void documentRibbonMergesWhileActive();
    void modalModulesAndTheirArguments();
    void diaryShowsAndHidesAgain();
    void bannerOnlyOnEmptyHomeTab();
    void mruListRules_data();
    void mruListRules();
    void mruListsPersist();
    void closeQuestion_data();
    void closeQuestion();
    void placementRestores();
    void fullScreenToggles();
    void clockAndStatusPanels();
    void skins();
    void helpAndMaker();
    void lostConnectionEndsQuietly();

private:
    // Lives as long as the test object, so settings written by one window can be read by the next;
    // the folder is deleted at the end.
    QTemporaryDir m_settings;
};

void TestMainWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settings.isValid());
    // Both scopes are moved, because a value that is absent for the user is looked up in the
    // system scope. With only the first moved, settings of the machine could still reach a test.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.filePath(QStringLiteral("user")));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_settings.filePath(QStringLiteral("system")));
}

void TestMainWindow::cleanup()
{
    // Runs after a test that stopped at a failed check as well, so its handlers cannot be called
    // by the next test.
    unregisterAll();
    // An empty handler replaces the lambda of helpAndMaker, which writes to a list local to that
    // test.
    SetHelpHandler({});
}

void TestMainWindow::ribbonCaptions_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("buttons");
    // Properties and Applicants appear again in the Archive group of the other tab, so a caption
    // alone does not identify a button; the tab and group columns are needed too.
    QTest::newRow("File") << Home << "File" << QStringList{"Properties", "Applicants"};
    QTest::newRow("Reviews") << Home << "Reviews" << QStringList{"Clients", "Matches", "Property", "Viewings"};
    // Property/Portals is expected in this group although it is hidden, since the caption list
    // includes hidden buttons.
    QTest::newRow("Reports") << Home << "Reports"
                             << QStringList{"Generate", "Custom", "Activity", "Offer Book", "Property/Portals",
                                            "Valuation", "Viewing Book"};
    QTest::newRow("Modules") << Home << "Modules"
                             << QStringList{"Carousel", "Dashboard", "Diary", "Lettings", "Marketing", "Portfolio",
                                            "Property Mgmt", "Mortgage Referrals", "Sales Pipeline",
                                            "Solicitors Instructed", "Solicitor Referrals", "Viewing Auto-Emails",
                                            "YTD Statistics"};
    QTest::newRow("Tools") << Administration << "Tools" << QStringList{"Options", "Upload Changes", "Address Data"};
    QTest::newRow("Archive") << Administration << "Archive" << QStringList{"Properties", "Applicants"};
    QTest::newRow("Professional") << Administration << "Professional" << QStringList{"Contacts"};
    QTest::newRow("User") << Administration << "User" << QStringList{"Change Password", "Skin Chooser"};
}

void TestMainWindow::ribbonCaptions()
{
    QFETCH(QString, tab);
    QFETCH(QString, group);
    QFETCH(QStringList, buttons);
    THollowmere w;
    // The tab is looked up first and checked before use, because a wrong caption would otherwise
    // be followed by a call through a null pointer.
    RibbonTab* t = w.MainRibbon()->tab(tab);
    QVERIFY2(t, qPrintable(tab));
    RibbonGroup* g = t->group(group);
    QVERIFY2(g, qPrintable(group));
    QStringList shown = buttonCaptions(g);
    for (const QString& caption : buttons)
        QVERIFY2(shown.contains(caption), qPrintable(caption));
    // The loop shows that no expected caption is absent, and the equal count shows that there is
    // no extra one. The order inside a group is not checked.
    QCOMPARE(shown.size(), buttons.size());
    if (group == QLatin1String("Professional")) {
        // Contacts is one button with a menu, so its three entries are compared here, this time
        // with their order.
        QCOMPARE(actionTexts(g->button(QStringLiteral("Contacts"))->menu()->actions()),
                 (QStringList{"Estate Agents", "Solicitors", "Surveyors"}));
    }
    // The button belongs to the group but is not offered to the user.
    if (group == QLatin1String("Reports"))
        QVERIFY(g->button(QStringLiteral("Property/Portals"))->isHidden());
}

void TestMainWindow::quickAccessAndApplicationMenu()
{
    THollowmere w;
    Ribbon* r = w.MainRibbon();
    QCOMPARE(r->count(), 2);
    QCOMPARE(r->tab(0)->caption(), Home);
    QCOMPARE(r->tab(1)->caption(), Administration);

    // The buttons are keyed by caption, so the checks below do not depend on their order in the
    // bar.
    QHash<QString, QToolButton*> quick;
    for (QToolButton* b : r->quickAccessButtons())
        quick.insert(b->text(), b);
    // The five are Help, Email, Cascade, Support and Bug Test. The last is hidden at this point
    // and is counted all the same.
    QCOMPARE(quick.size(), 5);
    QCOMPARE(actionTexts(quick.value("Help")->menu()->actions()),
             (QStringList{"About", "Active Page Help", "Contacting", "Contents", "Frequently Asked Questions",
                          "How do I...", "Troubleshooting", "Visit Our Website", "What's New"}));
    QCOMPARE(actionTexts(quick.value("Email")->menu()->actions()),
             (QStringList{"Board Erector", "Send Text Message", "Find Email Address"}));
    QVERIFY(quick.contains("Cascade") && quick.contains("Support"));
    QVERIFY(quick.value("Bug Test")->isHidden());
    // Showing the button changes it in place; the pointers collected above stay usable.
    w.setBugTestVisible(true);
    QVERIFY(!quick.value("Bug Test")->isHidden());

    RibbonApplicationMenu* menu = r->applicationMenu();
    QStringList commands;
    for (QToolButton* b : menu->buttons())
        commands << b->text();
    // The whole list is compared at once, so both the captions and their order are fixed. Several
    // captions are longer than on the ribbon, such as Custom Reports for Custom.
    QCOMPARE(commands, (QStringList{"Properties", "Applicants", "Clients", "Matches", "Property", "Viewings",
                                    "Reporting", "Custom Reports", "Activity Report", "Offer Book",
                                    "Valuation Report", "Viewing Book", "Carousel", "Dashboard", "Diary", "Lettings",
                                    "Marketing", "Portfolio", "Mortgage Referrals", "Options", "About"}));
    QCOMPARE(menu->extraPaneCaption(), QStringLiteral("Recent Applicants/Properties"));

    // Action captions and keys of the table of actions.
    QCOMPARE(w.action("aPreferences")->text(), QStringLiteral("Global Settings"));
    // The action keeps the full name while its ribbon button says Property Mgmt, so the two
    // captions are set separately.
    QCOMPARE(w.action("aPM")->text(), QStringLiteral("Property Management"));
    QCOMPARE(w.action("aProperties")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_P));
    QCOMPARE(w.action("aApplicants")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_A));
    QCOMPARE(w.action("aFullScreen")->shortcut(), QKeySequence(Qt::Key_F11));
    QCOMPARE(w.action("aActivePageHelp")->shortcut(), QKeySequence(Qt::Key_F1));
}

void TestMainWindow::moduleActionsWaitForTheirModule_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("module");
    // Some modules appear more than once: the archive actions share the request type of the live
    // ones, and the three contact actions share Professionals. Each action gets a row because each
    // must follow its module.
    const QList<QPair<const char*, QString>> rows{
        {"aProperties", QStringLiteral("Properties")},
        {"aApplicants", QStringLiteral("Applicants")},
        {"aArchivedProperties", QStringLiteral("Properties")},
        {"aArchivedApplicant", QStringLiteral("Applicants")},
        {"aReviewClients", QStringLiteral("ClientReview")},
        {"aOpenMatches", QStringLiteral("MatchesReview")},
        {"aPropertyReview", QStringLiteral("PropertyReview")},
        {"aOpenViewings", QStringLiteral("ViewingsReview")},
        {"aReportGenerator", QStringLiteral("ReportGenerator")},
        {"aCustomReports", QStringLiteral("CustomReports")},
        {"aDailyActivityReport", QStringLiteral("DailyActivity")},
        {"aValuationReport", QStringLiteral("ValuationReport")},
        {"aOfferBook", QStringLiteral("OfferBook")},
        {"aViewingBook", QStringLiteral("ViewingBook")},
        {"aCarousel", QStringLiteral("Carousel")},
        {"aDashboard", QStringLiteral("Dashboard")},
        {"aLettings", QStringLiteral("Lettings")},
        {"aMarketing", QStringLiteral("Marketing")},
        {"aPortfolio", QStringLiteral("Portfolio")},
        {"aPM", QStringLiteral("PropertyManagement")},
        {"aPL", QStringLiteral("SalesPipeline")},
        {"aMortgageReferrals", QStringLiteral("MortgageReferrals")},
        {"aSolicitorReferrals", QStringLiteral("SolicitorReferrals")},
        {"aSolicitorsInstructed", QStringLiteral("SolicitorsInstructed")},
        {"aYTDStats", QStringLiteral("YTDStatistics")},
        {"aSendTextMessage", QStringLiteral("TextMessage")},
        {"aBoardErector", QStringLiteral("MailEditor")},
        {"btnFindEmail", QStringLiteral("CallerLookup")},
        {"aPreferences", QStringLiteral("Options")},
        {"aUpload", QStringLiteral("Upload")},
        {"aEstateAgents", QStringLiteral("Professionals")},
        {"aSolicitors", QStringLiteral("Professionals")},
        {"aSurveyors", QStringLiteral("Professionals")},
    };
    // The action's name is also the name of the row, so a failure tells which action it concerns.
    for (const auto& [action, module] : rows)
        QTest::newRow(action) << QString::fromLatin1(action) << module;
}

void TestMainWindow::moduleActionsWaitForTheirModule()
{
    QFETCH(QString, action);
    QFETCH(QString, module);
    // All other conditions are met by this window, so an action that is disabled below can only be
    // waiting for its module.
    auto w = readyWindow();
    QAction* a = w->action(action);
    QVERIFY(a);
    QVERIFY(!a->isEnabled());
    // The tool tip gives the reason, and it must come and go together with the enabled state.
    QVERIFY(a->toolTip().contains(QStringLiteral("Waits for its window")));
    // Registered after the window was made: the window has to notice the change by itself, with no
    // reload in between.
    registerDocument(module);
    QVERIFY(a->isEnabled());
    QVERIFY(!a->toolTip().contains(QStringLiteral("Waits for its window")));
    // Removing the module must lead back to the first state. A window that looked at the registry
    // only once would fail here.
    unregisterDocument(module);
    QVERIFY(!a->isEnabled());
    QVERIFY(a->toolTip().contains(QStringLiteral("Waits for its window")));
}

void TestMainWindow::conditionsGateActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("module");
    // Names the single condition to take away in that row. An empty text marks an action that is
    // disabled even when everything is present.
    QTest::addColumn<QString>("withheld");
    QTest::newRow("matches need applicants") << "aOpenMatches" << QStringLiteral("MatchesReview") << "applicants";
    QTest::newRow("viewings need properties") << "aOpenViewings" << QStringLiteral("ViewingsReview") << "properties";
    QTest::newRow("reports need properties") << "aReportGenerator" << QStringLiteral("ReportGenerator") << "properties";
    QTest::newRow("offer book needs applicants") << "aOfferBook" << QStringLiteral("OfferBook") << "applicants";
    QTest::newRow("carousel not beside a document") << "aCarousel" << QStringLiteral("Carousel") << "document";
    QTest::newRow("upload not beside a document") << "aUpload" << QStringLiteral("Upload") << "document";
    QTest::newRow("upload needs its account") << "aUpload" << QStringLiteral("Upload") << "upload account";
    QTest::newRow("dashboard not for Default") << "aDashboard" << QStringLiteral("Dashboard") << "default login";
    QTest::newRow("options need admin rights") << "aPreferences" << QStringLiteral("Options") << "admin rights";
    QTest::newRow("property management access") << "aPM" << QStringLiteral("PropertyManagement") << "pm access";
    QTest::newRow("pipeline switched off") << "aPL" << QStringLiteral("SalesPipeline") << "pipeline";
    QTest::newRow("pipeline access") << "aPL" << QStringLiteral("SalesPipeline") << "pl access";
    QTest::newRow("year to date statistics") << "aYTDStats" << QStringLiteral("YTDStatistics") << "ytd";
    QTest::newRow("text messages need the gateway") << "aSendTextMessage" << QStringLiteral("TextMessage") << "gateway";
    QTest::newRow("board erector address") << "aBoardErector" << QStringLiteral("MailEditor") << "board erector";
    // The module is registered and all conditions hold, and still the action stays disabled; hence
    // the empty last column.
    QTest::newRow("auto-e-mail errors never") << "aAVErrors" << QStringLiteral("ViewingAutoEmails") << "";
}

void TestMainWindow::conditionsGateActions()
{
    QFETCH(QString, action);
    QFETCH(QString, module);
    QFETCH(QString, withheld);
    registerDocument(module);
    // Needed by the rows that withhold "document", which open a marketing window beside the
    // action. It does no harm in the others.
    registerDocument(QStringLiteral("Marketing"));
    auto w = readyWindow();
    THLMSettings& s = *w.settings;
    QAction* a = w->action(action);
    // The action has to be enabled first, or the check at the end would pass without proving
    // anything. For the row with an empty text the expectation is reversed and the test ends here.
    QCOMPARE(a->isEnabled(), !withheld.isEmpty());
    if (withheld.isEmpty())
        return;

    // The first three cases change the window directly and take effect at once. The remaining ones
    // change the settings and need the reload below.
    if (withheld == QLatin1String("applicants"))
        w->setApplicantsExist(false);
    else if (withheld == QLatin1String("properties"))
        w->setPropertiesExist(false);
    else if (withheld == QLatin1String("document"))
        OpenDocument(w.get(), TMarketingRequest{});
    else {
        // Each branch takes away one value and leaves the others, so the action is disabled by
        // that value alone. A text with no branch changes nothing and fails the last check.
        if (withheld == QLatin1String("upload account"))
            s.AdminSettings.HLMWebPasswordName.clear();
        else if (withheld == QLatin1String("default login"))
            s.Session.LoginUserName = QStringLiteral("Default");
        else if (withheld == QLatin1String("admin rights"))
            s.Session.AdminAccessRights = 0;
        else if (withheld == QLatin1String("pm access"))
            s.Session.PMAccess = 0;
        else if (withheld == QLatin1String("pipeline"))
            s.AdminSettings.PLActive = false;
        else if (withheld == QLatin1String("pl access"))
            s.Session.PLAccess = 0;
        else if (withheld == QLatin1String("ytd"))
            s.AdminSettings.CanViewYTDStats = false;
        else if (withheld == QLatin1String("gateway"))
            s.AdminSettings.TMOA.clear();
        else if (withheld == QLatin1String("board erector"))
            s.AdminSettings.BoardErectorEmail.clear();
        // Changing a setting in place does not tell the window. Passing the settings in again
        // makes it work out the actions anew.
        w.reload();
    }
    QVERIFY(!a->isEnabled());
}

void TestMainWindow::disabledRibbonEnablesNothing()
{
    registerDocument(QStringLiteral("Properties"));
    // A plain window, because readyWindow would already have enabled the ribbon.
    THollowmere w;
    QVERIFY(!w.ribbonEnabled());
    // The module is registered, so the switched-off ribbon alone holds the action back.
    QVERIFY(!w.action("aProperties")->isEnabled());
    QVERIFY(!w.action("aSupport")->isEnabled());
    w.enableRibbon(true);
    QVERIFY(w.action("aProperties")->isEnabled());
    QVERIFY(w.action("aSupport")->isEnabled());
    QVERIFY(w.action("aFullScreen")->isEnabled());
    // The window was given no settings here, and enabling the ribbon is not enough for this
    // action.
    QVERIFY(!w.action("aChangePassword")->isEnabled());
}

void TestMainWindow::documentOpensAsTabAndCloses()
{
    registerDocument(QStringLiteral("Properties"));
    registerDocument(QStringLiteral("Carousel"));
    auto w = readyWindow();
    w->show();
    // The window passes this GUID on as the record to open, which the document then shows in its
    // "guid" property.
    w->LastPropGUID = guid(7);
    // The two actions are opposites: cascading needs an open document, and the carousel needs that
    // there is none. Both must change over when the first document opens and change back when the
    // last one closes.
    QVERIFY(!w->action("aCascade")->isEnabled());
    QVERIFY(w->action("aCarousel")->isEnabled());

    w->action("aProperties")->trigger();
    QCOMPARE(w->documentCount(), 1);
    // Kept so that this document can be followed after a second one has become active.
    QWidget* doc = w->activeDocument();
    QVERIFY(doc);
    QCOMPARE(doc->property("guid").toString(), guid(7));
    QCOMPARE(doc->property("archived").toBool(), false);
    QCOMPARE(w->TabManager()->viewMode(), QMdiArea::TabbedView);
    QVERIFY(w->TabManager()->tabsClosable());
    QCOMPARE(w->TabManager()->activeSubWindow()->windowTitle(), QStringLiteral("Properties"));
    QVERIFY(w->action("aCascade")->isEnabled());
    QVERIFY(!w->action("aCarousel")->isEnabled());

    w->action("aArchivedProperties")->trigger();
    QCOMPARE(w->documentCount(), 2);
    QCOMPARE(w->activeDocument()->property("archived").toBool(), true);
    // The last property belongs to the live list; the archive window is opened on no record.
    QCOMPARE(w->activeDocument()->property("guid").toString(), QString());

    // A closed tab frees its window.
    QPointer<QWidget> watched = doc;
    // The list is in order of creation, so its first entry is the tab that holds doc. It is closed
    // while the other document is the active one.
    w->TabManager()->subWindowList().first()->close();
    // The deletion is carried out by the event loop, so the check waits; the QPointer turns null
    // once the widget is gone.
    QTRY_VERIFY(!watched);
    QCOMPARE(w->documentCount(), 1);
    // A document that closes itself takes its tab along.
    w->activeDocument()->close();
    // Here the document is closed and not its tab, so the window has to remove the tab itself.
    QTRY_COMPARE(w->documentCount(), 0);
    QTRY_VERIFY(!w->action("aCascade")->isEnabled());
    QVERIFY(w->action("aCarousel")->isEnabled());
}

// The same action switches both ways. The view mode and the window's own flag are compared,
// because either could change without the other.
void TestMainWindow::cascadeAndBackToTabs()
{
    registerDocument(QStringLiteral("Marketing"));
    auto w = readyWindow();
    w->show();
    w->action("aMarketing")->trigger();
    w->action("aMarketing")->trigger();
    w->action("aCascade")->trigger();
    QVERIFY(w->cascaded());
    QCOMPARE(w->TabManager()->viewMode(), QMdiArea::SubWindowView);
    w->action("aCascade")->trigger();
    QVERIFY(!w->cascaded());
    // Cascaded a third time, so that closing the windows starts from cascade mode.
    w->action("aCascade")->trigger();
    // Closing the last window in cascade mode brings the tabs back.
    for (QMdiSubWindow* sub : w->TabManager()->subWindowList())
        sub->close();
    // The mode changes back only after the closed windows have been removed by the event loop.
    // Otherwise the next document would open as a loose window.
    QTRY_VERIFY(!w->cascaded());
}

void TestMainWindow::documentRibbonMergesWhileActive()
{
    ModuleRegistry::instance().add<TOptionsRequest>([](const TOptionsRequest& r) -> QWidget* {
        auto* doc = makeDocument(QStringLiteral("Options"), r);
        auto* ribbon = new Ribbon(doc);
        ribbon->addTab(QStringLiteral("Options"))->addGroup(QStringLiteral("Save"))->addLargeButton(new QAction(QStringLiteral("Save"), doc));
        return doc;
    });
    registerDocument(QStringLiteral("Marketing"));
    auto w = readyWindow();
    w->show();
    Ribbon* r = w->MainRibbon();

    w->action("aPreferences")->trigger();
    // Two tabs belong to the main window and the document adds one. It comes last, at index 2, and
    // becomes the current tab.
    QCOMPARE(r->count(), 3);
    QCOMPARE(r->tab(2)->caption(), QStringLiteral("Options"));
    QCOMPARE(r->currentIndex(), 2);
    QCOMPARE(r->contextCaption(), QStringLiteral("Options"));
    // Kept to activate this document again after another has taken its place.
    QMdiSubWindow* options = w->TabManager()->activeSubWindow();

    w->action("aMarketing")->trigger();
    // Marketing has no ribbon, so the merged tab leaves and the selection falls back to the first
    // tab. It must not stay at index 2, which no longer exists.
    QCOMPARE(r->count(), 2);
    QCOMPARE(r->currentIndex(), 0);

    // Activating the document again has to bring its tab back, so taking the tab out must not
    // destroy it.
    w->TabManager()->setActiveSubWindow(options);
    QCOMPARE(r->count(), 3);
    options->close();
    QTRY_COMPARE(r->count(), 2);

    // Set before the document is opened, so no tab is merged at all and the count stays at two.
    w->DontMerge = true;
    w->action("aPreferences")->trigger();
    QCOMPARE(r->count(), 2);
}

void TestMainWindow::modalModulesAndTheirArguments()
{
    QList<TProfessionalsRequest> professionals;
    QList<TOptionsRequest> options;
    QList<TUploadRequest> uploads;
    registerDialog(&professionals);
    registerDialog(&options);
    registerDialog(&uploads);
    THLMSettings s = fullSettings();
    // These rights allow the options window, but only in its restricted form; the check near the
    // end of this test depends on that.
    s.Session.AdminAccessRights = 1;
    auto w = readyWindow(s);
    ScriptedDialogRunner runner;
    // The answers are used in the order given: OK for the contacts window and Cancel for the
    // upload. They have to be queued first, because each trigger returns only after its dialog has
    // closed.
    runner.answer(mrOk);
    runner.answer(mrCancel);
    w->action("aSolicitors")->trigger();
    w->action("aUpload")->trigger();
    // A fault would mean a dialog without an answer or an answer of the wrong kind, so this is
    // checked before the recorded requests.
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 2);
    QCOMPARE(professionals.size(), 1);
    // The three contact actions share one request type and differ in the category, which is 2 for
    // solicitors.
    QCOMPARE(professionals.at(0).category, 2);
    QCOMPARE(professionals.at(0).owner, w.get());
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.at(0).owner, w.get());
    // A modal window never becomes a tab, so the document count is unchanged.
    QCOMPARE(w->documentCount(), 0);
    // The options window opens as a document, in restricted mode for rights 1.
    w->action("aPreferences")->trigger();
    QCOMPARE(options.size(), 1);
    QCOMPARE(options.last().localSettingsOnly, true);

    // The viewings review is prepared by the viewings subsystem from the user's sale type.
    w.settings->Session.DefSaleTypeInt = 2;
    QList<TViewingsReviewRequest> viewings;
    ModuleRegistry::instance().add<TViewingsReviewRequest>([&viewings](const TViewingsReviewRequest& r) -> QWidget* {
        viewings.append(r);
        return new QTextEdit;
    });
    // The sale type was changed above with no reload, and the request still carries 2. The window
    // reads the settings object at the moment of the action and keeps no copy of this value, which
    // is why the settings have to outlive it.
    w->action("aOpenViewings")->trigger();
    QCOMPARE(viewings.size(), 1);
    QCOMPARE(viewings.last().defSaleType, 2);
    QCOMPARE(viewings.last().owner, w.get());
}

// The diary is one widget that is handed in once and then shown and hidden, whereas other
// documents are made anew and deleted on closing.
void TestMainWindow::diaryShowsAndHidesAgain()
{
    auto w = readyWindow();
    w->show();
    // No module is involved: the action waits for a diary form to be handed in.
    QVERIFY(!w->action("aDiary")->isEnabled());
    auto* diary = new QTextEdit;
    diary->setWindowTitle(QStringLiteral("Diary"));
    // Turns null if the widget is deleted, so it can show later that the diary survived its tab.
    QPointer<QWidget> watched = diary;
    w->setDiaryForm(diary);
    QVERIFY(w->action("aDiary")->isEnabled());
    QVERIFY(diary->isHidden());

    w->action("aDiary")->trigger();
    QVERIFY(w->diaryShown());
    // The diary learns from this property whether it is shown, so the property has to follow every
    // change.
    QCOMPARE(diary->property("IsVisible").toBool(), true);
    QCOMPARE(w->documentCount(), 1);
    // There is only one diary, so it cannot be opened a second time while it is shown.
    QVERIFY(!w->action("aDiary")->isEnabled());

    // Closes the tab, not the diary. The diary has to be taken out of the tab before the tab is
    // deleted, or it would be deleted with it.
    w->TabManager()->activeSubWindow()->close();
    QTRY_COMPARE(w->documentCount(), 0);
    QVERIFY(watched);
    QVERIFY(!w->diaryShown());
    QCOMPARE(diary->property("IsVisible").toBool(), false);
    QVERIFY(w->action("aDiary")->isEnabled());
    // And again.
    w->action("aDiary")->trigger();
    // A second showing works only if the first closing left the widget whole and free to be placed
    // in a new tab.
    QCOMPARE(w->documentCount(), 1);
}

void TestMainWindow::bannerOnlyOnEmptyHomeTab()
{
    registerDocument(QStringLiteral("Marketing"));
    auto w = readyWindow();
    w->show();
    // An empty home tab alone is not enough; there must be a text to show.
    QVERIFY(!w->bannerVisible());
    w->setBannerDocument(QStringLiteral("<p>Staff meeting on Friday</p>"));
    QVERIFY(w->bannerVisible());
    // Three conditions are tried in turn: the first ribbon tab is current, no document is open,
    // and the text is not empty. Each is broken once while the others hold.
    w->MainRibbon()->setCurrentIndex(1);
    QVERIFY(!w->bannerVisible());
    w->MainRibbon()->setCurrentIndex(0);
    QVERIFY(w->bannerVisible());
    w->action("aMarketing")->trigger();
    QVERIFY(!w->bannerVisible());
    w->TabManager()->activeSubWindow()->close();
    // The document is counted until the event loop has removed it, so the banner returns with a
    // short delay.
    QTRY_VERIFY(w->bannerVisible());
    w->setBannerDocument(QString());
    QVERIFY(!w->bannerVisible());
}

void TestMainWindow::mruListRules_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("after");
    // Ten entries is the size at which the list is full.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << guid(i);
    QTest::newRow("into an empty list") << QStringList{} << guid(1) << QStringList{guid(1)};
    QTest::newRow("newest last") << QStringList{guid(1), guid(2)} << guid(3) << QStringList{guid(1), guid(2), guid(3)};
    // Entry 1 is taken out and put back at the end, so {1, 2, 3} becomes {2, 3, 1} and the length
    // does not change.
    QTest::newRow("a duplicate moves") << QStringList{guid(1), guid(2), guid(3)} << guid(1)
                                       << QStringList{guid(2), guid(3), guid(1)};
    // Here mid(1) leaves entries 2 to 10, nine in all, and entry 11 makes ten again. The oldest is
    // at the front, so that is the one that goes.
    QTest::newRow("eleventh drops the oldest") << ten << guid(11) << (ten.mid(1) << guid(11));
    // The expected list is 1 to 3, then 5 to 10, then 4. The old place is given up before the
    // length is tested, otherwise entry 1 would be lost although nothing new came in.
    QTest::newRow("a duplicate of a full list keeps the rest") << ten << guid(4)
                                                               << (QStringList(ten).mid(0, 3) + ten.mid(4) << guid(4));
}

void TestMainWindow::mruListRules()
{
    QFETCH(QStringList, before);
    QFETCH(QString, added);
    QFETCH(QStringList, after);
    QStringList list = before;
    // The list is changed in place, so the test works on a copy and the data row stays as it was.
    AddToMRUList(list, added);
    QCOMPARE(list, after);
    // Taking out the entry just added must leave no second copy behind, even when it was in the
    // list before.
    RemoveFromMRUList(list, added);
    QVERIFY(!list.contains(added));
}

void TestMainWindow::mruListsPersist()
{
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << guid(i);
    {
        THollowmere w;
        // A new window starts with the lists stored by earlier windows, so both are emptied before
        // the known entries go in.
        w.MRUHGUIDList.clear();
        w.MRUPGUIDList.clear();
        for (const QString& g : ten)
            w.AddToMRUList(QStringLiteral("H"), g);
        w.AddToMRUList(QStringLiteral("P"), guid(20));
        w.AddToMRUList(QStringLiteral("P"), guid(21));
        // Removing the older of two applicants leaves guid(21), which shows that removals are
        // stored as well as additions.
        w.RemoveFromMRUList(QStringLiteral("P"), guid(20));
    }
    {
        // All ten GUIDs come back, longer than any other registry string.
        THollowmere w;
        // Order matters here: the list must come back oldest first, as it was built up.
        QCOMPARE(w.MRUHGUIDList, ten);
        QCOMPARE(w.MRUPGUIDList, QStringList{guid(21)});
        // When this block ends, the window stores the empty list over the one just read.
        w.MRUPGUIDList.clear();
    }
    // Reads the stored text directly, because ReadMRUList turns both a blank and an absent value
    // into the same empty list.
    const auto settings = RegistrySettings(HKEY_CURRENT_USER);
    QCOMPARE(settings->value(RegistryGroup(*settings, QStringLiteral("SOFTWARE\\HLM")) + QStringLiteral("/MRUP")).toString(),
             QStringLiteral(" "));
    QCOMPARE(ReadMRUList(MRUApplicantsValue), QStringList{});
    // The property list was not touched by the second window, so it has to be written back
    // unchanged.
    QCOMPARE(ReadMRUList(MRUPropertiesValue), ten);
}

void TestMainWindow::closeQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("unsent");
    // The expected outcome depends on the answer alone; unsent mail changes the wording of the
    // question, not its effect.
    QTest::addColumn<bool>("closes");
    QTest::newRow("close") << "Close" << 0 << true;
    QTest::newRow("don't close") << "Don't Close" << 0 << false;
    QTest::newRow("unsent mail, close") << "Close" << 2 << true;
    QTest::newRow("unsent mail, don't close") << "Don't Close" << 2 << false;
}

void TestMainWindow::closeQuestion()
{
    QFETCH(QString, answer);
    QFETCH(int, unsent);
    QFETCH(bool, closes);
    auto w = readyWindow();
    w->show();
    // Started so that the last check can tell whether closing has stopped it.
    w->startClock();
    w->setUnSentEmailCount(unsent);
    ScriptedDialogRunner runner;
    // Queued before close(), because the question is asked and answered inside that call.
    runner.click(answer);
    // close() returns false when the window has refused the close event.
    QCOMPARE(w->close(), closes);
    // The flag belongs to the process and not to the window. It is put back before the checks
    // below, because a failed check leaves the function at once and later rows would inherit the
    // flag.
    CrashReporter::setClosing(false);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 1);
    const QString text = runner.seen().first().text;
    QVERIFY(text.contains(QStringLiteral("Are you sure you want to close HLM?")));
    // The extra sentence has to appear for 2 unsent mails and must not appear for 0; one
    // comparison covers both.
    QCOMPARE(text.contains(QStringLiteral("You have unsent emails.")), unsent > 0);
    // After a refusal the window is fully in use again: visible, not marked as closing, and with
    // its clock still running.
    QCOMPARE(w->isVisible(), !closes);
    QCOMPARE(w->HLMClosing, closes);
    QCOMPARE(w->clockRunning(), !closes);
}

void TestMainWindow::placementRestores()
{
    QRect normal(60, 70, 1100, 720);
    {
        THollowmere w;
        w.setGeometry(normal);
        w.show();
        // Read back after showing, since the platform may have moved or resized the window; the
        // comparison needs what was really stored.
        normal = w.geometry();
        w.StoreWindowPlacement();
    }
    {
        THollowmere w;
        w.RestoreWindowPlacement();
        QCOMPARE(w.geometry(), normal);
        // The state is read from a window that has not been shown, so restoring only sets it and
        // does not depend on the screen.
        QVERIFY(!(w.windowState() & Qt::WindowMaximized));
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
        // Stored while maximized, so the next window must take over the state as well as the
        // position.
        w.StoreWindowPlacement();
    }
    {
        THollowmere w;
        w.RestoreWindowPlacement();
        QVERIFY(w.windowState() & Qt::WindowMaximized);
    }
    // (1, 1) means never placed: centred.
    const HKEY key = CreateRegKey(HKEY_CURRENT_USER, QStringLiteral("Software\\HLM\\HLMUserSettings"), false);
    // Resets the maximized state left by the block above, as it would hide whether the window is
    // centred.
    WriteRegString(key, QStringLiteral("WindowState"), QStringLiteral("0"));
    WriteRegString(key, QStringLiteral("Left"), QStringLiteral("1"));
    WriteRegString(key, QStringLiteral("Top"), QStringLiteral("1"));
    // Closed before the next window reads the key, so that the written values are in place.
    CloseRegKey(key);
    THollowmere w;
    w.RestoreWindowPlacement();
    const QRect avail = w.screen()->availableGeometry();
    // Dividing by 4 allows a small rounding difference: centres 640 and 642 both give 160. Only
    // the horizontal centre is compared.
    QCOMPARE(w.geometry().center().x() / 4, avail.center().x() / 4);
}

// Leaving full screen has to lead back to the state from which it was entered, so the test is done
// once from a maximized window and once from a normal one.
void TestMainWindow::fullScreenToggles()
{
    auto w = readyWindow();
    w->showMaximized();
    QTRY_VERIFY(w->isMaximized());
    w->action("aFullScreen")->trigger();
    QTRY_VERIFY(w->isFullScreen());
    // The target is the whole screen, not the available area, which leaves out a task bar.
    QTRY_COMPARE(w->geometry(), w->screen()->geometry());
    w->action("aFullScreen")->trigger();
    QTRY_VERIFY(w->isMaximized());
    QVERIFY(!w->isFullScreen());

    w->showNormal();
    const QRect bounds(80, 90, 1000, 700);
    w->setGeometry(bounds);
    // Waits until the platform has applied the bounds. Entering full screen earlier could record a
    // different rectangle as the one to go back to.
    QTRY_COMPARE(w->geometry(), bounds);
    w->action("aFullScreen")->trigger();
    QTRY_VERIFY(w->isFullScreen());
    w->action("aFullScreen")->trigger();
    // Leaving full screen has to bring back the exact position and size, not just a normal window.
    QTRY_COMPARE(w->geometry(), bounds);
}

void TestMainWindow::clockAndStatusPanels()
{
    auto w = readyWindow();
    QDateTime now(QDate(2026, 3, 30), QTime(9, 59));
    // The window asks this function for the time, and the lambda refers to now, so changing the
    // variable moves the window's clock.
    w->setClock([&now] { return now; });
    w->setNotice(QStringLiteral("2026 Hollowmere Ltd"));
    QCOMPARE(w->statusPanelText(0), QStringLiteral("2026 Hollowmere Ltd"));
    w->startClock();
    QVERIFY(w->clockRunning());
    // Starting the clock fills the panel at once, without waiting for the first tick. The text
    // begins with a blank and has no seconds.
    QCOMPARE(w->statusPanelText(3), QStringLiteral(" 30 March 2026 09:59"));
    now = now.addSecs(60);
    // The tick is called directly, so the test does not depend on real time: 09:59 plus 60 seconds
    // gives 10:00.
    w->TimeTimerTimer();
    QCOMPARE(w->statusPanelText(3), QStringLiteral(" 30 March 2026 10:00"));

    QVERIFY(!w->statusPanelVisible(2));
    // The panel for unsent mail is of use only when mails are sent in the background, so it needs
    // this setting. The reload passes the change on to the window.
    w.settings->Session.SendEmailsInThreads = true;
    w.reload();
    w->setUnSentEmailCount(3);
    QVERIFY(w->statusPanelVisible(2));
    QCOMPARE(w->statusPanelText(2), QStringLiteral("3"));
}

void TestMainWindow::skins()
{
    THollowmere w;
    QCOMPARE(SkinNames().first(), DefaultSkinName);
    // An unknown name is refused; the palette read next is therefore still the one from before.
    QVERIFY(!w.SkinChanged(QStringLiteral("No Such Skin")));
    // Kept for comparison, because a new skin has to change the real palette and not only the
    // stored name.
    const QColor before = QApplication::palette().color(QPalette::Base);
    QVERIFY(w.SkinChanged(QStringLiteral("Office Black")));
    QCOMPARE(w.ActiveSkinName, QStringLiteral("Office Black"));
    // The lookup ignores case and returns nothing for an unknown name, hence the check before the
    // value is used.
    const std::optional<THLMSkin> black = FindSkin(QStringLiteral("office black"));
    QVERIFY(black);
    QCOMPARE(QApplication::palette().color(QPalette::Base), black->content);
    QVERIFY(QApplication::palette().color(QPalette::Base) != before);
    // Banded grid rows: the content colour and its contrast shade.
    QVERIFY(QApplication::palette().color(QPalette::AlternateBase) != black->content);
    // The ribbon has colours of its own beside the application's palette, so it is compared
    // separately.
    QCOMPARE(w.MainRibbon()->colours().frame, black->ribbon.frame);
    int checked = 0;
    for (QAction* a : w.findChildren<QAction*>()) {
        // A skin's menu entry carries the skin's name as its data, which tells it from other
        // checkable actions.
        if (a->isCheckable() && a->isChecked() && SkinNames().contains(a->data().toString())) {
            ++checked;
            QCOMPARE(a->data().toString(), QStringLiteral("Office Black"));
        }
    }
    // Exactly one entry may be checked; a mark left on the former skin would give two.
    QCOMPARE(checked, 1);
    // The palette belongs to the application, so the default is restored for the tests that
    // follow.
    QVERIFY(w.ApplyUserSkin(DefaultSkinName));
}

void TestMainWindow::helpAndMaker()
{
    QList<int> topics;
    // Receives the topic numbers in place of a help viewer, in the order in which they are asked
    // for.
    SetHelpHandler([&topics](int topic) { topics << topic; });
    // Records the addresses that would be opened, so no browser or mail program starts during the
    // test.
    RecordingDesktopLauncher desktop;
    registerDocument(QStringLiteral("Marketing"));
    auto w = readyWindow();
    w->show();
    w->setMakerInfo({QStringLiteral("support@maker.test"), QStringLiteral("www.maker.test")});
    // The caption is made from the maker's site, so it changes when the information is set.
    QCOMPARE(w->action("aContactingVYRT")->text(), QStringLiteral("Contacting www.maker.test"));

    // With no document open, the active page is the current ribbon tab; the second tab asks for
    // topic 1891.
    w->MainRibbon()->setCurrentIndex(1);
    w->action("aActivePageHelp")->trigger();
    w->action("aWhatsNew")->trigger();
    w->action("aHowTo")->trigger();
    w->action("btnFAQ")->trigger();
    w->action("btnTroubleshooting")->trigger();
    w->action("aContents")->trigger();
    w->action("aMarketing")->trigger();
    // A document can name its own topic through this property, and that topic goes before the one
    // of the ribbon tab.
    w->activeDocument()->setProperty("HelpContext", 4242);
    w->action("aActivePageHelp")->trigger();
    // The numbers follow the triggers above: the second tab, what's new, how to, questions,
    // troubleshooting, then 0 for the contents page and 4242 from the document.
    QCOMPARE(topics, (QList<int>{1891, 2283, 1769, 2121, 2127, 0, 4242}));

    w->action("aEmailVYRT")->trigger();
    w->action("aVisitOurWebsite")->trigger();
    // The panel is found by its object name. A click on it opens the maker's site, just as the
    // menu entry does.
    QTest::mouseClick(w->statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel0")), Qt::LeftButton);
    QCOMPARE(desktop.opened.size(), 3);
    QCOMPARE(desktop.opened.at(0).toString(), QStringLiteral("mailto:support@maker.test"));
    QCOMPARE(desktop.opened.at(1).host(), QStringLiteral("www.maker.test"));
    QCOMPARE(desktop.opened.at(2).host(), QStringLiteral("www.maker.test"));

    ScriptedDialogRunner runner;
    // Both actions open a message that waits for an answer, so two are queued.
    runner.answer(mrOk);
    runner.answer(mrOk);
    // The About text includes the notice, so it has to be set before that action is triggered.
    w->setNotice(QStringLiteral("2026 Hollowmere Ltd"));
    w->action("aContactingVYRT")->trigger();
    w->action("aAbout")->trigger();
    QCOMPARE(runner.seen().size(), 2);
    QVERIFY(runner.seen().at(0).text.contains(
        QStringLiteral("Technical support is available Monday to Friday, 9am to 5.30pm on support@maker.test")));
    const QString about = runner.seen().at(1).text;
    QVERIFY2(about.contains(QStringLiteral("Hollowmere")) && about.contains(QStringLiteral("Version "))
                 && about.contains(QStringLiteral("2026 Hollowmere Ltd")) && about.contains(QStringLiteral("support@maker.test")),
             qPrintable(about));

    QVERIFY(!w->IsViewingsFormOpen());
    // A document counts as the form of a house through this property; the window does not need to
    // know the document's class.
    w->activeDocument()->setProperty("HouseGUID", guid(5));
    QVERIFY(w->IsHousesFormOpen(guid(5).toLower()));
    QVERIFY(!w->IsHousesFormOpen(guid(6)));
}

void TestMainWindow::lostConnectionEndsQuietly()
{
    auto w = readyWindow();
    w->show();
    w->startClock();
    int releases = 0;
    // Counts how often the window asks for the login lock to be given back. The moment matters as
    // well as the number.
    connect(w.get(), &THollowmere::releaseLoginLockRequested, this, [&releases] { ++releases; });
    ExceptionEvent locked;
    // A locked record is an everyday failure: the user can go on, so nothing may be shut down.
    locked.known = KnownFailure::RecordLocked;
    w->ExceptionNotify(locked);
    QVERIFY(!w->HLMClosing);

    ExceptionEvent lost;
    lost.known = KnownFailure::ConnectionLost;
    lost.endsProgram = true;
    // Losing the connection marks the window as closing and stops the clock, so that no timer goes
    // back to a database that is gone.
    w->ExceptionNotify(lost);
    QVERIFY(w->HLMClosing && w->ProblemOpeningDatabase && w->Terminated());
    QVERIFY(!w->clockRunning());
    // The lock is not given back at this point, because doing so would need the lost connection.
    QCOMPARE(releases, 0);
    ExceptionEvent closing;
    closing.known = KnownFailure::Closing;
    closing.endsProgram = true;
    w->ExceptionNotify(closing);
    // The closing event is the one that asks for the release, and it does so once.
    QCOMPARE(releases, 1);
    // The window then closes without the question.
    ScriptedDialogRunner runner;
    // The runner has no answer queued, so a question here would be noticed. The window already
    // counts as terminated and skips it.
    QVERIFY(w->close());
    QCOMPARE(runner.seen().size(), 0);
    // Puts the process-wide flag back, as in closeQuestion.
    CrashReporter::setClosing(false);
}

// Several tests use a window of 1280 by 800 or compare its placement, so they need a screen larger
// than that. The moc include below supplies the code for the class declared in this source file.
HLM_TEST_MAIN_LARGE_SCREEN(TestMainWindow)
#include "tst_mainwindow.moc"
