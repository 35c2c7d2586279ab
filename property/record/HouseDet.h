#pragma once

#include "contacts/api/ClientWindow.h"
#include "shell/record/HouseFilterFrm.h"
#include "property/record/HouseList.h"
#include "platform/core/Money.h"
#include "shell/record/PropertyRecordWindow.h"
#include "shell/record/RecordForm.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTabBar;
class QTabWidget;
class QToolButton;

namespace hlm {

namespace db {
class ChangeSet;
}
class TCheckListEdit;
class TFieldLinks;
class THWDataModule;
class THouseRowForm;
class THouseVendorPage;
class TDatedNotesPanel;
class THouseCommands;
class TMarketingExpensesPanel;
class TMemTable;
class TRecordDocsPanel;
class TPropertyImageStrip;
class TTable;

// The property record window: the agency's properties of one mode (current or
// archived) in the list on the left, the focused property's pages on the
// right, with its vendor row. Several may be open at once.
class THouseDetailsForm : public TRecordForm, public TClientFormOwner, public IPropertyRecordWindow {
    Q_OBJECT
public:
    // owner: the main window (its height decides the "Contact Details" group);
    // HGUID: the property to show first (empty: the first row); UseArch: the archive.
    THouseDetailsForm(QWidget* owner, const QString& HGUID, bool UseArch);
    ~THouseDetailsForm() override;

    // --- state of the window ---------------------------------------------------------------
    bool UseArchive = false;
    QString StartHouseGUID;
    // A client to register as the vendor of a new property once the window is shown.
    QString StartVendorClientGUID;
    QString LastHouseGUID;
    bool CanShowWarningNote = false;
    bool WarningNoteNeedsShowing = false;
    int OfferStatus = 0;
    bool IsSale = false;
    bool ValidContact = false;
    bool WebDiagnosticsOk = false;
    int LastSaleType = 0;
    bool AdvancedSearchChanged = false;
    Money MyLastAskPrice;
    QString ClientGUIDToInsert, ClientBranchToInsert, NameAndAddressStringToInsert;
    int ScrollCount = 0;

    // --- datasets --------------------------------------------------------------------------
    TMemTable& memTblHouses() { return *m_memTblHouses; }
    TTable& tblHouses() { return *m_tblHouses; }
    TTable& tblVendors() { return *m_tblVendors; }

    // --- record rules ------------------------------------------------------------------------
    bool IsEditing() const override;
    bool ValidateBeforeSave() override;
    bool SaveRecord() override;
    void DiscardRecord() override;
    bool ValidatePropertyClassifications() override;
    QString ShownHouseGUID() const override { return currentGUID(); }

    // Record loading of the focused property (runs once per property).
    void tblHousesAfterScroll();
    void updateActions() override;

    TClientOwnerKind ClientOwnerKind() const override { return TClientOwnerKind::Property; }
    void tblVendorsAfterScroll();

    // --- actions -------------------------------------------------------------------------------
    QAction* aTBAdd = nullptr;
    QAction* aTBSave = nullptr;
    QAction* aTBCancel = nullptr;
    QAction* aTBDelete = nullptr;
    void aTBAddExecute();
    void aTBSaveExecute();
    void aTBCancelExecute();
    void aTBDeleteExecute();
    // The filter window in front of the list (created on first use, then reused),
    // its apply routine, and the user's "<Default>" filter applied at opening.
    QAction* aTBFilter = nullptr;
    QPointer<THouseFilterForm> HouseFilter;
    void aTBFilterExecute();
    void ApplyHouseFilter();
    void LoadDefaultFilter();
    // The list panel: its keying tabs ("Address", "Vendor", "Reference"), the
    // refresh and status legend commands, and the removal of a row archived
    // meanwhile by another user.
    QTabBar* cxTabControl1 = nullptr;
    int SearchIndex = 0;
    QAction* aRefresh = nullptr;
    QAction* aTBInfo = nullptr;
    void SetListKeying(THouseListKey key);
    void aTBInfoExecute();
    // The address entry dialog on the property's address.
    void EditHouseAddress();
    // The image manager and the EPC window of the saved property, opened once the
    // record may be left; their saves show the pictures / the row again here.
    QAction* aImages = nullptr;
    QAction* aEPC = nullptr;
    void aImagesExecute();
    void aEPCExecute();
    // The map of the saved property ("Map"), or of it followed by the other
    // properties the list shows ("Map All"); HouseDetMap.cpp.
    QAction* aGoogleMapSelected = nullptr;
    QAction* aGoogleMaps = nullptr;
    void aGoogleMapSelectedExecute();
    void aGoogleMapsExecute();
    void updateMapActions();
    // The valuation, surveys and lease windows of the saved property (HouseDetSurveys.cpp).
    QAction* aValuation = nullptr;
    QAction* aSurveys = nullptr;
    QAction* aLease = nullptr;
    void buildSubRecordActions();
    void updateSubRecordActions();
    bool canOpenSubRecord();
    // The list shows a property (saved or being made).
    bool propertyListed() const;
    // Checks and saves the property being edited (and posts a note being
    // edited) before another window opens for it; false keeps the user here.
    bool leaveForSubWindow();
    // Shows a window of the property as a tabbed document, captioned word - this
    // window's caption (an empty word keeps the window's own caption).
    void showSubWindow(QWidget* form, const QString& word);
    void aValuationExecute();
    void aSurveysExecute();
    void aLeaseExecute();
    void showHouseRowForm(THouseRowForm* form, const QString& word);

