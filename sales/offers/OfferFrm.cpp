/*
 * Builds and runs the offers window, which lists the offers on one property or, when no property
 * is given, those of one applicant. Five queries feed it: moving in qOffers makes focusOffer
 * reopen the entries, notes, viewings and contact numbers for the new record. The constructor
 * creates the datasets, then the controls that point at them, then opens the data and subscribes
 * to changes. A change to a watched table comes in through changesArrived and ends in Reload,
 * which does nothing while a record is being edited. Whether HouseGUID is empty decides the mode
 * throughout.
 */
#include "sales/offers/OfferFrm.h"

#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/RibbonIcons.h"
#include "shell/common/EditorDefs.h"
#include "shell/common/HWCurrencyEdit.h"
#include "shell/clients/ContactEntries.h"
#include "shell/common/ImageLists.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "shell/data/GuidParam.h"
#include "shell/main/HLMGenericFrm.h"
#include "shell/record/AdminListBar.h"
#include "shell/record/DatedNoteRules.h"
#include "shell/record/FieldLinks.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The tables whose changes the window shows.
const QStringList kWatched{QStringLiteral("Offers"),   QStringLiteral("OffersDet"), QStringLiteral("OfferNotes"),
                           QStringLiteral("Viewings"), QStringLiteral("Houses"),    QStringLiteral("Prospects"),
                           QStringLiteral("Clients"),  QStringLiteral("Telephones")};

TGridColumn column(const QString& name, const QString& field, const QString& caption, int width,
                   bool readOnly = false)
{
    TGridColumn c = TGridColumn::Field(name, field, caption);
    c.Width = width;
    c.ReadOnly = readOnly;
    return c;
}

// A column that carries a value, here the GUID, without being shown. It is not choosable either,
// so it is not offered to the user as a column to turn on.
TGridColumn hidden(const QString& name, const QString& field)
{
    TGridColumn c = TGridColumn::Field(name, field);
    c.Visible = false;
    c.Choosable = false;
    return c;
}

// Returns a function, not a list, so the captions are looked up when that function is called.
// Statuses are the numbers 0 to OfferStatusCount - 1, stored as numbers and shown as captions.
TGridValueList statusValues()
{
    return [] {
        QList<TGridValueItem> items;
        for (int s = 0; s < OfferStatusCount; ++s)
            items << TGridValueItem{OfferStatusCaption(s), s, {}};
        return items;
    };
}

// The other party's archive mark: a picture on archived rows only.
TGridColumn archivedColumn()
{
    TGridColumn c = column(QStringLiteral("OfferGridArchived"), QStringLiteral("Archived"), QStringLiteral("Archived"), 60,
                           true);
    c.Values = [] {
        return QList<TGridValueItem>{{QString(), true, BuiltInIcon(QStringLiteral("package-x-generic"))},
                                     {QString(), false, QIcon()}};
    };
    c.PicturesOnly = true;
    return c;
}

// A note's words, in the rich editor with spelling while they may be changed.
TGridColumn notesText()
{
    TGridColumn c = column(QStringLiteral("NotesGridComments"), QStringLiteral("Comments"), QStringLiteral("Notes"), 320);
    c.Editor = QStringLiteral("GenericRichEditWithSpellCheck");
    return c;
}

// The common set-up of the window's grids. Rows are identified by GUID, so the offers, entries,
// notes and viewings column lists start with a hidden GUID column.
TGrid* makeGrid(QWidget* parent, const char* name, bool readOnly)
{
    auto* grid = new TGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->SetReadOnly(readOnly);
    grid->SetSwallowInsertDelete(true);
    grid->SetColumnsMovable(false);
    grid->SetKeyField(QStringLiteral("GUID"));
    return grid;
}

template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The item data holds the true or false; the text is just its caption. Yes is added first, so a
// fresh box stands on Yes until a record is loaded into it.
QComboBox* yesNoCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItem(QStringLiteral("Yes"), true);
    combo->addItem(QStringLiteral("No"), false);
    return combo;
}

QGroupBox* group(const QString& caption, QWidget* parent, const char* name)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A group of the window: a bar of Add, Delete, Save and Cancel over a grid of
// the dataset.
QGroupBox* listGroup(const QString& caption, QWidget* parent, const char* name, TDataSet* ds,
                     const QList<TGridColumn>& columns, bool readOnly, TAdminListBar*& bar, TGrid*& grid)
{
    QGroupBox* box = group(caption, parent, name);
    auto* layout = new QVBoxLayout(box);
    // The first three letters of name are cut off to name the parts: "grpEntries" gives
    // "barEntries" and "EntriesGrid". A name passed here must therefore start with a three-letter
    // prefix.
    bar = new TAdminListBar(box, QStringLiteral("bar") + QLatin1String(name).mid(3));
    grid = makeGrid(box, qPrintable(QLatin1String(name).mid(3) + QStringLiteral("Grid")), readOnly);
    grid->SetColumns(columns);
    grid->SetDataSet(ds);
    bar->SetDataSet(ds, grid);
    layout->addWidget(bar);
    layout->addWidget(grid);
    return box;
}

} // namespace

