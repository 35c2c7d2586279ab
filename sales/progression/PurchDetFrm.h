#pragma once

#include "sales/progression/SaleMilestones.h"
#include "sales/progression/SaleStatusRules.h"
#include "shell/record/RowForm.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTableWidgetItem;
class QTabWidget;
class QToolButton;

namespace hlm {

// "Sales Status" ("Letting Status"): one property followed from the market to
// completion (to let). It edits the sale columns of the property's row, the
// purchaser's own status and the vendor's when the vendor is also an
// applicant, and leads to the chain, the contact sheet, letters, the
// money-laundering assessments and both parties' client records. A save asked
// for is checked by the sale status rules first, then written with its
// history, activities, offer dates and completion entry in one transaction.
class TPurchaserForm : public TRowForm {
    Q_OBJECT
public:
    // HForm: the window that opened it (a property window is told nothing; it
    // reads the row again on the change notice); IsS: a sale, not a letting;
    // IsArch: the property is archived (read-only); fromReview: opened from
    // the property review, which shows the property's warning note first.
    TPurchaserForm(QWidget* owner, QWidget* HForm, bool IsS, bool IsArch, const QString& HGUID, THWDataModule& dm,
                   bool fromReview = false);
    ~TPurchaserForm() override;

    QPointer<QWidget> ParentForm;
    bool IsSale = false;
    bool Archived = false;
    bool Started = false;
    QString HouseGUID;
    QString SolicitorsEmail;
    // The milestones of "Sales Chasing" ("Let Chasing"); changed is what a
    // save still has to write.
    TSaleMilestones Milestones;
    bool& SCDatesChanged = Milestones.changed;
    QString VendorProspGUID;
    bool HasBeenCancelled = false;
    bool& HousesChanged = RowChanged;
    bool FromReview = false;

    TQuery& qHouses() { return qRow(); }

    // The checks of the sale status rules, with their questions, resets and
    // the marking of the offending field; true when the record may be saved.
    bool ValidateSaleDetails();
    // Writes what is pending: the row with what it implies, and both own
    // statuses. False when nothing was kept.
    bool PostRecords();
    // A page of the window was chosen: a pending edit is posted without the
    // sale status rules.
    void PageChanged();
    void updateActions() override;

    // The actions, named as the ribbon shows them.
    QAction *aNewLetter = nullptr, *aContacts = nullptr, *aChain = nullptr, *aPurchaser = nullptr, *aVendor = nullptr,
            *aAMLVendor = nullptr, *aAMLPurchaser = nullptr, *aSalesMemo = nullptr, *aEmailMemo = nullptr;
    // "Include Vendor Address" on the memorandum, ticked at first.
    QCheckBox* cbIncludeVendorAddress = nullptr;
    void aChainExecute();
    void aContactsExecute();
    void aNewLetterExecute();
    void aPurchaserExecute();
    void aVendorExecute();
    void AMLRiskExecute(bool vendor);
    void aSalesMemoExecute();
    void aEmailMemoExecute();

    // The pages and editors, named as the tests know them.
    QTabWidget* PageControl = nullptr;
    QWidget* tabInformation = nullptr;
    QWidget* tabSalesChasing = nullptr;
    // The milestones: name, vendor's date, purchaser's date.
    QTableWidget* grdSCDates = nullptr;
    // A date typed into a cell of the grid ("N/A", empty to clear); false when
    // the cell takes no date or the text is not one.
    bool SetSCDate(int row, TMilestoneSide side, const QString& text);
    // "Set as N/A" on a cell of the grid.
    bool SetSCDateNotApplicable(int row, TMilestoneSide side);
    // The milestones as stored, pending dates dropped.
    void LoadMilestones();
    QGroupBox *grpPurchaser = nullptr, *grpVendor = nullptr, *grpDetails = nullptr, *grpVendorDates = nullptr,
              *grpPropertyDates = nullptr, *grpInvoice = nullptr, *grpNegotiator = nullptr, *grpRental = nullptr;
    QComboBox* cbPurchaser = nullptr;
    QToolButton* btnClearPurchaser = nullptr;
    QComboBox* cbPurchaserStatus = nullptr;
    QComboBox* cbVendorStatus = nullptr;
    QLineEdit *edAskPrice = nullptr, *edSalePrice = nullptr, *edDeposit = nullptr;
    QComboBox *cbSaleStatus = nullptr, *cbLettingStatus = nullptr, *cbTenure = nullptr, *cbTaxBand = nullptr;
    QComboBox* cbNegotiator = nullptr;
    QCheckBox* cbSurvey = nullptr;
    QWidget *edRegistration = nullptr, *edWithdrawn = nullptr, *edInstruction = nullptr, *edAgreed = nullptr,
            *edEstExchange = nullptr, *edEstCompletion = nullptr, *edFallThrough = nullptr,
            *edSolicitorInstructed = nullptr, *edExchange = nullptr, *edCompletion = nullptr, *edPaid = nullptr;
    QLineEdit *edInvoiceNo = nullptr, *edOwnRefNo = nullptr;
    QPlainTextEdit *edSpecialConditions = nullptr, *edFixtures = nullptr, *edInfoNotes = nullptr;
    // The editor of a field the rules point at.
    QWidget* EditorOf(TSaleField field) const;

protected:
    bool validateRow() override { return ValidateSaleDetails(); }
    bool postRow() override { return PostRecords(); }
    void rowReloaded() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildLayout();
    QWidget* buildInformation();
    QWidget* buildSalesChasing();
    void showMilestones();
    void showMilestoneCell(int row, TMilestoneSide side);
    void milestoneEdited(QTableWidgetItem* item);
    void milestoneChanged();
    // The chosen purchaser only, or every applicant the box offers.
    void loadPurchaserList(bool all);
    void LoadSolicitorsEmail();
    void LoadPurchaserStatus();
    void LoadVendorApplicantStatus();
    void restrictStatuses();
    void purchaserChanged();
    void ownStatusChosen();
    void showWarningNote();
    // Back in the property window that opened this one, after a save.
    void returnToPropertyWindow();
    TSaleDetails detailsOfRow() const;
    void applyResets(const TSaleDetails& d);

    QList<QWidget*> m_marked;
    bool m_loading = false;
    bool m_allPurchasers = false;
};

// Whether a property of these values would fail the classification check of
// the property window: checking is on, the status is one that needs them (not
// Valuation, Withdrawn or Not Released) and a class in use has no value.
bool ClassificationsIncomplete(bool validate, int status, const QList<bool>& classInUse,
                               const QList<bool>& classValueSet);

// Makes the sales progression window reachable through the module registry.
void RegisterSalesProgressionWindow();

} // namespace hlm
