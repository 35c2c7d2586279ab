/*
 * Edits one client in a modal dialog. The constructor opens the client's row, or appends a new
 * one, in a TClientRecord and ties the editors to it through TClientFormBinder. A user's change
 * goes from editor to field, putting the client into edit first, and updateActions then enables
 * the buttons; loading runs the other way. SaveAndExit posts the contact and evidence rows,
 * validates, saves and accepts, while leaving otherwise passes through reject, which may ask
 * first. RunClientForm runs the dialog and hands its results to the caller. HWDataModule must be
 * set beforehand.
 */
#include "contacts/ClientFrm.h"

#include "letters/api/LetterWindows.h"
#include "reports/api/ReportWindows.h"
#include "shell/record/AddressFrm.h"
#include "shell/clients/ClientLookup.h"
#include "contacts/ClientLookupFrm.h"
#include "shell/data/ClientNames.h"
#include "shell/clients/ClientRules.h"
#include "shell/clients/ContactEntries.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "shell/data/HWFiles.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/clients/Professionals.h"
#include "contacts/ProfessionalsFrm.h"
#include "shell/data/RefNumbers.h"
#include "shell/main/SetBranchMnemFrm.h"
#include "platform/db/Sql.h"
#include "shell/main/HLMGenericFrm.h"
#include "shell/data/ColumnWidths.h"
#include "platform/widgets/FileChooser.h"
#include "TableNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

namespace C = tbl::Clients;

// Stands for NULL in the date editors, because a QDateEdit always holds some date. A client really
// dated 1 January 1900 would therefore be stored as having no date.
const QDate NoDate(1900, 1, 1);

// An editor of a client's text column: it holds what the column holds.
QLineEdit* lineEdit(QWidget* parent, const tbl::Name& column)
{
    auto* e = new QLineEdit(parent);
    LimitToColumn(e, C::table.name(), column.name());
    return e;
}

// Shows the description and keeps the value as item data, which the binder compares with the field
// and writes back. The list is cleared first, so a second filling adds no duplicates but does lose
// the selection.
void fillFromPickList(QComboBox* combo, const TPickList& list)
{
    combo->clear();
    for (const TPickItem& item : list.Items())
        combo->addItem(item.Description, item.Value);
}

} // namespace

// Keeps the editors of the client row and its fields in step: loads every editor
// from the row and writes an editor's change into the row, putting the client into
// edit first.
class TClientFormBinder {
public:
    // Keeps a reference, so the record must outlive the binder. The connections made below capture
    // the binder itself, which in turn has to live as long as the editors can report a change.
    explicit TClientFormBinder(TClientRecord& record) : m_record(record) {}

    enum class Case { AsTyped, Capitalise, Upper };
    // Binds a line editor. The handler listens to textEdited, which Qt sends for the user's typing
    // but not for setText, so neither a load nor the corrected text set below comes back as
    // another change.
    void line(QLineEdit* e, const tbl::Name& column, Case letters = Case::AsTyped)
    {
        m_loaders << [this, e, column] { e->setText(field(column).AsString()); };
        QObject::connect(e, &QLineEdit::textEdited, e, [this, e, column, letters](const QString& text) {
            QString value = text;
            // The character just typed stands left of the cursor: after typing the s of "van s"
            // the cursor is at 5 and the index passed is 4.
            if (letters == Case::Capitalise)
                value = UpperAfterSpace(text, e->cursorPosition() - 1);
            else if (letters == Case::Upper)
                value = text.toUpper();
            if (value != text) {
                // setText moves the cursor to the end, so without this a correction in the middle
                // of a name would throw the user out of place.
                const int cursor = e->cursorPosition();
                e->setText(value);
                e->setCursorPosition(cursor);
            }
            write(column, value);
        });
    }
    // Binds a combo box. An editable one stores the text shown, a fixed one stores the data of the
    // chosen item, so the items of a fixed one must carry the column's values as their data.
    void combo(QComboBox* c, const tbl::Name& column)
    {
        m_loaders << [this, c, column] {
            const TField& f = field(column);
            // A NULL field or a value missing from the list selects nothing. An editable box then
            // shows the field's own text, which is the usual path for titles, as their items carry
            // no data.
            c->setCurrentIndex(f.IsNull() ? -1 : c->findData(f.AsVariant()));
            if (c->isEditable() && c->currentIndex() < 0)
                c->setEditText(f.AsString());
        };
        if (c->isEditable()) {
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this, c, column](const QString& text) {
                const int at = c->lineEdit()->cursorPosition() - 1;
                const QString value = UpperAfterSpace(text, at);
                if (value != text) {
                    const int cursor = c->lineEdit()->cursorPosition();
                    c->setEditText(value);
                    c->lineEdit()->setCursorPosition(cursor);
                }
                write(column, value);
            });
            // activated is sent only when the user chooses an item, not when the loader sets the
            // index. Choosing from the list bypasses textEdited, so it needs this second
            // connection.
            QObject::connect(c, &QComboBox::activated, c, [this, c, column] { write(column, c->currentText()); });
        } else {
            QObject::connect(c, &QComboBox::activated, c, [this, c, column] { write(column, c->currentData()); });
        }
    }
    // Binds a check box. NULL appears as the middle state only on a three-state box; on a
    // two-state box it looks the same as No until the user clicks.
    void check(QCheckBox* b, const tbl::Name& column)
    {
        m_loaders << [this, b, column] {
            const TField& f = field(column);
            b->setCheckState(f.IsNull() && b->isTristate() ? Qt::PartiallyChecked
                                                           : (f.AsBoolean() ? Qt::Checked : Qt::Unchecked));
        };
        QObject::connect(b, &QCheckBox::clicked, b, [this, b, column] {
            // A three-state box goes from "not answered" to yes and no only.
            if (b->checkState() == Qt::PartiallyChecked)
                b->setCheckState(Qt::Checked);
            // By now the box is either checked or unchecked. Qt steps a three-state box from
            // unchecked to the middle state, which was turned into checked above, so once answered
            // the field does not go back to NULL from here.
            write(column, b->checkState() == Qt::Checked);
        });
    }
    // Binds a date editor, with NoDate as both the lowest date and the sign for NULL.
    void date(QDateEdit* d, const tbl::Name& column)
    {
        d->setMinimumDate(NoDate);
        // Qt shows this text in place of the minimum date. It has to be a blank, because an empty
        // text switches the feature off and 01/01/1900 would appear.
        d->setSpecialValueText(QStringLiteral(" "));
        m_loaders << [this, d, column] {
            const TField& f = field(column);
            d->setDate(f.IsNull() ? NoDate : f.AsDate());
        };
        // This signal also follows a setDate by the loader; the loading test in write keeps that
        // from putting the client into edit.
        QObject::connect(d, &QDateEdit::userDateChanged, d, [this, column](const QDate& value) {
            write(column, value == NoDate ? QVariant() : QVariant(value));
        });
    }
    // Binds a memo. textChanged is also sent for setPlainText, hence the loading test. A read-only
    // memo is shown but never written from here: the address reaches the row through EditAddress
    // instead.
    void memo(QPlainTextEdit* m, const tbl::Name& column)
    {
        m_loaders << [this, m, column] { m->setPlainText(field(column).AsString()); };
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [this, m, column] {
            if (!m_loading && !m->isReadOnly())
                write(column, m->toPlainText());
        });
    }
    // Brings every bound editor in line with the current row. Call it after anything that changes
    // the row or the contents of a picker behind the editors' backs.
    void load()
    {
        m_loading = true;
        for (const auto& l : m_loaders)
            l();
        m_loading = false;
    }
    // Called after each stored change; it may be left empty.
    std::function<void()> changed;

