/*
 * Lists the viewings of a date range, shows details of the focused one below, and prints the grid
 * or a report of its rows. Reload is the centre: the date boxes, the basis combo and the change
 * hub all lead to it, and it rebuilds the select and reopens qViewings. It then calls
 * focusChanged, which refills the lower panes and ends in updateActions for the print buttons. The
 * grid, the double click and the list of GUIDs for the report all read qViewings, so they work on
 * the same rows.
 */
#include "sales/viewings/ViewingBookFrm.h"

#include "platform/db/SqlDataset.h"
#include "platform/report/GridReport.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/NoneFilters.h"
#include "platform/widgets/WaitCursor.h"
#include "sales/viewings/RepViewingBookFrm.h"
#include "shell/clients/ContactEntries.h"
#include "shell/common/ImageLists.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "shell/main/HLMGenericFrm.h"
#include "shell/main/RecordOpeners.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm::viewings {

namespace {

// The column name is "ViewingsGrid" plus the field, so Address becomes ViewingsGridAddress. The
// search column and the double click handler spell these names out, so the prefix and those texts
// have to change together.
TGridColumn col(const QString& field, const QString& caption, int width, const QString& hint = {})
{
    TGridColumn c = TGridColumn::Field(QStringLiteral("ViewingsGrid") + field, field, caption);
    c.Width = width;
    c.Hint = hint;
    c.ReadOnly = true;
    return c;
}

QString shortDate(const QVariant& v)
{
    // A null or unreadable value makes an invalid date, which shows as an empty cell.
    const QDate d = v.toDate();
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

TViewingBookForm::TViewingBookForm(QWidget* owner, THWDataModule& dm) : QWidget(owner), m_dm(dm)
{
    // Closing the window destroys it, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ViewingBookForm"));
    setWindowTitle(QStringLiteral("Viewing Book"));
    qViewings = std::make_unique<TQuery>(dm.dbHollowmere());
    // The book is read whole for its counts and groups: one result, planned as
    // the whole it is, rather than a cursor planned for its first rows.
    qViewings->SetWholeResult(true);
    qTelephones = std::make_unique<TQuery>(dm.dbHollowmere());
    buildLayout();
    // Setting either date box emits dateChanged. The flag keeps those signals from reading the
    // database twice, the first time with only the end date set; the single Reload below does the
    // work. The range starts 30 days back, so on the 31st of a month it runs from the 1st to the
    // 31st.
    m_setting = true;
    edEndDate->setDate(QDate::currentDate());
    edStartDate->setDate(QDate::currentDate().addDays(-30));
    m_setting = false;
    Reload();
    // Only changes to the Viewings table cause a reread. A change to something else the rows
    // display, such as a contact number, does not refresh this window by itself.
    TChangeHub::instance().subscribe(this, [this](const db::ChangeSet& c) {
        if (c.touches(QStringLiteral("Viewings")))
            Reload();
    });
}

// Defined here because the header only forward declares TQuery, and the unique_ptr members need
// the full type to delete their queries.
TViewingBookForm::~TViewingBookForm() = default;

void TViewingBookForm::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    edStartDate = new QDateEdit(this);
    edEndDate = new QDateEdit(this);
    for (QDateEdit* e : {edStartDate, edEndDate}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        connect(e, &QDateEdit::dateChanged, this, [this] {
            if (!m_setting)
                Reload();
        });
    }
    cbAppliedTo = new QComboBox(this);
    // Reload recognises the choice by position: index 1 means the viewing date and any other index
    // the date entered. A new entry has to go after these two or Reload must change with it.
    cbAppliedTo->addItems({QStringLiteral("Date Entered"), QStringLiteral("Viewing Date")});
    // Connected after addItems on purpose. Filling an empty combo selects its first entry and
    // emits this signal, and m_setting is still false here, so Reload would run before the grid
    // exists.
    connect(cbAppliedTo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_setting)
            Reload();
    });
    aPrintGrid = new QAction(QStringLiteral("Print Grid"), this);
    aPrintPreview = new QAction(QStringLiteral("Print Preview"), this);
    connect(aPrintGrid, &QAction::triggered, this, &TViewingBookForm::PrintGrid);
    connect(aPrintPreview, &QAction::triggered, this, &TViewingBookForm::PrintPreview);
    chkIncludeContacts = new QCheckBox(QStringLiteral("Include Contact Details"), this);
    // The buddy makes the letter marked with & a shortcut to the box, so the F of "&From" moves
    // the focus to the start date.
    const auto label = [this, bar](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        bar->addWidget(l);
        bar->addWidget(buddy);
    };
    label(QStringLiteral("&From"), edStartDate);
    label(QStringLiteral("&To"), edEndDate);
    label(QStringLiteral("&Applied to"), cbAppliedTo);
    bar->addSpacing(16);
    bar->addWidget(NewTextButton(aPrintGrid, this));
    bar->addWidget(NewTextButton(aPrintPreview, this));
    bar->addWidget(chkIncludeContacts);
    bar->addStretch();
    layout->addLayout(bar);
    auto* filterRow = new QHBoxLayout;
    layout->addLayout(filterRow);

    auto* split = new QSplitter(Qt::Vertical, this);
    ViewingsGrid = new TGrid(split);
    ViewingsGrid->setObjectName(QStringLiteral("ViewingsGrid"));
    ViewingsGrid->SetReadOnly(true);
    ViewingsGrid->SetSwallowInsertDelete(true);
    ViewingsGrid->SetKeyField(QStringLiteral("GUID"));

    TGridColumn marker = TGridColumn::Strip(QStringLiteral("ViewingsGridMarker"), 8);
    TGridColumn entered = col(QStringLiteral("DateEntered"), QStringLiteral("Entered"), 80);
    entered.OnGetText = shortDate;
    entered.GroupInterval = TGroupInterval::Month;
    TGridColumn madeBy = col(QStringLiteral("AppMadeBy"), QStringLiteral("Made By"), 70);
    madeBy.Values = GridValueList(m_dm.PickList(QStringLiteral("NegInitsCombo")));
    // The setting is read once, while the window is built; a later change shows in the next
    // Viewing Book opened.
    madeBy.Visible = m_dm.AdminSettings.ShowNegInViewings;
    TGridColumn date = col(QStringLiteral("Date"), QStringLiteral("Viewing"), 80);
    date.OnGetText = shortDate;
    date.GroupInterval = TGroupInterval::Month;
    TGridColumn time = col(QStringLiteral("Time"), QStringLiteral("Time"), 50);
    // An invalid time gives empty text, so a viewing without a time has a blank cell.
    time.OnGetText = [](const QVariant& v) { return v.toTime().toString(QStringLiteral("hh:mm")); };
    TGridColumn property = col(QStringLiteral("Address"), QStringLiteral("Property"), 220);
    property.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Viewings")};
    // Copies the footer, so it has to come after the footer is set; both then count viewings with
    // the same wording.
    property.GroupSummary = property.Footer;
    TGridColumn applicant = col(QStringLiteral("ProspName"), QStringLiteral("Applicant"), 150);
    TGridColumn status = col(QStringLiteral("AppStatus"), QStringLiteral("App Status"), 90);
    // The captions come from a function, which reads the pick list when it is called instead of
    // keeping a copy from now. The value 0 is put in front as "Unknown", ahead of the entries of
    // the pick list.
    status.Values = [this] {
        QList<TGridValueItem> items{{QStringLiteral("Unknown"), 0, {}}};
        const TPickList& own = m_dm.PickList(QStringLiteral("OwnStatusCombo"));
        for (int i = 0; i < own.Count(); ++i)
            items << TGridValueItem{own.Item(i).Description, own.Item(i).Value, {}};
        return items;
    };
    TGridColumn mortgage = col(QStringLiteral("MortgageRequired"), QStringLiteral("Mtg Reqd"), 55);
    TGridColumn branch = col(QStringLiteral("Branch"), QStringLiteral("Branch"), 90);
    branch.Values = GridValueList(m_dm.PickList(QStringLiteral("BranchMnemCombo")));
    TGridColumn neg = col(QStringLiteral("NegotiatorGUID"), QStringLiteral("Neg"), 45, QStringLiteral("Negotiator"));
    neg.Values = GridValueList(m_dm.PickList(QStringLiteral("NegInitsCombo")));
    ViewingsGrid->SetColumns(
        {marker, entered, madeBy, date, time, property, applicant, status, mortgage, branch, neg,
         col(QStringLiteral("AppointMade"), QStringLiteral("V Conf"), 50, QStringLiteral("Vendor Confirmed")),
         col(QStringLiteral("AppointConfirmed"), QStringLiteral("A Conf"), 50, QStringLiteral("Applicant Confirmed")),
         col(QStringLiteral("VendorInformed"), QStringLiteral("V Inf"), 50, QStringLiteral("Vendor Informed")),
         col(QStringLiteral("Cancelled"), QStringLiteral("Canc"), 50)});
    // Red: cancelled, or done with on both sides; green: still to see to.
    ViewingsGrid->OnStripColour = [](const TGridRow& row) {
        const QVariant canc = row.Value(QStringLiteral("Cancelled"));
        const QVariant done = row.Value(QStringLiteral("ViewingStatus"));
        // A row that lacks either value stays white, since nothing can be said of its state.
        if (!canc.isValid() || !done.isValid())
            return QColor(Qt::white);
        // The conditional applies to the whole "or". Not cancelled with status 0 gives green; not
        // cancelled with status 2, or cancelled with status 0, gives red.
        return canc.toBool() || done.toInt() != 0 ? QColor(0xFF, 0x77, 0x77) : QColor(0xA4, 0xFF, 0xA4);
    };
    filterRow->addWidget(NewNoneFilterButton(
        ViewingsGrid,
        {{QStringLiteral("Entered"), QStringLiteral("DateEntered")}, {QStringLiteral("Viewing"), QStringLiteral("Date")},
         {QStringLiteral("Property"), QStringLiteral("Address")}, {QStringLiteral("Applicant"), QStringLiteral("ProspName")},
         {QStringLiteral("Branch"), QStringLiteral("Branch")}, {QStringLiteral("Neg"), QStringLiteral("NegotiatorGUID")},
         {QStringLiteral("Canc"), QStringLiteral("Cancelled")}},
        this));
    filterRow->addStretch();
    ViewingsGrid->SetIncrementalSearch(true);
    ViewingsGrid->SetSearchColumn(QStringLiteral("ViewingsGridProspName"));
    ViewingsGrid->SetDataSet(qViewings.get());
    connect(ViewingsGrid, &TGrid::FocusedRowChanged, this, [this] { focusChanged(); });
    // A filter can leave no rows to print, or bring them back, without the focus telling of it, so
    // the print buttons are checked here too.
    connect(ViewingsGrid, &TGrid::FilterChanged, this, [this] { updateActions(); });
    connect(ViewingsGrid->View(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // The clicked position belongs to the view, which may be sorted, grouped or filtered;
        // sourceRow turns it into the row of the dataset that OpenRecordOf expects.
        const int row = ViewingsGrid->Model()->sourceRow(index);
        const TGridModel* m = ViewingsGrid->Model();
        if (index.column() == m->columnIndex(QStringLiteral("ViewingsGridProspName")))
            OpenRecordOf(row, false);
        else if (index.column() == m->columnIndex(QStringLiteral("ViewingsGridAddress")))
            OpenRecordOf(row, true);
    });

    auto* lower = new QWidget(split);
    auto* lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto* contacts = new QGroupBox(QStringLiteral("Contact Details"), lower);
    auto* contactsLayout = new QVBoxLayout(contacts);
    ContactsGrid = NewContactNumbersGrid(
        contacts, this, QStringLiteral("ContactsGrid"), true, 0, {},
        [this] {
            // Evaluated when the contacts grid asks, so it follows the focused viewing. With no
            // row there is no house to name and the text is empty.
            return qViewings->Active() && !qViewings->IsEmpty()
                       ? QStringLiteral("V") + qViewings->FieldByName(QStringLiteral("HouseGUID")).AsString()
                       : QString();
        });
    contactsLayout->addWidget(ContactsGrid);
    AddEnlargeButton(this, contacts);
    lowerLayout->addWidget(contacts, 3);
    // The editor is passed as a reference to a pointer, so each call fills in the member it is
    // given, edComments or edArrangements, for focusChanged to write to.
    const auto memo = [lower, lowerLayout](const QString& title, QPlainTextEdit*& edit) {
        auto* box = new QGroupBox(title, lower);
        auto* l = new QVBoxLayout(box);
        edit = new QPlainTextEdit(box);
        edit->setReadOnly(true);
        l->addWidget(edit);
        lowerLayout->addWidget(box, 2);
    };
    memo(QStringLiteral("Viewing Comments"), edComments);
    memo(QStringLiteral("Viewing Arrangements"), edArrangements);
    // The splitter takes its children in the order they were created, so 0 is the viewings grid
    // and 1 the lower panes: the grid gets three parts of spare height to their one.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
}

