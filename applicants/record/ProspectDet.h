#pragma once

#include "applicants/api/ApplicantWindows.h"
#include "applicants/matching/MatchCriteria.h"
#include "applicants/record/ApplicantRules.h"
#include "applicants/record/ProspectCommands.h"
#include "contacts/api/ClientWindow.h"
#include "shell/record/RecordForm.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace hlm {

namespace db {
class ChangeSet;
}
class TAdditionalPartiesPanel;
class TProspectNotesPanel;
class TFieldLinks;
class THouseFilterForm;
class TRecordDocsPanel;
class THWDataModule;
class TMemTable;
class TQuery;
class TTable;

// The applicant record window: the agency's applicants (current ones, or in
// the archive view every one) in the list on the left, the focused applicant's
// pages on the right: the client and what the applicant wants, its financial
// services, the wanted property classifications and search areas, and its
// warning note. Several may be open at once.
class TProspPurchaserForm : public TRecordForm, public TClientFormOwner {
    Q_OBJECT
public:
    // owner: the main window; PGUID: the applicant to show first (empty: the
    // first in the list); UseArch: the archive view.
    TProspPurchaserForm(QWidget* owner, const QString& PGUID, bool UseArch);
    ~TProspPurchaserForm() override;

    // --- state of the window -----------------------------------------------------------
    bool UseArchive = false;
    bool Loading = false;
    bool IsMyProspect = false;
    bool SearchCriteriaChanged = false;
    bool AdvancedSearchChanged = false;
    bool CanShowWarningNote = false;
    bool WarningNoteNeedsShowing = false;
    QString StartProspGUID;
    QString LastProspectGUID;
    QString PClientGUIDToInsert;
    QString ClientBranchToInsert;
    int LastSaleType = 0;
    int SellingThruUsCount = 0;
    bool HasDefaultEmail = false; // the applicant's client has a preferred e-mail entry
    int BuyingThruUsCount = 0;
    QString BuyingAddress; // the first property bought or rented through the agency
    int SearchIndex = 0;

    // --- datasets ----------------------------------------------------------------------
    TMemTable& memTblProspects() { return *m_memTblProspects; }
    TTable& tblProspects() { return *m_tblProspects; }
    TFieldLinks& Links() const { return *m_links; }

    // --- the record -------------------------------------------------------------------
    // The applicant's rows, an additional applicant or a dated note being
    // edited: the window's close question and the list's row change cover all of them.
    bool IsEditing() const override;
    // The applicant's own rows being edited.
    bool RecordEditing() const override;
    // Only an edited applicant is checked: a pending note or additional
    // applicant leaves the applicant's fields as stored.
    bool ValidateBeforeSave() override { return !RecordEditing() || ValidateApplicant(); }
    bool SaveRecord() override;
    void DiscardRecord() override;
    // The pre-save check; tells the user and shows the editor at fault.
    bool ValidateApplicant();
    // What the check reads from the window.
    TApplicantCheck CheckInput() const;
    // Reads the focused applicant's pages (once per applicant).
    void tblProspectsAfterScroll();
    // Starts on a new applicant of the client once the window is shown (the
    // property window's "Register as Applicant").
    void RegisterClient(const QString& clientGUID) { StartClientGUID = clientGUID; }
    QString StartClientGUID;
    // Starts on a new applicant made through "Add" with the requirements and
    // outline viewings of the request (the portfolio's registration).
    void RegisterWithRequirements(const TApplicantsRequest& r) { m_registration = r; }
    // The outline viewings written with the new applicant when it is saved.
    QStringList PendingViewings;
    // The client's names and address into the list row being edited or inserted.
    void PopulateMemRecord(const QString& clientGUID);
    // The wanted classifications into the tree (setMemTbl false, with the search
    // areas) or into the list row's ClassVal fields (true).
    void LoadClasses(bool setMemTbl);
    // The search areas of the kind of applicant "Purchase/Rent" shows.
    void LoadSearchAreaList();
    void updateActions() override;
    TClientOwnerKind ClientOwnerKind() const override { return TClientOwnerKind::Applicant; }

