/*
 * Fills the applicant look-up dialog and runs it for callers. The constructor sets up the grid,
 * collects the status names, has ProspLookupStatement build the query, and opens it before the
 * grid takes it as data set. RunApplicantLookup wraps the dialog's whole life, from creation to
 * the returned choice.
 */
#include "applicants/record/ProspLookupFrm.h"

#include "applicants/record/ProspLookup.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "shell/data/DataModule.h"

namespace hlm {

namespace {

TGridColumn column(const QString& field, const QString& caption, int width)
{
    TGridColumn c = TGridColumn::Field(field, field, caption);
    c.Width = width;
    return c;
}

} // namespace

TProspLookupForm::TProspLookupForm(QWidget* owner, const TApplicantLookupRequest& request)
    : TLookupForm(owner, QStringLiteral("ProspLookupForm"),
                  request.caption.isEmpty() ? QStringLiteral("Applicant Look-up") : request.caption, HelpContext)
{
    TGrid* grid = AppGrid();
    grid->setObjectName(QStringLiteral("AppGrid"));
    TGridColumn archived = column(QStringLiteral("Archived"), QString(), 22);
    archived.Visible = request.withArchived;
    archived.PicturesOnly = true;
    archived.Values = GridValueList(HWDataModule->PickList(QStringLiteral("ArchiveCombo")));
    // The row's key, needed by the grid but not offered to the user as a column.
    TGridColumn guid = column(QStringLiteral("ProspGUID"), QString(), 80);
    guid.Visible = false;
    guid.Choosable = false;
    TGridColumn name = column(QStringLiteral("NameAndAddressString"), QStringLiteral("Name and Address"), 420);
    name.Sortable = false;
    name.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Applicants")};
    TGridColumn first = column(QStringLiteral("FirstNames"), QStringLiteral("First Name"), 100);
    first.Visible = false;
    TGridColumn price = column(QStringLiteral("MaxPrice"), QStringLiteral("Price to Pay"), 90);
    price.DisplayFormat = QStringLiteral("£,0");
    grid->SetColumns({archived, guid, name, first, price, column(QStringLiteral("StatusName"), QStringLiteral("Status"), 140)});
    grid->SetKeyField(QStringLiteral("ProspGUID"));
    grid->SetSearchColumn(QStringLiteral("NameAndAddressString"));
    grid->SetMultiSelect(request.multiSelect);
    resize(760, 520);
    CentreFormOnControl(this, owner);

    QList<QPair<int, QString>> statuses;
    // Only rows of class -1 name the applicant's own status; they become the number and name pairs
    // behind StatusName.
    for (const TSubClassRow& s : HWDataModule->Classifications.memTblSubClasses)
        if (s.ClassID == -1)
            statuses.append({s.SubID, s.SubName});
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    const SqlFragment statement = ProspLookupStatement(request, statuses);
    m_query = std::make_unique<TQuery>(db, statement.text);
    m_query->SetName(QStringLiteral("pQuery"));
    // Must be the list from the same fragment as the text, in its order, and be set before the
    // query opens.
    m_query->SetParams(statement.params);
    // The statement has no ORDER BY of its own, so the order of the list is set here.
    m_query->SetSortFields(QStringLiteral("NameAndAddressString"));
    m_query->Open();
    grid->SetDataSet(m_query.get());
}

TProspLookupForm::~TProspLookupForm()
{
    // The query member is destroyed before the base class, so the grid must let go of it first.
    AppGrid()->SetDataSet(nullptr);
}

std::optional<QStringList> RunApplicantLookup(const TApplicantLookupRequest& request)
{
    TProspLookupForm lookup(request.owner, request);
    // Any other way of closing the dialog gives nothing, whatever was selected in the grid.
    if (RunModal(lookup) != QDialog::Accepted)
        return std::nullopt;
    // Returned as a copy, since AppList belongs to the dialog, which ends with this function.
    return lookup.AppList;
}

} // namespace hlm
