// The applicant window's list panel: its columns, keying tabs, status colours,
// refreshing, the status legend and the removal of a row archived meanwhile by
// another user.
#include "applicants/record/ProspectDet.h"

#include "applicants/record/ApplicantList.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/HWColour.h"
#include "shell/common/ImageLists.h"
#include "shell/data/DataModule.h"
#include "shell/data/SqlFragments.h"
#include "shell/main/StatusLegendFrm.h"

#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Sets up the applicant grid from the classifications and pick lists, and decides how its rows are
// coloured, searched and sorted. buildListColumns makes the columns, hangs the colour and
// strike-out handlers on the grid and adds the keying tabs, which call SetListKeying. statusColour
// serves both the row strip and the legend, so the two agree. Class names are looked up by number,
// and a class without a name gets no column.
QString className(const TClassifications& classes, int id)
{
    for (const TClassRow& r : classes.memTblClasses)
        if (r.ClassID == id)
            return r.ClassName;
    return {};
}

// The colour of an applicant status: the Map of its value; white when none.
QColor statusColour(const TClassifications& classes, const QVariant& status)
{
    // A null status can convert to 0, so it is tested separately and gives white instead of being
    // looked up as status 0.
    bool ok = false;
    const int id = status.toInt(&ok);
    if (!ok || status.isNull())
        return Qt::white;
    // The values filed under class -1 are the applicant statuses; the legend below reads the same
    // set.
    for (const TSubClassRow& s : classes.SubClassesOf(-1))
        if (s.SubID == id)
            return ColorFromTColor(s.Map);
    return Qt::white;
}

} // namespace

