#pragma once

#include "HouseEPCRules.h"
#include "HouseRowForm.h"

#include <QImage>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;

namespace hlm {

class RibbonGroup;

} // namespace hlm

class TVQKEPC;

namespace hlm {

// "EPC": the energy performance certificate of one property (and its home
// information pack when the agency keeps them): who ordered it, from whom, when,
// the two rating charts and the certificate picture, and the EPC and HIP
// documents. Saving stores the charts as the property's EPC graph images
// together with the property row, in one transaction.
class THouseEPCForm : public THouseRowForm {
    Q_OBJECT
public:
    THouseEPCForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID, bool UseArch,
                  THWDataModule& dm);
    ~THouseEPCForm() override;

    bool LoadingEPC = false;
    bool HasEPC = false;
    bool HasHIP = false;

    TVQKEPC* EPCEER = nullptr;
    TVQKEPC* EPCEIR = nullptr;
    QLabel* EPCCert = nullptr;
    QImage CertificatePicture;
    QGroupBox* HIPGroup = nullptr;
    RibbonGroup* HIPRibbonGroup = nullptr;
    QAction *aEPCLoadPDF = nullptr, *aEPCDisplayPDF = nullptr,
            *aEPCClearPDF = nullptr, *aHIPLoadPDF = nullptr, *aHIPDisplayPDF = nullptr, *aHIPClearPDF = nullptr;

    // Posts the row (and the graph images when the ratings changed); false when nothing was kept.
    bool SaveEPC() { return SaveChanges(); }
    void DrawCertificate();
    void updateActions() override;

protected:
    bool postRow() override;
    // The charts follow the row as read again; its ratings are the stored ones.
    void rowReloaded() override;

private:
    void FormCreate();
    void buildLayout();
    void chartChanged(const QString& field, int value);
    void LoadPDF(int kind);
    void DisplayPDF(int kind);
    void ClearPDF(int kind);
    TEPCRatings currentRatings() const;

    TEPCRatings m_storedRatings;
};

} // namespace hlm
