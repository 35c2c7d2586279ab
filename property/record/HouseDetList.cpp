// The property window's list panel: its columns, keying tabs, colours, the
// check before the focus leaves a row, refreshing and the status legend.
#include "property/record/HouseDet.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "property/record/HouseMedia.h"
#include "shell/common/ImageLists.h"
#include "platform/db/MemTable.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/SqlDataset.h"
#include "shell/main/StatusLegendFrm.h"

#include <QAction>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Pads to two digits so the result fits the numbered field names: 3 gives "03" and 10 gives "10".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Returns the name of the first class with this ID, or an empty string when there is none.
// buildListColumns takes the empty string as the sign to leave the column out.
QString className(const TClassifications& classes, int id)
{
    for (const TClassRow& r : classes.memTblClasses)
        if (r.ClassID == id)
            return r.ClassName;
    return {};
}

} // namespace

// Collects the columns first, hands them to the grid in one go, and then adds the tabs, the keying
// and the list's ribbon actions. buildRibbon must have run before, because aTBFilter, made there,
// gets its help context here. A column starts hidden unless it is one of the few switched on
// below.
void THouseDetailsForm::buildListColumns()
{
    using namespace houselist;
    const TPickLists& lists = m_dm.PickLists();
    QList<TGridColumn> cols;
    cols << TGridColumn::Strip(Colour);
    // The returned pointer points into cols, and the next append may move the list's storage. Use
    // it straight away, as the calls below do, and don't keep it across another add.
    auto add = [&cols](const QString& name, const QString& field, const QString& caption, int width = 90) {
        TGridColumn c = TGridColumn::Field(name, field, caption);
        c.Width = width;
        c.Visible = false;
        cols << c;
        return &cols.last();
    };
    // Builds the column name from a fixed prefix and the field, so AskPrice becomes
    // gHousesDBTableView1AskPrice. Columns whose name doesn't follow this pattern call add
    // directly.
    auto field = [&add](const QString& field, const QString& caption) {
        return add(QStringLiteral("gHousesDBTableView1") + field, field, caption);
    };
    // For fields that store a code or GUID: the pick list supplies the values the grid works with
    // in that column.
    auto listed = [&field, &lists](const QString& f, const QString& caption, const QString& list) {
        TGridColumn* c = field(f, caption);
        c->Values = GridValueList(lists[list]);
        return c;
    };

    // Appears in the archive window only, where it shows pictures instead of text and needs no
    // caption.
    TGridColumn* archived = add(Archived, QStringLiteral("Archived"), QString(), 22);
    archived->Values = GridValueList(lists[QStringLiteral("ArchiveCombo")]);
    archived->PicturesOnly = true;
    archived->Visible = UseArchive;
    archived->Choosable = false;
    // The key columns: one of them shows at a time, with its count under it.
    const THouseListKey keys[] = {THouseListKey::Address, THouseListKey::Vendor, THouseListKey::Reference};
    // The three arrays run in step by index, so a new key needs an entry in each and a higher loop
    // limit. Index 1, for example, pairs the Vendor key with the Vendor field and its caption.
    const QString keyFields[] = {QStringLiteral("AddressStringLower"), QStringLiteral("Vendor"), QStringLiteral("HouseRef")};
    const QString keyCaptions[] = {QStringLiteral("Address"), QStringLiteral("Vendor Name - And Address"),
                                   QStringLiteral("Property - Reference Number")};
    for (int k = 0; k < 3; ++k) {
        const THouseListKeying keying = HouseListKeying(keys[k]);
        TGridColumn* c = add(keying.shown, keyFields[k], keyCaptions[k], 260);
        // Matches the keying applied at the end of this method, which also starts with Address.
        c->Visible = keys[k] == THouseListKey::Address;
        c->Footer = TGridSummary{TAggregateKind::Count, keying.footerFormat};
    }
    field(QStringLiteral("AskPrice"), QStringLiteral("Price - Asking"))->DisplayFormat = QStringLiteral("£,0");
    listed(QStringLiteral("ManagingMnem"), QStringLiteral("Branch - Name"), QStringLiteral("BranchMnemCombo"));
    field(QStringLiteral("InstructionDate"), QStringLiteral("Vendor Date - Instructed to Market"));
    listed(QStringLiteral("NegotiatorGUID"), QStringLiteral("Negotiator - Initials"), QStringLiteral("NegInitsCombo"));
    field(QStringLiteral("Address_PostCode"), QStringLiteral("Property Address - Postcode"));
    field(QStringLiteral("PriceChangeDate"), QStringLiteral("Price - Last Change Date"));
    field(QStringLiteral("RegistrationDate"), QStringLiteral("Vendor Date - Registration"));
    listed(QStringLiteral("SaleStatusInt"), QStringLiteral("Property - Status"), QStringLiteral("SaleStatusIntCombo"));
    field(QStringLiteral("UploadToWeb"), QStringLiteral("Advertising - Web Enabled"));
    field(QStringLiteral("ValuationDate"), QStringLiteral("Valuation - Date"));
    listed(QStringLiteral("SaleTypeInt"), QStringLiteral("Property - Sale/Rent"), QStringLiteral("SaleRentCombo"));
    listed(QStringLiteral("LeaseInt"), QStringLiteral("Property Classification - Tenure"), QStringLiteral("TenureCombo"));
    field(QStringLiteral("NumBeds"), QStringLiteral("Accommodation - Bedrooms"));
    field(QStringLiteral("NumBaths"), QStringLiteral("Accommodation - Bathrooms"));
    field(QStringLiteral("NumRecept"), QStringLiteral("Accommodation - Receptions"));
    field(QStringLiteral("NumGarage"), QStringLiteral("Accommodation - Garages"));
    // A column per classification in use, captioned with its class; the others are left out.
    const TClassifications& classes = m_dm.Classifications;
    // Class IDs 1 to 10 match the numbered fields. If class 3 has a name, its column reads
    // ClassVal03 and takes its values from ClassVal03Combo.
    for (int i = 1; i <= 10; ++i) {
        const QString name = className(classes, i);
        if (!name.isEmpty())
            listed(QStringLiteral("ClassVal") + two(i), QStringLiteral("Classification - ") + name,
                   QStringLiteral("ClassVal") + two(i) + QStringLiteral("Combo"));
    }
    add(AddressString, QStringLiteral("AddressString"), QStringLiteral("Property Address - String"));
    field(QStringLiteral("KeyNo"), QStringLiteral("Property - Key No"));
    field(QStringLiteral("KeyLetter"), QStringLiteral("Property - Key Letter"));
    listed(QStringLiteral("SalesNegotiatorGUID"), QStringLiteral("Sales Negotiator - Initials"),
           QStringLiteral("NegInitsCombo"));
    field(QStringLiteral("ValuationCancelled"), QStringLiteral("Valuation - Cancelled"));
    listed(QStringLiteral("PropMgrGUID"), QStringLiteral("Property Manager"), QStringLiteral("NegInitsCombo"));
    listed(QStringLiteral("PipelineGUID"), QStringLiteral("Pipeline Branch"), QStringLiteral("PipelineBranchCombo"));
    listed(QStringLiteral("RefPipelineGUID"), QStringLiteral("Pipeline Referring Branch"),
           QStringLiteral("PipelineBranchCombo"));
    // Added directly because the column is called UploadBranch while its field is UploadMnem.
    add(QStringLiteral("gHousesDBTableView1UploadBranch"), QStringLiteral("UploadMnem"),
        QStringLiteral("Upload as Branch"))
        ->Values = GridValueList(lists[QStringLiteral("BranchMnemCombo")]);
    for (int j = 1; j <= 5; ++j) {
        // Vendor classes are kept under negative IDs in the same table: j = 1 looks up -21 and j =
        // 5 looks up -25. The field and its list are named differently here, VendVal01 against
        // VendClassVal01Combo.
        const QString name = className(classes, -(20 + j));
        if (!name.isEmpty())
            listed(QStringLiteral("VendVal") + two(j), QStringLiteral("Vendor Classification ") + name,
                   QStringLiteral("VendClassVal") + two(j) + QStringLiteral("Combo"));
    }

    TGrid* grid = ListGrid();
    grid->SetColumns(cols);
    // Rows are keyed by the property's GUID: references may repeat across imports, GUIDs never.
    grid->SetKeyField(QStringLiteral("GUID"));
    grid->SetShowHeaders(false);
    grid->SetReadOnly(true);
    grid->SetSwallowInsertDelete(true);
    grid->SetNoRowsText(QStringLiteral("<No Properties>"));
    grid->SetFindPanelMode(TFindPanelMode::Always);
    grid->SetIncrementalSearch(true);
    // The status colour is looked up through the callback when the grid asks for a strip, not
    // copied while the columns are built.
    grid->OnStripColour = [this](const TGridRow& r) {
        return HouseStripColour(r.Value(QStringLiteral("SaleStatusInt")),
                                [this](int status) { return m_dm.StatusColours.StatusColor(status); });
    };
    // Marks a property in the live list whose Archived value is true by striking out its address.
    // In the archive window the strike-out is left off.
    grid->OnCellStyle = [this](const TGridRow& r, const TGridColumn& c, TGridCellStyle& s) {
        if (!UseArchive && c.Name == houselist::Address && r.Value(QStringLiteral("Archived")).toBool())
            s.StrikeOut = true;
    };

    // The keying tabs sit above the list.
    cxTabControl1 = AddListKeyTabs({QStringLiteral("Address"), QStringLiteral("Vendor"), QStringLiteral("Reference")},
                                   [this](int index) { SetListKeying(THouseListKey(index)); });
    // Sets the starting sort, search and visible key column. The tabs above cast their index
    // straight to THouseListKey, so their order must stay that of the enum.
    SetListKeying(THouseListKey::Address);

    const QString listGroup = QStringLiteral("List");
    aRefresh = addRibbonAction(listGroup, QStringLiteral("aRefresh"), QStringLiteral("Refresh"));
    aTBInfo = addRibbonAction(listGroup, QStringLiteral("aTBInfo"), QStringLiteral("Info"));
    for (QAction* a : {aRefresh, aTBInfo, aTBFilter})
        a->setProperty("HelpContext", 1196);
    connect(aRefresh, &QAction::triggered, this, &THouseDetailsForm::aRefreshExecute);
    connect(aTBInfo, &QAction::triggered, this, &THouseDetailsForm::aTBInfoExecute);
    // A filter change can leave a different row current, so the pictures are shown again for it.
    // With no open record there is no GUID to show them for, and the strip is left alone.
    connect(grid, &TGrid::FilterChanged, this, [this] {
        if (m_tblHouses->Active() && m_tblHouses->RecNo() > 0)
            ImageStrip->DisplayImages(currentGUID());
    });
}