// A property GUID puts the window in property mode, even if an applicant GUID comes too; otherwise
// it shows the applicant's offers. Both are normalised first, so that later comparisons and
// look-ups use one form.
TOfferForm::TOfferForm(QWidget* owner, THWDataModule& dm, const QString& CGUID, const QString& HGUID,
                       const QString& PGUID, bool Let)
    : QWidget(owner), ClientGUID(CGUID), HouseGUID(NormaliseGuid(HGUID)), ProspGUID(NormaliseGuid(PGUID)),
      Lettings(Let), m_dm(dm)
{
    setObjectName(QStringLiteral("OfferForm"));
    setWindowTitle(QStringLiteral("Offers"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The purchaser as far as the window knows, for the "Purchaser" caption.
    if (!HouseGUID.isEmpty())
        PurchaserGUID = NormaliseGuid(sql::scalar(m_dm.dbHollowmere(),
                                                  QStringLiteral("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?"),
                                                  {GuidParam(HouseGUID)})
                                          .toString());
    // The order matters: the layout takes raw pointers to the datasets and builds field links on
    // them, and openOffers ends in focusOffer, which uses a grid made by the layout. The
    // subscription comes after the first load, so a change that arrives finds the window ready to
    // reload.
    buildDataSets();
    buildActions();
    buildLayout();
    buildRibbon();
    openOffers();
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& c) { changesArrived(c); });
    UpdateActions();
}

// Members are destroyed after this body, and the child widgets later still, in the QWidget base.
// Detaching here keeps the bars and grids from holding pointers to destroyed queries in between.
TOfferForm::~TOfferForm()
{
    // The bars and grids outlive the datasets (they go with the widget).
    for (TAdminListBar* bar : {barOffers, barEntries, barNotes})
        if (bar)
            bar->SetDataSet(nullptr);
    for (TGrid* g : {OfferGrid, DetailGrid, NotesGrid, ViewingsGrid, ContactsGrid})
        if (g)
            g->SetDataSet(nullptr);
}

