/*
 * Makes a new property from the current one. The record is saved if it is being edited, its fields
 * fill a one-row table for the clone dialog, and the accepted row becomes a TCloneRequest. The new
 * address is then located, the copy is written in one database unit, and the list is reloaded with
 * the cursor on it.
 */
#include "HouseDet.h"

#include "ClientNames.h"
#include "ClonePropertyFrm.h"
#include "DataModule.h"
#include "DialogRunner.h"
#include "Geocode.h"
#include "HouseClone.h"
#include "HWMisc.h"
#include "MemTable.h"
#include "RecordUtils.h"
#include "SetBranchMnemFrm.h"
#include "SqlDataset.h"
#include "WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>

namespace hlm {

void THouseDetailsForm::aDuplicatePropertyExecute()
{
    if (!aDuplicateProperty->isEnabled() || m_tblHouses->RecNo() <= 0)
        return;
    // Pending edits are saved first, or the copy would be made from stored values that differ from
    // those on screen. A failed check or save cancels the command.
    if (IsEditing() && !(ValidateBeforeSave() && SaveRecord()))
        return;
    const QString source = currentGUID();
    const QString vendorClient =
        m_tblVendors->RecNo() > 0 ? m_tblVendors->FieldByName(QStringLiteral("ClientGUID")).AsString() : QString();

    TClonePropertyForm dlg(this, m_dm.PickList(QStringLiteral("SaleRentCombo")));
    TMemTable& row = dlg.memTblAddress();
    row.Append();
    // Fills the fields the two tables share; the Orig fields set next keep the source's values
    // beside those the user may change.
    CopyMatchingFields(*m_tblHouses, row);
    row.FieldByName(QStringLiteral("OrigAddress")).SetValue(m_tblHouses->FieldByName(QStringLiteral("HouseAddress")).AsVariant());
    row.FieldByName(QStringLiteral("OrigSaleTypeInt")).SetValue(m_tblHouses->FieldByName(QStringLiteral("SaleTypeInt")).AsVariant());
    row.FieldByName(QStringLiteral("ClientGUID")).SetValue(vendorClient);
    row.FieldByName(QStringLiteral("OrigClientGUID")).SetValue(vendorClient);
    row.Post();
    dlg.edNewVendor->setPlainText(GetClientAddressBlock(vendorClient, true, false, false, false));
    dlg.Reload();
    if (RunModal(dlg) != QDialog::Accepted)
        return;

    // The dialog may leave the row in edit, so it is posted before its values are read.
    if (row.State() != dsBrowse)
        row.Post();
    TCloneRequest r;
    r.sourceGUID = source;
    for (const QString& c : CloneAddressColumns()) {
        const TField& f = row.FieldByName(c);
        // A null column goes over as an invalid QVariant, which keeps it apart from an empty text.
        r.address.insert(c, f.IsNull() ? QVariant() : f.AsVariant());
    }
    r.saleType = int(row.FieldByName(QStringLiteral("SaleTypeInt")).AsInteger());
    r.askPrice = row.FieldByName(QStringLiteral("AskPrice")).AsMoney();
    r.clientGUID = row.FieldByName(QStringLiteral("ClientGUID")).AsString();
    r.includeImages = dlg.cbIncludeImages->isChecked();
    // A floating session has no fixed branch to take the reference from, so the user is asked.
    // This comes before the wait cursor is set.
    r.branchMnem = m_dm.Session.IsFloating ? AskRoamingBranch(this, m_dm.PickList(QStringLiteral("BranchMnemCombo")))
                                           : m_dm.Branch.ThisBranchRef;
    QString copy;
    {
        TWaitCursor wait;
        // The place of the new address is asked before anything is written.
        PlaceClone(r, PostcodeLocator());
        db::Unit unit(m_dm.dbHollowmere());
        copy = CloneProperty(unit, r);
        unit.commit();
    }
    // The copy is a current property, so the archive list would not show it and is not reloaded.
    if (UseArchive) {
        ShowMessageDlg(this,
                       QStringLiteral("Cloned property has been added but will not be visible until you view "
                                      "non-archived properties!"),
                       mtInformation, {mbOK});
        return;
    }
    LoadList();
    // The reload moves the cursor, so the copy is found by GUID and its record loaded explicitly.
    if (m_memTblHouses->Locate(QStringLiteral("GUID"), copy, loCaseInsensitive))
        tblHousesAfterScroll();
    updateActions();
}

} // namespace hlm
