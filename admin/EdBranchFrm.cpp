/*
 * Builds the branch editing window: a grid over Branches, tabbed editors linked to its current
 * row, and a grid of Comm rows that follows the branch through its mnemonic. Each scroll reloads
 * the editors and decides which groups are enabled. On saving, aBranchSaveExecute checks the typed
 * texts, then the PostRow handler posts the row and adjusts the other branches in one transaction;
 * tblBranchBeforePost fills the coordinates on the way. The bars, grids and links refer to the two
 * tables, so they must be detached before the tables go.
 */
#include "EdBranchFrm.h"

#include "AddressFrm.h"
#include "AdminListBar.h"
#include "AdminListFrm.h"
#include "CredentialStore.h"
#include "DataModule.h"
#include "EdBranchRules.h"
#include "FieldLinks.h"
#include "Geocode.h"
#include "Guid.h"
#include "Grid.h"
#include "HWMisc.h"
#include "RefNumbers.h"
#include "Sql.h"
#include "Unit.h"

#include <QAction>
#include <QPair>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

QString text(TDataSet& ds, const char* field)
{
    return ds.FieldByName(QString::fromLatin1(field)).AsString();
}

// A line editor of a field; typed in upper case when asked.
QLineEdit* lineFor(TFieldLinks* links, QWidget* parent, const QString& field, int maxLength = 0, bool upper = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("ed") + field);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (upper)
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // Replaces the text only when upper case changes it. setText moves the cursor to the
            // end, so the position is put back; otherwise a letter typed in the middle would send
            // the next one to the end. setText does not emit textEdited, so the handler does not
            // call itself.
            if (t != t.toUpper()) {
                const int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            }
        });
    links->Link(e, field);
    return e;
}

// Builds a combo box of a field: each item shows a caption and carries the value to store as its
// item data. The items are in place before the field is linked.
QComboBox* comboFor(TFieldLinks* links, QWidget* parent, const QString& field,
                    const QList<QPair<QString, QVariant>>& items)
{
    auto* e = new QComboBox(parent);
    e->setObjectName(QStringLiteral("ed") + field);
    for (const auto& [caption, value] : items)
        e->addItem(caption, value);
    links->Link(e, field);
    return e;
}

} // namespace