// Defines the columns first and hands them to the grid in one go, then sets the grid's behaviour
// and handlers.
void TProspPurchaserForm::buildListColumns()
{
    using namespace applist;
    const TPickLists& lists = m_dm.PickLists();
    const TClassifications& classes = m_dm.Classifications;
    QList<TGridColumn> cols;
    cols << TGridColumn::Strip(Status, 8);
    // Columns start hidden unless the caller shows them. The returned pointer leads into cols and
    // holds only until the next add, which may move the list's storage, so each column is finished
    // before another is added.
    auto add = [&cols](const QString& name, const QString& field, const QString& caption, int width = 90) {
        TGridColumn c = TGridColumn::Field(name, field, caption);
        c.Width = width;
        c.Visible = false;
        cols << c;
        return &cols.last();
    };
    auto field = [&add](const QString& f, const QString& caption) { return add(QStringLiteral("gApps") + f, f, caption); };
    // For fields that store a code: the named pick list supplies the values to display, as with
    // the negotiator's GUID and initials.
    auto listed = [&field, &lists](const QString& f, const QString& caption, const QString& list) {
        TGridColumn* c = field(f, caption);
        c->Values = GridValueList(lists[list]);
        return c;
    };
    TGridColumn* archived = add(Archived, QStringLiteral("Archived"), QString(), 22);
    archived->Values = GridValueList(lists[QStringLiteral("ArchiveCombo")]);
    archived->PicturesOnly = true;
    // Shown just in the archive view, and kept out of the columns a user can choose.
    archived->Visible = UseArchive;
    archived->Choosable = false;
    TGridColumn* name = add(NameAndAddress, QStringLiteral("NameAndAddressString"), QStringLiteral("Name & Address"), 280);
    name->Visible = true;
    name->Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, Applicants")};
    add(Surname, QStringLiteral("Surname"), QStringLiteral("Surname"), 140);
    add(FirstNames, QStringLiteral("FirstNames"), QStringLiteral("First Names"), 140);
    add(Ref, QStringLiteral("ProspRef"), QStringLiteral("Ref"), 120)->Footer =
        TGridSummary{TAggregateKind::Count, QStringLiteral("0, Applicants")};
    field(QStringLiteral("Address_County"), QStringLiteral("Contact Address - County"));
    field(QStringLiteral("LastReviewDate"), QStringLiteral("Applicant - Last Review Date"));
    field(QStringLiteral("MaxPrice"), QStringLiteral("Price - Maximum"))->DisplayFormat = QStringLiteral("£,0");
    field(QStringLiteral("MinPrice"), QStringLiteral("Price - Minimum"))->DisplayFormat = QStringLiteral("£,0");
    listed(QStringLiteral("NegotiatorGUID"), QStringLiteral("Negotiator - Initials"), QStringLiteral("NegInitsCombo"));
    listed(QStringLiteral("OwnStatusInt"), QStringLiteral("Applicant - Status"), QStringLiteral("OwnStatusCombo"));
    field(QStringLiteral("Address_PostCode"), QStringLiteral("Contact Address - Postcode"));
    field(QStringLiteral("RegistrationDate"), QStringLiteral("Applicant - Registration Date"));
    field(QStringLiteral("Address_Town"), QStringLiteral("Contact Address - Town"));
    listed(QStringLiteral("ManagingMnem"), QStringLiteral("Branch - Name"), QStringLiteral("BranchMnemCombo"));
    listed(QStringLiteral("SaleTypeInt"), QStringLiteral("Applicant - Purchase/Rent"), QStringLiteral("SaleRentCombo"));
    field(QStringLiteral("NumBeds"), QStringLiteral("Accommodation - Bedrooms"));
    field(QStringLiteral("NumBaths"), QStringLiteral("Accommodation - Bathrooms"));
    field(QStringLiteral("NumRecept"), QStringLiteral("Accommodation - Receptions"));
    field(QStringLiteral("NumGarage"), QStringLiteral("Accommodation - Garages"));
    field(QStringLiteral("Company"), QStringLiteral("Contact - Company Name"));
    field(QStringLiteral("DPA"), QStringLiteral("GDPR - Signed"));
    field(QStringLiteral("DPADate"), QStringLiteral("GDPR - Date Signed"));
    // A column per wanted classification value, so the list filters on them.
    for (int cls = 1; cls <= 10; ++cls) {
        const QString n = className(classes, cls);
        if (n.isEmpty())
            continue;
        // The field name comes from ClassValColumnName, the same function LoadClasses uses to
        // write the ticks into the row. Both must keep using it, or these columns would stay
        // empty.
        for (const TSubClassRow& sub : classes.SubClassesOf(cls))
            add(QStringLiteral("gApps") + ClassValColumnName(cls, sub.SubID), ClassValColumnName(cls, sub.SubID),
                QStringLiteral("Classification") + QStringLiteral(" - ") + n + QStringLiteral(": ") + sub.SubName);
    }
    // The applicant's own classifications are numbered downwards from -11: i = 1 reads class -11,
    // field ProspVal01 and list AppClassVal01Combo, and i = 5 reads class -15.
    for (int i = 1; i <= 5; ++i) {
        const QString n = className(classes, -(10 + i));
        if (!n.isEmpty())
            listed(QStringLiteral("ProspVal0%1").arg(i), QStringLiteral("Applicant Classification") + QLatin1Char(' ') + n,
                   QStringLiteral("AppClassVal0%1Combo").arg(i));
    }

    TGrid* grid = ListGrid();
    grid->SetColumns(cols);
    grid->SetKeyField(QStringLiteral("GUID"));
    grid->SetShowHeaders(false);
    grid->SetReadOnly(true);
    grid->SetSwallowInsertDelete(true);
    grid->SetNoRowsText(QStringLiteral("<No Applicants>"));
    grid->SetFindPanelMode(TFindPanelMode::Always);
    grid->SetIncrementalSearch(true);
    // Runs for a row's strip and uses the row's own status, so a changed status shows its new
    // colour when the row is painted again.
    grid->OnStripColour = [this](const TGridRow& r) {
        return statusColour(m_dm.Classifications, r.Value(QStringLiteral("OwnStatusInt")));
    };
    // In the live list an archived applicant has its name struck out; the archive view leaves the
    // names plain.
    grid->OnCellStyle = [this](const TGridRow& r, const TGridColumn& c, TGridCellStyle& s) {
        if (!UseArchive && c.Name == applist::NameAndAddress && r.Value(QStringLiteral("Archived")).toBool())
            s.StrikeOut = true;
    };

    // The tab's index is cast straight to TApplicantListKey, so the captions must stay in the
    // order of that enum.
    cxTabControl1 = AddListKeyTabs({QStringLiteral("Name && Address"), QStringLiteral("Full Name"), QStringLiteral("Ref")},
                                   [this](int index) { SetListKeying(index); });
}

// Switches the list to another key: the keying says which columns to show and hide, which one to
// search and how to sort. Several sort fields are joined with semicolons, so Surname and
// FirstNames would become "Surname;FirstNames".
void TProspPurchaserForm::SetListKeying(int key)
{
    const TApplicantListKeying keying = ApplicantListKeying(TApplicantListKey(key));
    m_listKey = key;
    SearchIndex = ApplyListKeying(keying.shown, keying.hidden, keying.search, keying.sort.join(QLatin1Char(';')));
}

QString TProspPurchaserForm::ArchivedElsewhereMessage() const
{
    return QStringLiteral("This applicant has been archived by another user and will now be removed!");
}

// Opens the legend beside the list without blocking it, pairing each status name with its number
// so that the colour can be looked up.
void TProspPurchaserForm::aTBInfoExecute()
{
    QList<QPair<QString, int>> statuses;
    for (const TSubClassRow& s : m_dm.Classifications.SubClassesOf(-1))
        statuses.append({s.SubName, s.SubID});
    auto* legend = new TStatusLegendForm(this, true, ApplicantStatusLegend(statuses, [this](int value) {
        return statusColour(m_dm.Classifications, value);
    }));
    legend->setObjectName(QStringLiteral("TStatusLegendForm"));
    // Each call creates a new legend, so the window frees itself when closed.
    legend->setAttribute(Qt::WA_DeleteOnClose);
    legend->show();
}

} // namespace hlm
