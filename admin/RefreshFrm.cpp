/*
 * Lets a user pick records from a source list into a refresh list and save them for sending again.
 * populate runs the query of RefreshSourceSql and copies its rows into m_source; the buttons and
 * row dragging then move rows between m_source and m_refresh, which the two grids display.
 * aSaveExecute passes the GUIDs in m_refresh to SaveRefreshList, then empties that table and
 * reloads the source. A record is meant to be in one list at a time, so m_refresh has to be
 * emptied before the source is loaded again.
 */
#include "RefreshFrm.h"

#include "AdminListFrm.h"
#include "DataModule.h"
#include "Grid.h"
#include "GridRowDrag.h"
#include "HWMisc.h"
#include "Sql.h"
#include "Unit.h"
#include "SyncQueue.h"
#include "WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

// Appends to params in the order of the question marks: the reference pattern first, then the
// archived flag. For houses of branch "AB" with Live, the conditions are "H.HouseRef LIKE ? AND
// H.Archived = ?" and params gains "AB%" and false. The aliases Ref and NameAddress must match the
// names in defineFields, because populate copies by field name.
QString RefreshSourceSql(bool isHouses, bool allBranches, TRefreshSource source, const QString& thisBranchRef,
                         QVariantList& params)
{
    QString text;
    QStringList where;
    if (isHouses) {
        text = QStringLiteral("SELECT H.Archived, H.HouseRef AS Ref, H.AmendDateTime, H.AddressString AS NameAddress, "
                              "H.\"GUID\", H.SaleStatusInt, H.UploadToWeb FROM Houses H");
        where << (allBranches ? QStringLiteral("H.\"GUID\" IS NOT NULL") : QStringLiteral("H.HouseRef LIKE ?"));
    } else {
        // The left join keeps applicants without a matching client; their NameAddress is null.
        text = QStringLiteral("SELECT P.Archived, P.ProspRef AS Ref, P.AmendDateTime, C.NameAndAddressString AS NameAddress, "
                              "P.\"GUID\" FROM Prospects P LEFT JOIN Clients C ON C.\"GUID\" = P.ClientGUID");
        if (!allBranches)
            where << QStringLiteral("P.ProspRef LIKE ?");
    }
    if (!allBranches)
        params << thisBranchRef + QLatin1Char('%');
    const QString archived = isHouses ? QStringLiteral("H.Archived") : QStringLiteral("P.Archived");
    // Both adds no condition and no parameter.
    if (source == TRefreshSource::Live) {
        where << archived + QStringLiteral(" = ?");
        params << false;
    } else if (source == TRefreshSource::Archived) {
        where << archived + QStringLiteral(" = ?");
        params << true;
    }
    // Applicants of all branches with Both have no condition at all, so the word WHERE must be
    // left out too.
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return text;
}

int SaveRefreshList(QSqlDatabase& db, bool isHouses, bool overnight, const QStringList& guids)
{
    // Also keeps an empty list from reaching the IN condition below.
    if (guids.isEmpty())
        return 0;
    hlm::db::Unit unit(db);
    if (isHouses && overnight) {
        // The flag's value comes first because SET precedes the IN list in the statement; two
        // GUIDs make three parameters.
        QVariantList params{true};
        for (const QString& g : guids)
            params << g;
        sql::exec(db, QStringLiteral("UPDATE Houses SET NeedsRefreshing = ? WHERE ") + sql::inList(QStringLiteral("\"GUID\""), int(guids.size())),
                  params);
    } else {
        for (const QString& g : guids) {
            if (isHouses)
                QueueHouseForSync(db, g);
            else
                QueueProspectForSync(db, g);
        }
    }
    // Reached only when no record threw, so the list is committed as a whole.
    unit.commit();
    // The length of the list, not the number of rows the database changed.
    return int(guids.size());
}

