/*
 * Runs the ribbon actions, saving, milestone grid and closing of the sales progression window. An
 * edit in the row or the grid puts the row into editing, and that state decides whether Save is
 * offered, whether PostRecords writes and whether closing asks. The sale rules work on a snapshot
 * made by detailsOfRow, and applyResets carries what they reset back into the row before the
 * outcome is shown. PostRecords then hands row, own statuses and milestones to a single call. The
 * letter, chain, contact and memorandum actions save first and go no further if that fails. After
 * a save, closing leads back to the opening property window and its classification check.
 */
#include "sales/progression/PurchDetFrm.h"

#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ClientWindow.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/DbError.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/WaitCursor.h"
#include "property/api/PropertyWindows.h"
#include "sales/api/SalesWindows.h"
#include "sales/progression/RepContractFrm.h"
#include "sales/progression/SalePost.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/data/RecordUtils.h"
#include "shell/main/DiaryAppointments.h"
#include "shell/main/Frame.h"
#include "shell/record/FieldLinks.h"
#include "shell/record/PropertyRecordWindow.h"
#include "shell/record/RecordForm.h"
#include "shell/record/WarningFrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

namespace hlm {

namespace {

// Name of a dynamic property on the two own-status boxes that holds the status a save compares
// with. Qt gives an invalid value for a property never set, which toInt reads as 0, so 0 and unset
// both mean no status.
const char* const kTag = "remembered";

// Keeps an empty amount apart from an amount of zero, so that the rules and applyResets can tell a
// cleared price from a price of 0.
std::optional<Money> money(const TField& f)
{
    return f.IsNull() ? std::nullopt : std::optional<Money>(f.AsMoney());
}

// Gives no value when nothing is chosen or the chosen entry carries null data; otherwise the
// number stored with the entry, not its position in the list.
std::optional<int> comboValue(const QComboBox* combo)
{
    const QVariant v = combo->currentData();
    return v.isValid() && !v.isNull() ? std::optional<int>(v.toInt()) : std::nullopt;
}

} // namespace

bool ClassificationsIncomplete(bool validate, int status, const QList<bool>& classInUse,
                               const QList<bool>& classValueSet)
{
    if (!validate || status == 5 || status == 6 || status == 8)
        return false;
    // Index i means the same class in both lists, and a class beyond the end of the shorter list
    // is not looked at. With in use {yes, no, yes} and set {yes, no, no}, the second class is
    // passed over and the third makes the result true.
    for (int i = 0; i < classInUse.size() && i < classValueSet.size(); ++i)
        if (classInUse.at(i) && !classValueSet.at(i))
            return true;
    return false;
}

// Needs ribbonTab with its "Communications" group in place, because that group is used without a
// test, whereas "Actions" is added when absent. aCancel must exist too, since its connection is
// replaced here.
void TPurchaserForm::buildActions()
{
    const bool sale = IsSale;
    aNewLetter = NewFormAction(this, QStringLiteral("New"), "aNewLetter", [this] { aNewLetterExecute(); });
    aContacts = NewFormAction(this, QStringLiteral("Contacts"), "aContacts", [this] { aContactsExecute(); });
    aChain = NewFormAction(this, QStringLiteral("Chain"), "aChain", [this] { aChainExecute(); });
    aPurchaser = NewFormAction(this, sale ? QStringLiteral("Purchaser") : QStringLiteral("Lettee"), "aPurchaser",
                               [this] { aPurchaserExecute(); });
    aVendor = NewFormAction(this, sale ? QStringLiteral("Vendor") : QStringLiteral("Landlord"), "aVendor",
                            [this] { aVendorExecute(); });
    aAMLVendor = NewFormAction(this, sale ? QStringLiteral("AML Risk Vendor") : QStringLiteral("AML Risk Landlord"),
                               "aAMLVendor", [this] { AMLRiskExecute(true); });
    aAMLPurchaser = NewFormAction(this, sale ? QStringLiteral("AML Risk Purchaser") : QStringLiteral("AML Risk Lettee"),
                                  "aAMLPurchaser", [this] { AMLRiskExecute(false); });
    RibbonGroup* comms = ribbonTab->group(QStringLiteral("Communications"));
    comms->addLargeButton(aNewLetter);
    comms->addLargeButton(aContacts);
    RibbonGroup* status = ribbonTab->addGroup(QStringLiteral("Status"));
    for (QAction* a : {aChain, aPurchaser, aVendor, aAMLVendor, aAMLPurchaser})
        status->addLargeButton(a);
    aSalesMemo = NewFormAction(this, QStringLiteral("Sales Memo"), "aSalesMemo", [this] { aSalesMemoExecute(); });
    aEmailMemo = NewFormAction(this, QStringLiteral("Email Memo"), "aEmailMemo", [this] { aEmailMemoExecute(); });
    RibbonGroup* memo = ribbonTab->group(QStringLiteral("Actions"));
    if (!memo)
        memo = ribbonTab->addGroup(QStringLiteral("Actions"));
    memo->addLargeButton(aSalesMemo);
    memo->addLargeButton(aEmailMemo);
    auto* include = new QLabel(QStringLiteral("Include"), memo);
    memo->addWidget(include);
    cbIncludeVendorAddress = new QCheckBox(QStringLiteral("Vendor Address"), memo);
    cbIncludeVendorAddress->setObjectName(QStringLiteral("cbIncludeVendorAddress"));
    cbIncludeVendorAddress->setChecked(true);
    memo->addWidget(cbIncludeVendorAddress);
    // The actions depend on which request types the registry can serve, so they are worked out
    // again whenever that set changes. With this window as context the connection ends when the
    // window is destroyed.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, [this] { updateActions(); });
    // "Cancel && Exit" discards what is pending; the property window is then
    // left as it is.
    disconnect(aCancel, &QAction::triggered, this, nullptr);
    // The flag must be set before close(), because closeEvent reads it to skip both the question
    // and the return to the property window. Cancelling the row does not touch the milestone
    // dates, which are held outside it, so they are loaded again.
    connect(aCancel, &QAction::triggered, this, [this] {
        HasBeenCancelled = true;
        qHouses().Cancel();
        LoadMilestones();
        close();
    });
}

// Derives the enabled state from the row, the archive flag, the solicitor's address and the loaded
// modules, keeping nothing of its own. It can therefore be called after any change, and has to be
// called after one that alters these.
void TPurchaserForm::updateActions()
{
    // aChain is null until buildActions has run, and a call before that has no actions to set.
    if (!aChain)
        return;
    const ModuleRegistry& r = ModuleRegistry::instance();
    // Actions that can change data need a window already shown and a property not archived. The
    // contact sheet and the vendor's assessment are not tied to this and stay open for archived
    // properties.
    const bool live = Started && !Archived;
    const bool purchaser = !qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString().isEmpty();
    const bool pending = editing();
    aSave->setEnabled(live && pending);
    aCancel->setEnabled(Started && pending);
    EnableAction(aNewLetter, live && r.has<TNewLetterRequest>(), WaitsForWindow(QStringLiteral("letters")));
    EnableAction(aContacts, r.has<TSaleContactsRequest>(), WaitsForWindow(QStringLiteral("contact sheet")));
    EnableAction(aChain, live && IsSale && r.has<TChainRequest>(), WaitsForWindow(QStringLiteral("sales chain")));
    EnableAction(aPurchaser, live && purchaser && r.has<TClientRequest>(), WaitsForWindow(QStringLiteral("client record")));
    EnableAction(aVendor, live && r.has<TClientRequest>(), WaitsForWindow(QStringLiteral("client record")));
    EnableAction(aAMLVendor, r.has<TAMLRiskRequest>(), WaitsForWindow(QStringLiteral("risk assessment")));
    EnableAction(aAMLPurchaser, live && purchaser && r.has<TAMLRiskRequest>(),
                 WaitsForWindow(QStringLiteral("risk assessment")));
    aSalesMemo->setEnabled(live && IsSale);
    cbIncludeVendorAddress->setEnabled(live && IsSale);
    // A text without an @ counts as no address. The action then goes grey with an empty
    // explanation, because the waiting text would wrongly put it down to the e-mail module.
    const bool solicitorEmail = SolicitorsEmail.contains(QLatin1Char('@'));
    EnableAction(aEmailMemo, solicitorEmail && r.has<TMailRequest>(),
                 solicitorEmail ? WaitsForWindow(QStringLiteral("e-mail editor")) : QString());
}

// Takes a snapshot of the row as it stands, unsaved edits included. The rules change only the
// copy, and applyResets finds their changes by comparing it with a fresh snapshot.
TSaleDetails TPurchaserForm::detailsOfRow() const
{
    // qHouses() is not const, so the cast is needed to reach the row from a const method; the
    // fields are only read here.
    TQuery& h = const_cast<TPurchaserForm*>(this)->qHouses();
    const auto f = [&h](const char* name) -> TField& { return h.FieldByName(QLatin1String(name)); };
    TSaleDetails d;
    d.inserting = h.State() == dsInsert;
    // Three cases: with 1 from FieldBefore and 3 in the row, oldStatus is 1 and status 3; with
    // nothing from FieldBefore, the current value serves as both; with a null from it, oldStatus
    // keeps its initial value, so a first status is not mistaken for an unchanged one.
    const std::optional<QVariant> old = FieldBefore(h, QStringLiteral("SaleStatusInt"));
    if (old && !old->isNull())
        d.oldStatus = old->toInt();
    else if (!old && !f("SaleStatusInt").IsNull())
        d.oldStatus = f("SaleStatusInt").AsInteger();
    if (!f("SaleStatusInt").IsNull())
        d.status = f("SaleStatusInt").AsInteger();
    d.houseGUID = HouseGUID;
    d.prospGUID = f("ProspGUID").AsString();
    d.taxBand = f("TaxBand").AsString();
    if (!f("LeaseInt").IsNull())
        d.lease = f("LeaseInt").AsInteger();
    d.askPrice = money(f("AskPrice"));
    d.salePrice = money(f("SalePrice"));
    d.instructionDate = f("InstructionDate").AsDate();
    d.saleAgreedDate = f("SaleAgreedDate").AsDate();
    d.estExchangeDate = f("EstExchangeDate").AsDate();
    d.estCompletionDate = f("EstCompletionDate").AsDate();
    d.exchangeDate = f("ExchangeDate").AsDate();
    d.completionDate = f("CompletionDate").AsDate();
    d.paidDate = f("PaidDate").AsDate();
    d.withdrawnDate = f("WithdrawnDate").AsDate();
    d.fallThroughDate = f("FallThroughDate").AsDate();
    d.valuationDate = f("ValuationDate").AsDate();
    d.valuationTime = f("ValuationTime").AsTime();
    d.valuationBookedDate = f("ValuationBookedDate").AsDate();
    d.valuersResourceID = f("ValuersResourceID").AsString();
    d.valuationCancelled = f("ValuationCancelled").AsBoolean();
    d.valuationAmount = money(f("ValuationAmount"));
    d.minEstimate = money(f("MinEstimate"));
    d.maxEstimate = money(f("MaxEstimate"));
    d.valuationStatus = f("ValuationStatus").AsString();
    d.valuationDescription = f("ValuationDescription").AsString();
    d.valuationComments = f("ValuationComments").AsString();
    return d;
}

// Writes back only the members that differ from the row, so a check without resets does not put an
// unedited record into editing. Only the fields named below are carried over: a rule that starts
// to reset another one, such as the instruction date, needs its own put line.
void TPurchaserForm::applyResets(const TSaleDetails& d)
{
    // Must be taken before the first put, since the comparisons below need the values from before
    // the resets.
    const TSaleDetails before = detailsOfRow();
    TQuery& h = qHouses();
    bool touched = false;
    const auto put = [&](const char* name, const QVariant& value, bool differs) {
        if (!differs)
            return;
        // Editing is opened at the first real difference, and later puts find it open already.
        if (!editing())
            h.Edit();
        TField& f = h.FieldByName(QLatin1String(name));
        // An invalid or null value clears the field to null, so a date that was reset is stored as
        // no date.
        if (value.isValid() && !value.isNull())
            f.SetValue(value);
        else
            f.Clear();
        touched = true;
    };
    const auto date = [](const QDate& v) { return v.isValid() ? QVariant(v) : QVariant(); };
    const auto amount = [](const std::optional<Money>& m) { return m ? m->toVariant() : QVariant(); };
    put("ProspGUID", d.prospGUID.isEmpty() ? QVariant() : QVariant(d.prospGUID), d.prospGUID != before.prospGUID);
    const struct {
        const char* name;
        QDate now, was;
    } dates[] = {{"EstExchangeDate", d.estExchangeDate, before.estExchangeDate},
                 {"EstCompletionDate", d.estCompletionDate, before.estCompletionDate},
                 {"ExchangeDate", d.exchangeDate, before.exchangeDate},
                 {"CompletionDate", d.completionDate, before.completionDate},
                 {"PaidDate", d.paidDate, before.paidDate},
                 {"SaleAgreedDate", d.saleAgreedDate, before.saleAgreedDate},
                 {"WithdrawnDate", d.withdrawnDate, before.withdrawnDate},
                 {"ValuationDate", d.valuationDate, before.valuationDate},
                 {"ValuationBookedDate", d.valuationBookedDate, before.valuationBookedDate}};
    for (const auto& x : dates)
        put(x.name, date(x.now), x.now != x.was);
    put("SalePrice", amount(d.salePrice), d.salePrice != before.salePrice);
    put("ValuationTime", d.valuationTime.isValid() ? QVariant(d.valuationTime) : QVariant(),
        d.valuationTime != before.valuationTime);
    put("ValuersResourceID", d.valuersResourceID.isEmpty() ? QVariant() : QVariant(d.valuersResourceID),
        d.valuersResourceID != before.valuersResourceID);
    put("ValuationCancelled", d.valuationCancelled, d.valuationCancelled != before.valuationCancelled);
    put("ValuationAmount", amount(d.valuationAmount), d.valuationAmount != before.valuationAmount);
    put("MinEstimate", amount(d.minEstimate), d.minEstimate != before.minEstimate);
    put("MaxEstimate", amount(d.maxEstimate), d.maxEstimate != before.maxEstimate);
    put("ValuationStatus", d.valuationStatus, d.valuationStatus != before.valuationStatus);
    put("ValuationDescription", d.valuationDescription, d.valuationDescription != before.valuationDescription);
    put("ValuationComments", d.valuationComments, d.valuationComments != before.valuationComments);
    // The fields were changed behind the editors, so the editors are loaded again and the
    // purchaser's dependants are refreshed, as the resets may have removed the purchaser.
    if (touched) {
        links().Reload();
        purchaserChanged();
    }
}

// Drops the marks of the previous check, runs the rules on a snapshot and writes their resets
// back. A refusal with alert beeps, turns to the information page and marks the fields; one
// without alert shows just its message.
bool TPurchaserForm::ValidateSaleDetails()
{
    for (QWidget* w : m_marked)
        HighlightEditor(w, false);
    m_marked.clear();
    TSaleDetails d = detailsOfRow();
    TSaleCheckContext c;
    c.isSale = IsSale;
    c.adminRights = dm().Session.AdminAccessRights;
    c.restrictWithdrawnDateAccess = dm().AdminSettings.RestrictWithdrawnDateAccess;
    c.amlMandatory = dm().AdminSettings.AMLMandatory;
    c.vendorStatusEnabled = cbVendorStatus->isEnabled();
    // The choice is read from the box and not from the row, because the vendor's own status
    // belongs to the vendor's applicant record.
    c.vendorStatusEmpty = !comboValue(cbVendorStatus).has_value();
    c.today = dm().ServerDate();
    // Called by the rules while they run. True means the user chose Re-set; any other way out of
    // the dialog counts as not resetting.
    c.ask = [this](const QString& question) {
        return ShowMessageDlg(this, question, mtConfirmation, {mbYes, mbNo}, 0,
                              {QStringLiteral("Re-set"), QStringLiteral("Don't Re-set")})
            == mrYes;
    };
    c.amlComplete = [this](const QString& parent) { return AMLAssessmentComplete(dm().dbHollowmere(), parent); };
    // The hlm:: prefix is needed: inside the class the plain name finds the member, which takes no
    // arguments.
    const TSaleCheckResult r = hlm::ValidateSaleDetails(d, c);
    // Done before the outcome is looked at, so resets the user agreed to stay in the row even when
    // the check then fails. The record is in that case still being edited and unsaved.
    applyResets(d);
    if (r.ok)
        return true;
    if (r.alert)
        QApplication::beep();
    ShowMessageDlg(this, r.message, mtError, {mbOK});
    if (!r.alert)
        return false;
    // The page has to be in front before the focus is set, as an editor on a hidden page cannot
    // take it visibly.
    PageControl->setCurrentWidget(tabInformation);
    for (TSaleField field : r.marked)
        if (QWidget* w = EditorOf(field)) {
            HighlightEditor(w, true);
            m_marked << w;
        }
    if (QWidget* w = EditorOf(r.focus))
        w->setFocus();
    return false;
}

bool TPurchaserForm::PostRecords()
{
    // Nothing to write counts as success, so callers such as the memorandum actions carry on with
    // an archived or unedited record. Milestone dates alone get past this test because
    // milestoneChanged opens the row for editing.
    if (Archived || !editing())
        return true;
    THWDataModule& m = dm();
    QSqlDatabase& db = m.dbHollowmere();
    TSalePostContext c;
    c.now = m.ServerNow();
    c.isSale = IsSale;
    const QString list = IsSale ? QStringLiteral("SaleStatusIntCombo") : QStringLiteral("LettingStatusIntCombo");
    c.statusText = [&m, list](int status) { return m.PickList(list).DescriptionOf(status); };
    c.vendorContactClassID = m.Classifications.CurrentVendorContactClassID;
    c.vendorClientGUID = GetPartyClientGUID(db, false, HouseGUID);
    IDiaryAppointments* diary = GlobalDiaryAppointments();
    c.diary = diary != nullptr;
    c.userGUID = m.Session.LoginGUID;
    c.defAlarmActive = m.AdminSettings.DefAlarmActive;
    c.defAlarmBefore = m.AdminSettings.DefAlarmBefore;
    QList<TOwnStatusChange> statuses;
    const QString prosp = qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString();
    // Pairs the remembered status with the one now chosen. A remembered 3 with 5 chosen gives 3
    // and 5; a remembered 0 becomes no earlier status.
    const auto change = [](const QString& guid, const QComboBox* combo) {
        const int was = combo->property(kTag).toInt();
        return TOwnStatusChange{guid, was ? std::optional<int>(was) : std::nullopt, comboValue(combo)};
    };
    // A status takes part only if there is an applicant to hold it and its box is enabled, so a
    // box the user could not change does not lead to a write.
    if (!prosp.isEmpty() && cbPurchaserStatus->isEnabled())
        statuses << change(prosp, cbPurchaserStatus);
    if (!VendorProspGUID.isEmpty() && cbVendorStatus->isEnabled())
        statuses << change(VendorProspGUID, cbVendorStatus);
    bool saved = false;
    // Both handlers leave before the remembered statuses, the changed flag and the reload below,
    // so after a failure the window still shows what the user entered and can be saved again.
    try {
        TWaitCursor wait;
        saved = PostSaleWithMilestones(m, db, qHouses(), c, diary, statuses, Milestones);
    } catch (const EAbort&) {
        return false; // refused, and the user told why
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return false;
    }
    if (saved) {
        HousesChanged = true;
        for (const TOwnStatusChange& s : statuses) {
            QComboBox* combo =
                s.prospGUID == VendorProspGUID && s.prospGUID != prosp ? cbVendorStatus : cbPurchaserStatus;
            // What was saved is the starting point of the next save: after 3 is changed to 5, the
            // next comparison starts from 5. An emptied box stores 0.
            combo->setProperty(kTag, s.now ? *s.now : 0);
        }
    }
    rowReloaded();
    // A fall through cleared the dates.
    showMilestones();
    return saved;
}

// Started keeps page changes made while the window is being set up from saving anything.
void TPurchaserForm::PageChanged()
{
    if (Started && editing())
        SaveChanges();
}

void TPurchaserForm::aChainExecute()
{
    // The rules come first, as a reset may change the purchaser or the price to be saved. Status
    // and purchaser are read only after this line, so the chain opens on what was stored.
    if (!ValidateSaleDetails() || !SaveChanges())
        return;
    const int status = qHouses().FieldByName(QStringLiteral("SaleStatusInt")).AsInteger();
    const QString prosp = qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString();
    // Statuses 2, 3, 4 and 9 pass, and only with a purchaser: status 3 without one is refused, and
    // so is status 1 with one.
    if (!QList<int>{2, 3, 4, 9}.contains(status) || prosp.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this,
                       QStringLiteral("You cannot access the chain for this property because, either the status is "
                                      "available, and/or no purchaser is defined"),
                       mtWarning, {mbOK});
        return;
    }
    // A sale without chain rows gets its first links before the chain opens.
    try {
        // Counts by property and purchaser together, so links made for an earlier purchaser do not
        // stop the present one from getting theirs.
        if (sql::scalar(dm().dbHollowmere(),
                        QStringLiteral("SELECT COUNT(HouseGUID) FROM Chain WHERE HouseGUID = ? AND ProspGUID = ?"),
                        {GuidParam(HouseGUID), GuidParam(prosp)})
                .toInt()
            == 0)
            AddChainLinks(HouseGUID, prosp);
    } catch (const DbError& e) {
        // A purchaser or vendor without a client has no chain to show.
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
        return;
    }
    TChainRequest r;
    r.houseGUID = HouseGUID;
    r.prospGUID = prosp;
    r.caption = QStringLiteral("Chain - ") + windowTitle();
    OpenDocument(this, r);
}

