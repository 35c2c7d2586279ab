/*
 * Gathers a support request in a dialog, checks it and sends it as a plain-text mail. The
 * constructor fills the fields from settings handed in by the caller, and request() turns the
 * fields into a plain structure. On Submit the account name and version are added from the
 * database, and only then is the request checked, because the first check needs the account name.
 * A request that passes becomes a mail and goes out through the transport given to the form. The
 * checking and text functions use no widgets, so they work without the dialog.
 */
#include "SupportFrm.h"

#include "HWFiles.h"
#include "Clock.h"

#include "DbError.h"
#include "DialogRunner.h"
#include "HWMisc.h"
#include "MailLog.h"
#include "Sql.h"
#include "TDBWithSession.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace hlm {

TSupportSettings SupportSettingsFrom(const THLMSettings& settings, const QString& supportAddress)
{
    const TUserSession& user = settings.Session;
    const TBranchSettings& branch = settings.Branch;
    TSupportSettings s;
    s.ThisEmail = branch.ThisEmail;
    s.CompanyName = settings.AdminSettings.CompanyName;
    s.ThisBranch = branch.ThisBranch;
    s.UserFullName = user.UserFullName;
    s.SupportAddress = supportAddress;
    s.UserGUID = user.UserGUID;
    // The mail context takes nothing from the settings argument, so passing in other settings does
    // not change it.
    s.Mail = TMailSendContext::FromProgram();
    return s;
}

