#pragma once

#include "shell/record/AdminListFrm.h"

class QCheckBox;

namespace hlm {

inline const QString MsgPMMandatory = QStringLiteral("All entries are mandatory except for the Letter and After N Days!");

// Why a property-management action row cannot be saved; empty when it can.
QString CheckPMAction(int saleOrRent, int actionID, int appOrVend, int userType, const QString& narrative);

// Shows or hides a named action of the main window (its property-management
// or pipeline button) at once.
void ShowMainWindowAction(const QString& actionName, bool visible);

// "Property Management": the to-do entries the activity log makes for each kind
// of activity, and the switch that turns the module on.
class TAdminPMForm : public TAdminListForm {
    Q_OBJECT
public:
    explicit TAdminPMForm(QWidget* parent = nullptr);

    QCheckBox* cbPMActive = nullptr;
    void cbPMActivePropertiesEditValueChanged(bool on);
};

} // namespace hlm