TEdBranchForm::TEdBranchForm(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("EdBranchForm"));
    setWindowTitle(QStringLiteral("Branch Details"));
    QSqlDatabase& db = AdminDb();
    // Access rights of 1 or less make the window restricted: the mail username and password are
    // disabled, and the commission bands can be neither added, changed nor deleted.
    m_restricted = HWDataModule->Session.AdminAccessRights <= 1;

    m_branch = std::make_unique<TTable>(db, QStringLiteral("Branches"));
    m_branch->SetName(QStringLiteral("tblBranch"));
    m_branch->SetIndexFieldNames(QStringLiteral("BranchName"));
    m_branch->BeforePost = [this](TDataSet& ds) { tblBranchBeforePost(ds); };
    m_branch->Open();

    m_comm = std::make_unique<TTable>(db, QStringLiteral("Comm"));
    m_comm->SetName(QStringLiteral("tblComm"));
    m_comm->SetIndexFieldNames(QStringLiteral("PriceAbove"));
    // The bands shown are those whose BranchMnem equals the Mnem of the current branch; they hang
    // on the mnemonic, not on the GUID.
    m_comm->SetMasterSource(m_branch.get(), QStringLiteral("Mnem"), QStringLiteral("BranchMnem"));
    m_comm->Open();

    // Branches.
    barBranch = new TAdminListBar(this, QStringLiteral("barBranch"));
    gBranches = new TGrid(this);
    gBranches->setObjectName(QStringLiteral("gBranches"));
    TGridColumn mnem = TGridColumn::Field(QStringLiteral("Mnem"), QStringLiteral("Mnem"), QStringLiteral("Mnem"));
    mnem.Width = 60;
    TGridColumn name = TGridColumn::Field(QStringLiteral("BranchName"), QStringLiteral("BranchName"),
                                          QStringLiteral("Branch Name"));
    name.Width = 200;
    gBranches->SetColumns({mnem, name});
    gBranches->SetReadOnly(true);
    gBranches->SetDataSet(m_branch.get());
    barBranch->SetDataSet(m_branch.get());
    barBranch->KeepRowWhileEditing(gBranches);
    barBranch->OnNewRow = [this](TDataSet& ds) { tblBranchAfterInsert(ds); };
    barBranch->Validate = [this](TDataSet&) { return aBranchSaveExecute(); };
    barBranch->PostRow = [this](TDataSet& ds) {
        // The row, the one-this-branch rule and the reference counters go together.
        try {
            // A throw before commit destroys the unit first and only then enters the handler
            // below, so the refresh there reads the table outside the transaction. The exception
            // goes on to the caller.
            db::Unit unit(AdminDb());
            ds.Post();
            // Only a branch marked as this one touches the reference counters and the flags of the
            // other rows; for another branch the transaction holds the post alone.
            if (ds.FieldByName(QStringLiteral("ThisBranch")).AsBoolean()) {
                UpdateMaxRefs(unit, text(ds, "Mnem"));
                KeepOneThisBranch(unit.db(), text(ds, "GUID"));
            }
            unit.commit();
        } catch (...) {
            m_branch->Refresh();
            throw;
        }
        // Runs after the commit and outside the try block, so it reads the flags as they were
        // finally stored.
        afterBranchPosted();
    };

    // The branch's fields.
    links = new TFieldLinks(*m_branch, this);
    TFieldLinks* l = links;
    auto* basic = new QGroupBox(QStringLiteral("Basic Information"), this);
    auto* basicForm = new QFormLayout(basic);
    auto* thisBranch = new QCheckBox(QStringLiteral("This Branch"), basic);
    thisBranch->setObjectName(QStringLiteral("edThisBranch"));
    l->Link(thisBranch, QStringLiteral("ThisBranch"));
    basicForm->addRow(thisBranch);
    // lineFor gives the editor the window as parent, but adding it to the form layout moves it
    // into the group box. This is why disabling a group also disables its editors.
    basicForm->addRow(QStringLiteral("Mnemonic"), lineFor(l, this, QStringLiteral("Mnem"), 3, true));
    basicForm->addRow(QStringLiteral("Branch Name"), lineFor(l, this, QStringLiteral("BranchName"), 30));
    basicForm->addRow(QStringLiteral("Branch Reference"), lineFor(l, this, QStringLiteral("BranchReference"), 25));
    auto* address = new QPlainTextEdit(basic);
    address->setTabChangesFocus(true); // Tab moves on; an address holds no tabs
    address->setObjectName(QStringLiteral("edBranchAddress"));
    l->Link(address, QStringLiteral("BranchAddress"));
    // The address is not typed here; the button beside it opens the dialog that edits it.
    address->setReadOnly(true);
    address->setMaximumHeight(80);
    btnAddress = new QToolButton(this);
    btnAddress->setObjectName(QStringLiteral("btnAddress"));
    btnAddress->setText(QStringLiteral("..."));
    connect(btnAddress, &QToolButton::clicked, this, &TEdBranchForm::EditBranchAddress);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(address, 1);
    addressRow->addWidget(btnAddress, 0, Qt::AlignTop);
    basicForm->addRow(QStringLiteral("Address"), addressRow);
    basicForm->addRow(QStringLiteral("Branch Manager"), lineFor(l, this, QStringLiteral("BranchManager"), 25));
    basicForm->addRow(QStringLiteral("Local Authority"), lineFor(l, this, QStringLiteral("DefaultLocalAuthority"), 50));
    auto* sync = lineFor(l, basic, QStringLiteral("SyncID"));
    // The number is given by tblBranchAfterInsert and is only shown here.
    sync->setReadOnly(true);
    basicForm->addRow(QStringLiteral("Sync ID"), sync);

    auto* rates = new QGroupBox(QStringLiteral("Default Rates"), this);
    auto* ratesForm = new QFormLayout(rates);
    ratesForm->addRow(QStringLiteral("Sole Commission"), lineFor(l, this, QStringLiteral("SoleCommRate")));
    ratesForm->addRow(QStringLiteral("Dual Commission"), lineFor(l, this, QStringLiteral("DualCommRate")));
    ratesForm->addRow(QStringLiteral("VAT"), lineFor(l, this, QStringLiteral("VATRate")));
    auto* web = new QGroupBox(QStringLiteral("Web/Portals"), this);
    auto* webForm = new QFormLayout(web);
    // The choice is stored as a boolean: false for the summary details, true for the advert text.
    webForm->addRow(QStringLiteral("Field to Use"),
                    comboFor(l, this, QStringLiteral("UseAdvertisingText"),
                                    {{QStringLiteral("Summary Details"), false},
                                     {QStringLiteral("Advert & Portal Text"), true}}));
    auto* contact = new QGroupBox(QStringLiteral("Contact Info"), this);
    auto* contactForm = new QFormLayout(contact);
    contactForm->addRow(QStringLiteral("Telephone"), lineFor(l, this, QStringLiteral("BranchTel"), 15));
    contactForm->addRow(QStringLiteral("Fax"), lineFor(l, this, QStringLiteral("BranchFax"), 15));
    contactForm->addRow(QStringLiteral("Email"), lineFor(l, this, QStringLiteral("BranchEmail"), 50));
    contactForm->addRow(QStringLiteral("DX"), lineFor(l, this, QStringLiteral("BranchDX"), 25));
    auto* mail = new QGroupBox(QStringLiteral("Email Validation Logon Information"), this);
    auto* mailForm = new QFormLayout(mail);
    mailForm->addRow(QStringLiteral("Email Server"), lineFor(l, this, QStringLiteral("EmailServer"), 100));
    auto* port = new QSpinBox(mail);
    port->setObjectName(QStringLiteral("edSMTPPort"));
    port->setRange(1, 9999);
    l->Link(port, QStringLiteral("SMTPPort"));
    mailForm->addRow(QStringLiteral("SMTP Port"), port);
    mailForm->addRow(QStringLiteral("Authentication"),
                     comboFor(l, this, QStringLiteral("ValidatedEncryptionMethod"),
                                     {{QStringLiteral("None"), 0}, {QStringLiteral("Explicit"), 1},
                                      {QStringLiteral("Implicit"), 2}, {QStringLiteral("Required"), 3}}));
    auto* mailUser = lineFor(l, this, QStringLiteral("ValidatedEmailUsername"), 40);
    mailForm->addRow(QStringLiteral("Username"), mailUser);
    // The stored password is sealed; a typed one replaces it on save.
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edValidatedEmailPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(40);
    edPassword->setPlaceholderText(QStringLiteral("(unchanged)"));
    // This editor is not linked to a field, so typing in it must itself put a browsed row into
    // edit state; otherwise there would be no pending change to save. Clearing the editor from
    // code emits no textEdited and so starts no edit.
    connect(edPassword, &QLineEdit::textEdited, this, [this] {
        if (m_branch->State() == dsBrowse && !m_branch->IsEmpty())
            m_branch->Edit();
    });
    mailForm->addRow(QStringLiteral("Password"), edPassword);
    if (m_restricted) {
        mailUser->setEnabled(false);
        edPassword->setEnabled(false);
    }

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("Main"));
    auto* general = new QWidget(tabs);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(basic);
    generalLayout->addStretch(1);
    auto* communications = new QWidget(tabs);
    auto* commsLayout = new QVBoxLayout(communications);
    commsLayout->addWidget(contact);
    commsLayout->addWidget(mail);
    commsLayout->addStretch(1);
    auto* ratesPage = new QWidget(tabs);
    auto* ratesLayout = new QVBoxLayout(ratesPage);
    ratesLayout->addWidget(rates);
    ratesLayout->addWidget(web);

    // Commission bands.
    auto* bands = new QGroupBox(QStringLiteral("Variable Commission Rates"), ratesPage);
    auto* bandsLayout = new QVBoxLayout(bands);
    barComm = new TAdminListBar(bands, QStringLiteral("barComm"));
    gComm = new TGrid(bands);
    gComm->setObjectName(QStringLiteral("gComm"));
    TGridColumn price = TGridColumn::Field(QStringLiteral("PriceAbove"), QStringLiteral("PriceAbove"),
                                           QStringLiteral("Price Above"));
    price.DisplayFormat = QStringLiteral("£,0");
    price.Width = 120;
    TGridColumn commission = TGridColumn::Field(QStringLiteral("Commission"), QStringLiteral("Commission"),
                                                QStringLiteral("Commission"));
    // A null commission shows as an empty cell rather than as 0.000%; 1.5 shows as 1.500%.
    commission.OnGetText = [](const QVariant& v) {
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 3) + QLatin1Char('%');
    };
    commission.Width = 100;
    gComm->SetColumns({price, commission});
    gComm->SetSwallowInsertDelete(true);
    gComm->SetDataSet(m_comm.get());
    gComm->SetReadOnly(m_restricted);
    barComm->SetDataSet(m_comm.get(), gComm);
    // A band can be added only under a branch that exists and is not being inserted or edited,
    // since the band is tied to the branch's mnemonic. With 9 bands there is room for one more,
    // with 10 there is none.
    barComm->CanAdd = [this] {
        return !m_restricted && !m_branch->IsEmpty() && m_branch->State() == dsBrowse
            && m_comm->RecordCount() < MaxCommissionBands;
    };
    barComm->CanDelete = [this] { return !m_restricted; };
    barComm->Validate = [this](TDataSet& ds) {
        // An empty refusal means the band is accepted; any other text is shown and keeps the row
        // from being saved.
        const QString refusal = CheckCommissionBand(ds.FieldByName(QStringLiteral("PriceAbove")).AsVariant(),
                                                    ds.FieldByName(QStringLiteral("Commission")).AsVariant());
        if (refusal.isEmpty())
            return true;
        ShowMessageDlg(this, refusal, mtError, {mbOK});
        return false;
    };
    barComm->AfterChange = [] { HWDataModule->LoadCommissionRates(); };
    bandsLayout->addWidget(barComm);
    bandsLayout->addWidget(gComm, 1);
    ratesLayout->addWidget(bands, 1);
    tabs->addTab(general, QStringLiteral("General"));
    tabs->addTab(communications, QStringLiteral("Communications"));
    tabs->addTab(ratesPage, QStringLiteral("Rates"));
    // tblBranchAfterScroll enables or disables these groups together, so a new group box must be
    // added here to follow the same rule.
    groups = {basic, rates, web, contact, mail, bands};

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(barBranch);
    leftLayout->addWidget(gBranches, 1);
    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(tabs);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    resize(900, 600);

    // Set only now because the handler uses the links, the password editor, the groups and the
    // address button; set before Open, it could run while these are still null.
    m_branch->AfterScroll = [this](TDataSet&) { tblBranchAfterScroll(); };
    // This branch first.
    if (!m_branch->Locate(QStringLiteral("ThisBranch"), true) && !m_branch->IsEmpty())
        m_branch->First();
    // Called directly so that the editors and groups are also set for an empty table, where First
    // is skipped.
    tblBranchAfterScroll();
    barBranch->UpdateActions();
    barComm->UpdateActions();
}

