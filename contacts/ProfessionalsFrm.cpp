/*
 * Shows the professionals of one category in a list, with the contact record and contact entries
 * of the focused one beside it, and lets the user add, edit, clone and delete them. reload() opens
 * a new m_list and places the focus; focusedChanged() then fills the right side from the focused
 * client. The grids point at datasets the form owns, so a grid is detached before its dataset is
 * replaced or freed. Each row is a link with two keys: deleting and cloning use its GUID, editing
 * uses its ClientGUID.
 */
#include "contacts/ProfessionalsFrm.h"

#include "shell/data/ClientNames.h"
#include "shell/clients/ClientRules.h"
#include "shell/clients/ContactEntries.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "shell/clients/Professionals.h"
#include "shell/data/RefNumbers.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

QSqlDatabase& listDb()
{
    return HWDataModule->dbHollowmere();
}

QString capitalised(const QString& noun)
{
    // "estate agent" becomes "Estate Agent". The words must be parted by single blanks, since each
    // needs a first character to raise.
    QStringList words = noun.split(QLatin1Char(' '));
    for (QString& w : words)
        w[0] = w.at(0).toUpper();
    return words.join(QLatin1Char(' '));
}

} // namespace

TProfessionalsForm::TProfessionalsForm(QWidget* owner, int cat) : QDialog(owner), Category(cat)
{
    setObjectName(QStringLiteral("ProfessionalsForm"));
    setWindowTitle(ProfessionalsCaption(cat));

    barNav = new QToolBar(this);
    barNav->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto action = [this](const QString& caption, const QString& icon, void (TProfessionalsForm::*slot)()) {
        QAction* a = barNav->addAction(QIcon::fromTheme(icon), caption);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("Add"), QStringLiteral("list-add"), &TProfessionalsForm::AddClick);
    action(QStringLiteral("Delete"), QStringLiteral("list-remove"), &TProfessionalsForm::DeleteClick);
    action(QStringLiteral("Save"), QStringLiteral("document-save"), &TProfessionalsForm::SaveClick);
    action(QStringLiteral("Cancel"), QStringLiteral("process-stop"), &TProfessionalsForm::CancelClick);
    action(QStringLiteral("Clone"), QStringLiteral("edit-copy"), &TProfessionalsForm::CloneClick);

    m_grid = new TGrid(this);
    TGridColumn name = TGridColumn::Field(QStringLiteral("ClientName"), QStringLiteral("ClientName"),
                                          QStringLiteral("Name"));
    name.Width = 260;
    name.ReadOnly = true;
    name.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, ") + ProfessionalsCaption(cat)};
    TGridColumn company = TGridColumn::Field(QStringLiteral("CompanyName"), QStringLiteral("CompanyName"),
                                             QStringLiteral("Company"));
    company.Visible = false;
    company.ReadOnly = true;
    m_grid->SetColumns({name, company});
    m_grid->SetKeyField(QStringLiteral("GUID"));
    m_grid->SetReadOnly(true);
    m_grid->SetFindPanelMode(TFindPanelMode::OnCtrlF);
    connect(m_grid, &TGrid::FocusedRowChanged, this, [this] { focusedChanged(); });
    connect(m_grid->View(), &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });

    edClient = new QPlainTextEdit(this);
    edClient->setObjectName(QStringLiteral("edClient"));
    edClient->setReadOnly(true);
    auto* editButton = new QToolButton(this);
    editButton->setText(QStringLiteral("..."));
    connect(editButton, &QToolButton::clicked, this, &TProfessionalsForm::EditClick);

    // The function reads m_telephones at each call, so clicks reach the current query even though
    // focusedChanged() replaces it with every change of row.
    m_phones = NewContactEntriesGrid(this, [this]() -> TDataSet* { return m_telephones.get(); });

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    auto* memoRow = new QHBoxLayout;
    memoRow->addWidget(edClient);
    memoRow->addWidget(editButton, 0, Qt::AlignTop);
    rightLayout->addWidget(new QLabel(QStringLiteral("Contact Record"), right));
    rightLayout->addLayout(memoRow, 1);
    rightLayout->addWidget(m_phones, 1);
    auto* split = new QSplitter(this);
    split->addWidget(m_grid);
    split->addWidget(right);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(barNav);
    layout->addWidget(split, 1);
    resize(820, 520);

    // Comes after all widgets are made, because reload() and the focusedChanged() it calls use
    // m_grid, m_phones and edClient.
    reload();
    CentreFormOnControl(this, owner);
}

