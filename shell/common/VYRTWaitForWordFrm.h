#pragma once

#include "shell/common/WaitNoticeFrm.h"

namespace hlm {

// "Waiting for Word": the notice shown while a template is merged with a
// property's data before the template's document opens.
class TVYRTWaitForWordForm : public TWaitNoticeForm {
    Q_OBJECT

public:
    explicit TVYRTWaitForWordForm(QWidget* parent = nullptr);

    static QString NoticeText();
};

} // namespace hlm