void TViewingBookForm::Reload()
{
    TWaitCursor busy;
    const SqlFragment q = ViewingBookSelect(edStartDate->date(), edEndDate->date(),
                                            cbAppliedTo->currentIndex() == 1 ? TBookDate::Viewing : TBookDate::Entered);
    // The grid is held between BeginUpdate and EndUpdate while its query is closed, changed and
    // reopened, so that it need not follow the states in between.
    ViewingsGrid->BeginUpdate();
    qViewings->Close();
    qViewings->SetSQL(q.text);
    qViewings->SetParams(q.params);
    // SQLite has no column types of its own for flags, dates and times, so the query is told of
    // them before it opens.
    for (const char* b : {"AppointMade", "AppointConfirmed", "VendorInformed", "Cancelled", "MortgageRequired",
                          "Accompanied", "MtgAdv"})
        qViewings->SetFieldType(QLatin1String(b), ftBoolean);
    qViewings->SetFieldType(QStringLiteral("Date"), ftDate);
    qViewings->SetFieldType(QStringLiteral("DateEntered"), ftDate);
    qViewings->SetFieldType(QStringLiteral("Time"), ftTime);
    qViewings->Open();
    ViewingsGrid->EndUpdate();
    // Called outright, because the panes must be refilled even when the grid reports no move of
    // the focus, for example when the new range is empty.
    focusChanged();
}

