/*
 * Keeps an address box and a visit history, and hands each accepted address to the system's
 * browser. Buttons, Enter and the drop-down list all end in navigate(), which checks the scheme,
 * updates the recent list, records the visit and then opens the page. Back, Forward and Refresh
 * turn recording off first, and the next navigation turns it on again, so the flag covers exactly
 * one navigation. The button states are worked out afresh from the history after each accepted
 * address.
 */
#include "shell/common/WebBrowserFrm.h"

#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace hlm {

namespace {
constexpr int WebBrowserHelpContext = 2114;
} // namespace

void TBrowserHistory::BeforeNavigate(const QString& address)
{
    // The same address twice running is kept once. After A, B, C and one step back to B, a visit
    // to D gives A, B, C, D with index 3, so the next Back leads to C, not B.
    if (UpdateHistory && (HistoryList.isEmpty() || HistoryList.value(HistoryIndex) != address)) {
        HistoryList.append(address);
        HistoryIndex = int(HistoryList.size()) - 1;
    }
    // Turned on even when nothing was recorded: the switch-off made by Back or Forward is good for
    // one navigation only.
    UpdateHistory = true;
}

QString TBrowserHistory::Back()
{
    if (!CanGoBack())
        return {};
    UpdateHistory = false;
    // The index moves before the read, so the address returned is already the current one. The
    // check above keeps it from falling below 0.
    return HistoryList.at(--HistoryIndex);
}

QString TBrowserHistory::Forward()
{
    if (!CanGoForward())
        return {};
    UpdateHistory = false;
    return HistoryList.at(++HistoryIndex);
}

TWebBrowserForm::TWebBrowserForm(QWidget* owner, const QString& address) : QWidget(owner), m_home(address)
{
    setObjectName(QStringLiteral("WebBrowserForm"));
    setWindowTitle(QStringLiteral("Internal Web Browser"));
    // The form deletes itself when closed, so an owner must not keep a plain pointer to it past
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* bar = new QHBoxLayout;
    auto button = [bar](const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption));
        bar->addWidget(b);
        return b;
    };
    btnBack = button("Back");
    btnForward = button("Forward");
    btnRefresh = button("Refresh");
    btnStop = button("Stop");
    btnHome = button("Home");
    btnPrint = button("Print");
    // The pages are in the system browser: stopping and printing are its own.
    btnStop->setEnabled(false);
    btnPrint->setEnabled(false);
    bar->addWidget(new QLabel(QStringLiteral("Address")));
    cbURL = new QComboBox;
    cbURL->setObjectName(QStringLiteral("cbURL"));
    cbURL->setEditable(true);
    // navigate() keeps the list itself, newest first, so the box must not add entries of its own
    // on Enter.
    cbURL->setInsertPolicy(QComboBox::NoInsert);
    // The start address is only put in the box; no page opens until the user goes to it.
    cbURL->setEditText(address);
    bar->addWidget(cbURL, 1);
    auto* go = button("Go");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    auto* note = new QLabel(QStringLiteral("Web pages open in the system's web browser."));
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note, 1);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { ShowHelpContext(WebBrowserHelpContext); });

    connect(go, &QPushButton::clicked, this, &TWebBrowserForm::FindAddress);
    connect(cbURL->lineEdit(), &QLineEdit::returnPressed, this, &TWebBrowserForm::FindAddress);
    connect(cbURL, &QComboBox::activated, this, [this] { FindAddress(); });
    connect(btnBack, &QPushButton::clicked, this, &TWebBrowserForm::GoBack);
    connect(btnForward, &QPushButton::clicked, this, &TWebBrowserForm::GoForward);
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        if (History.HistoryIndex >= 0) {
            // Reloading the current address is not a new visit.
            History.UpdateHistory = false;
            navigate(History.HistoryList.at(History.HistoryIndex));
        }
    });
    connect(btnHome, &QPushButton::clicked, this, [this] {
        cbURL->setEditText(m_home);
        FindAddress();
    });
    updateButtons();
}

void TWebBrowserForm::FindAddress()
{
    navigate(cbURL->currentText().trimmed());
}

void TWebBrowserForm::GoBack()
{
    if (History.CanGoBack())
        navigate(History.Back());
}

void TWebBrowserForm::GoForward()
{
    if (History.CanGoForward())
        navigate(History.Forward());
}

void TWebBrowserForm::navigate(const QString& address)
{
    if (address.isEmpty())
        return;
    // Completes what the user typed: a bare host name gets http, while a path to a local file
    // becomes a file address and is turned down below.
    const QUrl url = QUrl::fromUserInput(address);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // BeforeNavigate is not reached on this path, so recording is turned back on here;
        // otherwise the next good address would be missing from the history.
        History.UpdateHistory = true;
        ShowMessageDlg(this, QStringLiteral("Only web addresses (http and https) can be opened."), mtInformation,
                       {mbOK});
        return;
    }
    // The recently used list, newest first, and the box showing the address.
    if (const int at = cbURL->findText(address); at >= 0)
        cbURL->removeItem(at);
    cbURL->insertItem(0, address);
    // Selecting by code does not emit activated, so this does not start a second navigation.
    cbURL->setCurrentIndex(0);
    // The history has to change before updateButtons reads it.
    History.BeforeNavigate(address);
    updateButtons();
    OpenDesktopUrl(url);
}

void TWebBrowserForm::updateButtons()
{
    btnBack->setEnabled(History.CanGoBack());
    btnForward->setEnabled(History.CanGoForward());
    btnRefresh->setEnabled(History.HistoryIndex >= 0);
    btnHome->setEnabled(!m_home.isEmpty());
}

} // namespace hlm
