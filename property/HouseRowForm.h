#pragma once

#include "RowForm.h"

#include <QPointer>
#include <QString>

#include "HLMGenericFrm.h"

namespace hlm {

// The property's own sub-windows over its Houses row (valuation, lease,
// advertising, particulars, EPC): the row window's shape on the property, with the
// property window that opened it and the vendor's client.
class THouseRowForm : public TRowForm {
    Q_OBJECT
public:
    THouseRowForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID, bool UseArch,
                  THWDataModule& dm, const QString& caption, int helpContext);

    QPointer<QWidget> ParentForm;
    QString ThisHouseGUID, VendorClientGUID;
    bool UseArchive = false;
    bool& HousesChanged = RowChanged;

    TQuery& qHouses() { return qRow(); }
};

} // namespace hlm