// The child widgets are destroyed by the QWidget base class, after the members m_branch and
// m_comm. The links are therefore deleted, and the bars and grids detached from their datasets,
// while both tables still exist.
TEdBranchForm::~TEdBranchForm()
{
    delete links;
    barComm->SetDataSet(nullptr);
    barBranch->SetDataSet(nullptr);
    gComm->SetDataSet(nullptr);
    gBranches->SetDataSet(nullptr);
    // The bands go before m_branch, which is their master source.
    m_comm.reset();
}

QString TEdBranchForm::EditorText(const QString& field) const
{
    // A field whose editor is no line editor, such as the address or a combo box, gives an empty
    // string here.
    auto* edit = qobject_cast<QLineEdit*>(links->Editor(field));
    return edit ? edit->text() : QString();
}

bool TEdBranchForm::LocateBranch(const QString& guid)
{
    const bool found = m_branch->Locate(QStringLiteral("GUID"), guid);
    // The editors are reloaded whether or not the branch was found, so they match the row that is
    // current after the search.
    tblBranchAfterScroll();
    return found;
}

// Brings the window in line with the current row. It runs on each scroll, and is also called
// directly after an insert, a LocateBranch and the refresh that follows a saved branch.
void TEdBranchForm::tblBranchAfterScroll()
{
    links->Reload();
    // Drops a password typed for the row just left, so that it cannot be sealed into the record of
    // another branch.
    edPassword->clear();
    // A new row can always be edited. A stored one can when all branches share one database or
    // when it is this branch; if reading that fails, the groups are disabled.
    bool enabled = m_branch->State() == dsInsert;
    try {
        enabled = enabled || HWDataModule->Session.AllBranchesInOneDatabase
            || (!m_branch->IsEmpty() && m_branch->FieldByName(QStringLiteral("ThisBranch")).AsBoolean());
    } catch (const std::exception&) {
        enabled = false;
    }
    for (QGroupBox* g : std::as_const(groups))
        g->setEnabled(enabled);
    btnAddress->setEnabled(enabled);
    UpdateMnemReadOnly();
}