QStringList TViewingBookForm::ShownViewingGUIDs() const
{
    QStringList out;
    if (!qViewings->Active())
        return out;
    // All rows have to be in before they are counted, or the list could stop at those read so far.
    qViewings->FetchAll();
    const int field = qViewings->FieldIndex(QStringLiteral("GUID"));
    const int n = qViewings->RecordCount();
    out.reserve(n);
    // Rows are read by position, with no First or Next, so the current record and the panes that
    // show it are left where they are.
    for (int row = 0; row < n; ++row)
        out << qViewings->VariantAt(row, field).toString();
    return out;
}

void TViewingBookForm::focusChanged()
{
    const bool row = qViewings->Active() && !qViewings->IsEmpty();
    // Called only when row is true. Each use below sits behind that test, so no field is asked for
    // on a closed or empty query.
    const auto s = [this](const char* n) { return qViewings->FieldByName(QLatin1String(n)).AsString(); };
    edComments->setPlainText(row ? s("Comments") : QString());
    edArrangements->setPlainText(row ? s("ViewingArrangements") : QString());
    // The grid is detached before qTelephones is reopened for other parties. It is attached again
    // only if OpenPartyNumbers reports success; otherwise it stays empty and does not show the
    // previous viewing's numbers.
    ContactsGrid->SetDataSet(nullptr);
    if (OpenPartyNumbers(*qTelephones, row ? s("VClientGUID") : QString(), row ? s("PClientGUID") : QString()))
        ContactsGrid->SetDataSet(qTelephones.get());
    updateActions();
}

