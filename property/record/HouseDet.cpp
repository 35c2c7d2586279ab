/*
 * Drives the property window around an in-memory list of properties and two tables, Houses and
 * Vendors, that hold the stored rows of the current one. A move in the list runs
 * tblHousesAfterScroll, which reopens both tables on the row's GUID and then refreshes the pages,
 * panels and actions. An edit in either table puts the list row into edit too, and SaveRecord
 * posts the tables together before copying the house row back to the list. Starting mutes the
 * reactions to scrolls and change notices while the code itself moves or edits the list. LastGUID
 * stops a second load of the same row, so code that wants a fresh read clears it first.
 */
#include "property/record/HouseDet.h"
#include "property/record/HouseLookupFrm.h"
#include "property/map/GoogleMapsFrm.h"

#include "property/api/PropertyLookup.h"
#include "property/api/PropertyWindows.h"
#include "property/record/HouseLookupFrm.h"
#include "shell/record/AddressFrm.h"
#include "property/media/CaptureFrm.h"
#include "shell/data/ClientNames.h"
#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/record/FieldLinks.h"
#include "shell/record/SearchAreas.h"
#include "shell/record/WarningFrm.h"
#include "platform/net/Geocode.h"
#include "platform/widgets/Grid.h"
#include "platform/db/Guid.h"
#include "property/record/HouseCommands.h"
#include "property/subwindows/HouseEPC.h"
#include "property/map/PortfolioFrm.h"
#include "property/record/HouseExpenses.h"
#include "property/record/HouseList.h"
#include "property/record/HouseMedia.h"
#include "shell/record/RecordDocs.h"
#include "property/record/HouseRules.h"
#include "property/record/HouseVendors.h"
#include "platform/widgets/HWMisc.h"
#include "shell/main/Frame.h"
#include "platform/db/MemTable.h"
#include "shell/common/ModuleRegistry.h"
#include "property/subwindows/PropertyPortalsFrm.h"
#include "shell/data/RecordUtils.h"
#include "shell/data/RefNumbers.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "shell/data/ChangeHub.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Height in pixels of the main window from which FormResize shows the telephone group: at 749 it
// is hidden, at 750 it shows.
constexpr int kContactDetailsMinHeight = 750;

// Pads to two digits to match the numbered field names: 3 gives "03", so "ClassVal" + two(3) is
// ClassVal03, while 10 stays "10".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The result is tested for null by its callers, which skip the main window's bookkeeping when
// there is none.
IFrame* mainWindow(QWidget* owner)
{
    return AsFrame(owner);
}

} // namespace

// Builds the whole window with Starting on, so filling the list loads no property. HGUID is just
// remembered here; FirstPositioning goes to it after the first show.
THouseDetailsForm::THouseDetailsForm(QWidget* owner, const QString& HGUID, bool UseArch)
    : TRecordForm(UseArch, UseArch ? QStringLiteral("Archived Properties") : QStringLiteral("Properties")),
      m_dm(*HWDataModule), m_owner(owner)
{
    // Holds back a property's warning note until FirstPositioning has settled on the row to show.
    CanShowWarningNote = false;
    Starting = true;
    UseArchive = UseArch;
    StartHouseGUID = HGUID;
    setObjectName(QStringLiteral("HouseDetailsForm"));
    setWindowTitle(QStringLiteral("Properties"));
    // The help topic of the active page's help.
    setProperty("HelpContext", UseArch ? 2140 : 1693);

    QSqlDatabase& db = m_dm.dbHollowmere();
    m_memTblHouses = std::make_unique<TMemTable>();
    m_memTblHouses->SetName(QStringLiteral("memTblHouses"));
    m_tblHouses = std::make_unique<TTable>(db, QStringLiteral("Houses"));
    m_tblHouses->SetName(QStringLiteral("tblHouses"));
    m_tblVendors = std::make_unique<TTable>(db, QStringLiteral("Vendors"));
    m_tblVendors->SetName(QStringLiteral("tblVendors"));
    // One property's rows, read again on every move: they come whole with the
    // statement on the window's connection, with no cursor session of their own.
    m_tblHouses->SetWholeResult(true);
    m_tblVendors->SetWholeResult(true);
    // The links hold on to the tables given here, which is why the destructor drops them first.
    m_houseLinks = std::make_unique<TFieldLinks>(*m_tblHouses);
    m_vendorLinks = std::make_unique<TFieldLinks>(*m_tblVendors);

    m_tblHouses->BeforeEdit = [this](TDataSet&) { tblHousesBeforeEdit(); };
    // The chain runs on from here: the Houses edit fires its own BeforeEdit, which puts the list
    // row into edit, and that state is what enables Save and Cancel in updateActions.
    m_tblVendors->BeforeEdit = [this](TDataSet&) {
        // Editing the vendor edits the property with it.
        if (m_tblHouses->State() == dsBrowse && m_tblHouses->RecNo() > 0)
            m_tblHouses->Edit();
    };
    // The list is the one dataset with a scroll handler; the two tables follow it through
    // openDetail.
    m_memTblHouses->AfterScroll = [this](TDataSet&) { tblHousesAfterScroll(); };
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& changes) { onChanges(changes); });
    auto stateChanged = [this](const QString&) { updateActions(); };
    m_houseLinks->OnFieldChanged = stateChanged;
    m_vendorLinks->OnFieldChanged = stateChanged;

    // The ribbon and pages come before FormCreate, which sets the captions, visibility and enabled
    // state of their editors and ends in updateActions.
    buildRibbon();
    buildPages();
    FormCreate();
    // The owner's resize events reach FormResize through eventFilter.
    if (m_owner)
        m_owner->installEventFilter(this);
}

THouseDetailsForm::~THouseDetailsForm()
{
    // A scroll or change notice that arrives during teardown then loads no property.
    Starting = true;
    if (m_owner)
        m_owner->removeEventFilter(this);
    // The links go while the tables they were built on still exist.
    m_houseLinks.reset();
    m_vendorLinks.reset();
}