// Defined here, where the full query type needed to destroy the owned datasets is known.
TProfessionalsForm::~TProfessionalsForm() = default;

TDataSet& TProfessionalsForm::tblProfessionals()
{
    return *m_list;
}

TDataSet& TProfessionalsForm::qTelephones()
{
    // There is a query only while a row with a client is focused; otherwise m_telephones is null
    // and this must not be called.
    return *m_telephones;
}

void TProfessionalsForm::reload(const QString& focusClientGUID)
{
    // A table name cannot be bound as a parameter, so it is quoted as an identifier and placed in
    // the text.
    const QString table = sql::ident(ProfessionalTable(Category));
    // The old query is destroyed when m_list is assigned below, so the grid must let go of it
    // first.
    m_grid->SetDataSet(nullptr);
    // The left join keeps links whose client row is not found; their name is empty. COALESCE wraps
    // each part with its separator, so a null surname takes its comma along: Smith, J and Mr give
    // "Smith, J Mr", without the surname "J Mr".
    m_list = std::make_unique<TQuery>(
        listDb(), QStringLiteral("SELECT L.\"GUID\", L.RecRv, L.ClientGUID, L.AmendDateTime, "
                             "CAST(COALESCE(C.Surname || ', ', '') || COALESCE(C.Initials || ' ', '') || "
                             "COALESCE(C.Salutation, '') AS VARCHAR(53)) AS ClientName, C.Company AS CompanyName "
                             "FROM %1 L LEFT JOIN Clients C ON C.\"GUID\" = L.ClientGUID ORDER BY L.ClientGUID")
                  .arg(table));
    m_list->SetName(QStringLiteral("tblProfessionals"));
    m_list->SetUpdateTable(ProfessionalTable(Category));
    m_list->Open();
    m_grid->SetDataSet(m_list.get());
    // Sorted before the focus is placed, so that the row numbers used below refer to the sorted
    // list.
    m_grid->SortBy(QStringLiteral("ClientName"));
    if (!focusClientGUID.isEmpty())
        focusClient(focusClientGUID);
    else if (!m_list->IsEmpty())
        m_grid->FocusRow(0);
    // Called outright, so that the right side is filled, or cleared for an empty list, whether or
    // not the grid has signalled a change of row.
    focusedChanged();
}

QString TProfessionalsForm::focusedLink()
{
    // The fields are read from the current record of m_list, so this relies on that record moving
    // with the grid's focus.
    if (!m_list || m_list->IsEmpty() || m_grid->FocusedRow() < 0)
        return {};
    return m_list->FieldByName(QStringLiteral("GUID")).AsString();
}

QString TProfessionalsForm::focusedClient()
{
    // Going through focusedLink() reuses its checks for a missing list, an empty one and no
    // focused row.
    if (focusedLink().isEmpty())
        return {};
    return m_list->FieldByName(QStringLiteral("ClientGUID")).AsString();
}

void TProfessionalsForm::focusClient(const QString& clientGUID)
{
    // Record numbers start at 1 and grid rows at 0. A client not in the list leaves the focus
    // where it was.
    if (m_list->Locate(QStringLiteral("ClientGUID"), clientGUID))
        m_grid->FocusRow(m_list->RecNo() - 1);
}

void TProfessionalsForm::focusedChanged()
{
    const QString client = focusedClient();
    // Detached before either path below frees the query that the grid is showing.
    m_phones->SetDataSet(nullptr);
    if (client.isEmpty()) {
        edClient->clear();
        m_telephones.reset();
        return;
    }
    edClient->setPlainText(GetClientAddressBlock(client, true, false, true, false));
    m_telephones = OpenContactEntries(listDb(), client);
    m_phones->SetDataSet(m_telephones.get());
}