// HouseListKeying says which column to show, which to hide, and which to search and sort by.
// ApplyListKeying carries that out, and its result is kept in SearchIndex.
void THouseDetailsForm::SetListKeying(THouseListKey key)
{
    const THouseListKeying keying = HouseListKeying(key);
    SearchIndex = ApplyListKeying({keying.shown}, keying.hidden, keying.search, keying.sort);
}

QString THouseDetailsForm::ArchivedElsewhereMessage() const
{
    return QStringLiteral("This property has been archived by another user and will now be removed!");
}

void THouseDetailsForm::CloseRecordDetails()
{
    m_tblVendors->Close();
}

// Opened with show, which returns at once, so the property window stays usable beside the legend.
void THouseDetailsForm::aTBInfoExecute()
{
    auto* legend = new TStatusLegendForm(this, false, PropertyStatusLegend(m_dm.StatusColours));
    legend->setObjectName(QStringLiteral("TStatusLegendForm"));
    legend->show();
}

// May be called before buildListColumns has made the actions; aRefresh stands for both, as aTBInfo
// is made right after it. Refresh is off during editing, while the legend needs no row and stays
// on.
void THouseDetailsForm::updateListActions()
{
    if (!aRefresh)
        return;
    bool canRefresh = false;
    try {
        canRefresh = m_memTblHouses->Active() && !IsEditing();
    } catch (...) {
        canRefresh = false; // reading the list must never stop the window
    }
    aRefresh->setEnabled(canRefresh);
    aTBInfo->setEnabled(true);
}

} // namespace hlm
