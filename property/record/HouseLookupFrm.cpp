/*
 * Builds the grid of the property pick list and fills it on request from a query the form owns.
 * The constructor lays out the columns, each named after the field it shows; Open turns the
 * caller's criteria into a bound statement, checks the sort order against those columns, opens the
 * query and only then gives it to the grid. The grid gets a bare pointer to the query, so it is
 * detached before the query is replaced or destroyed. Until Open has succeeded there is nothing to
 * print, and PrintClick returns at once.
 */
#include "property/record/HouseLookupFrm.h"

#include "shell/data/DataModule.h"
#include "platform/db/Dialect.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/report/GridReport.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "platform/db/SqlDataset.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The field serves as the column's name and its FieldName alike; Open relies on this when it looks
// up a sort key by name and compares it with FieldName.
TGridColumn column(const QString& field, const QString& caption, int width)
{
    TGridColumn c = TGridColumn::Field(field, field, caption);
    c.Width = width;
    return c;
}

// Dates kept as 1 January 1900 or earlier stand for "no date".
TGridColumn dateColumn(const QString& field, const QString& caption)
{
    // Only the displayed text is changed, the value stays a date. The comparison is strict: 1
    // January 1900 and a null give an empty cell, 2 January 1900 gives "02/01/1900".
    TGridColumn c = column(field, caption, 80);
    c.OnGetText = [](const QVariant& v) {
        const QDate d = v.toDate();
        return d.isValid() && d > HouseLookupFirstDate() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    };
    return c;
}

} // namespace

THouseLookupForm::THouseLookupForm(QWidget* owner)
    : TLookupForm(owner, QStringLiteral("HouseLookupForm"), QStringLiteral("Property List"), HelpContext)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_grid = LookupGrid();
    m_grid->setObjectName(QStringLiteral("HouseGrid"));
    m_grid->setProperty("HelpContext", 1993);
    TGridColumn archived = column(QStringLiteral("Archived"), QString(), 22);
    archived.Visible = false;
    archived.PicturesOnly = true;
    archived.Values = GridValueList(HWDataModule->PickList(QStringLiteral("ArchiveCombo")));
    // Hidden and not choosable, but it has to be among the columns: it is the grid's key field
    // below.
    TGridColumn guid = column(QStringLiteral("HouseGUID"), QString(), 80);
    guid.Visible = false;
    guid.Choosable = false;
    TGridColumn address = column(QStringLiteral("AddressStringLower"), QStringLiteral("Address"), 280);
    address.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Properties")};
    address.GroupSummary = address.Footer;
    TGridColumn price = column(QStringLiteral("AskPrice"), QStringLiteral("Ask Price"), 80);
    price.DisplayFormat = QStringLiteral("£,0");
    TGridColumn branch = column(QStringLiteral("BranchName"), QStringLiteral("Branch"), 110);
    // The branch is shown from two branches up.
    branch.Visible = HWDataModule->Branch.BranchCount > 1;
    m_grid->SetColumns({archived, guid, address, price, column(QStringLiteral("ClassVal"), QStringLiteral("Type"), 100),
                        column(QStringLiteral("NumBeds"), QStringLiteral("Beds"), 40),
                        column(QStringLiteral("NumBaths"), QStringLiteral("Bath"), 40),
                        column(QStringLiteral("NumRecept"), QStringLiteral("Rec"), 40),
                        column(QStringLiteral("SaleRent"), QStringLiteral("Sale"), 45),
                        dateColumn(QStringLiteral("InstructionDate"), QStringLiteral("Instructed")),
                        dateColumn(QStringLiteral("ValuationDate"), QStringLiteral("Valued")),
                        dateColumn(QStringLiteral("SaleAgreedDate"), QStringLiteral("Sale Agreed")),
                        column(QStringLiteral("SalesStatus"), QStringLiteral("Sales Status"), 110), branch});
    m_grid->SetKeyField(QStringLiteral("HouseGUID"));
    m_grid->SetSearchFollowsFocus(true);
    m_grid->SetSearchColumn(QStringLiteral("AddressStringLower"));
    m_grid->SetMultiSelect(true);

    btnSelect->setProperty("HelpContext", 2000);
    btnPrint = new QPushButton(QStringLiteral("Print List"), this);
    btnPrint->setProperty("HelpContext", 1994);
    // Push buttons in a dialog are auto-default in Qt, so without this Enter could start a print
    // while the button has the focus.
    btnPrint->setAutoDefault(false);
    connect(btnPrint, &QPushButton::clicked, this, &THouseLookupForm::PrintClick);
    ButtonBar()->addWidget(btnPrint);
    resize(980, 560);
    // Centring comes after the resize because it depends on the final size.
    CentreFormOnControl(this, owner);
}

THouseLookupForm::~THouseLookupForm()
{
    // m_query is destroyed before the base class takes down its widgets, so the grid would
    // otherwise be left pointing at a deleted query.
    m_grid->SetDataSet(nullptr);
}

// The statement is built before the grid is touched, so criteria that do not fit throw while an
// earlier list is still in place. A bad sort key or a failing query throws later, when the grid
// has already been detached and stays empty.
void THouseLookupForm::Open(const THouseLookupRequest& request)
{
    QList<QPair<int, QString>> classOne;
    for (const TSubClassRow& s : HWDataModule->Classifications.memTblSubClasses)
        if (s.ClassID == 1)
            classOne.append({s.SubID, s.SubName});
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    const SqlFragment statement = HouseLookupStatement(classOne, request.criteria, dialectOf(db));
    // Assigning m_query below deletes the previous query, which the grid may still be showing from
    // an earlier Open.
    m_grid->SetDataSet(nullptr);
    m_query = std::make_unique<TQuery>(db, statement.text);
    m_query->SetName(QStringLiteral("sQuery"));
    m_query->SetParams(statement.params);
    // The order names the list's own columns, nothing else.
    for (const TSortKey& k : ParseSortText(request.order)) {
        // Sort keys are matched without regard to case, and an unknown one is refused here, before
        // the order reaches the query. An empty order yields no sort fields at all.
        const TGridColumn* c = m_grid->Column(k.Name);
        if (!c || c->FieldName.compare(k.Name, Qt::CaseInsensitive) != 0)
            throw EDataSetError(QStringLiteral("The property list cannot be sorted by %1.").arg(k.Name));
    }
    if (!request.order.isEmpty())
        m_query->SetSortFields(request.order);
    m_query->Open();
    m_grid->SetDataSet(m_query.get());
}

void THouseLookupForm::PrintClick()
{
    if (!m_query || !m_query->Active())
        return;
    report::TGridPrintStyle style;
    style.titleColour = ColorFromTColor(HWDataModule->AdminSettings.DefSalesMemoColour);
    style.headerLine = windowTitle();
    report::PrintGrid(*m_grid, windowTitle(), style, report::TDeviceType::Screen, {}, this);
}

} // namespace hlm
