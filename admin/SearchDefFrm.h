#pragma once

#include "admin/api/AdminModules.h"
#include "shell/record/AdminListFrm.h"

class QCheckBox;
class QTabBar;

namespace hlm {

// "Advanced Matching": the matching definitions (search areas) of sales
// ("Sales", SearchDef) and of lettings ("Lettings", SearchDefLettings), and the
// switch "Use advanced matching" of the agency's settings.
class TSearchDefForm : public TAdminListForm, public IAdvancedMatchingWindow {
    Q_OBJECT
public:
    explicit TSearchDefForm(QWidget* parent = nullptr);

    QTabBar* cxTabControl1 = nullptr;
    QCheckBox* cbUseAdvancedMatching = nullptr;
    QCheckBox* AdvancedMatchingSwitch() override { return cbUseAdvancedMatching; }
    // Points the list at the tab's table and reopens it.
    void cxTabControl1Change();
};

} // namespace hlm
