/*
 * Settles whether the main window may close, tidies up when it does, and keeps its size and place
 * between runs. A close event first runs FormCloseQuery, which can still refuse, and then
 * FormClose; the placement is written between the last question and the clean-up. ExceptionNotify
 * and Terminate set the same flags that FormCloseQuery reads, so a close that follows a fatal
 * failure asks no question of its own. The full-screen toggle remembers the earlier state and
 * bounds, and StoreWindowPlacement reads those instead of the full-screen size.
 */
#include "Main.h"

#include "HWMisc.h"
#include "LiteRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace hlm {

namespace {

const QString StorageKey = QStringLiteral("Software\\HLM\\HLMUserSettings");
// Written and compared as text, so on restore a value other than "2" leaves the window at its
// normal size.
const QString Maximised = QStringLiteral("2");
const QString NotMaximised = QStringLiteral("0");

} // namespace

// FormClose runs only after FormCloseQuery has agreed, because it deletes files and changes the
// view, which a refused close must not do.
void THollowmere::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool THollowmere::FormCloseQuery()
{
    // Remembered so that a refused close restarts the clock only if it was running before.
    const bool clockWasRunning = clockRunning();
    stopClock();
    if (!ProblemOpeningDatabase && !m_terminated) {
        // A minimised window is never asked about, even with unsent emails. With m_debugger set
        // the question needs a reason: 0 unsent emails closes without asking, 1 asks.
        const bool ask = !isMinimized() && (!m_debugger || m_unsentEmails > 0);
        if (ask) {
            QString msg = QStringLiteral("Are you sure you want to close HLM?");
            if (m_unsentEmails > 0)
                msg += QLatin1Char(' ')
                    + QStringLiteral("You have unsent emails. Closing HLM now will result in them being unable to be "
                                     "sent until you next run HLM again!");
            // Only a plain yes goes on; every other result of the dialog counts as a refusal.
            if (ShowMessageDlg(this, msg, mtConfirmation, {mbYes, mbNo}, 0,
                               {QStringLiteral("Close"), QStringLiteral("Don't Close")})
                != mrYes) {
                if (clockWasRunning)
                    m_clockTimer->start();
                return false;
            }
        }
    }
    // Every open window is closed first with its own question (a record being
    // edited, unsaved work of the windows it opened); a Cancel keeps the program open.
    if (!closeOpenWindows()) {
        if (clockWasRunning)
            m_clockTimer->start();
        return false;
    }
    // Stored only once nothing can refuse any more, so a cancelled close leaves the old values in
    // the registry.
    StoreWindowPlacement();
    HLMClosing = true;
    // Whatever fails from here on ends the program without a report.
    CrashReporter::setClosing(true);
    return true;
}

// Stops at the first window that refuses. Windows closed before it stay closed, and those after it
// are not asked.
bool THollowmere::closeOpenWindows()
{
    if (m_mdi) {
        // The latest first: a window opened from another (a property's image
        // manager) is asked before the one that opened it.
        QList<QPointer<QMdiSubWindow>> open;
        // Prepending turns creation order round: windows opened as A, B, C are asked as C, B, A.
        // The list holds QPointers because closing one window may delete another that is still in
        // the list; its entry then reads null and is skipped.
        for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder))
            open.prepend(sub);
        for (const QPointer<QMdiSubWindow>& sub : open) {
            if (sub && !sub->close())
                return false;
        }
    }
    // Windows outside the document area come last, and they are also closed when there is no
    // document area.
    return CloseOwnedWindows(this);
}

void THollowmere::FormClose()
{
    stopClock();
    // The first administrator to close a new release removes the local help
    // copy, so the next user's start copies it again and offers the release notes.
    if (NewHelpFile && m_settings->Session.IsAdminUser() && !LocalHelpFile.isEmpty()) {
        // The help copy may be a folder or a single file, and each needs its own way of removal.
        const QFileInfo help(LocalHelpFile);
        if (help.isDir())
            QDir(LocalHelpFile).removeRecursively();
        else
            QFile::remove(LocalHelpFile);
    }
    if (cascaded())
        setTabbed(true);
}