void TEdBranchForm::UpdateMnemReadOnly()
{
    auto* mnem = qobject_cast<QLineEdit*>(links->Editor(QStringLiteral("Mnem")));
    // A new row has no references yet and an empty table has no row, so neither needs a look at
    // the database.
    if (m_branch->IsEmpty() || m_branch->State() == dsInsert) {
        mnem->setReadOnly(false);
        return;
    }
    // References begin with the mnemonic: if ABC were renamed while ABC0012 exists, that reference
    // would no longer match its branch. The editor stays selectable but takes no typing.
    mnem->setReadOnly(MnemonicInUse(AdminDb(), text(*m_branch, "Mnem")));
}

void TEdBranchForm::tblBranchAfterInsert(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("GUID")).SetAsString(NewGuid());
    ds.FieldByName(QStringLiteral("SyncID")).SetAsInteger(NextSyncID(AdminDb()));
    // Called once both fields are filled, so that the read-only Sync ID editor shows the new
    // number and the groups open for the inserted row.
    tblBranchAfterScroll();
}

// Checks the row and prepares the fields that need conversion; the post itself happens in the
// PostRow handler. The first refusal found is the only one shown, and false means that the row
// must not be posted.
bool TEdBranchForm::aBranchSaveExecute()
{
    // The editors' texts are checked, not the fields: a text that is no number
    // never reaches its field, and must not be saved as the value before it.
    const QString mnem = EditorText(QStringLiteral("Mnem")).toUpper();
    const QString name = EditorText(QStringLiteral("BranchName"));
    QString refusal = CheckBranchRow(mnem, name);
    // Asked only for a new row, because a stored one would be counted as its own duplicate. It is
    // skipped once the row was refused, so the query sees a well-formed mnemonic.
    if (refusal.isEmpty() && m_branch->State() == dsInsert && BranchExists(AdminDb(), mnem, name))
        refusal = MsgBranchUnique;
    const QList<QPair<const char*, const char*>> rates = {
        {"SoleCommRate", "Sole Commission"}, {"DualCommRate", "Dual Commission"}, {"VATRate", "VAT"}};
    // Each rate is checked only while nothing has been refused, so the message names the first bad
    // one. A rate left blank passes.
    for (const auto& [field, caption] : rates)
        if (refusal.isEmpty())
            refusal = CheckPercentage(QString::fromLatin1(caption), EditorText(QString::fromLatin1(field)));
    if (!refusal.isEmpty()) {
        ShowMessageDlg(this, refusal, mtError, {mbOK});
        return false;
    }
    try {
        // Written only where the field differs from the upper-case text, for example when a stored
        // "abc" becomes "ABC".
        if (m_branch->FieldByName(QStringLiteral("Mnem")).AsString() != mnem)
            m_branch->FieldByName(QStringLiteral("Mnem")).SetAsString(mnem);
        // An empty editor keeps the stored password. A typed one is sealed with the key file of
        // the data folder before it reaches the field, so the plain text is never put into the
        // record.
        if (!edPassword->text().isEmpty())
            m_branch->FieldByName(QStringLiteral("ValidatedEmailPassword"))
                .SetAsString(ProtectCredential(edPassword->text(), InstallationKeyFile(HWDataModule->DataFolder)));
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        // A failed sealing refuses the save; otherwise the branch would be posted with the old
        // password while the user believes it was replaced.
        return false;
    }
    return true;
}

