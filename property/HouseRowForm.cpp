/*
 * Hands the Houses table and the property's GUID to the general row window and keeps the opening
 * window, vendor client and archive flag for derived windows.
 */
#include "HouseRowForm.h"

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
