/*
 * Runs the property window's ribbon commands against the property under the list cursor. The
 * constructor makes an action for each table entry and ties it to Execute, which checks that the
 * action is enabled, the record may be left and a required vendor is present, then fills a
 * ModuleRequest and opens a window, dialog or report. State gathers the list row, the loaded
 * record and the form's flags into one snapshot, which updateActions turns into enabled and
 * visible buttons. RecordLoaded puts names on two buttons, and State reads one of those captions
 * back, so the two must agree on the wording.
 */
#include "HouseCommands.h"

#include "ClientFrm.h"
#include "ClientNames.h"
#include "DataModule.h"
#include "DbError.h"
#include "DialogRunner.h"
#include "DiaryWindow.h"
#include "Grid.h"
#include "HouseDet.h"
#include "HouseOpen.h"
#include "HWMisc.h"
#include "Main.h"
#include "MemTable.h"
#include "RecordUtils.h"
#include "RepVendorFrm.h"
#include "Sql.h"
#include "SqlDataset.h"
#include "WaitCursor.h"
#include "repPriceChangeFrm.h"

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

// Qt takes a single ampersand in an action's text as a shortcut marker, so "Smith & Jones" must be
// stored as "Smith && Jones" to show its ampersand.
QString doubledAmpersands(const QString& text)
{
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// The form is the QObject parent and is also held by reference, so this object goes when the form
// does. Actions are made in table order and stored by command number.
THouseCommands::THouseCommands(THouseDetailsForm& form, const MakeAction& make) : QObject(&form), m_form(form)
{
    for (const auto& [cmd, group] : kGroups) {
        const THouseCmdInfo& info = HouseCommand(cmd);
        QAction* a = make(QString::fromLatin1(group), info.action, info.caption);
        m_actions.insert(int(cmd), a);
        // The command is copied into the lambda because the loop's binding is gone by the time the
        // action is triggered.
        connect(a, &QAction::triggered, this, [this, c = cmd] { Execute(c); });
    }
    // Held as a replaceable function, which State also checks for being empty. The main window is
    // looked up on each call, and having none counts as having no applicants.
    ApplicantsExist = [this] {
        const THollowmere* main = HostMainWindow(&m_form);
        return main && main->ApplicantsExist();
    };
    // A module registered after this window was built can still enable its button.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &THouseCommands::updateActions);
}

// Comes from the list, not from the loaded record. A closed or empty list gives an empty string,
// which Execute takes as nothing to act on.
QString THouseCommands::houseGUID() const
{
    TMemTable& list = m_form.memTblHouses();
    return list.Active() && list.RecNo() > 0 ? list.FieldByName(QStringLiteral("GUID")).AsString() : QString();
}

// Reads the loaded record, so the answer belongs to the listed property only once that record has
// been loaded. With no row it is empty, like a blank column.
QString THouseCommands::houseText(const char* field) const
{
    TTable& h = m_form.tblHouses();
    return h.Active() && h.RecNo() > 0 ? h.FieldByName(QString::fromLatin1(field)).AsString() : QString();
}

// Empty when the property has no vendor row; Execute turns this into the yes or no that the vendor
// check needs.
QString THouseCommands::vendorClient() const
{
    TTable& v = m_form.tblVendors();
    return v.Active() && v.RecNo() > 0 ? v.FieldByName(QStringLiteral("ClientGUID")).AsString() : QString();
}

QString THouseCommands::caption(const QString& word) const
{
    return word + QStringLiteral(" - ") + m_form.windowTitle();
}

// Builds a fresh snapshot on each call, so a caller making several decisions should keep one copy.
// Without a usable row, the status, sale type and purchaser keep the struct's defaults.
THouseCmdState THouseCommands::State() const
{
    THouseCmdState s;
    TMemTable& list = m_form.memTblHouses();
    s.current = !m_form.UseArchive;
    s.rows = list.Active() && list.RecNo() > 0 && !houseGUID().isEmpty();
    s.applicantsExist = ApplicantsExist && ApplicantsExist();
    s.validContact = m_form.ValidContact;
    TTable& h = m_form.tblHouses();
    if (s.rows) {
        s.status = list.FieldByName(QStringLiteral("SaleStatusInt")).AsInteger();
        s.saleType = list.FieldByName(QStringLiteral("SaleTypeInt")).AsInteger();
    }
    if (s.rows && h.Active() && h.RecNo() > 0) {
        s.prospGUID = h.FieldByName(QStringLiteral("ProspGUID")).AsString();
    }
    // The button's caption doubles as the record of whether a solicitor was found: RecordLoaded
    // leaves the plain word when there is none. Changing that word in one place means changing it
    // in both.
    if (QAction* a = action(THouseCmd::Solicitor))
        s.solicitorKnown = a->text() != QLatin1String("Solicitor");
    return s;
}

// A button needs its module registered and the state to allow it. The two reasons are kept apart,
// so a disabled button says whether it waits for a window or for something about the property.
void THouseCommands::updateActions()
{
    const THouseCmdState s = State();
    const ModuleRegistry& registry = ModuleRegistry::instance();
    for (const THouseCmdInfo& info : HouseCommands()) {
        QAction* a = action(info.cmd);
        // Matching needs a second module, because runMatching asks its questions in the options
        // dialog before it opens the results.
        const bool has = (info.module.isEmpty() || registry.has(info.module)) &&
                         (info.cmd != THouseCmd::Matches || registry.has(modules::MatchOptions));
        const bool on = has && HouseCommandEnabled(info.cmd, s);
        EnableAction(a, on,
                     has ? HouseCommandWaitsFor(info.cmd, s)
                         : QStringLiteral("Waits for its window, which this installation does not have yet"));
    }
    // One sales button: the sales or the lettings progression by sale type.
    action(THouseCmd::Sales)->setVisible(s.saleType < 2);
    // The two tests are exact opposites, so one of the pair is showing whatever the value: type 1
    // shows Sales, type 2 shows Lettings.
    action(THouseCmd::Lettings)->setVisible(s.saleType >= 2);
}

// Looks up the solicitor and purchaser for the button captions. A call with the GUID already
// loaded returns at once, which spares the queries when the same record is reported again.
void THouseCommands::RecordLoaded(const QString& guid)
{
    if (guid == m_loaded)
        return;
    m_loaded = guid;
    QString solicitor, purchaser;
    if (!guid.isEmpty()) {
        QSqlDatabase& db = HWDataModule->dbHollowmere();
        solicitor = SolicitorCompany(db, guid);
        // Taken from the loaded record and not looked up by guid, so the record must already be on
        // this property when the call comes.
        const QString prosp = houseText("ProspGUID");
        const QString client = prosp.isEmpty() ? QString() : GetPartyClientGUID(db, true, prosp);
        if (!client.isEmpty())
            purchaser = GetClientAddressBlock(client, false, false, false, true);
    }
    // An empty lookup restores the plain word, so the previous property's firm does not stay on
    // the button.
    action(THouseCmd::Solicitor)->setText(solicitor.isEmpty() ? QStringLiteral("Solicitor")
                                                              : doubledAmpersands(solicitor));
    action(THouseCmd::Purchaser)->setText(purchaser.isEmpty() ? QStringLiteral("Purchaser")
                                                              : doubledAmpersands(purchaser));
}

// The request always carries a caption, but the opened window is retitled only when a word is
// given; with an empty word it keeps its own title. The result may be null, which is passed on.
QWidget* THouseCommands::openWindow(const QString& module, ModuleRequest r, const QString& word)
{
    r.property.caption = word.isEmpty() ? m_form.windowTitle() : caption(word);
    QWidget* w = OpenModuleWindow(&m_form, module, std::move(r));
    if (w && !word.isEmpty())
        w->setWindowTitle(caption(word));
    return w;
}

// The checks run from cheapest to most intrusive, and each one that fails ends the command before
// anything opens. The enabled test comes first because this can be called without going through
// the button.
void THouseCommands::Execute(THouseCmd cmd)
{
    const THouseCmdInfo& info = HouseCommand(cmd);
    if (!action(cmd)->isEnabled())
        return;
    THWDataModule& dm = *HWDataModule;
    const bool current = !m_form.UseArchive;
    if (LeavesRecord(info.leave, current) && !m_form.CanLeaveRecord())
        return;
    // Read after CanLeaveRecord, so it names the property that is listed once that call has
    // finished.
    const QString guid = houseGUID();
    if (guid.isEmpty())
        return;
    // An empty text means no objection. The rule depends on the command, on whether the list is
    // the current one, and on whether the reference starts with this branch's own.
    const QString problem =
        VendorRequiredProblem(info.leave, current, houseText("HouseRef").startsWith(dm.Branch.ThisBranchRef),
                              !vendorClient().isEmpty());
    if (!problem.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(&m_form, problem, mtError, {mbOK});
        return;
    }
    QSqlDatabase& db = dm.dbHollowmere();
    ModuleRequest r;
    r.property.houseForm = &m_form;
    r.property.houseGUID = guid;
    using C = THouseCmd;
    switch (cmd) {
    case C::Matches:
        runMatching();
        return;
    case C::Chain:
        runChain();
        return;
    case C::OpenMatches:
        openWindow(info.module, r, QStringLiteral("Open Matches"));
        return;
    case C::Offers:
        r.property.clientGUID = vendorClient();
        r.property.isSale = State().saleType == 1;
        // Lets the offers window start on the applicant whose offer was accepted.
        r.property.focusProspGUID = AcceptedOfferApplicant(db, guid);
        openWindow(info.module, r, QStringLiteral("Offers"));
        return;
    case C::Viewings:
        openWindow(info.module, r, QStringLiteral("Viewings"));
        return;
    case C::Sales:
    case C::Lettings:
        r.property.isSale = m_form.IsSale;
        r.property.archived = m_form.UseArchive;
        openWindow(info.module, r, m_form.IsSale ? QStringLiteral("Sales Status") : QStringLiteral("Letting Status"));
        return;
    case C::GenerateLetter: {
        // The wait cursor lasts until this case's block ends, so it covers both finding the
        // recipients and opening the window.
        TWaitCursor wait;
        r.property.recipients = GetPartyClientGUIDList(false, guid);
        r.property.recipientsCaption = QStringLiteral("Vendor");
        r.property.prospGUID = houseText("ProspGUID");
        openWindow(info.module, r, QString());
        return;
    }
    case C::SentLetters:
        // The letters belong to the vendor client, so that is the main GUID here and the property
        // travels as the customer GUID.
        r.guid = vendorClient();
        r.letters.caption = GetClientAddressBlock(r.guid, false, false, false, false);
        r.property.clientGUID = r.guid;
        r.property.customerGUID = guid;
        r.property.archived = m_form.tblHouses().FieldByName(QStringLiteral("Archived")).AsBoolean();
        openWindow(info.module, r, QString());
        return;
    case C::AppsWhoViewed: {
        const QStringList viewers = ApplicantsWhoViewed(db, guid);
        // Stops here so that the letter window is not opened with no one to write to.
        if (viewers.isEmpty()) {
            ShowMessageDlg(&m_form, QStringLiteral("This property had no viewings!"), mtError, {mbOK});
            return;
        }
        r.property.recipients = viewers;
        r.property.recipientsCaption = QStringLiteral("Applicant");
        openWindow(info.module, r, QString());
        return;
    }
    case C::EventHistory:
        r.property.houseAddress = houseText("AddressString");
        openWindow(info.module, r, QStringLiteral("Events"));
        return;
    case C::PriceHistory: {
        // The report form is a local object, destroyed as soon as GenerateReport returns.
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
        // Set by hand because this goes straight to OpenModuleDialog and so misses the caption
        // that openWindow fills in.
        r.property.caption = caption(QStringLiteral("Advertisements"));
        OpenModuleDialog(&m_form, info.module, r);
        return;
    case C::Advertising:
    case C::Particulars:
        r.property.clientGUID = vendorClient();
        r.property.archived = m_form.UseArchive;
        openWindow(info.module, r, info.caption);
        return;
    case C::Portfolio:
        r.guid = guid;
        openWindow(info.module, r, QString());
        return;
    case C::Solicitor: {
        const QString client = SolicitorClient(db, guid);
        if (client.isEmpty())
            return;
        TClientForm form(&m_form, &m_form, nullptr, client, 2, false, false, false);
        form.lblBanner->setText(QStringLiteral("Editing existing solicitor"));
        RunModal(form);
        return;
    }
    case C::Purchaser: {
        const QString prosp = houseText("ProspGUID");
        // Opens the applicant as a record of its own, without this property's details or title.
        // The archive flag is the applicant's, which need not match the list being viewed.
        OpenModuleWindow(&m_form, modules::Applicants, ModuleRequest(nullptr, prosp, ApplicantArchived(db, prosp)));
        return;
    }
    case C::Contacts:
        r.property.prospGUID = houseText("ProspGUID");
        openWindow(info.module, r, QString());
        return;
    }
}

// Asks up to two things, a confirmation that depends on status and sale type and then the options
// dialog, and hands the answers to the match window. Declining either one ends it with nothing
// opened.
void THouseCommands::runMatching()
{
    THWDataModule& dm = *HWDataModule;
    const THouseCmdState s = State();
    const QString question = MatchQuestion(s.status, s.saleType);
    if (!question.isEmpty() &&
        ShowMessageDlg(&m_form, question, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    const QString guid = houseGUID();
    ModuleRequest options(&m_form, dm.Session.LoginInits);
    ModuleRegistry& registry = ModuleRegistry::instance();
    std::unique_ptr<QWidget> dialog(registry.create(modules::MatchOptions, options));
    // The dialog must be both a QDialog, to be run, and an IMatchOptionsDialog, to be read. Both
    // casts also give null when no dialog was created.
    auto* modal = qobject_cast<QDialog*>(dialog.get());
    auto* answers = dynamic_cast<IMatchOptionsDialog*>(dialog.get());
    if (!modal || !answers)
        return;
    // The unique_ptr owns the dialog and its choices are read after it closes, so it must not
    // delete itself.
    modal->setAttribute(Qt::WA_DeleteOnClose, false);
    if (RunModal(*modal) != mrOk)
        return;
    const MatchChoices c = answers->Choices();
    const QString negotiator = c.ownNegotiatorOnly ? dm.Session.LoginGUID : QString();
    ModuleRequest r;
    MatchHandOver& m = r.match;
    m.callerForm = &m_form;
    m.optionsDialog = dialog.get();
    m.houseList = {guid};
    m.addThumbnails = true;
    m.forceSaleAgreed = true;
    // Only "previously matched" on its own takes the fixed list of earlier applicants. With both
    // ticked a search runs that keeps earlier matches; with just "new" ticked it leaves them out.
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
        m.excludePreviousMatches = !c.previouslyMatched;
        // Results are stored only when the admin setting allows it and new matches were asked for.
        m.storeMatches = dm.AdminSettings.StoreMatches && c.newMatches;
        m.negotiatorGUID = negotiator;
        m.branches = c.branches;
        m.fromScreen = 4;
        m.hideAddProperty = true;
    }
    OpenModuleWindow(&m_form, modules::ApplicantMatch, r);
}

// Makes sure the property and its purchaser have chain rows, then opens the chain window on that
// pair.
void THouseCommands::runChain()
{
    const QString guid = houseGUID();
    const THouseCmdState s = State();
    if (!PropertyHasChain(s.status, s.prospGUID)) {
        QApplication::beep();
        ShowMessageDlg(&m_form,
                       QStringLiteral("You cannot access the chain for this property because, either the status is "
                                      "available, and/or no purchaser is defined"),
                       mtWarning, {mbOK});
        return;
    }
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    // Links are added only when this property and purchaser have none, so opening the chain again
    // does not add them twice.
    if (sql::scalar(db, QStringLiteral("SELECT COUNT(HouseGUID) FROM Chain WHERE HouseGUID = ? AND ProspGUID = ?"),
                    {guid, s.prospGUID})
            .toInt() == 0) {
        try {
            AddChainLinks(guid, s.prospGUID);
        } catch (const DbError& e) {
            // A purchaser or vendor without a client has no chain to show.
            ShowMessageDlg(&m_form, e.message(), mtError, {mbOK});
            // Leaves before the window opens, as there would be no chain to show in it.
            return;
        }
    }
    ModuleRequest r;
    r.property.houseForm = &m_form;
    r.property.houseGUID = guid;
    r.property.prospGUID = s.prospGUID;
    openWindow(modules::Chain, r, QStringLiteral("Chain"));
}

// Collects what dated notes need from the form. The vendor comes from the list row and the
// purchaser from the loaded record; whichever has no row leaves its fields at their defaults, as
// does a missing main window for the diary.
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
    if (const THollowmere* main = HostMainWindow(&form))
        c.diary = main->DiaryForm();
    return c;
}

} // namespace hlm