void TProfessionalsForm::AddClick()
{
    TClientForm form({.owner = this, .owningForm = this, .addressView = edClient, .category = Category,
                      .createProfessionalLink = true});
    form.lblBanner->setText(QStringLiteral("Either choose an existing %1 or enter the new details")
                                .arg(ProfessionalNoun(Category)));
    const bool ok = RunModal(form) == QDialog::Accepted;
    // GoToInstead counts as well as acceptance: the dialog then closes without being accepted, yet
    // its ClientGUID names the client to focus.
    if (ok || form.GoToInstead)
        reload(form.ClientGUID);
}

void TProfessionalsForm::EditClick()
{
    const QString client = focusedClient();
    if (client.isEmpty()) {
        ShowMessageDlg(this,
                       QStringLiteral("Please select the individual contact you wish to update first by expanding the "
                                      "company list - See help for further information!"),
                       mtError, {mbOK}, 2277);
        return;
    }
    TClientForm form({.owner = this, .owningForm = this, .addressView = edClient, .clientGUID = client, .category = Category});
    form.lblBanner->setText(QStringLiteral("Editing existing %1").arg(ProfessionalNoun(Category)));
    RunModal(form);
    // The list is read again whatever the dialog returned. The client was noted beforehand, as the
    // old list is gone once reload() runs.
    reload(client);
}

void TProfessionalsForm::DeleteClick()
{
    const QString link = focusedLink();
    if (link.isEmpty())
        return;
    bool inUse = false;
    try {
        inUse = ProfessionalInUse(listDb(), Category, link);
    } catch (const DbError&) {
        inUse = false; // a check that cannot be run offers the deletion
    }
    if (inUse) {
        ShowMessageDlg(this, ProfessionalInUseWarning(Category), mtWarning, {mbOK});
        return;
    }
    // Anything but an explicit yes leaves the entry alone.
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    // The right side is emptied before the link goes, so that it holds no open query on that
    // client meanwhile. If the deletion fails, the reload() below fills it again.
    edClient->clear();
    m_phones->SetDataSet(nullptr);
    m_telephones.reset();
    try {
        DeleteProfessionalLink(listDb(), Category, link);
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
    }
    reload();
}

void TProfessionalsForm::CloneClick()
{
    const QString link = focusedLink();
    if (link.isEmpty())
        return;
    if (ShowMessageDlg(this, QStringLiteral("Clone selected %1?").arg(capitalised(ProfessionalNoun(Category))),
                       mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Clone"), QStringLiteral("Don't Clone")}) !=
        mrYes)
        return;
    QString newLink;
    try {
        // The reference number is drawn and the copy made in the same unit, so both are committed
        // together; an exception from either skips commit().
        db::Unit unit(listDb());
        const QString ref = GetNextRefNo(unit, HWDataModule->Branch.ThisBranchRef, QStringLiteral("C"));
        newLink = CloneProfessional(unit, Category, link, ref);
        unit.commit();
    } catch (const DbError& e) {
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return;
    }
    // CloneProfessional gives the key of the new link, but reload() places the focus by client, so
    // the client is read back from the link.
    const QString client =
        sql::scalar(listDb(), QStringLiteral("SELECT ClientGUID FROM %1 WHERE \"GUID\" = ?")
                              .arg(sql::ident(ProfessionalTable(Category))),
                    {newLink})
            .toString();
    reload(client);
    // EditClick() opens whichever row is focused, so it must follow the reload() that moves the
    // focus to the clone.
    EditClick();
}

void TProfessionalsForm::SaveClick()
{
    if (m_list)
        TClientRecord::PostDataSet(*m_list);
}

void TProfessionalsForm::CancelClick()
{
    // In browse state no edit is pending, so there is nothing to ask about.
    if (!m_list || m_list->State() == dsBrowse)
        return;
    // Any answer other than yes keeps the edit open with its changes.
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation, {mbYes, mbNo},
                       0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) == mrYes)
        m_list->Cancel();
}

} // namespace hlm
