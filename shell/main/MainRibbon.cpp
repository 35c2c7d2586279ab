/*
 * Lays out the main window's ribbon, quick access bar and application menu, and handles skin
 * choice and the recent items pane. createRibbon runs the set-up and calls createSkinGallery and
 * createApplicationMenu, so both rely on m_ribbon existing. Buttons and menus take their QAction
 * by name through action(), which lets one command appear in several places. After set-up, control
 * comes from signals: opening the application menu fills the pane, a click there opens a document,
 * and closing the menu prunes the recent lists by what the pane still holds.
 */
#include "shell/main/Main.h"

#include "applicants/api/ApplicantWindows.h"
#include "property/api/PropertyWindows.h"
#include "platform/db/DbError.h"
#include "shell/main/MRULists.h"
#include "shell/main/MainIcons.h"
#include "platform/widgets/Ribbon.h"
#include "shell/common/Skins.h"
#include "platform/db/TDBWithSession.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>

namespace hlm {

namespace {

const QString HomeTab = QStringLiteral("    Home    ");
const QString AdministrationTabCaption = QStringLiteral("      Administration      ");

// A gallery swatch: the skin's accent band over its page colour.
QIcon skinSwatch(const THLMSkin& skin)
{
    // The half-pixel offset puts the 1-pixel outline on pixel centres, so it stays sharp under
    // antialiasing: 0.5 + 15 = 15.5 keeps it inside the 16-pixel square. The accent band is drawn
    // last and without a pen, inset to 1, so it covers the page colour but not the outline.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(skin.ribbon.line, 1));
    p.setBrush(skin.ribbon.page);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(skin.ribbon.frame);
    p.drawRoundedRect(QRectF(1, 1, 14, 7), 2.5, 2.5);
    return QIcon(pm);
}

} // namespace

// Groups and buttons are added in the order they are to appear. The variable g is reused for one
// group after another, so a button belongs to the group assigned last above it.
void THollowmere::createRibbon()
{
    const auto a = [this](const char* name) { return action(QString::fromLatin1(name)); };

    RibbonTab* home = m_ribbon->addTab(HomeTab);
    RibbonGroup* g = home->addGroup(QStringLiteral("File"));
    g->addLargeButton(a("aProperties"));
    g->addLargeButton(a("aApplicants"));

    g = home->addGroup(QStringLiteral("Reviews"));
    g->addLargeButton(a("aReviewClients"));
    g->addLargeButton(a("aOpenMatches"));
    g->addLargeButton(a("aPropertyReview"));
    g->addLargeButton(a("aOpenViewings"));

    g = home->addGroup(QStringLiteral("Reports"));
    // The second argument gives the button a shorter caption for this place, as the group's own
    // caption already says Reports.
    g->addSmallButton(a("aReportGenerator"), QStringLiteral("Generate"));
    g->addSmallButton(a("aCustomReports"), QStringLiteral("Custom"));
    g->addSmallButton(a("aDailyActivityReport"), QStringLiteral("Activity"));
    g->addSmallButton(a("aOfferBook"));
    g->addSmallButton(a("aValuationReport"), QStringLiteral("Valuation"));
    g->addSmallButton(a("aViewingBook"));
    // Kept hidden: last, so it takes no visible slot.
    g->addSmallButton(a("aPropertyPortals"));

    g = home->addGroup(QStringLiteral("Modules"));
    g->addSmallButton(a("aCarousel"));
    g->addSmallButton(a("aDashboard"));
    g->addSmallButton(a("aDiary"));
    g->addSmallButton(a("aLettings"));
    g->addSmallButton(a("aMarketing"));
    g->addSmallButton(a("aPortfolio"));
    g->addSmallButton(a("aPM"), QStringLiteral("Property Mgmt"));
    g->addSmallButton(a("aMortgageReferrals"));
    g->addSmallButton(a("aPL"));
    g->addSmallButton(a("aSolicitorsInstructed"));
    g->addSmallButton(a("aSolicitorReferrals"));
    g->addSmallButton(a("aAVErrors"));
    g->addSmallButton(a("aYTDStats"));

    RibbonTab* admin = m_ribbon->addTab(AdministrationTabCaption);
    g = admin->addGroup(QStringLiteral("Tools"));
    g->addLargeButton(a("aPreferences"), QStringLiteral("Options"));
    g->addLargeButton(a("aUpload"));
    g->addLargeButton(a("aAddressData"));
    g = admin->addGroup(QStringLiteral("Archive"));
    g->addLargeButton(a("aArchivedProperties"), QStringLiteral("Properties"));
    g->addLargeButton(a("aArchivedApplicant"), QStringLiteral("Applicants"));
    g = admin->addGroup(QStringLiteral("Professional"));
    // This button opens a menu instead of running an action, so it needs its own caption and icon.
    // The window is the menu's parent and deletes it.
    auto* contacts = new QMenu(this);
    contacts->addActions({a("aEstateAgents"), a("aSolicitors"), a("aSurveyors")});
    g->addLargeMenuButton(QStringLiteral("Contacts"), MainIcon(QStringLiteral("card")), contacts);
    g = admin->addGroup(QStringLiteral("User"));
    g->addLargeButton(a("aChangePassword"));
    createSkinGallery(g);

    m_ribbon->addQuickAccessMenu(QStringLiteral("Help"), MainIcon(QStringLiteral("help")),
                                 {a("aAbout"), a("aActivePageHelp"), a("aContactingVYRT"), a("aContents"), a("btnFAQ"),
                                  a("aHowTo"), a("btnTroubleshooting"), a("aVisitOurWebsite"), a("aWhatsNew")});
    m_ribbon->addQuickAccessMenu(QStringLiteral("Email"), MainIcon(QStringLiteral("mail")),
                                 {a("aBoardErector"), a("aSendTextMessage"), a("btnFindEmail")});
    m_ribbon->addQuickAccessButton(a("aCascade"));
    m_ribbon->addQuickAccessButton(a("aSupport"));
    m_ribbon->addQuickAccessButton(a("btnBug"));
    createApplicationMenu();
}

// Adds one checkable action for each skin name, all in one QActionGroup, which is exclusive by
// default, so choosing a skin clears the previous tick.
void THollowmere::createSkinGallery(RibbonGroup* group)
{
    auto* menu = new QMenu(this);
    auto* exclusive = new QActionGroup(this);
    for (const QString& name : SkinNames()) {
        // The result is dereferenced without a test, so each name from SkinNames() must be one
        // that FindSkin knows.
        const THLMSkin skin = *FindSkin(name);
        QAction* a = menu->addAction(skinSwatch(skin), name);
        a->setData(name);
        a->setCheckable(true);
        a->setChecked(name == DefaultSkinName);
        exclusive->addAction(a);
        // The name is captured by value because the loop's reference is gone by the time the
        // action fires. The triggered signal comes from a user's choice and not from setChecked,
        // so the initial tick does not apply or store a skin.
        connect(a, &QAction::triggered, this, [this, name] { SkinChanged(name); });
        m_skinActions.append(a);
    }
    group->addLargeMenuButton(QStringLiteral("Skin Chooser"), MainIcon(QStringLiteral("palette")), menu);
}

void THollowmere::createApplicationMenu()
{
    const auto a = [this](const char* name) { return action(QString::fromLatin1(name)); };
    RibbonApplicationMenu* menu = m_ribbon->applicationMenu();
    menu->addAction(a("aProperties"));
    menu->addAction(a("aApplicants"));
    menu->addSeparator();
    for (const char* name : {"aReviewClients", "aOpenMatches", "aPropertyReview", "aOpenViewings"})
        menu->addAction(a(name));
    menu->addSeparator();
    for (const char* name : {"aReportGenerator", "aCustomReports", "aDailyActivityReport", "aOfferBook",
                             "aValuationReport", "aViewingBook"})
        menu->addAction(a(name));
    menu->addSeparator();
    // A shorter list than the ribbon's Modules group: property management, aPL, the two solicitor
    // entries, aAVErrors and aYTDStats are reached from the ribbon only. A command added to the
    // ribbon does not appear here by itself.
    for (const char* name : {"aCarousel", "aDashboard", "aDiary", "aLettings", "aMarketing", "aPortfolio",
                             "aMortgageReferrals"})
        menu->addAction(a(name));
    menu->addSeparator();
    menu->addAction(a("aPreferences"), QStringLiteral("Options"));
    menu->addAction(a("aAbout"));
    menu->setExtraPaneCaption(QStringLiteral("Recent Applicants/Properties"));
    // The pane is rebuilt at each opening, so it shows the recent lists as they are then and not
    // as they were at start-up.
    connect(menu, &RibbonApplicationMenu::aboutToShow, this, &THollowmere::rebuildRecentPane);
    connect(menu, &RibbonApplicationMenu::extraPaneItemClicked, this, &THollowmere::openRecentItem);
    connect(menu, &RibbonApplicationMenu::closedUp, this, &THollowmere::recentPaneClosed);
}

void THollowmere::rebuildRecentPane()
{
    RibbonApplicationMenu* menu = m_ribbon->applicationMenu();
    menu->clearExtraPane();
    // Declared outside the try block so that a failed load leaves an empty list and the loop below
    // simply adds nothing.
    QList<TRecentItem> items;
    try {
        TDBWithSession s;
        items = LoadRecentItems(s.db(), MRUHGUIDList, MRUPGUIDList);
    } catch (const DbError&) {
        // Without the database the pane stays empty; the lists are kept.
    }
    // The item's text is the key that openRecentItem and recentPaneClosed later take apart, while
    // display is what the user reads. Image index 0 gives the house icon, any other value the
    // person.
    for (const TRecentItem& item : std::as_const(items))
        menu->addExtraPaneItem(item.text, item.display,
                               MainIcon(item.imageIndex == 0 ? QStringLiteral("house") : QStringLiteral("person")));
}

// Takes each item left unpinned out of its recent list, so only pinned ones survive the closing of
// the menu. It works from the pane's contents: after a failed load the pane has no items and
// nothing is removed.
void THollowmere::recentPaneClosed()
{
    RibbonApplicationMenu* menu = m_ribbon->applicationMenu();
    for (int i = 0; i < menu->extraPaneCount(); ++i) {
        if (menu->isPinned(i))
            continue;
        const QString text = menu->extraPaneText(i);
        // The text is split into its first character, which names the list, and the rest, which is
        // the key: "H{...}" becomes "H" and "{...}". The removal is made in the stored list and
        // not in the pane, so the index i stays valid.
        RemoveFromMRUList(text.left(1), text.mid(1));
    }
}

void THollowmere::openRecentItem(const QString& text)
{
    // Skips the kind letter and takes at most 38 characters, the length of a GUID written with
    // hyphens and braces. A text starting with H opens a property; any other letter is treated as
    // an applicant.
    const QString guid = text.mid(1, 38);
    if (text.startsWith(QLatin1Char('H')))
        OpenDocument(this, TPropertyWindowRequest{.owner = this, .houseGUID = guid});
    else
        OpenDocument(this, TApplicantsRequest{.owner = this, .applicantGUID = guid});
}

// Applies the skin first and stores it only when that worked, so a name that cannot be applied is
// never saved for the user. The result tells whether the skin was applied, not whether it was
// stored.
bool THollowmere::SkinChanged(const QString& name)
{
    if (!ApplyUserSkin(name))
        return false;
    // With no user logged in there is no one to store the choice for, so it lasts for this session
    // only.
    if (!m_settings->Session.UserGUID.isEmpty()) {
        try {
            StoreUserSkinName(m_settings->Session.UserGUID, ActiveSkinName);
        } catch (const DbError&) {
            // The skin still applies for this session; the next start shows the last one stored.
        }
    }
    return true;
}

} // namespace hlm
