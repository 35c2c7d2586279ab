/*
 * Builds the main window's commands as named QActions, decides when each may be used, and runs
 * those that do more than open a module's window. createActions makes them through makeAction,
 * which files them in m_actions; commands that depend on a registered window also get an entry in
 * m_moduleActions. updateActions later walks both collections and sets the enabled state, with a
 * tip for what a blocked command waits for. Conditions and request builders are stored as lambdas,
 * so they read the settings, the last records and the open documents when they run, not when the
 * action is created.
 */
#include "shell/main/Main.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "lettings/api/LettingsWindows.h"
#include "options/api/OptionsModule.h"
#include "property/api/PropertyWindows.h"
#include "reports/api/ReportWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/exchange/UploadFrm.h"
#include "shell/main/AboutBox.h"
#include "platform/db/DbError.h"
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/main/MainIcons.h"
#include "shell/main/MainQueries.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/TDBWithSession.h"
#include "platform/postcode/AFDData.h"
#include "shell/record/AddressDataFrm.h"
#include "shell/main/ChangePasswordDlg.h"
#include "platform/system/DataFolder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <stdexcept>

namespace hlm {

namespace {

// Help topics of the help actions.
constexpr int HelpAdministrationTab = 1891;
constexpr int HelpWhatsNew = 2283;
constexpr int HelpHowTo = 1769;
constexpr int HelpFAQ = 2121;
constexpr int HelpTroubleshooting = 2127;
// Not a help topic but a ribbon tab index, compared with the ribbon's currentIndex in
// aActivePageHelpExecute. It has to follow the order of the tabs if that changes.
constexpr int AdministrationTab = 1;

} // namespace

// Creates an action owned by the window and files it in m_actions. The name is the key used by
// action() and setWaitsFor, so it must be unique: a second action of the same name would replace
// the first in the hash, and updateActions would no longer reach the first one through it.
QAction* THollowmere::makeAction(const QString& name, const QString& caption, const QString& icon,
                                 const QKeySequence& shortcut)
{
    auto* a = new QAction(MainIcon(icon), caption, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    addAction(a); // shortcuts work wherever the focus is in the window
    m_actions.insert(name, a);
    return a;
}

// Makes an action whose click builds a Request and opens the window registered for that type. The
// mode chooses between a modal window and a tabbed document. As a template defined in this source
// file, it can be used without further declarations only by code here.
template <class Request>
QAction* THollowmere::makeModuleAction(const QString& name, const QString& caption, const QString& icon, TOpenMode mode,
                                       std::function<bool()> enabledWhen, std::function<Request()> request)
{
    QAction* a = makeAction(name, caption, icon);
    // Registered<Request> is kept as a function pointer and asked again on each updateActions, so
    // a subsystem may register its window after the action exists. The fourth member, waitsFor,
    // stays empty until setWaitsFor fills it.
    m_moduleActions.append({a, &Registered<Request>, std::move(enabledWhen)});
    connect(a, &QAction::triggered, this, [this, mode, request] {
        // The request is built afresh on each click, so it carries the state of that moment, such
        // as the current LastPropGUID. Without a builder the window gets a default Request.
        Request r = request ? request() : Request{};
        // Set for both kinds of request, so a command without a builder still hands over its
        // owner.
        r.owner = this;
        if (mode == TOpenMode::Modal)
            OpenModal(this, std::move(r));
        else
            OpenDocument(this, std::move(r));
    });
    return a;
}

// Finds the entry by its action's object name. A name that is not in m_moduleActions is ignored
// without a message, so a misspelt one leaves the tip text empty, and the call has to come after
// the action was made.
void THollowmere::setWaitsFor(const QString& actionName, const QString& text)
{
    for (ModuleAction& m : m_moduleActions)
        if (m.action->objectName() == actionName)
            m.waitsFor = text;
}

// Creates the commands first and attaches their waiting texts at the end, because setWaitsFor
// searches the entries added before it. Enabled states are not worked out here; that is left to
// updateActions.
void THollowmere::createActions()
{
    using M = TOpenMode;
    // These shared conditions are copied into the entries that use them. They capture only the
    // window, so they stay valid after this method returns and follow later changes of the two
    // flags.
    const auto props = [this] { return m_propertiesExist; };
    const auto propsAndApps = [this] { return m_propertiesExist && m_applicantsExist; };
    const auto never = [] { return false; };

    // Opens at LastPropGUID as it stands when clicked. The archived variant below uses the same
    // request type with archived set and no GUID, so both commands depend on the same
    // registration.
    QAction* a = makeModuleAction<TPropertyWindowRequest>(
        QStringLiteral("aProperties"), QStringLiteral("Properties"), QStringLiteral("house"), M::Document, {},
        [this] { return TPropertyWindowRequest{.owner = this, .houseGUID = LastPropGUID}; });
    a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    a = makeModuleAction<TApplicantsRequest>(
        QStringLiteral("aApplicants"), QStringLiteral("Applicants"), QStringLiteral("person"), M::Document, {},
        [this] { return TApplicantsRequest{.owner = this, .applicantGUID = LastAppGUID}; });
    a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    makeModuleAction<TPropertyWindowRequest>(
        QStringLiteral("aArchivedProperties"), QStringLiteral("Archived Properties"), QStringLiteral("archive"),
        M::Document, {}, [this] { return TPropertyWindowRequest{.owner = this, .archived = true}; });
    makeModuleAction<TApplicantsRequest>(QStringLiteral("aArchivedApplicant"), QStringLiteral("Archived Applicants"),
                                         QStringLiteral("archive"), M::Document, {},
                                         [this] { return TApplicantsRequest{.owner = this, .archived = true}; });

    makeModuleAction<TClientReviewRequest>(QStringLiteral("aReviewClients"), QStringLiteral("Clients"),
                                           QStringLiteral("people"), M::Document);
    makeModuleAction<TMatchesReviewRequest>(QStringLiteral("aOpenMatches"), QStringLiteral("Matches"),
                                            QStringLiteral("link"), M::Document, propsAndApps);
    makeModuleAction<TPropertyReviewRequest>(QStringLiteral("aPropertyReview"), QStringLiteral("Property"),
                                             QStringLiteral("search"), M::Document, props);
    makeModuleAction<TViewingsReviewRequest>(QStringLiteral("aOpenViewings"), QStringLiteral("Viewings"),
                                             QStringLiteral("eye"), M::Document, propsAndApps, [this] {
                                                 // The viewings subsystem prepares the review from the user's sale
                                                 // type.
                                                 return TViewingsReviewRequest{
                                                     .owner = this, .defSaleType = m_settings->Session.DefSaleTypeInt};
                                             });

    makeModuleAction<TReportGeneratorRequest>(QStringLiteral("aReportGenerator"), QStringLiteral("Reporting"),
                                              QStringLiteral("chart"), M::Document, props);
    makeModuleAction<TCustomReportsRequest>(QStringLiteral("aCustomReports"), QStringLiteral("Custom Reports"),
                                            QStringLiteral("document"), M::Document, props);
    makeModuleAction<TDailyActivityRequest>(QStringLiteral("aDailyActivityReport"), QStringLiteral("Activity Report"),
                                            QStringLiteral("chart"), M::Document, props);
    makeModuleAction<TValuationReportRequest>(QStringLiteral("aValuationReport"), QStringLiteral("Valuation Report"),
                                              QStringLiteral("document"), M::Document, props);
    makeModuleAction<TOfferBookRequest>(QStringLiteral("aOfferBook"), QStringLiteral("Offer Book"),
                                        QStringLiteral("book"), M::Document, propsAndApps);
    makeModuleAction<TViewingBookRequest>(QStringLiteral("aViewingBook"), QStringLiteral("Viewing Book"),
                                          QStringLiteral("book"), M::Document, propsAndApps);
    // The portal listings button is kept hidden; the property window reaches the overview.
    makeModuleAction<TPortalListingsRequest>(QStringLiteral("aPropertyPortals"), QStringLiteral("Property/Portals"),
                                             QStringLiteral("globe"), M::Document)
        ->setVisible(false);

    // Needs an empty document area as well as a property, so opening a document disables it again
    // at the next updateActions.
    makeModuleAction<TCarouselRequest>(QStringLiteral("aCarousel"), QStringLiteral("Carousel"),
                                       QStringLiteral("screen"), M::Modal,
                                       [this] { return documentCount() == 0 && m_propertiesExist; });
    makeModuleAction<TDashboardRequest>(
        QStringLiteral("aDashboard"), QStringLiteral("Dashboard"), QStringLiteral("gauge"), M::Document,
        [this] { return m_settings->Session.LoginUserName != QLatin1String("Default"); });
    a = makeAction(QStringLiteral("aDiary"), QStringLiteral("Diary"), QStringLiteral("calendar"));
    connect(a, &QAction::triggered, this, &THollowmere::aDiaryExecute);
    makeModuleAction<TLettingsRequest>(QStringLiteral("aLettings"), QStringLiteral("Lettings"), QStringLiteral("key"),
                                       M::Document, props);
    makeModuleAction<TMarketingRequest>(QStringLiteral("aMarketing"), QStringLiteral("Marketing"),
                                        QStringLiteral("target"), M::Document);
    makeModuleAction<TPortfolioRequest>(QStringLiteral("aPortfolio"), QStringLiteral("Portfolio"),
                                        QStringLiteral("grid"), M::Document, props);
    // Hidden, yet still kept in m_moduleActions, so its enabled state keeps following PMAccess.
    // Visibility and enabling are separate: updateActions does not show it when the access right
    // is there.
    makeModuleAction<TPropertyManagementRequest>(QStringLiteral("aPM"), QStringLiteral("Property Management"),
                                                 QStringLiteral("wrench"), M::Document,
                                                 [this] { return m_settings->Session.PMAccess > 0; })
        ->setVisible(false);
    // Takes both the administrator's switch and the user's own right: PLActive with a PLAccess of
    // 0 leaves it disabled.
    makeModuleAction<TSalesPipelineRequest>(
        QStringLiteral("aPL"), QStringLiteral("Sales Pipeline"), QStringLiteral("funnel"), M::Document,
        [this] { return m_settings->AdminSettings.PLActive && m_settings->Session.PLAccess > 0; })
        ->setVisible(false);
    makeModuleAction<TMortgageReferralsRequest>(QStringLiteral("aMortgageReferrals"),
                                                QStringLiteral("Mortgage Referrals"), QStringLiteral("pound"),
                                                M::Document);
    makeModuleAction<TSolicitorReferralsRequest>(QStringLiteral("aSolicitorReferrals"),
                                                 QStringLiteral("Solicitor Referrals"), QStringLiteral("scales"),
                                                 M::Document);
    makeModuleAction<TSolicitorsInstructedRequest>(QStringLiteral("aSolicitorsInstructed"),
                                                   QStringLiteral("Solicitors Instructed"), QStringLiteral("scales"),
                                                   M::Document);
    // The condition is constantly false, so this command stays disabled even when its window is
    // registered.
    makeModuleAction<TViewingAutoEmailsRequest>(QStringLiteral("aAVErrors"), QStringLiteral("Viewing Auto-Emails"),
                                                QStringLiteral("mailalert"), M::Document, never);
    makeModuleAction<TYTDStatisticsRequest>(QStringLiteral("aYTDStats"), QStringLiteral("YTD Statistics"),
                                            QStringLiteral("chart"), M::Document,
                                            [this] { return m_settings->AdminSettings.CanViewYTDStats; });

    makeModuleAction<TTextMessageRequest>(QStringLiteral("aSendTextMessage"), QStringLiteral("Send Text Message"),
                                          QStringLiteral("phone"), M::Modal,
                                          [this] { return m_settings->AdminSettings.TextGatewaySet(); });
    a = makeAction(QStringLiteral("aBoardErector"), QStringLiteral("Board Erector"), QStringLiteral("mail"));
    // Entered by hand instead of through makeModuleAction, because the click runs its own handler
    // while the enabling still depends on the mail window being registered. The handler relies on
    // this condition for a non-empty erector address.
    m_moduleActions.append({a, &Registered<TMailRequest>, [this] {
                                const TAdminSettings& admin = m_settings->AdminSettings;
                                return !admin.BoardErector.isEmpty() && !admin.BoardErectorEmail.isEmpty()
                                    && m_propertiesExist;
                            }});
    connect(a, &QAction::triggered, this, &THollowmere::aBoardErectorExecute);
    a = makeAction(QStringLiteral("btnFindEmail"), QStringLiteral("Find Email Address"), QStringLiteral("search"));
    // An empty condition counts as fulfilled, so only the registration of the caller lookup window
    // and the end of start-up matter.
    m_moduleActions.append({a, &Registered<TCallerLookupRequest>, {}});
    connect(a, &QAction::triggered, this, &THollowmere::btnFindEmailClick);

    // AdminAccessRights decides twice. At 0 the command is disabled, at exactly 1 it opens with
    // localSettingsOnly set, and at 2 or more it opens without that limit.
    makeModuleAction<TOptionsRequest>(
        QStringLiteral("aPreferences"), QStringLiteral("Global Settings"), QStringLiteral("gear"), M::Document,
        [this] { return m_settings->Session.AdminAccessRights > 0; },
        [this] {
            return TOptionsRequest{.owner = this, .localSettingsOnly = m_settings->Session.AdminAccessRights == 1};
        });
    // The upload asks for the web upload switch, a complete account and no open documents; if one
    // of the three is missing, the command is disabled.
    makeModuleAction<TUploadRequest>(
        QStringLiteral("aUpload"), QStringLiteral("Upload Changes"), QStringLiteral("upload"), M::Modal, [this] {
            const TAdminSettings& admin = m_settings->AdminSettings;
            return admin.HLMWebDoUpload && admin.UploadAccountSet() && documentCount() == 0;
        });
    const QStringList professionals{QStringLiteral("Estate Agents"), QStringLiteral("Solicitors"),
                                    QStringLiteral("Surveyors")};
    // Runs parallel to the captions above: entry i of both lists describes the same command, so an
    // insertion or a reorder has to be made in both.
    const QStringList professionalNames{QStringLiteral("aEstateAgents"), QStringLiteral("aSolicitors"),
                                        QStringLiteral("aSurveyors")};
    for (int i = 0; i < professionals.size(); ++i) {
        // Categories count from 1 while the lists count from 0: Estate Agents is 1, Solicitors 2
        // and Surveyors 3. Reordering the lists would therefore change which category a button
        // opens. The value is captured by copy because each action needs its own.
        const int category = i + 1;
        makeModuleAction<TProfessionalsRequest>(
            professionalNames.at(i), professionals.at(i), QStringLiteral("card"), M::Modal, {},
            [this, category] { return TProfessionalsRequest{.owner = this, .category = category}; });
    }
    // Not a module action, since the dialog is built here directly. updateActions enables it by
    // name, only for a login other than NoUserGUID, and LoginGUID is read at the click so that it
    // is the current user's.
    a = makeAction(QStringLiteral("aChangePassword"), QStringLiteral("Change Password"), QStringLiteral("lock"));
    connect(a, &QAction::triggered, this, [this] {
        TChangePasswordDlg dlg(this, m_settings->Session.LoginGUID);
        RunModal(dlg);
    });
    a = makeAction(QStringLiteral("aAddressData"), QStringLiteral("Address Data"), QStringLiteral("globe"));
    connect(a, &QAction::triggered, this, [this] {
        // The file already in use takes precedence. Only when there is none is the path worked out
        // from the data folder, which the program's command-line arguments can influence.
        QString file = AddressDataFileInUse();
        if (file.isEmpty())
            file = AddressDataFilePath(resolveDataFolder(QApplication::arguments()));
        TAddressDataForm form(this, file);
        RunModal(form);
    });

    a = makeAction(QStringLiteral("aSupport"), QStringLiteral("Support"), QStringLiteral("lifebuoy"));
    connect(a, &QAction::triggered, this, &THollowmere::aSupportExecute);
    a = makeAction(QStringLiteral("aCascade"), QStringLiteral("Cascade"), QStringLiteral("cascade"));
    // Works as a toggle: when the windows are cascaded, cascaded() is true and setTabbed(true)
    // brings the tabs back; when they are tabbed, setTabbed(false) cascades them.
    connect(a, &QAction::triggered, this, [this] { setTabbed(cascaded()); });
    a = makeAction(QStringLiteral("aFullScreen"), QStringLiteral("Full Screen"), QStringLiteral("fullscreen"),
                   QKeySequence(Qt::Key_F11));
    connect(a, &QAction::triggered, this, &THollowmere::toggleFullScreen);
    a = makeAction(QStringLiteral("btnBug"), QStringLiteral("Bug Test"), QStringLiteral("bug"));
    a->setVisible(false);
    // The exception is deliberately left uncaught in this handler, so a click exercises whatever
    // deals with failures further up.
    connect(a, &QAction::triggered, this, [] { throw std::runtime_error("Dummy Error!"); });
    createHelpActions();

    // What the commands that wait for something wait for.
    const QString noProperties = QStringLiteral("Waits for the first property to be entered");
    for (const char* name : {"aReportGenerator", "aCustomReports", "aDailyActivityReport", "aValuationReport",
                             "aLettings", "aPortfolio"})
        setWaitsFor(QLatin1String(name), noProperties);
    for (const char* name : {"aOfferBook", "aViewingBook"})
        setWaitsFor(QLatin1String(name), QStringLiteral("Waits for the first property and the first applicant"));
    setWaitsFor(QStringLiteral("aCarousel"), QStringLiteral("Waits for a property and for the open windows to close"));
    setWaitsFor(QStringLiteral("aDashboard"), QStringLiteral("Waits for a named user to log in"));
    // Shown only once the window is registered; before that, updateActions gives the missing
    // window as the reason.
    setWaitsFor(QStringLiteral("aAVErrors"), QStringLiteral("Not available in this version"));
    setWaitsFor(QStringLiteral("aYTDStats"), QStringLiteral("Waits for the right to view year-to-date statistics"));
    setWaitsFor(QStringLiteral("aSendTextMessage"), QStringLiteral("Waits for a text-message gateway in the options"));
    setWaitsFor(QStringLiteral("aBoardErector"),
                QStringLiteral("Waits for a board erector with an e-mail address in the options, and a property"));
    setWaitsFor(QStringLiteral("aPreferences"), QStringLiteral("Waits for administrator rights"));
    setWaitsFor(QStringLiteral("aUpload"),
                QStringLiteral("Waits for an upload account in the options and for the open windows to close"));
}

// Creates the help and contact commands. None of them goes into m_moduleActions, so updateActions
// enables them as soon as the ribbon is enabled, whatever records or windows exist.
void THollowmere::createHelpActions()
{
    QAction* a = makeAction(QStringLiteral("aActivePageHelp"), QStringLiteral("Active Page Help"),
                            QStringLiteral("help"), QKeySequence(Qt::Key_F1));
    connect(a, &QAction::triggered, this, &THollowmere::aActivePageHelpExecute);
    a = makeAction(QStringLiteral("aContents"), QStringLiteral("Contents"), QStringLiteral("contents"));
    connect(a, &QAction::triggered, this, [] { ShowHelpContents(); });
    const QList<std::tuple<QString, QString, int>> topics{
        {QStringLiteral("aWhatsNew"), QStringLiteral("What's New"), HelpWhatsNew},
        {QStringLiteral("aHowTo"), QStringLiteral("How do I..."), HelpHowTo},
        {QStringLiteral("btnFAQ"), QStringLiteral("Frequently Asked Questions"), HelpFAQ},
        {QStringLiteral("btnTroubleshooting"), QStringLiteral("Troubleshooting"), HelpTroubleshooting},
    };
    for (const auto& [name, caption, topic] : topics) {
        a = makeAction(name, caption, QStringLiteral("help"));
        // The topic is copied into the lambda by an init-capture, since the loop's variable is
        // gone by the time the action is clicked.
        connect(a, &QAction::triggered, this, [topic = topic] { ShowHelpContext(topic); });
    }
    a = makeAction(QStringLiteral("aAbout"), QStringLiteral("About"), QStringLiteral("info"));
    connect(a, &QAction::triggered, this, &THollowmere::aAboutExecute);
    a = makeAction(QStringLiteral("aContactingVYRT"), QStringLiteral("Contacting"), QStringLiteral("lifebuoy"));
    connect(a, &QAction::triggered, this, &THollowmere::aContactingExecute);
    a = makeAction(QStringLiteral("aEmailVYRT"), QStringLiteral("Email Support"), QStringLiteral("mail"));
    // The maker's details are read at the click, so a later setMakerInfo takes effect without
    // making the actions again.
    connect(a, &QAction::triggered, this, [this] { OpenMailTo(m_maker.SupportEmail); });
    a = makeAction(QStringLiteral("aVisitOurWebsite"), QStringLiteral("Visit Our Website"), QStringLiteral("web"));
    connect(a, &QAction::triggered, this, [this] {
        if (!m_maker.WebSite.isEmpty())
            OpenDesktopUrl(QUrl::fromUserInput(m_maker.WebSite));
    });
}

// Recomputes every action's enabled state from scratch, so callers need not say what changed. It
// has to run after each change of the state the conditions read, as nothing here watches that
// state.
void THollowmere::updateActions()
{
    // Allows calls before the actions exist. Past this point the named lookups below expect their
    // actions to be there, and the status panel used further down must have been created too.
    if (m_actions.isEmpty())
        return;
    const bool ready = ribbonEnabled();
    const ModuleRegistry& registry = ModuleRegistry::instance();
    QSet<QAction*> decided;
    const QString starting = QStringLiteral("Waits until the program has started");
    for (const ModuleAction& m : std::as_const(m_moduleActions)) {
        const bool has = m.registered();
        // Evaluated even while the ribbon is disabled or the window is unregistered, so a
        // condition must be able to run at that time and should have no side effects.
        const bool when = !m.enabledWhen || m.enabledWhen();
        // The tip names the first obstacle in a fixed order: start-up, then the unregistered
        // window, then the command's own condition. For example, a registered Carousel with one
        // document open after start-up shows its waitsFor text.
        EnableAction(m.action, ready && has && when, !ready ? starting : !has ? WaitsForItsWindow() : m.waitsFor);
        decided.insert(m.action);
    }
    const int docs = documentCount();
    // m_diary is a QPointer and turns null when the diary is destroyed, which disables the command
    // here instead of leaving a dangling pointer.
    EnableAction(action(QStringLiteral("aDiary")), ready && m_diary && !diaryShown(),
                 !ready ? starting : !m_diary ? QStringLiteral("Waits for the diary window") : QStringLiteral("The diary is open"));
    EnableAction(action(QStringLiteral("aCascade")), ready && docs > 0,
                 !ready ? starting : QStringLiteral("Waits for an open window"));
    EnableAction(action(QStringLiteral("aChangePassword")), ready && m_settings->Session.LoginGUID != NoUserGUID,
                 !ready ? starting : QStringLiteral("Waits for a user to log in"));
    EnableAction(action(QStringLiteral("aAddressData")), ready && m_settings->Session.AdminAccessRights > 0,
                 !ready ? starting : QStringLiteral("Waits for administrator rights"));
    // Actions with rules of their own are marked as decided. Without this the loop below would
    // overwrite their state with the plain start-up check, for instance enabling Cascade with no
    // window open.
    decided << action(QStringLiteral("aDiary")) << action(QStringLiteral("aCascade"))
            << action(QStringLiteral("aChangePassword")) << action(QStringLiteral("aAddressData"));
    for (QAction* a : std::as_const(m_actions)) {
        if (!decided.contains(a))
            a->setEnabled(ready);
    }

    // An alert's first button works only while there is a letter history to open.
    for (TMailSentAlertWindow* alert : mailSentAlerts())
        alert->setCanOpen(registry.has<TLetterHistoryRequest>());

    // The text is set even when the panel is hidden, so the count is already right when
    // SendEmailsInThreads turns it on.
    m_panels[2]->setText(QString::number(m_unsentEmails));
    m_panels[2]->setVisible(m_settings->Session.SendEmailsInThreads);
    // Closing the last cascaded window brings the tabs back.
    if (docs == 0 && cascaded())
        setTabbed(true);
    updateBanner();
}

// Sends a support request through a modal form. The sender settings come from the provider if one
// was set, otherwise from the user's and administrator's settings; the confirmation appears only
// when the form ends with mrOk.
void THollowmere::aSupportExecute()
{
    TSupportSettings settings =
        m_supportSettings ? m_supportSettings() : SupportSettingsFrom(*m_settings, m_maker.SupportEmail);
    // Also covers a provider that leaves the address out: the maker's address then stands in.
    if (settings.SupportAddress.isEmpty())
        settings.SupportAddress = m_maker.SupportEmail;
    // The real client is created at first use and kept for later requests. A transport given by
    // setMailTransport takes precedence and is not owned here, so it must outlive the form, which
    // receives a reference to it.
    if (!m_transport && !m_smtp)
        m_smtp = std::make_unique<SmtpClient>();
    TSupportForm form(this, std::move(settings), m_transport ? *m_transport : *m_smtp, m_now);
    if (RunModal(form) == mrOk)
        ShowMessageDlg(this,
                       QStringLiteral("Your message has been sent to technical support. You will shortly receive an "
                                      "automated confirmation to this effect and we will be in contact as soon as "
                                      "possible."),
                       mtConfirmation, {mbOK});
}

// Picks the help topic from the most specific place: the active document, then the Administration
// tab, then the window's own HelpContext. With no document open and ribbon tab 1 current, topic
// 1891 is shown.
void THollowmere::aActivePageHelpExecute()
{
    int topic = HelpContext;
    // A document without a HelpContext property yields 0, which leads to the contents page. The
    // window's own topic is not used as a fallback in that case.
    if (QWidget* doc = activeDocument())
        topic = doc->property("HelpContext").toInt();
    else if (m_ribbon->currentIndex() == AdministrationTab)
        topic = HelpAdministrationTab;
    if (topic > 0)
        ShowHelpContext(topic);
    else
        ShowHelpContents();
}

void THollowmere::aAboutExecute()
{
    TAboutBox box(this, notice(), m_maker.SupportEmail, m_maker.WebSite);
    RunModal(box);
}

void THollowmere::aContactingExecute()
{
    ShowMessageDlg(this,
                   QStringLiteral("Technical support is available Monday to Friday, 9am to 5.30pm on")
                       + QLatin1Char(' ') + m_maker.SupportEmail,
                   mtInformation, {mbOK});
}

// Looks up who an e-mail address belongs to and opens the caller lookup on that client. Cancelling
// or entering only spaces ends quietly; an unknown address beeps.
void THollowmere::btnFindEmailClick()
{
    QString address;
    if (!InputQueryDlg(this, QStringLiteral("Email"), QStringLiteral("Enter email address"), address))
        return;
    address = address.trimmed();
    if (address.isEmpty())
        return;
    std::optional<TEmailOwner> owner;
    try {
        // The session lives only inside the try block, so it is gone before the modal window opens
        // and is not held while the user works there.
        TDBWithSession s;
        owner = FindClientByEmail(s.db(), address);
    } catch (const DbError&) {
        // A database failure is treated like an address that was not found: the user hears the
        // beep and sees no error text.
        owner.reset();
    }
    if (!owner) {
        QApplication::beep();
        return;
    }
    OpenModal(
        this,
        TCallerLookupRequest{
            .owner = this, .clientGUID = owner->ClientGUID, .category = owner->Category, .detail = owner->Detail});
}

// Mails the pending board changes to the board erector, records them as events and then offers to
// delete them. The one list loaded at the start serves all three steps, so what is deleted is what
// the mail described, not whatever has been added since.
void THollowmere::aBoardErectorExecute()
{
    QList<TBoardChange> changes;
    try {
        TDBWithSession s;
        // The addresses are refreshed before loading so that the list, and the mail text made from
        // it, carries the refreshed ones. Either call failing stops the command before a mail is
        // prepared.
        RefreshBoardChangeAddresses(s.db());
        changes = LoadBoardChanges(s.db());
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return;
    }
    if (changes.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("No changes to have been made since the last email was sent!"), mtError,
                       {mbOK});
        return;
    }
    TMailRequest r{.owner = this};
    r.mailTo = m_settings->AdminSettings.BoardErectorEmail;
    r.subject = QStringLiteral("Board Changes for") + QLatin1Char(' ') + m_settings->AdminSettings.CompanyName
        + QStringLiteral(" (") + m_settings->Branch.ThisBranch + QLatin1Char(')');
    r.text = BoardChangesMailText(changes);
    // Any result but mrOk ends here: no event is recorded and the changes stay for a later
    // attempt.
    if (OpenModal(this, r) != mrOk)
        return;
    QList<TEventParams> events;
    for (const TBoardChange& c : std::as_const(changes)) {
        // A change without a property has nothing to attach an event to. It is still in the mail
        // and in the list to be deleted.
        if (!c.HouseGUID.isEmpty())
            events.append({.HouseGUID = c.HouseGUID, .EventType = etSaleBoard,
                           .Comments = BoardChangeEventComment(c.FromType, c.ToType)});
    }
    // The events go over in one call, matching the single transaction described for EventStore.
    // They are stored before the question below, so they remain even if the user keeps the
    // changes. With no store set they are dropped.
    if (!events.isEmpty() && m_eventStore)
        m_eventStore(events);
    // Only mrYes, the Delete button, removes the changes; closing the question in another way
    // keeps them.
    if (ShowMessageDlg(this, QStringLiteral("Delete board changes sent in this email?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    try {
        TDBWithSession s;
        DeleteBoardChanges(s.db(), changes);
    } catch (const DbError& e) {
        // By now the mail has gone and the events are stored, so a failed deletion is only
        // reported and nothing is undone.
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
    }
}

} // namespace hlm