private:
    // Looked up by name at every use and not kept, so the bindings still hold after the record has
    // moved to another client.
    TField& field(const tbl::Name& column) { return m_record.qClient().FieldByName(column.name()); }
    // The one way from an editor into the row. The client is put into edit before the value is
    // set, and listeners are told last, so they see the new value and state.
    void write(const tbl::Name& column, const QVariant& value)
    {
        if (m_loading)
            return;
        m_record.EnsureEditing();
        field(column).SetValue(value);
        if (changed)
            changed();
    }
    TClientRecord& m_record;
    QList<std::function<void()>> m_loaders;
    bool m_loading = false;
};

// --- construction ---------------------------------------------------------------------------

TClientForm::TClientForm(const TClientRequest& request)
    : QDialog(request.owner)
    , ClientGUID(request.clientGUID)
    , OwningForm(request.owningForm)
    , Category(request.category)
    , CompToUpdate(request.addressView)
    , CreateRecord(request.createProfessionalLink)
    , AdditionalAppOrVendor(request.additional)
    , ShowSurnameDropDown(request.surnameLookup)
{
    const QString& cGUID = request.clientGUID;
    const int cat = request.category;
    setObjectName(QStringLiteral("ClientForm"));
    // settingsFor reads CreateRecord and, through ownerKind, OwningForm, so both are set in the
    // initialiser list before this point.
    m_record = std::make_unique<TClientRecord>(HWDataModule->dbHollowmere(), settingsFor(cat));
    m_binder = std::make_unique<TClientFormBinder>(*m_record);
    m_binder->changed = [this] { updateActions(); };
    // Comes before the client is opened: the tabs attach their handlers to the contact and
    // evidence data sets, and AfterOpen can only be heard if it is set first.
    buildWindow();
    setWindowTitle(ClientCategoryCaption(cat));

    if (!cGUID.isEmpty()) {
        m_record->OpenExisting(cGUID);
        setWindowTitle(m_record->Text(C::NameAndAddressString.name()));
    } else {
        // Remembers how the window was opened and is not reset when the user switches to an
        // existing client. m_record->Inserting() tells the present state instead; the two can
        // differ after UseExisting.
        Inserting = true;
        QString mnem = HWDataModule->Branch.ThisBranchRef;
        // The branch letters for the new reference come from the current branch, except that a
        // floating session entering an ordinary client is asked which branch to use.
        if (cat == ccClient && HWDataModule->Session.IsFloating)
            mnem = AskRoamingBranch(this, HWDataModule->PickList(QStringLiteral("BranchMnemCombo")));
        NewClientRef = GetNextRefNo(mnem, QStringLiteral("C"));
        ClientGUID = m_record->OpenNew(NewClientRef);
        // A range test, so it relies on the numeric order of the category constants from estate
        // agent to accountant.
        if (cat >= ccEstateAgent && cat <= ccAccountant)
            aClone->setText(QStringLiteral("Clone ") + ClientCategoryCaption(cat));
    }
    loadFromRecord();
    loadDocuments();
    // A client that misses what a save asks for opens in edit, so that closing asks
    // to save and saving shows what is missing.
    if (!Inserting && !m_record->Editing() && m_record->NeedsCompleting()) {
        m_record->EnsureEditing();
        m_mustComplete = true;
    }
    updateActions();
    // Taken once the row is loaded and a new client has its initial values, so those values do not
    // count as the user's changes. A new client closed untouched is thus dropped without a
    // question.
    m_opened = snapshot();
    if (!request.banner.isEmpty())
        lblBanner->setText(request.banner);
    if (!request.caption.isEmpty())
        setWindowTitle(request.caption);
    if (request.startEditing)
        m_record->EnsureEditing();
}

// Collects what changedSinceOpened compares: the value of each field of the client, and for
// contacts and evidence the number of rows, the editing state and the modified flag. An entry just
// begun therefore counts as a change even before it is posted.
QVariantList TClientForm::snapshot()
{
    QVariantList values;
    TDataSet& c = m_record->qClient();
    for (int i = 0; i < c.FieldCount(); ++i)
        values << c.Fields(i).AsVariant();
    for (TDataSet* detail : {static_cast<TDataSet*>(&m_record->qTelephones()), static_cast<TDataSet*>(&m_record->qIDs())})
        values << detail->RecordCount() << int(detail->State()) << detail->Modified();
    return values;
}

bool TClientForm::changedSinceOpened()
{
    // A client opened with required details missing counts as changed although its values are the
    // same, so that closing still leads to the question.
    return m_mustComplete || snapshot() != m_opened;
}

TClientForm::~TClientForm() = default;

TClientRecordSettings TClientForm::settingsFor(int cat) const
{
    const TAdminSettings& admin = HWDataModule->AdminSettings;
    TClientRecordSettings s;
    s.Category = cat;
    s.CreateRecord = CreateRecord;
    s.FromChain = ownerKind() == TClientOwnerKind::Chain;
    // Consent is asked for when the setting says so, and also when either of the two e-mail
    // addresses is filled in. With the setting off and just FSReferredEmail given, it is still
    // required.
    s.GdprRequired = admin.ValidateDPAReqd || !admin.FSReferredEmail.isEmpty() || !admin.FSNonReferredEmail.isEmpty();
    s.ForceSource = admin.ForceSource;
    s.ValidatePrefTime = admin.ValidatePrefTime;
    s.ReviewFreq = admin.ProspectReviewFreq;
    s.Stamp.LoginGUID = HWDataModule->Session.LoginGUID;
    s.Stamp.ServerDate = HWDataModule->ServerDate();
    return s;
}

TClientOwnerKind TClientForm::ownerKind() const
{
    // The cast gives null for a null opener and for a window that is not a TClientFormOwner; both
    // count as Other.
    const auto* owner = dynamic_cast<const TClientFormOwner*>(OwningForm.data());
    return owner ? owner->ClientOwnerKind() : TClientOwnerKind::Other;
}

