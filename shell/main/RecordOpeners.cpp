/*
 * Turns a record guid into an open request for the property or applicant window, beeping instead
 * when the guid is empty, the record is missing or the window is not registered.
 */
#include "shell/main/RecordOpeners.h"

#include "applicants/api/ApplicantWindows.h"
#include "property/api/PropertyWindows.h"
#include "shell/data/RecordUtils.h"
#include "shell/main/Frame.h"

#include <QApplication>

namespace hlm {

bool OpenHouseOrApplicant(QWidget* from, bool property, const QString& guid)
{
    bool missing = false;
    // IsArchivedRecord takes the opposite flag, hence !property. The && spares it an empty guid.
    const bool archived = !guid.isEmpty() && IsArchivedRecord(!property, guid, &missing);
    if (guid.isEmpty() || missing || !CanOpenHouseOrApplicant(property)) {
        QApplication::beep();
        return false;
    }
    if (property)
        OpenDocument(from, TPropertyWindowRequest{.houseGUID = guid, .archived = archived});
    else
        OpenDocument(from, TApplicantsRequest{.applicantGUID = guid, .archived = archived});
    return true;
}

bool CanOpenHouseOrApplicant(bool property)
{
    return property ? Registered<TPropertyWindowRequest>() : Registered<TApplicantsRequest>();
}

} // namespace hlm
