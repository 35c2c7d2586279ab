/*
 * Builds a small fixed-size notice with one sunken, centred label; showing and hiding come from
 * the base class. The text comes from a static method, so it can be read without making a window.
 */
#include "shell/common/VYRTWaitForWordFrm.h"

#include <QLabel>
#include <QVBoxLayout>

namespace hlm {

TVYRTWaitForWordForm::TVYRTWaitForWordForm(QWidget* parent) : TWaitNoticeForm(parent, QStringLiteral("Waiting for Word"))
{
    setObjectName(QStringLiteral("VYRTWaitForWordForm"));
    auto* text = new QLabel(NoticeText(), this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Plain text keeps Qt from looking for markup in the notice.
    text->setTextFormat(Qt::PlainText);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    setFixedSize(360, 90);
}

QString TVYRTWaitForWordForm::NoticeText()
{
    return QStringLiteral("Waiting for Microsoft Word to merge data from the HLM database..");
}

} // namespace hlm