// One-time setup: rights and settings decide which editors show, then the list is filled and
// attached. Starting goes off near the end, once the list has its rows.
void THouseDetailsForm::FormCreate()
{
    LastGUID.clear();
    ScrollCount = 0;
    const TUserSession& session = m_dm.Session;
    cbBranch->setEnabled(session.CanChangeBranch && m_dm.Branch.BranchCount > 1);
    cbUploadBranch->setEnabled(session.AdminAccessRights > 0);
    SetLayoutItemVisible(cbUploadBranch, m_dm.Branch.BranchCount > 1);
    LastSaleType = 0;

    // An archived property can be edited only with the session's right for it. The links are
    // locked along with the tables, and SaleTypeLayout reads the link's lock when it enables the
    // asking price.
    if (UseArchive) {
        const bool editable = session.CANeditArchived;
        m_tblHouses->SetReadOnly(!editable);
        m_tblVendors->SetReadOnly(!editable);
        m_houseLinks->SetReadOnly(!editable);
        m_vendorLinks->SetReadOnly(!editable);
    }

    // The classifications in use name their editors; the others are hidden.
    const TClassifications& classes = m_dm.Classifications;
    // An ID that is not in the list gives an empty name, which the loops below take to mean that
    // the classification is not in use.
    auto className = [&classes](int id) {
        for (const TClassRow& r : classes.memTblClasses) {
            if (r.ClassID == id)
                return r.ClassName;
        }
        return QString();
    };
    // IDs 1 to 10 sit at array positions 0 to 9. ValidatePropertyClassifications later reads the
    // caption and the hidden state set here.
    for (int i = 1; i <= 10; ++i) {
        const QString name = className(i);
        layHousesItemClassVal[i - 1]->setText(name);
        SetLayoutItemVisible(cbClassVal[i - 1], !name.isEmpty());
    }
    bool anyVend = false;
    // Vendor classifications have negative IDs: j = 1 looks up -21 and j = 5 looks up -25.
    for (int j = 1; j <= 5; ++j) {
        const QString name = className(-(20 + j));
        // The caption is padded to 11 characters, so the tests below use the bare name; a padded
        // one would never be empty.
        layHousesItemVendVal[j - 1]->setText(name.leftJustified(11, QLatin1Char(' ')));
        SetLayoutItemVisible(cbVendVal[j - 1], !name.isEmpty());
        anyVend = anyVend || !name.isEmpty();
    }
    const bool pipeline = m_dm.AdminSettings.PLActive && m_dm.AdminSettings.PLBasis == 1;
    for (const char* name : {"cbPLBranch", "cbPlRef"})
        SetLayoutItemVisible(findChild<QWidget*>(QString::fromLatin1(name)), pipeline);
    // The group stays as long as either the vendor classifications or the pipeline editors give it
    // something to show.
    if (auto* g = findChild<QGroupBox*>(QStringLiteral("layHousesGroupVendClasses")))
        g->setVisible(anyVend || pipeline);
    MainPageControl->setTabVisible(MainPageControl->indexOf(AdvancedTab), m_dm.AdminSettings.UseAdditionalMatching);

    // Columns first, then the dataset, then the rows. The scrolls this causes load nothing,
    // because Starting is still on.
    buildListColumns();
    ListGrid()->SetDataSet(m_memTblHouses.get());
    LoadList();
    if (!UseArchive)
        LoadDefaultFilter();

    AdvancedSearchChanged = false;
    // From here on a move in the list loads the property it lands on.
    Starting = false;
    MainPageControl->setCurrentIndex(0);
    VendorPageControl->setCurrentIndex(0);
    showRecordPages();
    updateActions();
}

// Reads the list over a session connection of its own that lasts for this call, not over the
// window's connection.
void THouseDetailsForm::FillList()
{
    TDBWithSession s;
    LoadHouseList(*m_memTblHouses, s.db(), UseArchive);
}

TDataSet* THouseDetailsForm::RecordList() const
{
    return m_memTblHouses.get();
}

TTable* THouseDetailsForm::RecordRow() const
{
    return m_tblHouses.get();
}

// A window gets a show event again after being hidden, so m_shown limits the first positioning to
// the first one.
void THouseDetailsForm::showEvent(QShowEvent* event)
{
    TRecordForm::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The first positioning runs once the window is on the screen.
    QTimer::singleShot(0, this, [this] { FirstPositioning(); });
    FormResize();
}

// Chooses the first property to show: the requested one, or the first row if it is not listed or
// none was requested. After that it adds a new property if the window was opened for a client.
void THouseDetailsForm::FirstPositioning()
{
    if (!StartHouseGUID.isEmpty()) {
        // The cursor may already be on the wanted row from the muted load in FormCreate. No scroll
        // would follow, so the handler is called directly.
        if (currentGUID().compare(StartHouseGUID, Qt::CaseInsensitive) == 0) {
            tblHousesAfterScroll();
        } else if (!m_memTblHouses->Locate(QStringLiteral("GUID"), StartHouseGUID, loCaseInsensitive)) {
            // The direct call covers a cursor that was already on the first row. If First did move
            // it, the second call ends at the LastGUID test.
            m_memTblHouses->First();
            tblHousesAfterScroll();
        }
        StartHouseGUID.clear();
    } else if (!m_memTblHouses->IsEmpty()) {
        if (m_memTblHouses->RecNo() != 1)
            m_memTblHouses->First();
        else
            tblHousesAfterScroll();
    }
    // Whoever creates the window sets StartVendorClientGUID after the constructor has returned, so
    // it can be read here but not there. It is cleared once taken, and AddNewProperty works from
    // ClientGUIDToInsert.
    if (!StartVendorClientGUID.isEmpty() && !UseArchive) {
        ClientGUIDToInsert = StartVendorClientGUID;
        StartVendorClientGUID.clear();
        NameAndAddressStringToInsert =
            sql::scalar(m_dm.dbHollowmere(), QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"),
                        {ClientGUIDToInsert})
                .toString();
        MainPageControl->setCurrentIndex(0);
        AddNewProperty();
    }
    // A note found while positioning was held back until now. The timer shows it from the event
    // loop, after this method has finished.
    CanShowWarningNote = true;
    if (WarningNoteNeedsShowing)
        QTimer::singleShot(0, this, [this] { ShowWarningNote(); });
}

// Closes and reopens both tables on one property, dropping whatever they held. With a GUID that is
// not stored yet both come up open but empty, which is how AddNewProperty prepares them for
// Append.
void THouseDetailsForm::openDetail(const QString& guid)
{
    m_tblHouses->Close();
    m_tblHouses->SetWhere(QStringLiteral("\"GUID\" = ?"), {guid});
    m_tblHouses->Open();
    m_tblVendors->Close();
    m_tblVendors->SetWhere(QStringLiteral("HouseGUID = ?"), {guid});
    m_tblVendors->Open();
}