    // --- commands ----------------------------------------------------------------------
    QAction* aTBAdd = nullptr;
    QAction* aTBSave = nullptr;
    QAction* aTBCancel = nullptr;
    QAction* aRefresh = nullptr;
    QAction* aTBInfo = nullptr;
    QAction* aTBFilter = nullptr;
    QAction* aTBDelete = nullptr;
    QAction* aDisableValidation = nullptr;
    QAction* aResendReferral = nullptr;
    void aTBAddExecute();
    void aTBSaveExecute();
    void aTBCancelExecute();
    void aTBInfoExecute();
    void aTBDeleteExecute();
    void aResendReferralExecute();
    // The list's filter window (ProspectDetFilter.cpp): made on the first
    // "Filter" and kept; "Apply Filter" filters the list. The user's default
    // filter is applied when the normal view opens.
    QPointer<THouseFilterForm> ProspectFilter;
    void aTBFilterExecute();
    void btnApplyFilterClick();
    void LoadDefaultFilter();
    // The windows of other records for the applicant (ProspectDetLinks.cpp).
    QAction* aGenerateLetter = nullptr;
    QAction* aSentLetters = nullptr;
    QAction* aAMLRisk = nullptr;
    QAction* aContacts = nullptr;
    QAction* aPrint = nullptr;
    QAction* aEventHistory = nullptr;
    QAction* aPortfolio = nullptr;
    QAction* aOffers = nullptr;
    QAction* aTenancy = nullptr;
    QAction* aViewings = nullptr;
    QAction* commandAction(TProspCmd cmd) const;
    // Runs the command: its preparations, then its window with what it hands it.
    void runCommand(TProspCmd cmd);
    TProspCmdState CommandState() const;
    bool PropertiesExist = false; // some property is not archived
    // The matches recorded for the applicant.
    QAction* aOpenMatches = nullptr;
    // Matches the applicant against the properties (ProspectDetMatch.cpp).
    QAction* aMatches = nullptr;
    // The requirements as they stand on screen (the saved row and the ticks).
    TPropertyCriteria ScreenCriteria() const;
    // The property the applicant buys or rents through the agency.
    QAction* aBuying = nullptr;
    // The property the applicant's client sells or lets through the agency.
    QAction* aSellingThruUs = nullptr;
    // The client record of the solicitor of the applicant's client, captioned
    // with the firm ("&" doubled), else "Solicitor".
    QAction* aSolicitor = nullptr;
    QString SolicitorClientGUID;
    QString SolicitorCaption = QStringLiteral("Solicitor");
    // Before a window opens for the applicant: a new one must be saved first,
    // changes are checked (this branch's applicant) and saved.
    bool readyForLinkedWindow();
    bool prepareFor(const TProspPrep& prep);
    // Salutation, first names or else initials, surname.
    QString applicantName() const;
    // One of the properties: the only one, or the user's choice in the
    // property look-up; empty for none or a cancelled choice.
    QString chooseProperty(const QStringList& houses, const QString& caption);
    QString applicantClient() const;
    void buildMatchAction();
    void updateMatchAction();
    void EditApplicantClient();
    void NewSolicitor();
    // Archives the focused applicant (an event, the Archived flag) in one unit.
    bool MarkApplicantAsDeleted();
    // The archive commands (ProspectDetArchive.cpp): archiving every listed
    // applicant, restoring one, deleting one or every listed one for good, and
    // registering the applicant's client as a vendor.
    QAction* aArchiveAll = nullptr;
    QAction* aRestore = nullptr;
    QAction* aPermanentlyDelete = nullptr;
    QAction* aPermDeleteAll = nullptr;
    QAction* aRegisterAsVendor = nullptr;
    QProgressBar* ArchivePB = nullptr;
    void aArchiveAllExecute();
    void aRestoreExecute();
    void aPermanentlyDeleteExecute();
    void aPermDeleteAllExecute();
    void aRegisterAsVendorExecute();
    // The GUIDs of the rows the list shows (its filter applied), in list order;
    // only the archived ones when asked.
    QStringList ListedGUIDs(bool archivedOnly = false);

