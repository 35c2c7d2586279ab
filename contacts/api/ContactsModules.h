#pragma once

#include <QString>

namespace hlm {

// The windows of the contacts and marketing subsystem by module name.
namespace modules {
inline const QString ClientReview = QStringLiteral("ClientReview");           // TClientReviewForm
inline const QString Marketing = QStringLiteral("Marketing");                 // TMarketingForm
inline const QString Professionals = QStringLiteral("Professionals");         // TProfessionalsForm (modal)
inline const QString SaleContacts = QStringLiteral("SaleContacts");         // TContactsForm: houseGUID, prospGUID
} // namespace modules

// Registers the windows of the contacts subsystem with the main window's module
// registry: the client windows below and the professionals lists of the Estate
// agents, Solicitors and Surveyors actions. The program calls it once before the
// main window opens.
void RegisterContactsModules();
// Only the client record and the client look-up (ClientWindow.h,
// ClientLookupWindow.h), as the record windows of other subsystems open them.
void RegisterClientWindows();

} // namespace hlm