// Loads all that the window shows for the current list row. It does nothing for a row that is
// already loaded, unless LastGUID was cleared beforehand.
void THouseDetailsForm::tblHousesAfterScroll()
{
    WarningNoteNeedsShowing = false;
    // Without a row the panels are given an empty GUID, so they are not left on the previous
    // property. While Starting is on they are not touched, since the code that set it does its own
    // load.
    if (Starting || !m_memTblHouses->Active() || m_memTblHouses->RecNo() <= 0) {
        if (!Starting)
            loadMedia(QString());
        showRecordPages();
        updateActions();
        return;
    }
    // A yellow mark left by a refused save must not carry over to the next property.
    for (QWidget* w : {static_cast<QWidget*>(cbMortgageReqd), static_cast<QWidget*>(cbMtgRefMade),
                       static_cast<QWidget*>(cbFSReferrer)})
        markYellow(w, false);
    const QString guid = currentGUID();
    if (guid == LastGUID)
        return;
    LastGUID = guid;
    VendorPage->RecordLoaded(m_memTblHouses->State() == dsInsert ? QString() : guid);
    // Reset before the early returns below, so a load that stops halfway does not keep the
    // previous property's values.
    OfferStatus = 0;
    WebDiagnosticsOk = false;
    ValidContact = false;
    // For a row being added the tables already hold the new, unposted rows, and openDetail would
    // close them.
    if (m_memTblHouses->State() != dsInsert)
        openDetail(guid);
    if (RemoveIfArchivedElsewhere())
        return;
    setProperty("HouseGUID", guid);
    // The list is a copy in memory, so it can name a property whose stored row is gone. The pages
    // then get an empty GUID and no values.
    if (guid.isEmpty() || m_tblHouses->IsEmpty()) {
        loadMedia(QString());
        showRecordPages();
        updateActions();
        return;
    }
    ++ScrollCount;
    QSqlDatabase& db = m_dm.dbHollowmere();
    // The newest offer by date and time decides. No offer gives 0, a status of 1 gives 1 and
    // anything else gives 2, so a latest offer with status 3 sets OfferStatus to 2.
    const QVariant status = sql::scalar(db, QStringLiteral("SELECT Status FROM OffersDet WHERE HouseGUID = ? "
                                                           "ORDER BY OffDate DESC, OffTime DESC LIMIT 1"),
                                        {guid});
    OfferStatus = !status.isValid() ? 0 : (status.toInt() == 1 ? 1 : 2);
    ValidContact = true;

    const TDataSet& h = *m_tblHouses;
    setWindowTitle(HouseWindowCaption(h.FieldByName(QStringLiteral("AddressStringLower")).AsString(),
                                      h.FieldByName(QStringLiteral("Address_Town")).AsString(),
                                      h.FieldByName(QStringLiteral("HouseRef")).AsString()));
    tblVendorsAfterScroll();
    SaleTypeLayout();
    // LastHouseGUID is not cleared when LastGUID is, so reloading the same property after a save
    // or a cancel does not bring its note up again.
    if (guid != LastHouseGUID && !h.FieldByName(QStringLiteral("WarningNote")).AsString().trimmed().isEmpty())
        WarningNoteNeedsShowing = true;
    LastHouseGUID = guid;
    // A property being added has no pictures, documents or expenses yet.
    loadMedia(m_memTblHouses->State() == dsInsert ? QString() : guid);
    showRecordPages();
    updateActions();
    // Queued so that the note opens over a finished page; until FirstPositioning allows notes, the
    // flag simply stays set.
    if (WarningNoteNeedsShowing && CanShowWarningNote)
        QTimer::singleShot(0, this, [this] { ShowWarningNote(); });
}

// Checks again on arrival, because the user may have moved on since the call was queued; each
// scroll clears WarningNoteNeedsShowing first.
void THouseDetailsForm::ShowWarningNote()
{
    if (!WarningNoteNeedsShowing || !CanShowWarningNote || m_tblHouses->RecNo() <= 0)
        return;
    // Cleared before the form opens, so another queued call finds nothing left to show.
    WarningNoteNeedsShowing = false;
    ShowWarningForm(this, m_tblHouses->FieldByName(QStringLiteral("WarningNote")).AsString());
}

void THouseDetailsForm::showRecordPages()
{
    const bool hasRow = m_memTblHouses->Active() && m_memTblHouses->RecNo() > 0;
    MainPageControl->setVisible(hasRow);
}

// Fits captions, tabs and editors to the sale type and status of the house row. Sale type 1 is a
// sale and every other value is treated as a letting.
void THouseDetailsForm::SaleTypeLayout()
{
    if (m_tblHouses->RecNo() <= 0)
        return;
    const int saleType = m_tblHouses->FieldByName(QStringLiteral("SaleTypeInt")).AsInteger();
    const int status = m_tblHouses->FieldByName(QStringLiteral("SaleStatusInt")).AsInteger();
    IsSale = saleType == 1;
    lblAskPrice->setText(AskPriceCaption(saleType));
    lblSalePrice->setText(SalePriceCaption(saleType));
    // Two conditions must hold: the status allows a new asking price, and the links are not locked
    // as they are for a read-only archive.
    edAskPrice->setEnabled(AskPriceEditable(status) && !m_houseLinks->ReadOnly());
    const QString vendorClient = m_memTblHouses->RecNo() > 0
                                     ? m_memTblHouses->FieldByName(QStringLiteral("ClientGUID")).AsString()
                                     : QString();
    MainPageControl->setTabText(MainPageControl->indexOf(VendorTabSheet),
                                VendorPageCaption(saleType, GetClientCompany(vendorClient), edClient->toPlainText()));

    // The advanced search list of the sale type's class.
    if (m_dm.AdminSettings.UseAdditionalMatching) {
        // LastSaleType remembers which list is filled. Going from one sale to another keeps the
        // list and only sets the ticks again, going from a sale to a letting refills it, and a
        // LastSaleType of 0 forces a refill.
        const int kind = IsSale ? 1 : 2;
        // Mutes searchTicksChanged. Otherwise ticking the stored areas would count as a user's
        // change and put the property into edit.
        m_loadingSearch = true;
        if (kind != LastSaleType) {
            FillSearchAreaList(SearchCheckList, m_dm.PickList(IsSale ? QStringLiteral("SalesSearchCombo")
                                                                     : QStringLiteral("LettingsSearchCombo")));
            LastSaleType = kind;
        }
        // The stored ticks replace those on screen, so AdvancedSearchChanged can go back to false
        // afterwards.
        QList<int> ids;
        const QString guid = m_tblHouses->FieldByName(QStringLiteral("GUID")).AsString();
        if (!guid.isEmpty()) {
            QSqlQuery q = sql::exec(m_dm.dbHollowmere(), QStringLiteral("SELECT ID FROM HousesSearch WHERE HouseGUID = ?"),
                                    {guid});
            while (q.next())
                ids << q.value(0).toInt();
        }
        TickSearchAreas(SearchCheckList, ids);
        AdvancedSearchChanged = false;
        m_loadingSearch = false;
    }

    if (auto* w = findChild<QWidget*>(QStringLiteral("cbDependentPurchase")))
        SetLayoutItemVisible(w, IsSale);
    // ValidateBeforeSave repeats this rule, so financial services are not checked while their tab
    // is hidden; change both together.
    const bool fsVisible = IsSale || m_dm.AdminSettings.FSForRentals;
    VendorPageControl->setTabVisible(VendorPageControl->indexOf(tabFS), fsVisible);
    if (m_tblVendors->Active() && m_tblVendors->RecNo() > 0) {
        // The field has three states, and the tab's caption keeps "not answered" apart from "not
        // required".
        const TField& m = m_tblVendors->FieldByName(QStringLiteral("MortgageReqd"));
        VendorPageControl->setTabText(VendorPageControl->indexOf(tabFS),
                                      m.IsNull()        ? QStringLiteral("Financial Services")
                                      : m.AsBoolean()   ? QStringLiteral("Mortgage Required")
                                                        : QStringLiteral("Mortgage Not Required"));
    }
    // One status field serves both kinds of property, with an editor for each. The one shown here
    // is the one applyStatusColour paints.
    SetLayoutItemVisible(cbSaleStatus, IsSale);
    SetLayoutItemVisible(cbLettingStatus, !IsSale);
    if (auto* g = findChild<QGroupBox*>(QStringLiteral("layHousesGroupLettings")))
        g->setVisible(!IsSale);
    applyStatusColour();
}