void TPurchaserForm::aContactsExecute()
{
    // The row as it stands, without the sale rules.
    if (editing() && !SaveChanges())
        return;
    TSaleContactsRequest r;
    r.houseGUID = HouseGUID;
    r.prospGUID = qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString();
    r.caption = windowTitle();
    OpenDocument(this, r);
}

// Saves without running the sale rules here, then passes the vendors as recipients and the
// purchaser as a reference for the letter.
void TPurchaserForm::aNewLetterExecute()
{
    TWaitCursor wait;
    if (!SaveChanges())
        return;
    // The memorandum letters to the vendors, the purchaser in hand.
    TNewLetterRequest r;
    r.callingForm = TCallingForm::cfPurchaserForm;
    r.recipients = GetPartyClientGUIDList(false, HouseGUID);
    r.houseGUID = HouseGUID;
    r.prospGUID = qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString();
    r.recipientsCaption = QStringLiteral("Vendor");
    OpenDocument(this, r);
}

void TPurchaserForm::aPurchaserExecute()
{
    // Read from the row in memory, so a purchaser just chosen but not yet saved is the one whose
    // client is opened.
    const QString prosp = qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString();
    const QString client = GetPartyClientGUID(dm().dbHollowmere(), 'P', prosp);
    if (client.isEmpty())
        return;
    TClientRequest r;
    r.owner = this;
    r.clientGUID = client;
    r.banner = QStringLiteral("Editing existing purchaser");
    ModuleRegistry::instance().open(r);
}

