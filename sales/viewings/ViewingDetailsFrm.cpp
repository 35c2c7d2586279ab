/*
 * Shows a list of viewings chosen by a hand-over, with editors for the current row, and saves,
 * books, deletes and sends viewings to the diary. Moving in the grid fires AfterScroll, and
 * showCurrent copies the row from current() into the editors; Save goes the other way through
 * write(), which Book uses for new viewings too. Three fields tie this together: m_showing is set
 * while code fills the editors, m_editing while the user has unsaved changes, and m_lastGUID names
 * the row the editors hold. Clearing m_lastGUID makes the next showCurrent fill them again.
 * RegisterViewingWindows connects the requests of other modules to these windows.
 */
#include "sales/viewings/ViewingDetailsFrm.h"

#include "platform/db/Dataset.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/GridView.h"
#include "shell/common/ImageLists.h"
#include "shell/common/PickLists.h"
#include "sales/viewings/ViewingListRules.h"
#include "platform/widgets/HWMisc.h"
#include "applicants/api/ApplicantLookup.h"
#include "letters/api/LetterWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "property/api/PropertyWindows.h"
#include "sales/api/SalesWindows.h"
#include "sales/viewings/HLMDummyFrm.h"
#include "sales/viewings/AVErrorsFrm.h"
#include "sales/viewings/ViewingBookFrm.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ClientNames.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "shell/main/DiaryAppointments.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm::viewings {

namespace {

// Columns are named "ViewingsGrid" plus the field. The double click handler looks for
// ViewingsGridAddressStringLower and ViewingsGridNameAndAddressString, so a changed prefix or
// field name has to be changed there as well.
TGridColumn column(const QString& field, const QString& caption, int width)
{
    TGridColumn c = TGridColumn::Field(QStringLiteral("ViewingsGrid") + field, field, caption);
    c.Width = width;
    c.ReadOnly = true;
    return c;
}

} // namespace

TViewingDetailsForm::TViewingDetailsForm(QWidget* owner, THWDataModule& dm, const ViewingsHandOver& handOver)
    : QWidget(owner), m_dm(dm), m_handOver(handOver)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ViewingDetailsForm"));
    // The caption is kept without its count, because Reload adds the count afresh each time.
    // "Viewings" becomes "Viewings (12)" and later "Viewings (13)"; built from the window title it
    // would grow to "Viewings (12) (13)".
    m_origCaption = handOver.caption.isEmpty() ? QStringLiteral("Viewings") : handOver.caption;
    setWindowTitle(m_origCaption);
    qViewings = std::make_unique<TQuery>(dm.dbHollowmere());
    // The widgets and the AfterScroll hook have to exist before the first Reload, which ends by
    // writing to every editor.
    buildLayout();
    Reload();
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& c) {
        // A viewing written anywhere (here, the diary, another user's window
        // through the exchange) may join, leave or change this list.
        if (c.touches(QStringLiteral("Viewings")) || c.touches(QStringLiteral("AutomatedViewings")))
            Reload();
    });
}

TViewingDetailsForm::~TViewingDetailsForm() = default;