QString RefreshedText(bool isHouses, int count)
{
    return QString::number(count) + QLatin1Char(' ')
        + (isHouses ? QStringLiteral("Properties Refreshed") : QStringLiteral("Applicants Refreshed"));
}

namespace {

// Both lists share the first five columns. The refresh list hides the amendment date, and the
// status and web columns exist only in the source list of properties, since copyRow does not carry
// those two fields.
QList<TGridColumn> listColumns(bool source, bool isHouses)
{
    TGridColumn archived = TGridColumn::Field(QStringLiteral("Archived"), QStringLiteral("Archived"),
                                              QStringLiteral("Archived"));
    archived.Width = 60;
    TGridColumn ref = TGridColumn::Field(QStringLiteral("Ref"), QStringLiteral("Ref"), QStringLiteral("Ref"));
    TGridColumn amended = TGridColumn::Field(QStringLiteral("AmendDateTime"), QStringLiteral("AmendDateTime"),
                                             QStringLiteral("Last Amended"));
    amended.GroupInterval = TGroupInterval::Month;
    amended.Width = 130;
    amended.Visible = source;
    TGridColumn name = TGridColumn::Field(QStringLiteral("NameAddress"), QStringLiteral("NameAddress"),
                                          QStringLiteral("Name/Address"));
    name.Width = 300;
    name.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Records")};
    // Hidden, but needed: GUID is the key field of both grids.
    TGridColumn guid = TGridColumn::Field(QStringLiteral("GUID"), QStringLiteral("GUID"));
    guid.Visible = false;
    QList<TGridColumn> columns{archived, ref, amended, name, guid};
    if (source && isHouses) {
        TGridColumn status = TGridColumn::Field(QStringLiteral("SaleStatusInt"), QStringLiteral("SaleStatusInt"),
                                                QStringLiteral("Status"));
        status.Values = AdminValues({});
        // Without the pick list the status column keeps the empty value list set above.
        if (TPickList* list = HWDataModule->PickLists().Find(QStringLiteral("SaleStatusIntCombo"))) {
            QList<QPair<QString, int>> items;
            for (const TPickItem& item : list->Items())
                items << qMakePair(item.Description, item.Value.toInt());
            status.Values = AdminValues(items);
        }
        TGridColumn web = TGridColumn::Field(QStringLiteral("UploadToWeb"), QStringLiteral("UploadToWeb"),
                                             QStringLiteral("Web"));
        // A null converts to false and so reads "Skip".
        web.OnGetText = [](const QVariant& v) { return v.toBool() ? QStringLiteral("Upload") : QStringLiteral("Skip"); };
        columns << status << web;
    }
    return columns;
}

} // namespace

// Both tables get the same fields, so rows can be copied either way by name. The fields must be
// added before CreateDataSet.
void TRefreshForm::defineFields(TMemTable& t)
{
    t.AddField(QStringLiteral("Archived"), ftBoolean);
    t.AddField(QStringLiteral("Ref"), ftString, 20);
    t.AddField(QStringLiteral("AmendDateTime"), ftDateTime);
    t.AddField(QStringLiteral("NameAddress"), ftString, 200);
    t.AddField(QStringLiteral("GUID"), ftString, 38);
    t.AddField(QStringLiteral("SaleStatusInt"), ftInteger);
    t.AddField(QStringLiteral("UploadToWeb"), ftBoolean);
    t.CreateDataSet();
}

