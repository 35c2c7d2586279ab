/*
 * Edits one row of an in-memory table that the dialog owns and the caller fills beforehand and
 * reads afterwards. TFieldLinks ties the sale type and asking price editors to that row, while the
 * address and vendor memos are read-only and change through dialogs of their own. Reload puts the
 * filled row into the editors. Reload, a changed field and a chosen vendor all lead to
 * updateActions, which asks CanSave whether the row differs from the source values kept beside it
 * in the Orig columns.
 */
#include "property/record/ClonePropertyFrm.h"

#include "shell/record/AddressFrm.h"
#include "contacts/api/ClientWindow.h"
#include "shell/data/ClientNames.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/record/FieldLinks.h"
#include "property/record/HouseClone.h"
#include "property/record/HouseRules.h"
#include "shell/common/HWCurrencyEdit.h"
#include "platform/db/MemTable.h"
#include "shell/common/PickLists.h"
#include "shell/common/ModuleRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

constexpr int kHelpContext = 1802;

// A read-only memo with the ellipsis button that edits it.
QWidget* memoWithButton(QWidget* parent, QPlainTextEdit*& memo, QToolButton*& button, const QString& name)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    memo = new QPlainTextEdit(box);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    memo->setFixedHeight(90);
    button = new QToolButton(box);
    // The button takes the memo's name with its two-letter prefix replaced: "edAddress" gives
    // "btnAddress".
    button->setObjectName(QStringLiteral("btn") + name.mid(2));
    button->setText(QStringLiteral("..."));
    row->addWidget(memo);
    row->addWidget(button, 0, Qt::AlignTop);
    return box;
}

} // namespace

// One difference is enough. GUIDs are compared without regard to case, since the same key may be
// written either way; the address must match exactly, so a change of case or spacing there counts
// as a difference.
bool CloneDiffers(const QString& address, const QString& origAddress, int saleType, int origSaleType,
                  const QString& clientGUID, const QString& origClientGUID)
{
    return address != origAddress || saleType != origSaleType ||
           clientGUID.compare(origClientGUID, Qt::CaseInsensitive) != 0;
}

TClonePropertyForm::TClonePropertyForm(QWidget* owner, const TPickList& saleTypes)
    : QDialog(owner), m_memTblAddress(std::make_unique<TMemTable>())
{
    setObjectName(QStringLiteral("ClonePropertyForm"));
    setWindowTitle(QStringLiteral("Clone"));
    setProperty("HelpContext", kHelpContext);
    TMemTable& t = *m_memTblAddress;
    t.SetName(QStringLiteral("memTblAddress"));
    t.AddField(QStringLiteral("HouseAddress"), ftString);
    // The first name in the list is skipped, because HouseAddress is added by hand above, without
    // a length.
    for (const QString& c : CloneAddressColumns().mid(1))
        t.AddField(c, ftString, 50);
    t.AddField(QStringLiteral("SaleTypeInt"), ftInteger);
    t.AddField(QStringLiteral("AskPrice"), ftMoney);
    t.AddField(QStringLiteral("ClientGUID"), ftString, 38);
    t.AddField(QStringLiteral("OrigAddress"), ftString);
    t.AddField(QStringLiteral("OrigSaleTypeInt"), ftInteger);
    t.AddField(QStringLiteral("OrigClientGUID"), ftString, 38);
    t.CreateDataSet();
    // The links work on the table by reference, so they are made once its fields exist and must
    // not outlive it.
    m_links = std::make_unique<TFieldLinks>(t);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Address"), memoWithButton(this, edAddress, btnAddress, QStringLiteral("edAddress")));
    form->addRow(QStringLiteral("New Vendor"),
                 memoWithButton(this, edNewVendor, btnNewVendor, QStringLiteral("edNewVendor")));
    cbSaleType = new QComboBox(this);
    cbSaleType->setObjectName(QStringLiteral("cbSaleType"));
    // Filled before it is linked, so that the choices are there when the link first shows a value.
    TFieldLinks::FillCombo(cbSaleType, saleTypes, false);
    m_links->Link(cbSaleType, QStringLiteral("SaleTypeInt"));
    form->addRow(QStringLiteral("Sale/Rent"), cbSaleType);
    lblAskPrice = new QLabel(AskPriceCaption(1), this);
    lblAskPrice->setObjectName(QStringLiteral("lblAskPrice"));
    // Room for the longer caption a letting shows.
    lblAskPrice->setMinimumWidth(lblAskPrice->fontMetrics().horizontalAdvance(AskPriceCaption(2)) + 4);
    edAskPrice = new QLineEdit(this);
    edAskPrice->setObjectName(QStringLiteral("edAskPrice"));
    CurrencyThousandsFilter::install(edAskPrice);
    m_links->Link(edAskPrice, QStringLiteral("AskPrice"));
    form->addRow(lblAskPrice, edAskPrice);
    cbIncludeImages = new QCheckBox(QStringLiteral("Include Images"), this);
    cbIncludeImages->setObjectName(QStringLiteral("cbIncludeImages"));
    cbIncludeImages->setChecked(true);
    form->addRow(QString(), cbIncludeImages);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(460, 360);

    connect(btnAddress, &QToolButton::clicked, this, &TClonePropertyForm::EditAddress);
    connect(btnNewVendor, &QToolButton::clicked, this, &TClonePropertyForm::ChooseVendor);
    // Choosing a vendor goes through the module registry, so the button follows whether something
    // there answers TClientRequest.
    EnableWhileRegistered(btnNewVendor, &Registered<TClientRequest>);
    // Asks CanSave again at the click and does not rely on the button's state, which is only as
    // fresh as the last updateActions.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (CanSave())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(kHelpContext); });
    // Set last: updateActions uses btnSave and lblAskPrice, which must exist before a field change
    // can arrive.
    m_links->OnFieldChanged = [this](const QString&) { updateActions(); };
}