// Paints the visible status editor. It relies on IsSale, so SaleTypeLayout sets that before
// calling it.
void THouseDetailsForm::applyStatusColour()
{
    if (m_tblHouses->RecNo() <= 0)
        return;
    const int status = m_tblHouses->FieldByName(QStringLiteral("SaleStatusInt")).AsInteger();
    QComboBox* editor = IsSale ? cbSaleStatus : cbLettingStatus;
    // Starts from the application's palette and not the editor's own, so a status without a colour
    // brings back the normal look instead of keeping the last one.
    QPalette pal = QApplication::palette(editor);
    const QColor back = m_dm.StatusColours.StatusColor(status);
    if (status > 0 && back.isValid()) {
        // Button and Base are both set because a combo box draws its background from one or the
        // other, depending on style and on whether it is editable.
        pal.setColor(QPalette::Button, back);
        pal.setColor(QPalette::Base, back);
        pal.setColor(QPalette::ButtonText, StatusTextColor(back));
        pal.setColor(QPalette::Text, StatusTextColor(back));
    }
    editor->setPalette(pal);
}

// The ticks are not fields of the house row, so changing one would not start an edit by itself. It
// is started here, which enables Save and lets SaveRecord pass the ticks on.
void THouseDetailsForm::searchTicksChanged()
{
    if (m_loadingSearch)
        return;
    AdvancedSearchChanged = true;
    if (m_tblHouses->State() == dsBrowse && m_tblHouses->RecNo() > 0 && m_tblHouses->CanModify())
        m_tblHouses->Edit();
    updateActions();
}

// Keeps the asking price from before the edit, which ValidateBeforeSave compares with the new one,
// and takes the list row into edit along with the house row.
void THouseDetailsForm::tblHousesBeforeEdit()
{
    MyLastAskPrice = m_tblHouses->FieldByName(QStringLiteral("AskPrice")).AsMoney();
    if (m_memTblHouses->State() == dsBrowse) {
        // The old value is put back, not false: if the caller had already muted the handlers, they
        // must stay muted afterwards.
        const bool was = Starting;
        Starting = true;
        m_memTblHouses->Edit();
        Starting = was;
    }
}

// True when any one of the house, vendor or list rows or a dated note is being edited or added.
bool THouseDetailsForm::IsEditing() const
{
    auto editing = [](const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; };
    return editing(*m_tblHouses) || editing(*m_tblVendors) || editing(*m_memTblHouses) ||
           (DatedNotes && DatedNotes->IsEditing());
}

void THouseDetailsForm::markYellow(QWidget* editor, bool yellow)
{
    HighlightEditor(editor, yellow);
}

// Returns whether the save may go ahead. Financial services come first, then classifications, and
// the asking price question last, so nobody confirms a price for a save that a missing value would
// stop anyway. It writes nothing.
bool THouseDetailsForm::ValidateBeforeSave()
{
    if (UseArchive || m_tblHouses->RecNo() <= 0 ||
        m_tblHouses->FieldByName(QStringLiteral("GUID")).AsString().isEmpty())
        return true;
    const int saleType = m_tblHouses->FieldByName(QStringLiteral("SaleTypeInt")).AsInteger();
    const bool fsVisible = saleType == 1 || m_dm.AdminSettings.FSForRentals;
    for (QWidget* w : {static_cast<QWidget*>(cbMortgageReqd), static_cast<QWidget*>(cbMtgRefMade),
                       static_cast<QWidget*>(cbFSReferrer)})
        markYellow(w, false);
    if (m_dm.AdminSettings.ValidateMtgReqd && fsVisible && m_tblVendors->RecNo() > 0) {
        const TDataSet& v = *m_tblVendors;
        TFSValues fs;
        // A null field becomes an invalid QVariant, so the rule can tell an unanswered question
        // from a "no".
        auto nullable = [&v](const char* name) {
            const TField& f = v.FieldByName(QString::fromLatin1(name));
            return f.IsNull() ? QVariant() : QVariant(f.AsBoolean());
        };
        fs.mortgageReqd = nullable("MortgageReqd");
        fs.mtgRefMade = nullable("MtgRefMade");
        // Asks whether the editor would show if the tab were in front. isVisible would be false
        // whenever another page is open.
        fs.nonReferralVisible = cbFSNonReferral->isVisibleTo(tabFS);
        fs.nonReferral = v.FieldByName(QStringLiteral("FSNonReferralInt")).AsInteger();
        fs.cancelled = v.FieldByName(QStringLiteral("FSCancelled")).AsBoolean();
        fs.cancellation = v.FieldByName(QStringLiteral("FSCancellationInt")).AsInteger();
        fs.referrerGUID = v.FieldByName(QStringLiteral("FSReferrerGUID")).AsString();
        if (const auto problem = CheckFinancialServices(fs)) {
            QApplication::beep();
            ShowMessageDlg(this, problem->message, mtError, {mbOK});
            // Both page controls are switched first, so that the editor given the focus is on
            // view.
            MainPageControl->setCurrentWidget(VendorTabSheet);
            VendorPageControl->setCurrentWidget(tabFS);
            // Every editor the rule can name needs its case here, because the pointer is used
            // straight after the switch.
            QWidget* editor = nullptr;
            switch (problem->editor) {
            case TFSEditor::MortgageReqd: editor = cbMortgageReqd; break;
            case TFSEditor::MtgRefMade: editor = cbMtgRefMade; break;
            case TFSEditor::NonReferral: editor = cbFSNonReferral; break;
            case TFSEditor::Cancellation: editor = cbFSCancellation; break;
            case TFSEditor::Referrer: editor = cbFSReferrer; break;
            }
            editor->setFocus();
            markYellow(editor, problem->yellow);
            return false;
        }
    }
    if (!ValidatePropertyClassifications())
        return false;
    // The rule gets three things: whether this is something other than an edit of a stored row,
    // the price before the edit, and the price now. For a price taken from 200,000 to 190,000 it
    // sees both amounts; an empty text means there is nothing to ask.
    const QString question =
        AskPriceChangeQuestion(m_tblHouses->State() != dsEdit, MyLastAskPrice,
                               m_tblHouses->FieldByName(QStringLiteral("AskPrice")).AsMoney());
    if (!question.isEmpty()) {
        // Any answer but "Confirmed" stops the save and leaves the edit open with the new price
        // still in it.
        return ShowMessageDlg(this, question, mtConfirmation, {mbYes, mbNo}, 0,
                              {QStringLiteral("Confirmed"), QStringLiteral("Not Confirmed")}) == mrYes;
    }
    return true;
}