void TClientForm::buildWindow()
{
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Makes one toolbar button wired to a member function. In the captions "&&" stands for a
    // visible ampersand, since a single one would mark a shortcut letter.
    const auto action = [this, bar](const QString& caption, const QString& icon, void (TClientForm::*slot)()) {
        QAction* a = bar->addAction(QIcon::fromTheme(icon), caption);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    aSaveExit = action(QStringLiteral("Save && Exit"), QStringLiteral("document-save"), &TClientForm::SaveAndExit);
    aCancelExit = action(QStringLiteral("Cancel && Exit"), QStringLiteral("process-stop"), &TClientForm::CancelAndExit);
    aClone = action(QStringLiteral("Clone Client"), QStringLiteral("edit-copy"), &TClientForm::CloneClient);
    aUseExisting = action(QStringLiteral("Use Existing"), QStringLiteral("system-search"), &TClientForm::UseExisting);
    aPrintIDs = bar->addAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Print ID's"));
    connect(aPrintIDs, &QAction::triggered, this, [this] {
        // The registry may give no window, hence the test. Nothing here keeps the returned one, so
        // it is handed to deleteLater and goes once the event loop is reached.
        if (QWidget* w =
                ModuleRegistry::instance().open(TClientIDReportRequest{.owner = this, .clientGUID = ClientGUID}))
            w->deleteLater();
    });
    bar->addSeparator();
    aNewLetter = bar->addAction(QIcon::fromTheme(QStringLiteral("mail-message-new")), QStringLiteral("New"));
    // The letters and reports subsystems switch these two on as they add their windows.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TClientForm::updateActions);
    connect(aNewLetter, &QAction::triggered, this,
            [this] {
                // The GUID is read at the click, not when the button is made, so the letter goes
                // to the client shown at that moment, also after a switch to another one.
                OpenModal(this, TNewLetterRequest{.owner = this,
                                                  .callingForm = TCallingForm::cfClientForm,
                                                  .recipients = {ClientGUID},
                                                  .recipientsCaption = QStringLiteral("client")});
            });
    bar->addSeparator();
    lblBanner = new QLabel(bar);
    lblBanner->setObjectName(QStringLiteral("lblBanner"));
    lblBanner->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; padding: 0 12px; }"));
    lblBanner->setMinimumWidth(420);
    lblBanner->setWordWrap(true);
    bar->addWidget(lblBanner);

    tabs = new QTabWidget(this);
    tabs->addTab(buildGeneralTab(), QStringLiteral("General"));
    tabs->addTab(buildIdentificationTab(), QStringLiteral("Identification"));
    tabs->addTab(buildDocumentsTab(), QStringLiteral("Documents"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(tabs, 1);
    resize(960, 700);
}

// Builds the tab that holds most of the client's columns. Making an editor, binding it and loading
// it are separate steps: the bindings are registered here, and the values arrive only when
// loadFromRecord runs after the client is opened.
QWidget* TClientForm::buildGeneralTab()
{
    auto* page = new QWidget(this);
    auto* names = new QGroupBox(QStringLiteral("Name && Address"), page);
    auto* form = new QFormLayout(names);
    edSurname = lineEdit(names, C::Surname);
    auto* surnameRow = new QHBoxLayout;
    surnameRow->addWidget(edSurname);
    if (ShowSurnameDropDown) {
        auto* dd = new QToolButton(names);
        dd->setObjectName(QStringLiteral("btnSurnameDropDown"));
        dd->setArrowType(Qt::DownArrow);
        connect(dd, &QToolButton::clicked, this, &TClientForm::UseExisting);
        surnameRow->addWidget(dd);
    }
    form->addRow(QStringLiteral("Surname"), surnameRow);
    // Sent on Enter as well as on leaving the editor, and again if the look-up window takes the
    // focus; CheckDuplicateSurname guards itself against that.
    connect(edSurname, &QLineEdit::editingFinished, this, &TClientForm::CheckDuplicateSurname);
    cbTitle = new QComboBox(names);
    cbTitle->setEditable(true);
    cbTitle->addItems({QStringLiteral("Mr"), QStringLiteral("Mrs"), QStringLiteral("Miss"), QStringLiteral("Ms"),
                       QStringLiteral("Mr & Mrs")});
    LimitToColumn(cbTitle->lineEdit(), C::table.name(), C::Salutation.name());
    form->addRow(QStringLiteral("Title"), cbTitle);
    edInitials = lineEdit(names, C::Initials);
    form->addRow(QStringLiteral("Initials"), edInitials);
    edFirstNames = lineEdit(names, C::FirstNames);
    form->addRow(QStringLiteral("First Name"), edFirstNames);
    edGreeting = lineEdit(names, C::Greeting);
    form->addRow(QStringLiteral("Greeting"), edGreeting);
    edPosition = lineEdit(names, C::Job_Position);
    form->addRow(QStringLiteral("Position"), edPosition);
    edCompany = lineEdit(names, C::Company);
    form->addRow(QStringLiteral("Company"), edCompany);
    mmAddress = new QPlainTextEdit(names);
    mmAddress->setTabChangesFocus(true); // Tab moves on; an address holds no tabs
    // The address is not typed here. EditAddress changes it in its own dialog, and the memo then
    // shows what the row holds.
    mmAddress->setReadOnly(true);
    mmAddress->setMaximumHeight(90);
    mmAddress->installEventFilter(this);
    auto* addressButton = new QToolButton(names);
    addressButton->setText(QStringLiteral("..."));
    connect(addressButton, &QToolButton::clicked, this, &TClientForm::EditAddress);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(mmAddress);
    addressRow->addWidget(addressButton, 0, Qt::AlignTop);
    form->addRow(QStringLiteral("Address"), addressRow);

    m_binder->line(edSurname, C::Surname, TClientFormBinder::Case::Capitalise);
    m_binder->combo(cbTitle, C::Salutation);
    m_binder->line(edInitials, C::Initials, TClientFormBinder::Case::Upper);
    m_binder->line(edFirstNames, C::FirstNames, TClientFormBinder::Case::Capitalise);
    m_binder->line(edGreeting, C::Greeting, TClientFormBinder::Case::Capitalise);
    m_binder->line(edPosition, C::Job_Position, TClientFormBinder::Case::Capitalise);
    m_binder->line(edCompany, C::Company, TClientFormBinder::Case::Capitalise);
    m_binder->memo(mmAddress, C::Address);

    auto* categories = new QGroupBox(QStringLiteral("Categories"), page);
    auto* catForm = new QFormLayout(categories);
    cbUserCategory = new QComboBox(categories);
    cbSource = new QComboBox(categories);
    cbAge = new QComboBox(categories);
    cbReview = new QComboBox(categories);
    catForm->addRow(QStringLiteral("Category"), cbUserCategory);
    catForm->addRow(QStringLiteral("Response"), cbSource);
    catForm->addRow(QStringLiteral("Age"), cbAge);
    catForm->addRow(QStringLiteral("Review"), cbReview);

    auto* professionals = new QGroupBox(QStringLiteral("Professional Contacts"), page);
    auto* proForm = new QFormLayout(professionals);
    cbSolicitor = new QComboBox(professionals);
    cbEstateAgent = new QComboBox(professionals);
    chkReferred = new QCheckBox(QStringLiteral("Referred"), professionals);
    // Lays out a picker and, for users with administration rights above 0 only, a button beside it
    // that enters a new professional of that category.
    const auto picker = [this, professionals](QComboBox* combo, int category) {
        auto* row = new QHBoxLayout;
        row->addWidget(combo, 1);
        if (HWDataModule->Session.AdminAccessRights > 0) {
            auto* add = new QToolButton(professionals);
            add->setIcon(ImageList().Icon(26));
            add->setText(QStringLiteral("+"));
            add->setObjectName(category == ccSolicitor ? QStringLiteral("btnNewSolicitor")
                                                       : QStringLiteral("btnNewEstateAgent"));
            connect(add, &QToolButton::clicked, this, [this, category] { newProfessionalFromPicker(category); });
            row->addWidget(add);
        }
        return row;
    };
    proForm->addRow(QStringLiteral("Solicitor"), picker(cbSolicitor, ccSolicitor));
    proForm->addRow(QString(), chkReferred);
    proForm->addRow(QStringLiteral("Estate Agent"), picker(cbEstateAgent, ccEstateAgent));
    chkVIP = new QCheckBox(QStringLiteral("VIP"), page);

    auto* gdpr = new QGroupBox(QStringLiteral("General Data Protection Regulation (GDPR)"), page);
    auto* gdprForm = new QFormLayout(gdpr);
    chkDPA = new QCheckBox(QStringLiteral("Signed"), gdpr);
    // The third state shows a client who was never asked for consent, which is a NULL in the
    // column and differs from a refusal.
    chkDPA->setTristate(true);
    edDPADate = new QDateEdit(gdpr);
    edDPADate->setCalendarPopup(true);
    edDPADate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    gdprForm->addRow(chkDPA);
    gdprForm->addRow(QStringLiteral("Date Signed"), edDPADate);
    gdprForm->addRow(new QLabel(QStringLiteral("You should store the signed document"), gdpr));

    auto* ico = new QGroupBox(QStringLiteral("ICO"), page);
    auto* icoForm = new QFormLayout(ico);
    auto* chkICO = new QCheckBox(QStringLiteral("Registered"), ico);
    auto* edICO = lineEdit(ico, C::ICORegNo);
    auto* edICOExpiry = new QDateEdit(ico);
    edICOExpiry->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    icoForm->addRow(chkICO);
    icoForm->addRow(QStringLiteral("Reg No."), edICO);
    icoForm->addRow(QStringLiteral("Expiry Date"), edICOExpiry);

    auto* emails = new QGroupBox(QStringLiteral("Automated Viewing Emails"), page);
    auto* emailsLayout = new QVBoxLayout(emails);
    auto* chkSend = new QCheckBox(QStringLiteral("Send"), emails);
    emailsLayout->addWidget(chkSend);
    auto* note = new QLabel(
        QStringLiteral("Turning this off will prevent the sending of automated viewing emails to the client"), emails);
    note->setWordWrap(true);
    emailsLayout->addWidget(note);

    // The pickers must hold their items before the first load, because the loader selects by item
    // data and would otherwise find nothing and leave them blank.
    fillPickers();
    m_binder->combo(cbUserCategory, C::UserCategory);
    m_binder->combo(cbSource, C::SourceInt);
    m_binder->combo(cbAge, C::ApproxAgeInt);
    m_binder->combo(cbReview, C::ReviewFreq);
    m_binder->combo(cbSolicitor, C::SolicitorGUID);
    m_binder->combo(cbEstateAgent, C::EstateAgentGUID);
    m_binder->check(chkReferred, C::SolicitorReferred);
    m_binder->check(chkVIP, C::Important);
    m_binder->check(chkDPA, C::DPA);
    m_binder->date(edDPADate, C::DPADate);
    m_binder->check(chkICO, C::ICOData);
    m_binder->line(edICO, C::ICORegNo);
    m_binder->date(edICOExpiry, C::ICOExpiryDate);
    m_binder->check(chkSend, C::SendAutoEmails);

    // Only an ordinary client has professionals, reviews, sources, ages, consent and
    // automated e-mails.
    const bool ordinary = Category == ccClient;
    for (QWidget* w : {static_cast<QWidget*>(professionals), static_cast<QWidget*>(emails),
                       static_cast<QWidget*>(gdpr), static_cast<QWidget*>(cbReview), static_cast<QWidget*>(cbSource),
                       static_cast<QWidget*>(cbAge)})
        w->setEnabled(ordinary);

    // Contact details.
    auto* contacts = new QGroupBox(QStringLiteral("Contact Details"), page);
    auto* contactsLayout = new QVBoxLayout(contacts);
    auto* entryBar = new QToolBar(contacts);
    connect(entryBar->addAction(QStringLiteral("Add")), &QAction::triggered, this, &TClientForm::AddContactEntry);
    connect(entryBar->addAction(QStringLiteral("Save")), &QAction::triggered, this, [this] { PostContactEntry(); });
    connect(entryBar->addAction(QStringLiteral("Cancel")), &QAction::triggered, this, &TClientForm::CancelContactEntry);
    connect(entryBar->addAction(QStringLiteral("Delete")), &QAction::triggered, this, &TClientForm::DeleteContactEntry);
    gTelephones = new TGrid(contacts);
    gTelephones->setObjectName(QStringLiteral("gTelephones"));
    // This column and the next both show DeviceType, first as a picture and then as text. The
    // picture column is read-only, so the type is changed in the text column alone.
    TGridColumn kind = TGridColumn::Field(QStringLiteral("Kind"), QStringLiteral("DeviceType"));
    kind.Values = GridValueList(HWDataModule->PickList(QStringLiteral("TelephoneCombo")));
    kind.PicturesOnly = true;
    kind.ReadOnly = true;
    kind.Width = 28;
    TGridColumn type = TGridColumn::Field(QStringLiteral("DeviceType"), QStringLiteral("DeviceType"), QStringLiteral("Type"));
    type.Values = GridValueList(HWDataModule->PickList(QStringLiteral("DeviceTypeCombo")));
    type.Width = 80;
    TGridColumn number = TGridColumn::Field(QStringLiteral("Address"), QStringLiteral("Address"),
                                            QStringLiteral("Number/Email"));
    number.Width = 220;
    TGridColumn pref = TGridColumn::Field(QStringLiteral("Default"), QStringLiteral("Default"), QStringLiteral("Pref"));
    pref.Width = 40;
    TGridColumn detail = TGridColumn::Field(QStringLiteral("Detail"), QStringLiteral("Detail"), QStringLiteral("Detail"));
    detail.Values = [] {
        return QList<TGridValueItem>{{QStringLiteral("Home"), QStringLiteral("Home"), {}},
                                     {QStringLiteral("Work"), QStringLiteral("Work"), {}}};
    };
    TGridColumn time = TGridColumn::Field(QStringLiteral("PrefTime"), QStringLiteral("PrefTime"),
                                          QStringLiteral("Preferred Time"));
    // The stored number is the place in this list: 0 for no choice, 1 for "Morning only", up to 6
    // for "No Limit". Reordering the texts would change the meaning of rows already stored.
    time.Values = [] {
        QList<TGridValueItem> items{{QString(), 0, {}}};
        const char* texts[] = {"Morning only", "Afternoon only", "Day time only", "Evening only", "Other (see notes)",
                               "No Limit"};
        for (int i = 0; i < 6; ++i)
            items.append({QString::fromLatin1(texts[i]), i + 1, {}});
        return items;
    };
    time.Width = 130;
    gTelephones->SetColumns({kind, type, number, pref, detail, time});
    gTelephones->SetKeyField(QStringLiteral("GUID"));
    // A new entry is posted when the user leaves it or saves (the grid does not
    // post it at its first cell), so choosing its type first does not drop it.
    gTelephones->SetPostHandler([this](TDataSet&) {
        if (!PostContactEntry())
            Abort(); // the entry stays in editing
    });
    gTelephones->SetDataSet(&m_record->qTelephones());
    // A click on the kind picture dials, writes or browses; a right click copies the number.
    ConnectContactClicks(gTelephones, this, [this] { return static_cast<TDataSet*>(&m_record->qTelephones()); });
    TDataSet& phones = m_record->qTelephones();
    // Touching a contact entry puts the client itself into edit, which is what enables Save &&
    // Exit and leads to the question on closing. The same is set for insertions.
    phones.BeforeEdit = [this](TDataSet&) { m_record->EnsureEditing(); };
    phones.BeforeInsert = [this](TDataSet&) { m_record->EnsureEditing(); };
    contactsLayout->addWidget(entryBar);
    contactsLayout->addWidget(gTelephones);

    auto* notes = new QGroupBox(QStringLiteral("Notes"), page);
    auto* notesLayout = new QVBoxLayout(notes);
    auto* mmNotes = new QPlainTextEdit(notes);
    notesLayout->addWidget(mmNotes);
    m_binder->memo(mmNotes, C::Notes);

    auto* side = new QVBoxLayout;
    side->addWidget(chkVIP);
    side->addWidget(emails);
    // Three columns: the name block spans the first two rows on the left, the contacts span two
    // columns of the third row, and the notes take the full width below.
    auto* grid = new QGridLayout(page);
    grid->addWidget(names, 0, 0, 2, 1);
    grid->addWidget(categories, 0, 1);
    grid->addWidget(professionals, 1, 1);
    grid->addWidget(gdpr, 0, 2);
    grid->addWidget(ico, 1, 2);
    grid->addWidget(contacts, 2, 0, 1, 2);
    grid->addLayout(side, 2, 2);
    grid->addWidget(notes, 3, 0, 1, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    grid->setRowStretch(2, 2);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TClientForm::buildIdentificationTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* idBar = new QToolBar(page);
    // The handlers below hold this reference, so it must remain valid as long as the tab exists;
    // the data set belongs to the record and is not replaced by this window.
    TDataSet& ids = m_record->qIDs();
    connect(idBar->addAction(QStringLiteral("Add")), &QAction::triggered, this, [this, &ids] {
        m_record->EnsureEditing();
        ids.Append();
    });
    connect(idBar->addAction(QStringLiteral("Save")), &QAction::triggered, this,
            [&ids] { TClientRecord::PostDataSet(ids); });
    connect(idBar->addAction(QStringLiteral("Cancel")), &QAction::triggered, this, [this, &ids] {
        // The question is put only when a row is being edited or inserted; in browse state there
        // is nothing to discard and the button does nothing.
        if (ids.State() != dsBrowse &&
            ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation,
                           {mbYes, mbNo}, 0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) == mrYes) {
            ids.Cancel();
        }
    });
    connect(idBar->addAction(QStringLiteral("Delete")), &QAction::triggered, this, [this, &ids] {
        if (!ids.IsEmpty() &&
            ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                           {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) == mrYes)
            ids.Delete();
    });
    connect(idBar->addAction(QStringLiteral("Load Image")), &QAction::triggered, this, &TClientForm::LoadIDImage);
    ids.BeforeEdit = [this](TDataSet&) { m_record->EnsureEditing(); };
    ids.BeforeInsert = [this](TDataSet&) { m_record->EnsureEditing(); };
    // The picture follows the evidence row shown, also when its edit is dropped;
    // an edit of a row makes the client's Save && Exit available.
    ids.AfterScroll = ids.AfterCancel = ids.AfterOpen = [this](TDataSet&) { ShowIDImage(); };
    ids.AfterEdit = ids.AfterInsert = [this](TDataSet&) { updateActions(); };
    gIDs = new TGrid(page);
    gIDs->setObjectName(QStringLiteral("gIDs"));
    TGridColumn type = TGridColumn::Field(QStringLiteral("IDPrimaryType"), QStringLiteral("IDPrimaryType"),
                                          QStringLiteral("Type"));
    type.Values = [] {
        return QList<TGridValueItem>{{QStringLiteral("Identity"), 1, {}}, {QStringLiteral("Address"), 2, {}}};
    };
    TGridColumn document = TGridColumn::Field(QStringLiteral("IDType"), QStringLiteral("IDType"),
                                              QStringLiteral("Document"));
    document.Values = [] {
        // As with the preferred times, the stored number is the place in the list counted from 1,
        // so Gas is 1 and Driving Lic is 7. A new kind can only be added at the end without
        // changing old rows.
        QList<TGridValueItem> items;
        const char* texts[] = {"Gas", "Electricity", "Water", "Council", "Other", "Passport", "Driving Lic"};
        for (int i = 0; i < 7; ++i)
            items.append({QString::fromLatin1(texts[i]), i + 1, {}});
        return items;
    };
    // The other columns show their field under its caption.
    const auto column = [](const char* field, const char* caption) {
        return TGridColumn::Field(QString::fromLatin1(field), QString::fromLatin1(field), QString::fromLatin1(caption));
    };
    const TGridColumn other = column("IDOther", "Details if Other");
    const TGridColumn ref = column("IDRefNo", "Account/Ref");
    const TGridColumn expiry = column("IDExpiryDate", "Expiry Date");
    const TGridColumn seen = column("IDDateChecked", "Date Seen");
    const TGridColumn bill = column("IDDateValid", "Bill Within 3 Months?");
    TGridColumn remarks = column("IDRemarks", "Remarks");
    remarks.Width = 240;
    gIDs->SetColumns({type, document, other, ref, expiry, seen, bill, remarks});
    gIDs->SetKeyField(QStringLiteral("GUID"));
    gIDs->SetPostHandler([](TDataSet& ds) { TClientRecord::PostDataSet(ds); });
    gIDs->SetDataSet(&ids);
    auto* dob = new QDateEdit(page);
    dob->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The date of birth is a column of the client and not of the evidence row, so it goes through
    // the binder and is saved with the client.
    m_binder->date(dob, C::PersonIDDOB);
    auto* dobRow = new QFormLayout;
    dobRow->addRow(QStringLiteral("Date of Birth"), dob);

    // The evidence's picture: loaded by its "..." button, shown enlarged by the group's.
    grpIDImage = new QGroupBox(QStringLiteral("Image"), page);
    grpIDImage->setObjectName(QStringLiteral("grpIDImage"));
    auto* imageLayout = new QHBoxLayout(grpIDImage);
    imgIDImage = new QLabel(grpIDImage);
    imgIDImage->setObjectName(QStringLiteral("imgIDImage"));
    imgIDImage->setAlignment(Qt::AlignCenter);
    imgIDImage->setMinimumSize(160, 110);
    // Without this the label would ask for the size of its pixmap, and a picture scaled to the
    // label could then push the layout larger. Ignored lets the layout alone decide the size.
    imgIDImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    btnLoadIDImage = new QToolButton(grpIDImage);
    btnLoadIDImage->setObjectName(QStringLiteral("btnLoadIDImage"));
    btnLoadIDImage->setText(QStringLiteral("..."));
    btnLoadIDImage->setToolTip(QStringLiteral("Load Image"));
    connect(btnLoadIDImage, &QToolButton::clicked, this, &TClientForm::LoadIDImage);
    imageLayout->addWidget(imgIDImage, 1);
    imageLayout->addWidget(btnLoadIDImage, 0, Qt::AlignTop);
    AddEnlargeButton(this, grpIDImage);
    // The enlarged group shows the picture at the size it is given.
    imgIDImage->installEventFilter(this);

    auto* lower = new QHBoxLayout;
    lower->addLayout(dobRow, 1);
    lower->addWidget(grpIDImage, 1);
    layout->addWidget(idBar);
    layout->addWidget(gIDs, 1);
    layout->addLayout(lower);
    return page;
}

QWidget* TClientForm::buildDocumentsTab()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* docBar = new QToolBar(page);
    connect(docBar->addAction(QStringLiteral("Add")), &QAction::triggered, this, &TClientForm::AddDocument);
    connect(docBar->addAction(QStringLiteral("Delete")), &QAction::triggered, this, &TClientForm::DeleteDocument);
    gDocs = new QListWidget(page);
    connect(gDocs, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Caught here because an exception must not pass through Qt's signal delivery into the
        // event loop.
        try {
            OpenLetterAttachment(this, item->data(Qt::UserRole).toString(), item->text());
        } catch (const std::exception& e) {
            ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        }
    });
    layout->addWidget(docBar);
    layout->addWidget(gDocs, 1);
    return page;
}

