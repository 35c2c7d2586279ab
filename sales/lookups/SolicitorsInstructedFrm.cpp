/*
 * Shows a read-only grid of solicitor instructions grouped by firm, with a count for each firm and
 * a printout. The constructor does nearly all the work, in order: it defines the columns, fills
 * the temporary property table when a list was given, builds and opens the query, then attaches it
 * to the grid and groups the rows. The data is read once, when the window opens, and Print works
 * from the grid.
 */
#include "sales/lookups/SolicitorsInstructedFrm.h"

#include "platform/widgets/HWMisc.h"

#include "platform/db/SqlDataset.h"
#include "platform/report/GridReport.h"
#include "platform/widgets/Grid.h"
#include "shell/common/HWColour.h"
#include "shell/common/PickLists.h"
#include "shell/data/DataModule.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm::lookups {

namespace {
// The column is named "Solicitors" followed by the field name; the GroupBy call in the constructor
// depends on this form.
TGridColumn col(const QString& field, const QString& caption, int width)
{
    TGridColumn c = TGridColumn::Field(QStringLiteral("Solicitors") + field, field, caption);
    c.Width = width;
    c.ReadOnly = true;
    return c;
}
} // namespace

TSolicitorsInstructedForm::TSolicitorsInstructedForm(QWidget* owner, THWDataModule& dm, bool isA, bool isV,
                                                     const QStringList& houseGUIDs)
    : QWidget(owner), m_dm(dm)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("SolicitorsInstructedForm"));
    setWindowTitle(QStringLiteral("Solicitors Instructed"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    aPrint = new QAction(QStringLiteral("Print"), this);
    connect(aPrint, &QAction::triggered, this, &TSolicitorsInstructedForm::Print);
    bar->addWidget(NewTextButton(aPrint, this));
    bar->addStretch();
    layout->addLayout(bar);

    SolicitorsGrid = new TGrid(this);
    SolicitorsGrid->setObjectName(QStringLiteral("gSolicitors"));
    SolicitorsGrid->SetReadOnly(true);
    SolicitorsGrid->SetSwallowInsertDelete(true);
    TGridColumn side = col(QStringLiteral("AppVend"), QString(), 110);
    // The select marks the side of a row with a number: 2 shows as Applicant, 1 as Vendor.
    side.Values = [] {
        return QList<TGridValueItem>{{QStringLiteral("Applicant"), 2, {}}, {QStringLiteral("Vendor"), 1, {}}};
    };
    TGridColumn date = col(QStringLiteral("InstructionDate"), QStringLiteral("Date Instructed"), 95);
    // A null date becomes an invalid QDate, whose text is empty, so the cell stays blank.
    date.OnGetText = [](const QVariant& v) { return v.toDate().toString(QStringLiteral("dd/MM/yyyy")); };
    date.GroupInterval = TGroupInterval::Month;
    TGridColumn client = col(QStringLiteral("Client"), isA && isV ? QStringLiteral("Applicant/Vendor")
                                                       : isA      ? QStringLiteral("Applicant")
                                                                  : QStringLiteral("Vendor"),
                             300);
    client.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Instructions")};
    client.GroupSummary = client.Footer;
    TGridColumn status = col(QStringLiteral("SaleStatusInt"), QStringLiteral("Sales Status"), 100);
    // Applicant rows carry 0: no status shown.
    status.OnGetText = [this](const QVariant& v) {
        return m_dm.PickList(QStringLiteral("SaleStatusIntCombo")).DescriptionOf(v);
    };
    // The rows are grouped by this field below, so its own column is kept hidden.
    TGridColumn company = col(QStringLiteral("SolicitorCompany"), QStringLiteral("Company"), 200);
    company.Visible = false;
    SolicitorsGrid->SetColumns({side, date, client, col(QStringLiteral("Property"), QStringLiteral("Property"), 260),
                                status, col(QStringLiteral("SolicitorName"), QStringLiteral("Solicitor"), 150),
                                company});
    SolicitorsGrid->SetIncrementalSearch(true);
    SolicitorsGrid->SetSearchFollowsFocus(true);
    layout->addWidget(SolicitorsGrid, 1);

    QSqlDatabase& db = dm.dbHollowmere();
    TSolicitorsChoice choice{.applicants = isA, .vendors = isV};
    // The list matters only for the vendors' side, and an empty one means every property not
    // archived, so the temporary table is used just for a non-empty list. It is filled on the
    // query's connection before the query opens, because the query's condition reads it.
    if (isV && !houseGUIDs.isEmpty()) {
        m_houses.Fill(db, houseGUIDs);
        choice.houses = &m_houses;
    }
    const SqlFragment q = SolicitorsInstructedSelect(choice);
    qSolicitors = std::make_unique<TQuery>(db, q.text);
    qSolicitors->SetParams(q.params);
    qSolicitors->SetFieldType(QStringLiteral("InstructionDate"), ftDate);
    qSolicitors->Open();
    SolicitorsGrid->SetDataSet(qSolicitors.get());
    SolicitorsGrid->GroupBy(QStringLiteral("SolicitorsSolicitorCompany"));
    SolicitorsGrid->ExpandAll();
    // Set once here, as the rows are not read again.
    aPrint->setEnabled(!qSolicitors->IsEmpty());
}

TSolicitorsInstructedForm::~TSolicitorsInstructedForm() = default;

// Sends the grid to the screen device, with a white title on a band in the DefSalesMemoColour of
// the admin settings.
void TSolicitorsInstructedForm::Print()
{
    report::TGridPrintStyle style;
    style.titleColour = Qt::white;
    style.titleBand = ColorFromTColor(m_dm.AdminSettings.DefSalesMemoColour);
    style.documentName = QStringLiteral("Solicitors Instructed");
    report::PrintGrid(*SolicitorsGrid, QStringLiteral("SOLICITORS INSTRUCTED"), style, report::TDeviceType::Screen, {},
                      this);
}

} // namespace hlm::lookups
