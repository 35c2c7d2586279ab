#include "property/HouseRowForm.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/record/FieldLinks.h"
#include "shell/main/HLMGenericFrm.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

THouseRowForm::THouseRowForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID,
                             bool UseArch, THWDataModule& dm, const QString& caption, int helpContext)
    : TRowForm(owner, QStringLiteral("Houses"), HGUID, UseArch, dm, caption, helpContext)
    , ParentForm(HForm)
    , ThisHouseGUID(HGUID)
    , VendorClientGUID(VClientGUID)
    , UseArchive(UseArch)
{
}

} // namespace hlm
