#include "shell/main/Main.h"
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
constexpr int AdministrationTab = 1;

} // namespace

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

QAction* THollowmere::makeModuleAction(const QString& name, const QString& caption, const QString& icon,
                                       const QString& module, TOpenMode mode, std::function<bool()> enabledWhen,
                                       std::function<ModuleRequest()> request)
{
    QAction* a = makeAction(name, caption, icon);
    m_moduleActions.append({a, module, std::move(enabledWhen)});
    connect(a, &QAction::triggered, this, [this, module, mode, request] {
        const ModuleRequest r = request ? request() : ModuleRequest{};
        if (mode == TOpenMode::Modal)
            OpenModal(module, r);
        else
            OpenDocument(module, r);
    });
    return a;
}

void THollowmere::setWaitsFor(const QString& actionName, const QString& text)
{
    for (ModuleAction& m : m_moduleActions)
        if (m.action->objectName() == actionName)
            m.waitsFor = text;
}

void THollowmere::createActions()
{
    using M = TOpenMode;
    namespace md = modules;
    const auto props = [this] { return m_propertiesExist; };
    const auto propsAndApps = [this] { return m_propertiesExist && m_applicantsExist; };
    const auto never = [] { return false; };

    QAction* a = makeModuleAction(QStringLiteral("aProperties"), QStringLiteral("Properties"), QStringLiteral("house"),
                                  md::Properties, M::Document, {}, [this] { return ModuleRequest{this, LastPropGUID}; });
    a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    a = makeModuleAction(QStringLiteral("aApplicants"), QStringLiteral("Applicants"), QStringLiteral("person"),
                         md::Applicants, M::Document, {}, [this] { return ModuleRequest{this, LastAppGUID}; });
    a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    makeModuleAction(QStringLiteral("aArchivedProperties"), QStringLiteral("Archived Properties"),
                     QStringLiteral("archive"), md::Properties, M::Document, {},
                     [this] { return ModuleRequest{this, {}, true}; });
    makeModuleAction(QStringLiteral("aArchivedApplicant"), QStringLiteral("Archived Applicants"),
                     QStringLiteral("archive"), md::Applicants, M::Document, {},
                     [this] { return ModuleRequest{this, {}, true}; });

    makeModuleAction(QStringLiteral("aReviewClients"), QStringLiteral("Clients"), QStringLiteral("people"),
                     md::ClientReview, M::Document);
    makeModuleAction(QStringLiteral("aOpenMatches"), QStringLiteral("Matches"), QStringLiteral("link"),
                     md::MatchesReview, M::Document, propsAndApps);
    makeModuleAction(QStringLiteral("aPropertyReview"), QStringLiteral("Property"), QStringLiteral("search"),
                     md::PropertyReview, M::Document, props);
    makeModuleAction(QStringLiteral("aOpenViewings"), QStringLiteral("Viewings"), QStringLiteral("eye"),
                     md::ViewingsReview, M::Document, propsAndApps, [this] {
                         // The viewings subsystem prepares the review from the user's sale type.
                         ModuleRequest r{this};
                         r.viewings.defSaleType = m_settings->Session.DefSaleTypeInt;
                         return r;
                     });

    makeModuleAction(QStringLiteral("aReportGenerator"), QStringLiteral("Reporting"), QStringLiteral("chart"),
                     md::ReportGenerator, M::Document, props);
    makeModuleAction(QStringLiteral("aCustomReports"), QStringLiteral("Custom Reports"), QStringLiteral("document"),
                     md::CustomReports, M::Document, props);
    makeModuleAction(QStringLiteral("aDailyActivityReport"), QStringLiteral("Activity Report"),
                     QStringLiteral("chart"), md::DailyActivity, M::Document, props);
    makeModuleAction(QStringLiteral("aValuationReport"), QStringLiteral("Valuation Report"),
                     QStringLiteral("document"), md::ValuationReport, M::Document, props);
    makeModuleAction(QStringLiteral("aOfferBook"), QStringLiteral("Offer Book"), QStringLiteral("book"),
                     md::OfferBook, M::Document, propsAndApps);
    makeModuleAction(QStringLiteral("aViewingBook"), QStringLiteral("Viewing Book"), QStringLiteral("book"),
                     md::ViewingBook, M::Document, propsAndApps);
    // The portal listings button is kept hidden; the property window reaches the overview.
    makeModuleAction(QStringLiteral("aPropertyPortals"), QStringLiteral("Property/Portals"), QStringLiteral("globe"),
                     md::PortalListings, M::Document)
        ->setVisible(false);

    makeModuleAction(QStringLiteral("aCarousel"), QStringLiteral("Carousel"), QStringLiteral("screen"), md::Carousel,
                     M::Modal, [this] { return documentCount() == 0 && m_propertiesExist; });
    makeModuleAction(QStringLiteral("aDashboard"), QStringLiteral("Dashboard"), QStringLiteral("gauge"),
                     md::Dashboard, M::Document,
                     [this] { return m_settings->Session.LoginUserName != QLatin1String("Default"); });
    a = makeAction(QStringLiteral("aDiary"), QStringLiteral("Diary"), QStringLiteral("calendar"));
    connect(a, &QAction::triggered, this, &THollowmere::aDiaryExecute);
    makeModuleAction(QStringLiteral("aLettings"), QStringLiteral("Lettings"), QStringLiteral("key"), md::Lettings,
                     M::Document, props);
    makeModuleAction(QStringLiteral("aMarketing"), QStringLiteral("Marketing"), QStringLiteral("target"),
                     md::Marketing, M::Document);
    makeModuleAction(QStringLiteral("aPortfolio"), QStringLiteral("Portfolio"), QStringLiteral("grid"), md::Portfolio,
                     M::Document, props);
    makeModuleAction(QStringLiteral("aPM"), QStringLiteral("Property Management"), QStringLiteral("wrench"),
                     md::PropertyManagement, M::Document, [this] { return m_settings->Session.PMAccess > 0; })
        ->setVisible(false);
    makeModuleAction(QStringLiteral("aPL"), QStringLiteral("Sales Pipeline"), QStringLiteral("funnel"),
                     md::SalesPipeline, M::Document,
                     [this] { return m_settings->AdminSettings.PLActive && m_settings->Session.PLAccess > 0; })
        ->setVisible(false);
    makeModuleAction(QStringLiteral("aMortgageReferrals"), QStringLiteral("Mortgage Referrals"),
                     QStringLiteral("pound"), md::MortgageReferrals, M::Document);
    makeModuleAction(QStringLiteral("aSolicitorReferrals"), QStringLiteral("Solicitor Referrals"),
                     QStringLiteral("scales"), md::SolicitorReferrals, M::Document);
    makeModuleAction(QStringLiteral("aSolicitorsInstructed"), QStringLiteral("Solicitors Instructed"),
                     QStringLiteral("scales"), md::SolicitorsInstructed, M::Document);
    makeModuleAction(QStringLiteral("aAVErrors"), QStringLiteral("Viewing Auto-Emails"), QStringLiteral("mailalert"),
                     md::ViewingAutoEmails, M::Document, never);
    makeModuleAction(QStringLiteral("aYTDStats"), QStringLiteral("YTD Statistics"), QStringLiteral("chart"),
                     md::YTDStatistics, M::Document, [this] { return m_settings->AdminSettings.CanViewYTDStats; });

    makeModuleAction(QStringLiteral("aSendTextMessage"), QStringLiteral("Send Text Message"), QStringLiteral("phone"),
                     md::TextMessage, M::Modal, [this] { return m_settings->AdminSettings.TextGatewaySet(); });
    a = makeAction(QStringLiteral("aBoardErector"), QStringLiteral("Board Erector"), QStringLiteral("mail"));
    m_moduleActions.append({a, md::MailEditor, [this] {
                                const TAdminSettings& admin = m_settings->AdminSettings;
                                return !admin.BoardErector.isEmpty() && !admin.BoardErectorEmail.isEmpty()
                                    && m_propertiesExist;
                            }});
    connect(a, &QAction::triggered, this, &THollowmere::aBoardErectorExecute);
    a = makeAction(QStringLiteral("btnFindEmail"), QStringLiteral("Find Email Address"), QStringLiteral("search"));
    m_moduleActions.append({a, md::CallerLookup, {}});
    connect(a, &QAction::triggered, this, &THollowmere::btnFindEmailClick);

    makeModuleAction(QStringLiteral("aPreferences"), QStringLiteral("Global Settings"), QStringLiteral("gear"),
                     md::Options, M::Document, [this] { return m_settings->Session.AdminAccessRights > 0; }, [this] {
                         ModuleRequest r{this};
                         r.options.localSettingsOnly = m_settings->Session.AdminAccessRights == 1;
                         return r;
                     });
    makeModuleAction(QStringLiteral("aUpload"), QStringLiteral("Upload Changes"), QStringLiteral("upload"),
                     md::Upload, M::Modal, [this] {
                         const TAdminSettings& admin = m_settings->AdminSettings;
                         return admin.HLMWebDoUpload && admin.UploadAccountSet() && documentCount() == 0;
                     });
    const QStringList professionals{QStringLiteral("Estate Agents"), QStringLiteral("Solicitors"),
                                    QStringLiteral("Surveyors")};
    const QStringList professionalNames{QStringLiteral("aEstateAgents"), QStringLiteral("aSolicitors"),
                                        QStringLiteral("aSurveyors")};
    for (int i = 0; i < professionals.size(); ++i) {
        const int category = i + 1;
        makeModuleAction(professionalNames.at(i), professionals.at(i), QStringLiteral("card"), md::Professionals,
                         M::Modal, {}, [this, category] {
                             ModuleRequest r{this};
                             r.category = category;
                             return r;
                         });
    }
    a = makeAction(QStringLiteral("aChangePassword"), QStringLiteral("Change Password"), QStringLiteral("lock"));
    connect(a, &QAction::triggered, this, [this] {
        TChangePasswordDlg dlg(this, m_settings->Session.LoginGUID);
        RunModal(dlg);
    });
    a = makeAction(QStringLiteral("aAddressData"), QStringLiteral("Address Data"), QStringLiteral("globe"));
    connect(a, &QAction::triggered, this, [this] {
        QString file = AddressDataFileInUse();
        if (file.isEmpty())
            file = AddressDataFilePath(resolveDataFolder(QApplication::arguments()));
        TAddressDataForm form(this, file);
        RunModal(form);
    });

    a = makeAction(QStringLiteral("aSupport"), QStringLiteral("Support"), QStringLiteral("lifebuoy"));
    connect(a, &QAction::triggered, this, &THollowmere::aSupportExecute);
    a = makeAction(QStringLiteral("aCascade"), QStringLiteral("Cascade"), QStringLiteral("cascade"));
    connect(a, &QAction::triggered, this, [this] { setTabbed(cascaded()); });
    a = makeAction(QStringLiteral("aFullScreen"), QStringLiteral("Full Screen"), QStringLiteral("fullscreen"),
                   QKeySequence(Qt::Key_F11));
    connect(a, &QAction::triggered, this, &THollowmere::toggleFullScreen);
    a = makeAction(QStringLiteral("btnBug"), QStringLiteral("Bug Test"), QStringLiteral("bug"));
    a->setVisible(false);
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
    setWaitsFor(QStringLiteral("aAVErrors"), QStringLiteral("Not available in this version"));
    setWaitsFor(QStringLiteral("aYTDStats"), QStringLiteral("Waits for the right to view year-to-date statistics"));
    setWaitsFor(QStringLiteral("aSendTextMessage"), QStringLiteral("Waits for a text-message gateway in the options"));
    setWaitsFor(QStringLiteral("aBoardErector"),
                QStringLiteral("Waits for a board erector with an e-mail address in the options, and a property"));
    setWaitsFor(QStringLiteral("aPreferences"), QStringLiteral("Waits for administrator rights"));
    setWaitsFor(QStringLiteral("aUpload"),
                QStringLiteral("Waits for an upload account in the options and for the open windows to close"));
}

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
        connect(a, &QAction::triggered, this, [topic = topic] { ShowHelpContext(topic); });
    }
    a = makeAction(QStringLiteral("aAbout"), QStringLiteral("About"), QStringLiteral("info"));
    connect(a, &QAction::triggered, this, &THollowmere::aAboutExecute);
    a = makeAction(QStringLiteral("aContactingVYRT"), QStringLiteral("Contacting"), QStringLiteral("lifebuoy"));
    connect(a, &QAction::triggered, this, &THollowmere::aContactingExecute);
    a = makeAction(QStringLiteral("aEmailVYRT"), QStringLiteral("Email Support"), QStringLiteral("mail"));
    connect(a, &QAction::triggered, this, [this] { OpenMailTo(m_maker.SupportEmail); });
    a = makeAction(QStringLiteral("aVisitOurWebsite"), QStringLiteral("Visit Our Website"), QStringLiteral("web"));
    connect(a, &QAction::triggered, this, [this] {
        if (!m_maker.WebSite.isEmpty())
            OpenDesktopUrl(QUrl::fromUserInput(m_maker.WebSite));
    });
}

