#pragma once

#include "platform/core/WindowRequest.h"

#include <QString>

class QWidget;

namespace hlm {

// The windows of the lettings subsystem that the main window and the property
// side open, with what the callers hand them. The subsystem adds them to the
// module registry; until it does, the actions that open them stay disabled.
// Each opening gives the window made, not yet shown.

// Lettings (TLandlordForm), a tabbed document. To register a client as the
// landlord of a property the window is made as a QDialog and shown modally; it
// writes the landlord for the client (shown by its name and address) and links
// the property to it.
struct TLettingsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString clientGUIDToInsert; // empty: the window opens as usual
    QString nameAndAddressStringToInsert;
    QString houseGUID;
};

// The tenancy of an applicant who rents (TProspectTenancyForm).
struct TProspectTenancyRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString prospGUID;
    QString caption;
};

// Property management (TPropMngForm).
using TPropertyManagementRequest = TOwnedWindowRequest<struct TPropertyManagementTag>;

} // namespace hlm
