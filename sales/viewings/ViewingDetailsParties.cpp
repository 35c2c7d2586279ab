// The viewings window around the focused viewing: its parties' contact
// entries, the vendor's viewing arrangements, the automatic e-mails, and the
// actions that print the list or open the parties' windows.
#include "sales/viewings/ViewingDetailsFrm.h"

#include "contacts/api/ClientWindow.h"
#include "letters/api/LetterWindows.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/report/GridReport.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/NoneFilters.h"
#include "platform/widgets/WaitCursor.h"
#include "sales/api/SalesWindows.h"
#include "platform/db/Guid.h"
#include "platform/widgets/SchedulerView.h"
#include "sales/viewings/DiaryPeriodItems.h"
#include "sales/viewings/RepViewings.h"
#include "shell/common/PickLists.h"
#include "shell/main/DiaryAppointments.h"
#include "sales/viewings/ViewingLegendFrm.h"
#include "shell/clients/ContactEntries.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/main/Frame.h"
#include "shell/main/HLMGenericFrm.h"
#include "shell/main/RecordOpeners.h"

#include "platform/widgets/HWMisc.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm::viewings {

namespace {

// A null or unreadable time gives an empty string, so a mail not yet recorded as sent shows a
// blank. A time of 14:07 on 5 March 2024 shows as "05/03/24 14:07".
QString sentText(const QVariant& v)
{
    const QDateTime t = v.toDateTime();
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yy hh:mm")) : QString();
}

} // namespace

// Reads a column of the focused row as text. With the list closed or empty it returns an empty
// string, so callers test for "no row" and "no such party" with one isEmpty().
QString TViewingDetailsForm::field(const char* name) const
{
    // Active() is asked first, so the emptiness test is made only on an open query.
    if (!qViewings->Active() || qViewings->IsEmpty())
        return {};
    return qViewings->FieldByName(QLatin1String(name)).AsString();
}

// Creates the panels that showParties() later fills, so it has to run before the first row is
// shown. showParties() uses ContactsGrid, qTelephones, edArrangements and the mail labels without
// testing for null.
QWidget* TViewingDetailsForm::buildSide(QWidget* parent)
{
    auto* side = new QWidget(parent);
    auto* layout = new QHBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    // The accompanying users' day beside the parties' numbers, one at a time.
    auto* sideGroup = new QGroupBox(QStringLiteral("Appointments and Contact Details"), side);
    sideGroup->setObjectName(QStringLiteral("grpAppointments"));
    auto* sideGroupLayout = new QVBoxLayout(sideGroup);
    auto* tabs = new QTabWidget(sideGroup);
    tabs->setObjectName(QStringLiteral("SideTabs"));
    auto* appointments = new QWidget(tabs);
    auto* appLayout = new QVBoxLayout(appointments);
    Appointments = new TSchedulerView(appointments);
    Appointments->setObjectName(QStringLiteral("Appointments"));
    Appointments->setView(TSchedulerViewKind::Day);
    Appointments->setGrouping(TSchedulerGrouping::User);
    // Refuses a change to every entry, whatever its index: this panel shows the day but does not
    // edit it.
    Appointments->setCanChange([](int) { return false; });
    QList<TSchedulerResource> users;
    const TPickList& accompanees = m_dm.PickList(QStringLiteral("AccompaneeCombo"));
    // Each accompanying user becomes one column of the day, drawn from 08:00 to 20:00. A pick list
    // entry whose value normalises to no id is skipped, since a column needs an id.
    for (int i = 0; i < accompanees.Count(); ++i) {
        const QString id = NormaliseGuid(accompanees.Item(i).Value.toString());
        if (!id.isEmpty())
            users.append({id, accompanees.Item(i).Description, {}, QTime(8, 0), QTime(20, 0), 127});
    }
    Appointments->setResources(users);
    if (IDiaryAppointments* diary = GlobalDiaryAppointments())
        Appointments->setImages(diary->EventImages());
    appLayout->addWidget(Appointments);
    auto* contacts = new QWidget(tabs);
    auto* contactsLayout = new QVBoxLayout(contacts);
    // The query is created closed. showParties() opens it for the focused row and only then binds
    // the grid to it.
    qTelephones = std::make_unique<TQuery>(m_dm.dbHollowmere());
    // The last callback reads field() when it is called rather than now, so its answer follows the
    // focused row: "V" followed by the house id, or an empty string when there is no house.
    ContactsGrid = NewContactNumbersGrid(
        contacts, this, QStringLiteral("ContactsGrid"), true, 0, {},
        [this] { return field("HouseGUID").isEmpty() ? QString() : QStringLiteral("V") + field("HouseGUID"); });
    contactsLayout->addWidget(ContactsGrid);
    tabs->addTab(contacts, QStringLiteral("Contact Details"));
    // Without the diary there is no day to show.
    if (GlobalDiaryAppointments())
        tabs->insertTab(0, appointments, QStringLiteral("Appointments"));
    else
        appointments->hide();
    // Inserting a tab in front of the current one leaves the old page selected, so without this
    // call the contact details would be in front even where the appointments tab comes first.
    tabs->setCurrentIndex(0);
    sideGroupLayout->addWidget(tabs);
    // Shown enlarged: the whole day of every user at once.
    AddEnlargeButton(this, sideGroup, 900);
    layout->addWidget(sideGroup, 3);

    auto* right = new QVBoxLayout;
    auto* arrangements = new QGroupBox(QStringLiteral("Viewing Arrangements"), side);
    auto* arrLayout = new QVBoxLayout(arrangements);
    edArrangements = new QPlainTextEdit(arrangements);
    edArrangements->setReadOnly(true);
    arrLayout->addWidget(edArrangements);
    AddEnlargeButton(this, arrangements);
    right->addWidget(arrangements, 1);
    grpAutoEmails = new QGroupBox(QStringLiteral("Automated Emails"), side);
    auto* mails = new QFormLayout(grpAutoEmails);
    lblPConf = new QLabel(grpAutoEmails);
    lblPRem = new QLabel(grpAutoEmails);
    lblVConf = new QLabel(grpAutoEmails);
    lblVRem = new QLabel(grpAutoEmails);
    mails->addRow(QStringLiteral("Applicant Confirmation"), lblPConf);
    mails->addRow(QStringLiteral("Applicant Reminder"), lblPRem);
    mails->addRow(QStringLiteral("Vendor Confirmation"), lblVConf);
    mails->addRow(QStringLiteral("Vendor Reminder"), lblVRem);
    edEmailErrors = new QPlainTextEdit(grpAutoEmails);
    edEmailErrors->setReadOnly(true);
    edEmailErrors->setMaximumHeight(60);
    mails->addRow(QStringLiteral("Automated Email Errors"), edEmailErrors);
    // Set once, when the panel is built. showParties() tests the same setting and skips the mail
    // lookup when it is off.
    grpAutoEmails->setVisible(m_dm.AdminSettings.AutoViewingEmails);
    AddEnlargeButton(this, grpAutoEmails);
    right->addWidget(grpAutoEmails);
    layout->addLayout(right, 2);
    return side;
}