void THollowmere::updateActions()
{
    if (m_actions.isEmpty())
        return;
    const bool ready = ribbonEnabled();
    const ModuleRegistry& registry = ModuleRegistry::instance();
    QSet<QAction*> decided;
    const QString starting = QStringLiteral("Waits until the program has started");
    for (const ModuleAction& m : std::as_const(m_moduleActions)) {
        const bool has = registry.has(m.module);
        const bool when = !m.enabledWhen || m.enabledWhen();
        EnableAction(m.action, ready && has && when,
                     !ready ? starting
                     : !has ? QStringLiteral("Waits for its window, which this installation does not have yet")
                            : m.waitsFor);
        decided.insert(m.action);
    }
    const int docs = documentCount();
    EnableAction(action(QStringLiteral("aDiary")), ready && m_diary && !diaryShown(),
                 !ready ? starting : !m_diary ? QStringLiteral("Waits for the diary window") : QStringLiteral("The diary is open"));
    EnableAction(action(QStringLiteral("aCascade")), ready && docs > 0,
                 !ready ? starting : QStringLiteral("Waits for an open window"));
    EnableAction(action(QStringLiteral("aChangePassword")), ready && m_settings->Session.LoginGUID != NoUserGUID,
                 !ready ? starting : QStringLiteral("Waits for a user to log in"));
    EnableAction(action(QStringLiteral("aAddressData")), ready && m_settings->Session.AdminAccessRights > 0,
                 !ready ? starting : QStringLiteral("Waits for administrator rights"));
    decided << action(QStringLiteral("aDiary")) << action(QStringLiteral("aCascade"))
            << action(QStringLiteral("aChangePassword")) << action(QStringLiteral("aAddressData"));
    for (QAction* a : std::as_const(m_actions)) {
        if (!decided.contains(a))
            a->setEnabled(ready);
    }

    // An alert's first button works only while there is a letter history to open.
    for (TMailSentAlertWindow* alert : mailSentAlerts())
        alert->setCanOpen(registry.has(modules::LetterHistory));

    m_panels[2]->setText(QString::number(m_unsentEmails));
    m_panels[2]->setVisible(m_settings->Session.SendEmailsInThreads);
    // Closing the last cascaded window brings the tabs back.
    if (docs == 0 && cascaded())
        setTabbed(true);
    updateBanner();
}

