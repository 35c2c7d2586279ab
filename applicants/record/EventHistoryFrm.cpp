/*
 * Shows an event history in its own window, where it can be filtered, printed and used to reach an
 * event's applicant. The constructor builds the filter boxes and the grid, loads the memory table
 * once, attaches it to the grid and then derives the filter choices from the loaded rows. After
 * that, a change in a box only sets a new filter on the grid; the database is not read for the
 * history again. Grid and table are tied together for the window's life and are separated in the
 * destructor.
 */
#include "applicants/record/EventHistoryFrm.h"

#include "applicants/api/ApplicantWindows.h"
#include "platform/db/FilterCriteria.h"
#include "platform/db/MemTable.h"
#include "platform/db/Sql.h"
#include "platform/report/GridReport.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/RibbonIcons.h"
#include "shell/data/DataModule.h"
#include "shell/main/Frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSet>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm {

namespace {

// These two stand at index 0 and 1 of each filter box, so real values start at index 2;
// applyColumnFilters relies on that order.
const QString All = QStringLiteral("(All)");
const QString None = QStringLiteral("(None)");

TGridColumn column(const QString& field, const QString& caption, int width)
{
    TGridColumn c = TGridColumn::Field(field, field, caption);
    c.Width = width;
    return c;
}

} // namespace

