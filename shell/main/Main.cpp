/*
 * Builds the main window: the ribbon in place of a menu bar, a stack of tabbed documents and
 * banner, and a status bar with a clock. The constructor leaves the ribbon disabled and the
 * settings at their defaults; the setters then bring in the loaded settings, the maker's details
 * and the counts, and several finish with updateActions() so that the actions follow at once. The
 * recently used lists are read in the constructor, changed in memory and written back by the
 * destructor.
 */
#include "shell/main/Main.h"
#include "platform/system/Clock.h"

#include "platform/system/Desktop.h"
#include "platform/security/InstallSettings.h"
#include "shell/main/MRULists.h"
#include "platform/widgets/Ribbon.h"
#include "shell/common/Skins.h"
#include "platform/text/UKFormat.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>

namespace hlm {

namespace {

// Ticks count from startClock(), not from the full minute, so the time shown can be almost a
// minute behind.
constexpr int ClockIntervalMs = 60000;

} // namespace

TMakerInfo TMakerInfo::fromInstallSettings(const InstallSettings& settings)
{
    return {settings.value(QStringLiteral("SupportEmail")), settings.value(QStringLiteral("WebSite"))};
}

namespace {
// What the window reads before start-up has given it the loaded settings.
const THLMSettings& noSettings()
{
    // A static object lasts beyond the constructor, so m_settings has something valid to point to
    // from the start.
    static const THLMSettings none;
    return none;
}
} // namespace

THollowmere::THollowmere(QWidget* parent) : QMainWindow(parent), m_settings(&noSettings())
{
    setObjectName(QStringLiteral("Hollowmere"));
    setWindowTitle(QStringLiteral("Hollowmere"));
    setMinimumSize(800, 600);
    m_debugger = DebuggerAttached();
    m_now = [] { return ServerNow(); };

    m_ribbon = new Ribbon(this);
    setMenuWidget(m_ribbon);
    ApplySkin(DefaultSkinName, m_ribbon);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("TabManager"));
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(true);
    m_mdi->setTabsMovable(true);
    m_mdi->setDocumentMode(true);
    // The area keeps the brush it is given, so this comes after ApplySkin(), and ApplyUserSkin()
    // has to set it again.
    m_mdi->setBackground(palette().brush(QPalette::Window));
    // Only the documents' own tab row; tab widgets inside the documents keep their look.
    m_mdi->setStyleSheet(QStringLiteral(
        "QTabBar#DocumentTabs::tab { padding: 5px 8px 5px 12px; min-width: 90px; max-width: 260px;"
        "  background: palette(window); border: 1px solid palette(midlight); border-bottom: none;"
        "  border-top-left-radius: 3px; border-top-right-radius: 3px; margin-right: 2px; margin-top: 3px; }"
        "QTabBar#DocumentTabs::tab:selected { background: palette(base); border-top: 2px solid palette(highlight);"
        "  margin-top: 0px; }"
        "QTabBar#DocumentTabs::tab:hover:!selected { background: palette(light); }"));
    shapeDocumentTabs();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &THollowmere::subWindowActivated);

    m_banner = new QTextBrowser(this);
    m_banner->setObjectName(QStringLiteral("BannerRTF"));
    m_banner->setReadOnly(true);
    m_banner->setFrameShape(QFrame::NoFrame);
    m_banner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_banner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A clicked link would otherwise be loaded into the banner and replace its text.
    m_banner->setOpenLinks(false);

    m_centre = new QStackedWidget(this);
    // The first page added is the current one, so the window starts on the documents.
    m_centre->addWidget(m_mdi);
    m_centre->addWidget(m_banner);
    setCentralWidget(m_centre);

    createStatusBar();
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(ClockIntervalMs);
    connect(m_clockTimer, &QTimer::timeout, this, &THollowmere::TimeTimerTimer);

    createActions();
    createRibbon();
    connect(m_ribbon, &Ribbon::currentChanged, this, &THollowmere::updateActions);
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &THollowmere::updateActions);

    // The ribbon stays disabled until start-up has loaded everything.
    m_ribbon->setCurrentIndex(0);
    enableRibbon(false);

    MRUHGUIDList = ReadMRUList(MRUPropertiesValue);
    MRUPGUIDList = ReadMRUList(MRUApplicantsValue);
    updateActions();
}