void THollowmere::aSupportExecute()
{
    TSupportSettings settings =
        m_supportSettings ? m_supportSettings() : SupportSettingsFrom(*m_settings, m_maker.SupportEmail);
    if (settings.SupportAddress.isEmpty())
        settings.SupportAddress = m_maker.SupportEmail;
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

void THollowmere::aActivePageHelpExecute()
{
    int topic = HelpContext;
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
        TDBWithSession s;
        owner = FindClientByEmail(s.db(), address);
    } catch (const DbError&) {
        owner.reset();
    }
    if (!owner) {
        QApplication::beep();
        return;
    }
    ModuleRequest r{this, owner->ClientGUID};
    r.category = owner->Category;
    r.caller.detail = owner->Detail;
    OpenModal(modules::CallerLookup, r);
}

void THollowmere::aBoardErectorExecute()
{
    QList<TBoardChange> changes;
    try {
        TDBWithSession s;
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
    ModuleRequest r{this};
    r.mail.mailTo = m_settings->AdminSettings.BoardErectorEmail;
    r.mail.subject = QStringLiteral("Board Changes for") + QLatin1Char(' ') + m_settings->AdminSettings.CompanyName
                     + QStringLiteral(" (") + m_settings->Branch.ThisBranch + QLatin1Char(')');
    r.mail.text = BoardChangesMailText(changes);
    if (OpenModal(modules::MailEditor, r) != mrOk)
        return;
    QList<TEventParams> events;
    for (const TBoardChange& c : std::as_const(changes)) {
        if (!c.HouseGUID.isEmpty())
            events.append({.HouseGUID = c.HouseGUID, .EventType = etSaleBoard,
                           .Comments = BoardChangeEventComment(c.FromType, c.ToType)});
    }
    if (!events.isEmpty() && m_eventStore)
        m_eventStore(events);
    if (ShowMessageDlg(this, QStringLiteral("Delete board changes sent in this email?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    try {
        TDBWithSession s;
        DeleteBoardChanges(s.db(), changes);
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
    }
}

} // namespace hlm
