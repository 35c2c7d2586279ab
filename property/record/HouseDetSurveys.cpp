#include "property/record/HouseDet.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/HWMisc.h"
#include "property/subwindows/HouseLease.h"
#include "property/subwindows/HouseSurveys.h"
#include "property/subwindows/HouseValuation.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlDataset.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QApplication>

namespace hlm {

void THouseDetailsForm::buildSubRecordActions()
{
    const QString group = QStringLiteral("Property");
    aValuation = addRibbonAction(group, QStringLiteral("aValuation"), QStringLiteral("Valuation"), false);
    aSurveys = addRibbonAction(group, QStringLiteral("aSurveys"), QStringLiteral("Surveys"), false);
    aLease = addRibbonAction(group, QStringLiteral("aLease"), QStringLiteral("Lease"), false);
    connect(aValuation, &QAction::triggered, this, &THouseDetailsForm::aValuationExecute);
    connect(aSurveys, &QAction::triggered, this, &THouseDetailsForm::aSurveysExecute);
    connect(aLease, &QAction::triggered, this, &THouseDetailsForm::aLeaseExecute);
}

void THouseDetailsForm::updateSubRecordActions()
{
    // A property being edited is saved first when one of them is asked for.
    const bool rows = propertyListed();
    const QString waits = QStringLiteral("Waits for a property to be chosen");
    EnableAction(aValuation, rows, waits);
    EnableAction(aSurveys, rows, waits);
    // Only a leasehold or a share of the freehold has a lease.
    const int tenure = rows && m_tblHouses->Active() && m_tblHouses->RecNo() > 0
                           ? m_tblHouses->FieldByName(QStringLiteral("LeaseInt")).AsInteger()
                           : 0;
    EnableAction(aLease, rows && (tenure == 2 || tenure == 5),
                 rows ? QStringLiteral("Only a leasehold or a share of the freehold has a lease") : waits);
}

bool THouseDetailsForm::propertyListed() const
{
    return m_memTblHouses->Active() && m_memTblHouses->RecNo() > 0 && !currentGUID().isEmpty();
}

bool THouseDetailsForm::leaveForSubWindow()
{
    // The property being edited (a note among it) is checked and saved first;
    // one that cannot be stays as it is.
    if (!propertyListed() || !CanLeaveRecord())
        return false;
    return propertyListed() && !IsEditing();
}

bool THouseDetailsForm::canOpenSubRecord()
{
    if (!leaveForSubWindow())
        return false;
    if (UseArchive)
        return true;
    // A property of this branch needs its vendor first; another branch's may lack one.
    const QString ref = m_tblHouses->FieldByName(QStringLiteral("HouseRef")).AsString();
    const QString branch = m_dm.Branch.ThisBranchRef;
    const bool ours = !branch.isEmpty() && ref.startsWith(branch, Qt::CaseInsensitive);
    if (ours && m_memTblHouses->FieldByName(QStringLiteral("ClientGUID")).AsString().isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("Vendor information must be entered before this screen can be accessed!"),
                       mtError, {mbOK});
        return false;
    }
    return true;
}

void THouseDetailsForm::showSubWindow(QWidget* form, const QString& word)
{
    if (!word.isEmpty())
        form->setWindowTitle(word + QStringLiteral(" - ") + windowTitle());
    // A tabbed document of the main window; a window of its own without one.
    ShowMadeDocument(FrameWidgetOf(this), form);
}

void THouseDetailsForm::showHouseRowForm(THouseRowForm* form, const QString& word)
{
    // A save there is announced on commit; this window reads its row again then.
    showSubWindow(form, word);
}

void THouseDetailsForm::aValuationExecute()
{
    if (!canOpenSubRecord())
        return;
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
    showSubWindow(form, QStringLiteral("Surveys"));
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