void TViewingDetailsForm::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    aAdd = new QAction(QStringLiteral("Add"), this);
    connect(aAdd, &QAction::triggered, this, [this] { Add(); });
    aSave = new QAction(QStringLiteral("Save"), this);
    aCancel = new QAction(QStringLiteral("Cancel"), this);
    aDelete = new QAction(QStringLiteral("Delete"), this);
    aOffer = new QAction(QStringLiteral("New Offer"), this);
    connect(aSave, &QAction::triggered, this, [this] { Save(); });
    // The two captions stand for Yes and No in that order, so mrYes means "Discard". CancelEdit
    // itself does not ask.
    connect(aCancel, &QAction::triggered, this, [this] {
        if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation,
                           {mbYes, mbNo}, 0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")})
            == mrYes)
            CancelEdit();
    });
    connect(aDelete, &QAction::triggered, this, [this] { Delete(); });
    aForceDiary = new QAction(QStringLiteral("Force Update"), this);
    connect(aOffer, &QAction::triggered, this, [this] { NewOffer(); });
    connect(aForceDiary, &QAction::triggered, this, [this] { ForceDiary(); });
    // The Add and New Offer buttons depend on windows of other modules. Those may register after
    // this window opens, so the buttons are looked at again whenever the registry changes.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, [this] { updateActions(); });
    for (QAction* a : {aAdd, aSave, aCancel, aDelete, aOffer, aForceDiary})
        bar->addWidget(NewTextButton(a, this));
    bar->addStretch();
    layout->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, this);
    Grid = new TGrid(split);
    Grid->setObjectName(QStringLiteral("ViewingsGrid"));
    Grid->SetReadOnly(true);
    Grid->SetSwallowInsertDelete(true);
    TGridColumn date = column(QStringLiteral("Date"), QStringLiteral("Date"), 110);
    // The day name follows the user's locale while the date keeps a fixed order of day, month and
    // year. A missing date gives an empty cell.
    date.OnGetText = [](const QVariant& v) {
        const QDate d = v.toDate();
        return d.isValid() ? QLocale().toString(d, QStringLiteral("ddd ")) + d.toString(QStringLiteral("dd/MM/yyyy"))
                           : QString();
    };
    date.GroupInterval = TGroupInterval::Month;
    TGridColumn time = column(QStringLiteral("Time"), QStringLiteral("Time"), 60);
    time.OnGetText = [](const QVariant& v) { return v.toTime().toString(QStringLiteral("hh:mm")); };
    TGridColumn status = column(QStringLiteral("ViewingStatus"), QStringLiteral("Status"), 90);
    status.OnGetText = [](const QVariant& v) { return ViewingStatusCaption(v.toInt()); };
    TGridColumn applicant = column(QStringLiteral("NameAndAddressString"), QStringLiteral("Applicant"), 220);
    // A window opened for one applicant has the same name on each row, so the hand-over can switch
    // the column off; the property column works the same way.
    applicant.Visible = m_handOver.showApplicant;
    TGridColumn property = column(QStringLiteral("AddressStringLower"), QStringLiteral("Property"), 220);
    property.Visible = m_handOver.showProperty;
    TGridColumn strip;
    strip.Name = QStringLiteral("ViewingsGridColourBar");
    strip.Kind = TGridColumnKind::ColourStrip;
    strip.Width = 8;
    strip.Sortable = false;
    strip.Choosable = false;
    TGridColumn madeBy = column(QStringLiteral("AppMadeBy"), QStringLiteral("Made By"), 60);
    madeBy.Values = GridValueList(m_dm.PickList(QStringLiteral("NegInitsCombo")));
    madeBy.Visible = m_dm.AdminSettings.ShowNegInViewings;
    TGridColumn appStatus = column(QStringLiteral("OwnStatusInt"), QStringLiteral("App Status"), 90);
    appStatus.OnGetText = [this](const QVariant& v) {
        return AppStatusText(m_dm.PickList(QStringLiteral("OwnStatusCombo")), v);
    };
    appStatus.Visible = m_handOver.showApplicant;
    TGridColumn branch = column(QStringLiteral("ManagingMnem"), QStringLiteral("Branch"), 90);
    branch.Values = GridValueList(m_dm.PickList(QStringLiteral("BranchMnemCombo")));
    // The branch is shown only beside the property, and only with two or more branches; with a
    // BranchCount of 1 the column would say the same throughout.
    branch.Visible = m_handOver.showProperty && m_dm.Branch.BranchCount > 1;
    TGridColumn accompBy = column(QStringLiteral("ResourceID"), QStringLiteral("Accomp By"), 80);
    accompBy.Values = GridValueList(m_dm.PickList(QStringLiteral("AccompaneeCombo")));
    TGridColumn neg = column(QStringLiteral("NegotiatorGUID"), QStringLiteral("Neg"), 45);
    neg.Values = GridValueList(m_dm.PickList(QStringLiteral("NegInitsCombo")));
    Grid->SetColumns({strip, date, time, madeBy, applicant, appStatus, branch, neg, property,
                      column(QStringLiteral("WhereToMeet"), QStringLiteral("Meet"), 90),
                      column(QStringLiteral("Accompanied"), QStringLiteral("Accomp"), 55), accompBy, status,
                      column(QStringLiteral("AppointMade"), QStringLiteral("V Conf"), 55),
                      column(QStringLiteral("AppointConfirmed"), QStringLiteral("A Conf"), 55),
                      column(QStringLiteral("VendorInformed"), QStringLiteral("V Inf"), 55),
                      column(QStringLiteral("Cancelled"), QStringLiteral("Canc"), 55)});
    // These two columns are hidden but in use: the review filter in Reload tests SaleTypeInt, and
    // the cell style below reads HasError.
    TGridColumn saleType = column(QStringLiteral("SaleTypeInt"), QStringLiteral("Sale/Rent"), 60);
    saleType.Visible = false;
    TGridColumn hasError = column(QStringLiteral("HasError"), QStringLiteral("Has Error"), 60);
    hasError.Visible = false;
    QList<TGridColumn> columns = Grid->Columns();
    columns << saleType << hasError;
    Grid->SetColumns(columns);
    Grid->OnStripColour = [](const TGridRow& row) {
        return ViewingStatusColour(row.Value(QStringLiteral("ViewingStatus")).toInt());
    };
    // An automatic e-mail of the viewing failed.
    Grid->OnCellStyle = [](const TGridRow& row, const TGridColumn&, TGridCellStyle& style) {
        // The column is ignored, so the text of the whole row turns red. A missing value counts as
        // 0 and leaves the row as it is.
        if (row.Value(QStringLiteral("HasError")).toInt() != 0)
            style.Text = QColor(Qt::red);
    };
    Grid->SetDataSet(qViewings.get());
    // Added before the splitter is, so this row sits between the button bar and the grid.
    layout->addLayout(buildMoreActions());
    connect(Grid->View(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const TGridModel* m = Grid->Model();
        if (index.column() == m->columnIndex(QStringLiteral("ViewingsGridAddressStringLower")))
            ViewRecord(true);
        else if (index.column() == m->columnIndex(QStringLiteral("ViewingsGridNameAndAddressString")))
            ViewRecord(false);
    });

    auto* lower = new QWidget(split);
    auto* lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* details = new QWidget(lower);
    lowerLayout->addWidget(details, 2);
    lowerLayout->addWidget(buildSide(lower), 3);
    auto* form = new QFormLayout(details);
    edDate = new QDateEdit(details);
    edDate->setCalendarPopup(true);
    edDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edTime = new QTimeEdit(details);
    edTime->setDisplayFormat(QStringLiteral("hh:mm"));
    cbMeet = new QComboBox(details);
    cbMeet->addItems(WhereToMeetItems());
    cbAccompBy = new QComboBox(details);
    // The users who accompany viewings, after an empty entry for nobody.
    const TPickList& accompanees = m_dm.PickList(QStringLiteral("AccompaneeCombo"));
    // The blank entry is added only when the list does not already begin with one, so index 0
    // means nobody in both cases. Three names without a blank give four entries. showCurrent
    // relies on this when it falls back to index 0.
    if (accompanees.Count() == 0 || !accompanees.Item(0).Value.toString().isEmpty())
        cbAccompBy->addItem(QString(), QString());
    // The GUIDs are stored in normalised form because showCurrent normalises the viewing's
    // ResourceID before it looks it up; two spellings of one GUID would not match. Save writes
    // back the form stored here.
    for (int i = 0; i < accompanees.Count(); ++i)
        cbAccompBy->addItem(accompanees.Item(i).Description, NormaliseGuid(accompanees.Item(i).Value.toString()));
    chkAccomp = new QCheckBox(QStringLiteral("Accomp"), details);
    chkVConf = new QCheckBox(QStringLiteral("V Conf"), details);
    chkAConf = new QCheckBox(QStringLiteral("A Conf"), details);
    chkVInf = new QCheckBox(QStringLiteral("V Inf"), details);
    chkCanc = new QCheckBox(QStringLiteral("Canc"), details);
    auto* ticks = new QHBoxLayout;
    for (QCheckBox* c : {chkAccomp, chkVConf, chkAConf, chkVInf, chkCanc}) {
        ticks->addWidget(c);
        // This also fires when code sets a tick; edited() ignores that while m_showing is set.
        connect(c, &QCheckBox::toggled, this, [this] { edited(); });
    }
    edComments = new QPlainTextEdit(details);
    form->addRow(QStringLiteral("Date"), edDate);
    form->addRow(QStringLiteral("Time"), edTime);
    form->addRow(QStringLiteral("Meet"), cbMeet);
    form->addRow(QStringLiteral("Accomp By"), cbAccompBy);
    form->addRow(ticks);
    form->addRow(QStringLiteral("Viewing Comments"), edComments);
    connect(edDate, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        edited();
        // The panel shows the new day and keeps the old one's entries.
        if (!m_showing) {
            // current() still holds the stored date, as the edit is not saved yet. For a viewing
            // stored on Monday and moved to Wednesday, Wednesday is loaded and Monday goes along
            // as the day before the change. A viewing without a stored date passes the new day
            // twice.
            const std::optional<TViewing> v = current();
            LoadDayAppointments(d, v && v->Date.isValid() ? v->Date : d);
        }
    });
    connect(edTime, &QTimeEdit::timeChanged, this, [this] { edited(); });
    connect(cbMeet, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(cbAccompBy, &QComboBox::currentIndexChanged, this, [this] { edited(); });
    connect(edComments, &QPlainTextEdit::textChanged, this, [this] { edited(); });
    layout->addWidget(split, 1);

    // Hooked up last, because showCurrent writes to all the editors created above.
    qViewings->AfterScroll = [this](TDataSet&) { showCurrent(); };
}