// Grid must exist before this runs, because the filter button is built on it, and
// updateMoreActions() may run only afterwards, as it uses the actions made here. The returned
// layout has no parent yet; the caller has to place it.
QLayout* TViewingDetailsForm::buildMoreActions()
{
    auto* bar = new QHBoxLayout;
    // Stores the new action in the member passed by reference and also returns it, so one call can
    // both fill the member and feed a button or a menu list. The form owns the action and is the
    // context of the connection.
    const auto make = [this](QAction*& a, const QString& text, std::function<void()> run) {
        a = new QAction(text, this);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    // A button whose menu holds related actions, so the bar fits a small screen.
    const auto menuButton = [this, bar](const QString& text, const QList<QAction*>& actions) {
        auto* b = new QToolButton(this);
        b->setText(text);
        // The button has no action of its own, so a click opens the menu at once.
        b->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(b);
        // Adding actions to a menu does not transfer ownership; they stay with the form, which
        // lets updateMoreActions() go on using them through the members.
        menu->addActions(actions);
        b->setMenu(menu);
        bar->addWidget(b);
    };
    bar->addWidget(NewTextButton(make(aPrintGrid, QStringLiteral("Print Grid"), [this] { PrintGrid(); }), this));
    bar->addWidget(NewTextButton(make(aPrintPreview, QStringLiteral("Print Preview"), [this] { PrintPreview(); }), this));
    chkIncComments = new QAction(QStringLiteral("Include Comments"), this);
    chkIncAppContacts = new QAction(QStringLiteral("Include Applicant Contact Details"), this);
    chkIncVendContacts = new QAction(QStringLiteral("Include Vendor Contact Details"), this);
    // Only a checkable action can be checked, so the order of the two calls matters.
    // PrintPreview() reads the ticks each time it runs, so nothing needs to be connected here.
    for (QAction* c : {chkIncComments, chkIncAppContacts, chkIncVendContacts}) {
        c->setCheckable(true);
        c->setChecked(true);
    }
    menuButton(QStringLiteral("Report Options"), {chkIncComments, chkIncAppContacts, chkIncVendContacts});
    bar->addWidget(NewTextButton(make(aLegend, QStringLiteral("Legend"), [this] { ShowLegend(); }), this));
    // Each pair is a caption and the field it filters on. The second string has to match a column
    // of the list, such as AddressStringLower, which OpenPropertyViewings() reads too.
    bar->addWidget(NewNoneFilterButton(Grid,
                                       {{QStringLiteral("Date"), QStringLiteral("Date")},
                                        {QStringLiteral("Property"), QStringLiteral("AddressStringLower")},
                                        {QStringLiteral("Accomp By"), QStringLiteral("ResourceID")},
                                        {QStringLiteral("Status"), QStringLiteral("ViewingStatus")},
                                        {QStringLiteral("Canc"), QStringLiteral("Cancelled")}},
                                       this));
    menuButton(QStringLiteral("Records"),
               {make(aViewProperty, QStringLiteral("View Property"), [this] { ViewRecord(true); }),
                make(aViewApplicant, QStringLiteral("View Applicant"), [this] { ViewRecord(false); }),
                make(aPropertyViewings, QStringLiteral("Property Viewings"), [this] { OpenPropertyViewings(); }),
                make(aClientApplicant, QStringLiteral("Applicant Client Record"), [this] { OpenClient(false); }),
                make(aClientVendor, QStringLiteral("Vendor Client Record"), [this] { OpenClient(true); })});
    // The doubled ampersand shows as a single one, "Draft & Sent"; written once, it would be taken
    // as a shortcut marker.
    menuButton(QStringLiteral("Letters"),
               {make(aAppLetterNew, QStringLiteral("New Applicant Letter"), [this] { NewLetter(false); }),
                make(aAppLetters, QStringLiteral("Applicant Draft && Sent"), [this] { LetterHistory(false); }),
                make(aVendLetterNew, QStringLiteral("New Vendor Letter"), [this] { NewLetter(true); }),
                make(aVendLetters, QStringLiteral("Vendor Draft && Sent"), [this] { LetterHistory(true); })});
    bar->addStretch();
    return bar;
}

// The panel always opens on first; second only adds entries. For a viewing moved from 3 May to 5
// May, first is the 5th and second the 3rd: both days' entries are loaded and the 5th is shown.
void TViewingDetailsForm::LoadDayAppointments(const QDate& first, const QDate& second)
{
    if (!GlobalDiaryAppointments() || !first.isValid())
        return;
    // A panel that cannot be read keeps what it showed.
    try {
        // Both reads finish before the panel is touched, so a failure in the second cannot leave a
        // new date above old entries.
        QList<TSchedulerItem> items = DiaryPeriodItems(m_dm.dbHollowmere(), first, first);
        // When both dates are the same, as showParties() passes them, a second read would list
        // each entry twice.
        if (second.isValid() && second != first)
            items << DiaryPeriodItems(m_dm.dbHollowmere(), second, second);
        Appointments->setAnchorDate(first);
        Appointments->setItems(items);
    } catch (const std::exception&) {
    }
}

// Refills the side panels for the focused row. Numbers and arrangements are cleared first, so
// nothing of the previous viewing stays beside the new one. The mail section comes last because it
// leaves early in several cases; anything added after it would be skipped in those.
void TViewingDetailsForm::showParties()
{
    // The grid is detached before its query is closed, and is bound again only once the query has
    // been reopened for this row.
    ContactsGrid->SetDataSet(nullptr);
    qTelephones->Close();
    edArrangements->clear();
    // With no row there is no date to load, so the appointments panel keeps the day it had.
    if (qViewings->Active() && !qViewings->IsEmpty()) {
        const QDate day = qViewings->FieldByName(QStringLiteral("Date")).AsDate();
        LoadDayAppointments(day, day);
    }
    const QString house = field("HouseGUID"), vendClient = field("VClientGUID"), appClient = field("PClientGUID");
    // The grid stays empty when there is no house or when OpenPartyNumbers() returns false, even
    // if the row has an applicant client.
    if (!house.isEmpty() && OpenPartyNumbers(*qTelephones, vendClient, appClient))
        ContactsGrid->SetDataSet(qTelephones.get());
    QSqlDatabase& db = m_dm.dbHollowmere();
    if (!house.isEmpty())
        edArrangements->setPlainText(
            sql::scalar(db, QStringLiteral("SELECT ViewingArrangements FROM Vendors WHERE HouseGUID = ? LIMIT 1"),
                        {GuidParam(house)})
                .toString());
    if (!m_dm.AdminSettings.AutoViewingEmails)
        return;
    // These flags are read as booleans, past field(), so they need their own check for an open,
    // non-empty list.
    const bool pSends = qViewings->Active() && !qViewings->IsEmpty()
        && qViewings->FieldByName(QStringLiteral("PSendAutoEmails")).AsBoolean();
    const bool vSends = qViewings->Active() && !qViewings->IsEmpty()
        && qViewings->FieldByName(QStringLiteral("VSendAutoEmails")).AsBoolean();
    const QString na = QStringLiteral("N/A");
    // "N/A" marks a party that is not sent automatic mails; a blank marks one that is, with
    // nothing recorded as sent. If only the applicant has the flag, the applicant's labels start
    // blank and the vendor's read "N/A".
    lblPConf->setText(pSends ? QString() : na);
    lblPRem->setText(pSends ? QString() : na);
    lblVConf->setText(vSends ? QString() : na);
    lblVRem->setText(vSends ? QString() : na);
    edEmailErrors->clear();
    const QString guid = field("GUID");
    // With neither party mailed, the labels are already final and the lookup is skipped.
    if ((!pSends && !vSends) || guid.isEmpty())
        return;
    const QSqlRecord av = sql::firstRow(
        db,
        QStringLiteral("SELECT PConfEmailSent, PReminderEmailSent, PErrorMsg, VConfEmailSent, VReminderEmailSent, "
                       "VErrorMsg FROM AutomatedViewings WHERE ViewingGUID = ? LIMIT 1"),
        {GuidParam(guid)});
    // No record for this viewing: the labels of a party with the flag stay blank.
    if (av.isEmpty())
        return;
    QStringList errors;
    // The positions follow the SELECT list above: 0 to 2 are the applicant's confirmation,
    // reminder and error, 3 to 5 the vendor's. A column added in the middle shifts them. A party
    // without the flag keeps "N/A", whatever the record holds.
    if (pSends) {
        lblPConf->setText(sentText(av.value(0)));
        lblPRem->setText(sentText(av.value(1)));
        if (!av.value(2).toString().isEmpty())
            errors << QStringLiteral("App: ") + av.value(2).toString();
    }
    if (vSends) {
        lblVConf->setText(sentText(av.value(3)));
        lblVRem->setText(sentText(av.value(4)));
        if (!av.value(5).toString().isEmpty())
            errors << QStringLiteral("Vend: ") + av.value(5).toString();
    }
    edEmailErrors->setPlainText(errors.join(QLatin1Char('\n')));
}

// Sets which actions can run on the focused row. Several handlers pass on the ids they read
// without testing them, so the conditions here must ask for the same fields those handlers use.
void TViewingDetailsForm::updateMoreActions()
{
    const bool row = qViewings->Active() && !qViewings->IsEmpty();
    const bool house = row && !field("HouseGUID").isEmpty();
    const bool prosp = row && !field("ProspGUID").isEmpty();
    const ModuleRegistry& registry = ModuleRegistry::instance();
    // An action needs both a suitable row and a registered window. The tooltip explains only a
    // missing window: with the window there but no applicant on the row, the action is disabled
    // without a tooltip.
    const auto enable = [](QAction* a, bool on, bool registered) {
        a->setEnabled(on && registered);
        a->setToolTip(registered ? QString() : WaitsForItsWindow());
    };
    aPrintGrid->setEnabled(row);
    aPrintPreview->setEnabled(row);
    enable(aViewProperty, house, CanOpenHouseOrApplicant(true));
    enable(aViewApplicant, prosp, CanOpenHouseOrApplicant(false));
    // The row's house is not enough here; the hand-over that opened the window must also allow the
    // property to be shown.
    enable(aPropertyViewings, house && m_handOver.showProperty, registry.has<TPropertyViewingsRequest>());
    enable(aClientApplicant, row && !field("PClientGUID").isEmpty(), registry.has<TClientRequest>());
    enable(aClientVendor, row && !field("VClientGUID").isEmpty(), registry.has<TClientRequest>());
    enable(aAppLetterNew, prosp, registry.has<TNewLetterRequest>());
    enable(aVendLetterNew, house, registry.has<TNewLetterRequest>());
    // Letter history is looked up by client, so the party's client id is required as well as the
    // applicant or house. A new letter needs only the latter.
    enable(aAppLetters, prosp && !field("PClientGUID").isEmpty(), registry.has<TLetterHistoryRequest>());
    enable(aVendLetters, house && !field("VClientGUID").isEmpty(), registry.has<TLetterHistoryRequest>());
}

QStringList TViewingDetailsForm::ShownViewingGUIDs() const
{
    QStringList out;
    if (!qViewings->Active())
        return out;
    // The whole list is fetched before RecordCount() bounds the loop, so rows not yet read from
    // the database are included.
    qViewings->FetchAll();
    const int guid = qViewings->FieldIndex(QStringLiteral("GUID"));
    for (int row = 0; row < qViewings->RecordCount(); ++row)
        out << qViewings->VariantAt(row, guid).toString();
    return out;
}

// Prints the grid itself to the screen device, in landscape. A pending edit is not saved first,
// unlike in PrintPreview().
void TViewingDetailsForm::PrintGrid()
{
    report::TGridPrintStyle style;
    style.landscape = true;
    style.headerLine = QStringLiteral("Viewings");
    report::PrintGrid(*Grid, QStringLiteral("Viewings"), style, report::TDeviceType::Screen, {}, this);
}

void TViewingDetailsForm::PrintPreview()
{
    // The report is given only ids, so a pending edit is written first. If Save() returns false,
    // no report is made and the edit stays open.
    if (m_editing && !Save())
        return;
    const QStringList guids = ShownViewingGUIDs();
    if (guids.isEmpty()) {
        QApplication::beep();
        return;
    }
    TWaitCursor busy;
    // The report form lives on the stack and is gone when this method returns, so GenerateReport()
    // must be done with it by then. The wait cursor, declared earlier, outlives it.
    TRepViewingsForm rep(this, guids);
    rep.GenerateReport(m_handOver.singleProperty, chkIncComments->isChecked(), chkIncAppContacts->isChecked(),
                       chkIncVendContacts->isChecked());
}

void TViewingDetailsForm::ShowLegend()
{
    // show() does not wait for the window to close, so the legend is created on the heap, with
    // this form as its owner.
    auto* legend = new TViewingLegendForm(this);
    legend->show();
}

// True opens the house, false the applicant. The matching actions are enabled only when the row
// holds that id.
void TViewingDetailsForm::ViewRecord(bool property)
{
    OpenHouseOrApplicant(this, property, field(property ? "HouseGUID" : "ProspGUID"));
}

// Does nothing without a house. The caption joins a fixed prefix and the row's address, so "1 high
// street" gives "Viewings - 1 high street".
void TViewingDetailsForm::OpenPropertyViewings()
{
    const QString house = field("HouseGUID");
    if (house.isEmpty())
        return;
    OpenDocument(this, TPropertyViewingsRequest{.owner = this, .houseGUID = house,
                                                .caption = QStringLiteral("Viewings - ") + field("AddressStringLower")});
}

// Opens the vendor's or the applicant's client record, and does nothing when the row has no such
// client.
void TViewingDetailsForm::OpenClient(bool vendor)
{
    const QString client = field(vendor ? "VClientGUID" : "PClientGUID");
    if (client.isEmpty())
        return;
    TClientRequest r;
    r.owner = this;
    r.clientGUID = client;
    r.banner = vendor ? QStringLiteral("Editing existing vendor") : QStringLiteral("Editing existing applicant");
    // The list is read again only when the client window reports acceptance, so that changed
    // client details can show; otherwise the rows are left as they are.
    if (ModuleRegistry::instance().open(r).accepted)
        Reload();
}

// A pending edit is saved first, and a failed save stops the letter. The ids are read after the
// save, from the row focused at that point.
void TViewingDetailsForm::NewLetter(bool vendor)
{
    if (m_editing && !Save())
        return;
    const QString house = field("HouseGUID"), prosp = field("ProspGUID");
    // Only the recipients and their caption depend on the party; house, applicant and viewing ids
    // go along either way. The flag of GetPartyClientGUIDList() is true with an applicant id and
    // false with a house id, the reverse of the vendor parameter.
    OpenDocument(this, TNewLetterRequest{.owner = this,
                                         .callingForm = TCallingForm::cfViewingDetailsForm,
                                         .recipients = vendor ? GetPartyClientGUIDList(false, house)
                                                              : GetPartyClientGUIDList(true, prosp),
                                         .houseGUID = house,
                                         .prospGUID = prosp,
                                         .offerOrViewingGUID = field("GUID"),
                                         .recipientsCaption = vendor ? QStringLiteral("Vendor")
                                                                     : QStringLiteral("Applicant")});
}

// Only the client id depends on the party; the house id is passed for the applicant too. Nothing
// is written to the viewing, and a pending edit is left as it is.
void TViewingDetailsForm::LetterHistory(bool vendor)
{
    TLetterHistoryRequest r;
    r.owner = this;
    r.clientGUID = field(vendor ? "VClientGUID" : "PClientGUID");
    r.houseGUID = field("HouseGUID");
    OpenDocument(this, r);
}

} // namespace hlm::viewings