// Creates the queries with their handlers but opens none of them. The child queries get their
// parameters later, in focusOffer, which also gives qTelephones its SQL.
void TOfferForm::buildDataSets()
{
    QSqlDatabase& db = m_dm.dbHollowmere();
    // The other party of each offer, with whether it is archived.
    const bool forHouse = !HouseGUID.isEmpty();
    // In property mode the filter is O.HouseGUID and Archived comes from the applicant; in
    // applicant mode the filter is O.ProspGUID and Archived comes from the property. The joins are
    // LEFT joins, so an offer whose other party is gone is still listed, and COALESCE then makes
    // Archived false instead of null.
    qOffers = std::make_unique<TQuery>(
        db, QStringLiteral("SELECT O.*, %1 AS Archived, C.NameAndAddressString AS ApplicantText, "
                           "H.AddressStringLower AS PropertyText FROM Offers O "
                           "LEFT JOIN Prospects P ON P.\"GUID\" = O.ProspGUID "
                           "LEFT JOIN Clients C ON C.\"GUID\" = P.ClientGUID "
                           "LEFT JOIN Houses H ON H.\"GUID\" = O.HouseGUID WHERE O.%2 = ? "
                           "ORDER BY H.AddressStringLower, C.NameAndAddressString")
                .arg(forHouse ? QStringLiteral("COALESCE(P.Archived, FALSE)")
                              : QStringLiteral("COALESCE(H.Archived, FALSE)"),
                     forHouse ? QStringLiteral("HouseGUID") : QStringLiteral("ProspGUID")));
    qOffers->SetName(QStringLiteral("qOffers"));
    // The query joins other tables, so the one that edits are written to has to be named.
    qOffers->SetUpdateTable(QStringLiteral("Offers"));
    qOffers->SetParams({GuidParam(forHouse ? HouseGUID : ProspGUID)});
    qOffers->SetFieldType(QStringLiteral("Archived"), ftBoolean);
    qOffers->SetFieldType(QStringLiteral("ApplicantText"), ftString);
    qOffers->SetFieldType(QStringLiteral("PropertyText"), ftString);
    // In property mode ProspGUID may still be empty here; BeforePost refuses the record until an
    // applicant is set. Archived is set to false because offerUsable reads it and a new offer has
    // to count as usable.
    qOffers->OnNewRecord = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("HouseGUID")).SetValue(HouseGUID);
        ds.FieldByName(QStringLiteral("ProspGUID")).SetValue(ProspGUID);
        for (const char* flag : {"BridgingFacilities", "IncompleteChain", "FinanceConfirmed"})
            ds.FieldByName(QLatin1String(flag)).SetValue(false);
        ds.FieldByName(QStringLiteral("Archived")).SetValue(false);
    };
    qOffers->BeforePost = [this](TDataSet& ds) {
        if (ds.FieldByName(QStringLiteral("ProspGUID")).AsString().isEmpty()) {
            ShowMessageDlg(this, QStringLiteral("An applicant must be selected!"), mtWarning, {mbOK});
            Abort();
        }
        // The applicant's name is stored in the offer as a copy. It is worked out again at each
        // post, so it follows a changed ProspGUID.
        ds.FieldByName(QStringLiteral("ProspName"))
            .SetValue(OfferProspName(m_dm.dbHollowmere(), ds.FieldByName(QStringLiteral("ProspGUID")).AsString(),
                                     m_dm.Branch.ThisBranch));
        ds.FieldByName(QStringLiteral("AmendDateTime")).SetValue(m_dm.ServerNow());
    };
    // While openOffers or Reload holds m_loading, scrolls caused by opening and locating are
    // ignored; both call focusOffer themselves once the right record is current.
    qOffers->AfterScroll = [this](TDataSet&) {
        if (!m_loading)
            focusOffer();
    };

    qOffersDet = std::make_unique<TQuery>(
        db, QStringLiteral("SELECT * FROM OffersDet WHERE HouseGUID = ? AND ProspGUID = ? "
                           "ORDER BY OffDate DESC, OffTime DESC"));
    qOffersDet->SetName(QStringLiteral("qOffersDet"));
    qOffersDet->SetUpdateTable(QStringLiteral("OffersDet"));
    qOffersDet->OnNewRecord = [this](TDataSet& ds) {
        // The keys come from the focused offer, since entries are tied to an offer by the pair of
        // property and applicant and not by the offer's own GUID.
        const TOfferEntry e = NewOfferEntry(focused("HouseGUID"), focused("ProspGUID"), m_dm.ServerNow(),
                                            m_dm.Session.LoginInits);
        ds.FieldByName(QStringLiteral("HouseGUID")).SetValue(e.HouseGUID);
        ds.FieldByName(QStringLiteral("ProspGUID")).SetValue(e.ProspGUID);
        ds.FieldByName(QStringLiteral("OffDate")).SetValue(e.OffDate);
        ds.FieldByName(QStringLiteral("OffTime")).SetValue(e.OffTime);
        ds.FieldByName(QStringLiteral("Status")).SetValue(e.Status);
        ds.FieldByName(QStringLiteral("LetterSent")).SetValue(false);
        // Initials are cut to four characters: ABCDE is stored as ABCD.
        ds.FieldByName(QStringLiteral("Init")).SetValue(e.Init.left(4));
        ds.FieldByName(QStringLiteral("Price")).SetValue(QVariant::fromValue(Money()));
    };
    // Passes the entry through NormaliseOfferEntry and copies results back. Just the initials, the
    // two dates and the name are written back, so a rule that changes another member of e does not
    // reach the record unless a line is added for it here.
    qOffersDet->BeforePost = [this](TDataSet& ds) {
        const std::optional<TOfferEntry> old = entryBeforeEdit();
        TOfferEntry e = entryOfDataSet();
        // An edited record passes its previous status; an inserted one has none, which
        // std::nullopt tells the rules.
        NormaliseOfferEntry(e, old ? std::optional<int>(old->Status) : std::nullopt, m_dm.ServerDate(),
                            OfferProspName(m_dm.dbHollowmere(), e.ProspGUID, m_dm.Branch.ThisBranch));
        // An unset date is an invalid QDate and has to be stored as null.
        const auto date = [](const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); };
        ds.FieldByName(QStringLiteral("Init")).SetValue(e.Init);
        ds.FieldByName(QStringLiteral("LetterDate")).SetValue(date(e.LetterDate));
        ds.FieldByName(QStringLiteral("RejectDate")).SetValue(date(e.RejectDate));
        ds.FieldByName(QStringLiteral("ProspName")).SetValue(e.ProspName);
        ds.FieldByName(QStringLiteral("AmendDateTime")).SetValue(m_dm.ServerNow());
    };
    qOffersDet->AfterScroll = [this](TDataSet&) { UpdateActions(); };

    qOfferNotes = std::make_unique<TQuery>(
        db, QStringLiteral("SELECT * FROM OfferNotes WHERE HouseGUID = ? AND ProspGUID = ? ORDER BY \"DateTime\" DESC"));
    qOfferNotes->SetName(QStringLiteral("qOfferNotes"));
    qOfferNotes->SetUpdateTable(QStringLiteral("OfferNotes"));
    qOfferNotes->OnNewRecord = [this](TDataSet& ds) {
        const TDatedNoteDefaults n = NewDatedNote(m_dm.ServerNow(), m_dm.Session.LoginInits, m_dm.Branch.ThisBranchRef);
        ds.FieldByName(QStringLiteral("HouseGUID")).SetValue(focused("HouseGUID"));
        ds.FieldByName(QStringLiteral("ProspGUID")).SetValue(focused("ProspGUID"));
        ds.FieldByName(QStringLiteral("DateTime")).SetValue(n.dateTime);
        ds.FieldByName(QStringLiteral("Initials")).SetValue(n.initials);
        ds.FieldByName(QStringLiteral("BranchRef")).SetValue(n.branchRef);
        ds.FieldByName(QStringLiteral("ContactReason")).SetValue(n.contactReason);
        ds.FieldByName(QStringLiteral("ContactMethod")).SetValue(n.contactMethod);
    };
    qOfferNotes->AfterScroll = [this](TDataSet&) { UpdateActions(); };
    qOfferNotes->BeforePost = [this](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("AmendDateTime")).SetValue(m_dm.ServerNow());
    };

    // A viewing is open while it is not cancelled and at least one of the three flags is not set.
    // A null flag counts as false: made and confirmed true with VendorInformed null is listed, and
    // with all three true it is not. The filter is the property alone, so viewings by other
    // applicants appear as well.
    qViewings = std::make_unique<TQuery>(
        db, QStringLiteral("SELECT V.\"GUID\", V.HouseGUID, V.ProspGUID, V.\"Date\", V.AppointMade, "
                           "V.AppointConfirmed, V.VendorInformed, C.Salutation || ' ' || C.Surname AS ProspName "
                           "FROM Viewings V LEFT JOIN Prospects P ON P.\"GUID\" = V.ProspGUID "
                           "LEFT JOIN Clients C ON C.\"GUID\" = P.ClientGUID WHERE V.HouseGUID = ? "
                           "AND (NOT COALESCE(V.AppointMade, FALSE) OR NOT COALESCE(V.AppointConfirmed, FALSE) "
                           "OR NOT COALESCE(V.VendorInformed, FALSE)) AND NOT COALESCE(V.Cancelled, FALSE) "
                           "ORDER BY V.\"Date\""));
    qViewings->SetName(QStringLiteral("qViewings"));
    qViewings->SetFieldType(QStringLiteral("ProspName"), ftString);
    for (const char* flag : {"AppointMade", "AppointConfirmed", "VendorInformed"})
        qViewings->SetFieldType(QLatin1String(flag), ftBoolean);

    qTelephones = std::make_unique<TQuery>(db);
    qTelephones->SetName(QStringLiteral("qTelephones"));
}

