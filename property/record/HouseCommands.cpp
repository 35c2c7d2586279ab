/*
 * Builds the property window's ribbon commands, keeps their state current and runs them. State
 * gathers the focused row, the loaded record and the window's mode; updateActions passes that to
 * the rules in HouseCommandRules to enable, explain and show the actions. RecordLoaded puts the
 * solicitor's and purchaser's names on their buttons, and State reads the solicitor button's text
 * back as a flag. Execute is the single way in for a triggered action: it leaves the record if
 * needed, checks the vendor, then opens a window or report, with matching and the chain in methods
 * of their own.
 */
#include "property/record/HouseCommands.h"

#include "contacts/api/ClientWindow.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "sales/api/DiaryWindow.h"
#include "sales/api/SalesWindows.h"
#include "applicants/api/ApplicantWindows.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "property/api/PropertyWindows.h"
#include "platform/widgets/Grid.h"
#include "property/record/HouseDet.h"
#include "platform/widgets/HWMisc.h"
#include "shell/main/Frame.h"
#include "platform/db/MemTable.h"
#include "shell/data/RecordUtils.h"
#include "property/reports/RepVendorFrm.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/WaitCursor.h"
#include "property/reports/repPriceChangeFrm.h"
#include "shell/common/ModuleRegistry.h"

#include <QDialog>
#include <QAction>
#include <QApplication>
#include <QLabel>