void TViewingDetailsForm::Reload()
{
    // Remembered before the query is reopened, since reopening can scroll and so overwrite
    // m_lastGUID.
    const QString keep = m_lastGUID;
    const SqlFragment q = ViewingsSelect(m_handOver);
    qViewings->Close();
    qViewings->SetSQL(q.text);
    qViewings->SetParams(q.params);
    qViewings->Open();
    // The review filter is applied on the first load only. After that the filter belongs to the
    // user, and later reloads must not put this one back.
    if (m_handOver.reviewFilter && !m_reviewFiltered) {
        m_reviewFiltered = true;
        // Both conditions must hold. With defSaleType 1, a viewing of status 1 and sale type 1 is
        // listed, while one of sale type 3 or of a status above 2 is not. Any other defSaleType
        // lists sale types 2 to 5.
        const QVariantList kinds = m_handOver.defSaleType == 1 ? QVariantList{1} : QVariantList{2, 3, 4, 5};
        Grid->SetFilter(FilterCriteria(FilterNode::group(
            FilterNode::And, {FilterNode::condition(QStringLiteral("ViewingStatus"), FilterOp::InList, {0, 1, 2}),
                              FilterNode::condition(QStringLiteral("SaleTypeInt"), FilterOp::InList, kinds)})));
    }
    // Done after the filter, so the search runs in the list as it will be shown. If the viewing
    // has left the list, the editors take whichever row is current.
    if (!keep.isEmpty())
        qViewings->Locate(QStringLiteral("GUID"), keep);
    // The row may be the same one with new values, so the GUID is forgotten to make showCurrent
    // fill the editors and not return early.
    m_lastGUID.clear();
    m_editing = false;
    showCurrent();
    m_count = qViewings->RecordCount();
    setWindowTitle(m_origCaption + QStringLiteral(" (%1)").arg(m_count));
}

