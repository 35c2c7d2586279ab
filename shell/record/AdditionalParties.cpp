/*
 * Shows the further people linked to one record and edits those links, with the client's details,
 * contact entries and notes beside the list. Load points the table at a record; from then on a
 * move to another row runs scrolled, which refills the client panes and sets the actions. A new
 * link or changed note stays pending in m_rows until PostPending saves it or a cancel drops it,
 * and loading or adding settles a pending edit first. Display names are held in m_names under the
 * upper-case client GUID and must be read again when links or clients change.
 */
#include "shell/record/AdditionalParties.h"

#include "contacts/api/ClientWindow.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/clients/ClientRules.h"
#include "shell/clients/ContactEntries.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Turns CRLF line ends into plain LF for the text box. The text is taken by value, so the caller's
// string is not changed.
QString memoText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// Works inside the caller's unit and does not commit: the caller must do so once a client GUID
// comes back. An empty result means no client was copied and no link was written.
QString AddPartyFromPrimary(db::Unit& unit, const TAdditionalPartyKind& kind, const QString& recordGUID,
                            const QString& primaryClientGUID, const QString& branchRef)
{
    const QString client = CopyClientForAnotherParty(unit, primaryClientGUID, branchRef);
    if (client.isEmpty())
        return {};
    // Table and column names cannot be bound as parameters, so they go through sql::ident into the
    // text, while the values are bound. The link row gets a new GUID of its own, separate from the
    // client's.
    sql::exec(unit.db(),
              QStringLiteral("INSERT INTO %1 (\"GUID\", %2, ClientGUID) VALUES (?, ?, ?)")
                  .arg(sql::ident(kind.table), sql::ident(kind.table, kind.keyColumn)),
              {NewGuid(), recordGUID, client});
    return client;
}

