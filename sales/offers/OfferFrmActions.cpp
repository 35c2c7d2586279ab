/*
 * Connects the offers window's actions, list bars and ribbon to their handlers, and carries out
 * the saves, the deletes and the opening of other windows. The branches on HouseGUID decide the
 * direction: when it is set the window belongs to a property and the other party is the applicant,
 * when it is empty the reverse. Offer, entry and note saves meet in saveTogether, which posts them
 * in one transaction with the writes of the offer rules. buildActions has to run before
 * buildRibbon, which places the actions it creates and also needs the bars and OfferGrid to exist.
 * UpdateActions then derives what is enabled from the datasets and the module registry.
 */
#include "sales/offers/OfferFrm.h"

#include "applicants/api/ApplicantLookup.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ClientWindow.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/Unit.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/WaitCursor.h"
#include "property/api/PropertyLookup.h"
#include "property/api/PropertyWindows.h"
#include "sales/api/SalesWindows.h"
#include "sales/offers/RepOffers.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/data/RecordUtils.h"
#include "shell/main/Frame.h"
#include "shell/record/AdminListBar.h"
#include "shell/record/DatedNoteRules.h"
#include "shell/record/DatedNotesGrid.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>

namespace hlm {

namespace {

const QString kDeleteOffer = QStringLiteral("Do you wish to delete this offer?");

} // namespace

// The handlers are wrapped in lambdas that read the focused offer and the window's GUIDs when the
// action is triggered, so an action built once here follows later changes of focus.
void TOfferForm::buildActions()
{
    const auto action = [this](const char* name, const QString& caption, std::function<void()> run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        // The form is the context object, so the connection ends with it and the captured this
        // cannot outlive the window.
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    aNewLetter = action("aNewLetter", QStringLiteral("Applicant Letter"), [this] { openLetter(true); });
    aNewVendLetter = action("aNewVendLetter", QStringLiteral("Vendor Letter"), [this] { openLetter(false); });
    // The doubled ampersand shows as a single one; a lone ampersand would be taken as a shortcut
    // marker.
    aSent = action("aSent", QStringLiteral("Draft && Sent"), [this] { openLetterHistory(); });
    aContactDetails = action("aContactDetails", QStringLiteral("Contacts"), [this] { openContacts(); });
    aAllOffers = action("aAllOffers", QStringLiteral("All Offers"), [this] { printAll(); });
    aThisOffer = action("aThisOffer", QStringLiteral("Selected Offer"), [this] { printThis(); });
    aChain = action("aChain", QStringLiteral("Chain && Milestones"), [this] { openChain(); });
    aViewings = action("aViewings", QStringLiteral("Viewings"), [this] { openViewings(); });
    aViewApplicant = action("aViewApplicant", QStringLiteral("Applicant"), [this] { openApplicant(); });
    // The second argument of GetPartyClientGUID picks the side: true looks up the applicant's
    // client, false, as in the vendor action below, the property's. An empty result ends quietly
    // in openClient.
    aViewAppClient = action("aViewAppClient", QStringLiteral("Client Record"), [this] {
        openClient(GetPartyClientGUID(m_dm.dbHollowmere(), true, focused("ProspGUID")), 0,
                   QStringLiteral("Editing existing purchaser"));
    });
    aViewAppSolicitor = action("aViewAppSolicitor", QStringLiteral("Solicitor"),
                               [this] { openSolicitor(AppSolicitorGUID); });
    aViewProperty = action("aViewProperty", QStringLiteral("Property"), [this] { openProperty(); });
    aViewVendClient = action("aViewVendClient", QStringLiteral("Client Record"), [this] {
        openClient(GetPartyClientGUID(m_dm.dbHollowmere(), false, focused("HouseGUID")), 0,
                   QStringLiteral("Editing existing vendor"));
    });
    aViewVendSolicitor = action("aViewVendSolicitor", QStringLiteral("Solicitor"),
                                [this] { openSolicitor(VendSolicitorGUID); });
    // A module that registers or leaves while the window is open changes which windows can be
    // reached, so the actions are evaluated again on the registry's signal.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, [this] { UpdateActions(); });
}

void TOfferForm::buildRibbon()
{
    // The offers bar: Add goes through the look-up, Save and Delete through the rules.
    aOfferAdd = barOffers->aAdd;
    aOfferSave = barOffers->aSave;
    aOfferCancel = barOffers->aCancel;
    aOfferDelete = barOffers->aDelete;
    barOffers->DeleteQuestion = kDeleteOffer;
    // Adding an offer means choosing the other party, so Add depends on the look-up for that
    // party: applicants in a property window, properties in an applicant window.
    barOffers->CanAdd = [this] {
        return !HouseGUID.isEmpty() ? ModuleRegistry::instance().has<TApplicantLookupRequest>()
                                    : ModuleRegistry::instance().has<TPropertyLookupRequest>();
    };
    // The bar has already started the new row at this point; aOfferAddExecute fills it in or
    // cancels it.
    barOffers->OnNewRow = [this](TDataSet&) { aOfferAddExecute(); };
    // SaveOffer reports failure by returning false. Abort passes that on to the bar, which would
    // otherwise carry on as though the row had been posted. The entry and note bars do the same.
    barOffers->PostRow = [this](TDataSet&) {
        if (!SaveOffer())
            Abort();
    };
    barOffers->DeleteRow = [this](TDataSet&) { DeleteOfferExecute(); };
    barOffers->AfterChange = [this] { UpdateActions(); };

    aAdd = barEntries->aAdd;
    aSave = barEntries->aSave;
    aCancel = barEntries->aCancel;
    aDelete = barEntries->aDelete;
    barEntries->DeleteQuestion = kDeleteOffer;
    barEntries->CanAdd = [this] { return offerUsable(); };
    // An accepted entry cannot be deleted from the bar. Entries of another status can, provided
    // the list is open and has a row.
    barEntries->CanDelete = [this] {
        return qOffersDet->Active() && !qOffersDet->IsEmpty()
               && qOffersDet->FieldByName(QStringLiteral("Status")).AsInteger() != osAccepted;
    };
    barEntries->PostRow = [this](TDataSet&) {
        if (!SaveEntry())
            Abort();
    };
    barEntries->DeleteRow = [this](TDataSet&) { DeleteEntry(); };
    barEntries->AfterChange = [this] { UpdateActions(); };

    aAddNote = barNotes->aAdd;
    aSaveNote = barNotes->aSave;
    aCancelNote = barNotes->aCancel;
    aDeleteNote = barNotes->aDelete;
    barNotes->CanAdd = [this] { return offerUsable(); };
    // saveTogether calls this check as well, so a note saved through the close question meets the
    // same rule as one saved from the bar. An empty problem text means the reason and method are
    // acceptable.
    barNotes->Validate = [this](TDataSet& ds) {
        const QString problem = DatedNoteProblem(m_dm.AdminSettings.MandatoryContactReasons,
                                                 ds.FieldByName(QStringLiteral("ContactReason")).AsInteger(),
                                                 ds.FieldByName(QStringLiteral("ContactMethod")).AsInteger());
        if (problem.isEmpty())
            return true;
        ShowMessageDlg(this, problem, mtError, {mbOK});
        return false;
    };
    barNotes->PostRow = [this](TDataSet&) {
        if (!SaveNote())
            Abort();
    };
    barNotes->AfterChange = [this] { UpdateActions(); };

    // The tab the main window merges: never shown here.
    m_ribbon = new Ribbon(this);
    m_ribbon->hide();
    RibbonTab* tab = m_ribbon->addTab(QStringLiteral("Offers"));
    RibbonGroup* comms = tab->addGroup(QStringLiteral("Communications"));
    for (QAction* a : {aNewLetter, aNewVendLetter, aSent, aContactDetails})
        comms->addLargeButton(a);
    RibbonGroup* reports = tab->addGroup(QStringLiteral("Reports"));
    reports->addLargeButton(aAllOffers);
    reports->addLargeButton(aThisOffer);
    reports->addLargeButton(aChain, QStringLiteral("Chain"));
    reports->addLargeButton(aViewings);
    RibbonGroup* applicant = tab->addGroup(QStringLiteral("View Applicant"));
    for (QAction* a : {aViewApplicant, aViewAppClient, aViewAppSolicitor})
        applicant->addLargeButton(a);
    RibbonGroup* vendor = tab->addGroup(QStringLiteral("View Vendor"));
    for (QAction* a : {aViewProperty, aViewVendClient, aViewVendSolicitor})
        vendor->addLargeButton(a);

    // A double click opens the other party's record.
    connect(OfferGrid->View(), &QAbstractItemView::doubleClicked, this, [this] {
        // Triggering the action instead of calling the handler keeps the double click on the same
        // path as the ribbon button.
        if (!HouseGUID.isEmpty())
            aViewApplicant->trigger();
        else
            aViewProperty->trigger();
    });
}

// Works out the whole enabled state afresh on every call and keeps nothing between calls, so it
// may be called after any change. Code here that changes PurchaserGUID or the pending state
// without going through a bar has to call it itself.
void TOfferForm::UpdateActions()
{
    const ModuleRegistry& registry = ModuleRegistry::instance();
    const bool usable = offerUsable();
    const bool rows = hasOffer();
    const bool hasProsp = rows && !focused("ProspGUID").isEmpty();
    const bool hasHouse = rows && !focused("HouseGUID").isEmpty();
    const bool entryFocused = qOffersDet->Active() && !qOffersDet->IsEmpty();
    const bool entries = entryFocused && qOffersDet->RecordCount() > 0;
    for (QGroupBox* g : m_offerGroups)
        g->setEnabled(usable);
    // Has to come before the aOfferAdd line below, which passes on the enabled state the bar has
    // just set and adds the tip.
    for (TAdminListBar* bar : {barOffers, barEntries, barNotes})
        bar->UpdateActions();
    // The bar enables Add by the list's state; its tip says what a missing look-up waits for.
    EnableAction(aOfferAdd, aOfferAdd->isEnabled(),
                 !HouseGUID.isEmpty() ? WaitsForWindow(QStringLiteral("applicant look-up"))
                                      : WaitsForWindow(QStringLiteral("property look-up")));

    const bool letters = registry.has<TPropertyLetterRequest>();
    // Letters need an entry as well as a usable offer, because openLetter passes the focused
    // entry's GUID along with the request.
    EnableAction(aNewLetter, usable && entries && letters, WaitsForWindow(QStringLiteral("letters")));
    EnableAction(aNewVendLetter, usable && entries && letters, WaitsForWindow(QStringLiteral("letters")));
    // No offer is required here: the letter history is asked for by the window's own ClientGUID
    // and HouseGUID.
    EnableAction(aSent, registry.has<TLetterHistoryRequest>(), WaitsForWindow(QStringLiteral("letter history")));
    EnableAction(aContactDetails, hasProsp && registry.has<TSaleContactsRequest>(),
                 WaitsForWindow(QStringLiteral("contact sheet")));
    // The reports are built directly by this window, so unlike the other openings they do not
    // depend on the registry.
    const bool printable = entryFocused && hasProsp;
    aAllOffers->setEnabled(printable);
    aThisOffer->setEnabled(printable);
    // The chain waits until neither the offer nor the entry is being edited, since openChain may
    // write the first chain links for the focused property and applicant.
    const bool browsing = qOffers->Active() && qOffers->State() == dsBrowse && qOffersDet->Active()
                          && qOffersDet->State() == dsBrowse;
    EnableAction(aChain, browsing && entryFocused && hasProsp && hasHouse && registry.has<TChainRequest>(),
                 WaitsForWindow(QStringLiteral("sales chain")));
    EnableAction(aViewings,
                 qViewings->Active() && !qViewings->IsEmpty() && registry.has<TPropertyViewingsRequest>(),
                 WaitsForWindow(QStringLiteral("viewings")));
    EnableAction(aViewApplicant, hasProsp && registry.has<TApplicantsRequest>(), WaitsForWindow(QStringLiteral("applicant")));
    EnableAction(aViewAppClient, hasProsp && registry.has<TClientRequest>(), WaitsForWindow(QStringLiteral("client record")));
    // The solicitor actions go by the GUIDs held in the form rather than by the focused row, the
    // same values their handlers pass to openSolicitor.
    EnableAction(aViewAppSolicitor, !AppSolicitorGUID.isEmpty() && registry.has<TClientRequest>(),
                 WaitsForWindow(QStringLiteral("client record")));
    EnableAction(aViewProperty, rows && registry.has<TPropertyWindowRequest>(), WaitsForWindow(QStringLiteral("property")));
    EnableAction(aViewVendClient, rows && registry.has<TClientRequest>(), WaitsForWindow(QStringLiteral("client record")));
    EnableAction(aViewVendSolicitor, !VendSolicitorGUID.isEmpty() && registry.has<TClientRequest>(),
                 WaitsForWindow(QStringLiteral("client record")));

    // A saved note keeps its words unless the user may edit old notes.
    const bool noteFocused = qOfferNotes->Active() && !qOfferNotes->IsEmpty();
    // Without a focused note the first test already gives true, so no field of an empty dataset is
    // read. The insert state lets the rule tell a note still being written from a saved one.
    const bool noteChangeable =
        !noteFocused
        || CanChangeDatedNote(!qOfferNotes->FieldByName(QStringLiteral("Comments")).AsString().isEmpty(),
                              qOfferNotes->State() == dsInsert, m_dm.Session.CanEditDatedNotes);
    ApplyDatedNoteEditors(*NotesGrid,
                          {QStringLiteral("NotesGridDateTime"), QStringLiteral("NotesGridReason"),
                           QStringLiteral("NotesGridMethod"), QStringLiteral("NotesGridComments")},
                          noteChangeable);

    // The purchaser's offer reads "Purchaser" in a property window.
    const bool purchaser = !HouseGUID.isEmpty() && entryFocused && hasProsp && !PurchaserGUID.isEmpty()
                           && NormaliseGuid(focused("ProspGUID")) == PurchaserGUID;
    // PurchaserGUID is compared with a normalised GUID, so it has to be stored normalised too, as
    // saveTogether does. An applicant window keeps the caption "Applicant" whatever the purchaser
    // is.
    aViewApplicant->setText(purchaser ? QStringLiteral("Purchaser") : QStringLiteral("Applicant"));
}

// Completes the offer row the bar has just started: collects the parties to leave out, lets the
// user choose one through the look-up, and writes the choice into the row. Nothing reaches the
// database until the offer is saved.
void TOfferForm::aOfferAddExecute()
{
    // The other parties that already have an offer here are not offered again.
    QStringList already;
    // The query reads the opposite column to the one it filters on: a property window collects
    // ProspGUID values for its HouseGUID. Rows with an empty GUID are skipped, so the ignore list
    // holds real parties.
    for (const QString& g :
         sql::firstColumn(m_dm.dbHollowmere(),
                          HouseGUID.isEmpty() ? QStringLiteral("SELECT HouseGUID FROM Offers WHERE ProspGUID = ?")
                                              : QStringLiteral("SELECT ProspGUID FROM Offers WHERE HouseGUID = ?"),
                          {GuidParam(HouseGUID.isEmpty() ? ProspGUID : HouseGUID)}))
        if (!g.isEmpty())
            already << g;
    // No value and an empty list are treated alike below: nothing was chosen.
    std::optional<QStringList> chosen;
    if (!HouseGUID.isEmpty()) {
        TApplicantLookupRequest r;
        r.owner = this;
        r.ignore = already;
        r.saleTypes = Lettings ? QList<int>{2, 3, 4} : QList<int>{1};
        chosen = ModuleRegistry::instance().open(r);
    } else {
        TPropertyLookupRequest r;
        r.owner = this;
        r.saleStatuses = {1, 4, 7, 10};
        r.sales = !Lettings;
        r.ignore = already;
        chosen = ModuleRegistry::instance().open(r);
    }
    if (!chosen || chosen->isEmpty()) {
        // Takes back the row the bar started. Left pending, it would count as an edit and bring up
        // the close question for an offer without a second party.
        qOffers->Cancel();
        UpdateActions();
        return;
    }
    // One offer takes one party, so the first GUID counts even if the look-up returns several.
    const QString other = NormaliseGuid(chosen->first());
    // Fills the side the window does not stand for: ProspGUID in a property window, HouseGUID in
    // an applicant window.
    qOffers->FieldByName(HouseGUID.isEmpty() ? QStringLiteral("HouseGUID") : QStringLiteral("ProspGUID")).SetValue(other);
    QSqlDatabase& db = m_dm.dbHollowmere();
    // The display text is set by hand so that the unsaved row can already show the chosen party in
    // the list.
    if (!HouseGUID.isEmpty())
        qOffers->FieldByName(QStringLiteral("ApplicantText"))
            .SetValue(GetPartyNameAndAddress(QStringLiteral("P"), other));
    else
        qOffers->FieldByName(QStringLiteral("PropertyText"))
            .SetValue(sql::scalar(db, QStringLiteral("SELECT AddressStringLower FROM Houses WHERE \"GUID\" = ?"),
                                  {GuidParam(other)}));
    // The row now stands for a different pair of property and applicant, so the lists that depend
    // on the offer have to follow.
    focusOffer();
}

// Both parties are known here, so the look-up is skipped and both GUIDs are written into the row.
void TOfferForm::AddOfferFor(const QString& houseGUID, const QString& prospGUID)
{
    // In a property window the offer is sought by the applicant, in an applicant window by the
    // property.
    const QString other = HouseGUID.isEmpty() ? houseGUID : prospGUID;
    // An existing offer for the pair is focused instead of adding a second one.
    if (FocusOffer(other))
        return;
    // While another edit is pending nothing is added, and that edit stays as it is.
    if (editing())
        return;
    qOffers->Append();
    qOffers->FieldByName(QStringLiteral("HouseGUID")).SetValue(NormaliseGuid(houseGUID));
    qOffers->FieldByName(QStringLiteral("ProspGUID")).SetValue(NormaliseGuid(prospGUID));
    qOffers->FieldByName(QStringLiteral("ApplicantText")).SetValue(GetPartyNameAndAddress(QStringLiteral("P"), prospGUID));
    focusOffer();
}

// Posts the offer alone; an entry or note being edited stays pending.
bool TOfferForm::SaveOffer()
{
    return saveTogether({qOffers.get()});
}

// Includes the offer, so an entry written under an offer that is itself unsaved goes in with it,
// or neither does.
bool TOfferForm::SaveEntry()
{
    return saveTogether({qOffers.get(), qOffersDet.get()});
}

bool TOfferForm::SaveNote()
{
    return saveTogether({qOfferNotes.get()});
}

// The order matters: editors are committed, the note is checked and the user is asked before the
// transaction starts, and the window's own state changes after it has succeeded. With nothing
// pending it returns true, so callers such as openLetter can call it without checking first.
bool TOfferForm::saveTogether(const QList<TQuery*>& datasets)
{
    // A dataset takes part when the caller listed it and it is being edited; an edit in an
    // unlisted one is ignored.
    const auto pending = [&](TQuery* q) { return datasets.contains(q) && IsEditing(q); };
    const bool entry = pending(qOffersDet.get());
    const bool offer = pending(qOffers.get());
    const bool note = pending(qOfferNotes.get());
    if (!entry && !offer && !note)
        return true;
    // Text still in an open cell editor has to reach the dataset before the check and the rules
    // read the fields.
    for (TGrid* grid : {OfferGrid, DetailGrid, NotesGrid})
        grid->CommitEditor();
    if (note && !barNotes->Validate(*qOfferNotes))
        return false;
    QSqlDatabase& db = m_dm.dbHollowmere();
    // Read before the post, while the entry's earlier values can still be told from the edited
    // ones. The rules compare the two.
    const std::optional<TOfferEntry> old = entry ? entryBeforeEdit() : std::nullopt;
    // Asked before anything is written; the save then keeps to the answer.
    TFallThroughAnswer answer = TFallThroughAnswer::NotAsked;
    // The question stands outside the transaction, so none is held open while the user decides.
    // NotAsked stays distinct from No, which lets the rules tell a refusal from a question that
    // never came up.
    if (entry && FallThroughQuestionNeeded(db, entryOfDataSet(), old ? std::optional<int>(old->Status) : std::nullopt))
        answer = ShowMessageDlg(this, QStringLiteral("Set property back to available?"), mtConfirmation,
                                {mbYes, mbNo}) == mrYes
                     ? TFallThroughAnswer::Yes
                     : TFallThroughAnswer::No;
    // Passing true gives the dates as they were before the edit, false the dates now in the row.
    const auto dates = [this](bool before) {
        const auto date = [&](const char* name) {
            const TField& f = qOffers->FieldByName(QLatin1String(name));
            return before ? f.OldValue().toDate() : f.AsDate();
        };
        return TOfferDates{date("AnticipatedExchDate"), date("AnticipatedCompDate")};
    };
    // A newly inserted offer has no earlier dates, so the rules then get no value instead of two
    // blank dates.
    const std::optional<TOfferDates> before =
        offer && qOffers->State() == dsEdit ? std::optional<TOfferDates>(dates(true)) : std::nullopt;
    TOfferSaveOutcome out;
    bool saved = false;
    {
        TWaitCursor wait;
        // A list of TQuery pointers does not convert to a list of TDataSet pointers, so it is
        // copied element by element.
        const QList<TDataSet*> posted(datasets.begin(), datasets.end());
        // The rules write through the same unit as the posted rows, so both are committed or
        // dropped together. The offer's rules run before the entry's, and out is filled in by an
        // entry alone.
        saved = m_dm.OptimisticPostAll(db, posted, [&](db::Unit& unit) {
            if (offer)
                AfterOfferSaved(unit, focused("HouseGUID"), focused("ProspGUID"), dates(false), before);
            if (entry)
                out = AfterOfferEntrySaved(unit, m_dm, entryOfDataSet(), old, answer);
        });
    }
    // Leaves before DataChanged and PurchaserGUID are touched, so a failed save does not alter
    // what the window believes.
    if (!saved)
        return false;
    // A save of just a note does not count as a change to the offers.
    if (entry || offer)
        DataChanged = true;
    // Sale status 1 clears the purchaser even if the outcome also names one. Otherwise a named
    // purchaser replaces the old one, and an empty GUID leaves it as it was.
    if (out.newSaleStatus == 1)
        PurchaserGUID.clear();
    else if (!out.purchaserGUID.isEmpty())
        PurchaserGUID = NormaliseGuid(out.purchaserGUID);
    if (out.fallThroughOvertaken)
        ShowMessageDlg(this,
                       QStringLiteral("The property was not set back to available: another user changed its sale "
                                      "meanwhile. Only the offer and its activity were saved."),
                       mtInformation, {mbOK});
    // An offer saved on its own has its dependent lists brought up again. When an entry was saved
    // too, the entry list is left where it is.
    if (offer && !entry)
        focusOffer();
    UpdateActions();
    return true;
}

void TOfferForm::DeleteEntry()
{
    if (!qOffersDet->Active() || qOffersDet->IsEmpty())
        return;
    // Drops unsaved changes to the row about to go, so that the refresh below does not meet a
    // dataset still in edit.
    if (qOffersDet->State() == dsEdit)
        qOffersDet->Cancel();
    // Copied first, because the row can no longer be read once it is deleted and the list
    // refreshed.
    const QString entry = qOffersDet->FieldByName(QStringLiteral("GUID")).AsString();
    {
        // The inner block ends the unit before the refresh. If the rules throw, the commit is not
        // reached and DataChanged stays unset.
        db::Unit unit(m_dm.dbHollowmere());
        DeleteOfferEntry(unit, m_dm, entry);
        unit.commit();
    }
    DataChanged = true;
    qOffersDet->Refresh();
}

void TOfferForm::DeleteOfferExecute()
{
    if (!hasOffer())
        return;
    if (qOffers->State() == dsEdit)
        qOffers->Cancel();
    const QString offer = focused("GUID");
    {
        db::Unit unit(m_dm.dbHollowmere());
        DeleteOffer(unit, m_dm, offer);
        unit.commit();
    }
    DataChanged = true;
    // The flag covers the refresh alone; the work of focusing is then done once, by the explicit
    // call to focusOffer.
    m_loading = true;
    qOffers->Refresh();
    m_loading = false;
    focusOffer();
    // After the last offer is deleted there is no party left whose contacts could be shown.
    if (!hasOffer())
        qTelephones->Close();
}

// Returns true when the window may close: nothing was pending, the changes were dropped, or they
// were saved. Cancel and a failed save both keep it open with false.
bool TOfferForm::closeQuery()
{
    if (!editing())
        return true;
    const int answer =
        AskSaveChanges(this, QStringLiteral("Do you wish to save changes made to the offer?"), mtWarning);
    if (answer == mrCancel)
        return false;
    // Discards the pending edits without touching the database, the entry before the offer it
    // belongs to.
    if (answer == mrNo) {
        for (TQuery* q : {qOffersDet.get(), qOffers.get(), qOfferNotes.get()})
            if (IsEditing(q))
                q->Cancel();
        return true;
    }
    // The entry, the offer and the note together, or none of them.
    return saveTogether({qOffersDet.get(), qOffers.get(), qOfferNotes.get()});
}

// Exactly one of the two GUIDs is filled in, and that tells the report whether it covers one
// applicant's offers or one property's.
void TOfferForm::printAll()
{
    TRepOffersForm report(this, HouseGUID.isEmpty() ? ProspGUID : QString(), HouseGUID);
    report.GenerateFullReport();
}

// Unlike printAll, names both parties of the focused offer and its GUID, so the report is limited
// to that offer.
void TOfferForm::printThis()
{
    TRepOffersForm report(this, focused("ProspGUID"), focused("HouseGUID"));
    report.GenerateOfferReport(focused("GUID"));
}

void TOfferForm::openChain()
{
    // The existing links for this property and applicant are counted first, so opening the chain a
    // second time does not add them again.
    TWaitCursor wait;
    // A sale without chain rows gets its first links before the chain opens.
    if (sql::scalar(m_dm.dbHollowmere(),
                    QStringLiteral("SELECT COUNT(HouseGUID) FROM Chain WHERE HouseGUID = ? AND ProspGUID = ?"),
                    {GuidParam(focused("HouseGUID")), GuidParam(focused("ProspGUID"))})
            .toInt()
        == 0)
        AddChainLinks(focused("HouseGUID"), focused("ProspGUID"));
    TChainRequest r;
    r.houseGUID = focused("HouseGUID");
    r.prospGUID = focused("ProspGUID");
    // "Offers - 12 High Street" opens "Chain - 12 High Street".
    const QString title = windowTitle();
    // In "Offers - 12 High Street" the separator is found at position 6, and the text from there
    // on is kept, separator included. The first match counts, so an address that contains " - "
    // itself stays whole. A title without one gives plain "Chain".
    const qsizetype dash = title.indexOf(QLatin1String(" - "));
    r.caption = QStringLiteral("Chain") + (dash >= 0 ? title.mid(dash) : QString());
    OpenDocument(this, r);
}

void TOfferForm::openViewings()
{
    TPropertyViewingsRequest r;
    // A property window knows its property without a focused offer; an applicant window takes it
    // from the focused row.
    r.houseGUID = HouseGUID.isEmpty() ? focused("HouseGUID") : HouseGUID;
    r.caption = QStringLiteral("Viewings - ") + windowTitle();
    if (QWidget* w = OpenDocument(this, r))
        w->setWindowTitle(r.caption);
}

void TOfferForm::openApplicant()
{
    if (!hasOffer())
        return;
    TApplicantsRequest r;
    r.applicantGUID = focused("ProspGUID");
    // The Archived column is applied to the other party, here the applicant, so it counts in a
    // property window alone. openProperty mirrors this for an applicant window.
    r.archived = !HouseGUID.isEmpty() && qOffers->FieldByName(QStringLiteral("Archived")).AsBoolean();
    OpenDocument(this, r);
}

void TOfferForm::openProperty()
{
    if (!hasOffer())
        return;
    TPropertyWindowRequest r;
    r.houseGUID = focused("HouseGUID");
    r.archived = HouseGUID.isEmpty() && qOffers->FieldByName(QStringLiteral("Archived")).AsBoolean();
    OpenDocument(this, r);
}

// An empty GUID is an ordinary case, such as a party without a client or solicitor, and opens
// nothing. An accepted edit reloads the lists, since they may show details of that client.
void TOfferForm::openClient(const QString& clientGUID, int category, const QString& banner)
{
    if (clientGUID.isEmpty())
        return;
    TClientRequest r;
    r.owner = this;
    r.clientGUID = clientGUID;
    r.category = category;
    r.banner = banner;
    if (ModuleRegistry::instance().open(r).accepted)
        Reload();
}

// A solicitor's GUID is not a client's GUID, so the client record is reached through
// Solicitors.ClientGUID. Without a matching row the text is empty and openClient returns at once.
void TOfferForm::openSolicitor(const QString& solicitorGUID)
{
    const QString client =
        sql::scalar(m_dm.dbHollowmere(),
                    QStringLiteral("SELECT C.\"GUID\" FROM Solicitors S JOIN Clients C ON C.\"GUID\" = S.ClientGUID "
                                   "WHERE S.\"GUID\" = ?"),
                    {GuidParam(solicitorGUID)})
            .toString();
    openClient(client, 2, QStringLiteral("Editing existing solicitor"));
}

void TOfferForm::openLetter(bool applicant)
{
    // Pending offer changes are saved first, so the letter starts from stored values; if that
    // fails, no letter is opened.
    if (!SaveOffer())
        return;
    TPropertyLetterRequest r;
    r.houseGUID = focused("HouseGUID");
    r.prospGUID = focused("ProspGUID");
    r.recipients = applicant ? GetPartyClientGUIDList(true, r.prospGUID) : GetPartyClientGUIDList(false, r.houseGUID);
    r.recipientsCaption = applicant ? QStringLiteral("Applicant") : QStringLiteral("Vendor");
    r.caption = r.recipientsCaption;
    // offerGUID carries the GUID of the focused dated entry, not that of the row in qOffers.
    if (qOffersDet->Active() && !qOffersDet->IsEmpty())
        r.offerGUID = qOffersDet->FieldByName(QStringLiteral("GUID")).AsString();
    OpenDocument(this, r);
}

// Covers the window's client and property rather than the focused offer. In an applicant window
// the property GUID is empty.
void TOfferForm::openLetterHistory()
{
    if (!SaveOffer())
        return;
    TLetterHistoryRequest r;
    r.clientGUID = ClientGUID;
    r.houseGUID = HouseGUID;
    // Captioned with the applicant's client's name, or the vendor's.
    r.caption = BuildClientName({}, {}, {}, {}, {}, ClientGUID);
    OpenDocument(this, r);
}

void TOfferForm::openContacts()
{
    TSaleContactsRequest r;
    r.houseGUID = focused("HouseGUID");
    r.prospGUID = focused("ProspGUID");
    r.caption = windowTitle();
    r.offerer = true;
    OpenDocument(this, r);
}

void RegisterOfferWindows()
{
    ModuleRegistry::instance().add<TOffersRequest>([](const TOffersRequest& r) -> QWidget* {
        // Comparing the two emptiness tests refuses both wrong cases at once: neither GUID given
        // (true equals true) and both given (false equals false).
        if (!HWDataModule || r.houseGUID.isEmpty() == r.prospGUID.isEmpty())
            return nullptr;
        auto* form = new TOfferForm(r.owner, *HWDataModule, r.clientGUID, r.houseGUID, r.prospGUID, !r.isSale);
        if (!r.caption.isEmpty())
            form->setWindowTitle(r.caption);
        // The party to focus is the one the window does not stand for.
        const QString other = r.houseGUID.isEmpty() ? r.focusHouseGUID : r.focusProspGUID;
        // For example, a request for property H with addOffer and applicant P calls AddOfferFor(H,
        // P). Without addOffer the offer is merely focused, and the window still opens if there is
        // none.
        if (r.addOffer && !other.isEmpty())
            form->AddOfferFor(r.houseGUID.isEmpty() ? other : r.houseGUID,
                              r.prospGUID.isEmpty() ? other : r.prospGUID);
        else if (!other.isEmpty())
            form->FocusOffer(other);
        return form;
    });
}

} // namespace hlm
