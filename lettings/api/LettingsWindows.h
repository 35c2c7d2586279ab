#pragma once

#include <QString>

class QWidget;

namespace hlm {

// The windows of the lettings subsystem that the main window and the property
// side open, with what the callers hand them. The subsystem registers them with
// the module registry; until it does, the actions that open them stay disabled.

// Lettings, to register a client as the landlord of a property: the window is
// made as a QDialog and shown modally; it writes the landlord for the client
// (shown by its name and address) and links the property to it.
struct LandlordHandOver {
    QString clientGUIDToInsert;
    QString nameAndAddressStringToInsert;
    QString houseGUID;
};

namespace modules {
inline const QString Lettings = QStringLiteral("Lettings");                   // TLandlordForm
inline const QString PropertyManagement = QStringLiteral("PropertyManagement"); // TPropMngForm
} // namespace modules

} // namespace hlm