TAdditionalPartiesPanel::TAdditionalPartiesPanel(THWDataModule& dm, const TAdditionalPartyKind& kind, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_kind(kind)
{
    m_rows = std::make_unique<TTable>(dm.dbHollowmere(), kind.table);
    m_rows->SetName(QStringLiteral("q") + kind.table);
    m_rows->SetIndexFieldNames(QStringLiteral("ClientGUID"));
    // Fills a new row with the current record and the client waiting in m_toInsert, which must
    // therefore be set before Append. It is cleared at once so that a later new row cannot pick up
    // the same client.
    m_rows->OnNewRecord = [this](TDataSet& ds) {
        ds.FieldByName(m_kind.keyColumn).SetValue(m_record);
        ds.FieldByName(QStringLiteral("ClientGUID")).SetValue(m_toInsert);
        m_toInsert.clear();
    };
    m_rows->AfterScroll = [this](TDataSet&) { scrolled(); };
    m_links = std::make_unique<TFieldLinks>(*m_rows);

    auto* layout = new QGridLayout(this);
    auto* list = new QGroupBox(QStringLiteral("Additional ") + kind.word.at(0).toUpper() + kind.word.mid(1) +
                                   QStringLiteral("s"),
                               this);
    auto* ll = new QVBoxLayout(list);
    bar = new QToolBar(this);
    bar->setObjectName(kind.barName);
    const auto action = [this](const QString& name, const QString& caption, void (TAdditionalPartiesPanel::*run)()) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(m_kind.actionPrefix + name);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    aAdd = action(QStringLiteral("Add"), QStringLiteral("Add"), &TAdditionalPartiesPanel::aAddExecute);
    aAddSame = action(QStringLiteral("AddSame"), QStringLiteral("Add using primary ") + kind.word + QStringLiteral("'s details"),
                      &TAdditionalPartiesPanel::aAddSameExecute);
    aSave = action(QStringLiteral("Save"), QStringLiteral("Save"), &TAdditionalPartiesPanel::PostPendingSlot);
    aCancel = action(QStringLiteral("Cancel"), QStringLiteral("Cancel"), &TAdditionalPartiesPanel::aCancelExecute);
    aDelete = action(QStringLiteral("Delete"), QStringLiteral("Delete"), &TAdditionalPartiesPanel::aDeleteExecute);
    layout->addWidget(bar, 0, 0, 1, 2);

    gParties = new TGrid(list);
    gParties->setObjectName(kind.gridName);
    // All three columns read the ClientGUID field and differ in their names and text functions.
    // This one ignores the value and shows the same envelope on every row.
    TGridColumn letters = TGridColumn::Field(kind.gridName + QStringLiteral("SentLetters"), QStringLiteral("ClientGUID"));
    letters.Width = 28;
    letters.Sortable = false;
    letters.OnGetText = [](const QVariant&) { return QStringLiteral("\u2709"); };
    letters.Hint = QStringLiteral("Letters sent: click to open them");
    TGridColumn client = TGridColumn::Field(kind.gridName + QStringLiteral("ClientGUID"), QStringLiteral("ClientGUID"));
    client.Visible = false;
    client.Choosable = false;
    TGridColumn name = TGridColumn::Field(kind.gridName + QStringLiteral("NameAndAddress"), QStringLiteral("ClientGUID"),
                                          QStringLiteral("Name & Address"));
    name.Width = 360;
    // The key is put in upper case as readNames stores it, so a GUID written in another case still
    // finds its name. A client not in the map shows as blank.
    name.OnGetText = [this](const QVariant& v) { return m_names.value(v.toString().toUpper()); };
    name.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, Additional ") + kind.word.at(0).toUpper() +
                                                          kind.word.mid(1) + QStringLiteral("s")};
    gParties->SetColumns({letters, client, name});
    gParties->SetReadOnly(true);
    gParties->SetSwallowInsertDelete(true);
    gParties->SetIncrementalSearch(true);
    gParties->SetNoRowsText(QStringLiteral("<No Additional ") + kind.word.at(0).toUpper() + kind.word.mid(1) +
                            QStringLiteral("s>"));
    gParties->SetDataSet(m_rows.get());
    connect(gParties->View(), &QAbstractItemView::doubleClicked, this, [this] { EditClient(); });
    connect(gParties->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The column is found by name, so the click does not depend on where the column stands in
        // the grid.
        if (index.column() == gParties->Model()->columnIndex(m_kind.gridName + QStringLiteral("SentLetters")))
            LettersClick();
    });
    ll->addWidget(gParties, 1);
    layout->addWidget(list, 1, 0, 2, 1);

    auto* person = new QGroupBox(QStringLiteral("Client"), this);
    auto* pl = new QVBoxLayout(person);
    edClient = new QPlainTextEdit(person);
    edClient->setObjectName(kind.clientName);
    edClient->setReadOnly(true);
    edClient->setMaximumHeight(90);
    pl->addWidget(edClient);
    // The function reads m_contacts when it is called, because scrolled replaces that dataset for
    // every row; a plain pointer captured here would soon be stale.
    gContacts = NewContactEntriesGrid(person, [this] { return m_contacts.get(); });
    gContacts->setObjectName(kind.contactsName);
    pl->addWidget(gContacts, 1);
    layout->addWidget(person, 1, 1);

    auto* notes = new QGroupBox(QStringLiteral("Notes"), this);
    auto* nl = new QVBoxLayout(notes);
    edNotes = new QPlainTextEdit(notes);
    edNotes->setObjectName(kind.notesName);
    edNotes->setTabChangesFocus(true);
    m_links->Link(edNotes, QStringLiteral("Notes"));
    // Save and Cancel depend on the dataset's state, so they are worked out again when a linked
    // field changes.
    m_links->OnFieldChanged = [this](const QString&) { updateActions(); };
    nl->addWidget(edNotes);
    layout->addWidget(notes, 2, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    // The add actions need a client window in the registry. Listening here lets them follow one
    // that is registered after this panel is made.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TAdditionalPartiesPanel::updateActions);
    updateActions();
}

// The grids are child widgets and are destroyed after this class's members, so they must let go of
// the datasets here. The field links work on m_rows and are dropped while it still exists.
TAdditionalPartiesPanel::~TAdditionalPartiesPanel()
{
    gParties->SetDataSet(nullptr);
    gContacts->SetDataSet(nullptr);
    m_links.reset();
}

// With "tenant" as the word, banner("Editing existing") gives "Editing existing additional
// tenant".
QString TAdditionalPartiesPanel::banner(const QString& start) const
{
    return start + QStringLiteral(" additional ") + m_kind.word;
}

// The pending edit is settled before m_record changes, since it belongs to the old record and
// PostPending reads the names by m_record. An edit that cannot be saved is cancelled, and the new
// record is loaded all the same.
void TAdditionalPartiesPanel::Load(const QString& recordGUID, const QString& primaryClientGUID, bool archive)
{
    // A person added or a note typed is saved before the list moves on.
    if (IsEditing() && !PostPending())
        m_rows->Cancel();
    // Closing and opening the table can fire AfterScroll while the names are still the old ones.
    // The flag makes scrolled return at once; it is called once at the end instead.
    m_loading = true;
    m_record = recordGUID;
    m_primary = primaryClientGUID;
    m_archive = archive;
    m_links->SetReadOnly(archive);
    gParties->BeginUpdate();
    m_rows->Close();
    // An empty GUID leaves the table closed, so scrolled finds no row, the client text stays empty
    // and the actions are disabled.
    if (!recordGUID.isEmpty()) {
        m_rows->SetWhere(sql::ident(m_kind.table, m_kind.keyColumn) + QStringLiteral(" = ?"), {recordGUID});
        m_rows->Open();
        // Read before EndUpdate, so the names are there when the grid shows the new rows.
        readNames();
    }
    gParties->EndUpdate();
    m_loading = false;
    scrolled();
}

