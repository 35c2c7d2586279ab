#pragma once

#include "shell/record/AdminListFrm.h"

namespace hlm {

// "Contact Type": the categories a client can be put in (Clients.UserCategory
// holds their ID).
class TContactClassesForm : public TAdminListForm {
    Q_OBJECT
public:
    explicit TContactClassesForm(QWidget* parent = nullptr);
};

// The ID a new contact category takes: the highest in use plus 1.
int NextContactClassID(QSqlDatabase& db);

} // namespace hlm
