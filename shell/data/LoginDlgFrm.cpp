/*
 * Builds the login window in code and hands what is typed to TLoginRules, which makes the
 * decisions. Enter in an edit starts one of two steps, the login or the choice of a first
 * password, and the result of either goes to applyResult, which switches the form, shows the
 * message or closes the window. The visibility of m_choice is the one record of which step is
 * active, and both steps check it before they run. A one-shot timer rejects the login when the
 * time is up.
 */
#include "shell/data/LoginDlgFrm.h"

#include "platform/widgets/HWMisc.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace hlm {

namespace {

QLineEdit* passwordEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    // The reveal button: shows the typed text while it is down.
    QIcon eye = QIcon::fromTheme(QStringLiteral("view-visible"));
    // A theme without this icon gives a null QIcon; the style's own picture then stands in, so the
    // button is not blank.
    if (eye.isNull())
        eye = edit->style()->standardIcon(QStyle::SP_FileDialogContentsView);
    QAction* reveal = edit->addAction(eye, QLineEdit::TrailingPosition);
    reveal->setObjectName(QStringLiteral("aReveal"));
    reveal->setCheckable(true);
    reveal->setToolTip(QStringLiteral("Show the password"));
    // The edit is the context object, so the connection ends with it and the captured pointer
    // cannot outlive it.
    QObject::connect(reveal, &QAction::toggled, edit, [edit](bool on) {
        edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    return edit;
}

} // namespace

// Only a reference to rules is kept, so the caller's object must outlive the dialog and carries
// the count of attempts.
TLoginDlg::TLoginDlg(QWidget* owner, TLoginRules& rules, const QString& notice)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_rules(rules)
{
    setObjectName(QStringLiteral("LoginDlg"));
    setWindowTitle(QStringLiteral("Hollowmere"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 20);

    auto* top = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        image->setPixmap(appIcon.pixmap(64, 64));
    top->addWidget(image);
    auto* title = new QLabel(QStringLiteral("Hollowmere"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    top->addWidget(title, 1);
    outer->addLayout(top);

    m_notice = new QLabel(notice, this);
    m_notice->setObjectName(QStringLiteral("lblNotice"));
    m_notice->setWordWrap(true);
    outer->addWidget(m_notice);

    auto* grid = new QGridLayout;
    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("UserName"));
    m_password = passwordEdit(this, QStringLiteral("Password"));
    m_password->setToolTip(QStringLiteral("Enter the users initial password"));
    grid->addWidget(new QLabel(QStringLiteral("Username"), this), 0, 0);
    grid->addWidget(m_userName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    outer->addLayout(grid);

    // One container for both edits and their labels: hiding or showing it switches the whole step
    // at once.
    m_choice = new QWidget(this);
    auto* choiceGrid = new QGridLayout(m_choice);
    choiceGrid->setContentsMargins(0, 0, 0, 0);
    m_newPassword = passwordEdit(m_choice, QStringLiteral("NewPassword"));
    m_confirmPassword = passwordEdit(m_choice, QStringLiteral("ConfirmPassword"));
    choiceGrid->addWidget(new QLabel(QStringLiteral("New password"), m_choice), 0, 0);
    choiceGrid->addWidget(m_newPassword, 0, 1);
    choiceGrid->addWidget(new QLabel(QStringLiteral("Confirm password"), m_choice), 1, 0);
    choiceGrid->addWidget(m_confirmPassword, 1, 1);
    // Hidden before the size is worked out below, so the window opens without room for these rows.
    m_choice->hide();
    outer->addWidget(m_choice);

    connect(m_userName, &QLineEdit::returnPressed, this, &TLoginDlg::CheckLogin);
    connect(m_password, &QLineEdit::returnPressed, this, &TLoginDlg::CheckLogin);
    connect(m_newPassword, &QLineEdit::returnPressed, this, &TLoginDlg::CheckNewPassword);
    connect(m_confirmPassword, &QLineEdit::returnPressed, this, &TLoginDlg::CheckNewPassword);

    // The whole login has a minute; typing does not restart the clock.
    Timer1.setInterval(60000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TLoginDlg::Timer1Timer);
    Timer1.start();

    resize(360, sizeHint().height());
    CentreFormOnControl(this, nullptr);
}

void TLoginDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Queued, so that the focus is set only after the window has finished handling the show event.
    QTimer::singleShot(0, this, &TLoginDlg::FocusUserName);
}

void TLoginDlg::FocusUserName()
{
    (m_choice->isVisible() ? m_newPassword : m_userName)->setFocus();
}

void TLoginDlg::Timer1Timer()
{
    done(QDialog::Rejected);
}

void TLoginDlg::CheckLogin()
{
    // The name and password edits stay on screen read-only during the choice, and Enter still
    // fires in them. Another attempt would drop the lock already taken and use up a try.
    if (m_choice->isVisible())
        return;
    applyResult(m_rules.CheckLogin(m_userName->text(), m_password->text()));
}

void TLoginDlg::CheckNewPassword()
{
    if (!m_choice->isVisible())
        return;
    applyResult(m_rules.SetNewPassword(m_newPassword->text(), m_confirmPassword->text()));
}

void TLoginDlg::applyResult(const TLoginResult& r)
{
    // The first ChoosePassword only switches the form. A later one, with the choice already
    // visible, means the new password was refused: it falls through to the message, and the window
    // stays open.
    if (r.Outcome == TLoginResult::ChoosePassword && !m_choice->isVisible()) {
        showPasswordChoice(true);
        return;
    }
    // The message comes before the window closes, so the user also reads why the last attempt was
    // refused.
    if (!r.Message.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, r.Message, mtError, {mbOK});
    }
    // Back to the first step after a failure of either step; the user name is kept for the next
    // try.
    if (r.Outcome == TLoginResult::Failed) {
        showPasswordChoice(false);
        m_password->clear();
    }
    if (r.ModalResult == mrOk)
        done(QDialog::Accepted);
    else if (r.ModalResult == mrCancel)
        done(QDialog::Rejected);
}

void TLoginDlg::showPasswordChoice(bool on)
{
    // Cleared in both directions, so no half-typed new password is left behind when the step
    // starts or is abandoned.
    m_newPassword->clear();
    m_confirmPassword->clear();
    m_choice->setVisible(on);
    m_userName->setReadOnly(on);
    m_password->setReadOnly(on);
    if (on) {
        m_notice->setText(MsgChoosePassword);
        // A fresh minute to choose the password.
        Timer1.start();
        m_newPassword->setFocus();
    }
    // The two extra rows have just come or gone, so the window takes the height of what is now
    // visible.
    adjustSize();
}

} // namespace hlm