void THollowmere::StoreWindowPlacement()
{
    const HKEY key = CreateRegKey(HKEY_CURRENT_USER, StorageKey, false);
    if (!key)
        return;
    // In full screen the state from before the switch counts, as saved by toggleFullScreen.
    const bool maximised = m_fullScreen ? m_wasMaximised : isMaximized();
    // The state is written either way, so a window once maximised is not
    // maximised again after it was closed at a normal size.
    WriteRegString(key, QStringLiteral("WindowState"), maximised ? Maximised : NotMaximised);
    // A maximised window leaves the stored bounds alone, so the last normal size survives for the
    // next start.
    if (!maximised) {
        const QRect r = m_fullScreen ? m_normalBounds : geometry();
        WriteRegString(key, QStringLiteral("Left"), QString::number(r.left()));
        WriteRegString(key, QStringLiteral("Top"), QString::number(r.top()));
        WriteRegString(key, QStringLiteral("Height"), QString::number(r.height()));
        WriteRegString(key, QStringLiteral("Width"), QString::number(r.width()));
    }
    CloseRegKey(key);
}

void THollowmere::RestoreWindowPlacement()
{
    const HKEY key = OpenRegKey(HKEY_CURRENT_USER, StorageKey, KEY_READ);
    // Gives 0 with ok false when there is no key; text that is not a number does the same through
    // toInt. It uses the open key, so every call must come before CloseRegKey.
    const auto number = [key](const char* name, bool* ok) {
        return key ? ReadRegString(key, QString::fromLatin1(name)).toInt(ok) : (*ok = false, 0);
    };
    bool okL = false, okT = false, okW = false, okH = false;
    const int left = number("Left", &okL), top = number("Top", &okT);
    const int width = number("Width", &okW), height = number("Height", &okH);
    const bool maximised = key && ReadRegString(key, QStringLiteral("WindowState")) == Maximised;
    if (key)
        CloseRegKey(key);

    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // A stored size counts only if both numbers were read and are above zero. Otherwise the window
    // gets 1280 x 800, cut down to the available screen.
    QSize size = okW && okH && width > 0 && height > 0 ? QSize(width, height) : QSize(1280, 800).boundedTo(avail.size());
    // For the centring below: on an available area of 1920 x 1040 starting at (0, 0), a 1280 x 800
    // window goes to (320, 120).
    QPoint pos(left, top);
    // Never kept, or kept at (1, 1): centred on the screen.
    if (!okL || !okT || (left == 1 && top == 1))
        pos = QPoint(avail.left() + (avail.width() - size.width()) / 2, avail.top() + (avail.height() - size.height()) / 2);
    // The normal bounds are set before maximising, so that leaving the maximised state returns to
    // them.
    setGeometry(QRect(pos, size));
    if (maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void THollowmere::toggleFullScreen()
{
    if (!m_fullScreen) {
        // State and bounds must be read before showFullScreen, which replaces both.
        m_wasMaximised = isMaximized();
        m_normalBounds = m_wasMaximised ? normalGeometry() : geometry();
        m_fullScreen = true;
        showFullScreen();
        return;
    }
    m_fullScreen = false;
    if (m_wasMaximised) {
        showMaximized();
    } else {
        showNormal();
        // showNormal only ends full screen; the exact earlier bounds are put back afterwards.
        setGeometry(m_normalBounds);
    }
}

// The debug panel shows the window's size and the alerts are placed again for the new one, so both
// follow each resize.
void THollowmere::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    updateDebugPanel();
    for (TMailSentAlertWindow* alert : mailSentAlerts())
        alert->place();
}

void THollowmere::updateDebugPanel()
{
    if (!m_debugger || !AllLoaded)
        return;
    m_panels[1]->setText(QStringLiteral("Logged in as") + QLatin1Char(' ') + m_settings->Session.LoginUserName
                         + QLatin1Char('/') + m_settings->Branch.ThisBranch + QStringLiteral(", ")
                         + QStringLiteral("Email Server") + QStringLiteral(": ") + m_settings->Branch.EMailServer
                         + QStringLiteral(" (") + QString::number(width()) + QStringLiteral(" x ")
                         + QString::number(height()) + QLatin1Char(')'));
}

// Acts only on a lost connection, a closing program or a failure that ends the program; others
// return at once. The flags make FormCloseQuery skip its question, and the set m_terminated also
// makes a later Terminate return before it queues a quit. Only the Closing case asks for the login
// lock to be released.
void THollowmere::ExceptionNotify(const ExceptionEvent& event)
{
    if (event.known != KnownFailure::ConnectionLost && event.known != KnownFailure::Closing && !event.endsProgram)
        return;
    HLMClosing = true;
    ProblemOpeningDatabase = true;
    m_terminated = true;
    stopClock();
    if (event.known == KnownFailure::Closing)
        emit releaseLoginLockRequested();
}

// May be called repeatedly: m_terminated lets only the first call queue the quit. The quit is
// queued so that the calling code can return before the event loop ends.
void THollowmere::Terminate()
{
    HLMClosing = true;
    if (m_terminated)
        return;
    m_terminated = true;
    stopClock();
    CrashReporter::setClosing(true);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace hlm
