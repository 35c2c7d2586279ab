/*
 * Shows one property's marketing expenses in an editable grid with Add, Save, Cancel and Delete
 * buttons. LoadExpenses picks the property and opens the query; m_house then supplies the key for
 * rows added later. The buttons and the grid work on the same m_table, and saving from either goes
 * through post(). After each of these steps updateActions sets the buttons from the table's state
 * and the archive flag.
 */
#include "property/record/HouseExpenses.h"

#include "platform/system/Clock.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm {

TMarketingExpensesPanel::TMarketingExpensesPanel(QSqlDatabase& db, QWidget* parent)
    : QWidget(parent)
    , m_table(std::make_unique<TQuery>(
          db, QStringLiteral("SELECT * FROM MarketingExpenses WHERE HouseGUID = ? ORDER BY \"Date\"")))
{
    m_table->SetName(QStringLiteral("tblMarketingExpenses"));
    // One property's few rows, read again on every move of the window.
    m_table->SetWholeResult(true);
    m_table->SetUpdateTable(QStringLiteral("MarketingExpenses"));
    // A new row gets the key of the property last loaded, without which the query's WHERE would
    // not find it again. The date comes from ServerDate, and billing the client is on until the
    // user clears it.
    m_table->OnNewRecord = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("HouseGUID")).SetAsString(m_house);
        ds.FieldByName(QStringLiteral("Date")).SetAsDate(ServerDate());
        ds.FieldByName(QStringLiteral("BillClient")).SetAsBoolean(true);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    aMEAdd = bar->addAction(QStringLiteral("Add"));
    aMESave = bar->addAction(QStringLiteral("Save"));
    aMECancel = bar->addAction(QStringLiteral("Cancel"));
    aMEDelete = bar->addAction(QStringLiteral("Delete"));
    aMEAdd->setObjectName(QStringLiteral("aMEAdd"));
    aMESave->setObjectName(QStringLiteral("aMESave"));
    aMECancel->setObjectName(QStringLiteral("aMECancel"));
    aMEDelete->setObjectName(QStringLiteral("aMEDelete"));
    connect(aMEAdd, &QAction::triggered, this, [this] {
        m_table->Append();
        updateActions();
    });
    connect(aMESave, &QAction::triggered, this, [this] { post(); });
    // Unsaved input is dropped only on mrYes, which the button labelled "Discard" stands for. With
    // another answer the edit stays open, and the buttons are refreshed either way.
    connect(aMECancel, &QAction::triggered, this, [this] {
        if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation,
                           {mbYes, mbNo}, 0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")})
            == mrYes)
            m_table->Cancel();
        updateActions();
    });
    connect(aMEDelete, &QAction::triggered, this, [this] {
        if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                           {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
            == mrYes)
            m_table->Delete();
        updateActions();
    });
    layout->addWidget(bar);

    gMarketingExpenses = new TGrid(this);
    gMarketingExpenses->setObjectName(QStringLiteral("gMarketingExpenses"));
    TGridColumn narrative =
        TGridColumn::Field(QStringLiteral("Narrative"), QStringLiteral("Narrative"), QStringLiteral("Narrative"));
    // Without the data module the column simply has no pick list. The values must be set before
    // SetColumns, as the column is copied into the list passed there.
    if (HWDataModule)
        narrative.Values = GridValueList(HWDataModule->PickList(QStringLiteral("MarketingExpensesCombo")));
    gMarketingExpenses->SetColumns({
        TGridColumn::Field(QStringLiteral("Date"), QStringLiteral("Date"), QStringLiteral("Date")),
        TGridColumn::Field(QStringLiteral("UserRef"), QStringLiteral("UserRef"), QStringLiteral("Ref")),
        narrative,
        TGridColumn::Field(QStringLiteral("Amount"), QStringLiteral("Amount"), QStringLiteral("Amount")),
        TGridColumn::Field(QStringLiteral("DatePaid"), QStringLiteral("DatePaid"), QStringLiteral("Date Paid")),
        TGridColumn::Field(QStringLiteral("AmountPaid"), QStringLiteral("AmountPaid"), QStringLiteral("Amount Paid")),
        TGridColumn::Field(QStringLiteral("BillClient"), QStringLiteral("BillClient"), QStringLiteral("Bill Client")),
    });
    gMarketingExpenses->SetKeyField(QStringLiteral("GUID"));
    // A row posted from within the grid takes the same route as the Save button, so it gets the
    // same optimistic posting and the buttons follow.
    gMarketingExpenses->SetPostHandler([this](TDataSet&) { post(); });
    gMarketingExpenses->SetDataSet(m_table.get());
    layout->addWidget(gMarketingExpenses, 1);
    updateActions();
}

// The grid is a child widget, deleted by the QWidget base after this class's members are gone. It
// has to let go of the dataset here, or it would still point to the destroyed m_table.
TMarketingExpensesPanel::~TMarketingExpensesPanel()
{
    gMarketingExpenses->SetDataSet(nullptr);
}

bool TMarketingExpensesPanel::editing() const
{
    return m_table->State() == dsEdit || m_table->State() == dsInsert;
}

// With the data module the result is that of OptimisticPost. Without it the row is posted
// directly, and only in edit or insert state; the result is then true even when there was nothing
// to post.
bool TMarketingExpensesPanel::post()
{
    bool ok = true;
    if (HWDataModule)
        ok = HWDataModule->OptimisticPost(*m_table);
    else if (editing())
        m_table->Post();
    updateActions();
    return ok;
}

// m_house is set together with the query's parameter, so that the rows shown and the rows added
// belong to the same property. The query is closed first and reopened with the new GUID.
void TMarketingExpensesPanel::LoadExpenses(const QString& houseGUID)
{
    m_house = houseGUID;
    m_table->Close();
    m_table->SetParams({houseGUID});
    m_table->Open();
    updateActions();
}

void TMarketingExpensesPanel::SetArchive(bool archive)
{
    m_archive = archive;
    gMarketingExpenses->SetReadOnly(archive);
    updateActions();
}

// Must run after whatever changes the table's state, its rows or the archive flag. For example,
// three rows being browsed in a current property give Add and Delete but no Save or Cancel; an
// archived property disables all four.
void TMarketingExpensesPanel::updateActions()
{
    const bool open = m_table->Active();
    aMEAdd->setEnabled(!m_archive && open);
    aMESave->setEnabled(!m_archive && open && editing());
    aMECancel->setEnabled(!m_archive && open && editing());
    aMEDelete->setEnabled(!m_archive && open && m_table->RecordCount() > 0);
}

} // namespace hlm
