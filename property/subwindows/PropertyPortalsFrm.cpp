/*
 * Lists the agency's web properties in a read-only grid with one tick column per portal, and
 * offers the list as a report. The constructor only builds the widgets and an empty m_rows;
 * FormCreate then reads the agency's portal list, describes the columns and fills m_rows, which
 * the grid shows. Both the portal columns and the table's boolean fields are numbered by position
 * in m_portals, so the two must come from the same list. RegisterPortalListings makes the two
 * calls in that order and hands out a window only when FormCreate succeeds.
 */
#include "property/subwindows/PropertyPortalsFrm.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/Grid.h"
#include "platform/report/GridReport.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "platform/db/MemTable.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/Sql.h"

#include <QAction>
#include <QPainter>
#include <QVBoxLayout>

namespace hlm {

namespace {

// A tick drawn here, so that the ticked cells look the same on every desktop.
QIcon tickIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1e, 0x8c, 0x2f), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return QIcon(pm);
}

// Maps true to a picture with no text. The tick is drawn when the returned function is called, not
// when the column is described.
TGridValueList tickValues()
{
    return [] { return QList<TGridValueItem>{{QString(), true, tickIcon()}}; };
}

} // namespace

const QString TPropertyPortalsForm::NotConfiguredText =
    QStringLiteral("Portals/Website to upload to have not been configured in Admin>Options>Property/Vendor>Options");

TPropertyPortalsForm::TPropertyPortalsForm(QWidget* owner, THWDataModule& dm) : QWidget(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("PropertyPortalsForm"));
    setWindowTitle(QStringLiteral("Property Portals"));
    // The ribbon is never shown here: the main window merges its tab.
    m_ribbon = new Ribbon(this);
    m_ribbon->hide();
    RibbonTab* tab = m_ribbon->addTab(QStringLiteral("Property/Portals"));
    aPrint = new QAction(QStringLiteral("Print"), this);
    aPrint->setObjectName(QStringLiteral("aPrint"));
    tab->addGroup(QStringLiteral("Print"))->addLargeButton(aPrint);
    connect(aPrint, &QAction::triggered, this, &TPropertyPortalsForm::aPrintExecute);

    m_grid = new TGrid(this);
    m_grid->setObjectName(QStringLiteral("gPortals"));
    m_grid->SetReadOnly(true);
    m_grid->SetSwallowInsertDelete(true);
    m_grid->SetFindPanelMode(TFindPanelMode::Always);
    m_grid->SetColumnsMovable(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    m_rows = std::make_unique<TMemTable>();
    m_rows->SetName(QStringLiteral("memTblPortals"));
}

// Detaches the grid first: m_rows is destroyed with the members, before QWidget deletes the child
// grid, which would otherwise still point at the freed table.
TPropertyPortalsForm::~TPropertyPortalsForm()
{
    m_grid->SetDataSet(nullptr);
}

bool TPropertyPortalsForm::FormCreate()
{
    QSqlDatabase& db = m_dm.dbHollowmere();
    const QString agency = sql::scalar(db, QStringLiteral("SELECT PortalsUsed FROM Admin")).toString();
    // Tests the parsed list, not the raw text, so a setting of separators alone counts as
    // unconfigured. Identifiers missing from Portals pass this test; they just get no column.
    if (PortalIdList(agency).isEmpty()) {
        ShowMessageDlg(this, NotConfiguredText, mtError, {mbOK});
        return false;
    }
    m_portals = LoadUsedPortals(db, PortalIdList(agency));

    QList<TGridColumn> cols;
    TGridColumn guid = TGridColumn::Field(QStringLiteral("GUID"), QStringLiteral("GUID"));
    guid.Visible = false;
    guid.Choosable = false;
    cols << guid;
    TGridColumn address = TGridColumn::Field(QStringLiteral("Address"), QStringLiteral("AddressStringLower"),
                                             QStringLiteral("Address"));
    address.Width = 280;
    address.Frozen = true;
    address.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Properties")};
    cols << address;
    TGridColumn portals = TGridColumn::Field(QStringLiteral("Portals"), QStringLiteral("Portals"),
                                             QStringLiteral("Portals"));
    portals.Visible = false;
    cols << portals;
    TGridColumn status = TGridColumn::Field(QStringLiteral("Status"), QStringLiteral("SaleStatusInt"),
                                            QStringLiteral("Status"));
    status.Width = status.MinWidth = 120;
    // The field holds the status number; the pick list supplies what is displayed for it.
    status.Values = GridValueList(m_dm.PickList(QStringLiteral("SaleStatusIntCombo")));
    cols << status;
    TGridColumn forced = TGridColumn::Field(QStringLiteral("Forced"), QStringLiteral("Forced"),
                                            QStringLiteral("Forced"));
    forced.Width = forced.MinWidth = 64;
    forced.Values = tickValues();
    forced.PicturesOnly = true;
    cols << forced;
    // Column i reads PortalField(i), the field FillPortalTable sets for m_portals[i]: the third
    // portal has i = 2 and reads PortalField(2). Reordering m_portals between here and the fill
    // would put ticks under the wrong names.
    for (int i = 0; i < m_portals.size(); ++i) {
        TGridColumn c = TGridColumn::Field(PortalField(i), PortalField(i), m_portals[i].name);
        c.Hint = QString::number(m_portals[i].id);
        c.Width = 80;
        c.Values = tickValues();
        c.PicturesOnly = true;
        // Summing the boolean field counts the ticks: three ticked rows give 3.
        c.Footer = TGridSummary{TAggregateKind::Sum, QStringLiteral("0,"), true};
        cols << c;
    }

    // The grid is detached while FillPortalTable replaces the table's fields and rows, and gets
    // its new columns before the table is attached again, so it never reads fields that are gone.
    m_grid->BeginUpdate();
    m_grid->SetDataSet(nullptr);
    // The agency's raw text goes along as the list for properties that have none of their own.
    FillPortalTable(*m_rows, m_portals, LoadPortalListings(db, agency));
    m_grid->SetColumns(cols);
    m_grid->SetDataSet(m_rows.get());
    m_grid->EndUpdate();
    updateActions();
    return true;
}

// Checks for rows itself, because it is public and can be called without going through the action
// that updateActions disables.
void TPropertyPortalsForm::aPrintExecute()
{
    if (!m_rows->Active() || m_rows->IsEmpty())
        return;
    report::TGridPrintStyle style;
    style.landscape = true;
    style.titleColour = Qt::white;
    style.titleBand = ColorFromTColor(m_dm.AdminSettings.DefSalesMemoColour);
    style.documentName = QStringLiteral("Property/Portals Report");
    style.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    report::PrintGrid(*m_grid, QStringLiteral("PROPERTY PORTALS"), style, report::TDeviceType::Screen, {}, this);
}

// Follows the state of m_rows, so it has to run after each refill, as at the end of FormCreate.
void TPropertyPortalsForm::updateActions()
{
    aPrint->setEnabled(m_rows->Active() && !m_rows->IsEmpty());
}

void RegisterPortalListings()
{
    // HWDataModule is dereferenced when a request arrives, not at registration, so it must be set
    // by then. The unique_ptr deletes the form if FormCreate fails; release() gives it up only on
    // success.
    ModuleRegistry::instance().add<TPortalListingsRequest>([](const TPortalListingsRequest& r) -> QWidget* {
        auto form = std::make_unique<TPropertyPortalsForm>(r.owner, *HWDataModule);
        if (!form->FormCreate())
            return nullptr; // nothing to show: told already, the window never opens
        return form.release();
    });
}

} // namespace hlm