// Puts offers, entries and notes on the left and fields, viewings and contacts on the right, then
// links the editors to their fields. The datasets must exist by now but are still closed.
void TOfferForm::buildLayout()
{
    const bool forHouse = !HouseGUID.isEmpty();
    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);

    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    // The offers.
    QGroupBox* offers = listGroup(
        QStringLiteral("Offers"), left, "grpOffers", qOffers.get(),
        {hidden(QStringLiteral("OfferGridGUID"), QStringLiteral("GUID")),
         archivedColumn(),
         column(QStringLiteral("OfferGridDBTableView1ProspGUID"), QStringLiteral("ApplicantText"),
                QStringLiteral("Applicant"), 300, true),
         column(QStringLiteral("OfferGridDBTableView1HouseGUID"), QStringLiteral("PropertyText"),
                QStringLiteral("Property"), 300, true)},
        true, barOffers, OfferGrid);
    OfferGrid->SetIncrementalSearch(true);
    // The side that is the same on each row, the window's own property or applicant, is hidden.
    OfferGrid->SetColumnVisible(QStringLiteral("OfferGridDBTableView1ProspGUID"), forHouse);
    OfferGrid->SetColumnVisible(QStringLiteral("OfferGridDBTableView1HouseGUID"), !forHouse);
    leftLayout->addWidget(offers, 2);

    // The entries of the focused offer.
    TGridColumn price = column(QStringLiteral("DetailGridPrice"), QStringLiteral("Price"), QStringLiteral("Offer"), 100);
    // The part after the semicolon is for negative amounts: 250000 shows as £250,000 and -500 as
    // -£500.
    price.DisplayFormat = QStringLiteral("£,0;-£,0");
    TGridColumn status = column(QStringLiteral("DetailGridStatus"), QStringLiteral("Status"), QStringLiteral("Status"), 110);
    status.Values = statusValues();
    TGridColumn time = column(QStringLiteral("DetailGridOffTime"), QStringLiteral("OffTime"), QStringLiteral("Time"), 60);
    time.OnGetText = [](const QVariant& v) { return v.toTime().toString(QStringLiteral("HH:mm")); };
    TGridColumn sent = column(QStringLiteral("DetailGridLetterSent"), QStringLiteral("LetterSent"), QStringLiteral("Sent"), 50);
    sent.Editor = QStringLiteral("OffOnCheckBox");
    QGroupBox* entries = listGroup(
        QStringLiteral("Offer Entries"), left, "grpEntries", qOffersDet.get(),
        {hidden(QStringLiteral("DetailGridGUID"), QStringLiteral("GUID")), price,
         column(QStringLiteral("DetailGridOffDate"), QStringLiteral("OffDate"), QStringLiteral("Date"), 90), time,
         column(QStringLiteral("DetailGridInit"), QStringLiteral("Init"), QStringLiteral("Init"), 50), sent, status,
         column(QStringLiteral("DetailGridRejectDate"), QStringLiteral("RejectDate"), QStringLiteral("Rejected"), 90,
                true)},
        false, barEntries, DetailGrid);
    // m_offerGroups collects the entries, notes, field and viewings groups as they are built; the
    // offer list itself and the contact details are not put in it. A new group that should be
    // treated like these has to be added too.
    m_offerGroups << entries;
    leftLayout->addWidget(entries, 2);

    // The dated notes of the focused offer.
    TGridColumn when = column(QStringLiteral("NotesGridDateTime"), QStringLiteral("DateTime"), QStringLiteral("Date"), 130);
    when.Editor = QStringLiteral("DatedNotesDate");
    when.OnGetText = [](const QVariant& v) { return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")); };
    TGridColumn reason = column(QStringLiteral("NotesGridReason"), QStringLiteral("ContactReason"), QStringLiteral("Reason"), 90);
    reason.Values = GridValueList(m_dm.PickList(QStringLiteral("ContactReasonsCombo")));
    TGridColumn method = column(QStringLiteral("NotesGridMethod"), QStringLiteral("ContactMethod"), QStringLiteral("Method"), 90);
    method.Values = GridValueList(m_dm.PickList(QStringLiteral("ContactMethodsCombo")));
    QGroupBox* notes = listGroup(
        QStringLiteral("Offer Dated Notes"), left, "grpDatedNotes", qOfferNotes.get(),
        {hidden(QStringLiteral("NotesGridGUID"), QStringLiteral("GUID")), when, reason,
         notesText(),
         column(QStringLiteral("NotesGridInitials"), QStringLiteral("Initials"), QStringLiteral("Init"), 50, true),
         method},
        false, barNotes, NotesGrid);
    m_offerGroups << notes;
    barNotes->DeleteQuestion = QStringLiteral("Do you wish to delete this entry?");
    AddEnlargeButton(this, notes);
    leftLayout->addWidget(notes, 1);

    // The right-hand side: finance, dates, notes, viewings, contacts.
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);

    // The line edits and text boxes here are created without a parent; QFormLayout::addRow further
    // down makes them children of their group box, which then owns them.
    edFinanceCo = named(new QLineEdit, "edFinanceCo");
    edFinanceContact = named(new QLineEdit, "edFinanceContact");
    edFinanceAmount = named(new QLineEdit, "edFinanceAmount");
    // "180k" is 180,000.
    CurrencyThousandsFilter::install(edFinanceAmount);
    cbFinanceConfirmed = yesNoCombo(right, "cbFinanceConfirmed");
    cbBridging = yesNoCombo(right, "cbBridging");
    cbOpenChain = yesNoCombo(right, "cbOpenChain");
    edExchange = named(CreateEditorByName(QStringLiteral("DatedNotesDate"), right), "edExchange");
    edCompletion = named(CreateEditorByName(QStringLiteral("DatedNotesDate"), right), "edCompletion");
    edGeneral = named(new QPlainTextEdit, "edGeneral");
    edOfferDetail = named(new QPlainTextEdit, "edOfferDetail");
    // Three group boxes described as data: caption, object name, and the label and editor of each
    // row. The loop below builds them in this order, which is also the order on screen.
    const QList<std::tuple<QString, const char*, QList<QPair<QString, QWidget*>>>> fieldGroups{
        {QStringLiteral("Finance/Chain"), "grpFinance",
         {{QStringLiteral("Company"), edFinanceCo},
          {QStringLiteral("Contact"), edFinanceContact},
          {QStringLiteral("Amount"), edFinanceAmount},
          {QStringLiteral("Confirmed"), cbFinanceConfirmed},
          {QStringLiteral("Can Bridge"), cbBridging},
          {QStringLiteral("Open Chain"), cbOpenChain}}},
        {QStringLiteral("Applicant Estimated Dates"), "grpDates",
         {{QStringLiteral("Exchange"), edExchange}, {QStringLiteral("Completion"), edCompletion}}},
        {QStringLiteral("Notes"), "grpNotes",
         {{QStringLiteral("General"), edGeneral}, {QStringLiteral("Offer"), edOfferDetail}}}};
    for (const auto& [caption, name, rows] : fieldGroups) {
        QGroupBox* box = group(caption, right, name);
        m_offerGroups << box;
        auto* form = new QFormLayout(box);
        for (const auto& [label, editor] : rows)
            form->addRow(label, editor);
        rightLayout->addWidget(box);
    }

    QGroupBox* viewings = group(QStringLiteral("Open Viewings"), right, "grpViewings");
    m_offerGroups << viewings;
    auto* viewingsLayout = new QVBoxLayout(viewings);
    ViewingsGrid = makeGrid(viewings, "ViewingsGrid", true);
    ViewingsGrid->SetColumns({hidden(QStringLiteral("ViewingsGridGUID"), QStringLiteral("GUID")),
                              column(QStringLiteral("ViewingsGridDate"), QStringLiteral("Date"), QStringLiteral("Date"), 90, true),
                              column(QStringLiteral("ViewingsGridProspName"), QStringLiteral("ProspName"),
                                     QStringLiteral("Applicant"), 160, true),
                              column(QStringLiteral("ViewingsGridMade"), QStringLiteral("AppointMade"), QStringLiteral("Made"), 50, true),
                              column(QStringLiteral("ViewingsGridConf"), QStringLiteral("AppointConfirmed"), QStringLiteral("Conf"), 50, true),
                              column(QStringLiteral("ViewingsGridInf"), QStringLiteral("VendorInformed"), QStringLiteral("Inf"), 50, true)});
    ViewingsGrid->SetDataSet(qViewings.get());
    viewingsLayout->addWidget(ViewingsGrid);
    rightLayout->addWidget(viewings, 1);

    QGroupBox* contacts = group(QStringLiteral("Contact Details"), right, "grpContacts");
    auto* contactsLayout = new QVBoxLayout(contacts);
    // The dataset is not attached here: qTelephones has no SQL until focusOffer builds it for an
    // offer, and the grid gets it there after a successful open.
    ContactsGrid = makeGrid(contacts, "ContactsGrid", true);
    ContactsGrid->SetColumns(ContactNumberColumns(true));
    // A click on an entry's picture dials, writes or browses, for the focused offer's property.
    ConnectContactClicks(
        ContactsGrid, this, [this]() -> TDataSet* { return qTelephones->Active() ? qTelephones.get() : nullptr; },
        [this] { return QStringLiteral("V") + focused("HouseGUID"); });
    contactsLayout->addWidget(ContactsGrid);
    rightLayout->addWidget(contacts, 1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    // The focused offer's fields, and the focused entry's notes.
    m_offerLinks = std::make_unique<TFieldLinks>(*qOffers);
    m_offerLinks->Link(edFinanceCo, QStringLiteral("FinanceCo"));
    m_offerLinks->Link(edFinanceContact, QStringLiteral("FinanceContact"));
    m_offerLinks->Link(edFinanceAmount, QStringLiteral("FinanceAmount"));
    m_offerLinks->Link(cbFinanceConfirmed, QStringLiteral("FinanceConfirmed"));
    m_offerLinks->Link(cbBridging, QStringLiteral("BridgingFacilities"));
    // Open Chain on screen is the IncompleteChain flag in the same sense: Yes stores true.
    m_offerLinks->Link(cbOpenChain, QStringLiteral("IncompleteChain"));
    m_offerLinks->LinkUser(edExchange, QStringLiteral("AnticipatedExchDate"));
    m_offerLinks->LinkUser(edCompletion, QStringLiteral("AnticipatedCompDate"));
    m_offerLinks->Link(edGeneral, QStringLiteral("Comments"));
    // The three flags are saved as soon as they are picked.
    m_offerLinks->OnFieldChanged = [this](const QString& field) {
        if (field == QLatin1String("FinanceConfirmed") || field == QLatin1String("BridgingFacilities")
            || field == QLatin1String("IncompleteChain"))
            SaveOffer();
        UpdateActions();
    };
    m_entryLinks = std::make_unique<TFieldLinks>(*qOffersDet);
    // edOfferDetail sits in the same box as edGeneral but belongs to the entry, not the offer: it
    // is linked to Detail in OffersDet, so its text changes with the focused entry.
    m_entryLinks->Link(edOfferDetail, QStringLiteral("Detail"));
    m_entryLinks->OnFieldChanged = [this](const QString&) { UpdateActions(); };
    resize(1000, 700);
}

