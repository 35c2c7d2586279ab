// The branch-exchange page: the exchange account, its test, the accept list of
// the other branches, a re-synchronisation and the agency's own portal identity.
#include "PreferencesFrm.h"

#include "AdminListBar.h"
#include "AdminListFrm.h"
#include "BranchUpload.h"
#include "CredentialStore.h"
#include "DataModule.h"
#include "FieldLinks.h"
#include "FtpClient.h"
#include "Grid.h"
#include "HWMisc.h"
#include "InstallSettings.h"
#include "OptionsRules.h"
#include "SettingsPages.h"
#include "SqlDataset.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The bool travels in the item data beside its caption, so a caption can change without touching
// the value. Being added first, No is the current item until another is set.
QComboBox* yesNoCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->addItem(QStringLiteral("No"), false);
    combo->addItem(QStringLiteral("Yes"), true);
    return combo;
}

} // namespace

// Builds the page group by group and binds the editors as they are made. Two datasets are edited
// here: the account goes through m_syncLinks to SyncOptions, the portal identity through
// m_adminLinks to Admin, so each part is checked by its own table's BeforePost handler.
void TPreferencesForm::buildSyncPage()
{
    // The page must already be in m_pages and have a QVBoxLayout, so buildPages calls this after
    // its loop. The groups stand in the order they are added to that layout.
    QWidget* page = Page(QStringLiteral("System Synchronisation"));
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());

    auto* account = new QGroupBox(QStringLiteral("FTP Authorisation"), page);
    auto* form = new QFormLayout(account);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto* user = new QLineEdit(account);
    user->setObjectName(QStringLiteral("DomainName"));
    user->setMaxLength(20);
    user->setMinimumWidth(200);
    m_syncLinks->Link(user, QStringLiteral("DomainName"));
    form->addRow(QStringLiteral("Username"), user);
    auto* passwordRow = new QWidget(account);
    auto* row = new QHBoxLayout(passwordRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto* password = new QLineEdit(passwordRow);
    password->setObjectName(QStringLiteral("Password"));
    password->setMaxLength(20);
    password->setMinimumWidth(200);
    // The field holds protected text, made with the key file in DataFolder. btnTestClick opens it
    // with the same key file, so a change of file or scheme has to be made in both places, or a
    // stored password can no longer be read.
    m_syncLinks->LinkCredential(password, QStringLiteral("Password"), [](const QString& plain) {
        return ProtectCredential(plain, InstallationKeyFile(HWDataModule->DataFolder));
    });
    // Shows what has been typed; the stored password is never put back into the editor.
    auto* reveal = new QPushButton(QStringLiteral("Show"), passwordRow);
    reveal->setObjectName(QStringLiteral("btnReveal"));
    reveal->setCheckable(true);
    connect(reveal, &QPushButton::toggled, password, [password](bool on) {
        password->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    row->addWidget(password);
    row->addWidget(reveal);
    form->addRow(QStringLiteral("Password"), passwordRow);
    QComboBox* upload = yesNoCombo(account);
    upload->setObjectName(QStringLiteral("DoUpload"));
    m_syncLinks->Link(upload, QStringLiteral("DoUpload"));
    form->addRow(QStringLiteral("Upload"), upload);
    layout->addWidget(account);

    auto* portal = new QGroupBox(QStringLiteral("Web/Portal"), page);
    auto* portalForm = new QFormLayout(portal);
    portalForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto* id = new QLineEdit(portal);
    id->setObjectName(QStringLiteral("HomeCUID"));
    id->setMaxLength(10);
    // The validator matches the whole text: 0123 passes, 12a is refused, and an empty ID is
    // allowed because * also accepts no digits.
    id->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), id));
    m_adminLinks->Link(id, QStringLiteral("HomeCUID"));
    portalForm->addRow(QStringLiteral("ID"), id);
    auto* name = new QLineEdit(portal);
    name->setObjectName(QStringLiteral("HomeCUName"));
    name->setMaxLength(100);
    name->setMinimumWidth(300);
    m_adminLinks->Link(name, QStringLiteral("HomeCUName"));
    portalForm->addRow(QStringLiteral("Name"), name);
    layout->addWidget(portal);

    auto* test = new QGroupBox(QStringLiteral("Connection"), page);
    auto* testLayout = new QVBoxLayout(test);
    auto* btnTest = new QPushButton(QStringLiteral("Test FTP"), test);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    buttons.insert(btnTest->text(), btnTest);
    connect(btnTest, &QPushButton::clicked, this, &TPreferencesForm::btnTestClick);
    memoTest = new QPlainTextEdit(test);
    memoTest->setObjectName(QStringLiteral("memoTest"));
    memoTest->setReadOnly(true);
    memoTest->setFixedHeight(90);
    testLayout->addWidget(btnTest, 0, Qt::AlignLeft);
    testLayout->addWidget(memoTest);
    layout->addWidget(test);

    auto* accept = new QGroupBox(QStringLiteral("Accept Properties from Branches"), page);
    auto* acceptLayout = new QVBoxLayout(accept);
    gSync = new TGrid(accept);
    gSync->setObjectName(QStringLiteral("gSync"));
    gSync->setMinimumHeight(120);
    TGridColumn branch = TGridColumn::Field(QStringLiteral("BranchName"), QStringLiteral("BranchName"),
                                            QStringLiteral("Branch"));
    branch.ReadOnly = true;
    branch.Width = 260;
    TGridColumn receive = TGridColumn::Field(QStringLiteral("ReceiveProps"), QStringLiteral("ReceiveProps"),
                                             QStringLiteral("Accept"));
    // The grid shows No and Yes, but the values behind them are false and true. With the branch
    // name read-only, this is the column left to edit.
    receive.Values = [] {
        return QList<TGridValueItem>{{QStringLiteral("No"), false, {}}, {QStringLiteral("Yes"), true, {}}};
    };
    gSync->SetColumns({branch, receive});
    // The rows are records of Branches itself, so deleting one here would remove the branch's
    // record. Inserting and deleting are shut off in the grid, and below in the bar as well, by
    // hiding its actions and by answering false from CanAdd and CanDelete.
    gSync->SetSwallowInsertDelete(true);
    // m_qSync is still closed at this point; pageChanged opens it when the page comes up, and the
    // grid fills then.
    gSync->SetDataSet(m_qSync.get());
    barSync = new TAdminListBar(accept, QStringLiteral("barSync"));
    barSync->aAdd->setVisible(false);
    barSync->aDelete->setVisible(false);
    barSync->CanAdd = [] { return false; };
    barSync->CanDelete = [] { return false; };
    barSync->SetDataSet(m_qSync.get(), gSync);
    acceptLayout->addWidget(gSync);
    acceptLayout->addWidget(barSync);
    layout->addWidget(accept);

    auto* resync = new QGroupBox(QStringLiteral("Re-Synchronise (only when instructed by Technical Support)"), page);
    auto* resyncRow = new QHBoxLayout(resync);
    cbResync = new QComboBox(resync);
    cbResync->setObjectName(QStringLiteral("cbResync"));
    cbResync->addItems({QStringLiteral("Clients"), QStringLiteral("Users")});
    // addItems makes the first entry current, so the index is put back to -1; otherwise Clients
    // would stand there as a choice nobody made. This happens before the connection below, so
    // btnResync has to be disabled by hand.
    cbResync->setCurrentIndex(-1);
    cbResync->setMinimumWidth(140);
    btnResync = new QPushButton(QStringLiteral("Re-Sync"), resync);
    btnResync->setObjectName(QStringLiteral("btnResync"));
    buttons.insert(btnResync->text(), btnResync);
    btnResync->setEnabled(false);
    connect(cbResync, &QComboBox::currentIndexChanged, btnResync, [this](int i) { btnResync->setEnabled(i >= 0); });
    connect(btnResync, &QPushButton::clicked, this, &TPreferencesForm::aResyncExecute);
    resyncRow->addWidget(cbResync);
    resyncRow->addWidget(btnResync);
    resyncRow->addStretch();
    layout->addWidget(resync);
    layout->addStretch();
}