// Fetches the names for the whole record in one query, so the grid's text function needs no query
// per row. The join reads saved links: a row still being inserted is missing from the result.
void TAdditionalPartiesPanel::readNames()
{
    m_names.clear();
    QSqlQuery q = sql::exec(m_dm.dbHollowmere(),
                            QStringLiteral("SELECT C.\"GUID\", C.NameAndAddressString FROM %1 A JOIN Clients C ON "
                                           "C.\"GUID\" = A.ClientGUID WHERE A.%2 = ?")
                                .arg(sql::ident(m_kind.table), sql::ident(m_kind.table, m_kind.keyColumn)),
                            {m_record});
    while (q.next())
        m_names.insert(q.value(0).toString().toUpper(), q.value(1).toString());
}

void TAdditionalPartiesPanel::scrolled()
{
    if (m_loading)
        return;
    edClient->clear();
    QString client;
    // An open table can be empty, so RecNo is tested before the field is read.
    if (m_rows->Active() && m_rows->RecNo() > 0)
        client = m_rows->FieldByName(QStringLiteral("ClientGUID")).AsString();
    if (!client.isEmpty()) {
        try {
            edClient->setPlainText(memoText(GetClientAddressBlock(client, true, false, false, false)));
        } catch (const std::exception&) {
            edClient->clear(); // the block stays empty when the client cannot be read
        }
    }
    // Assigning m_contacts destroys the previous dataset. The grid is detached first so that it
    // does not hold a dataset that is gone.
    gContacts->SetDataSet(nullptr);
    m_contacts = OpenContactEntries(m_dm.dbHollowmere(), client);
    gContacts->SetDataSet(m_contacts.get());
    updateActions();
}

bool TAdditionalPartiesPanel::IsEditing() const
{
    return m_rows->Active() && (m_rows->State() == dsEdit || m_rows->State() == dsInsert);
}

// True means the caller may go on, which includes having nothing to save. False means the save did
// not go through, and the callers that add a person then stop.
bool TAdditionalPartiesPanel::PostPending()
{
    if (!IsEditing())
        return true;
    bool saved = false;
    try {
        saved = m_dm.OptimisticPost(*m_rows);
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return false;
    }
    // A newly posted link is now in the table, so the query can find its name.
    readNames();
    scrolled();
    return saved;
}

// Dropping an insert makes another row current, or none, so the client panes are filled again even
// though the user did not move.
void TAdditionalPartiesPanel::CancelPending()
{
    if (IsEditing())
        m_rows->Cancel();
    scrolled();
}

void TAdditionalPartiesPanel::aAddExecute()
{
    // The enabled state is tested here too, because the method can be called without going through
    // the action. A pending edit is saved first; if that fails, no client window opens.
    if (!aAdd->isEnabled() || !PostPending())
        return;
    const TClientOutcome client = ModuleRegistry::instance().open(
        TClientRequest{.owner = window(), .category = ccClient, .additional = true,
                       .banner = QStringLiteral("Either choose an existing client as the additional ") + m_kind.word +
                                 QStringLiteral(" or enter new details")});
    if (!client.accepted || client.clientGUID.isEmpty())
        return;
    const QString name = sql::scalar(m_dm.dbHollowmere(),
                                     QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"),
                                     {client.clientGUID})
                             .toString();
    // The link is not saved yet, so readNames could not find this client. The name is put in the
    // map before Append so that the new row has its text.
    m_names.insert(client.clientGUID.toUpper(), name);
    m_toInsert = client.clientGUID;
    m_rows->Append();
    // Set after Append so that it replaces whatever a scroll to the new row has shown. The row
    // then stays pending until it is saved or cancelled.
    edClient->setPlainText(memoText(name));
    updateActions();
}