// Looks up the coordinates as part of the post, hence while the transaction of the PostRow handler
// is still open. It compares the postcode before the edit with the present one, so saving a change
// of, say, the telephone number does not repeat a lookup that already succeeded.
void TEdBranchForm::tblBranchBeforePost(TDataSet& ds)
{
    TField& postcode = ds.FieldByName(QStringLiteral("Address_PostCode"));
    TField& lat = ds.FieldByName(QStringLiteral("Latitude"));
    TField& lng = ds.FieldByName(QStringLiteral("Longtitude"));
    if (!BranchNeedsGeocode(postcode.OldValue().toString(), postcode.AsString(), lat.AsFloat(), lng.AsFloat()))
        return;
    // Without a postcode there is nothing to look up, even when the coordinates are still 0.
    if (postcode.AsString().trimmed().isEmpty())
        return;
    QString latitude, longitude;
    PostcodeLocator()(postcode.AsString(), text(ds, "Address_Country"), latitude, longitude);
    // The locator's answer is text; "0" or an empty string in either coordinate counts as not
    // found. The fields then keep their values and the post goes on. Both are set together, never
    // one alone.
    if (latitude != QLatin1String("0") && longitude != QLatin1String("0") && !latitude.isEmpty()
        && !longitude.isEmpty()) {
        lat.SetAsFloat(latitude.toDouble());
        lng.SetAsFloat(longitude.toDouble());
    }
}

void TEdBranchForm::afterBranchPosted()
{
    // Without the flag KeepOneThisBranch did not run, so no other row has changed and the grid
    // needs no refresh.
    if (!m_branch->FieldByName(QStringLiteral("ThisBranch")).AsBoolean())
        return;
    // Other rows lost the flag in the database; show them as they are now.
    const QString guid = text(*m_branch, "GUID");
    m_branch->Refresh();
    // Goes back to the saved branch by the GUID read before the refresh, whichever row the refresh
    // leaves current.
    m_branch->Locate(QStringLiteral("GUID"), guid);
    tblBranchAfterScroll();
}

void TEdBranchForm::EditBranchAddress()
{
    if (m_branch->IsEmpty())
        return;
    // The dialog works on the fields of the row, so a browsed row is put into edit state first;
    // one already being inserted or edited stays as it is.
    if (m_branch->State() == dsBrowse)
        m_branch->Edit();
    EditAddressDlg(this, *m_branch, QStringLiteral("BranchAddress"));
    // The address was changed in the record and not through its editor, so the editors must be
    // read again.
    links->Reload();
}

} // namespace hlm