// Takes a copy of the current row, or nothing when the query is closed or empty, which callers
// have to test for. It reflects what the query read, not what the user has typed; only Save
// combines the two.
std::optional<TViewing> TViewingDetailsForm::current() const
{
    if (!qViewings->Active() || qViewings->IsEmpty())
        return std::nullopt;
    const auto f = [this](const char* name) -> TField& { return qViewings->FieldByName(QLatin1String(name)); };
    TViewing v;
    v.GUID = f("GUID").AsString();
    v.RecRv = f("RecRv").AsLargeInt();
    v.HouseGUID = f("HouseGUID").AsString();
    v.ProspGUID = f("ProspGUID").AsString();
    v.Date = f("Date").AsDate();
    v.Time = f("Time").AsTime();
    v.Comments = f("Comments").AsString();
    v.Accompanied = f("Accompanied").AsBoolean();
    v.EnterinDiary = f("EnterinDiary").AsBoolean();
    v.DateEntered = f("DateEntered").AsDate();
    v.AppointMade = f("AppointMade").AsBoolean();
    v.AppointConfirmed = f("AppointConfirmed").AsBoolean();
    v.VendorInformed = f("VendorInformed").AsBoolean();
    v.WhereToMeet = f("WhereToMeet").AsString();
    v.ProspName = f("ProspName").AsString();
    v.ResourceID = f("ResourceID").AsString();
    v.Cancelled = f("Cancelled").AsBoolean();
    v.AppMadeBy = f("AppMadeBy").AsString();
    // A null counts as sent for both e-mails, so a row that records nothing is not taken for one
    // whose e-mail is still due. Only an explicit false reads as not sent.
    v.AutoEmailSent = f("AutoEmailSent").IsNull() || f("AutoEmailSent").AsBoolean();
    v.ConfEmailSent = f("ConfEmailSent").IsNull() || f("ConfEmailSent").AsBoolean();
    return v;
}

