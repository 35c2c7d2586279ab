#pragma once

#include "shell/record/AdminListFrm.h"

namespace hlm {

// "Advertising Publications": the publications properties are advertised in.
class TNewsPaperListForm : public TAdminListForm {
    Q_OBJECT
public:
    explicit TNewsPaperListForm(QWidget* parent = nullptr);
};

} // namespace hlm