// Tests the stored account, not the text in the editors: a pending edit is posted first, and a
// refused post ends the test with the memo empty.
void TPreferencesForm::btnTestClick()
{
    memoTest->clear();
    // Lets the emptied memo be painted before the session begins. User input is held back, or a
    // second click could start this method again inside itself.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (m_syncOptions->State() == dsEdit && !HWDataModule->OptimisticPost(*m_syncOptions))
        return;
    // The account as stored: the password is opened only for the session and
    // never shown; the lines of the memo are the session's own messages.
    TUploadAccount account;
    account.server = m_syncOptions->FieldByName(QStringLiteral("TCPIPAddress")).AsString();
    account.user = m_syncOptions->FieldByName(QStringLiteral("DomainName")).AsString();
    account.password = UnprotectCredential(m_syncOptions->FieldByName(QStringLiteral("Password")).AsString(),
                                           InstallationKeyFile(HWDataModule->DataFolder));
    const InstallSettings install(HWDataModule->DataFolder);
    // Server, user and password come from the SyncOptions row; only the TLS mode and the CA file
    // are taken from the installation's settings.
    const TUploadAccount fromInstall = UploadAccountFrom(HWDataModule->Settings, install);
    account.explicitTls = fromInstall.explicitTls;
    account.caFile = fromInstall.caFile;
    std::unique_ptr<FileTransfer> ftp;
    // MakeFileTransfer, when set, supplies the transfer in place of FtpClient. The status callback
    // is then not attached, and the memo shows just the lines from TestFtpListing.
    if (MakeFileTransfer) {
        ftp = MakeFileTransfer();
    } else {
        auto client = std::make_unique<FtpClient>(FtpSettingsFor(account));
        client->onStatus = [this](const QString& status) { memoTest->appendPlainText(status); };
        ftp = std::move(client);
    }
    TWaitCursor wait;
    for (const QString& line : TestFtpListing(*ftp))
        memoTest->appendPlainText(line);
}