// Gathers the ten classification editors with their values and lets FirstMissingClassification
// pick the first one that must be filled, then takes the user to it.
bool THouseDetailsForm::ValidatePropertyClassifications()
{
    if (m_tblHouses->RecNo() <= 0)
        return true;
    QList<TClassItem> items;
    for (int i = 1; i <= 10; ++i) {
        TClassItem item;
        item.caption = layHousesItemClassVal[i - 1]->text();
        // isHidden looks at the editor's own setting. isVisible would also be false whenever
        // another page is in front, and required values would be passed over.
        item.visible = !cbClassVal[i - 1]->isHidden();
        const TField& f = m_tblHouses->FieldByName(QStringLiteral("ClassVal") + two(i));
        item.value = f.IsNull() ? QVariant() : QVariant(f.AsInteger());
        items << item;
    }
    // The result is a position from 0, negative when nothing is missing: 2 means ClassVal03, whose
    // editor is cbClassVal[2].
    const int missing = FirstMissingClassification(
        items, m_tblHouses->FieldByName(QStringLiteral("SaleStatusInt")).AsInteger(),
        m_dm.AdminSettings.ValidateClassifications, UseArchive);
    if (missing < 0)
        return true;
    QApplication::beep();
    ShowMessageDlg(this, MissingClassificationText(items.at(missing).caption), mtError, {mbOK});
    MainPageControl->setCurrentIndex(0);
    cbClassVal[missing]->setFocus();
    return false;
}

// Posts the note, then the vendor, house and extra owner rows. It does not validate, so its
// callers run ValidateBeforeSave first. False means that something was not stored; true also
// covers having nothing to save.
bool THouseDetailsForm::SaveRecord()
{
    if (DatedNotes && !DatedNotes->PostNote())
        return false;
    if (!IsEditing())
        return true;
    QSqlDatabase& db = m_dm.dbHollowmere();
    // The vendor side is finished first, because the house plan below reads the commission rate
    // and amount from the vendor row.
    VendorPage->ApplyCommissionScale();
    const TVendorPostPlan vendorPlan = VendorPage->PrepareVendorSave();
    THousePostPlan plan;
    // The house plan is prepared and written only if the house row itself is being edited or
    // added.
    const bool postingHouse = m_tblHouses->State() == dsEdit || m_tblHouses->State() == dsInsert;
    if (postingHouse) {
        THousePostContext c;
        c.now = m_dm.ServerNow();
        c.recordNegChange = m_dm.AdminSettings.RecordNegChange;
        // The same status number has a different text for sales and for lettings, so the sale type
        // chooses the pick list.
        c.statusText = [this](int saleType, int status) {
            return m_dm.PickList(saleType == 1 ? QStringLiteral("SaleStatusIntCombo")
                                               : QStringLiteral("LettingStatusIntCombo"))
                .DescriptionOf(status);
        };
        c.negotiatorText = [this](const QString& g) {
            return m_dm.PickList(QStringLiteral("NegotiatorCombo")).DescriptionOf(g);
        };
        c.geocode = PostcodeLocator();
        if (m_tblVendors->RecNo() > 0) {
            const TDataSet& v = *m_tblVendors;
            c.vendorClientGUID = v.FieldByName(QStringLiteral("ClientGUID")).AsString();
            c.signedAgreement = v.FieldByName(QStringLiteral("ReceivedSignedAgencyAgreement")).AsBoolean();
            c.agreementDate = v.FieldByName(QStringLiteral("AgencyAgreementDate")).AsDate();
            const TField& rate = v.FieldByName(QStringLiteral("CommissionRate"));
            const TField& amount = v.FieldByName(QStringLiteral("CommissionAmount"));
            // A null rate or amount stays an invalid QVariant, so the plan can tell "not entered"
            // from zero.
            c.commissionRate = rate.IsNull() ? QVariant() : QVariant(rate.AsFloat());
            c.commissionAmount = amount.IsNull() ? QVariant() : QVariant::fromValue(amount.AsMoney());
        }
        c.advancedVisible = m_dm.AdminSettings.UseAdditionalMatching;
        c.advancedChanged = AdvancedSearchChanged;
        c.searchTicks = TickedSearchAreas(SearchCheckList);
        // Geocoding may wait on the network: it runs before the transaction begins.
        plan = PrepareHousePost(*m_tblHouses, db, c);
    }
    const QDate today = m_dm.ServerDate();
    // The callback writes the prepared plans through the same unit as the posted rows. All
    // reading, asking and geocoding is done by now.
    const bool saved = m_dm.OptimisticPostAll(db, {m_tblVendors.get(), m_tblHouses.get(), &VendorPage->qAddVendors()},
                                              [&](db::Unit& unit) {
        WriteVendorPostPlan(unit, m_dm, vendorPlan, today);
        if (postingHouse)
            WriteHousePostPlan(unit, m_dm, plan, today);
    });
    if (!saved) {
        // The stored row is shown again; the list row follows it.
        const bool was = Starting;
        // Muted so that cancelling the list row does not start a load of its own; the one load
        // follows below.
        Starting = true;
        if (m_memTblHouses->State() == dsInsert || m_memTblHouses->State() == dsEdit)
            m_memTblHouses->Cancel();
        Starting = was;
        // After a cancelled edit the cursor is still on the same property, and without this the
        // handler would return at its LastGUID test.
        LastGUID.clear();
        tblHousesAfterScroll();
        updateActions();
        return false;
    }
    AdvancedSearchChanged = false;
    tblHousesAfterPost();
    return true;
}

// Brings the list row into line with the posted house row, then reads the property again.
void THouseDetailsForm::tblHousesAfterPost()
{
    const bool was = Starting;
    Starting = true;
    // A new property's list row is still in insert and an edited one in edit; a row in browse has
    // to be opened before fields can be copied into it.
    if (m_memTblHouses->State() == dsBrowse)
        m_memTblHouses->Edit();
    if (m_tblHouses->RecNo() > 0) {
        // Holds the grid's updates until the copied fields are posted, and must be paired with
        // EndUpdate.
        ListGrid()->BeginUpdate();
        CopyMatchingFields(*m_tblHouses, *m_memTblHouses);
        m_memTblHouses->Post();
        ListGrid()->EndUpdate();
    } else {
        m_memTblHouses->Cancel();
    }
    Starting = was;
    const QString guid = currentGUID();
    if (IFrame* main = mainWindow(m_owner)) {
        main->addRecentRecord(QStringLiteral("H"), guid);
        main->setPropertiesExist(true);
    }
    // The GUID is unchanged by a save, so it is cleared to make the handler read the stored rows
    // back.
    LastGUID.clear();
    tblHousesAfterScroll();
    updateActions();
}