void TViewingDetailsForm::showCurrent()
{
    const std::optional<TViewing> v = current();
    const QString guid = v ? v->GUID : QString();
    // A scroll that ends on the same viewing must leave the editors alone, or text being typed
    // would be overwritten. An empty GUID is excepted, so that an empty list still clears them.
    if (guid == m_lastGUID && !guid.isEmpty()) {
        updateActions();
        return;
    }
    m_lastGUID = guid;
    // Each setter below can emit a change signal. Without the flag, edited() would mark the
    // viewing as changed just for being shown, and the date box would load the diary day.
    m_showing = true;
    // A viewing without a date or time shows the server's date and 12:00, as these editors cannot
    // be blank. Showing them changes nothing in the record; they are stored only if the user edits
    // and saves.
    edDate->setDate(v && v->Date.isValid() ? v->Date : m_dm.ServerDate());
    edTime->setTime(v && v->Time.isValid() ? v->Time : QTime(12, 0));
    // The search returns -1 for a place that is not in the list, and max turns that into 0, the
    // first entry. The next line treats an unknown person the same way, which there means nobody.
    cbMeet->setCurrentIndex(std::max(0, cbMeet->findText(v ? v->WhereToMeet : QString())));
    cbAccompBy->setCurrentIndex(std::max(0, cbAccompBy->findData(v ? NormaliseGuid(v->ResourceID) : QString())));
    chkAccomp->setChecked(v && v->Accompanied);
    chkVConf->setChecked(v && v->AppointMade);
    chkAConf->setChecked(v && v->AppointConfirmed);
    chkVInf->setChecked(v && v->VendorInformed);
    chkCanc->setChecked(v && v->Cancelled);
    edComments->setPlainText(v ? v->Comments : QString());
    m_showing = false;
    m_editing = false;
    showParties();
    updateActions();
}

void TViewingDetailsForm::edited()
{
    // Changes made by showCurrent, and changes while there is no viewing to save them to, do not
    // count as edits.
    if (m_showing || !current())
        return;
    m_editing = true;
    updateActions();
}

// Sets the state of the editors and buttons from the current row, m_editing and the modules
// present. It keeps no state of its own, so it can be called as often as needed, and has to be
// called after any of those change.
void TViewingDetailsForm::updateActions()
{
    const std::optional<TViewing> v = current();
    const bool diary = GlobalDiaryAppointments() != nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{edDate, edTime, cbMeet, cbAccompBy, chkAccomp, chkVConf, chkAConf,
                                                      chkVInf, chkCanc, edComments})
        w->setEnabled(v.has_value());
    // The vendor can be told of the applicant's feedback once the viewing took
    // place (or it was cancelled, or was already marked so).
    chkVInf->setEnabled(v && (QDateTime(edDate->date(), edTime->time()) < m_dm.ServerNow() || chkCanc->isChecked()
                              || v->VendorInformed));
    // Adding asks for what the window is not opened for, then for the time in the diary.
    QStringList waits;
    if (!diary)
        waits << QStringLiteral("the diary");
    // Only the party the window was not opened for is asked for, so a property's window does not
    // wait for the property look-up. The same test decides in Add which look-ups are opened.
    if (m_handOver.showProperty && !Registered<TPropertyPickRequest>())
        waits << QStringLiteral("the property look-up");
    if (m_handOver.showApplicant && !Registered<TApplicantLookupRequest>())
        waits << QStringLiteral("the applicant look-up");
    aAdd->setEnabled(!m_editing && waits.isEmpty());
    // Names everything that is lacking, for example "Waits for the diary and the property
    // look-up".
    aAdd->setToolTip(waits.isEmpty() ? QString() : QStringLiteral("Waits for ") + waits.join(QStringLiteral(" and ")));
    aSave->setEnabled(m_editing);
    aCancel->setEnabled(m_editing);
    aDelete->setEnabled(v && !m_editing);
    // An offer needs all three confirmations as stored; ticks not yet saved do not count, and the
    // button stays off while editing anyway.
    const bool completed = v && v->AppointMade && v->AppointConfirmed && v->VendorInformed;
    const bool offers = ModuleRegistry::instance().has<TOffersRequest>();
    aOffer->setEnabled(completed && !m_editing && offers);
    aOffer->setToolTip(offers ? QString() : QStringLiteral("Waits for the offers window"));
    // A viewing that is not accompanied, or is cancelled, has no place in the diary, so the button
    // removes its entry. ForceDiary words its message by the same condition, and the two have to
    // stay alike.
    const bool remove = v && (!v->Accompanied || v->Cancelled);
    aForceDiary->setText(remove ? QStringLiteral("Force Delete") : QStringLiteral("Force Update"));
    // Removal needs only a viewing, a diary and no unsaved edits. An update also needs what the
    // entry is made from: date, time, the accompanying person, both confirmations, the house and
    // the applicant.
    aForceDiary->setEnabled(
        v && !m_editing && diary
        && (remove
            || (v->Date.isValid() && v->Time.isValid() && !v->ResourceID.isEmpty() && v->BothConfirmed()
                && !v->HouseGUID.isEmpty() && !v->ProspGUID.isEmpty())));
    aForceDiary->setToolTip(diary ? QString() : QStringLiteral("Waits for the diary"));
    updateMoreActions();
}