    // --- pages and editors (named as users and tests know them) --------------------------
    QTabBar* cxTabControl1 = nullptr;
    QTabWidget* MainPageControl = nullptr;
    QWidget* tabPrimary = nullptr;
    QWidget* tabAdvanced = nullptr;
    QWidget* tabFS = nullptr;
    QWidget* tabCriteria = nullptr;
    QWidget* tabDocuments = nullptr;
    QPlainTextEdit* edClient = nullptr;
    QToolButton* btnClient = nullptr;
    QComboBox* cbOwnStatus = nullptr;
    QComboBox* cbSolicitor = nullptr;
    QToolButton* btnNewSolicitor = nullptr;
    QComboBox* cbSaleType = nullptr;
    QComboBox* cbNegotiator = nullptr;
    QComboBox* cbBranch = nullptr;
    QDateEdit* edNextReview = nullptr;
    QComboBox* cbReviewFreq = nullptr;
    QLineEdit* edMaxPrice = nullptr;
    QLineEdit* edMinPrice = nullptr;
    QComboBox* cbProspVal[5] = {};
    QLabel* lblProspVal[5] = {};
    QWidget* gContacts = nullptr;
    QCheckBox* cbMortgageRequired = nullptr;
    QCheckBox* cbMtgRefMade = nullptr;
    QComboBox* cbFSNonReferral = nullptr;
    QComboBox* cbFSCancellation = nullptr;
    QComboBox* cbFSReferrer = nullptr;
    QLineEdit* edMtgRefAutoSent = nullptr;
    QTreeWidget* tvCriteria = nullptr;
    QToolButton* btnTickAll = nullptr;
    QToolButton* btnUntickAll = nullptr;
    QListWidget* SearchCheckList = nullptr;
    QPlainTextEdit* edWarningNote = nullptr;
    // The applicant's documents: add, drop, open, save a copy, delete.
    TRecordDocsPanel* DocsPanel = nullptr;
    // The "Additional Applicants" page and the "Dated Notes" group (ProspectAddApps.cpp).
    TAdditionalPartiesPanel* AddApplicants = nullptr;
    TProspectNotesPanel* DatedNotes = nullptr;

    // The tree's classes: ID, node, and each value's SubID and node.
    struct TClassType {
        int classID = 0;
        QTreeWidgetItem* node = nullptr;
        QList<QPair<int, QTreeWidgetItem*>> values;
    };
    QList<TClassType> ClassTypes;
    // The wanted classifications and areas as ticked now.
    TApplicantCriteria Criteria() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormClose() override;
    TDataSet* RecordList() const override;
    TTable* RecordRow() const override;
    void OpenRecord(const QString& guid) override { openDetail(guid); }
    void RecordAfterScroll() override { tblProspectsAfterScroll(); }
    void FillList() override;
    QString ArchivedElsewhereMessage() const override;

private:
    // ProspectDetPages.cpp
    void buildRibbon();
    void buildPages();
    QWidget* buildPrimaryPage();
    QWidget* buildFSPage();
    QWidget* buildCriteriaPage();
    QWidget* buildDocumentsPage();
    // ProspectDetLinks.cpp
    void buildLinkActions();
    void updateLinkActions();
    // ProspectAddApps.cpp
    QWidget* buildAddApplicantsPage();
    QWidget* buildDatedNotes(QWidget* page);
    // The additional applicants and the dated notes of the focused applicant.
    void loadAddApplicants();
    // ProspectDetArchive.cpp
    void buildArchiveActions();
    void updateArchiveActions();
    bool deleteForGood(const QStringList& guids);
    // ProspectDetList.cpp
    void buildListColumns();
    void SetListKeying(int key);
    // ProspectDetCriteria.cpp
    void buildCriteriaTree();
    void criteriaItemChanged(QTreeWidgetItem* item);
    void tickAll(bool on);
    void searchTicksChanged();
    void markSearchChanged();
    // ProspectDet.cpp
    void FormCreate();
    void FirstPositioning();
    void openDetail(const QString& guid);
    void AddNewApplicant();
    void tblProspectsBeforeEdit();
    void tblProspectsAfterPost();
    void restoreTyped(const QVariantMap& typed, bool inserting);
    void showRecordPages();
    void loadClientBlock();
    void loadContacts();
    void loadCounts();
    void loadDocuments();
    void ShowWarningNote();
    void idleUpdate();
    void clearHighlights();
    void showProblem(const TApplicantProblem& problem);
    void reviewDateEdited();
    void reviewFreqEdited();
    void refreshListReviewDate();
    void refreshListClient();
    void onChanges(const db::ChangeSet& changes);
    void removeListRow();
    bool fsAsked() const;

    THWDataModule& m_dm;
    QPointer<QWidget> m_owner;
    std::unique_ptr<TMemTable> m_memTblProspects;
    std::unique_ptr<TTable> m_tblProspects;
    std::unique_ptr<TFieldLinks> m_links;
    std::unique_ptr<TQuery> m_qTelephones;
    std::optional<TApplicantsRequest> m_registration;
    QVariant m_oldNegotiator;
    QDate m_oldRegistration;
    bool m_shown = false;
    bool m_showingClient = false;
    int m_listKey = 0;
    QHash<int, QAction*> m_commands;
};

} // namespace hlm