// First load of the offers. The flag keeps AfterScroll quiet while the query opens, so the direct
// call to focusOffer does the work once, for an empty result as well.
void TOfferForm::openOffers()
{
    m_loading = true;
    qOffers->Open();
    m_loading = false;
    focusOffer();
}

// True when there is a current offer record. The field reads in offerUsable and focused rely on
// this test, as a closed or empty query has no record to read.
bool TOfferForm::hasOffer() const
{
    return qOffers->Active() && !qOffers->IsEmpty();
}

// An offer counts as usable while the other party is not archived; qOffers takes Archived from the
// applicant or the property, depending on the mode.
bool TOfferForm::offerUsable() const
{
    return hasOffer() && !qOffers->FieldByName(QStringLiteral("Archived")).AsBoolean();
}

bool TOfferForm::editing() const
{
    return IsEditing(qOffers.get()) || IsEditing(qOffersDet.get()) || IsEditing(qOfferNotes.get());
}

// Reads a field of the current offer as text. Without an offer it gives an empty string, which
// focusOffer treats as nothing to load.
QString TOfferForm::focused(const char* field) const
{
    if (!hasOffer())
        return {};
    return qOffers->FieldByName(QLatin1String(field)).AsString();
}

// Brings what hangs on the current offer up to date, and must also cope with no offer at all. The
// children are closed first, so rows of the previous offer cannot stay on view, and the early
// return leaves them closed with both solicitor GUIDs empty.
void TOfferForm::focusOffer()
{
    for (TQuery* q : {qOffersDet.get(), qOfferNotes.get(), qTelephones.get()})
        q->Close();
    AppSolicitorGUID.clear();
    VendSolicitorGUID.clear();
    const QString house = focused("HouseGUID");
    const QString prosp = focused("ProspGUID");
    // The property's open viewings: the window's own property, or the focused offer's.
    const QString viewingsOf = HouseGUID.isEmpty() ? house : HouseGUID;
    // Viewings need just a property, so in property mode they are loaded even when there are no
    // offers. That is why this comes before the test for a complete pair.
    qViewings->Close();
    if (!viewingsOf.isEmpty()) {
        qViewings->SetParams({GuidParam(viewingsOf)});
        qViewings->Open();
    }
    // An offer being added in property mode has a property but may have no applicant yet; entries,
    // notes and contacts need both.
    if (house.isEmpty() || prosp.isEmpty()) {
        UpdateActions();
        return;
    }
    QSqlDatabase& db = m_dm.dbHollowmere();
    const QString appClient = GetPartyClientGUID(db, true, prosp);
    const QString vendClient = GetPartyClientGUID(db, false, house);
    AppSolicitorGUID = sql::scalar(db,
                                   QStringLiteral("SELECT COALESCE(P.SolicitorGUID, C.SolicitorGUID) FROM Prospects P "
                                                  "JOIN Clients C ON C.\"GUID\" = P.ClientGUID WHERE P.\"GUID\" = ? "
                                                  "ORDER BY P.SolicitorGUID DESC LIMIT 1"),
                                   {GuidParam(prosp)})
                           .toString();
    // The vendor's own solicitor is preferred, and the client's is used where that is null. A
    // property can have several vendors, so LIMIT 1 takes one row and the sort on V.SolicitorGUID
    // decides which.
    VendSolicitorGUID = sql::scalar(db,
                                    QStringLiteral("SELECT COALESCE(V.SolicitorGUID, C.SolicitorGUID) FROM Vendors V "
                                                   "JOIN Clients C ON C.\"GUID\" = V.ClientGUID WHERE V.HouseGUID = ? "
                                                   "ORDER BY V.SolicitorGUID DESC LIMIT 1"),
                                    {GuidParam(house)})
                            .toString();
    qOffersDet->SetParams({GuidParam(house), GuidParam(prosp)});
    qOffersDet->Open();
    qOfferNotes->SetParams({GuidParam(house), GuidParam(prosp)});
    qOfferNotes->Open();
    // The contact list is built for vendor and applicant together, so it is skipped unless both
    // clients were found.
    if (!appClient.isEmpty() && !vendClient.isEmpty()) {
        // A list that cannot be read stays empty; the offer is still usable.
        try {
            const SqlFragment contacts = BuildContactNumbersSQL(vendClient, appClient, {}, true);
            qTelephones->SetSQL(contacts.text);
            qTelephones->SetParams(contacts.params);
            qTelephones->Open();
            ContactsGrid->SetDataSet(qTelephones.get());
        } catch (const std::exception&) {
            // Closing makes Active() false, and the click handler set up in buildLayout then gets
            // a null dataset instead of a failed one.
            qTelephones->Close();
        }
    }
    UpdateActions();
}