// Fills the pickers from the database and the pick lists. It clears every selection, so on a
// window already showing a client the binder has to load again afterwards, as
// newProfessionalFromPicker does.
void TClientForm::fillPickers()
{
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    cbUserCategory->clear();
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT ID, ClassName FROM ContactClass ORDER BY ClassName"));
    while (q.next())
        cbUserCategory->addItem(q.value(1).toString(), q.value(0).toInt());
    fillFromPickList(cbSource, HWDataModule->PickList(QStringLiteral("ResponseCombo")));
    fillFromPickList(cbAge, HWDataModule->PickList(QStringLiteral("ApproxAgeCombo")));
    fillFromPickList(cbReview, HWDataModule->PickList(QStringLiteral("ReviewFreq")));
    for (const auto& [combo, category] : {std::pair{cbSolicitor, int(ccSolicitor)}, {cbEstateAgent, int(ccEstateAgent)}})
        FillProfessionalPicker(combo, db, category);
}

void TClientForm::RefreshEditors()
{
    m_binder->load();
}

void TClientForm::loadFromRecord()
{
    // The common step after the record has opened, reloaded, cloned or switched its client:
    // editors first, then both grids set on their data sets again, and the picture last. Documents
    // are not included and need loadDocuments.
    m_binder->load();
    gTelephones->SetDataSet(&m_record->qTelephones());
    gIDs->SetDataSet(&m_record->qIDs());
    ShowIDImage();
}