THollowmere::~THollowmere()
{
    // Documents may still refer to this window; let them go first.
    m_ribbon->unmerge();
    // Left to the base class, the documents would be destroyed only after this class's own
    // members. subWindowList() returns a copy, so deleting inside the loop does not disturb it.
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        delete w;
    // Written after the documents have gone, so that a change made to the lists while they close
    // is still stored.
    WriteMRUList(MRUPropertiesValue, MRUHGUIDList);
    WriteMRUList(MRUApplicantsValue, MRUPGUIDList);
}

void THollowmere::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    // Panel 0 holds the notice and acts as a link to the maker's web site, 1 takes the spare
    // width, 2 starts hidden and 3 shows the clock.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setContentsMargins(6, 0, 6, 0);
    }
    m_panels[0]->setFixedWidth(180);
    m_panels[0]->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() catches the mouse release instead.
    m_panels[0]->installEventFilter(this);
    m_panels[2]->setMinimumWidth(50);
    m_panels[2]->setAlignment(Qt::AlignCenter);
    m_panels[2]->hide();
    m_panels[3]->setMinimumWidth(170);
    m_panels[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(m_panels[0]);
    bar->addWidget(m_panels[1], 1);
    // Permanent widgets sit at the right and are not covered by the bar's temporary messages.
    bar->addPermanentWidget(m_panels[2]);
    bar->addPermanentWidget(m_panels[3]);
}

