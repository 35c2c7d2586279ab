#pragma once

#include "shell/common/WaitNoticeFrm.h"

namespace hlm {

// "Word to PDF Conversion": the notice shown while a stored document is
// converted to PDF.
class TVYRTWordToPDFForm : public TWaitNoticeForm {
    Q_OBJECT

public:
    explicit TVYRTWordToPDFForm(QWidget* parent = nullptr);
};

} // namespace hlm
