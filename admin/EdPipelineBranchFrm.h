#pragma once

#include "shell/record/AdminListFrm.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace hlm {

class TFieldLinks;

// The help text of the pipeline options.
QString PipelineHelpText();

// "Pipeline Branches": the branches of the sales pipeline's financial
// reporting, and the pipeline's options of the agency's settings (active,
// basis, commission split).
class TEdPipelineBranchForm : public TAdminListForm {
    Q_OBJECT
public:
    explicit TEdPipelineBranchForm(QWidget* parent = nullptr);
    ~TEdPipelineBranchForm() override;

    QCheckBox* cbActive = nullptr;
    QComboBox* cbBasis = nullptr;
    QSpinBox* seListing = nullptr;
    QSpinBox* seSelling = nullptr;
    QSpinBox* seReferring = nullptr;
    TTable& tblAdmin() { return *m_admin; }

private:
    void tblAdminAfterPost();
    std::unique_ptr<TTable> m_admin;
    TFieldLinks* m_links = nullptr;
};

} // namespace hlm