// The order matters at the end: the table gets its fields and rows before the grid takes it as
// data set, and the filter choices are read from those rows.
TEventHistoryForm::TEventHistoryForm(QWidget* owner, TEventHistoryKind kind, const QString& guid,
                                     const QString& headerLine)
    : QWidget(owner, Qt::Window), m_kind(kind), m_guid(guid), m_headerLine(headerLine),
      m_events(std::make_unique<TMemTable>())
{
    setObjectName(QStringLiteral("EventHistoryForm"));
    // The window deletes itself when closed, so it must be created with new, and a caller's
    // pointer to it is no longer valid after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Event History"));

    auto* bar = new QToolBar(QStringLiteral("Events"), this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    aPrint = bar->addAction(BuiltInIcon(QStringLiteral("document-print")), QStringLiteral("Print"));
    aPrint->setObjectName(QStringLiteral("aPrint"));
    aPrint->setShortcut(QKeySequence::Print);
    connect(aPrint, &QAction::triggered, this, [this] { Print(report::TDeviceType::Printer); });

    // Filters by the columns a history is read by; "(None)" empties the list.
    auto* filters = new QHBoxLayout;
    auto addFilter = [this, filters](const QString& label, const QString& name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setMinimumContentsLength(14);
        auto* l = new QLabel(label, this);
        l->setBuddy(box);
        filters->addWidget(l);
        filters->addWidget(box);
        // This signal also fires while the program fills the box, not only on the user's choice;
        // m_filling keeps those calls out.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { applyColumnFilters(); });
        return box;
    };
    cbMonth = addFilter(QStringLiteral("&Month"), QStringLiteral("cbMonth"));
    cbInitials = addFilter(QStringLiteral("&Initials"), QStringLiteral("cbInitials"));
    cbType = addFilter(QStringLiteral("T&ype"), QStringLiteral("cbType"));
    filters->addStretch();

    m_grid = new TGrid(this);
    m_grid->setObjectName(QStringLiteral("gEvents"));
    TGridColumn date = column(QStringLiteral("Date"), QStringLiteral("Date"), 110); // room for the group indent
    // Dates are grouped by month, so 3 May and 28 May of one year stand under the same caption.
    date.GroupInterval = TGroupInterval::Month;
    // An empty date converts to an invalid QDate, whose text is empty, so the cell stays blank.
    // The time column works the same way.
    date.OnGetText = [](const QVariant& v) { return v.toDate().toString(QStringLiteral("dd/MM/yyyy")); };
    TGridColumn time = column(QStringLiteral("Time"), QStringLiteral("Time"), 50);
    time.OnGetText = [](const QVariant& v) { return v.toTime().toString(QStringLiteral("hh:mm")); };
    TGridColumn type = column(QStringLiteral("EventType"), QStringLiteral("Event"), 50);
    type.Visible = false;
    TGridColumn comment = column(QStringLiteral("Combined"), QStringLiteral("Comment"), 520);
    comment.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral("0, Events")};
    // The count in the footer is repeated for each month group.
    comment.GroupSummary = comment.Footer;
    comment.WrapText = true; // long comments are shown whole
    // The key identifies a row for the grid but is of no use to the reader, so it is hidden and
    // cannot be chosen for display.
    TGridColumn key = column(QStringLiteral("GUID"), QString(), 80);
    key.Visible = false;
    key.Choosable = false;
    // The month groups' captions stand in the first column: the date.
    m_grid->SetColumns({date, time, column(QStringLiteral("Initials"), QStringLiteral("Initials"), 60),
                        column(QStringLiteral("EString"), QStringLiteral("Type"), 90), type, comment, key});
    m_grid->SetKeyField(QStringLiteral("GUID"));
    m_grid->SetReadOnly(true);
    m_grid->SetSwallowInsertDelete(true);
    m_grid->SetIncrementalSearch(true);
    m_grid->SetSearchFollowsFocus(true);
    m_grid->SetSearchColumn(QStringLiteral("Combined"));
    m_grid->SetFooterVisible(true);
    connect(m_grid->View(), &QAbstractItemView::doubleClicked, this, [this] { OpenEventApplicant(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    resize(900, 560);

    LoadEventHistory(HWDataModule->dbHollowmere(), kind, guid, *m_events);
    m_grid->SetDataSet(m_events.get());
    fillFilterChoices();
}

TEventHistoryForm::~TEventHistoryForm()
{
    // The table is a member and is destroyed before the QWidget base deletes its child widgets.
    // Without this the grid would still point to a table that is gone.
    m_grid->SetDataSet(nullptr);
}

// Offers only values that occur in the loaded rows, so it has to run after LoadEventHistory.
void TEventHistoryForm::fillFilterChoices()
{
    // Clearing and filling the boxes changes their current index; the flag stops each change from
    // setting a filter out of half-filled boxes.
    m_filling = true;
    QList<QDate> months;
    QStringList initials;
    QStringList types;
    TMemTable& t = *m_events;
    // Reads by row number, so the table's current row is not needed for the walk.
    for (int row = 0; row < t.RecordCount(); ++row) {
        const QDate d = t.ValueAt(row, t.FieldByName(QStringLiteral("Date")).Index()).toDate();
        // Each date is reduced to the first of its month, so 3 and 28 May 2021 give one entry, 1
        // May 2021. Events without a date add no month.
        const QDate month = d.isValid() ? QDate(d.year(), d.month(), 1) : QDate();
        if (month.isValid() && !months.contains(month))
            months << month;
        const QString i = t.ValueAt(row, t.FieldByName(QStringLiteral("Initials")).Index()).toString();
        if (!initials.contains(i))
            initials << i;
        const QString s = t.ValueAt(row, t.FieldByName(QStringLiteral("EString")).Index()).toString();
        if (!types.contains(s))
            types << s;
    }
    std::sort(months.begin(), months.end());
    initials.sort(Qt::CaseInsensitive);
    types.sort(Qt::CaseInsensitive);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    for (QComboBox* box : {cbMonth, cbInitials, cbType}) {
        box->clear();
        box->addItem(All);
        box->addItem(None);
    }
    // The text is for the user and the date is kept as the item's data, from which the filter
    // works out its range.
    for (const QDate& m : months)
        cbMonth->addItem(uk.toString(m, QStringLiteral("MMMM yyyy")), m);
    // Empty initials are a choice of their own. Their data stays the empty string, by which the
    // filter recognises them behind the shown "(Blanks)".
    for (const QString& i : initials)
        cbInitials->addItem(i.isEmpty() ? QStringLiteral("(Blanks)") : i, i);
    for (const QString& s : types)
        cbType->addItem(s, s);
    m_filling = false;
}

void TEventHistoryForm::applyColumnFilters()
{
    if (m_filling)
        return;
    // Built anew from all three boxes at each change, so nothing is left of an earlier choice;
    // with every box on "(All)" it holds no condition.
    FilterCriteria criteria;
    auto& where = criteria.root().children;
    // "(None)" in any column: one condition no row meets.
    if (cbMonth->currentText() == None) {
        where.push_back(FilterNode::condition(QStringLiteral("Date"), FilterOp::Equal, {QDate(1899, 12, 30)}));
    } else if (cbType->currentText() == None) {
        where.push_back(FilterNode::condition(QStringLiteral("EString"), FilterOp::Equal, {QString()}));
    } else if (cbInitials->currentText() == None) {
        where.push_back(FilterNode::condition(QStringLiteral("Initials"), FilterOp::Equal, {QStringLiteral("xxxxxxxxxxx")}));
    } else {
        // Index 0 is "(All)" and adds no condition; "(None)" at index 1 was dealt with above.
        if (cbMonth->currentIndex() > 1) {
            // The range runs to the day before the next month starts, which copes with months of
            // any length: 1 February 2024 gives 1 to 29 February.
            const QDate first = cbMonth->currentData().toDate();
            where.push_back(FilterNode::condition(QStringLiteral("Date"), FilterOp::Between,
                                                  {first, first.addMonths(1).addDays(-1)}, cbMonth->currentText()));
        }
        if (cbInitials->currentIndex() > 1) {
            // Empty initials are asked for with IsEmpty instead of a comparison with a value.
            const QString i = cbInitials->currentData().toString();
            where.push_back(i.isEmpty() ? FilterNode::condition(QStringLiteral("Initials"), FilterOp::IsEmpty)
                                        : FilterNode::condition(QStringLiteral("Initials"), FilterOp::Equal, {i}));
        }
        if (cbType->currentIndex() > 1)
            where.push_back(FilterNode::condition(QStringLiteral("EString"), FilterOp::Equal, {cbType->currentData()}));
    }
    m_grid->SetFilter(criteria);
}

void TEventHistoryForm::Print(report::TDeviceType device, const QString& pdfFile)
{
    report::TGridPrintStyle style;
    style.headerLine = m_headerLine;
    style.documentName = QStringLiteral("Event History");
    report::PrintGrid(*m_grid, QStringLiteral("EVENT HISTORY"), style, device, pdfFile, this);
}

void TEventHistoryForm::OpenEventApplicant()
{
    // An applicant's history has no other applicant to open, and an empty list has no current row
    // to read.
    if (m_kind != TEventHistoryKind::Property || m_events->IsEmpty())
        return;
    // Taken from the table's current row. Dated notes and sales notes are loaded without a
    // ProspGUID, so they end in the beep below.
    const QString prosp = m_events->FieldByName(QStringLiteral("ProspGUID")).AsString();
    // Looks up the applicant as it is now, because the request that opens the window needs the
    // archived flag. The value stays invalid when the event names no applicant.
    const QVariant archived =
        prosp.isEmpty() ? QVariant()
                        : sql::scalar(HWDataModule->dbHollowmere(),
                                      QStringLiteral("SELECT Archived FROM Prospects WHERE \"GUID\" = ?"), {prosp});
    if (!archived.isValid()) {
        QApplication::beep();
        return;
    }
    OpenDocument(this, TApplicantsRequest{.owner = this, .applicantGUID = prosp, .archived = archived.toBool()});
}

} // namespace hlm