void TClientForm::updateActions()
{
    // Derives every button's state afresh from the record, so it can be called at any time and has
    // to be called after each step that changes the state without going through the binder.
    const bool editing = m_record->Editing();
    const bool isNew = m_record->Inserting();
    const bool chain = ownerKind() == TClientOwnerKind::Chain;
    aSaveExit->setEnabled(editing);
    aCancelExit->setEnabled(editing);
    aClone->setEnabled(isNew);
    // A client opened from a chain cannot be swapped for an existing one, even while it is new.
    aUseExisting->setEnabled(isNew && !chain);
    aPrintIDs->setEnabled(Category == ccClient && !isNew && ModuleRegistry::instance().has<TClientIDReportRequest>());
    aNewLetter->setEnabled(!isNew && ModuleRegistry::instance().has<TNewLetterRequest>());
    // Outside an edit the box stays enabled. During an edit it needs a solicitor, so choosing one
    // enables it as soon as the change is written.
    chkReferred->setEnabled(!editing || !m_record->Text(C::SolicitorGUID.name()).isEmpty());
}

void TClientForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing chooses the tab and the focus; a window hidden and shown again stays
    // where the user left it.
    if (!Started) {
        tabs->setCurrentIndex(0);
        edSurname->setFocus();
        Started = true;
    }
}

