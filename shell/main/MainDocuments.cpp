/*
 * Looks after the windows in the centre of the main window, where a stack shows either the
 * document area or a banner. addDocument puts a window into the area, activation merges that
 * window's ribbon into the main one, and the list of visible documents decides whether the banner
 * may show. Opening or destroying a document leads to updateActions. The diary is a special
 * document: its frame is destroyed on closing, but the form itself is kept and can be shown again.
 * Mail alerts float as direct children of the main window.
 */
#include "shell/main/Main.h"

#include "letters/api/LetterWindows.h"
#include "shell/data/ClientNames.h"
#include "shell/main/DiaryAppointments.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/main/MainQueries.h"
#include "platform/db/TDBWithSession.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <memory>

namespace hlm {

namespace {

// The administrator's banner and the documents share the centre; the banner
// shows only on an empty Home tab.
constexpr int HomeTabIndex = 0;
// Merged document tabs follow the Home and Administration tabs.
constexpr int MergePosition = 2;

} // namespace

// Returns null for a null window. Otherwise the area takes the window over, and both it and its
// frame are deleted on close, so callers must not delete it or keep a plain pointer beyond that.
QMdiSubWindow* THollowmere::addDocument(QWidget* window)
{
    if (!window)
        return nullptr;
    TWaitCursor busy;
    // The banner gives way first: a hidden area activates no window.
    m_centre->setCurrentWidget(m_mdi);
    // Painting is held back until window and frame are both shown, so the half-built state never
    // appears.
    m_mdi->setUpdatesEnabled(false);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A document that closes itself takes its tab with it.
    connect(window, &QObject::destroyed, sub, &QWidget::close);
    // Queued, so the actions are worked out after the frame's destruction is complete and not in
    // the middle of it.
    connect(sub, &QObject::destroyed, this, &THollowmere::updateActions, Qt::QueuedConnection);
    window->show();
    sub->show();
    m_mdi->setUpdatesEnabled(true);
    m_mdi->setActiveSubWindow(sub);
    updateActions();
    return sub;
}

// Hidden frames are left out. Closing hides a frame at once but deletes it later, so without this
// test a closed document would still be counted for a moment.
QList<QWidget*> THollowmere::documents() const
{
    QList<QWidget*> out;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (sub->widget() && !sub->isHidden())
            out.append(sub->widget());
    }
    return out;
}

int THollowmere::documentCount() const
{
    return int(documents().size());
}

QWidget* THollowmere::activeDocument() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    return sub && !sub->isHidden() ? sub->widget() : nullptr;
}

bool THollowmere::IsViewingsFormOpen() const
{
    for (QWidget* w : documents()) {
        // The class name includes its namespace, so only the end is compared:
        // "hlm::TViewingDetailsForm" would match as well.
        if (QString::fromLatin1(w->metaObject()->className()).endsWith(QLatin1String("TViewingDetailsForm")))
            return true;
    }
    return false;
}