// Drops all unsaved changes without asking; aTBCancelExecute asks first.
void THouseDetailsForm::DiscardRecord()
{
    const bool was = Starting;
    Starting = true;
    // A property that was never saved gives its reference number back. The digits follow a
    // three-character prefix: "ABC0001234" yields "0001234", so 1234 is returned. This has to
    // happen before Cancel removes the row, and a reference without a readable number is left
    // alone.
    if (m_memTblHouses->State() == dsInsert) {
        const QString ref = m_memTblHouses->FieldByName(QStringLiteral("HouseRef")).AsString();
        bool ok = false;
        const int number = ref.mid(3, 7).toInt(&ok);
        if (ok)
            ReturnRefNo(QStringLiteral("H"), number);
    }
    m_tblHouses->Cancel();
    m_tblVendors->Cancel();
    m_memTblHouses->Cancel();
    VendorPage->CancelAddVendor();
    if (DatedNotes)
        DatedNotes->CancelNote();
    AdvancedSearchChanged = false;
    // Makes SaleTypeLayout refill the search list on the next load.
    LastSaleType = 0;
    Starting = was;
    LastGUID.clear();
    // If the caller had muted the handlers, the load is left to the next scroll, which the cleared
    // LastGUID lets through.
    if (!Starting)
        tblHousesAfterScroll();
    updateActions();
}

void THouseDetailsForm::aTBSaveExecute()
{
    if (!ValidateBeforeSave())
        return;
    SaveRecord();
}

void THouseDetailsForm::aTBCancelExecute()
{
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation, {mbYes, mbNo},
                       0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")}) != mrYes)
        return;
    DiscardRecord();
}

// Adds a property for a client picked or entered in the client window. That window can also answer
// with an existing client to go to, whose property is then located, or restored first if it is
// archived.
void THouseDetailsForm::aTBAddExecute()
{
    ListGrid()->SetFindText(QString());
    // Open changes are saved before anything new begins; a failed check or save ends the command
    // with the edit still open.
    if (IsEditing() && !(ValidateBeforeSave() && SaveRecord()))
        return;
    const TClientOutcome client = ModuleRegistry::instance().open(TClientRequest{
        .owner = this, .owningForm = this,
        .banner = QStringLiteral("Either choose an existing client as the vendor or enter the new details")});
    if (client.accepted && !client.clientGUID.isEmpty()) {
        MainPageControl->setCurrentIndex(0);
        ClientGUIDToInsert = client.clientGUID;
        // The first three characters of a new client's reference are its branch: "ABC0001234"
        // gives "ABC". An empty reference gives an empty branch, and AddNewProperty falls back to
        // this branch.
        ClientBranchToInsert = client.newClientRef.left(3);
        NameAndAddressStringToInsert =
            sql::scalar(m_dm.dbHollowmere(), QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"),
                        {client.clientGUID})
                .toString();
        AddNewProperty();
        return;
    }
    // Reached when no client was accepted; without one to go to there is nothing more to do.
    if (!client.goToInstead || client.clientGUID.isEmpty())
        return;
    const QString clientGUID = client.clientGUID;
    if (client.archived) {
        if (ShowMessageDlg(this, QStringLiteral("This property is archived. Do you wish to restore it?"),
                           mtConfirmation, {mbYes, mbNo}, 0,
                           {QStringLiteral("Restore"), QStringLiteral("Don't Restore")}) != mrYes)
            return;
        RestoreClientProperty(clientGUID);
        return;
    }
    LocateRecord(QStringLiteral("ClientGUID"), clientGUID);
}

// Starts a new property in the list and in both tables, all unposted until SaveRecord. The caller
// must have set ClientGUIDToInsert and NameAndAddressStringToInsert, and may set
// ClientBranchToInsert.
void THouseDetailsForm::AddNewProperty()
{
    const QString prefix = ClientBranchToInsert.isEmpty() ? m_dm.Branch.ThisBranchRef : ClientBranchToInsert;
    const QString guid = NewGuid();
    // The number is taken now, before the property is saved; DiscardRecord hands it back if the
    // addition is dropped.
    const QString ref = GetNextRefNo(prefix, QStringLiteral("H"));
    // Keeps the Append below from running the normal load, which expects tables that are not set
    // up yet.
    Starting = true;
    TMemTable& list = *m_memTblHouses;
    list.Append();
    list.FieldByName(QStringLiteral("GUID")).SetValue(guid);
    list.FieldByName(QStringLiteral("ClientGUID")).SetValue(ClientGUIDToInsert);
    list.FieldByName(QStringLiteral("Vendor")).SetValue(NameAndAddressStringToInsert);
    list.FieldByName(QStringLiteral("HouseRef")).SetValue(ref);
    list.FieldByName(QStringLiteral("Archived")).SetValue(false);
    setWindowTitle(NameAndAddressStringToInsert);

    const QSqlRecord clientRow = sql::firstRow(m_dm.dbHollowmere(),
                                               QStringLiteral("SELECT * FROM Clients WHERE \"GUID\" = ?"),
                                               {ClientGUIDToInsert});
    // No row has this GUID yet, so both tables open empty and are ready for Append.
    openDetail(guid);
    m_tblHouses->Append();
    TNewHouseContext c;
    c.guid = guid;
    c.houseRef = ref;
    c.now = m_dm.ServerNow();
    c.loginGUID = m_dm.Session.LoginGUID;
    c.defSaleType = m_dm.Session.DefSaleTypeInt;
    c.localAuthority = m_dm.Branch.ThisLocalAuthority;
    c.admin = m_dm.AdminSettings;
    try {
        c.pipelineGUID = sql::scalar(m_dm.dbHollowmere(),
                                     QStringLiteral("SELECT PB.\"GUID\" FROM Branches B JOIN PLBranches PB "
                                                    "ON PB.BranchGUID = B.\"GUID\" WHERE B.Mnem = ?"),
                                     {m_dm.Branch.ThisBranchRef})
                             .toString();
    } catch (const std::exception&) {
        c.pipelineGUID.clear(); // a property is made without its pipeline branch
    }
    // The defaults go in first and the client's address after them, so the address is the later
    // write where both touch a field.
    ApplyNewHouseDefaults(*m_tblHouses, c);
    CopyClientAddress(*m_tblHouses, clientRow);
    // A new property has no earlier price to compare with.
    MyLastAskPrice = Money();
    // The list takes its address from the house row, so these copies have to follow
    // CopyClientAddress.
    list.FieldByName(QStringLiteral("AddressStringLower"))
        .SetValue(m_tblHouses->FieldByName(QStringLiteral("AddressStringLower")).AsVariant());
    list.FieldByName(QStringLiteral("AddressString"))
        .SetValue(m_tblHouses->FieldByName(QStringLiteral("AddressString")).AsVariant());

    // Adds the vendor row only if there is none for this property, so it cannot get a second one
    // here.
    if (!m_tblVendors->Locate(QStringLiteral("HouseGUID"), guid)) {
        m_tblVendors->Append();
        m_tblVendors->FieldByName(QStringLiteral("HouseGUID")).SetValue(guid);
        m_tblVendors->FieldByName(QStringLiteral("ClientGUID")).SetValue(ClientGUIDToInsert);
    }
    // Used up here, so that the next addition does not start with this client, name or branch.
    ClientGUIDToInsert.clear();
    ClientBranchToInsert.clear();
    NameAndAddressStringToInsert.clear();
    Starting = false;
    // The scroll handler was muted, so its bookkeeping is done by hand. With LastGUID set, a later
    // scroll event on this row does not load it again over the new values.
    LastGUID = guid;
    setProperty("HouseGUID", guid);
    LastSaleType = 0;
    tblVendorsAfterScroll();
    SaleTypeLayout();
    loadMedia(QString());
    showRecordPages();
    updateActions();
}

