/*
 * Builds a notice with a wrapped explanation above a progress bar; showing and hiding come from
 * the base class, and nothing here drives the bar.
 */
#include "shell/common/VYRTWordToPDFFrm.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace hlm {

TVYRTWordToPDFForm::TVYRTWordToPDFForm(QWidget* parent) : TWaitNoticeForm(parent, QStringLiteral("Word to PDF Conversion"))
{
    setObjectName(QStringLiteral("VYRTWordToPDFForm"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("The Microsoft Word stored document is being converted to an Adobe PDF "
                                           "document. This will only have to be done once for every stored document.\n"
                                           "\nPlease wait until this message disappears."));
    text->setWordWrap(true);
    auto* progress = new QProgressBar;
    progress->setRange(0, 0); // running, without a value
    progress->setTextVisible(false);
    layout->addWidget(text);
    layout->addWidget(progress);
    // Only the width is fixed, so the height can follow the wrapped text.
    setFixedWidth(420);
}

} // namespace hlm
