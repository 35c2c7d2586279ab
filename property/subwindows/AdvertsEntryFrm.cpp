/*
 * Keeps a log of one property's newspaper entries, which are rows of Events with the type
 * etNewspaper, in a grid over a single live query. Toolbar actions and the grid's own posting
 * change that query, and updateActions then sets the buttons from its state. Saving has one path,
 * SaveExecute, whose result decides whether a new entry may be started or the window closed. The
 * publication filter narrows only what the grid shows, not what the query reads.
 */
#include "property/subwindows/AdvertsEntryFrm.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/db/FilterCriteria.h"
#include "platform/widgets/Grid.h"
#include "platform/report/GridReport.h"
#include "shell/data/HLMTypes.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/SqlDataset.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QString F_Newspaper = QStringLiteral("Newspaper");
// Filter value that stands for "no publication". It has to differ from the empty string, which
// FilterPublication takes as "show everything".
const QString NoneValue = QStringLiteral("<None>");

// The comments cell wraps its text within the column, and its row grows to
// show it all: the height is measured at the column's width.
class TWrapTextDelegate : public QStyledItemDelegate {
public:
    explicit TWrapTextDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Works on a copy because the option is passed as const; initStyleOption then fills in the
        // cell's text and font, without which there would be nothing to measure.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.features |= QStyleOptionViewItem::WrapText;
        // The width is the column's present width, so the text is wrapped where the cell will wrap
        // it; the height is practically unlimited so that it does not cap the result. A comment
        // that needs three lines at 380 pixels needs more once the column is narrowed.
        opt.rect = QRect(0, 0, m_view->header()->sectionSize(index.column()), QWIDGETSIZE_MAX);
        return m_view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), m_view);
    }

private:
    QTreeView* m_view;
};

} // namespace