bool TViewingDetailsForm::Save()
{
    // Nothing to save counts as success, so a caller that goes on only after a save is not held
    // up.
    if (!m_editing)
        return true;
    const std::optional<TViewing> old = current();
    if (!old)
        return false;
    // Starts from the stored viewing, so values without an editor here, such as the GUID and the
    // e-mail flags, pass through unchanged.
    TViewing v = *old;
    v.Date = edDate->date();
    v.Time = edTime->time();
    v.WhereToMeet = cbMeet->currentText();
    v.ResourceID = cbAccompBy->currentData().toString();
    v.Accompanied = chkAccomp->isChecked();
    v.AppointMade = chkVConf->isChecked();
    v.AppointConfirmed = chkAConf->isChecked();
    v.VendorInformed = chkVInf->isChecked();
    v.Cancelled = chkCanc->isChecked();
    v.Comments = edComments->toPlainText();
    return write(v, old);
}

// Stores a new viewing when old is empty and a changed one otherwise, then brings diary, letter
// and list into line. It returns true once the viewing is committed, even if the diary then fails,
// and false when the user backs out, the date or time is missing, or someone else changed or
// deleted the record.
bool TViewingDetailsForm::write(TViewing& v, const std::optional<TViewing>& old)
{
    const QString missing = MissingDateTimeError(v);
    if (!missing.isEmpty()) {
        ShowMessageDlg(this, missing, mtError, {mbOK});
        return false;
    }
    // The clash is looked for only when ClashCheckDue says so, and before the unit is opened, so
    // no transaction waits on the user's answer. A clash is a warning: the user may save in spite
    // of it.
    if (ClashCheckDue(v, old, m_dm.AdminSettings.CheckOverlappingViewings, m_dm.ServerNow())) {
        const QString clash = ClashWarning(m_dm.dbHollowmere(), v);
        if (!clash.isEmpty()
            && ShowMessageDlg(this, clash, mtWarning, {mbYes, mbNo}, 0,
                              {QStringLiteral("Save"), QStringLiteral("Don't Save")})
                   != mrYes)
            return false;
    }
    TViewingSaveOutcome out;
    try {
        // Other exceptions leave this function before the commit with m_editing still set, so the
        // user's changes stay in the editors.
        db::Unit unit(m_dm.dbHollowmere());
        out = SaveViewing(unit, m_dm, v, old);
        unit.commit();
    } catch (const ERecordChanged&) {
        // The argument tells a changed record (false) from a deleted one (true). Clearing the GUID
        // keeps Reload from going back to the old row, and the reload replaces the typed values
        // with those now stored.
        m_dm.TellConflict(false);
        m_lastGUID.clear();
        Reload();
        return false;
    } catch (const ERecordDeleted&) {
        m_dm.TellConflict(true);
        m_lastGUID.clear();
        Reload();
        return false;
    }
    // Cleared as soon as the viewing is stored, before the messages below, so nothing done
    // meanwhile takes the window for unsaved.
    m_editing = false;
    // The diary follows the saved viewing; its failure leaves the viewing saved.
    try {
        db::Unit unit(m_dm.dbHollowmere());
        SyncViewingDiary(unit, GlobalDiaryAppointments(), m_dm, v);
        unit.commit();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QStringLiteral("Error posting viewing to diary") + QStringLiteral(": ")
                                 + QString::fromUtf8(e.what()),
                       mtError, {mbOK});
    }
    const TConfirmation c = ConfirmationAfterSave(v, out.sendAutoLetter, m_dm.AdminSettings);
    // A notice is only shown. A letter is offered only if the letter window is registered, tested
    // before the question so that the user is not asked about something that cannot open. It is
    // addressed to the applicant's clients.
    if (c.step == TConfirmationStep::Notice)
        ShowMessageDlg(this, c.text, mtInformation, {mbOK});
    else if (c.step == TConfirmationStep::AskForLetter && Registered<TNewLetterRequest>() &&
             ShowMessageDlg(this, c.text, mtConfirmation, {mbYes, mbNo}) == mrYes)
        OpenDocument(this, TNewLetterRequest{.owner = this,
                                             .callingForm = TCallingForm::cfViewingDetailsForm,
                                             .recipients = GetPartyClientGUIDList(true, v.ProspGUID),
                                             .houseGUID = v.HouseGUID,
                                             .prospGUID = v.ProspGUID,
                                             .offerOrViewingGUID = v.GUID,
                                             .recipientsCaption = QStringLiteral("Applicant"),
                                             .letterGUID = m_dm.AdminSettings.AutoViewingEmailConfLetter});
    m_lastGUID.clear();
    Reload();
    // A new viewing is in the list only after the reload, so it is looked for here. Moving to it
    // fires AfterScroll, which fills the editors.
    if (!old)
        qViewings->Locate(QStringLiteral("GUID"), NormaliseGuid(v.GUID));
    return true;
}