TRefreshForm::TRefreshForm(QWidget* owner, bool isH) : QWidget(owner), IsHouses(isH)
{
    setObjectName(QStringLiteral("RefreshForm"));
    setWindowTitle(QStringLiteral("Force Refresh"));
    defineFields(m_source);
    defineFields(m_refresh);

    cbSource = new QComboBox(this);
    cbSource->setObjectName(QStringLiteral("cbSource"));
    // The order must follow the values of TRefreshSource, because populate casts the index: 0 is
    // Live, 1 Archived, 2 Both.
    cbSource->addItems({QStringLiteral("Live"), QStringLiteral("Archived"), QStringLiteral("Both")});
    // Connected after the items are added: the first item changes the index from -1 to 0, and
    // cbSourceChange would then run Populate while the grids and buttons are still null.
    connect(cbSource, &QComboBox::currentIndexChanged, this, &TRefreshForm::cbSourceChange);
    cbOvernight = new QCheckBox(QStringLiteral("Overnight"), this);
    cbOvernight->setObjectName(QStringLiteral("cbOvernight"));
    cbOvernight->setVisible(IsHouses);
    btnInclude = new QPushButton(QStringLiteral("Include"), this);
    btnExclude = new QPushButton(QStringLiteral("Exclude"), this);
    btnAll = new QPushButton(QStringLiteral("All"), this);
    btnAll->setVisible(HWDataModule->Session.IsAdminUser());
    connect(btnInclude, &QPushButton::clicked, this, &TRefreshForm::aIncludeExecute);
    connect(btnExclude, &QPushButton::clicked, this, &TRefreshForm::aExcludeExecute);
    connect(btnAll, &QPushButton::clicked, this, &TRefreshForm::btnAllClick);
    // Saved by the window that hosts this one.
    aSave = new QAction(QStringLiteral("Save"), this);
    connect(aSave, &QAction::triggered, this, &TRefreshForm::aSaveExecute);

    gSource = new TGrid(this);
    gSource->setObjectName(QStringLiteral("gSource"));
    gSource->SetColumns(listColumns(true, IsHouses));
    gSource->SetReadOnly(true);
    gSource->SetFindPanelMode(TFindPanelMode::Always);
    gSource->SetIncrementalSearch(true);
    gSource->SetSearchFollowsFocus(true);
    gSource->SetKeyField(QStringLiteral("GUID"));
    gSource->SetDataSet(&m_source);
    gRefresh = new TGrid(this);
    gRefresh->setObjectName(QStringLiteral("gRefresh"));
    gRefresh->SetColumns(listColumns(false, IsHouses));
    gRefresh->SetReadOnly(true);
    gRefresh->SetFindPanelMode(TFindPanelMode::Always);
    gRefresh->SetIncrementalSearch(true);
    gRefresh->SetKeyField(QStringLiteral("GUID"));
    gRefresh->SetDataSet(&m_refresh);
    connect(gSource, &TGrid::FocusedRowChanged, this, &TRefreshForm::UpdateActions);
    connect(gRefresh, &TGrid::FocusedRowChanged, this, &TRefreshForm::UpdateActions);
    // A row dragged from one list onto the other moves there; a list takes rows only from the other.
    const auto dragRows = [this](TGrid* grid, TMemTable* own, TMemTable* other, const QByteArray& side) {
        auto* drag = new TGridRowDrag(grid, RefreshRowMime);
        // A row dragged from the source list gives "S", a line break and its GUID; a negative row
        // gives an empty payload.
        drag->Payload = [own, side](int row) {
            return row < 0 ? QByteArray()
                           : side + '\n' + own->VariantAt(row, own->FieldIndex(QStringLiteral("GUID"))).toString().toUtf8();
        };
        // A payload that starts with the grid's own letter came from the same list and is refused.
        drag->CanDrop = [side](const QByteArray& payload, int) { return !payload.startsWith(side + '\n'); };
        // Dropping "S" plus a GUID on the refresh grid has m_source as other and m_refresh as own:
        // the GUID is looked up in m_source and that row moves to m_refresh. False means the GUID
        // is no longer in the other list.
        drag->Drop = [this, own, other](const QByteArray& payload, int) {
            const QString guid = QString::fromUtf8(payload.mid(payload.indexOf('\n') + 1));
            const int guidField = other->FieldIndex(QStringLiteral("GUID"));
            for (int row = 0; row < other->RecordCount(); ++row) {
                if (other->VariantAt(row, guidField).toString() == guid) {
                    moveRow(*other, row, *own);
                    return true;
                }
            }
            return false;
        };
    };
    dragRows(gSource, &m_source, &m_refresh, "S");
    dragRows(gRefresh, &m_refresh, &m_source, "R");

    auto* sourceBox = new QGroupBox(IsHouses ? QStringLiteral("Property List") : QStringLiteral("Applicant List"), this);
    (new QVBoxLayout(sourceBox))->addWidget(gSource);
    auto* refreshBox = new QGroupBox(QStringLiteral("Refresh List"), this);
    (new QVBoxLayout(refreshBox))->addWidget(gRefresh);
    auto* barLayout = new QHBoxLayout;
    barLayout->addWidget(new QLabel(QStringLiteral("Source"), this));
    barLayout->addWidget(cbSource);
    barLayout->addWidget(cbOvernight);
    barLayout->addStretch(1);
    barLayout->addWidget(btnInclude);
    barLayout->addWidget(btnExclude);
    barLayout->addWidget(btnAll);
    auto* lists = new QHBoxLayout;
    lists->addWidget(sourceBox, 3);
    lists->addWidget(refreshBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(barLayout);
    layout->addLayout(lists, 1);
    resize(1000, 600);
    // The source list opens in months of its last change, newest work easy to find.
    gSource->GroupBy(QStringLiteral("AmendDateTime"));
    // Last, because it uses the grids, the buttons and aSave; the grouping is already set, so
    // ExpandAll opens the month groups.
    Populate();
}

// The grids are child widgets, deleted by the QWidget base after the member tables are gone, so
// they must let go of the tables first.
TRefreshForm::~TRefreshForm()
{
    gSource->SetDataSet(nullptr);
    gRefresh->SetDataSet(nullptr);
}

void TRefreshForm::Populate()
{
    if (IsHouses)
        PopulateProperties();
    else
        PopulateApplicants();
}

void TRefreshForm::PopulateProperties()
{
    populate(true);
}

void TRefreshForm::PopulateApplicants()
{
    populate(false);
}

// Replaces the rows of m_source and leaves m_refresh alone. Run with rows still in the refresh
// list, it would offer those records a second time.
void TRefreshForm::populate(bool houses)
{
    QVariantList params;
    const QString text = RefreshSourceSql(houses, HWDataModule->Session.AllBranchesInOneDatabase,
                                          TRefreshSource(cbSource->currentIndex()), HWDataModule->Branch.ThisBranchRef,
                                          params);
    gSource->BeginUpdate();
    m_source.EmptyTable();
    TQuery q(AdminDb(), text);
    q.SetParams(params);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        m_source.Append();
        for (int f = 0; f < m_source.FieldCount(); ++f)
            if (const TField* from = q.FindField(m_source.Fields(f).FieldName()); from && !from->IsNull())
                m_source.Fields(f).SetValue(from->AsVariant());
        m_source.Post();
    }
    m_source.First();
    // With Live chosen, the query returns only unarchived rows, so the Archived column would tell
    // nothing.
    const bool live = cbSource->currentIndex() == int(TRefreshSource::Live);
    gSource->SetColumnVisible(QStringLiteral("Archived"), !live);
    gRefresh->SetColumnVisible(QStringLiteral("Archived"), !live);
    gSource->EndUpdate();
    gSource->ExpandAll();
    UpdateActions();
}

