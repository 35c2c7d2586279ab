#pragma once

#include "property/record/VendorRules.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace hlm {

class TDataSet;
class TFieldLinks;
class TGrid;
class THWDataModule;
class THouseDetailsForm;
class TQuery;
class TTable;

// The owners of the property shown by the property window: the "Vendor" page
// (captioned "Landlord" for lettings) with the vendor row's terms, agreement,
// solicitor, review and referral; the additional vendors; the contact numbers of
// each owner in grids that dial, write or browse; and the owner commands (change
// owner, register as applicant or landlord, the vendor's own applicant record,
// the money-laundering risk form, re-sending the referral). The windows of other
// subsystems open through their registered modules; while one is missing its
// command stays disabled.
class THouseVendorPage : public QObject {
    Q_OBJECT
public:
    THouseVendorPage(THouseDetailsForm& form, THWDataModule& dm);
    ~THouseVendorPage() override;

    // The "Vendor" page with its own pages, the owner commands on the window's
    // ribbon, and the contact grid of the "Property" page (into contactsOnMain).
    QWidget* BuildPage(QGroupBox* contactsOnMain);

    // --- state of the shown property -----------------------------------------------------
    bool HasDefaultEmail = false;
    int SellingThruUsCount = 0;

    TTable& qAddVendors() { return *m_addVendors; }
    TQuery* qTelephones() const { return m_telephones.get(); }
    TQuery* qTelephones2() const { return m_telephones2.get(); }
    TFieldLinks& AddVendorLinks() const { return *m_addVendorLinks; }

    // --- the record's life (called by the window) ------------------------------------------
    // A property was focused (empty: none): its additional vendors are read; an
    // additional vendor still being edited is saved first.
    void RecordLoaded(const QString& houseGUID);
    // Shows the vendor row's client: memo, review, contact numbers, page caption.
    void tblVendorsAfterScroll();
    // The commission scale of the branch on the vendor row (before a save).
    void ApplyCommissionScale();
    // What the save writes for the vendor row (its columns derived meanwhile).
    TVendorPostPlan PrepareVendorSave();
    bool AddVendorsEditing() const;
    // Saves an additional vendor still being edited (the window closes or moves on).
    bool PostPendingAddVendor();
    void CancelAddVendor();
    void updateActions();

    // --- commands ---------------------------------------------------------------------------
    QAction* aChangeVendor = nullptr;
    QAction* aAVAdd = nullptr;
    QAction* aAVAddSame = nullptr;
    QAction* aAVSave = nullptr;
    QAction* aAVCancel = nullptr;
    QAction* aAVDelete = nullptr;
    QAction* aRegister = nullptr;
    QAction* aRegisterAsApp = nullptr;
    QAction* aRegisterAsLandlord = nullptr;
    QAction* aBuyingThruUs = nullptr;
    QAction* aResendReferral = nullptr;
    QAction* btnAMLRisks = nullptr;
    void aChangeVendorExecute();
    void aAVAddExecute();
    void aAVAddSameExecute();
    void aAVSaveExecute();
    void aAVCancelExecute();
    void aAVDeleteExecute();
    void aRegisterAsAppExecute();
    void aRegisterAsLandlordExecute();
    void aBuyingThruUsExecute();
    void aResendReferralExecute();
    void btnAMLRisksClick();
    // The client windows of the owners.
    void EditVendorClient();
    void EditAddVendorClient();
    void NewSolicitor();
    // A click on the sent-letters picture of the focused additional vendor.
    void AddVendorLettersClick();

    // --- controls ---------------------------------------------------------------------------
    TGrid* TelGrid = nullptr;      // "General" page
    TGrid* TelGrid2 = nullptr;     // copy on the "Property" page
    TGrid* gAddVends = nullptr;
    TGrid* gAddVendTels = nullptr;
    QPlainTextEdit* edAddVClient = nullptr;
    QPlainTextEdit* edAddVendorsNotes = nullptr;
    QComboBox* cbSolicitorGUID = nullptr;
    QToolButton* btnNewSolicitor = nullptr;
    QWidget* edNextReviewDate = nullptr;
    QComboBox* cbReviewFreq = nullptr;
    QWidget* AddVendorsTab = nullptr;
    QGroupBox* layVendorGroupContacts = nullptr;
    QGroupBox* layVendorGroupArrangements = nullptr;
    QGroupBox* layAdditionalVendorsGroupAdditionalVendors = nullptr;
    QWidget* layMortgageItemEmailSent = nullptr;
    QPushButton* layMortgageReSendReferral = nullptr;

private:
    static QString memoText(QString text);
    QWidget* buildGeneralTab();
    QWidget* buildNotesTab();
    QWidget* buildAddVendorsTab();
    QWidget* buildFinancialTab();
    void buildRibbon();
    TGrid* contactGrid(QWidget* parent, const QString& name, bool vendorRows);
    QGroupBox* enlargeable(const QString& caption, const QString& name, QWidget* parent);
    void fillSolicitors();
    void addVendorScrolled();
    void openTelephones(std::unique_ptr<TQuery>& query, const QList<TGrid*>& grids, const QString& client,
                        bool vendorParties);
    void reviewDateEdited();
    void reviewFreqEdited();
    void vendorFieldChanged(const QString& field);
    QString houseGUID() const;
    QString vendorClientGUID() const;
    bool currentMode() const;
    bool listHasRows() const;
    // Saves the property first when it is being edited; false when it stays unsaved.
    bool saveFirst();
    // What other subsystems' windows open from: the main window the property
    // window sits in (a tabbed document, or modal over it), else the property
    // window itself (a window of its own).
    QWidget* opener() const;

    THouseDetailsForm& m_form;
    THWDataModule& m_dm;
    std::unique_ptr<TTable> m_addVendors;
    std::unique_ptr<TQuery> m_telephones;
    std::unique_ptr<TQuery> m_telephones2;
    std::unique_ptr<TFieldLinks> m_addVendorLinks;
    QHash<QString, QString> m_names; // additional vendors' name-and-address by upper-case client GUID
    QString m_house;
    QString m_addClientToInsert;
    bool m_loading = false;
};

} // namespace hlm