// Collects the house and the applicant, then leaves the time and the saving to Book. For a window
// opened on a property, house comes from the hand-over and only the applicant is asked for; a
// window opened on neither asks for both. Leaving either look-up without a choice returns false
// with nothing written.
bool TViewingDetailsForm::Add()
{
    IDiaryAppointments* diary = GlobalDiaryAppointments();
    if (m_editing || !diary)
        return false;
    QString house = m_handOver.choice == TViewingsChoice::Property ? m_handOver.guid : QString();
    QString prosp = m_handOver.choice == TViewingsChoice::Applicant ? m_handOver.guid : QString();
    ModuleRegistry& registry = ModuleRegistry::instance();
    if (m_handOver.showProperty) {
        // A user who may not see other branches' properties picks from this branch's.
        const QStringList picked = registry.open(TPropertyPickRequest{
            .owner = this,
            .statuses = {1, 4, 7, 10},
            .branchMnem = m_dm.Session.CanViewOtherBranchesProps ? QString() : m_dm.Branch.ThisBranchRef,
            .caption = QStringLiteral("Enter Viewing - Select a Property")});
        if (picked.isEmpty())
            return false;
        // Only the first choice is booked, even if the look-up returns several.
        house = picked.first();
    }
    if (m_handOver.showApplicant) {
        const std::optional<QStringList> picked = registry.open(TApplicantLookupRequest{.owner = this});
        if (!picked || picked->isEmpty())
            return false;
        prosp = picked->first();
    }
    return Book(house, prosp);
}

bool TViewingDetailsForm::Book(const QString& house, const QString& prosp)
{
    IDiaryAppointments* diary = GlobalDiaryAppointments();
    // Tested again here because Book is also called without Add, from the timer in
    // RegisterViewingWindows.
    if (m_editing || !diary)
        return false;
    // The diary opens on the date in the editor unless that is past. With a viewing of last week
    // selected it opens on today, with one for next Friday on that Friday, and with an empty list
    // on today. Today is the server's date.
    const QDate day = qViewings->Active() && !qViewings->IsEmpty() && edDate->date() >= m_dm.ServerDate()
                          ? edDate->date()
                          : m_dm.ServerDate();
    THLMDummyForm selector(this, m_dm.dbHollowmere(), diary->DiaryUsers(), diary->EventImages(), day);
    // Accepting without having picked a time is treated like cancelling.
    if (RunModal(selector) != QDialog::Accepted || !selector.NewViewingDateTime.isValid())
        return false;
    TViewing v = NewViewing(m_dm, house, prosp);
    v.Date = selector.NewViewingDateTime.date();
    v.Time = selector.NewViewingDateTime.time();
    return write(v, std::nullopt);
}

void TViewingDetailsForm::CancelEdit()
{
    // This is what undoes the edit: with the GUID still set, showCurrent would take the row as
    // already shown and leave the typed values. They are replaced from the open query, without
    // reading the database again.
    m_lastGUID.clear();
    showCurrent();
}

void TViewingDetailsForm::Delete()
{
    const std::optional<TViewing> v = current();
    if (!v)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this viewing?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    db::Unit unit(m_dm.dbHollowmere());
    DeleteViewing(unit, m_dm, *v);
    unit.commit();
    // The viewing is gone, so Reload must not search for it.
    m_lastGUID.clear();
    Reload();
}

void TViewingDetailsForm::NewOffer()
{
    const std::optional<TViewing> v = current();
    if (!v)
        return;
    TOffersRequest r;
    r.houseGUID = v->HouseGUID;
    // The client and the sale type are not part of TViewing, so they are read from the query,
    // whose current row is the one v was copied from. Only sale type 1 counts as a sale.
    r.clientGUID = qViewings->FieldByName(QStringLiteral("VClientGUID")).AsString();
    r.isSale = qViewings->FieldByName(QStringLiteral("SaleTypeInt")).AsInteger() == 1;
    r.focusProspGUID = v->ProspGUID;
    r.addOffer = true;
    OpenDocument(this, r);
}