void TPurchaserForm::aVendorExecute()
{
    const QString client = GetPartyClientGUID(dm().dbHollowmere(), 'V', HouseGUID);
    if (client.isEmpty())
        return;
    TClientRequest r;
    r.owner = this;
    r.clientGUID = client;
    r.banner = QStringLiteral("Editing existing vendor");
    // Only an accepted edit calls for the solicitor's address to be loaded again; the purchaser's
    // record has no such step.
    if (ModuleRegistry::instance().open(r).accepted)
        LoadSolicitorsEmail();
}

// A vendor's assessment is kept under the property's GUID, a purchaser's under the applicant's.
// Without a purchaser it returns quietly.
void TPurchaserForm::AMLRiskExecute(bool vendor)
{
    TAMLRiskRequest r;
    r.parentGUID = vendor ? HouseGUID : qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString();
    if (r.parentGUID.isEmpty())
        return;
    r.userGUID = dm().Session.LoginGUID;
    r.isVendor = vendor;
    r.mandatory = true;
    OpenModal(this, r);
}

// Calls PostRecords directly, so pending changes are stored before the memorandum is made, without
// the questions of the sale rules.
void TPurchaserForm::aSalesMemoExecute()
{
    if (!PostRecords())
        return;
    PreviewSalesMemo(this, HouseGUID, cbIncludeVendorAddress->isChecked());
}