// Moves to the offer of the given other party: an applicant in property mode, a property in
// applicant mode. Returns false when the offers are not open or none matches.
bool TOfferForm::FocusOffer(const QString& otherGUID)
{
    if (!qOffers->Active())
        return false;
    const QString key = HouseGUID.isEmpty() ? QStringLiteral("HouseGUID") : QStringLiteral("ProspGUID");
    if (!qOffers->Locate(key, NormaliseGuid(otherGUID)))
        return false;
    // RecNo counts from 1 and grid rows from 0, so record 3 is row 2.
    OfferGrid->FocusRow(qOffers->RecNo() - 1);
    return true;
}

// Reads the offers again and puts the user back on the same offer and entry, found by GUID because
// positions may shift. It returns at once during an edit, since closing the queries would lose the
// unsaved input.
void TOfferForm::Reload()
{
    if (editing())
        return;
    const QString offer = focused("GUID");
    const QString entry = qOffersDet->Active() && !qOffersDet->IsEmpty()
                              ? qOffersDet->FieldByName(QStringLiteral("GUID")).AsString()
                              : QString();
    if (!HouseGUID.isEmpty())
        PurchaserGUID = NormaliseGuid(sql::scalar(m_dm.dbHollowmere(),
                                                  QStringLiteral("SELECT ProspGUID FROM Houses WHERE \"GUID\" = ?"),
                                                  {GuidParam(HouseGUID)})
                                          .toString());
    m_loading = true;
    qOffers->Close();
    qOffers->Open();
    // The offer may have been deleted in the meantime; the result is not tested, and focusOffer
    // below works with whatever record is then current.
    if (!offer.isEmpty())
        qOffers->Locate(QStringLiteral("GUID"), offer);
    m_loading = false;
    focusOffer();
    // The entry can be sought only now, because focusOffer has just closed and reopened
    // qOffersDet. With no offer left the query stays closed, hence the Active test.
    if (!entry.isEmpty() && qOffersDet->Active())
        qOffersDet->Locate(QStringLiteral("GUID"), entry);
    UpdateActions();
}