// --- saving and leaving ----------------------------------------------------------------------

QWidget* TClientForm::editorFor(TClientEditor editor) const
{
    // Turns the rule-side name of an editor into the widget. None gives null, which markEditor
    // understands as "mark nothing".
    switch (editor) {
    case TClientEditor::Surname:
        return edSurname;
    case TClientEditor::Title:
        return cbTitle;
    case TClientEditor::Initials:
        return edInitials;
    case TClientEditor::Company:
        return edCompany;
    case TClientEditor::Address:
        return mmAddress;
    case TClientEditor::Signed:
        return chkDPA;
    case TClientEditor::DateSigned:
        return edDPADate;
    case TClientEditor::UserCategory:
        return cbUserCategory;
    case TClientEditor::Source:
        return cbSource;
    case TClientEditor::Contacts:
        return gTelephones;
    case TClientEditor::None:
        break;
    }
    return nullptr;
}

// Clears the mark from every editor that validation can name and then marks the given one, so at
// most one is yellow. An editor added to editorFor must be added to this list too, or its mark
// would stay.
void TClientForm::markEditor(QWidget* editor)
{
    for (QWidget* w : {static_cast<QWidget*>(edSurname), static_cast<QWidget*>(cbTitle),
                       static_cast<QWidget*>(edInitials), static_cast<QWidget*>(edCompany),
                       static_cast<QWidget*>(mmAddress), static_cast<QWidget*>(chkDPA),
                       static_cast<QWidget*>(edDPADate), static_cast<QWidget*>(cbUserCategory),
                       static_cast<QWidget*>(cbSource), static_cast<QWidget*>(gTelephones)})
        w->setStyleSheet(QString());
    if (editor) {
        editor->setStyleSheet(QStringLiteral("background-color: yellow;"));
        editor->setFocus();
    }
}

// Checks the client and leads the user to the first thing reported. Returns true with the marks
// cleared when there is no problem, and false once the message has been shown.
bool TClientForm::validate()
{
    const TClientProblem problem = m_record->Validate();
    if (problem.isNull()) {
        markEditor(nullptr);
        return true;
    }
    QApplication::beep();
    ShowMessageDlg(this, problem.Message, mtError, {mbOK});
    // The editors that can be marked are on the first tab, which must be in front before one of
    // them can take the focus.
    tabs->setCurrentIndex(0);
    markEditor(editorFor(problem.Editor));
    // A negative row means that no contact entry is at fault, and the upper bound keeps to rows
    // that are loaded.
    if (problem.EntryRow >= 0 && problem.EntryRow < m_record->qTelephones().LoadedRowCount())
        gTelephones->FocusRow(problem.EntryRow);
    // The memo is read-only, so the user is taken straight to the dialog where an address can be
    // entered.
    if (problem.Editor == TClientEditor::Address)
        EditAddress();
    return false;
}

// Saves and closes, or leaves the window open whenever a step fails. Callers can't read the
// outcome from a return value; a successful save shows by the window having been accepted.
void TClientForm::SaveAndExit()
{
    if (!m_record->Editing())
        return;
    // Pending rows are posted first, so the checks and the save include them. A contact entry that
    // is refused stops here, before the evidence row is posted.
    if (!PostContactEntry() || !TClientRecord::PostDataSet(m_record->qIDs()))
        return;
    if (!validate())
        return;
    try {
        if (!m_record->Save()) {
            // Another user changed the client meanwhile: the window shows their
            // version, still open for this user's changes.
            if (!m_record->qClient().IsEmpty())
                m_record->EnsureEditing();
            loadFromRecord();
            updateActions();
            return;
        }
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        loadFromRecord();
        return;
    }
    ClientGUID = m_record->ClientGUID();
    // Skipped for a window that was opened for a new client, also when an existing one was chosen
    // in it; there the opener works from the outcome.
    if (!Inserting)
        refreshOwner();
    // Set before closing, since closing moves the focus and the surname check would otherwise be
    // able to open its look-up on the way out.
    m_closing = true;
    accept();
}

void TClientForm::refreshOwner()
{
    // Open windows showing the client hear of the save from the change hub; the
    // memo handed in here is the opener's own copy of the address block.
    const TClientOwnerKind kind = ownerKind();
    // The text is refreshed only if the opener gave a widget and is either the professionals
    // window or the lettings window with a landlord.
    if (!CompToUpdate ||
        !(kind == TClientOwnerKind::Professionals || (kind == TClientOwnerKind::Lettings && Category == ccLandlord)))
        return;
    try {
        const QString block = GetClientAddressBlock(ClientGUID, true, false, true, false);
        // The opener may hand in a plain memo, a rich one or a single line, and each sets its text
        // in its own way. Any other widget is left alone.
        if (auto* p = qobject_cast<QPlainTextEdit*>(CompToUpdate.data()))
            p->setPlainText(block);
        else if (auto* t = qobject_cast<QTextEdit*>(CompToUpdate.data()))
            t->setPlainText(block);
        else if (auto* l = qobject_cast<QLineEdit*>(CompToUpdate.data()))
            l->setText(block);
    } catch (const std::exception&) {
        // The memo keeps its old text; the client itself is saved.
    }
}

// Returns true only when the caller should go on and close. Yes and Cancel both give false: after
// Yes, SaveAndExit has either accepted the window or left it open with the reason shown.
bool TClientForm::askToSave()
{
    const int answer = ShowMessageDlg(
        this, QStringLiteral("Changes have been made to this clients data. Do you wish to save changes?"), mtWarning,
        {mbYes, mbNo, mbCancel}, 0, {QStringLiteral("Save"), QStringLiteral("Don't Save")});
    if (answer == mrYes) {
        SaveAndExit();
        return false; // SaveAndExit closes the window itself when it saved
    }
    if (answer == mrNo) {
        // A new client's leftovers are removed first and the row's edit is cancelled second, the
        // same order as in reject.
        m_record->CancelNew();
        m_record->qClient().Cancel();
        m_closing = true;
        return true;
    }
    return false;
}