namespace {

constexpr int AccountLength = 20;

// Stores the position plus one as the item's data, which is the number sent in the mail: "Property
// Portals", third in its list, is sent as 3. New captions belong at the end, or the existing
// numbers change meaning.
void addItems(QComboBox* combo, const QStringList& captions)
{
    for (int i = 0; i < captions.size(); ++i)
        combo->addItem(captions.at(i), i + 1);
}

// Gives 0 when nothing is selected, a number addItems does not hand out, so 0 can stand for "none
// chosen".
int chosen(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

} // namespace

QString CheckSupportRequest(const TSupportRequest& r)
{
    // Tested first because the account name comes from the database: nothing the user types in the
    // dialog can put it right.
    if (r.UserName.isEmpty())
        return QStringLiteral("You must be setup on our system before you can use this mechanism to contact support!");
    if (!r.Email.contains(QLatin1Char('@')))
        return QStringLiteral("A return email address must be entered!");
    if (r.Contact.isEmpty())
        return QStringLiteral("Your name must be entered!");
    // A module is required for software 1 alone; with 2 to 5 the request may go with Module=0.
    if (r.Software == 1 && r.Module == 0)
        return QStringLiteral("The Hollowmere Module must be selected!");
    // Counts the characters as typed, spaces and line breaks included: nine are refused, ten pass.
    if (r.Description.size() < 10)
        return QStringLiteral("A relevant description must be entered!");
    return {};
}

// The choices go out as numbers, not captions. The description comes last because it may run over
// several lines, so all the text after "Description=" belongs to it.
QString SupportRequestText(const TSupportRequest& r)
{
    const QStringList lines{
        QStringLiteral("Username=") + r.UserName,
        QStringLiteral("Version=") + r.Version,
        QStringLiteral("Date/Time=") + r.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        QStringLiteral("Email=") + r.Email,
        QStringLiteral("Contact=") + r.Contact,
        QStringLiteral("Severity=") + QString::number(r.Severity),
        QStringLiteral("Software=") + QString::number(r.Software),
        QStringLiteral("Module=") + QString::number(r.Module),
        QStringLiteral("Property=") + r.Property,
        QStringLiteral("Description="),
        r.Description,
    };
    return lines.join(QLatin1Char('\n'));
}

MailMessage SupportMailMessage(const TSupportSettings& settings, const TSupportRequest& request)
{
    MailMessage m;
    m.from = {{}, request.Email.trimmed()};
    m.to = {{{}, settings.SupportAddress.trimmed()}};
    // Company "Acme" and branch "North" give the subject "Acme (North)". Both come from the
    // settings, not from the read-only fields in the dialog.
    m.subject = settings.CompanyName + QStringLiteral(" (") + settings.ThisBranch + QLatin1Char(')');
    m.plainBody = SupportRequestText(request);
    return m;
}

TSupportAccount ReadSupportAccount(QSqlDatabase& db)
{
    TSupportAccount a;
    a.Version = sql::scalar(db, QStringLiteral("SELECT Version FROM Admin WHERE Options = ?"), {QStringLiteral("OPTIONS")})
                    .toString()
                    .left(AccountLength);
    // An empty DomainName gives an empty user name, which CheckSupportRequest then refuses.
    a.UserName = sql::scalar(db, QStringLiteral("SELECT DomainName FROM SyncOptions LIMIT 1")).toString().left(AccountLength);
    return a;
}

QList<QPair<QString, QString>> SupportPropertyList(QSqlDatabase& db)
{
    QList<QPair<QString, QString>> out;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT AddressStringLower, HouseRef FROM Houses"
                                               " WHERE Archived = FALSE ORDER BY AddressStringLower"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// The transport is held by reference and must outlive the form. An empty now function is replaced
// by the server's clock.
TSupportForm::TSupportForm(QWidget* owner, TSupportSettings settings, MailTransport& transport,
                           std::function<QDateTime()> now)
    : QDialog(owner), m_settings(std::move(settings)), m_transport(transport), m_now(std::move(now))
{
    setWindowTitle(QStringLiteral("Technical Support"));
    setProperty("HelpContext", HelpContextId);
    if (!m_now)
        m_now = [] { return ServerNow(); };

    // The fields read m_settings because the settings parameter has already been moved from.
    edEmail = new QLineEdit(m_settings.ThisEmail, this);
    edCompany = new QLineEdit(m_settings.CompanyName, this);
    edCompany->setReadOnly(true);
    edBranch = new QLineEdit(m_settings.ThisBranch, this);
    edBranch->setReadOnly(true);
    edContact = new QLineEdit(m_settings.UserFullName, this);
    edSoftware = new QComboBox(this);
    addItems(edSoftware, {QStringLiteral("Hollowmere"), QStringLiteral("Synchronisation"),
                          QStringLiteral("Property Portals"), QStringLiteral("Website or Email"), QStringLiteral("Other")});
    edSeverity = new QComboBox(this);
    addItems(edSeverity, {QStringLiteral("Questions, enhancements or minor issues"),
                          QStringLiteral("Need urgent help but system still functioning"),
                          QStringLiteral("Can't use software/Website or Email down"),
                          QStringLiteral("Enhancement/Wish List")});
    edModule = new QComboBox(this);
    addItems(edModule, {QStringLiteral("Properties"), QStringLiteral("Applicants"), QStringLiteral("Reports"),
                        QStringLiteral("Uploads"), QStringLiteral("Other"), QStringLiteral("Portfolio"),
                        QStringLiteral("Carousel")});
    // A combo box selects its first item as soon as it is filled, so the selection is cleared
    // after addItems. Without this "Properties" would count as chosen and the module check could
    // not fail. Software and severity keep their first item, number 1.
    edModule->setCurrentIndex(-1);
    edProperty = new QComboBox(this);
    edProperty->setMaxVisibleItems(15);
    // The blank entry goes in first and so becomes the initial choice; its empty data means no
    // property.
    edProperty->addItem(QString(), QString());
    try {
        TDBWithSession s;
        for (const auto& [address, ref] : SupportPropertyList(s.db()))
            edProperty->addItem(address, ref);
    } catch (const DbError&) {
        // Without the list the request can still be sent; the property stays empty.
    }
    edDetail = new QPlainTextEdit(this);
    edDetail->setMinimumHeight(140);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("From"), edEmail);
    form->addRow(QStringLiteral("Company"), edCompany);
    form->addRow(QStringLiteral("Branch"), edBranch);
    form->addRow(QStringLiteral("Your Name"), edContact);
    form->addRow(QStringLiteral("Software"), edSoftware);
    form->addRow(QStringLiteral("Severity"), edSeverity);
    form->addRow(QStringLiteral("Module"), edModule);
    form->addRow(QStringLiteral("Property (if relevant)"), edProperty);
    form->addRow(QStringLiteral("Description"), edDetail);

    auto* buttons = new QDialogButtonBox(this);
    btnSend = buttons->addButton(QStringLiteral("Submit"), QDialogButtonBox::AcceptRole);
    btnHelp = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    btnSend->setDefault(true);
    // Submit is wired to btnSendClick alone and the button box's accepted signal is not connected,
    // so a press does not close the dialog by itself.
    connect(btnSend, &QPushButton::clicked, this, &TSupportForm::btnSendClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextId); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(560, 480);
}

TSupportRequest TSupportForm::request() const
{
    TSupportRequest r;
    r.When = m_now();
    r.Email = edEmail->text();
    r.Contact = edContact->text();
    r.Software = chosen(edSoftware);
    r.Severity = chosen(edSeverity);
    r.Module = chosen(edModule);
    r.Property = edProperty->currentData().toString();
    r.Description = edDetail->toPlainText();
    return r;
}

void TSupportForm::btnSendClick()
{
    TSupportRequest r = request();
    // The fields hold neither account nor version, so both are read anew on every Submit. This
    // session ends with the block, before the check and its message.
    try {
        TDBWithSession s;
        const TSupportAccount account = ReadSupportAccount(s.db());
        r.UserName = account.UserName;
        r.Version = account.Version;
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return;
    }
    const QString problem = CheckSupportRequest(r);
    if (!problem.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, problem, mtWarning, {mbOK});
        return;
    }
    QString failure;
    TDBWithSession session;
    if (SendSMTPMessage(session.db(), m_settings.Mail, m_settings.UserGUID, SupportMailMessage(m_settings, r), &failure,
                        m_transport)) {
        // Reached only after a successful send. The other ways out of this method return without
        // done(), so what the user typed is kept.
        done(Accepted);
        return;
    }
    ShowMessageDlg(this, QStringLiteral("The email to support failed - this may be because you have no internet connection!"),
                   mtError, {mbOK});
}

} // namespace hlm