void TViewingBookForm::updateActions()
{
    const bool rows = qViewings->Active() && !qViewings->IsEmpty();
    aPrintGrid->setEnabled(rows);
    aPrintPreview->setEnabled(rows);
}

void TViewingBookForm::PrintGrid()
{
    report::TGridPrintStyle style;
    style.landscape = true;
    style.documentName = QStringLiteral("Report Generator");
    report::PrintGrid(*ViewingsGrid, QStringLiteral("Viewing Book"), style, report::TDeviceType::Screen, {}, this);
}

void TViewingBookForm::PrintPreview()
{
    // The rows are collected before the report is made, so an empty grid costs only a beep, and
    // the report receives them in the grid's order.
    const QStringList guids = ShownViewingGUIDs();
    if (guids.isEmpty()) {
        QApplication::beep();
        return;
    }
    TWaitCursor busy;
    TRepViewingBookForm rep(this, chkIncludeContacts->isChecked());
    rep.GenerateReport(guids);
}

void TViewingBookForm::OpenRecordOf(int sourceRow, bool property)
{
    // A negative row stands for no viewing, so there is nothing to open.
    if (sourceRow < 0)
        return;
    // The row is given by number and need not be the focused one, so the GUID is read by position
    // and not from the current record.
    const int field = qViewings->FieldIndex(property ? QStringLiteral("HouseGUID") : QStringLiteral("ProspGUID"));
    OpenHouseOrApplicant(this, property, qViewings->VariantAt(sourceRow, field).toString());
}

} // namespace hlm::viewings