bool THollowmere::IsHousesFormOpen(const QString& houseGUID) const
{
    // A window without the HouseGUID property reads as an empty string, so an empty GUID would
    // match every such window.
    if (houseGUID.isEmpty())
        return false;
    for (QWidget* w : documents()) {
        if (w->property("HouseGUID").toString().compare(houseGUID, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool THollowmere::cascaded() const
{
    return m_mdi->viewMode() != QMdiArea::TabbedView;
}

void THollowmere::setTabbed(bool tabbed)
{
    // True when the wanted view is already in place: asked for tabs while tabbed, cascaded() is
    // false and true equals true.
    if (tabbed == !cascaded())
        return;
    if (tabbed) {
        m_mdi->setViewMode(QMdiArea::TabbedView);
        // The area makes its tab bar on changing to tabs, so the bar must be shaped after each
        // such change.
        shapeDocumentTabs();
    } else {
        m_mdi->setViewMode(QMdiArea::SubWindowView);
        // Windows may be maximised in the tabbed view; they need their normal size before they can
        // be cascaded.
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            sub->showNormal();
        m_mdi->cascadeSubWindows();
    }
}

void THollowmere::shapeDocumentTabs()
{
    // Document tabs as wide as their captions, left to right.
    if (auto* bar = m_mdi->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        bar->setObjectName(QStringLiteral("DocumentTabs"));
        bar->setExpanding(false);
        bar->setElideMode(Qt::ElideRight);
        bar->setUsesScrollButtons(true);
    }
}

// The ribbon of the previous document is taken out first, so at most one is merged at a time. A
// null window, as after the last document closes, leaves only the main window's own tabs.
void THollowmere::subWindowActivated(QMdiSubWindow* window)
{
    if (m_ribbon->isMerged()) {
        m_ribbon->unmerge();
        m_ribbon->setCurrentIndex(HomeTabIndex);
    }
    if (window && !DontMerge && window->widget()) {
        Ribbon* own = window->widget()->findChild<Ribbon*>();
        // The count is tested because the caption comes from the ribbon's first tab.
        if (own && own->count() > 0)
            m_ribbon->merge(*own, MergePosition, own->tab(0)->caption());
    }
    updateActions();
}

void THollowmere::setBanner(const BannerFiller& fill)
{
    QTextDocument* doc = m_banner->document();
    doc->clear();
    // The filler reports whether there is something to show; an empty filler counts as no banner.
    m_bannerSet = fill && fill(*doc);
    // The banner stands a little below the ribbon.
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    // Set after filling, since filling the document can replace the root frame's format.
    root.setTopMargin(10);
    doc->rootFrame()->setFrameFormat(root);
    updateBanner();
}

// The text is captured by reference, which holds because setBanner calls the filler before it
// returns. HTML of nothing but white space gives no banner.
void THollowmere::setBannerDocument(const QString& html)
{
    setBanner([&html](QTextDocument& doc) {
        doc.setHtml(html);
        return !html.trimmed().isEmpty();
    });
}

bool THollowmere::bannerVisible() const
{
    return m_centre->currentWidget() == m_banner;
}

// All three conditions must hold: with a banner set and the Home tab chosen, one open document is
// enough to show the document area instead.
void THollowmere::updateBanner()
{
    const bool show = m_bannerSet && documentCount() == 0 && m_ribbon->currentIndex() == HomeTabIndex;
    m_centre->setCurrentWidget(show ? static_cast<QWidget*>(m_banner) : m_mdi);
}

// The main window owns the alert as its parent. The alert can open the letter only if a module has
// registered for letter history requests.
TMailSentAlertWindow* THollowmere::ShowMailSentAlert(const TMailSentAlert& alert)
{
    auto* window = new TMailSentAlertWindow(this, alert);
    connect(window, &TMailSentAlertWindow::openClicked, this, &THollowmere::AlertWindowManagerButtonClick);
    window->setCanOpen(ModuleRegistry::instance().has<TLetterHistoryRequest>());
    window->place();
    window->show();
    return window;
}

// Being a direct child of the main window is the only record of open alerts, so an alert with
// another parent would not be placed again on resize.
QList<TMailSentAlertWindow*> THollowmere::mailSentAlerts() const
{
    return findChildren<TMailSentAlertWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

// A database error and a letter without a client end alike, in a beep and no window. The session
// lives only inside the try block, so it is gone before the history opens.
void THollowmere::AlertWindowManagerButtonClick(const QString& letterGUID)
{
    QString client;
    try {
        TDBWithSession s;
        client = LetterClientGUID(s.db(), letterGUID);
    } catch (const DbError&) {
        client.clear();
    }
    if (client.isEmpty()) {
        QApplication::beep();
        return;
    }
    OpenDocument(this,
                 TLetterHistoryRequest{.owner = this,
                                       .clientGUID = client,
                                       .caption = GetClientAddressBlock(client, false, false, false, false),
                                       .focusGUID = letterGUID});
}

// The diary is handed over hidden and stays so until aDiaryExecute. Null is allowed and leaves the
// program without a diary.
void THollowmere::setDiaryForm(QWidget* diary)
{
    m_diary = diary;
    SetGlobalDiaryWindow(diary);
    if (diary) {
        diary->setParent(this);
        diary->hide();
        diary->setProperty("IsVisible", false);
    }
    updateActions();
}

bool THollowmere::diaryShown() const
{
    return m_diary && m_diaryWindow;
}

void THollowmere::aDiaryExecute()
{
    if (!m_diary || diaryShown())
        return;
    // Form and frame differ on purpose: the frame is deleted on close, while the form must survive
    // to be put into a new frame next time.
    m_diary->setAttribute(Qt::WA_DeleteOnClose, false);
    m_diaryWindow = m_mdi->addSubWindow(m_diary);
    m_diaryWindow->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the diary's tab hides the diary; it lives as long as the program.
    m_diaryWindow->installEventFilter(this);
    connect(m_diaryWindow, &QObject::destroyed, this, &THollowmere::updateActions, Qt::QueuedConnection);
    m_diary->setProperty("IsVisible", true);
    m_diary->show();
    m_diaryWindow->show();
    m_mdi->setActiveSubWindow(m_diaryWindow);
    updateActions();
}

} // namespace hlm