void TPurchaserForm::aEmailMemoExecute()
{
    if (!PostRecords())
        return;
    QString pdf;
    {
        // The inner block ends the wait cursor before a message or the editor appears.
        TWaitCursor wait;
        pdf = SalesMemoPdf(this, HouseGUID, cbIncludeVendorAddress->isChecked());
    }
    if (pdf.isEmpty()) {
        ShowMessageDlg(this, QStringLiteral("The memorandum of sale could not be written."), mtError, {mbOK});
        return;
    }
    const QString prosp = qHouses().FieldByName(QStringLiteral("ProspGUID")).AsString();
    const QString vendorClient = GetPartyClientGUID(dm().dbHollowmere(), false, HouseGUID);
    // Must stay modal: the PDF handed over here is deleted as soon as the call returns.
    OpenModal(this, SalesMemoMail(this, HouseGUID, qHouses().FieldByName(QStringLiteral("HouseAddress")).AsString(),
                                  prosp, vendorClient, SolicitorsEmail, pdf));
    // Sent or given up once the editor has closed.
    QFile::remove(pdf);
}

QWidget* TPurchaserForm::buildSalesChasing()
{
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    grdSCDates = new QTableWidget(0, 3, page);
    grdSCDates->setObjectName(QStringLiteral("grdSCDates"));
    grdSCDates->setHorizontalHeaderLabels({QStringLiteral("Milestone"),
                                           IsSale ? QStringLiteral("Vendor") : QStringLiteral("Landlord"),
                                           IsSale ? QStringLiteral("Purchaser") : QStringLiteral("Lettee")});
    grdSCDates->verticalHeader()->hide();
    grdSCDates->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdSCDates->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSCDates->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdSCDates->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdSCDates, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { milestoneEdited(item); });
    connect(grdSCDates, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTableWidgetItem* item = grdSCDates->itemAt(at);
        // The menu is offered just on cells that take a date. Names, cells of a side the milestone
        // does not have and archived records are left out, the last two by the missing editable
        // flag as well.
        if (Archived || !item || item->column() == 0 || !(item->flags() & Qt::ItemIsEditable))
            return;
        QMenu menu(grdSCDates);
        // Row and side are captured instead of the item, because refilling the grid replaces its
        // items.
        const int row = item->row();
        const TMilestoneSide side = item->column() == 1 ? msVendor : msApplicant;
        menu.addAction(QStringLiteral("Set as N/A"), this, [this, row, side] { SetSCDateNotApplicable(row, side); });
        menu.exec(grdSCDates->viewport()->mapToGlobal(at));
    });
    box->addWidget(grdSCDates, 1);
    return page;
}