namespace hlm {

namespace {

// The ribbon group each command sits in, in the order shown.
const std::pair<THouseCmd, const char*> kGroups[] = {
    {THouseCmd::Matches, "Matching"},          {THouseCmd::OpenMatches, "Matching"},
    {THouseCmd::Offers, "Sales"},              {THouseCmd::Viewings, "Sales"},
    {THouseCmd::Chain, "Sales"},               {THouseCmd::Sales, "Sales"},
    {THouseCmd::Lettings, "Sales"},            {THouseCmd::GenerateLetter, "Letters"},
    {THouseCmd::SentLetters, "Letters"},       {THouseCmd::AppsWhoViewed, "Letters"},
    {THouseCmd::EventHistory, "History"},      {THouseCmd::PriceHistory, "History"},
    {THouseCmd::Advertising, "Marketing"},
    {THouseCmd::Advertisements, "Marketing"},  {THouseCmd::Particulars, "Marketing"},
    {THouseCmd::Portfolio, "Marketing"},       {THouseCmd::PrintVendor, "Vendor"},
    {THouseCmd::Solicitor, "Vendor"},          {THouseCmd::Purchaser, "Vendor"},
    {THouseCmd::Contacts, "Vendor"},
};

// Qt takes a single ampersand in an action's text as a shortcut mark, so "Smith & Co" must be set
// as "Smith && Co" to be shown in full.
QString doubledAmpersands(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Makes one action for each entry of kGroups and files it under its command number. updateActions
// walks HouseCommands and looks up an action for each, so a command added to that table needs an
// entry in kGroups too. The form is the QObject parent, so this object does not outlive the form
// it refers to.
THouseCommands::THouseCommands(THouseDetailsForm& form, const MakeAction& make) : QObject(&form), m_form(form)
{
    for (const auto& [cmd, group] : kGroups) {
        const THouseCmdInfo& info = HouseCommand(cmd);
        QAction* a = make(QString::fromLatin1(group), info.action, info.caption);
        m_actions.insert(int(cmd), a);
        // The command is copied into a capture of its own, so each action keeps the command it was
        // made for.
        connect(a, &QAction::triggered, this, [this, c = cmd] { Execute(c); });
    }
    // A replaceable function instead of a fixed call; State tests that it is set before calling
    // it. Without a main frame the answer is false.
    ApplicantsExist = [this] {
        const IFrame* main = FrameOf(&m_form);
        return main && main->applicantsExist();
    };
    // A module that comes or goes changes which windows can be opened, so the actions are worked
    // out again.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &THouseCommands::updateActions);
}

// The key of the focused row in the list, or an empty string when the list is closed or has no
// row. Execute and openWindow take the property from here.
QString THouseCommands::houseGUID() const
{
    TMemTable& list = m_form.memTblHouses();
    return list.Active() && list.RecNo() > 0 ? list.FieldByName(QStringLiteral("GUID")).AsString() : QString();
}

// Reads from the property's record table, not from the list as houseGUID does, and gives an empty
// string when no record is open.
QString THouseCommands::houseText(const char* field) const
{
    TTable& h = m_form.tblHouses();
    return h.Active() && h.RecNo() > 0 ? h.FieldByName(QString::fromLatin1(field)).AsString() : QString();
}

// An empty result stands both for no vendor row and for a vendor row without a client;
// VendorRequiredProblem treats the two alike.
QString THouseCommands::vendorClient() const
{
    TTable& v = m_form.tblVendors();
    return v.Active() && v.RecNo() > 0 ? v.FieldByName(QStringLiteral("ClientGUID")).AsString() : QString();
}

QString THouseCommands::caption(const QString& word) const
{
    return word + QStringLiteral(" - ") + m_form.windowTitle();
}

THouseCmdState THouseCommands::State() const
{
    THouseCmdState s;
    TMemTable& list = m_form.memTblHouses();
    s.current = !m_form.UseArchive;
    s.rows = list.Active() && list.RecNo() > 0 && !houseGUID().isEmpty();
    s.applicantsExist = ApplicantsExist && ApplicantsExist();
    s.validContact = m_form.ValidContact;
    TTable& h = m_form.tblHouses();
    // Status and sale type come from the list row, the purchaser from the record table. Without a
    // row both numbers stay 0, which makes updateActions show the Sales button.
    if (s.rows) {
        s.status = list.FieldByName(QStringLiteral("SaleStatusInt")).AsInteger();
        s.saleType = list.FieldByName(QStringLiteral("SaleTypeInt")).AsInteger();
    }
    if (s.rows && h.Active() && h.RecNo() > 0) {
        s.prospGUID = h.FieldByName(QStringLiteral("ProspGUID")).AsString();
    }
    // The button's text serves as the flag: RecordLoaded sets it to the company, or back to the
    // plain word when there is none. That word must therefore be the same here, in RecordLoaded
    // and in the command table.
    if (QAction* a = action(THouseCmd::Solicitor))
        s.solicitorKnown = a->text() != QLatin1String("Solicitor");
    return s;
}

// An action is on when its window is registered, or it needs none, and the rules allow it. A
// missing window is explained first, ahead of whatever the rules would say.
void THouseCommands::updateActions()
{
    const THouseCmdState s = State();
    for (const THouseCmdInfo& info : HouseCommands()) {
        QAction* a = action(info.cmd);
        const bool has = !info.registered || info.registered();
        const bool on = has && HouseCommandEnabled(info.cmd, s);
        EnableAction(a, on, has ? HouseCommandWaitsFor(info.cmd, s) : WaitsForItsWindow());
    }
    // One sales button: the sales or the lettings progression by sale type.
    action(THouseCmd::Sales)->setVisible(s.saleType < 2);
    // The two share one place: sale types 0 and 1 show Sales, 2 and above show Lettings.
    action(THouseCmd::Lettings)->setVisible(s.saleType >= 2);
}

// Sets the two captions that depend on the record. The purchaser is read through houseText, so the
// record table must already stand on this property when this is called. The enabled states are not
// refreshed here; they follow with the next updateActions.
void THouseCommands::RecordLoaded(const QString& guid)
{
    // The same GUID again returns at once, which spares the look-ups when a record is reported
    // more than once.
    if (guid == m_loaded)
        return;
    m_loaded = guid;
    QString solicitor, purchaser;
    // An empty GUID skips the look-ups and leaves both texts empty, so the buttons go back to
    // their plain words.
    if (!guid.isEmpty()) {
        QSqlDatabase& db = HWDataModule->dbHollowmere();
        solicitor = SolicitorCompany(db, guid);
        const QString prosp = houseText("ProspGUID");
        // The purchaser's name takes two steps, from applicant to client and from client to
        // address block; if either GUID is empty, the plain word stays.
        const QString client = prosp.isEmpty() ? QString() : GetPartyClientGUID(db, true, prosp);
        if (!client.isEmpty())
            purchaser = GetClientAddressBlock(client, false, false, false, true);
    }
    action(THouseCmd::Solicitor)->setText(solicitor.isEmpty() ? QStringLiteral("Solicitor")
                                                              : doubledAmpersands(solicitor));
    action(THouseCmd::Purchaser)->setText(purchaser.isEmpty() ? QStringLiteral("Purchaser")
                                                              : doubledAmpersands(purchaser));
}

// Fills the fields that these requests share and opens the window. The request type must have
// houseForm, houseGUID and caption, and whatever the caller put in them is overwritten. With an
// empty word the request carries the property window's own title and the new window's title is
// left alone; "Chain" gives "Chain - " followed by that title.
template <class Request>
QWidget* THouseCommands::openWindow(Request r, const QString& word)
{
    r.houseForm = &m_form;
    r.houseGUID = houseGUID();
    r.caption = word.isEmpty() ? m_form.windowTitle() : caption(word);
    QWidget* w = OpenDocument(&m_form, std::move(r));
    if (w && !word.isEmpty())
        w->setWindowTitle(caption(word));
    return w;
}

void THouseCommands::Execute(THouseCmd cmd)
{
    const THouseCmdInfo& info = HouseCommand(cmd);
    // Tested again here because Execute can be called other than by a click on the button.
    if (!action(cmd)->isEnabled())
        return;
    THWDataModule& dm = *HWDataModule;
    const bool current = !m_form.UseArchive;
    // The record is left before anything is read for the new window, so that window finds the
    // saved state. If CanLeaveRecord refuses, the command ends here without a message of its own.
    if (LeavesRecord(info.leave, current) && !m_form.CanLeaveRecord())
        return;
    // Read after the record has been left, so it names the row that is focused now.
    const QString guid = houseGUID();
    if (guid.isEmpty())
        return;
    // A property counts as this branch's when its reference starts with the branch's own, the same
    // prefix test that IsOtherBranchProperty is described by.
    const QString problem =
        VendorRequiredProblem(info.leave, current, houseText("HouseRef").startsWith(dm.Branch.ThisBranchRef),
                              !vendorClient().isEmpty());
    if (!problem.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(&m_form, problem, mtError, {mbOK});
        return;
    }
    QSqlDatabase& db = dm.dbHollowmere();
    using C = THouseCmd;
    switch (cmd) {
    case C::Matches:
        runMatching();
        return;
    case C::Chain:
        runChain();
        return;
    case C::OpenMatches:
        openWindow(TMatchesReviewRequest{}, QStringLiteral("Open Matches"));
        return;
    case C::Offers:
        // The accepted offer's applicant is passed for focus; it is empty when no offer has been
        // accepted.
        openWindow(TOffersRequest{.clientGUID = vendorClient(),
                                  .isSale = State().saleType == 1,
                                  .focusProspGUID = AcceptedOfferApplicant(db, guid)},
                   QStringLiteral("Offers"));
        return;
    case C::Viewings:
        openWindow(TPropertyViewingsRequest{}, QStringLiteral("Viewings"));
        return;
    case C::Sales:
    case C::Lettings:
        // Both buttons lead here, and the form's IsSale, not the button pressed, decides the kind
        // and the title.
        openWindow(TSalesProgressionRequest{.isSale = m_form.IsSale, .archived = m_form.UseArchive},
                   m_form.IsSale ? QStringLiteral("Sales Status") : QStringLiteral("Letting Status"));
        return;
    case C::GenerateLetter: {
        TWaitCursor wait;
        openWindow(TPropertyLetterRequest{.prospGUID = houseText("ProspGUID"),
                                          .recipients = GetPartyClientGUIDList(false, guid),
                                          .recipientsCaption = QStringLiteral("Vendor")},
                   QString());
        return;
    }
    case C::SentLetters: {
        // Captioned with the vendor's name.
        const QString client = vendorClient();
        // Opened directly because openWindow would replace the caption. The archive flag is the
        // record's own here, while the other requests that carry one take the window's mode.
        OpenDocument(
            &m_form,
            TLetterHistoryRequest{.houseForm = &m_form,
                                  .clientGUID = client,
                                  .caption = GetClientAddressBlock(client, false, false, false, false),
                                  .houseGUID = guid,
                                  .customerGUID = guid,
                                  .archived = m_form.tblHouses().FieldByName(QStringLiteral("Archived")).AsBoolean()});
        return;
    }
    case C::AppsWhoViewed: {
        // Without viewers there would be no recipients, so the user is told and no letter window
        // is opened.
        const QStringList viewers = ApplicantsWhoViewed(db, guid);
        if (viewers.isEmpty()) {
            ShowMessageDlg(&m_form, QStringLiteral("This property had no viewings!"), mtError, {mbOK});
            return;
        }
        openWindow(TPropertyLetterRequest{.recipients = viewers, .recipientsCaption = QStringLiteral("Applicant")},
                   QString());
        return;
    }
    case C::EventHistory:
        openWindow(TEventHistoryRequest{.houseAddress = houseText("AddressString")}, QStringLiteral("Events"));
        return;
    case C::PriceHistory: {
        // The report form is a local object and is gone when this block ends, so GenerateReport
        // has to finish its work within the call.
        TRepPriceChangeForm report(&m_form, guid);
        report.GenerateReport();
        return;
    }
    case C::PrintVendor: {
        TRepVendorForm report(&m_form);
        report.GenerateReport(guid);
        return;
    }
    case C::Advertisements:
        OpenModal(&m_form,
                  TAdvertLogRequest{
                      .houseForm = &m_form, .houseGUID = guid, .caption = caption(QStringLiteral("Advertisements"))});
        return;
    case C::Advertising:
        openWindow(THouseAdvertisingRequest{.clientGUID = vendorClient(), .archived = m_form.UseArchive}, info.caption);
        return;
    case C::Particulars:
        openWindow(THouseParticularsRequest{.clientGUID = vendorClient(), .archived = m_form.UseArchive}, info.caption);
        return;
    case C::Portfolio:
        OpenDocument(&m_form, TPortfolioRequest{.houseGUID = guid});
        return;
    case C::Solicitor: {
        // The button holds only the company's name, so the client is looked up afresh; if there is
        // none by now, nothing opens.
        const QString client = SolicitorClient(db, guid);
        if (client.isEmpty())
            return;
        ModuleRegistry::instance().open(TClientRequest{.owner = &m_form, .owningForm = &m_form, .clientGUID = client, .category = 2,
                                                    .banner = QStringLiteral("Editing existing solicitor")});
        return;
    }
    case C::Purchaser: {
        const QString prosp = houseText("ProspGUID");
        // The applicant may be archived while the property is not, so the window is told which of
        // the two sets to look in.
        OpenDocument(&m_form, TApplicantsRequest{.applicantGUID = prosp, .archived = ApplicantArchived(db, prosp)});
        return;
    }
    case C::Contacts:
        openWindow(TSaleContactsRequest{.prospGUID = houseText("ProspGUID")}, QString());
        return;
    }
}

// Asks first where the status calls for it, then takes the user's choices from the options dialog
// and turns them into one match request. Answering no, or closing the dialog other than with OK,
// ends it with nothing opened.
void THouseCommands::runMatching()
{
    THWDataModule& dm = *HWDataModule;
    const THouseCmdState s = State();
    const QString question = MatchQuestion(s.status, s.saleType);
    if (!question.isEmpty() &&
        ShowMessageDlg(&m_form, question, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    const QString guid = houseGUID();
    std::unique_ptr<QWidget> dialog(
        ModuleRegistry::instance().open(TMatchOptionsRequest{.owner = &m_form, .userInits = dm.Session.LoginInits}));
    auto* modal = qobject_cast<QDialog*>(dialog.get());
    auto* answers = dynamic_cast<IMatchOptionsDialog*>(dialog.get());
    // The widget must be a dialog and also offer the choices interface. A null widget fails both
    // casts and ends here too.
    if (!modal || !answers)
        return;
    // The unique_ptr owns the dialog and the choices are read after it has closed. If Qt deleted
    // it on closing, that read would touch freed memory and the pointer would delete it a second
    // time.
    modal->setAttribute(Qt::WA_DeleteOnClose, false);
    if (RunModal(*modal) != mrOk)
        return;
    const MatchChoices c = answers->Choices();
    // An empty negotiator means no restriction.
    const QString negotiator = c.ownNegotiatorOnly ? dm.Session.LoginGUID : QString();
    TApplicantMatchRequest m;
    m.callerForm = &m_form;
    // A plain pointer to a dialog that is destroyed when this method returns, so a receiver must
    // not keep it any longer.
    m.optionsDialog = dialog.get();
    m.houseList = {guid};
    m.addThumbnails = true;
    m.forceSaleAgreed = true;
    // Previous matches alone need no search: the applicants are read from the events and handed
    // over as a fixed list. The negotiator and branches are already applied in that query, so they
    // are not put on the request.
    if (c.previouslyMatched && !c.newMatches) {
        const QStringList earlier = PreviouslyMatchedApplicants(dm.dbHollowmere(), guid, negotiator, c.branches);
        if (earlier.isEmpty()) {
            ShowMessageDlg(&m_form, QStringLiteral("This property had no matches!"), mtError, {mbOK});
            return;
        }
        m.fixedApplicants = earlier;
        m.fromScreen = 3;
        m.disableAddViewing = true;
        m.disableAddApplicant = true;
    } else {
        // New matches alone exclude the earlier ones; both choices together search without that
        // exclusion. Matches are stored only if the settings say so and new ones were asked for,
        // so with neither box ticked nothing is stored.
        m.excludePreviousMatches = !c.previouslyMatched;
        m.storeMatches = dm.AdminSettings.StoreMatches && c.newMatches;
        m.negotiatorGUID = negotiator;
        m.branches = c.branches;
        m.fromScreen = 4;
        m.hideAddProperty = true;
    }
    OpenDocument(&m_form, std::move(m));
}

void THouseCommands::runChain()
{
    const QString guid = houseGUID();
    const THouseCmdState s = State();
    // The button does not test for this, so the refusal has to come here, before any links are
    // created.
    if (!PropertyHasChain(s.status, s.prospGUID)) {
        QApplication::beep();
        ShowMessageDlg(&m_form,
                       QStringLiteral("You cannot access the chain for this property because, either the status is "
                                      "available, and/or no purchaser is defined"),
                       mtWarning, {mbOK});
        return;
    }
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    // The count is for this property with this purchaser. Links made for an earlier purchaser do
    // not count, so after a change of purchaser new ones are added; an existing pair is left as it
    // is.
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(HouseGUID) FROM Chain WHERE HouseGUID = ? AND ProspGUID = ?"),
                    {guid, s.prospGUID})
            .toInt() == 0) {
        try {
            AddChainLinks(guid, s.prospGUID);
        } catch (const DbError& e) {
            // A purchaser or vendor without a client has no chain to show.
            ShowMessageDlg(&m_form, e.message(), mtError, {mbOK});
            return;
        }
    }
    openWindow(TChainRequest{.prospGUID = s.prospGUID}, QStringLiteral("Chain"));
}

// Collects what the dated notes need to know of the focused property. The vendor comes from the
// list row and the purchaser from the record table, and each part is filled only if its table has
// a current row. Without a main frame the diary is left unset.
TDatedNotesContext DatedNotesContextOf(THouseDetailsForm& form)
{
    TDatedNotesContext c;
    TMemTable& list = form.memTblHouses();
    if (list.Active() && list.RecNo() > 0) {
        c.houseGUID = list.FieldByName(QStringLiteral("GUID")).AsString();
        c.vendorClientGUID = list.FieldByName(QStringLiteral("ClientGUID")).AsString();
        c.vendorText = list.FieldByName(QStringLiteral("Vendor")).AsString();
    }
    TTable& h = form.tblHouses();
    if (h.Active() && h.RecNo() > 0)
        c.purchaserGUID = h.FieldByName(QStringLiteral("ProspGUID")).AsString();
    c.archive = form.UseArchive;
    if (const IFrame* main = FrameOf(&form))
        c.diary = main->diaryWindow();
    return c;
}

} // namespace hlm