void TClientForm::CancelAndExit()
{
    // A client being edited is asked about first (reject): its contact
    // entries go only with a "Don't Save".
    if (!m_record->Editing())
        m_record->CancelNew();
    reject();
}

// Escape, the window's close button and Cancel & Exit: a client being edited asks
// to be saved first.
void TClientForm::reject()
{
    if (m_record->Editing() && !m_closing && !GoToInstead && !changedSinceOpened()) {
        // Opened and not touched: nothing to save, nothing to ask.
        m_record->CancelNew();
        m_record->qClient().Cancel();
        m_closing = true;
    }
    // The tests run from left to right, so the question appears only for a client in edit that is
    // not already closing. After a successful save askToSave gives false, and the accepted result
    // is not overwritten by a rejection.
    if (m_closing || GoToInstead || !m_record->Editing() || askToSave())
        QDialog::reject();
}

bool TClientForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mmAddress && event->type() == QEvent::MouseButtonDblClick) {
        EditAddress();
        return true;
    }
    // The picture follows the size of its label (larger when shown enlarged).
    if (watched == imgIDImage && event->type() == QEvent::Resize && !m_idPicture.isNull())
        imgIDImage->setPixmap(m_idPicture.scaled(imgIDImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return QDialog::eventFilter(watched, event);
}

// --- choosing another client -----------------------------------------------------------------

void TClientForm::CheckDuplicateSurname()
{
    const QString surname = TrimClientText(edSurname->text());
    // The look-up takes the focus from the surname editor: that is no second leaving.
    if (!m_record->Inserting() || surname.isEmpty() || ownerKind() == TClientOwnerKind::Chain || m_closing ||
        m_checkingSurname)
        return;
    // Puts the flag back on every way out of the function, including an exception.
    const QScopedValueRollback<bool> checking(m_checkingSurname, true);
    if (FindDuplicateSurname(HWDataModule->dbHollowmere(), surname, Category).isEmpty())
        return;
    TClientLookupForm lookup(this, {}, {}, Category, surname.toUpper());
    lookup.barDupe->show();
    lookup.btnSelect->hide();
    lookup.setWindowTitle(QStringLiteral("Client already in Database?"));
    lookup.HelpContext = 999;
    // Closing the look-up without a choice leaves the typed client as it is, and the user goes on
    // entering it.
    if (RunModal(lookup) == QDialog::Accepted && lookup.ClientList && !lookup.ClientList->isEmpty())
        takeDuplicate(lookup);
}

// Decides what a chosen duplicate means for the opener: either this window closes and the opener
// goes to that client, or the window carries on with the chosen client. The list must hold at
// least one GUID, which the caller has tested.
void TClientForm::takeDuplicate(TClientLookupForm& lookup)
{
    const QString chosen = lookup.ClientList->first();
    const int type = lookup.FocusedClientType();
    LookedUp = true;
    const TClientOwnerKind kind = ownerKind();
    bool goThere = false;
    // For these categories the answer is always to go to the existing entry, whichever window
    // asked.
    if (Category >= ccEstateAgent && Category <= ccLandlord) {
        goThere = true;
    } else if (kind == TClientOwnerKind::Applicant && !AdditionalAppOrVendor) {
        // Only the types 1 and 2 send an applicant's window to the existing entry; with another
        // type the chosen client is used here for the new applicant.
        goThere = type == 1 || type == 2;
        IsArchived = lookup.FocusedProspArchived();
    } else if (kind == TClientOwnerKind::Property && !AdditionalAppOrVendor) {
        if (type == 1 || type == 3) {
            // The question comes for the types 1 and 3 alone. "Locate Property" is the No button,
            // so mrNo is what sends the user there; "Add Property" keeps the window open with the
            // chosen client.
            goThere = ShowMessageDlg(this,
                                     QStringLiteral("The client selected already has a property in the database. Do you "
                                                    "wish to add a new property to this client or exit and locate the "
                                                    "property?"),
                                     mtConfirmation, {mbYes, mbNo}, 0,
                                     {QStringLiteral("Add Property"), QStringLiteral("Locate Property")}) == mrNo;
            IsArchived = lookup.FocusedHouseArchived();
        }
    } else {
        // Covers the other openers and also an additional applicant or vendor. For an additional
        // one the result is false, so the chosen client is taken into this window.
        goThere = !ShowSurnameDropDown && !AdditionalAppOrVendor;
    }
    // The typed client is given up either way.
    m_record->CancelNew();
    // Set before the split, so the outcome names the chosen client also when the window closes
    // without being accepted.
    ClientGUID = chosen;
    if (goThere) {
        m_record->qClient().Cancel();
        // With these flags set reject closes at once and asks nothing. The caller sees a rejected
        // window and has to test goToInstead to tell this from a plain cancel.
        GoToInstead = true;
        m_closing = true;
        reject();
        return;
    }
    chooseClient(chosen, true);
}

// Moves the window to another client and refreshes all that depends on it, documents included.
// With edit false the edit is cancelled straight away; both calls here pass true.
void TClientForm::chooseClient(const QString& guid, bool edit)
{
    m_record->SwitchTo(guid);
    if (!edit)
        m_record->qClient().Cancel();
    ClientGUID = guid;
    loadFromRecord();
    loadDocuments();
    updateActions();
}

void TClientForm::UseExisting()
{
    TClientLookupForm lookup(this, {}, {}, Category, QString());
    if (RunModal(lookup) != QDialog::Accepted || !lookup.ClientList || lookup.ClientList->isEmpty())
        return;
    LookedUp = true;
    // The new client is given up only after a choice was made, so leaving the look-up keeps what
    // was typed. It has to happen before the record moves on to the chosen one.
    m_record->CancelNew();
    chooseClient(lookup.ClientList->first(), true);
}

void TClientForm::CloneClient()
{
    if (!m_record->Inserting())
        return;
    TClientLookupForm lookup(this, {}, {}, Category, QString());
    if (RunModal(lookup) != QDialog::Accepted || !lookup.ClientList || lookup.ClientList->isEmpty())
        return;
    // Copies from the chosen client into the new one, which stays new: ClientGUID and the
    // reference are left unchanged, unlike in UseExisting, and the documents need no reloading.
    m_record->CloneFrom(lookup.ClientList->first());
    loadFromRecord();
    updateActions();
}

void TClientForm::newProfessionalFromPicker(int category)
{
    // Runs a second client window on top of this one and turns its outcome into the link that the
    // picker stores; an empty link means that nothing was entered.
    const QString link =
        ProfessionalLinkOf(HWDataModule->dbHollowmere(), category, RunClientForm(NewProfessionalRequest(this, category)));
    // Refilled in either case, which empties the selections. That is why the editors are loaded
    // again even when there is no link.
    fillPickers();
    if (link.isEmpty()) {
        m_binder->load();
        return;
    }
    m_record->EnsureEditing();
    // Written to the field directly and not through the binder, so putting the client into edit,
    // loading the editors and updating the buttons are done by hand around it.
    m_record->qClient()
        .FieldByName(category == ccSolicitor ? C::SolicitorGUID.name() : C::EstateAgentGUID.name())
        .SetAsString(link);
    m_binder->load();
    updateActions();
}

// Shows the window and copies its results before it is destroyed. clientGUID can be filled
// although nothing was saved, because a new client has its GUID from the start; callers must look
// at accepted or goToInstead first.
TClientOutcome RunClientForm(const TClientRequest& request)
{
    TClientForm form(request);
    TClientOutcome outcome;
    outcome.accepted = RunModal(form) == QDialog::Accepted;
    outcome.clientGUID = form.ClientGUID;
    outcome.goToInstead = form.GoToInstead;
    outcome.lookedUp = form.LookedUp;
    outcome.archived = form.IsArchived;
    outcome.newClientRef = form.NewClientRef;
    return outcome;
}

// --- contact entries -------------------------------------------------------------------------

void TClientForm::AddContactEntry()
{
    m_record->EnsureEditing();
    m_record->qTelephones().Append();
    updateActions();
}

// Checks and posts the entry being edited. True means that nothing is left pending, which includes
// the case that no entry was in editing; false means that the entry is still open.
bool TClientForm::PostContactEntry()
{
    TDataSet& t = m_record->qTelephones();
    if (t.State() != dsEdit && t.State() != dsInsert)
        return true;
    TField& kind = t.FieldByName(QStringLiteral("DeviceType"));
    TField& number = t.FieldByName(QStringLiteral("Address"));
    const TEntryCheck check = CheckContactEntry(kind.AsInteger(), number.AsString());
    // The checked form of the number or address is put back only if it differs, so an entry
    // already in order is not written again.
    if (number.AsString() != check.Address)
        number.SetAsString(check.Address);
    if (check.InvalidEmail) {
        ShowMessageDlg(this, InvalidEmailMessage(check.Address), mtError, {mbOK});
        return false;
    }
    // Only a suggestion: with "Don't Correct" the type stays as chosen and the entry is posted all
    // the same.
    if (check.LooksLikeEmail &&
        ShowMessageDlg(this,
                       QStringLiteral("The contact details contain an '@'but it is not specified as an email address! "
                                      "do you want to update the type to email?"),
                       mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Correct"), QStringLiteral("Don't Correct")}) ==
            mrYes)
        kind.SetAsInteger(dtEmail);
    const bool posted = TClientRecord::PostDataSet(t);
    updateActions();
    return posted;
}

void TClientForm::CancelContactEntry()
{
    TDataSet& t = m_record->qTelephones();
    if (t.State() == dsBrowse)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation, {mbYes, mbNo},
                       0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) == mrYes)
        t.Cancel();
}

