/*
 * Shows the clients that match a filter in a modal grid and hands the chosen GUIDs back in
 * ClientList. The constructor fixes the filter, builds the widgets and does the first load; later
 * reads, whether from Show All or from a change to the Clients table, go through load() again.
 * That method points m_rows at either an in-memory list or an open query, and the accessors read
 * from there. Button, double-click and Enter all choose through SelectClick.
 */
#include "ClientLookupFrm.h"

#include "ChangeHub.h"
#include "Database.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "Grid.h"
#include "HWMisc.h"
#include "SqlDataset.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

QSqlDatabase& lookupDb()
{
    return HWDataModule->dbHollowmere();
}

} // namespace

TClientLookupForm::TClientLookupForm(QWidget* owner, const QStringList& ignore, const QStringList& include, int cat,
                                     const QString& sName)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ClientLookupForm"));
    setWindowTitle(ClientLookupCaption(cat));
    m_filter.ignore = ignore;
    m_filter.include = include;
    m_filter.category = cat;
    m_filter.surname = sName;

    m_grid = new TGrid(this);
    TGridColumn type = TGridColumn::Field(QStringLiteral("ClientType"), QStringLiteral("ClientType"),
                                          QStringLiteral("Type"));
    type.Width = 90;
    // Only the displayed text changes; the data set keeps the number, which FocusedClientType
    // returns.
    type.OnGetText = [](const QVariant& v) { return ClientTypeLabel(v.toInt()); };
    TGridColumn name = TGridColumn::Field(QStringLiteral("NameAndAddressString"), QStringLiteral("NameAndAddressString"),
                                          QStringLiteral("Name and Address"));
    name.Width = 520;
    name.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Clients")};
    m_grid->SetColumns({type, name});
    // SelectedKeys therefore yields client GUIDs, which SelectClick hands out and reload uses to
    // find the row again.
    m_grid->SetKeyField(QStringLiteral("GUID"));
    m_grid->SetReadOnly(true);
    m_grid->SetIncrementalSearch(true);
    m_grid->SetSearchFollowsFocus(true);
    m_grid->SetSearchColumn(QStringLiteral("NameAndAddressString"));
    m_grid->View()->installEventFilter(this);
    connect(m_grid->View(), &QAbstractItemView::doubleClicked, this, [this] { SelectClick(); });

    barDupe = new QWidget(this);
    auto* dupe = new QHBoxLayout(barDupe);
    dupe->setContentsMargins(0, 0, 0, 0);
    auto* useSelected = new QPushButton(QStringLiteral("Use Selected"), barDupe);
    auto* skip = new QPushButton(QStringLiteral("Skip && Continue Adding"), barDupe);
    dupe->addWidget(useSelected);
    dupe->addWidget(skip);
    barDupe->hide();
    connect(useSelected, &QPushButton::clicked, this, &TClientLookupForm::SelectClick);
    // Skipping is a plain reject: ClientList stays absent, just as after Close.
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);

    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnShowAll = new QPushButton(QStringLiteral("Show All"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    connect(btnSelect, &QPushButton::clicked, this, &TClientLookupForm::SelectClick);
    connect(btnShowAll, &QPushButton::clicked, this, &TClientLookupForm::ShowAllClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContext); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(barDupe);
    buttons->addStretch();
    buttons->addWidget(btnShowAll);
    buttons->addWidget(btnSelect);
    buttons->addWidget(help);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(720, 480);

    // Runs once the grid has its columns and key, and sets m_rows, which the accessors dereference
    // without a check.
    load(false);
    CentreFormOnControl(this, owner);
    // A client saved anywhere meanwhile shows as it now is.
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) {
        if (changes.touches(QStringLiteral("Clients")))
            reload();
    });
}

TClientLookupForm::~TClientLookupForm() = default;

void TClientLookupForm::load(bool all)
{
    // Works on a copy, so showAll never sticks to m_filter and the next load starts from the
    // caller's filter.
    TClientLookupFilter f = m_filter;
    f.showAll = all;
    // The grid lets go of its rows first, because the code below refills the list or destroys the
    // query it was showing.
    m_grid->SetDataSet(nullptr);
    if (!all && !f.surname.isEmpty()) {
        if (!m_list)
            m_list = std::make_unique<TClientLookupList>();
        m_list->Load(lookupDb(), Database::dialect(), f);
        m_rows = m_list.get();
    } else {
        const SqlFragment sql = ClientLookupSql(Database::dialect(), f);
        // Assigning the new query destroys the previous one, so references obtained from
        // qLUClients() do not outlive a load in this branch.
        m_query = std::make_unique<TQuery>(lookupDb(), sql.text);
        m_query->SetName(QStringLiteral("qLUClients"));
        m_query->SetParams(sql.params);
        m_query->Open();
        m_rows = m_query.get();
    }
    m_grid->SetDataSet(m_rows);
    // With a surname the same list comes back each time; otherwise "Show All"
    // switches between the full list and the filtered one.
    m_filtered = !all;
}

void TClientLookupForm::reload()
{
    // The key is taken before load(), which detaches the grid from its rows.
    const QString focused = m_grid->FocusedRow() >= 0 ? m_grid->SelectedKeys().value(0).toString() : QString();
    // load() takes "all", the opposite of m_filtered, so this repeats the current mode.
    load(!m_filtered);
    // RecNo counts from 1 and grid rows from 0: the third record is row 2. A client no longer
    // listed is not looked for further.
    if (!focused.isEmpty() && m_rows->Locate(QStringLiteral("GUID"), focused))
        m_grid->FocusRow(m_rows->RecNo() - 1);
}

void TClientLookupForm::ShowAllClick()
{
    // Without a surname this toggles: filtered loads all, and all loads filtered. With one the
    // argument is always false.
    load(m_filter.surname.isEmpty() && m_filtered);
}

void TClientLookupForm::SelectClick()
{
    // With nothing to choose the window simply stays open.
    if (!m_rows || m_rows->IsEmpty() || m_grid->FocusedRow() < 0)
        return;
    QStringList chosen;
    for (const QVariant& key : m_grid->SelectedKeys())
        chosen << key.toString();
    if (chosen.isEmpty())
        return;
    // Set before accept(), so the list is there when the caller's modal call returns.
    ClientList = chosen;
    accept();
}

TDataSet& TClientLookupForm::qLUClients()
{
    return *m_rows;
}

int TClientLookupForm::FocusedClientType()
{
    return m_rows->FieldByName(QStringLiteral("ClientType")).AsInteger();
}

bool TClientLookupForm::FocusedProspArchived()
{
    return m_rows->FieldByName(QStringLiteral("ProspArchived")).AsBoolean();
}

bool TClientLookupForm::FocusedHouseArchived()
{
    return m_rows->FieldByName(QStringLiteral("HouseArchived")).AsBoolean();
}

bool TClientLookupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->View() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed here; passed on, it could reach the dialog and press its default
        // button instead of choosing the row.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SelectClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace hlm