// One reload covers the whole window, so the loop stops at the first touched table: a change set
// that touches both Offers and Clients reloads once. Apart from Houses in property mode, a change
// to any row of a watched table counts.
void TOfferForm::changesArrived(const db::ChangeSet& changes)
{
    for (const QString& table : kWatched) {
        // Of the properties, a property window shows only its own.
        const bool touched = table == QLatin1String("Houses") && !HouseGUID.isEmpty()
                                 ? changes.touches(table, HouseGUID)
                                 : changes.touches(table);
        if (touched) {
            Reload();
            return;
        }
    }
}

// Copies the current entry record, with any unsaved edits, into a plain TOfferEntry for the rules.
// The caller makes sure there is a current record.
TOfferEntry TOfferForm::entryOfDataSet() const
{
    const TDataSet& ds = *qOffersDet;
    TOfferEntry e;
    e.GUID = ds.FieldByName(QStringLiteral("GUID")).AsString();
    e.HouseGUID = ds.FieldByName(QStringLiteral("HouseGUID")).AsString();
    e.ProspGUID = ds.FieldByName(QStringLiteral("ProspGUID")).AsString();
    e.Price = ds.FieldByName(QStringLiteral("Price")).AsMoney();
    e.OffDate = ds.FieldByName(QStringLiteral("OffDate")).AsDate();
    e.OffTime = ds.FieldByName(QStringLiteral("OffTime")).AsTime();
    e.Detail = ds.FieldByName(QStringLiteral("Detail")).AsString();
    e.Init = ds.FieldByName(QStringLiteral("Init")).AsString();
    e.LetterSent = ds.FieldByName(QStringLiteral("LetterSent")).AsBoolean();
    e.LetterDate = ds.FieldByName(QStringLiteral("LetterDate")).AsDate();
    e.RejectDate = ds.FieldByName(QStringLiteral("RejectDate")).AsDate();
    e.ProspName = ds.FieldByName(QStringLiteral("ProspName")).AsString();
    e.Status = ds.FieldByName(QStringLiteral("Status")).AsInteger();
    return e;
}

// The entry as it was before the current edit, or std::nullopt for one being inserted. Just Price
// and Status go back to their old values; the other members are the present ones, so a caller that
// compares another field needs its OldValue added here.
std::optional<TOfferEntry> TOfferForm::entryBeforeEdit() const
{
    const TDataSet& ds = *qOffersDet;
    if (ds.State() == dsInsert)
        return std::nullopt;
    TOfferEntry e = entryOfDataSet();
    // If the status is being changed from 0 to 2, entryOfDataSet gives 2 and OldValue restores the
    // 0.
    if (ds.State() == dsEdit) {
        e.Price = Money::fromVariant(ds.FieldByName(QStringLiteral("Price")).OldValue());
        e.Status = ds.FieldByName(QStringLiteral("Status")).OldValue().toInt();
    }
    return e;
}

// Ignoring the event keeps the window open when closeQuery refuses. Once the close is accepted,
// WA_DeleteOnClose deletes the form, so nothing may use it afterwards.
void TOfferForm::closeEvent(QCloseEvent* event)
{
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace hlm