void TAdditionalPartiesPanel::aAddSameExecute()
{
    if (!aAddSame->isEnabled() || !PostPending())
        return;
    QString client;
    try {
        // The new client, its contact entries and its link: all or none.
        db::Unit unit(m_dm.dbHollowmere());
        client = AddPartyFromPrimary(unit, m_kind, m_record, m_primary, m_dm.Branch.ThisBranchRef);
        // Returning here skips the commit, so nothing from the unit is kept.
        if (client.isEmpty())
            return;
        unit.commit();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return;
    }
    // The link was written by SQL and not through m_rows, so the table must be read again before
    // Locate can find it. Load receives references to the members it sets; those assignments leave
    // them as they are.
    Load(m_record, m_primary, m_archive);
    m_rows->Locate(QStringLiteral("ClientGUID"), client, loCaseInsensitive);
    // The user types the person's names next.
    ModuleRegistry::instance().open(TClientRequest{.owner = window(), .addressView = edClient, .clientGUID = client,
                                                   .category = ccClient,
                                                   .banner = banner(QStringLiteral("Editing existing")),
                                                   .caption = window()->windowTitle(), .startEditing = true});
    // Loaded a second time to pick up the names typed in the client window. Reopening the table
    // loses the position, so the row is located again.
    Load(m_record, m_primary, m_archive);
    m_rows->Locate(QStringLiteral("ClientGUID"), client, loCaseInsensitive);
}

// The action helper takes methods that return void, and PostPending returns bool. A failed save
// leaves PostPending before it reaches scrolled, so the actions are updated here.
void TAdditionalPartiesPanel::PostPendingSlot()
{
    PostPending();
    updateActions();
}

void TAdditionalPartiesPanel::aCancelExecute()
{
    if (!IsEditing())
        return;
    // An answer other than Yes, such as closing the dialog, keeps the edit.
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) != mrYes)
        return;
    CancelPending();
}

void TAdditionalPartiesPanel::aDeleteExecute()
{
    if (!aDelete->isEnabled())
        return;
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this ") + m_kind.word + QLatin1Char('?'),
                       mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    try {
        // An inserted row that was not posted exists in the dataset alone, so it is cancelled; a
        // posted row is deleted from the table.
        if (m_rows->State() == dsInsert)
            m_rows->Cancel();
        else
            m_rows->Delete();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        // The rows are read again so that the list matches the database after a failed delete.
        m_rows->Refresh();
    }
    scrolled();
}

void TAdditionalPartiesPanel::EditClient()
{
    // A double-click gets here without an action's enabled state to stop it, so the conditions are
    // tested in full: a current row, no archived record and a registered client window.
    if (!m_rows->Active() || m_rows->RecNo() <= 0 || m_archive || !ModuleRegistry::instance().has<TClientRequest>())
        return;
    const QString client = m_rows->FieldByName(QStringLiteral("ClientGUID")).AsString();
    if (client.isEmpty())
        return;
    ModuleRegistry::instance().open(TClientRequest{.owner = window(), .addressView = edClient, .clientGUID = client,
                                                   .category = ccClient,
                                                   .banner = banner(QStringLiteral("Editing existing"))});
    // The client's name may have changed while the link row did not, so the grid gets no notice
    // from its dataset. The names are read again and a repaint is requested.
    readNames();
    gParties->View()->viewport()->update();
    scrolled();
}

void TAdditionalPartiesPanel::LettersClick()
{
    // Does nothing until the owner of the panel has set OpenLetters. The archive flag is not
    // tested, so letters can be opened for an archived record too.
    if (!OpenLetters || !m_rows->Active() || m_rows->RecNo() <= 0)
        return;
    const QString client = m_rows->FieldByName(QStringLiteral("ClientGUID")).AsString();
    if (!client.isEmpty())
        OpenLetters(client);
}

// Works out every action from the current state, so it can be called at any time and in any order.
// On a closed table or an archived record all five are disabled. While a row is being edited, both
// add actions are off and Save and Cancel are on.
void TAdditionalPartiesPanel::updateActions()
{
    const bool open = m_rows->Active() && !m_archive;
    const bool clients = ModuleRegistry::instance().has<TClientRequest>();
    const QString waits = QStringLiteral("Waits for the client record window");
    const bool editing = IsEditing();
    EnableAction(aAdd, open && clients && !editing, clients ? QString() : waits);
    // Without a primary client there are no details to copy, so this one also needs m_primary.
    EnableAction(aAddSame, open && clients && !editing && !m_primary.isEmpty(), clients ? QString() : waits);
    aSave->setEnabled(open && editing);
    aCancel->setEnabled(open && editing);
    // Stays available for a row being inserted when it has a record number; aDeleteExecute then
    // cancels the insert.
    aDelete->setEnabled(open && m_rows->RecNo() > 0);
}

} // namespace hlm
