#pragma once

#include "platform/db/ChangeSet.h"
#include "platform/db/SqlDataset.h"
#include "sales/offers/OfferRules.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace hlm {

class Ribbon;
class TAdminListBar;
class TFieldLinks;
class TGrid;
class THWDataModule;

// "Offers": the offers of one property (the applicants who made them) or of
// one applicant (the properties offered on). For the focused offer it shows the
// dated entries, the finance and chain details, the estimated dates, the notes,
// the dated notes, the contact entries of both sides and the property's open
// viewings, and it leads to letters, reports, the chain and every party's
// record. Saving an entry runs the offer rules in one transaction; the window
// refreshes itself on change notices.
class TOfferForm : public QWidget {
    Q_OBJECT
public:
    // Exactly one of HGUID (a property) and PGUID (an applicant) is given;
    // CGUID is the client the caller works with; Let for lettings.
    TOfferForm(QWidget* owner, THWDataModule& dm, const QString& CGUID, const QString& HGUID, const QString& PGUID,
               bool Let);
    ~TOfferForm() override;

    QString ClientGUID;
    QString HouseGUID;
    QString ProspGUID;
    bool Lettings = false;
    QString PurchaserGUID;
    QString AppSolicitorGUID;
    QString VendSolicitorGUID;
    bool DataChanged = false;

    // Focuses the offer of the applicant (property window) or of the property
    // (applicant window), scrolled to the top; false when there is none.
    bool FocusOffer(const QString& otherGUID);
    // The viewings window's New Offer: focuses that applicant's offer, or adds
    // one for the property and the applicant (saved with the offers bar's Save).
    void AddOfferFor(const QString& houseGUID, const QString& prospGUID);

    // The datasets, grids, bars and actions, named as the window names them.
    std::unique_ptr<TQuery> qOffers, qOffersDet, qOfferNotes, qViewings, qTelephones;
    TGrid* OfferGrid = nullptr;
    TGrid* DetailGrid = nullptr;
    TGrid* NotesGrid = nullptr;
    TGrid* ViewingsGrid = nullptr;
    TGrid* ContactsGrid = nullptr;
    TAdminListBar* barOffers = nullptr;
    TAdminListBar* barEntries = nullptr;
    TAdminListBar* barNotes = nullptr;
    QAction *aOfferAdd = nullptr, *aOfferSave = nullptr, *aOfferCancel = nullptr, *aOfferDelete = nullptr;
    QAction *aAdd = nullptr, *aSave = nullptr, *aCancel = nullptr, *aDelete = nullptr;
    QAction *aAddNote = nullptr, *aSaveNote = nullptr, *aCancelNote = nullptr, *aDeleteNote = nullptr;
    QAction *aNewLetter = nullptr, *aNewVendLetter = nullptr, *aSent = nullptr, *aContactDetails = nullptr;
    QAction *aAllOffers = nullptr, *aThisOffer = nullptr, *aChain = nullptr, *aViewings = nullptr;
    QAction *aViewApplicant = nullptr, *aViewAppClient = nullptr, *aViewAppSolicitor = nullptr;
    QAction *aViewProperty = nullptr, *aViewVendClient = nullptr, *aViewVendSolicitor = nullptr;
    QLineEdit* edFinanceCo = nullptr;
    QLineEdit* edFinanceContact = nullptr;
    QLineEdit* edFinanceAmount = nullptr;
    QComboBox* cbFinanceConfirmed = nullptr;
    QComboBox* cbBridging = nullptr;
    QComboBox* cbOpenChain = nullptr;
    QWidget* edExchange = nullptr;
    QWidget* edCompletion = nullptr;
    QPlainTextEdit* edGeneral = nullptr;
    QPlainTextEdit* edOfferDetail = nullptr;
    Ribbon* ribbon() const { return m_ribbon; }

    // The handlers, for the actions and for tests alike.
    void aOfferAddExecute();
    bool SaveEntry();
    bool SaveOffer();
    bool SaveNote();
    void DeleteEntry();
    void DeleteOfferExecute();
    void UpdateActions();
    // Reloads the lists, keeping the focused offer, entry and note.
    void Reload();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildDataSets();
    void buildLayout();
    void buildRibbon();
    void buildActions();
    void openOffers();
    // The focused offer's entries, notes, viewings and contacts.
    void focusOffer();
    void changesArrived(const db::ChangeSet& changes);
    bool offerUsable() const;
    bool hasOffer() const;
    bool editing() const;
    QString focused(const char* field) const;
    TOfferEntry entryOfDataSet() const;
    std::optional<TOfferEntry> entryBeforeEdit() const;
    // Posts what is pending among the datasets in one transaction with the
    // writes the offer rules add; the fall-through question comes first.
    bool saveTogether(const QList<TQuery*>& datasets);
    // Save, Don't Save or Cancel of the close question; false keeps the window.
    bool closeQuery();
    void printAll();
    void printThis();
    void openChain();
    void openViewings();
    void openApplicant();
    void openProperty();
    void openClient(const QString& clientGUID, int category, const QString& banner);
    void openSolicitor(const QString& solicitorGUID);
    void openLetter(bool applicant);
    void openLetterHistory();
    void openContacts();

    THWDataModule& m_dm;
    Ribbon* m_ribbon = nullptr;
    std::unique_ptr<TFieldLinks> m_offerLinks;
    std::unique_ptr<TFieldLinks> m_entryLinks;
    QList<QGroupBox*> m_offerGroups;
    bool m_loading = false;
};

// Makes the offers window reachable through the module registry.
void RegisterOfferWindows();

} // namespace hlm