// Reacts to saves made anywhere in the program and refreshes just the parts they touch. It is
// ignored while Starting is on or when there is no current property.
void THouseDetailsForm::onChanges(const db::ChangeSet& changes)
{
    if (Starting || !m_memTblHouses->Active())
        return;
    const QString guid = currentGUID();
    if (guid.isEmpty())
        return;
    // The vendor's client saved anywhere: its name and address, in the list row and on the vendor page.
    const QString client = m_memTblHouses->FieldByName(QStringLiteral("ClientGUID")).AsString();
    if (!client.isEmpty() && changes.touches(QStringLiteral("Clients"), client))
        showVendorClient(client);
    // The property row posted by another window (its sub-windows, the map): read again,
    // unless the change is this window's own.
    ReloadIfRowChangedElsewhere(changes);
    // Pictures and documents are tested by table alone, so a change to another property's also
    // reads this one's again.
    if (changes.touches(QStringLiteral("NewImages")))
        ImageStrip->DisplayImages(guid);
    if (changes.touches(QStringLiteral("StoredDocs")))
        DocsPanel->LoadDocuments(guid);
}

// Writes the client's current name and address into the list row and refreshes the vendor page.
void THouseDetailsForm::showVendorClient(const QString& clientGUID)
{
    const QString text = sql::scalar(m_dm.dbHollowmere(),
                                     QStringLiteral("SELECT NameAndAddressString FROM Clients WHERE \"GUID\" = ?"),
                                     {clientGUID})
                             .toString();
    const bool was = Starting;
    Starting = true;
    // A row already being edited is left in edit, because posting it here would end the user's
    // edit. A row in browse is opened and posted around the change.
    const bool editing = m_memTblHouses->State() != dsBrowse;
    if (!editing)
        m_memTblHouses->Edit();
    m_memTblHouses->FieldByName(QStringLiteral("Vendor")).SetValue(text);
    if (!editing)
        m_memTblHouses->Post();
    Starting = was;
    tblVendorsAfterScroll();
}

void THouseDetailsForm::tblVendorsAfterScroll()
{
    VendorPage->tblVendorsAfterScroll();
}

// Opens the address dialog on the house row; an archived, missing or read-only row is left alone.
void THouseDetailsForm::EditHouseAddress()
{
    if (UseArchive || m_tblHouses->RecNo() <= 0 || !m_tblHouses->CanModify())
        return;
    if (EditAddressDlg(this, *m_tblHouses, QStringLiteral("HouseAddress")))
        updateActions();
}

// Removes the current property. One with an address is archived; only one with a blank address is
// deleted for good, after a question.
void THouseDetailsForm::aTBDeleteExecute()
{
    if (UseArchive || m_tblHouses->RecNo() <= 0)
        return;
    if (!edHouseAddress->toPlainText().trimmed().isEmpty()) {
        ArchiveCurrentProperty();
        return;
    }
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this blank property?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")}) != mrYes)
        return;
    // Read first, because the cancels below may take the row away.
    const QString guid = m_tblHouses->FieldByName(QStringLiteral("GUID")).AsString();
    // A property still being added has no stored rows, so cancelling the three datasets is enough.
    if (m_memTblHouses->State() == dsInsert) {
        Starting = true;
        m_tblVendors->Cancel();
        m_tblHouses->Cancel();
        m_memTblHouses->Cancel();
        Starting = false;
    } else {
        if (IFrame* main = mainWindow(m_owner); main && !guid.isEmpty())
            main->removeRecentRecord(QStringLiteral("H"), guid);
        // Open edits are dropped before the rows are deleted, so that nothing is left to post to
        // them.
        m_tblVendors->Cancel();
        m_tblHouses->Cancel();
        VendorPage->CancelAddVendor();
        {
            // The three deletes take effect together at the commit, with the rows that refer to
            // the property going before the property itself.
            db::Unit unit(m_dm.dbHollowmere());
            // Its other owners go with it: their rows would name a property that is gone.
            sql::exec(unit.db(), QStringLiteral("DELETE FROM AddVendors WHERE HouseGUID = ?"), {guid});
            sql::exec(unit.db(), QStringLiteral("DELETE FROM Vendors WHERE HouseGUID = ?"), {guid});
            sql::exec(unit.db(), QStringLiteral("DELETE FROM Houses WHERE \"GUID\" = ?"), {guid});
            unit.commit();
        }
        // Delete moves the cursor to another row. Muted here, that move loads nothing, and the
        // single load follows at the end.
        Starting = true;
        m_memTblHouses->Cancel();
        m_memTblHouses->Delete();
        Starting = false;
    }
    if (m_memTblHouses->IsEmpty()) {
        if (IFrame* main = mainWindow(m_owner))
            main->setPropertiesExist(false);
    }
    LastGUID.clear();
    tblHousesAfterScroll();
    updateActions();
}

// Points every panel that hangs on the property at one GUID. Callers pass an empty one when there
// is no property or it is still being added.
void THouseDetailsForm::loadMedia(const QString& guid)
{
    ImageStrip->DisplayImages(guid);
    DocsPanel->LoadDocuments(guid);
    ExpensesPanel->LoadExpenses(guid);
    DatedNotes->LoadNotes(guid);
    Commands->RecordLoaded(guid);
}

// True only for a stored property that is fully loaded and has no open edit in the list, the
// tables or the notes.
bool THouseDetailsForm::savedPropertyIdle() const
{
    return m_memTblHouses->Active() && m_memTblHouses->RecNo() > 0 && m_memTblHouses->State() == dsBrowse &&
           !IsEditing() && m_tblHouses->Active() && m_tblHouses->RecNo() > 0 && !currentGUID().isEmpty();
}