// Reads the source by row index, so the current record of that table stays where it is. Only the
// five fields the refresh list has columns for are copied.
void TRefreshForm::copyRow(TMemTable& from, int row, TMemTable& to)
{
    to.Append();
    for (const char* name : {"Archived", "Ref", "AmendDateTime", "NameAddress", "GUID"}) {
        const int f = from.FieldIndex(QString::fromLatin1(name));
        to.FieldByName(QString::fromLatin1(name)).SetValue(from.VariantAt(row, f));
    }
    to.Post();
}

void TRefreshForm::MoveSelected(TMemTable& fromTbl, TGrid* fromGrid, TMemTable& toTbl)
{
    const int row = fromGrid->FocusedRow();
    // A negative index means no record has the focus, and nothing moves.
    if (row >= 0)
        moveRow(fromTbl, row, toTbl);
}

void TRefreshForm::moveRow(TMemTable& fromTbl, int row, TMemTable& toTbl)
{
    // The copy must come before the delete. Row indexes start at 0 but record numbers at 1, so
    // index 4 is deleted as record 5.
    copyRow(fromTbl, row, toTbl);
    fromTbl.SetRecNo(row + 1);
    fromTbl.Delete();
    UpdateActions();
}

void TRefreshForm::aIncludeExecute()
{
    MoveSelected(m_source, gSource, m_refresh);
}