void TPreferencesForm::aResyncExecute()
{
    const QString which = cbResync->currentText();
    if (which.isEmpty())
        return;
    int count = 0;
    {
        // The inner block ends the wait cursor before the message box opens.
        TWaitCursor wait;
        count = ResyncRecords(HWDataModule->dbHollowmere(), which, HWDataModule->Branch.ThisBranchRef);
    }
    // Clearing the choice also disables btnResync, through the connection made in buildSyncPage,
    // so another run needs a new choice.
    cbResync->setCurrentIndex(-1);
    cbResync->setMinimumWidth(140);
    ShowMessageDlg(this, MsgResynced(which, count), mtConfirmation, {mbOK});
}

// Runs inside the post, while OldValue still gives the stored user name, so NodeNameToWrite can
// compare old and new. An empty result means there is nothing to write, and without
// WriteNodeNameHook the step is skipped.
void TPreferencesForm::tblSyncOptionsBeforePost(TDataSet& ds)
{
    // The node name follows the exchange user name; a store that cannot be
    // written leaves it as it was.
    TField& domain = ds.FieldByName(QStringLiteral("DomainName"));
    const QString node =
        NodeNameToWrite(domain.OldValue().toString(), domain.AsString(), HWDataModule->Branch.ThisBranchRef);
    if (!node.isEmpty() && WriteNodeNameHook)
        WriteNodeNameHook(node);
}

// A post that leaves HomeCUID unchanged returns at once. For a changed ID that is taken, Abort
// stops the post before UpdateHomePortal runs; FormCloseQuery catches the resulting EAbort and
// keeps the window open.
void TPreferencesForm::tblAdminBeforePost(TDataSet& ds)
{
    const QString id = ds.FieldByName(QStringLiteral("HomeCUID")).AsString();
    if (id == ds.FieldByName(QStringLiteral("HomeCUID")).OldValue().toString())
        return;
    // An ID another portal has is refused before anything is written.
    const QString taken = PortalWithId(HWDataModule->dbHollowmere(), OrigHomeCUID, id);
    if (!taken.isEmpty()) {
        ShowMessageDlg(this, MsgPortalIdTaken(id, taken), mtError, {mbOK});
        Abort();
    }
    UpdateHomePortal(HWDataModule->dbHollowmere(), OrigHomeCUID, id,
                     ds.FieldByName(QStringLiteral("HomeCUName")).AsString());
}

} // namespace hlm