// The action's state is tested because the method can also be called without the button; a refusal
// to leave the record stops it too.
void THouseDetailsForm::aImagesExecute()
{
    if (!aImages->isEnabled() || !leaveForSubWindow())
        return;
    const QString guid = currentGUID();
    auto* form = new TCaptureForm(this, this, guid,
                                  m_tblHouses->FieldByName(QStringLiteral("AddressStringLower")).AsString(), m_dm);
    showSubWindow(form, QStringLiteral("Images"));
}

void THouseDetailsForm::aEPCExecute()
{
    if (!aEPC->isEnabled() || !canOpenSubRecord())
        return;
    const QString guid = currentGUID();
    auto* form = new THouseEPCForm(this, this, guid,
                                   m_memTblHouses->FieldByName(QStringLiteral("ClientGUID")).AsString(), UseArchive,
                                   m_dm);
    showSubWindow(form, QStringLiteral("EPC"));
}

// Works out the state of every command again; called after each load, edit, save and cancel. The
// list row's state is enough to judge an edit by, because edits in either table are passed on to
// it.
void THouseDetailsForm::updateActions()
{
    const bool listOpen = m_memTblHouses->Active();
    const bool editing = listOpen && (m_memTblHouses->State() == dsEdit || m_memTblHouses->State() == dsInsert);
    // Adding needs the client window, so until that is registered the action stays off and shows
    // the waiting hint.
    EnableAction(aTBAdd, !UseArchive && listOpen && !editing && ModuleRegistry::instance().has<TClientRequest>(),
                 ModuleRegistry::instance().has<TClientRequest>() ? QString() : WaitsForItsWindow());
    aTBSave->setEnabled(editing);
    aTBCancel->setEnabled(editing);
    aTBDelete->setEnabled(!UseArchive && listOpen && m_memTblHouses->RecNo() > 0);
    aTBFilter->setEnabled(listOpen && m_memTblHouses->RecNo() > 0 && !editing);
    updateListActions();
    const bool rows = propertyListed();
    const QString waits = QStringLiteral("Waits for a property to be chosen");
    EnableAction(aImages, rows, waits);
    EnableAction(aEPC, rows, waits);
    updateMapActions();
    updateSubRecordActions();
    EnableAction(ImageStrip->aImages, rows, waits);
    DocsPanel->updateActions();
    ExpensesPanel->updateActions();
    VendorPage->updateActions();
    updateArchiveActions();
    DatedNotes->updateActions();
    Commands->updateActions();
}

// Watches the owner's size and double clicks on the alarm code. A resize is passed on afterwards,
// while the double click is used up here so the editor does not act on it as well.
bool THouseDetailsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && event->type() == QEvent::Resize)
        FormResize();
    if (watched == edAlarmCode && event->type() == QEvent::MouseButtonDblClick) {
        ShowMessageDlg(this, QStringLiteral("Alarm code is \"") + edAlarmCode->text() + QLatin1Char('"'),
                       mtInformation, {mbOK});
        return true;
    }
    return TRecordForm::eventFilter(watched, event);
}

// Measures the owner, or this form's own window if there is no owner, because the main window's
// height decides how much room the page has.
void THouseDetailsForm::FormResize()
{
    QWidget* main = m_owner ? m_owner.data() : window();
    layHousesGroupTelOnMainTab->setVisible(main->height() >= kContactDetailsMinHeight);
}

// The pending extra owner is posted for live and archived windows alike, but only a live property
// is remembered as the last one.
void THouseDetailsForm::FormClose()
{
    VendorPage->PostPendingAddVendor();
    if (UseArchive)
        return;
    if (IFrame* main = mainWindow(m_owner))
        main->setLastProperty(currentGUID());
}

// Registers how the property windows are made, so other parts of the program can ask for them by
// request type without knowing the forms. A request can be served only after this has run.
void RegisterPropertyWindows()
{
    RegisterPortfolioWindow();
    // The dialog's result is not looked at: the caller gets HouseList as the form left it. The
    // pick request below turns a cancel into an empty list instead.
    ModuleRegistry::instance().add<TPropertyLookupRequest>([](const TPropertyLookupRequest& r) {
        THouseLookupForm lookup(r.owner);
        lookup.Open(HouseLookupFor(r));
        if (!r.caption.isEmpty())
            lookup.setWindowTitle(r.caption);
        RunModal(lookup);
        return lookup.HouseList;
    });
    // Hands back the window without showing it. Setting the client after construction is early
    // enough, because FirstPositioning reads it only after the first show.
    ModuleRegistry::instance().add<TPropertyWindowRequest>([](const TPropertyWindowRequest& r) -> QWidget* {
        auto* form = new THouseDetailsForm(r.owner, r.houseGUID, r.archived);
        form->StartVendorClientGUID = r.clientGUIDToInsert;
        return form;
    });
    RegisterPortalListings();
    RegisterAdvertWindows();
    // Lets the user pick among live properties. Statuses 1 and 2 with branch "ABC" give three
    // conditions: Archived is false, SaleStatusInt is in (1, 2) and HouseRef begins with "ABC". An
    // empty status list or branch adds no condition.
    ModuleRegistry::instance().add<TPropertyPickRequest>([](const TPropertyPickRequest& r) -> QStringList {
        THouseLookupForm lookup(r.owner);
        THouseLookupRequest request;
        auto& conditions = request.criteria.root().children;
        conditions.push_back(FilterNode::condition(QStringLiteral("Archived"), FilterOp::Equal, {false}));
        if (!r.statuses.isEmpty()) {
            QVariantList statuses;
            for (int s : r.statuses)
                statuses << s;
            conditions.push_back(FilterNode::condition(QStringLiteral("SaleStatusInt"), FilterOp::InList, statuses));
        }
        if (!r.branchMnem.isEmpty())
            conditions.push_back(FilterNode::condition(QStringLiteral("HouseRef"), FilterOp::BeginsWith, {r.branchMnem}));
        if (!r.caption.isEmpty())
            lookup.setWindowTitle(r.caption);
        lookup.Open(request);
        // A cancelled dialog and one that leaves no list both give the caller an empty list.
        if (RunModal(lookup) != QDialog::Accepted || !lookup.HouseList)
            return {};
        return *lookup.HouseList;
    });
    // Gives null when there is no data module or no property to place on the map, so callers must
    // be ready for no window.
    ModuleRegistry::instance().add<TPropertyMapRequest>([](const TPropertyMapRequest& r) -> QWidget* {
        if (!HWDataModule || r.houseGUIDs.isEmpty())
            return nullptr;
        return new TGoogleMapsForm(r.owner, r.callerForm, r.houseGUIDs, r.applicantGUID, *HWDataModule);
    });
}

} // namespace hlm