    // Archive, restore and permanent delete (HouseDetArchive.cpp). Archiving is
    // set while a property is being moved to the archive.
    QAction* aArchiveRestore = nullptr;
    QAction* aArchiveDelete = nullptr;
    QAction* aRestorePurchaser = nullptr;
    QCheckBox* cbRestorePurchaser = nullptr;
    QProgressBar* ArchivePB = nullptr;
    void ArchiveCurrentProperty();
    void aArchiveRestoreExecute();
    void aArchiveDeleteExecute();
    // Restores the client's archived property that "Add" found, and shows it.
    void RestoreClientProperty(const QString& clientGUID);
    // Copying the property (HouseDetClone.cpp) and the portal-feed check (HouseDetReadiness.cpp).
    QAction* aDuplicateProperty = nullptr;
    QAction* aDiagnostics = nullptr;
    int DiagnosticsState = 0;
    void aDuplicatePropertyExecute();
    void aDiagnosticsExecute();

    // --- pages and controls (named as the users and tests know them) -----------------------------
    QTabWidget* MainPageControl = nullptr;
    QWidget* TabsheetMain = nullptr;
    QWidget* AdvancedTab = nullptr;
    QWidget* VendorTabSheet = nullptr;
    QTabWidget* VendorPageControl = nullptr;
    QWidget* VendorGeneralTab = nullptr;
    QWidget* VendorNotesTab = nullptr;
    QWidget* tabFS = nullptr;
    QListWidget* SearchCheckList = nullptr;
    QGroupBox* layHousesGroupTelOnMainTab = nullptr;
    QMenu* PhraseMenu = nullptr;
    QPlainTextEdit* edHouseAddress = nullptr;
    QToolButton* btnHouseAddress = nullptr;
    QPlainTextEdit* edClient = nullptr;
    QLineEdit* edAskPrice = nullptr;
    QLineEdit* edAlarmCode = nullptr;
    QLabel* lblAskPrice = nullptr;
    QLabel* lblSalePrice = nullptr;
    QComboBox* cbSaleStatus = nullptr;
    QComboBox* cbLettingStatus = nullptr;
    QComboBox* cbSaleType = nullptr;
    QComboBox* cbBranch = nullptr;
    QComboBox* cbUploadBranch = nullptr;
    QComboBox* cbNegotiatorGUID = nullptr;
    QComboBox* cbSalesNegotiatorGUID = nullptr;
    QComboBox* cbPropMgrGUID = nullptr;
    QComboBox* cbRMLU = nullptr;
    TCheckListEdit* cbLettingClasses = nullptr;
    QComboBox* cbClassVal[10] = {};
    QLabel* layHousesItemClassVal[10] = {};
    QComboBox* cbVendVal[5] = {};
    QLabel* layHousesItemVendVal[5] = {};
    QCheckBox* cbMortgageReqd = nullptr;
    QCheckBox* cbMtgRefMade = nullptr;
    QComboBox* cbFSNonReferral = nullptr;
    QCheckBox* cbFSCancelled = nullptr;
    QComboBox* cbFSCancellation = nullptr;
    QComboBox* cbFSReferrer = nullptr;
    TPropertyImageStrip* ImageStrip = nullptr;
    TRecordDocsPanel* DocsPanel = nullptr;
    TMarketingExpensesPanel* ExpensesPanel = nullptr;
    // The owners: vendor page, additional vendors, contact numbers, owner commands.
    THouseVendorPage* VendorPage = nullptr;
    TDatedNotesPanel* DatedNotes = nullptr;
    // The commands that open other windows for the focused property.
    THouseCommands* Commands = nullptr;

    TFieldLinks& HouseLinks() const { return *m_houseLinks; }
    TFieldLinks& VendorLinks() const { return *m_vendorLinks; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormClose() override;
    TDataSet* RecordList() const override;
    TTable* RecordRow() const override;
    void OpenRecord(const QString& guid) override { openDetail(guid); }
    void RecordAfterScroll() override { tblHousesAfterScroll(); }
    void FillList() override;
    QString ArchivedElsewhereMessage() const override;
    void CloseRecordDetails() override;

private:
    friend class THouseVendorPage;
    // HouseDetPages.cpp
    void buildRibbon();
    void buildPages();
    QWidget* buildPropertyPage();
    QWidget* buildVendorPage();
    // HouseDetList.cpp
    void buildListColumns();
    void updateListActions();
    // HouseDet.cpp
    void FormCreate();
    void FirstPositioning();
    void openDetail(const QString& guid);
    void AddNewProperty();
    void SaleTypeLayout();
    void applyStatusColour();
    void ShowWarningNote();
    void FormResize();
    void tblHousesBeforeEdit();
    void tblHousesAfterPost();
    void showRecordPages();
    void markYellow(QWidget* editor, bool yellow);
    void searchTicksChanged();
    void loadMedia(const QString& guid);
    bool savedPropertyIdle() const;
    // What other windows saved: the vendor's client, the property row, its pictures.
    void onChanges(const db::ChangeSet& changes);
    // The vendor's client as stored, in the list row and on the vendor page.
    void showVendorClient(const QString& clientGUID);
    void openMap(const QStringList& houseGUIDs);
    void buildArchiveActions();
    void updateArchiveActions();
    void updateDiagnostics();
    void removeListRow();

    THWDataModule& m_dm;
    QPointer<QWidget> m_owner;
    std::unique_ptr<TMemTable> m_memTblHouses;
    std::unique_ptr<TTable> m_tblHouses;
    std::unique_ptr<TTable> m_tblVendors;
    std::unique_ptr<TFieldLinks> m_houseLinks;
    std::unique_ptr<TFieldLinks> m_vendorLinks;
    bool m_shown = false;
    bool m_loadingSearch = false;
};

// Makes the advertising, advert log and particulars windows the modules the
// property window's commands open (HouseDetAdverts.cpp).
void RegisterAdvertWindows();

} // namespace hlm