void TPurchaserForm::LoadMilestones()
{
    // Assigned into the same object, so SCDatesChanged, a reference to its changed member, stays
    // bound and takes the freshly loaded state.
    Milestones = LoadSaleMilestones(dm().dbHollowmere(), dm().Classifications, HouseGUID, IsSale);
    showMilestones();
}

void TPurchaserForm::showMilestones()
{
    if (!grdSCDates)
        return;
    // Filling the cells would otherwise raise itemChanged and come back through milestoneEdited as
    // if the user had typed each date.
    const QSignalBlocker quiet(grdSCDates);
    grdSCDates->setRowCount(Milestones.rows.size());
    for (int i = 0; i < Milestones.rows.size(); ++i) {
        const TSCDateRow& r = Milestones.rows.at(i);
        auto* name = new QTableWidgetItem(r.subName);
        name->setFlags(Qt::ItemIsEnabled);
        grdSCDates->setItem(i, 0, name);
        for (const TMilestoneSide side : {msVendor, msApplicant}) {
            auto* cell = new QTableWidgetItem;
            if (r.hasSide(side)) {
                cell->setText(MilestoneDateText(r.date(side)));
                cell->setFlags(Archived ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                        : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            } else {
                // A milestone of the other side only: a label, not a date.
                cell->setFlags(Qt::ItemIsEnabled);
                cell->setBackground(grdSCDates->palette().window());
            }
            grdSCDates->setItem(i, side == msVendor ? 1 : 2, cell);
        }
    }
}

// Reads the text, tries to store it and shows the cell again from the stored date, so a refused
// entry gives way to the old one. "n/a" gives the not-applicable date, blanks give an invalid date
// that clears, 5/3 with a four-digit year is 5 March, and 31/2 is refused.
bool TPurchaserForm::SetSCDate(int row, TMilestoneSide side, const QString& text)
{
    const QString t = text.trimmed();
    QDate date;
    if (t.compare(QStringLiteral("N/A"), Qt::CaseInsensitive) == 0)
        date = NotApplicableDate;
    else if (!t.isEmpty()) {
        date = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
        if (!date.isValid()) {
            showMilestoneCell(row, side);
            return false;
        }
    }
    // Archived is tested here too, because the method is public and can be called without going
    // through the grid's flags.
    const bool set = !Archived && SetMilestoneDate(Milestones, row, side, date);
    showMilestoneCell(row, side);
    if (set)
        milestoneChanged();
    return set;
}

// Needs the grid to be built. A row outside it has no item and is passed over, as is a side the
// milestone does not have.
void TPurchaserForm::showMilestoneCell(int row, TMilestoneSide side)
{
    QTableWidgetItem* cell = grdSCDates->item(row, side == msVendor ? 1 : 2);
    if (!cell || row >= Milestones.rows.size() || !Milestones.rows.at(row).hasSide(side))
        return;
    // This runs inside the itemChanged handler, so without the blocker the new text would call it
    // again.
    const QSignalBlocker quiet(grdSCDates);
    cell->setText(MilestoneDateText(Milestones.rows.at(row).date(side)));
}

bool TPurchaserForm::SetSCDateNotApplicable(int row, TMilestoneSide side)
{
    if (Archived || !SetMilestoneNotApplicable(Milestones, row, side))
        return false;
    showMilestoneCell(row, side);
    milestoneChanged();
    return true;
}

void TPurchaserForm::milestoneEdited(QTableWidgetItem* item)
{
    if (!item || item->column() == 0)
        return;
    const int row = item->row();
    const TMilestoneSide side = item->column() == 1 ? msVendor : msApplicant;
    SetSCDate(row, side, item->text());
}

// Without the row in editing, a changed date alone would be skipped by PostRecords and closing
// would not ask about it.
void TPurchaserForm::milestoneChanged()
{
    // The dates are saved with the record: the record is now being edited.
    if (SCDatesChanged && !editing())
        qHouses().Edit();
    updateActions();
}

void TPurchaserForm::showEvent(QShowEvent* event)
{
    TRowForm::showEvent(event);
    // Qt sends a show event each time the window reappears, so the steps below are kept to the
    // first one.
    if (Started)
        return;
    Started = true;
    // A negotiator already set can be replaced only with admin rights above 0; an empty one can be
    // filled in by anyone, unless the property is archived.
    cbNegotiator->setEnabled(!Archived
                             && (qHouses().FieldByName(QStringLiteral("SalesNegotiatorGUID")).AsString().isEmpty()
                                 || dm().Session.AdminAccessRights > 0));
    // Put off to the event loop so that the window can finish showing before the modal note opens
    // over it.
    if (FromReview && !qHouses().FieldByName(QStringLiteral("WarningNote")).AsString().trimmed().isEmpty())
        QTimer::singleShot(0, this, [this] { showWarningNote(); });
    updateActions();
}

void TPurchaserForm::showWarningNote()
{
    TWarningForm note(this);
    note.WarningMemo->setPlainText(qHouses().FieldByName(QStringLiteral("WarningNote")).AsString());
    RunModal(note);
}

// Asks only when an edit is pending and not already discarded. Cancel, failed rules or a failed
// save keep the window open; No drops the row's edits and the pending dates.
void TPurchaserForm::closeEvent(QCloseEvent* event)
{
    if (!Archived && !HasBeenCancelled && editing()) {
        const int answer = AskSaveChanges(this, QStringLiteral("Do you wish to save changes made?"), mtWarning);
        if (answer == mrCancel) {
            event->ignore();
            return;
        }
        if (answer == mrNo) {
            HasBeenCancelled = true;
            qHouses().Cancel();
            LoadMilestones();
        } else if (!ValidateSaleDetails() || !SaveChanges()) {
            event->ignore();
            return;
        }
    }
    // Needs a save made in this window. Once the user has cancelled, the property window is left
    // alone even if an earlier save had set HousesChanged.
    if (!HasBeenCancelled && HousesChanged)
        returnToPropertyWindow();
    event->accept();
}

void TPurchaserForm::returnToPropertyWindow()
{
    // ParentForm is a QPointer, so an opener closed meanwhile gives null here and ends the method,
    // as does one that is not a property window.
    auto* property = dynamic_cast<IPropertyRecordWindow*>(ParentForm.data());
    if (!property)
        return;
    // The property window reads the row again on the notice of this save.
    TChangeHub::deliverPending();
    // Only the window's GUID is normalised, so HouseGUID must already be in that form or the
    // property would be taken as no longer shown.
    if (NormaliseGuid(property->ShownHouseGUID()) == HouseGUID) {
        property->ValidatePropertyClassifications();
        return;
    }
    // The property is no longer shown there: a window of its own when its
    // classifications still need filling in.
    const QSqlRecord row = sql::firstRow(dm().dbHollowmere(), QStringLiteral("SELECT * FROM Houses WHERE \"GUID\" = ?"),
                                         {GuidParam(HouseGUID)});
    if (row.isEmpty())
        return;
    QList<bool> inUse, set;
    // Classes count from 1 and their columns have two digits: 1 reads ClassVal01 and 10 reads
    // ClassVal10. Both lists are filled in step, so index 0 is class 1 in each.
    for (int i = 1; i <= 10; ++i) {
        inUse << dm().Classifications.ClassHasName(i);
        // No value, or the old program's 0, is none.
        set << (row.value(QStringLiteral("ClassVal%1").arg(i, 2, 10, QLatin1Char('0'))).toLongLong() != 0);
    }
    if (!ClassificationsIncomplete(dm().AdminSettings.ValidateClassifications,
                                   row.value(QStringLiteral("SaleStatusInt")).toInt(), inUse, set))
        return;
    ShowMessageDlg(this,
                   QStringLiteral("There is a problem with one or more classifications and as this property is no "
                                  "longer visible in the property screen, this property will be re-opened in a new "
                                  "screen!"),
                   mtWarning, {mbOK});
    TPropertyWindowRequest r;
    r.houseGUID = HouseGUID;
    r.archived = Archived;
    // The message above runs an event loop in which the opener may be closed, hence the second
    // look at ParentForm and this window as the fallback.
    QWidget* opened = OpenDocument(ParentForm ? ParentForm.data() : this, r);
    // Checked once the new window has shown its property, which it does as soon
    // as it is on the screen.
    if (dynamic_cast<IPropertyRecordWindow*>(opened))
        QTimer::singleShot(
            0, opened, [opened] { dynamic_cast<IPropertyRecordWindow*>(opened)->ValidatePropertyClassifications(); });
}

void RegisterSalesProgressionWindow()
{
    ModuleRegistry::instance().add<TSalesProgressionRequest>([](const TSalesProgressionRequest& r) -> QWidget* {
        // Without the data module or a property GUID there is no record to show, so the request
        // yields no window.
        if (!HWDataModule || r.houseGUID.isEmpty())
            return nullptr;
        auto* form =
            new TPurchaserForm(r.owner, r.houseForm, r.isSale, r.archived, r.houseGUID, *HWDataModule, r.fromReview);
        if (!r.caption.isEmpty())
            form->setWindowTitle(r.caption);
        return form;
    });
}

} // namespace hlm