// Builds the query first, then the toolbar and the grid, and opens the query just before the grid
// receives it. The filter list and the button states come last, since they need the finished
// widgets and an open query.
TAdvertsEntryForm::TAdvertsEntryForm(QWidget* owner, const QString& HGUID, THWDataModule& dm)
    : QDialog(owner)
    , HouseGUID(HGUID)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("Advertisements"));
    setProperty("helpContext", 1931);
    resize(720, 420);
    QSqlDatabase& db = m_dm.dbHollowmere();
    m_publications = sql::firstColumn(db, QStringLiteral("SELECT NewsPaper FROM NewsPapers ORDER BY NewsPaper"));
    m_qEvents = std::make_unique<TQuery>(
        db, QStringLiteral("SELECT * FROM Events WHERE HouseGUID = ? AND EventType = ? ORDER BY \"Date\", \"Time\""));
    m_qEvents->SetName(QStringLiteral("qEvents"));
    m_qEvents->SetUpdateTable(QStringLiteral("Events"));
    // Bound by position: the first question mark is the house, the second the event type.
    m_qEvents->SetParams({HouseGUID, int(etNewspaper)});
    // Fills the fields the user does not type. HouseGUID and EventType must match the query's
    // WHERE clause, or the saved entry would be absent the next time the log is read.
    m_qEvents->OnNewRecord = [this](TDataSet& ds) {
        // The server's clock, not the workstation's, dates the entry.
        const QDateTime now = m_dm.ServerNow();
        ds.FieldByName(QStringLiteral("DateEntered")).SetAsDate(now.date());
        ds.FieldByName(QStringLiteral("Date")).SetAsDate(now.date());
        ds.FieldByName(QStringLiteral("Time")).SetAsTime(now.time());
        // References are cut to fit: three characters for the branch here, four for the initials
        // below. Without login initials that field is left unset rather than written as an empty
        // text.
        ds.FieldByName(QStringLiteral("BranchRef")).SetAsString(m_dm.Branch.ThisBranchRef.left(3));
        ds.FieldByName(QStringLiteral("HouseGUID")).SetAsString(HouseGUID);
        ds.FieldByName(QStringLiteral("EventType")).SetAsInteger(etNewspaper);
        const QString initials = m_dm.Session.LoginInits.left(4);
        if (!initials.isEmpty())
            ds.FieldByName(QStringLiteral("Initials")).SetAsString(initials);
    };

    auto* layout = new QVBoxLayout(this);
    bar = new QToolBar(this);
    auto action = [this](const QString& caption, const char* name, auto slot) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    aAdd = action(QStringLiteral("Add"), "aAdd", [this] { AddExecute(); });
    aSave = action(QStringLiteral("Save"), "aSave", [this] { SaveExecute(); });
    aCancel = action(QStringLiteral("Cancel"), "aCancel", [this] { CancelExecute(); });
    aDelete = action(QStringLiteral("Delete"), "aDelete", [this] { DeleteExecute(); });
    bar->addSeparator();
    aPrint = action(QStringLiteral("Print"), "aPrint", [this] { PrintExecute(); });
    aHelp = action(QStringLiteral("Help"), "aHelp", [] { ShowHelpContext(1931); });
    aHelp->setShortcut(QKeySequence::HelpContents);
    aHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(aHelp);
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("Publication "), bar));
    cbPublicationFilter = new QComboBox(bar);
    cbPublicationFilter->setObjectName(QStringLiteral("cbPublicationFilter"));
    bar->addWidget(cbPublicationFilter);
    layout->addWidget(bar);

    grid = new TGrid(this);
    grid->setObjectName(QStringLiteral("gAdverts"));
    TGridColumn date = TGridColumn::Field(QStringLiteral("Date"), QStringLiteral("Date"), QStringLiteral("Date"));
    date.Width = 90;
    TGridColumn paper = TGridColumn::Field(QStringLiteral("Newspaper"), F_Newspaper, QStringLiteral("Publication"));
    paper.Width = 180;
    // The column holds its own copy of the list, taken now, so later changes to m_publications
    // would not reach the drop-down.
    paper.Values = [list = m_publications] {
        QList<TGridValueItem> items;
        for (const QString& p : list)
            items.append({p, p, {}});
        return items;
    };
    // Changes the display only: an entry without a publication reads "None" while its field stays
    // empty, which is what the "(None)" filter tests.
    paper.OnGetText = [](const QVariant& v) {
        return v.toString().isEmpty() ? QStringLiteral("None") : v.toString();
    };
    TGridColumn comments = TGridColumn::Field(QStringLiteral("Comments"), QStringLiteral("Comments"),
                                              QStringLiteral("Comments"));
    comments.Width = 380;
    grid->SetColumns({date, paper, comments});
    grid->SetKeyField(QStringLiteral("GUID"));
    grid->SetSwallowInsertDelete(true);
    // A post started by the grid takes the same route as the Save button, so a failure shows the
    // same message and the buttons are refreshed.
    grid->SetPostHandler([this](TDataSet&) { SaveExecute(); });
    m_qEvents->Open();
    grid->SetDataSet(m_qEvents.get());
    // Comments are read whole: each row grows to show its text.
    grid->View()->setUniformRowHeights(false);
    grid->View()->setWordWrap(true);
    // Column 2 is Comments, by its place in the SetColumns call above; the number has to follow if
    // the columns are reordered.
    grid->View()->setItemDelegateForColumn(2, new TWrapTextDelegate(grid->View()));
    // Row heights depend on the column width, so a resize must lay the rows out again, otherwise
    // wrapped text would keep the height measured at the old width.
    connect(grid->View()->header(), &QHeaderView::sectionResized, grid->View(), &QTreeView::doItemsLayout);
    layout->addWidget(grid, 1);
    fillFilter();
    connect(cbPublicationFilter, &QComboBox::activated, this,
            [this](int index) { FilterPublication(cbPublicationFilter->itemData(index).toString()); });
    updateActions();
}

// The grid is a child widget and is deleted by the base class, after m_qEvents has already been
// destroyed as a member. Detaching it here keeps it from holding a dead dataset in between.
TAdvertsEntryForm::~TAdvertsEntryForm()
{
    grid->SetDataSet(nullptr);
}

// True both for a changed existing entry and for a new one not yet posted.
bool TAdvertsEntryForm::editing() const
{
    return m_qEvents->State() == dsEdit || m_qEvents->State() == dsInsert;
}

// Each item carries the value FilterPublication expects: an empty string for all, NoneValue for
// entries without a publication, otherwise the name itself. The captions are never used for
// filtering.
void TAdvertsEntryForm::fillFilter()
{
    cbPublicationFilter->clear();
    cbPublicationFilter->addItem(QStringLiteral("(All)"), QString());
    cbPublicationFilter->addItem(QStringLiteral("(None)"), NoneValue);
    for (const QString& p : m_publications)
        cbPublicationFilter->addItem(p, p);
}

void TAdvertsEntryForm::FilterPublication(const QString& value)
{
    if (value.isEmpty()) {
        grid->ClearFilter();
    } else if (value == NoneValue) {
        grid->SetFilter(FilterCriteria(FilterNode::group(
            FilterNode::And, {FilterNode::condition(F_Newspaper, FilterOp::IsEmpty, {}, QStringLiteral("None"))})));
    } else {
        grid->SetFilter(FilterCriteria(
            FilterNode::group(FilterNode::And, {FilterNode::condition(F_Newspaper, FilterOp::Equal, {value})})));
    }
    // Brings the combo box into line when the filter is set from code. This cannot loop back,
    // because the box is connected through activated, which Qt emits only for a choice made by the
    // user.
    const int index = cbPublicationFilter->findData(value);
    if (index >= 0)
        cbPublicationFilter->setCurrentIndex(index);
    updateActions();
}

