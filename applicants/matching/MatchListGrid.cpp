/*
 * Builds the columns, footers and search of the match list grid over the in-memory table of a
 * TMatchListTable, and groups it when asked. The grid reads that table directly, so the list must
 * outlive the grid's use of it. Grouping is a separate call that hides a column set up here, so
 * the columns have to be in place first.
 */
#include "applicants/matching/MatchListGrid.h"

#include "applicants/matching/MatchListTable.h"
#include "platform/widgets/Grid.h"
#include "shell/record/LetterListShape.h"

namespace hlm {

void SetUpMatchGrid(TGrid& grid, TMatchListTable& list, const TMatchList& found, bool incEditable)
{
    grid.SetSwallowInsertDelete(true);
    grid.SetColumnsMovable(false);
    QList<TGridColumn> cols;
    cols << CountedTickColumn(QStringLiteral("Include"), QStringLiteral("Include"), QStringLiteral("Inc"), 64, incEditable);
    cols << CountedTickColumn(QStringLiteral("Sent"), QStringLiteral("Sent"), QStringLiteral("Sent"), 36, false);
    TGridColumn prop = TGridColumn::Field(QStringLiteral("HouseGUID"), QStringLiteral("Property"), QStringLiteral("Property"));
    prop.Width = 260;
    prop.ReadOnly = true;
    prop.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, Properties")};
    TGridColumn app = TGridColumn::Field(QStringLiteral("ProspGUID"), QStringLiteral("Applicant"), QStringLiteral("Applicant"));
    app.Width = 260;
    app.ReadOnly = true;
    app.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, Applicants")};
    // Hidden from the start; it is there to carry the vendors count in its footer.
    TGridColumn vendors = TGridColumn::Field(QStringLiteral("ClientGUID"), QStringLiteral("ClientGUID"), QStringLiteral("Vendors"));
    vendors.Visible = false;
    vendors.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, Vendors")};
    TGridColumn ask = TGridColumn::Field(QStringLiteral("PropAskPrice"), QStringLiteral("PropAskPrice"), QStringLiteral("Ask Price"));
    ask.DisplayFormat = QStringLiteral("£,0");
    ask.ReadOnly = true;
    TGridColumn max = TGridColumn::Field(QStringLiteral("AppMaxPrice"), QStringLiteral("AppMaxPrice"), QStringLiteral("Max Price"));
    max.DisplayFormat = QStringLiteral("£,0");
    max.ReadOnly = true;
    cols << prop << app << ask << max << vendors;
    grid.SetColumns(cols);
    // RecIndex is unique to a row, whereas a property or an applicant can stand on several rows,
    // so neither GUID could serve as the key.
    grid.SetKeyField(QStringLiteral("RecIndex"));
    grid.SetDataSet(&list.table());
    grid.SetIncrementalSearch(true);
    grid.SetSearchColumn(QStringLiteral("HouseGUID"));
    // The two price columns take opposite settings, so one shows and the other is hidden.
    grid.SetColumnVisible(QStringLiteral("PropAskPrice"), found.showAskPrice);
    grid.SetColumnVisible(QStringLiteral("AppMaxPrice"), !found.showAskPrice);
}

// The None grouping takes neither branch and leaves the grid as it was set up.
void GroupMatchGrid(TGrid& grid, TMatchGrouping grouping)
{
    if (grouping == TMatchGrouping::ByApplicant) {
        grid.GroupBy(QStringLiteral("ProspGUID"));
        grid.SetColumnVisible(QStringLiteral("ProspGUID"), false);
    } else if (grouping == TMatchGrouping::ByProperty) {
        grid.GroupBy(QStringLiteral("HouseGUID"));
        grid.SetColumnVisible(QStringLiteral("HouseGUID"), false);
    }
}

} // namespace hlm