void TRefreshForm::aExcludeExecute()
{
    MoveSelected(m_refresh, gRefresh, m_source);
}

void TRefreshForm::btnAllClick()
{
    // Every row the source shows now (its filter and find panel), in the order shown.
    // Grouped, the rows shown are the children of the group rows.
    TGridModel* model = gSource->Model();
    QList<int> rows;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex top = model->index(i, 0);
        if (!model->isGroupRow(top)) {
            // A negative result marks a model row that stands for no record.
            if (const int r = model->sourceRow(top); r >= 0)
                rows << r;
            continue;
        }
        for (int j = 0; j < model->rowCount(top); ++j)
            if (const int r = model->sourceRow(model->index(j, 0, top)); r >= 0)
                rows << r;
    }
    // Copies first and deletes afterwards by GUID, because deleting shifts the row indexes: with
    // rows 2 and 5 chosen, deleting 2 would make the old row 5 row 4. Copying leaves m_source
    // unchanged, so the collected indexes stay valid throughout this loop.
    QStringList keys;
    for (int r : std::as_const(rows)) {
        copyRow(m_source, r, m_refresh);
        keys << m_source.VariantAt(r, m_source.FieldIndex(QStringLiteral("GUID"))).toString();
    }
    gSource->BeginUpdate();
    for (const QString& key : std::as_const(keys))
        if (m_source.Locate(QStringLiteral("GUID"), key))
            m_source.Delete();
    gSource->EndUpdate();
    UpdateActions();
}

void TRefreshForm::cbSourceChange()
{
    // Rows already picked are dropped; they may not belong to the newly chosen source, or would
    // show up in both lists.
    m_refresh.EmptyTable();
    Populate();
}

void TRefreshForm::aSaveExecute()
{
    if (m_refresh.IsEmpty())
        return;
    QStringList guids;
    for (int r = 0; r < m_refresh.RecordCount(); ++r)
        guids << m_refresh.VariantAt(r, m_refresh.FieldIndex(QStringLiteral("GUID"))).toString();
    int saved = 0;
    try {
        // Lives only inside the try block, so the normal cursor is back before either message box
        // opens.
        const TWaitCursor wait;
        // Overnight is tested together with IsHouses because the check box is hidden for
        // applicants.
        saved = SaveRefreshList(AdminDb(), IsHouses, IsHouses && cbOvernight->isChecked(), guids);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        // Both lists stay as they were, so the same selection can be saved again.
        return;
    }
    ShowMessageDlg(this, RefreshedText(IsHouses, saved), mtConfirmation, {mbOK});
    m_refresh.EmptyTable();
    Populate();
}

// Has to run after a change to either table as well as on a focus change, since aSave depends only
// on whether the refresh list has rows. Include and Exclude also need a focused record in their
// own list.
void TRefreshForm::UpdateActions()
{
    btnInclude->setEnabled(!m_source.IsEmpty() && gSource->FocusedRow() >= 0);
    btnExclude->setEnabled(!m_refresh.IsEmpty() && gRefresh->FocusedRow() >= 0);
    aSave->setEnabled(!m_refresh.IsEmpty());
}

} // namespace hlm