void TClientForm::DeleteContactEntry()
{
    TDataSet& t = m_record->qTelephones();
    if (t.IsEmpty())
        return;
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    // The client goes into edit before the row is removed, so the deletion counts as part of the
    // client's changes and the save buttons become available.
    m_record->EnsureEditing();
    t.Delete();
    updateActions();
}

// Lets the dialog change the client's address columns and then reloads the editors from the row.
// The yellow mark is removed as well, because validation opens this dialog after marking the memo.
// A cancelled dialog changes nothing.
void TClientForm::EditAddress()
{
    if (!EditAddressDlg(this, m_record->qClient(), C::Address.name()))
        return;
    m_binder->load();
    mmAddress->setStyleSheet(QString());
    updateActions();
}

void TClientForm::LoadIDImage()
{
    TDataSet& ids = m_record->qIDs();
    // A picture belongs to an evidence row, so without one there is nowhere to put it and no file
    // is asked for.
    if (!ids.Active() || ids.IsEmpty())
        return;
    const QString path = ChooseOpenFileName(this, QString(), QString(), QString());
    if (path.isEmpty())
        return;
    // Only a file that reads as a picture is stored, whatever its name says.
    QFile file(path);
    // A file that cannot be opened yields empty bytes, which do not decode as a picture, so it
    // ends in the same message as a file of another kind.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (QImage::fromData(bytes).isNull()) {
        ShowMessageDlg(this, QStringLiteral("Only image files can be loaded!"), mtError, {mbOK});
        return;
    }
    // A row already being edited or inserted is left in that state; calling Edit is needed only
    // from browse.
    if (ids.State() == dsBrowse)
        ids.Edit();
    ids.FieldByName(QStringLiteral("IDImage")).SetAsBytes(bytes);
    // Setting a field moves no row, so the scroll handler does not run and the new picture has to
    // be shown explicitly.
    ShowIDImage();
}

void TClientForm::ShowIDImage()
{
    // The data set's handlers are attached before the label is made, so a call may come while
    // there is nothing to draw on.
    if (!imgIDImage)
        return;
    TDataSet& ids = m_record->qIDs();
    QImage picture;
    if (ids.Active() && ids.RecNo() > 0)
        picture = QImage::fromData(ids.FieldByName(QStringLiteral("IDImage")).AsBytes());
    if (picture.isNull()) {
        imgIDImage->setPixmap({});
        // The text tells a row without a readable picture from having no row at all, where the
        // label stays blank.
        imgIDImage->setText(ids.Active() && ids.RecNo() > 0 ? QStringLiteral("<No image>") : QString());
        // Forgotten as well, or the next resize would draw the previous row's picture again.
        m_idPicture = {};
        return;
    }
    m_idPicture = QPixmap::fromImage(picture);
    imgIDImage->setPixmap(m_idPicture.scaled(imgIDImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// --- documents ------------------------------------------------------------------------------

void TClientForm::loadDocuments()
{
    gDocs->clear();
    // The client's documents share the table of letter attachments: LetterGUID holds the client's
    // GUID here. Rows without a file name are left out, as the list would have nothing to show for
    // them.
    QSqlQuery q = sql::exec(HWDataModule->dbHollowmere(),
                            QStringLiteral("SELECT \"GUID\", Filename FROM CustomerLettersAtt WHERE LetterGUID = ? "
                                           "AND Filename IS NOT NULL AND Filename <> '' ORDER BY Filename"),
                            {ClientGUID});
    while (q.next()) {
        const QString name = q.value(1).toString();
        // The icon goes by the last extension with its dot, so "plan.tar.gz" is looked up as
        // ".gz". Giving gDocs as the parent also adds the item to the list.
        auto* item = new QListWidgetItem(FileTypeImageList().Icon(FileExtImageIndex(QLatin1Char('.') + QFileInfo(name).suffix())),
                                         name, gDocs);
        // The row's GUID travels with the item; opening and deleting use it, so two documents of
        // the same name are not confused.
        item->setData(Qt::UserRole, q.value(0));
    }
}

// Stores a chosen file as a document of the client. This is committed at once and does not wait
// for the client's save, so a document stays even if the user then discards the other changes.
void TClientForm::AddDocument()
{
    if (ClientGUID.isEmpty())
        return;
    const QString path = ChooseOpenFileName(this, QString(), QString(), QString());
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDlg(this, QStringLiteral("Cannot open this file because it is in use!"), mtError, {mbOK});
        return;
    }
    try {
        db::Unit unit(HWDataModule->dbHollowmere());
        sql::exec(unit.db(),
                  QStringLiteral("INSERT INTO CustomerLettersAtt (LetterGUID, Filename, Attachment) VALUES (?, ?, ?)"),
                  {ClientGUID, QFileInfo(path).fileName(), file.readAll()});
        unit.commit();
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
    }
    // Runs after a failure too, so the list shows what is really stored.
    loadDocuments();
}

void TClientForm::DeleteDocument()
{
    QListWidgetItem* item = gDocs->currentItem();
    // The item is tested first, so without a selection no question appears.
    if (!item || ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation,
                                {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    try {
        db::Unit unit(HWDataModule->dbHollowmere());
        sql::exec(unit.db(), QStringLiteral("DELETE FROM CustomerLettersAtt WHERE \"GUID\" = ?"),
                  {item->data(Qt::UserRole)});
        unit.commit();
    } catch (const DbError&) {
        // A document that cannot be deleted stays stored; the list forgets it.
    }
    // Deleting the item also takes it out of the list widget, so the list needs no reloading.
    delete item;
}

} // namespace hlm
