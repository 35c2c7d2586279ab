// Rows added to the match list by hand, the inclusions dialog, the list report
// and a new viewing for a row.
#include "applicants/matching/ApplicantMatchFrm.h"

#include "applicants/api/ApplicantLookup.h"
#include "applicants/matching/AppMatchTickFrm.h"
#include "applicants/matching/MatchTables.h"
#include "applicants/matching/RepAppMatchFrm.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/WaitCursor.h"
#include "sales/api/SalesWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/main/Frame.h"

#include <QApplication>

namespace hlm {

// Pairs the picked applicants with a single property and appends one row per applicant loaded, so
// three applicants give three rows for the same property.
void TApplicantMatchForm::AddApplicantsClick()
{
    if (!aAddApplicant->isEnabled() || !Registered<TApplicantLookupRequest>())
        return;
    const std::optional<QStringList> chosen = ModuleRegistry::instance().open(TApplicantLookupRequest{.owner = this});
    if (!chosen || chosen->isEmpty())
        return;
    // The focused row decides the property, even in a list made from applicants. With no focus,
    // the first entry of houseList serves, but just when that list holds properties; value(0)
    // gives an empty string if it has no entries.
    const int focused = gSearch->FocusedRow();
    QString house;
    if (focused >= 0)
        house = m_list.row(focused).houseGUID;
    else if (m_args.houseListIsProps)
        house = m_args.houseList.value(0);
    if (house.isEmpty()) {
        // A list made from applicants has no property to add them to.
        QApplication::beep();
        return;
    }
    const QList<TMatchProperty> houses = LoadMatchProperties(m_session.db(), {house}, {1, 4, 7, 10}, m_settings, false);
    // If the property does not load, the rows are still made, filled from a blank property that
    // carries the GUID alone.
    TMatchProperty property;
    if (!houses.isEmpty())
        property = houses.first();
    property.guid = house;
    QList<TMatchRow> rows;
    for (const TMatchApplicant& a : LoadMatchApplicants(m_session.db(), *chosen, m_settings, true)) {
        TMatchRow row;
        a.fill(row);
        property.fill(row);
        row.houseGUID = house;
        rows << row;
    }
    if (rows.isEmpty())
        return;
    // Recording comes before the list is changed, so an exception here leaves the list as it was.
    if (storing())
        RecordMatches(rows, stAppManuallyAdded);
    // While this flag is set, focusedRowChanged returns at once. It is cleared before FocusRow, so
    // that the move to the last new row is handled as a normal focus change.
    m_updating = true;
    gSearch->BeginUpdate();
    m_list.append(rows);
    gSearch->EndUpdate();
    gSearch->ExpandAll();
    m_updating = false;
    gSearch->FocusRow(m_list.count() - 1);
    updateActions();
}

// The enabled state carries the conditions set in updateActions (the viewings window is
// registered, the button is not barred, the row has a property), so testing it makes a direct call
// obey them too.
void TApplicantMatchForm::AddViewingClick()
{
    const int focused = gSearch->FocusedRow();
    if (focused < 0 || !aAddViewing->isEnabled())
        return;
    const TMatchRow r = m_list.row(focused);
    OpenDocument(this, TApplicantViewingRequest{.owner = this, .prospGUID = r.prospGUID, .houseGUID = r.houseGUID});
}

void TApplicantMatchForm::QuickTickClick()
{
    if (m_list.count() < 2)
        return;
    TAppMatchTickForm dialog(this, m_list, m_found);
    if (RunModal(dialog) != mrOk)
        return;
    // Ticks and rows are matched by index: ticks of true, false, true put rows 0 and 2 in one
    // batch and row 1 in the other.
    const QList<bool> ticks = dialog.Includes();
    QList<int> on, off;
    for (int i = 0; i < ticks.size() && i < m_list.count(); ++i)
        (ticks.at(i) ? on : off) << i;
    m_updating = true;
    gSearch->BeginUpdate();
    m_list.setIncluded(on, true, storing(), m_args.fromScreen);
    m_list.setIncluded(off, false, storing(), m_args.fromScreen);
    gSearch->EndUpdate();
    gSearch->ExpandAll();
    m_updating = false;
    // The letter is merged again because the merge gets the rows with their ticks from this
    // window, through matchRows.
    MergeLetterFor(gSearch->FocusedRow());
    updateActions();
}

// Goes over the displayed rows twice: first for the distinct clients the report is made with, then
// for one report line per row. A client with three rows is passed once but gets three lines.
void TApplicantMatchForm::AppListClick(const QString& pdfFile)
{
    QStringList clients;
    const QList<int> shown = RowsShown();
    for (int row : shown) {
        const QString client = m_list.row(row).clientGUID;
        if (!client.isEmpty() && !clients.contains(client))
            clients << client;
    }
    // Tested before the report is made, so a list without clients ends with a beep.
    if (clients.isEmpty()) {
        QApplication::beep();
        return;
    }
    const TWaitCursor wait;
    TRepAppMatchForm report(this, clients);
    TMemTable& t = report.memTblApps;
    for (int row : shown) {
        const TMatchRow r = m_list.row(row);
        // Rows without a client are skipped as in the first pass, so each line's client is among
        // those given to the report.
        if (r.clientGUID.isEmpty())
            continue;
        t.Append();
        t.FieldByName(QStringLiteral("ClientGUID")).SetAsString(r.clientGUID);
        // Unticked rows are written as well, with their flag.
        t.FieldByName(QStringLiteral("Include")).SetAsBoolean(r.include);
        t.FieldByName(QStringLiteral("Sent")).SetAsBoolean(r.sent);
        t.FieldByName(QStringLiteral("ProspName")).SetAsString(r.applicantText);
        t.FieldByName(QStringLiteral("Property")).SetAsString(r.propertyText);
        t.FieldByName(QStringLiteral("MaxPrice")).SetAsMoney(r.appMaxPrice);
        t.FieldByName(QStringLiteral("Email")).SetAsString(r.appEmail);
        t.FieldByName(QStringLiteral("Mobile")).SetAsString(r.appMobile);
        t.FieldByName(QStringLiteral("PropPrice")).SetAsMoney(r.propAskPrice);
        t.Post();
    }
    report.GenerateReport(m_found.singleApplicant, pdfFile);
}

} // namespace hlm