// The links go first, while the table and the linked editors are still alive; the editors are
// child widgets, deleted later by the base class destructor.
TClonePropertyForm::~TClonePropertyForm()
{
    m_links.reset();
}

// The address memo has no link to the table, so it is copied by hand. The vendor memo is left as
// it is, because the row holds only the vendor's GUID and not the address block shown.
void TClonePropertyForm::Reload()
{
    m_links->Reload();
    edAddress->setPlainText(m_memTblAddress->FieldByName(QStringLiteral("HouseAddress")).AsString());
    updateActions();
}

// False without an open table or a current row, which also keeps the field reads below from
// running on an empty table. The asking price and the pictures do not count: a copy that changes
// only those cannot be saved.
bool TClonePropertyForm::CanSave() const
{
    const TMemTable& t = *m_memTblAddress;
    if (!t.Active() || t.RecNo() <= 0)
        return false;
    auto text = [&t](const char* name) { return t.FieldByName(QString::fromLatin1(name)).AsString(); };
    auto number = [&t](const char* name) { return int(t.FieldByName(QString::fromLatin1(name)).AsInteger()); };
    return CloneDiffers(text("HouseAddress"), text("OrigAddress"), number("SaleTypeInt"), number("OrigSaleTypeInt"),
                        text("ClientGUID"), text("OrigClientGUID"));
}

// The price caption depends on the sale type, so it is refreshed together with the button. Without
// a row the caption stays as it was.
void TClonePropertyForm::updateActions()
{
    btnSave->setEnabled(CanSave());
    if (m_memTblAddress->RecNo() > 0)
        lblAskPrice->setText(AskPriceCaption(int(m_memTblAddress->FieldByName(QStringLiteral("SaleTypeInt")).AsInteger())));
}

void TClonePropertyForm::EditAddress()
{
    if (EditAddressDlg(this, *m_memTblAddress, QStringLiteral("HouseAddress")))
        Reload();
}

void TClonePropertyForm::ChooseVendor()
{
    const TClientOutcome client = ModuleRegistry::instance().open(TClientRequest{
        .owner = this, .surnameLookup = true, .banner = QStringLiteral("Cloning Property")});
    if (!client.accepted || client.clientGUID.isEmpty())
        return;
    // A row that is only being browsed must be put into edit state before a field is set; one
    // already being edited or inserted is left in its state. The change is not posted here.
    TMemTable& t = *m_memTblAddress;
    if (t.State() == dsBrowse)
        t.Edit();
    t.FieldByName(QStringLiteral("ClientGUID")).SetValue(client.clientGUID);
    edNewVendor->setPlainText(GetClientAddressBlock(client.clientGUID, true, false, false, false));
    updateActions();
}

// Subtracts half the dialog's size from the owner's centre on the screen. With the owner's centre
// at (800, 500), a dialog of 460 by 360 has its own centre at (229, 179) and goes to (571, 321).
// Done at showing, when the layout has settled the size.
void TClonePropertyForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* owner = parentWidget())
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
}

} // namespace hlm
