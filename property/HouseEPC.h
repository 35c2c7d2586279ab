#pragma once

#include "HouseEPCRules.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;

namespace hlm {

class Ribbon;
class RibbonGroup;
class TFieldLinks;
class TQuery;
class THWDataModule;

} // namespace hlm

class TVQKEPC;

namespace hlm {

// "EPC": the energy performance certificate of one property (and its home
// information pack when the agency keeps them): who ordered it, from whom, when,
// the two rating charts and the certificate picture, and the EPC and HIP
// documents. Saving stores the charts as the property's EPC graph images
// together with the property row, in one transaction.
class THouseEPCForm : public QWidget {
    Q_OBJECT
public:
    THouseEPCForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID, bool UseArch,
                  THWDataModule& dm);
    ~THouseEPCForm() override;

    QPointer<QWidget> ParentForm;
    QString ThisHouseGUID, VendorClientGUID;
    bool UseArchive = false;
    bool LoadingEPC = false;
    bool HousesChanged = false;
    bool HasEPC = false;
    bool HasHIP = false;

    TQuery& qHouses() { return *m_qHouses; }
    TVQKEPC* EPCEER = nullptr;
    TVQKEPC* EPCEIR = nullptr;
    QLabel* EPCCert = nullptr;
    QImage CertificatePicture;
    Ribbon* ribbon = nullptr;
    QGroupBox* HIPGroup = nullptr;
    RibbonGroup* HIPRibbonGroup = nullptr;
    QAction *aSave = nullptr, *aCancel = nullptr, *aEPCLoadPDF = nullptr, *aEPCDisplayPDF = nullptr,
            *aEPCClearPDF = nullptr, *aHIPLoadPDF = nullptr, *aHIPDisplayPDF = nullptr, *aHIPClearPDF = nullptr;

    // Posts the row (and the graph images when the ratings changed); false when nothing was kept.
    bool SaveEPC();
    void DrawCertificate();
    void updateActions();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void buildLayout();
    void chartChanged(const QString& field, int value);
    void LoadPDF(int kind);
    void DisplayPDF(int kind);
    void ClearPDF(int kind);
    bool editing() const;
    TEPCRatings currentRatings() const;

    THWDataModule& m_dm;
    std::unique_ptr<TQuery> m_qHouses;
    std::unique_ptr<TFieldLinks> m_links;
    TEPCRatings m_storedRatings;
    bool m_closing = false;
};

} // namespace hlm