void TAdvertsEntryForm::AddExecute()
{
    if (!m_qEvents->Active())
        return;
    // An entry still being edited is saved first. If that fails it stays open for correction and
    // no new one is started.
    if (editing() && !SaveExecute())
        return;
    m_qEvents->Append();
    updateActions();
}

// Returns false when the post is refused or throws; AddExecute and CanClose rely on this to leave
// the entry as it is. The buttons are refreshed in either case.
bool TAdvertsEntryForm::SaveExecute()
{
    bool ok = true;
    try {
        ok = m_dm.OptimisticPost(*m_qEvents);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        ok = false;
    }
    updateActions();
    return ok;
}

void TAdvertsEntryForm::CancelExecute()
{
    if (!editing())
        return;
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to discard changes?"), mtConfirmation, {mbYes, mbNo},
                       0, {QStringLiteral("Discard"), QStringLiteral("Don't Discard")})
        == mrYes)
        m_qEvents->Cancel();
    updateActions();
}

void TAdvertsEntryForm::DeleteExecute()
{
    if (!m_qEvents->Active() || m_qEvents->RecordCount() == 0)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this entry?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    try {
        // A new entry that was never posted has no row to delete, so dropping the insert is
        // enough.
        if (m_qEvents->State() == dsInsert)
            m_qEvents->Cancel();
        else
            m_qEvents->Delete();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
    }
    updateActions();
}

void TAdvertsEntryForm::PrintExecute()
{
    report::TGridReport printout(report::GridPrintout(*grid, windowTitle()));
    report::TReportTemplate& t = printout.Report().Template();
    if (report::TReportComponent* title = t.component(QStringLiteral("Caption")))
        title->colour = ColorFromTColor(m_dm.AdminSettings.DefSalesMemoColour);
    // The window's caption (which names the property) heads every page, above the column captions.
    if (report::TReportBand* header = t.band(QStringLiteral("Captions"))) {
        constexpr double shift = 6;
        // Moves the existing column captions down by 6 and makes the band 6 taller, so they keep
        // their room. The new line is 5 high and starts at 0, which leaves a gap of 1. It is added
        // after the loop so that it is not shifted itself.
        for (report::TReportComponent& c : header->components)
            c.rect.translate(0, shift);
        header->height += shift;
        report::TReportComponent caption;
        caption.kind = report::ComponentKind::Text;
        caption.name = QStringLiteral("PageHeaderCaption");
        caption.rect = QRectF(0, 0, t.printableMM().width(), 5);
        caption.text = windowTitle();
        caption.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        caption.font.points = 9;
        header->components.prepend(caption);
    }
    printout.Report().DeviceType = PrintDevice;
    printout.Report().OutputFileName = PrintFile;
    printout.Report().Print(this);
}

// Has to run after whatever changes the query's state or row count. Save and Cancel need an entry
// in edit, Delete needs at least one row, and a closed query disables everything but Help.
void TAdvertsEntryForm::updateActions()
{
    const bool open = m_qEvents->Active();
    aAdd->setEnabled(open);
    aSave->setEnabled(open && editing());
    aCancel->setEnabled(open && editing());
    aDelete->setEnabled(open && m_qEvents->RecordCount() > 0);
    aPrint->setEnabled(open);
}

// Yes allows closing only if the save succeeds, No drops the changes first, and any other answer
// keeps the window open with the edit untouched.
bool TAdvertsEntryForm::CanClose()
{
    if (!editing())
        return true;
    switch (ShowMessageDlg(this, QStringLiteral("Do you wish to save changes made?"), mtWarning, {mbYes, mbNo, mbCancel},
                           0, {QStringLiteral("Save"), QStringLiteral("Don't Save")})) {
    case mrYes:
        return SaveExecute();
    case mrNo:
        m_qEvents->Cancel();
        updateActions();
        return true;
    default:
        return false;
    }
}

// Escape ends up here rather than in closeEvent, so the question has to be asked in both places.
void TAdvertsEntryForm::reject()
{
    if (CanClose())
        QDialog::reject();
}

void TAdvertsEntryForm::closeEvent(QCloseEvent* e)
{
    // QDialog::closeEvent calls reject on a visible dialog, which runs CanClose again. By then the
    // entry has been saved or dropped, so the user is not asked twice.
    if (CanClose())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

} // namespace hlm