void TViewingDetailsForm::ForceDiary()
{
    const std::optional<TViewing> v = current();
    IDiaryAppointments* diary = GlobalDiaryAppointments();
    if (!v || !diary)
        return;
    const QString guid = NormaliseGuid(v->GUID);
    // Asked before the sync, which may add or remove the entry; afterwards it could no longer be
    // told which message applies.
    const bool had = diary->FindSchedulerEvent(m_dm.dbHollowmere(), guid, QStringLiteral("V")).has_value();
    try {
        db::Unit unit(m_dm.dbHollowmere());
        SyncViewingDiary(unit, diary, m_dm, *v);
        unit.commit();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QStringLiteral("Error posting viewing to diary") + QStringLiteral(": ")
                                 + QString::fromUtf8(e.what()),
                       mtError, {mbOK});
        // Leaves before the messages below, which would report a success.
        return;
    }
    QString text;
    // Four outcomes from two facts. A cancelled viewing that had an entry gives "Deleted diary
    // entry!", and without one says it was already gone. An accompanied viewing that is not
    // cancelled gives "updated" if there was an entry and "added" if not.
    if (!v->Accompanied || v->Cancelled)
        text = had ? QStringLiteral("Deleted diary entry!") : QStringLiteral("Diary entry had already been deleted!");
    else
        text = had ? QStringLiteral("Diary entry updated!") : QStringLiteral("Diary entry added!");
    ShowMessageDlg(this, text, mtInformation, {mbOK});
}

void TViewingDetailsForm::closeEvent(QCloseEvent* event)
{
    if (m_editing) {
        const int answer =
            AskSaveChanges(this, QStringLiteral("Do you wish to save changes made to the viewing?"), mtWarning);
        // The window stays open on Cancel, and also when the user chose to save but Save failed,
        // for instance because of a clash the user declined. Answering No closes it and drops the
        // changes.
        if (answer == mrCancel || (answer == mrYes && !Save())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

// Registers one maker for each kind of request. The makers run later, when a request is opened, so
// each tests HWDataModule at that time and returns no window without it. Those that need a GUID
// also refuse an empty one.
void RegisterViewingWindows()
{
    ModuleRegistry::instance().add<TPropertyViewingsRequest>([](const TPropertyViewingsRequest& r) -> QWidget* {
        if (!HWDataModule || r.houseGUID.isEmpty())
            return nullptr;
        ViewingsHandOver h;
        h.choice = TViewingsChoice::Property;
        h.guid = r.houseGUID;
        h.caption = r.caption;
        // Each row has the same property here, so its column is off; Add then takes the house from
        // the hand-over and asks only for the applicant.
        h.showProperty = false;
        h.singleProperty = true;
        return new TViewingDetailsForm(r.owner, *HWDataModule, h);
    });
    ModuleRegistry::instance().add<TViewingsReviewRequest>([](const TViewingsReviewRequest& r) -> QWidget* {
        if (!HWDataModule)
            return nullptr;
        // No single party is set, so Add takes neither one from the hand-over. The filter is
        // applied by the first Reload, which the constructor runs.
        ViewingsHandOver h;
        h.choice = TViewingsChoice::Open;
        h.order = TViewingsOrder::DateAscendingTimeDescending;
        h.reviewFilter = true;
        h.defSaleType = r.defSaleType;
        return new TViewingDetailsForm(r.owner, *HWDataModule, h);
    });
    ModuleRegistry::instance().add<TViewingRequest>([](const TViewingRequest& r) -> QWidget* {
        if (!HWDataModule || r.viewingGUID.isEmpty())
            return nullptr;
        ViewingsHandOver h;
        h.choice = TViewingsChoice::One;
        h.guid = r.viewingGUID;
        return new TViewingDetailsForm(r.owner, *HWDataModule, h);
    });
    // The matching windows' "Add Viewing": the applicant's viewings, and the
    // pair booked in the diary's day once the window shows.
    ModuleRegistry::instance().add<TApplicantViewingRequest>([](const TApplicantViewingRequest& r) -> QWidget* {
        if (!HWDataModule || r.prospGUID.isEmpty())
            return nullptr;
        ViewingsHandOver h;
        h.choice = TViewingsChoice::Applicant;
        h.guid = r.prospGUID;
        h.showApplicant = false;
        auto* w = new TViewingDetailsForm(r.owner, *HWDataModule, h);
        // Book opens a modal dialog, which would hold up this function before the window is handed
        // back. The zero timer puts it off until the event loop runs again. With w as its context,
        // the call is dropped if the window is destroyed first.
        if (!r.houseGUID.isEmpty())
            QTimer::singleShot(0, w, [w, house = r.houseGUID, prosp = r.prospGUID] { w->Book(house, prosp); });
        return w;
    });
    ModuleRegistry::instance().add<TViewingBookRequest>([](const TViewingBookRequest& r) -> QWidget* {
        return HWDataModule ? new TViewingBookForm(r.owner, *HWDataModule) : nullptr;
    });
    ModuleRegistry::instance().add<TViewingAutoEmailsRequest>([](const TViewingAutoEmailsRequest& r) -> QWidget* {
        return HWDataModule ? new TAVErrorsForm(r.owner, *HWDataModule) : nullptr;
    });
}

} // namespace hlm::viewings
