#pragma once

#include "platform/core/WindowRequest.h"

#include <QString>

class QWidget;

namespace hlm {

// The windows of the contacts and marketing subsystem besides the client
// record and look-up (ClientWindow.h, ClientLookupWindow.h). Each opening gives
// the window made, not yet shown: a tabbed document or, where said, modal.

// The client review (TClientReviewForm).
using TClientReviewRequest = TOwnedWindowRequest<struct TClientReviewTag>;

// Marketing (TMarketingForm).
using TMarketingRequest = TOwnedWindowRequest<struct TMarketingTag>;

// The professionals list of a client category (TProfessionalsForm, modal, or
// embedded by the options window).
struct TProfessionalsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    int category = 0; // 1 estate agents, 2 solicitors, 3 surveyors
};

// The contacts of a sale (TContactsForm).
struct TSaleContactsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    QString prospGUID; // the purchaser; empty for none
    QString caption;
    // From the offers window: the purchaser's groups read "Offerer", "Offerer's
    // Solicitor" and "Offerer's Estate Agent".
    bool offerer = false;
};

// Adds the windows of the contacts subsystem to the module registry: the
// client windows and the professionals lists of the Estate agents, Solicitors
// and Surveyors actions. The program calls it once before the main window opens.
void RegisterContactsModules();
// Only the client record and the client look-up, as the record windows of
// other subsystems open them.
void RegisterClientWindows();

} // namespace hlm
