/*
 * Adds the Valuation, Surveys and Lease buttons to the property window and opens the matching
 * sub-windows. updateSubRecordActions sets which buttons can be pressed, but the three handlers
 * still ask canOpenSubRecord before building a window, because that check may also have to leave
 * the current record or refuse with a message. The new window is given the property's GUID, the
 * vendor's client GUID and the archive flag, and is then shown as a top-level window.
 */
#include "HouseDet.h"

#include "DataModule.h"
#include "HWMisc.h"
#include "HouseLease.h"
#include "HouseSurveys.h"
#include "HouseValuation.h"
#include "MemTable.h"
#include "SqlDataset.h"

#include <QAction>
#include <QApplication>

namespace hlm {

void THouseDetailsForm::buildSubRecordActions()
{
    const QString group = QStringLiteral("Property");
    aValuation = addRibbonAction(group, QStringLiteral("aValuation"), QStringLiteral("Valuation"));
    aSurveys = addRibbonAction(group, QStringLiteral("aSurveys"), QStringLiteral("Surveys"));
    aLease = addRibbonAction(group, QStringLiteral("aLease"), QStringLiteral("Lease"));
    connect(aValuation, &QAction::triggered, this, &THouseDetailsForm::aValuationExecute);
    connect(aSurveys, &QAction::triggered, this, &THouseDetailsForm::aSurveysExecute);
    connect(aLease, &QAction::triggered, this, &THouseDetailsForm::aLeaseExecute);
}

// Uses the three actions unchecked, so buildSubRecordActions must have run first. Without an idle
// saved property the tenure counts as 0 and the field is not read.
void THouseDetailsForm::updateSubRecordActions()
{
    const bool idle = savedPropertyIdle();
    aValuation->setEnabled(idle);
    aSurveys->setEnabled(idle);
    // Only a leasehold or a share of the freehold has a lease.
    const int tenure = idle ? m_tblHouses->FieldByName(QStringLiteral("LeaseInt")).AsInteger() : 0;
    aLease->setEnabled(idle && (tenure == 2 || tenure == 5));
}

bool THouseDetailsForm::canOpenSubRecord()
{
    // CanLeaveRecord is asked only once the property is known to be saved and idle.
    if (!savedPropertyIdle() || !CanLeaveRecord())
        return false;
    if (UseArchive)
        return true;
    // A property of this branch needs its vendor first; another branch's may lack one.
    const QString ref = m_tblHouses->FieldByName(QStringLiteral("HouseRef")).AsString();
    const QString branch = m_dm.Branch.ThisBranchRef;
    // The empty test matters because startsWith is true for an empty prefix, which would make
    // every property count as this branch's. With branch "AB", the reference "ab123" is ours,
    // since case is ignored.
    const bool ours = !branch.isEmpty() && ref.startsWith(branch, Qt::CaseInsensitive);
    if (ours && m_memTblHouses->FieldByName(QStringLiteral("ClientGUID")).AsString().isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("Vendor information must be entered before this screen can be accessed!"),
                       mtError, {mbOK});
        return false;
    }
    return true;
}

namespace {

// Opens a sub-window of the property as a window of its own, captioned after the property window.
void showSubWindow(QWidget* form, const QString& word, const QWidget* propertyWindow)
{
    // show comes last because changing a window flag hides the widget.
    form->setWindowTitle(word + QStringLiteral(" - ") + propertyWindow->windowTitle());
    form->setWindowFlag(Qt::Window);
    form->show();
}

} // namespace

void THouseDetailsForm::showHouseRowForm(THouseRowForm* form, const QString& word)
{
    // A save there is announced on commit; this window reads its row again then.
    showSubWindow(form, word, this);
}

void THouseDetailsForm::aValuationExecute()
{
    if (!canOpenSubRecord())
        return;
    // The client GUID may be empty here: canOpenSubRecord lets an archived property, or one of
    // another branch, through without a vendor.
    showHouseRowForm(new THouseValuationForm(this, this, currentGUID(),
                                             m_memTblHouses->FieldByName(QStringLiteral("ClientGUID")).AsString(),
                                             UseArchive, m_dm),
                     QStringLiteral("Valuation"));
}

void THouseDetailsForm::aSurveysExecute()
{
    if (!canOpenSubRecord())
        return;
    auto* form = new THouseSurveysForm(this, this, currentGUID(),
                                       m_memTblHouses->FieldByName(QStringLiteral("ClientGUID")).AsString(),
                                       m_tblHouses->FieldByName(QStringLiteral("HouseAddress")).AsString(), UseArchive,
                                       m_dm);
    showSubWindow(form, QStringLiteral("Surveys"), this);
}

void THouseDetailsForm::aLeaseExecute()
{
    if (!canOpenSubRecord())
        return;
    showHouseRowForm(new THouseLeaseForm(this, this, currentGUID(),
                                         m_memTblHouses->FieldByName(QStringLiteral("ClientGUID")).AsString(),
                                         UseArchive, m_dm),
                     QStringLiteral("Lease"));
}

} // namespace hlm