// Watches two things: the diary's sub-window, whose closing must not take the diary with it, and
// status panel 0, which serves as a link.
bool THollowmere::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a window being destroyed is no longer of its own type
    // when it is compared with the guarded pointer.
    if (event->type() == QEvent::Close && watched == m_diaryWindow && m_diary) {
        // The diary's tab closes; the diary itself goes back into hiding.
        m_diaryWindow->setWidget(nullptr);
        m_diaryWindow = nullptr;
        // The sub-window has released the diary without a parent. Taking it back gives it an owner
        // again and keeps it from becoming a window of its own.
        m_diary->setParent(this);
        m_diary->hide();
        m_diary->setProperty("IsVisible", false);
        // False lets the close go on, now with an empty sub-window.
        return false;
    }
    if (watched == m_panels[0] && event->type() == QEvent::MouseButtonRelease) {
        // Only the left button opens the site, and only when one is known; the release is consumed
        // in either case.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_maker.WebSite.isEmpty())
            OpenDesktopUrl(QUrl::fromUserInput(m_maker.WebSite));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void THollowmere::setSettings(const THLMSettings& settings)
{
    // Only the address is kept: the caller's object must stay alive as long as this window uses
    // it, and later changes to it are seen here without another call.
    m_settings = &settings;
    // The property-management and pipeline buttons show only where the modules are in use.
    action(QStringLiteral("aPM"))->setVisible(settings.AdminSettings.PMActive);
    action(QStringLiteral("aPL"))->setVisible(settings.AdminSettings.PLActive);
    updateDebugPanel();
    updateActions();
}

void THollowmere::setMakerInfo(const TMakerInfo& info)
{
    m_maker = info;
    // Without a web site the caption stays at this one word.
    QString caption = QStringLiteral("Contacting");
    if (!info.WebSite.isEmpty())
        caption += QLatin1Char(' ') + info.WebSite;
    action(QStringLiteral("aContactingVYRT"))->setText(caption);
}

void THollowmere::setPropertiesExist(bool exist)
{
    m_propertiesExist = exist;
    updateActions();
}

void THollowmere::setApplicantsExist(bool exist)
{
    m_applicantsExist = exist;
    updateActions();
}

void THollowmere::setUnSentEmailCount(int count)
{
    m_unsentEmails = count;
    updateActions();
}

void THollowmere::enableRibbon(bool enable)
{
    m_ribbon->setEnabled(enable);
    updateActions();
}

bool THollowmere::ribbonEnabled() const
{
    return m_ribbon->isEnabled();
}

void THollowmere::setNotice(const QString& notice)
{
    m_panels[0]->setText(notice);
}

QString THollowmere::notice() const
{
    return m_panels[0]->text();
}

QString THollowmere::statusPanelText(int index) const
{
    // An index outside 0 to 3 gives an empty text instead of reading past the four panels.
    return index >= 0 && index < 4 ? m_panels[index]->text() : QString();
}

bool THollowmere::statusPanelVisible(int index) const
{
    // isHidden() looks at the panel's own state; isVisible() would also be false while the main
    // window is not shown.
    return index >= 0 && index < 4 && !m_panels[index]->isHidden();
}

void THollowmere::setBugTestVisible(bool visible)
{
    action(QStringLiteral("btnBug"))->setVisible(visible);
}

void THollowmere::startClock()
{
    // Fills the panel at once, as the timer's first tick comes only after a full interval.
    TimeTimerTimer();
    m_clockTimer->start();
}

void THollowmere::stopClock()
{
    m_clockTimer->stop();
}

bool THollowmere::clockRunning() const
{
    return m_clockTimer->isActive();
}

void THollowmere::setClock(std::function<QDateTime()> now)
{
    // An empty function brings back ServerNow(), so TimeTimerTimer() can call m_now without
    // testing it.
    m_now = now ? std::move(now) : [] { return ServerNow(); };
}

void THollowmere::TimeTimerTimer()
{
    // A minimised window skips the work; the text catches up at the first tick after it is
    // restored.
    if (isMinimized())
        return;
    const QDateTime now = m_now();
    const QString text = QLatin1Char(' ') + LongDateToStrUK(now.date()) + QLatin1Char(' ') + ShortTimeToStrUK(now.time());
    if (m_panels[3]->text() != text)
        m_panels[3]->setText(text);
}

void THollowmere::setSupportSettingsProvider(std::function<TSupportSettings()> provider)
{
    m_supportSettings = std::move(provider);
}

void THollowmere::setMailTransport(MailTransport* transport)
{
    m_transport = transport;
}

void THollowmere::setEventStore(EventStore store)
{
    m_eventStore = std::move(store);
}

bool THollowmere::ApplyUserSkin(const QString& name)
{
    // On failure the active name, the background and the check marks stay as they were.
    if (!ApplySkin(name, m_ribbon))
        return false;
    // Takes the name from the skin found, not from the argument, so that the comparison with the
    // actions' data below uses the skin's own spelling.
    ActiveSkinName = FindSkin(name)->name;
    m_mdi->setBackground(QApplication::palette().brush(QPalette::Window));
    for (QAction* a : std::as_const(m_skinActions))
        a->setChecked(a->data().toString() == ActiveSkinName);
    return true;
}

void THollowmere::AddToMRUList(const QString& kind, const QString& guid)
{
    // Any kind other than "P" counts as a property. The hlm:: is needed because this method hides
    // the free function of the same name. Only the list in memory changes here.
    hlm::AddToMRUList(kind == QLatin1String("P") ? MRUPGUIDList : MRUHGUIDList, guid);
}

void THollowmere::RemoveFromMRUList(const QString& kind, const QString& guid)
{
    hlm::RemoveFromMRUList(kind == QLatin1String("P") ? MRUPGUIDList : MRUHGUIDList, guid);
}

QAction* THollowmere::action(const QString& name) const
{
    // An unknown name gives null. The setters above use the result untested, so the names they
    // pass must match the keys in m_actions.
    return m_actions.value(name);
}

QList<QAction*> THollowmere::allActions() const
{
    return m_actions.values();
}

} // namespace hlm
