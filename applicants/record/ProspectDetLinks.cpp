// The applicant window's commands that open the windows of other records for
// the applicant: offers, tenancy, viewings, events, letters and their history,
// the contact sheet, the solicitor, the registration card, the portfolio, the
// properties bought or sold through the agency, the matches review and the
// risk assessment. Each stays disabled, saying what it waits for, until its
// window is added to the module registry.
#include "applicants/record/ProspectDet.h"

#include "applicants/api/ApplicantWindows.h"
#include "applicants/record/ProspectCommands.h"
#include "contacts/api/ClientWindow.h"
#include "contacts/api/ContactsModules.h"
#include "letters/api/LetterWindows.h"
#include "lettings/api/LettingsWindows.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/HWMisc.h"
#include "property/api/PropertyLookup.h"
#include "property/api/PropertyWindows.h"
#include "reports/api/ReportWindows.h"
#include "sales/api/SalesWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidgetItem>

namespace hlm {

namespace {

// Ties each command to its ribbon button, its window and the conditions for opening it.
// buildLinkActions makes one action per table row, and updateLinkActions enables it when its
// window is registered and CommandState allows it. A click goes to runCommand, where prepareFor
// may refuse, check or save the applicant before any request is filled in. The AML risk and
// matches buttons stand outside the table and use readyForLinkedWindow instead. Most requests
// carry the applicant's GUID, so the row has to be settled before it is read.
struct TCmdInfo {
    TProspCmd cmd;
    const char* name;
    const char* group;
    const char* caption;
    bool (*registered)();
    const char* window; // what a disabled command waits for
};

// The table is built on the first call and shared afterwards. A new command needs a row here and a
// case in runCommand. The registered column holds a function, not a result, so a window added
// later is noticed at the next update. A double ampersand in a caption shows as a single one,
// since Qt takes a lone ampersand as a shortcut mark.
const QList<TCmdInfo>& Commands()
{
    static const QList<TCmdInfo> list = {
        {TProspCmd::GenerateLetter, "aGenerateLetter", "Communications", "New", &Registered<TNewLetterRequest>,
         "letters"},
        {TProspCmd::SentLetters, "aSentLetters", "Communications", "Draft && Sent", &Registered<TLetterHistoryRequest>,
         "letter history"},
        {TProspCmd::Contacts, "aContacts", "Communications", "Contacts", &Registered<TSaleContactsRequest>,
         "contact sheet"},
        {TProspCmd::PrintCard, "aPrint", "Communications", "Print Card", &Registered<TRegistrationCardRequest>,
         "registration card"},
        {TProspCmd::Solicitor, "aSolicitor", "Communications", "Solicitor", &Registered<TClientRequest>,
         "client record"},
        {TProspCmd::EventHistory, "aEventHistory", "Status", "Events", &Registered<TEventHistoryRequest>,
         "event history"},
        {TProspCmd::SellingThruUs, "aSellingThruUs", "Status", "Selling thru Us", &Registered<TPropertyWindowRequest>,
         "property"},
        {TProspCmd::Buying, "aBuying", "Status", "Buying", &Registered<TPropertyWindowRequest>, "property"},
        {TProspCmd::Portfolio, "aPortfolio", "Actions", "Portfolio", &Registered<TPortfolioRequest>, "portfolio"},
        {TProspCmd::Offers, "aOffers", "Applicant Links", "Offers", &Registered<TOffersRequest>, "offers"},
        {TProspCmd::Tenancy, "aTenancy", "Applicant Links", "Tenancy", &Registered<TProspectTenancyRequest>,
         "tenancy"},
        {TProspCmd::Viewings, "aViewings", "Applicant Links", "Viewings", &Registered<TApplicantViewingRequest>,
         "viewings"},
    };
    return list;
}

} // namespace

// Creates the buttons and wires them up. It has to run before updateLinkActions, which uses the
// action pointers without checking them.
void TProspPurchaserForm::buildLinkActions()
{
    for (const TCmdInfo& info : Commands()) {
        QAction* a = addRibbonAction(QString::fromLatin1(info.group), QString::fromLatin1(info.name),
                                     QString::fromLatin1(info.caption), false);
        // Filled before the named members below are set, because commandAction looks them up in
        // this map and would give null.
        m_commands.insert(int(info.cmd), a);
        // The command is copied into the lambda, so one handler serves the whole table.
        connect(a, &QAction::triggered, this, [this, cmd = info.cmd] { runCommand(cmd); });
    }
    aGenerateLetter = commandAction(TProspCmd::GenerateLetter);
    aSentLetters = commandAction(TProspCmd::SentLetters);
    aContacts = commandAction(TProspCmd::Contacts);
    aPrint = commandAction(TProspCmd::PrintCard);
    aSolicitor = commandAction(TProspCmd::Solicitor);
    aEventHistory = commandAction(TProspCmd::EventHistory);
    aSellingThruUs = commandAction(TProspCmd::SellingThruUs);
    aBuying = commandAction(TProspCmd::Buying);
    aPortfolio = commandAction(TProspCmd::Portfolio);
    aOffers = commandAction(TProspCmd::Offers);
    aTenancy = commandAction(TProspCmd::Tenancy);
    aViewings = commandAction(TProspCmd::Viewings);

    aAMLRisk = addRibbonAction(QStringLiteral("Applicant Links"), QStringLiteral("aAMLRisk"),
                               QStringLiteral("AML Risk Score"), false);
    aOpenMatches =
        addRibbonAction(QStringLiteral("Status"), QStringLiteral("aOpenMatches"), QStringLiteral("Open Matches"), false);
    // readyForLinkedWindow comes before the request is built, so the caption and GUID are read
    // after any pending edit has been saved.
    connect(aOpenMatches, &QAction::triggered, this, [this] {
        if (!aOpenMatches->isEnabled() || !readyForLinkedWindow())
            return;
        OpenDocument(this, TMatchesReviewRequest{
                               .owner = this,
                               .caption = m_memTblProspects->FieldByName(QStringLiteral("NameAndAddressString")).AsString(),
                               .prospGUID = currentGUID()});
    });
    // The assessment opens as a modal window and also passes on the GUID of the logged-in user.
    connect(aAMLRisk, &QAction::triggered, this, [this] {
        if (readyForLinkedWindow())
            OpenModal(this, TAMLRiskRequest{.owner = this, .parentGUID = currentGUID(),
                                            .userGUID = m_dm.Session.LoginGUID});
    });
    // Windows may be registered after this form is built, and this turns their buttons on without
    // the user changing row. Naming this form as the context drops the connection when the form is
    // destroyed.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, [this] { updateActions(); });
}

// Gives null for a command that has no action, which runCommand checks for.
QAction* TProspPurchaserForm::commandAction(TProspCmd cmd) const
{
    return m_commands.value(int(cmd));
}

// Reads the client from the applicant table, not from the list row; without a current row the
// result is empty.
QString TProspPurchaserForm::applicantClient() const
{
    const TDataSet& p = *m_tblProspects;
    return p.Active() && p.RecNo() > 0 ? p.FieldByName(QStringLiteral("ClientGUID")).AsString() : QString();
}

// Asks for everything except refuseWhileEditing: an unsaved new applicant is turned away, while an
// edited existing one is checked and saved.
bool TProspPurchaserForm::readyForLinkedWindow()
{
    return prepareFor({.refuseUnsaved = true, .validate = true, .post = true});
}

// Returns true when the calling command may go ahead. The order matters: a missing row ends it
// first, then the refusals, then the case with nothing to save, and only then the check and the
// save.
bool TProspPurchaserForm::prepareFor(const TProspPrep& prep)
{
    // Without a current row the command stops silently; the message below is kept for an applicant
    // that exists but is not saved.
    if (m_memTblProspects->RecNo() <= 0)
        return false;
    const bool inserting = m_memTblProspects->State() == dsInsert;
    if ((prep.refuseUnsaved && inserting) || (prep.refuseWhileEditing && RecordEditing())) {
        QApplication::beep();
        ShowMessageDlg(this, MsgSaveApplicantFirst(), mtError, {mbOK});
        return false;
    }
    // With no edit pending there is nothing to check or post, so the command may go ahead at once.
    if (!IsEditing())
        return true;
    // An applicant of this branch must pass the check; another branch's is saved as it stands.
    if (prep.validate && IsMyProspect && RecordEditing() && !ValidateApplicant())
        return false;
    // A command that does not ask for a post goes ahead with the edit still open.
    if (!prep.post)
        return true;
    // Saving counts as done only if SaveRecord succeeds and the form has left edit. EAbort is
    // treated like a refusal and stops the command quietly; other exceptions pass through to the
    // caller.
    try {
        return SaveRecord() && !IsEditing();
    } catch (const EAbort&) {
        return false;
    }
}

// Gathers what the enabling rules need into one value, so that updateLinkActions and runCommand
// judge by the same facts.
TProspCmdState TProspPurchaserForm::CommandState() const
{
    TProspCmdState s;
    s.useArchive = UseArchive;
    s.listHasRows = m_memTblProspects->Active() && m_memTblProspects->RecordCount() > 0;
    s.propertiesExist = PropertiesExist;
    s.solicitor = !SolicitorClientGUID.isEmpty();
    const TDataSet& p = *m_tblProspects;
    // Without a row the sale type falls back to 1, so the captions read as for a purchase.
    s.saleType = p.Active() && p.RecNo() > 0 ? p.FieldByName(QStringLiteral("SaleTypeInt")).AsInteger() : 1;
    s.buyingCount = BuyingThruUsCount;
    s.sellingCount = SellingThruUsCount;
    return s;
}

// Sets the captions that depend on the applicant, then the enabled state and hint of each link
// button.
void TProspPurchaserForm::updateLinkActions()
{
    const TProspCmdState s = CommandState();
    aSolicitor->setText(SolicitorCaption);
    aBuying->setText(BuyingCaption(s.saleType, BuyingThruUsCount, BuyingAddress));
    aSellingThruUs->setText(s.saleType != 1 ? QStringLiteral("Letting thru Us") : QStringLiteral("Selling thru Us"));
    const QString noRow = QStringLiteral("Waits for an applicant to be chosen");
    // A missing window takes precedence in the hint: with letters not registered, the button reads
    // "Waits for the letters window" whether or not a row is chosen.
    auto enable = [&](QAction* a, bool registered, bool ready, const QString& window) {
        EnableAction(a, registered && ready,
                     !registered ? QStringLiteral("Waits for the ") + window + QStringLiteral(" window") : noRow);
    };
    for (const TCmdInfo& info : Commands())
        enable(commandAction(info.cmd), info.registered(), ProspCommandEnabled(info.cmd, s),
               QString::fromLatin1(info.window));
    // These two buttons are not judged by ProspCommandEnabled, so the need for a current row is
    // tested here.
    const bool row = m_memTblProspects->Active() && m_memTblProspects->RecNo() > 0;
    ModuleRegistry& registry = ModuleRegistry::instance();
    enable(aAMLRisk, registry.has<TAMLRiskRequest>(), row, QStringLiteral("AML risk assessment"));
    // Matches are also held back in the archive, while the risk assessment stays available there.
    enable(aOpenMatches, registry.has<TMatchesReviewRequest>(), row && !UseArchive, QStringLiteral("matches review"));
}

// Builds the name from the list row's parts, and takes the client GUID from the applicant table.
QString TProspPurchaserForm::applicantName() const
{
    const TDataSet& l = *m_memTblProspects;
    // FieldByName is reached only after FindField has found the column, so a part that the list
    // does not carry becomes an empty string.
    auto f = [&l](const char* name) {
        const QString n = QString::fromLatin1(name);
        return l.FindField(n) ? l.FieldByName(n).AsString() : QString();
    };
    return BuildClientName(f("Salutation"), f("Initials"), f("Surname"), f("FirstNames"), {}, applicantClient());
}

// Asks the user only when there is a real choice. No house gives an empty string, one house is
// returned without a question, and two or more open the lookup, where cancelling also gives an
// empty string. Callers therefore cannot tell "none" from "cancelled".
QString TProspPurchaserForm::chooseProperty(const QStringList& houses, const QString& caption)
{
    if (houses.size() < 2)
        return houses.value(0);
    const auto chosen = ModuleRegistry::instance().open(TPropertyLookupRequest{
        .owner = this, .include = houses, .caption = caption});
    return chosen && !chosen->isEmpty() ? chosen->first() : QString();
}

// Runs one command from its button. Each case builds the request for its own window, and a case
// that lacks what it needs returns without opening anything.
void TProspPurchaserForm::runCommand(TProspCmd cmd)
{
    QAction* a = commandAction(cmd);
    // prepareFor stands last in the test because it can show a message or save the row, which must
    // not happen for a missing or disabled action.
    if (!a || !a->isEnabled() || !prepareFor(ProspCommandPrep(cmd)))
        return;
    QSqlDatabase& db = m_dm.dbHollowmere();
    // The GUID, client, state and caption are read after prepareFor, so they describe the row as
    // it stands once saved.
    const QString guid = currentGUID();
    const QString client = applicantClient();
    const TProspCmdState s = CommandState();
    const QString caption = windowTitle();
    // Appends to the given select, which must therefore already have a WHERE clause with one
    // placeholder and name Houses as H. The GUID must be its first column, since that is the
    // column returned.
    auto unarchivedOrdered = [&db](const QString& select, const QString& key) {
        return sql::firstColumn(db, select + QStringLiteral(" AND H.Archived = FALSE ORDER BY H.AddressStringLower"),
                                {key});
    };
    switch (cmd) {
    case TProspCmd::Offers:
        OpenDocument(this, TOffersRequest{.owner = this, .clientGUID = client, .isSale = s.saleType == 1,
                                          .caption = QStringLiteral("Offers - ") + caption, .prospGUID = guid});
        return;
    case TProspCmd::Tenancy:
        OpenDocument(this, TProspectTenancyRequest{.owner = this, .prospGUID = guid,
                                                   .caption = QStringLiteral("Tenancy - ") + caption});
        return;
    case TProspCmd::Viewings:
        OpenDocument(this, TApplicantViewingRequest{.owner = this, .prospGUID = guid,
                                                    .caption = QStringLiteral("Viewing Details (") + applicantName() +
                                                               QLatin1Char(')')});
        return;
    case TProspCmd::EventHistory:
        OpenDocument(this, TEventHistoryRequest{
                               .owner = this,
                               .caption = QStringLiteral("Events - ") + caption,
                               .prospGUID = guid,
                               .prospNameAndAddress =
                                   m_memTblProspects->FieldByName(QStringLiteral("NameAndAddressString")).AsString()});
        return;
    case TProspCmd::GenerateLetter: {
        // Without any recipient a letter has nobody to go to, so the user is warned and no window
        // opens.
        const QStringList recipients = GetPartyClientGUIDList(true, guid);
        if (recipients.isEmpty()) {
            ShowMessageDlg(this, QStringLiteral("Insufficient data has been entered to be able to generate a letter to "
                                                "this applicant!"),
                           mtWarning, {mbOK});
            return;
        }
        // The first query takes archived houses too, so a sole house is used even if archived.
        // With several, the list is cut to unarchived ones: of 3 houses with 2 archived, 1 remains
        // and is used without asking; with all 3 archived, the letter names no property.
        QStringList houses = sql::firstColumn(db, QStringLiteral("SELECT \"GUID\" FROM Houses WHERE ProspGUID = ?"), {guid});
        if (houses.size() > 1)
            houses = unarchivedOrdered(QStringLiteral("SELECT H.\"GUID\" FROM Houses H WHERE H.ProspGUID = ?"), guid);
        // Cancelling the choice still writes the letter, about no property.
        const QString house =
            houses.size() == 1 ? houses.first()
                               : chooseProperty(houses.size() > 1 ? houses : QStringList(),
                                                QStringLiteral("This applicant is associated with more than one property. "
                                                               "Please select the one that you wish to use!"));
        OpenDocument(this, TNewLetterRequest{.owner = this, .callingForm = TCallingForm::cfProspPurchaserForm,
                                             .recipients = recipients, .houseGUID = house, .prospGUID = guid,
                                             .recipientsCaption = QStringLiteral("Applicant")});
        return;
    }
    case TProspCmd::SentLetters:
        OpenDocument(this, TLetterHistoryRequest{.owner = this, .clientGUID = client, .caption = applicantName(),
                                                 .customerGUID = guid,
                                                 .archived = m_tblProspects->FieldByName(QStringLiteral("Archived")).AsBoolean()});
        return;
    case TProspCmd::Contacts: {
        // Ordering by GUID makes the pick repeatable when several houses belong to the applicant.
        // Archived houses are not left out here.
        const QString house =
            sql::scalar(db, QStringLiteral("SELECT \"GUID\" FROM Houses WHERE ProspGUID = ? ORDER BY \"GUID\" LIMIT 1"),
                        {guid})
                .toString();
        OpenDocument(this, TSaleContactsRequest{.owner = this, .houseGUID = house, .prospGUID = guid,
                                                .caption = QStringLiteral("Contacts - ") + caption});
        return;
    }
    case TProspCmd::Solicitor:
        // Without a solicitor's GUID the command ends here and opens nothing.
        if (!SolicitorClientGUID.isEmpty())
            ModuleRegistry::instance().open(TClientRequest{.owner = this, .owningForm = this,
                                                           .clientGUID = SolicitorClientGUID, .category = 2,
                                                           .banner = QStringLiteral("Editing existing solicitor")});
        return;
    case TProspCmd::PrintCard:
        ModuleRegistry::instance().open(TRegistrationCardRequest{.owner = this, .prospGUID = guid});
        return;
    case TProspCmd::Portfolio: {
        // The ticks of the first property classification of the search criteria.
        QList<QPair<int, bool>> ticks;
        // Finds the lowest positive class number, with 0 meaning none found yet. If classes 2 and
        // 4 are the named ones, first becomes 2.
        int first = 0;
        for (const TClassType& t : ClassTypes)
            if (t.classID > 0 && (first == 0 || t.classID < first))
                first = t.classID;
        // Every value of that class goes into the list with its state, unticked ones included, and
        // they come from the tree rather than the database.
        for (const TClassType& t : ClassTypes)
            if (t.classID == first)
                for (const auto& [sub, item] : t.values)
                    ticks.append({sub, item->checkState(0) == Qt::Checked});
        const TDataSet& p = *m_tblProspects;
        auto number = [&p](const char* f) { return p.FieldByName(QString::fromLatin1(f)).AsInteger(); };
        // Prices are stored with fractions and sent as whole numbers, rounded to the nearest:
        // 249999.60 becomes 250000.
        auto pounds = [&p](const char* f) { return qRound64(p.FieldByName(QString::fromLatin1(f)).AsFloat()); };
        OpenDocument(this, TPortfolioRequest{.owner = this,
                                             .search = TPortfolioSearch{
                                                 .header = QStringLiteral("Bookmarked Property List for: ") + applicantName(),
                                                 .minPrice = pounds("MinPrice"),
                                                 .maxPrice = pounds("MaxPrice"),
                                                 .numBeds = number("NumBeds"),
                                                 .numBaths = number("NumBaths"),
                                                 .numRecept = number("NumRecept"),
                                                 .numGarage = number("NumGarage"),
                                                 .propClass = PortfolioTypeTicks(ticks),
                                                 .isSale = s.saleType == 1}});
        return;
    }
    case TProspCmd::Buying:
    case TProspCmd::SellingThruUs: {
        // Buying finds houses through the applicant's own GUID, selling through the client's GUID
        // among the vendors. The selling query is DISTINCT, so a house listed twice for the client
        // is offered once; the address is selected too because many databases require a DISTINCT
        // query to select what it sorts by.
        const QStringList houses =
            cmd == TProspCmd::Buying
                ? unarchivedOrdered(QStringLiteral("SELECT H.\"GUID\" FROM Houses H WHERE H.ProspGUID = ?"), guid)
                : unarchivedOrdered(QStringLiteral("SELECT DISTINCT H.\"GUID\", H.AddressStringLower FROM Vendors V "
                                                   "JOIN Houses H ON H.\"GUID\" = V.HouseGUID WHERE V.ClientGUID = ?"),
                                    client);
        // An empty result means no house was found or the choice was cancelled, and either way no
        // window opens.
        const QString house = chooseProperty(houses, QString());
        if (!house.isEmpty())
            OpenDocument(this, TPropertyWindowRequest{.owner = this, .houseGUID = house});
        return;
    }
    }
}

} // namespace hlm
