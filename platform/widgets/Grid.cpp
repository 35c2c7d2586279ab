/*
 * Puts a table view, a filter bar, a find panel and a footer around one dataset, and keeps the
 * highlighted row and the dataset's current record on the same row. Moves made in the view go
 * through currentChanged to the dataset, and moves made by the dataset come back through
 * datasetScrolled; m_syncing marks a move in progress so that neither answers the other. Columns
 * are addressed by name and turned into model indexes on use, while the header alone knows their
 * shown order and width. Those header settings, with the sort and group, are read by Layout and
 * put back by ApplyLayout, the pair behind saved layouts and column updates.
 */
#include "platform/widgets/Grid.h"

#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/RibbonIcons.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace hlm {

namespace {

// One printer serves all grids. Being a local static, it is built on first use, so SetPrinter can
// be called however early in start-up; until then it is empty and CanPrint is false.
TGrid::TPrinter& GridPrinter()
{
    static TGrid::TPrinter printer;
    return printer;
}

TGridEditorFactory& editorFactory()
{
    static TGridEditorFactory f;
    return f;
}

} // namespace

// The factory is asked for delegates only while applyColumnsToView runs, so a grid whose columns
// are already in place keeps its present editors until its columns are applied again.
void SetGridEditorFactory(TGridEditorFactory factory)
{
    editorFactory() = std::move(factory);
}

const TGridEditorFactory& GridEditorFactory()
{
    return editorFactory();
}

TGrid::TGrid(QWidget* parent) : QWidget(parent)
{
    m_model = new TGridModel(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_filterBar = new FilterBar(this);
    m_find = new TGridFindPanel(this);
    m_view = new TGridView(this, this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new TGridDelegate(m_model, m_view));
    m_footer = new TGridFooter(m_view, m_model, this);
    m_footer->setVisible(false);
    m_layout->addWidget(m_filterBar);
    m_layout->addWidget(m_find);
    m_layout->addWidget(m_view, 1);
    m_layout->addWidget(m_footer);
    m_find->setVisible(false);
    // Started here so that the first IncrementalFind has a running timer to read.
    m_incTimer.start();

    // The lambda looks at OnStripColour on each call rather than copying it, so a handler may be
    // assigned or changed after the grid is built. The cell style hook below works the same way.
    m_model->stripColour = [this](const TGridRow& r) { return OnStripColour ? OnStripColour(r) : QColor(Qt::white); };
    m_model->cellStyle = [this](const TGridRow& r, const TGridColumn& c, TGridCellStyle& s) {
        if (OnCellStyle)
            OnCellStyle(r, c, s);
    };
    m_model->sourceModel()->errorHandler = [this](const QString& message) { showError(message); };

    connect(m_filterBar, &FilterBar::activeChanged, this, &TGrid::SetFilterActive);
    connect(m_filterBar, &FilterBar::editRequested, this, &TGrid::EditFilter);
    connect(m_filterBar, &FilterBar::clearRequested, this, &TGrid::ClearFilter);
    connect(m_find, &TGridFindPanel::findRequested, this, &TGrid::SetFindText);
    connect(m_find, &TGridFindPanel::closeRequested, this, &TGrid::HideFindPanel);
    connect(m_view->header(), &QHeaderView::sectionClicked, this, &TGrid::headerClicked);
    connect(m_view->header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = CreateColumnChooser(this);
        // popup() returns at once, so the menu has to delete itself on closing; otherwise one menu
        // per right-click would stay with the grid until the grid goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_view->header()->mapToGlobal(pos));
    });
    // Copy, export, print and the column chooser, on every list.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = CreateContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_view->viewport()->mapToGlobal(pos));
    });
    connect(m_view->header(), &QHeaderView::sectionMoved, this, &TGrid::LayoutChanged);
    connect(m_view->header(), &QHeaderView::sectionResized, this, &TGrid::LayoutChanged);
    // Frozen columns stay first and no column shrinks below its least width,
    // whoever moves or resizes them.
    connect(m_view->header(), &QHeaderView::sectionMoved, m_view, &TGridView::KeepColumnRules);
    connect(m_view->header(), &QHeaderView::sectionResized, m_view, &TGridView::KeepColumnRules);
    // A wrapped column made narrower or wider changes its rows' heights.
    connect(m_view->header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section < m_model->columns().size() && m_model->columns().at(section).WrapText)
            m_view->doItemsLayout();
    });
    // A view gets a new selection model from setModel, so this connection has to come after that
    // call.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &TGrid::currentChanged);
    connect(m_model->sourceModel(), &DataSetModel::currentRowChanged, this, &TGrid::datasetScrolled);
    // A reset makes the tree view forget its spanned and expanded rows and its current index, so
    // all three are restored here. The view was connected to the model by setModel above, so its
    // own reset runs first and does not undo this.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A group row is one text across the row.
        for (int g = 0; g < m_model->groupCount(); ++g)
            m_view->setFirstColumnSpanned(g, {}, true);
        if (m_model->groupColumn() >= 0)
            m_view->expandAll();
        m_view->setRootIsDecorated(m_model->groupColumn() >= 0);
        if (TDataSet* ds = DataSet(); ds && ds->Active())
            datasetScrolled(ds->CurrentIndex());
    });
    connect(m_model, &TGridModel::summariesChanged, this, &TGrid::refreshFooter);
}

// The child widgets are destroyed by the QWidget base destructor, after the members of TGrid are
// gone. A change of current row at that point would otherwise still call currentChanged.
TGrid::~TGrid()
{
    // The view must not tell a dataset about rows while both go away.
    m_view->selectionModel()->disconnect(this);
}

// --- data and columns -------------------------------------------------------------------

void TGrid::SetDataSet(TDataSet* ds)
{
    m_model->setDataSet(ds);
    applyColumnsToView();
}

TDataSet* TGrid::DataSet() const
{
    return m_model->dataSet();
}

// The sort text and the group refer to the old columns, so both are dropped before the new ones go
// in; the group is held as an index and would point at some other column.
void TGrid::SetColumns(const QList<TGridColumn>& columns)
{
    m_sortText.clear();
    m_model->setGroupColumn(-1);
    m_model->setColumns(columns);
    applyColumnsToView();
}

const QList<TGridColumn>& TGrid::Columns() const
{
    return m_model->columns();
}

const TGridColumn* TGrid::Column(const QString& name) const
{
    const int i = m_model->columnIndex(name);
    return i < 0 ? nullptr : &m_model->columns()[i];
}

// Works on a copy of the definition and then lays the user's order, widths and visibility back
// over the refreshed view. Only the changed column takes its visibility and width from its
// definition. An unknown name returns before the change function is called.
void TGrid::UpdateColumn(const QString& name, const std::function<void(TGridColumn&)>& change)
{
    const int i = m_model->columnIndex(name);
    if (i < 0)
        return;
    QList<TGridColumn> cols = m_model->columns();
    change(cols[i]);
    // Has to be read before applyColumnsToView, which sets widths and visibility back to the
    // definitions.
    const TGridLayout layout = Layout();
    m_model->replaceColumn(i, cols[i]);
    applyColumnsToView();
    // Keep the user's order of the other columns.
    TGridLayout kept = layout;
    for (TGridLayout::Column& c : kept.Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0) {
            c.Visible = cols[i].Visible;
            c.Width = cols[i].Width;
        }
    kept.Sort = m_sortText;
    ApplyLayout(kept);
}

// Gives the least width that shows the caption and the longest listed value. With a caption 60
// pixels wide and a longest value of 80, the caption needs 60 + 28 = 88 and the value 80 + 12 =
// 92, or 80 + 32 = 112 if it has an icon; the largest wins. A colour strip returns 0, which leaves
// its width to Width and MinWidth in the caller.
int FittingColumnWidth(const TGridColumn& column, const QFontMetrics& header, const QFontMetrics& cells)
{
    if (column.Kind == TGridColumnKind::ColourStrip)
        return 0;
    // The caption with the header's margins and room for the sort arrow.
    int width = column.Caption.isEmpty() ? 0 : header.horizontalAdvance(column.Caption) + 28;
    if (column.Values && !column.PicturesOnly) {
        for (const TGridValueItem& item : column.Values())
            width = std::max(width, cells.horizontalAdvance(item.Text) + (item.Icon.isNull() ? 12 : 32));
    }
    return width;
}

// Brings the view in line with the column definitions: visibility, widths, cell delegates, row
// heights and footer. The order of the sections is not set here, but widths and visibility chosen
// by the user are replaced, so a caller that wants to keep them takes Layout() first, as
// UpdateColumn does.
void TGrid::applyColumnsToView()
{
    const QList<TGridColumn>& cols = m_model->columns();
    QHeaderView* h = m_view->header();
    for (int i = 0; i < cols.size(); ++i) {
        const TGridColumn& c = cols[i];
        h->setSectionHidden(i, !c.Visible);
        // The widest of the three wins: Width 50, MinWidth 70 and a fitting width of 88 give 88.
        h->resizeSection(i, std::max({c.Width, c.MinWidth, FittingColumnWidth(c, h->fontMetrics(), m_view->fontMetrics())}));
        if (c.Kind == TGridColumnKind::ColourStrip)
            h->setSectionResizeMode(i, QHeaderView::Fixed);
        // The view does not own its column delegates, so the old one is taken off first and then
        // deleted here. deleteLater puts that off until control is back in the event loop, in case
        // the delegate is still at work further up the call stack.
        QAbstractItemDelegate* old = m_view->itemDelegateForColumn(i);
        m_view->setItemDelegateForColumn(i, nullptr);
        if (old)
            old->deleteLater();
        // A named editor comes before text wrapping. If the factory returns null for it, the
        // column keeps the view's general delegate; the wrapping delegate is considered only when
        // there is no editor name or no factory.
        if (!c.Editor.isEmpty() && GridEditorFactory()) {
            if (QAbstractItemDelegate* d = GridEditorFactory()(c.Editor, m_view))
                m_view->setItemDelegateForColumn(i, d);
        } else if (c.WrapText) {
            m_view->setItemDelegateForColumn(i, new TGridWrapDelegate(m_model, m_view, m_view));
        }
    }
    // Rows grow with wrapped texts; otherwise they all keep one height.
    bool wraps = false;
    for (const TGridColumn& c : cols)
        wraps = wraps || c.WrapText;
    // With uniform heights the tree measures one row and uses that height for all, which is quick
    // but would cut off wrapped texts.
    m_view->setUniformRowHeights(!wraps);
    m_view->setWordWrap(wraps);
    bool anyFooter = false;
    for (const TGridColumn& c : cols)
        anyFooter = anyFooter || c.Footer.has_value();
    // Both conditions are needed: the owner wants a footer and at least one column defines one.
    m_footer->setVisible(m_footerVisible && anyFooter);
    m_view->KeepColumnRules();
    updateHeaderSort();
    refreshFooter();
}

void TGrid::SetColumnVisible(const QString& name, bool visible)
{
    const int i = m_model->columnIndex(name);
    if (i < 0)
        return;
    m_view->header()->setSectionHidden(i, !visible);
    // A section left narrower than 8 pixels would be shown yet hardly visible, so it gets its
    // defined width, but at least 40: a defined width of 30 gives 40, one of 120 gives 120.
    if (visible && m_view->header()->sectionSize(i) < 8)
        m_view->header()->resizeSection(i, std::max(m_model->columns()[i].Width, 40));
    m_view->KeepColumnRules();
    m_footer->update();
    emit LayoutChanged();
}

bool TGrid::ColumnVisible(const QString& name) const
{
    const int i = m_model->columnIndex(name);
    return i >= 0 && !m_view->header()->isSectionHidden(i);
}

QStringList TGrid::VisibleColumnOrder() const
{
    QStringList out;
    QHeaderView* h = m_view->header();
    // The loop runs over places on screen, and logicalIndex turns each into an index into the
    // column list. If the third column was dragged to the front, place 0 gives index 2.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << m_model->columns()[logical].Name;
    }
    return out;
}

void TGrid::MoveColumn(const QString& name, int visualPosition)
{
    const int i = m_model->columnIndex(name);
    if (i < 0)
        return;
    QHeaderView* h = m_view->header();
    // Positions count hidden sections too. One out of range goes to the nearest end: with five
    // sections, 9 becomes 4 and -1 becomes 0.
    h->moveSection(h->visualIndex(i), std::clamp(visualPosition, 0, h->count() - 1));
}

void TGrid::SetKeyField(const QString& field)
{
    m_model->setKeyField(field);
}

QString TGrid::KeyField() const
{
    return m_model->keyField();
}

// Offers each field once, even if several columns show it; the first of them supplies the caption
// and the pick list. Columns that are not bound to a field are left out.
FilterColumns TGrid::FilterColumnList() const
{
    FilterColumns out;
    TDataSet* ds = DataSet();
    for (const TGridColumn& c : m_model->columns()) {
        if (c.Kind != TGridColumnKind::Field || findFilterColumn(out, c.FieldName))
            continue;
        FilterColumn fc;
        const TField* f = ds ? ds->FindField(c.FieldName) : nullptr;
        // The dataset's own spelling of the name is preferred. Without a dataset, or with a field
        // it does not know, the column's spelling is used and the type falls back to string.
        fc.field = f ? f->FieldName() : c.FieldName;
        fc.caption = c.Caption;
        fc.type = f ? f->DataType() : ftString;
        if (fc.type == ftUnknown)
            fc.type = ftString;
        if (c.Values)
            for (const TGridValueItem& item : c.Values())
                if (!item.Text.isEmpty())
                    fc.pickList.append({item.Value, item.Text});
        out << fc;
    }
    return out;
}

// Ignores case and takes the first match in definition order, whatever order is on screen. Returns
// -1 when no column shows the field.
int TGrid::columnOfField(const QString& field) const
{
    const QList<TGridColumn>& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].Kind == TGridColumnKind::Field && cols[i].FieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// --- look ------------------------------------------------------------------------------

void TGrid::SetNoRowsText(const QString& text)
{
    m_noRowsText = text;
    m_view->viewport()->update();
}

void TGrid::SetShowHeaders(bool show)
{
    m_view->setHeaderHidden(!show);
    m_view->KeepColumnRules();
}

void TGrid::SetColumnsMovable(bool movable)
{
    m_view->header()->setSectionsMovable(movable);
}

void TGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setReadOnly(readOnly);
}

void TGrid::SetFooterVisible(bool visible)
{
    m_footerVisible = visible;
    applyColumnsToView();
}

void TGrid::SetPostHandler(std::function<void(TDataSet&)> post)
{
    m_model->sourceModel()->postHandler = std::move(post);
}

void TGrid::BeginUpdate()
{
    // Calls may be nested: only the outermost BeginUpdate stops painting and only its matching
    // EndUpdate starts it again. This lets ApplyLayout use the pair inside a caller's own.
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void TGrid::EndUpdate()
{
    // An EndUpdate with no open BeginUpdate is ignored, so the depth cannot fall below zero.
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        setUpdatesEnabled(true);
}

void TGrid::showError(const QString& message)
{
    ShowMessageDlg(this, message, mtError, {mbOK});
}

void TGrid::refreshFooter()
{
    if (m_footer->isVisible())
        m_footer->update();
}

// --- find ------------------------------------------------------------------------------

void TGrid::SetFindPanelMode(TFindPanelMode mode)
{
    m_findMode = mode;
    m_find->SetClosable(mode == TFindPanelMode::OnCtrlF);
    m_find->setVisible(mode == TFindPanelMode::Always);
    // Without this a search could stay in force with no panel to show or clear it.
    if (mode == TFindPanelMode::Never)
        SetFindText(QString());
}

bool TGrid::FindPanelShown() const
{
    // Asks for the panel's own state. isVisible() would also be false whenever the grid or its
    // window is not on screen.
    return !m_find->isHidden();
}

void TGrid::ShowFindPanel()
{
    if (m_findMode == TFindPanelMode::Never)
        return;
    m_find->setVisible(true);
    m_find->Edit()->setFocus();
    m_find->Edit()->selectAll();
}

void TGrid::HideFindPanel()
{
    if (m_findMode == TFindPanelMode::Always)
        return;
    // The search ends with the panel, so the list does not go on being searched for a text nobody
    // can see.
    SetFindText(QString());
    m_find->setVisible(false);
    m_view->setFocus();
}

void TGrid::SetFindText(const QString& text)
{
    // While the user types, the box already holds this text. Setting it again would throw the
    // cursor to the end, and the comparison also stops a call that comes back from the box itself.
    if (m_find->Edit()->text() != text)
        m_find->Edit()->setText(text);
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    // Only columns that are bound to a field, shown at this moment and known to the dataset are
    // searched. The list is built again on each call.
    QStringList fields;
    QHeaderView* h = m_view->header();
    const QList<TGridColumn>& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].Kind == TGridColumnKind::Field && !h->isSectionHidden(i) && ds->FindField(cols[i].FieldName))
            fields << ds->FieldByName(cols[i].FieldName).FieldName();
    try {
        ds->SetSearch(text.isEmpty() ? QStringList() : fields, text);
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
    }
}

QString TGrid::FindText() const
{
    return DataSet() ? DataSet()->SearchText() : QString();
}

void TGrid::SetSearchColumn(const QString& name)
{
    m_searchColumn = name;
    m_incText.clear();
}

// Collects keystrokes into a prefix and moves to the first match. Typing "b" and "e" quickly looks
// for "be"; if "x" then finds nothing, it is taken off again, so a following "r" looks for "ber".
// A pause longer than the system's keyboard input interval starts a new prefix.
bool TGrid::IncrementalFind(const QString& text)
{
    TDataSet* ds = DataSet();
    const TGridColumn* c = Column(m_searchColumn);
    if (!ds || !ds->Active() || !c || c->Kind != TGridColumnKind::Field)
        return false;
    if (m_incTimer.elapsed() > QApplication::keyboardInputInterval())
        m_incText.clear();
    m_incTimer.restart();
    // A row being edited is checked (and saved) before the search may move away from it.
    if (ds->State() != dsBrowse && !canLeaveRow())
        return false;
    m_incText += text;
    try {
        if (!ds->Locate(c->FieldName, m_incText, loCaseInsensitive | loPartialKey)) {
            m_incText.chop(text.size());
            return false;
        }
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
        return false;
    }
    // Brings the highlight along. If the dataset's own signal has already done so, datasetScrolled
    // finds the index current and returns.
    datasetScrolled(ds->CurrentIndex());
    return true;
}

// --- sort and group -------------------------------------------------------------------

void TGrid::SortBy(const QString& columns)
{
    TDataSet* ds = DataSet();
    QStringList fields;
    QStringList names;
    // A key is looked up as a column name first and as a field name second. Two lists result:
    // field names for the dataset and column names for the header and the layout. For a column
    // "Customer" on field "CUST_NAME", "Customer DESC" becomes "CUST_NAME DESC" in the first and
    // stays "Customer DESC" in the second. All keys are resolved before anything changes, so one
    // bad key leaves the present sort alone.
    for (const TSortKey& k : ParseSortText(columns)) {
        const TGridColumn* c = Column(k.Name);
        if (!c) {
            const int byField = columnOfField(k.Name);
            c = byField >= 0 ? &m_model->columns()[byField] : nullptr;
        }
        if (!c || c->Kind != TGridColumnKind::Field) {
            showError(QStringLiteral("The list cannot be sorted by %1.").arg(k.Name));
            return;
        }
        fields << c->FieldName + (k.Desc ? QStringLiteral(" DESC") : QString());
        names << c->Name + (k.Desc ? QStringLiteral(" DESC") : QString());
    }
    if (ds) {
        try {
            ds->SetSortFields(fields.join(QLatin1Char(';')));
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
            return;
        }
    }
    // Reached only once the dataset has accepted the sort, or when there is none, so after a
    // failure the header goes on showing the earlier sort.
    m_sortText = names.join(QLatin1Char(';'));
    updateHeaderSort();
    emit SortChanged(m_sortText);
    emit LayoutChanged();
}

// The header has a single sort arrow, so only the first key of a longer sort is marked. An empty
// sort, or a key whose column is gone, hides the arrow.
void TGrid::updateHeaderSort()
{
    QHeaderView* h = m_view->header();
    const QList<TSortKey> keys = ParseSortText(m_sortText);
    const int col = keys.isEmpty() ? -1 : m_model->columnIndex(keys.first().Name);
    h->setSortIndicatorShown(col >= 0);
    if (col >= 0)
        h->setSortIndicator(col, keys.first().Desc ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TGrid::headerClicked(int section)
{
    const QList<TGridColumn>& cols = m_model->columns();
    if (section < 0 || section >= cols.size() || !cols[section].Sortable || cols[section].Kind != TGridColumnKind::Field)
        return;
    // Only the first key decides the direction. With "Name;Date DESC" in force, a click on Name
    // gives "Name DESC" and a click on Date gives "Date", ascending; either way the click replaces
    // the whole sort with one key. A second click on the same header turns the direction round
    // again.
    const QList<TSortKey> keys = ParseSortText(m_sortText);
    const bool same = !keys.isEmpty() && keys.first().Name.compare(cols[section].Name, Qt::CaseInsensitive) == 0;
    const bool desc = same && !keys.first().Desc;
    SortBy(cols[section].Name + (desc ? QStringLiteral(" DESC") : QString()));
}

void TGrid::GroupBy(const QString& column)
{
    // An unknown name gives -1 just as an empty one does, and so removes the grouping. ApplyLayout
    // therefore checks the name before it calls this.
    const int i = column.isEmpty() ? -1 : m_model->columnIndex(column);
    try {
        m_model->setGroupColumn(i);
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
        return;
    }
    m_view->setRootIsDecorated(i >= 0);
    if (i >= 0)
        m_view->expandAll();
    emit LayoutChanged();
}

QString TGrid::GroupColumn() const
{
    const int g = m_model->groupColumn();
    return g < 0 ? QString() : m_model->columns()[g].Name;
}

void TGrid::ExpandAll()
{
    m_view->expandAll();
}

void TGrid::CollapseAll()
{
    m_view->collapseAll();
}

// --- footers ---------------------------------------------------------------------------

QString TGrid::FooterText(const QString& column) const
{
    return m_model->footerText(m_model->columnIndex(column));
}

QString TGrid::GroupSummaryText(int sourceRow, const QString& column) const
{
    // In a grouped list the data rows are children of their group's row, so the parent's row
    // number is the group number. An ungrouped row has no valid parent and gives an empty text.
    const QModelIndex idx = m_model->indexOfSourceRow(sourceRow);
    const int c = m_model->columnIndex(column);
    if (!idx.isValid() || !idx.parent().isValid() || c < 0)
        return {};
    return m_model->groupSummaryText(idx.parent().row(), c);
}

// --- ticks and selection ---------------------------------------------------------------

bool TGrid::IsTicked(const QString& tickColumn, const QVariant& key) const
{
    return m_model->isTicked(m_model->columnIndex(tickColumn), key);
}

void TGrid::SetTicked(const QString& tickColumn, const QVariant& key, bool ticked)
{
    // The column is checked first, so ticks cannot be stored under an unknown column or one of
    // another kind.
    const int c = m_model->columnIndex(tickColumn);
    if (c < 0 || m_model->columns()[c].Kind != TGridColumnKind::Tick)
        return;
    m_model->setTicked(c, key, ticked);
    m_view->viewport()->update();
}

QVariantList TGrid::TickedKeys(const QString& tickColumn) const
{
    return m_model->tickedKeys(m_model->columnIndex(tickColumn));
}

void TGrid::ClearTicks(const QString& tickColumn)
{
    const int c = m_model->columnIndex(tickColumn);
    if (c >= 0)
        m_model->clearTicks(c);
}

void TGrid::SetMultiSelect(bool on)
{
    m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QVariantList TGrid::SelectedKeys() const
{
    // Qt returns selected rows in no particular order, hence the sort below.
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // In the order shown: by group, then by place in it.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        // Top-level rows count as group -1. In a grouped list, row 5 of group 0 comes before row 1
        // of group 1, because the group is compared first.
        const int ga = a.parent().isValid() ? a.parent().row() : -1;
        const int gb = b.parent().isValid() ? b.parent().row() : -1;
        return ga != gb ? ga < gb : a.row() < b.row();
    });
    QVariantList keys;
    for (const QModelIndex& idx : rows) {
        // A row that stands for no record, such as a group heading, has a negative source row and
        // adds no key.
        const int r = m_model->sourceRow(idx);
        if (r >= 0)
            keys << m_model->rowKey(r);
    }
    // With nothing selected, the focused row stands in, so commands on "the selected rows" still
    // have one to work on.
    if (keys.isEmpty() && FocusedRow() >= 0)
        keys << m_model->rowKey(FocusedRow());
    return keys;
}

void TGrid::SelectAll()
{
    m_view->selectAll();
}

int TGrid::FocusedRow() const
{
    return m_model->sourceRow(m_view->currentIndex());
}

void TGrid::FocusRow(int sourceRow)
{
    TDataSet* ds = DataSet();
    // Record numbers start at 1 and source rows at 0, so row 0 is record 1.
    if (ds && ds->Active() && sourceRow >= 0)
        ds->SetRecNo(sourceRow + 1);
    datasetScrolled(sourceRow);
}

// Without a handler the row may be left. An EAbort from the handler counts as a silent refusal;
// other exceptions go on to the caller.
bool TGrid::canLeaveRow()
{
    if (!OnCanLeaveRow)
        return true;
    try {
        return OnCanLeaveRow();
    } catch (const EAbort&) {
        return false;
    }
}

// Runs when the user moves the highlight. The row being left is asked first (canLeaveRow), then
// posted (postPending), and only then does the dataset move; a refusal from either puts the
// highlight back.
void TGrid::currentChanged(const QModelIndex& current, const QModelIndex&)
{
    // Moves made by the grid itself stop here. That also protects IncrementalFind: following its
    // match would otherwise reach SetSearchColumn below, which clears the text typed so far.
    if (m_syncing)
        return;
    const int row = m_model->sourceRow(current);
    if (m_searchFollowsFocus && current.isValid() && current.column() < m_model->columns().size())
        SetSearchColumn(m_model->columns()[current.column()].Name);
    TDataSet* ds = DataSet();
    if (row >= 0 && ds && ds->Active() && ds->CurrentIndex() != row) {
        // A row in editing is posted as the user leaves it; a refusal keeps
        // the user on it, nothing lost.
        if (!canLeaveRow() || !m_model->sourceModel()->postPending()) {
            // The highlight stays with the row the pages show: now, and again once
            // the click that asked for the move has made its own selection.
            followDataSet();
            QTimer::singleShot(0, this, &TGrid::followDataSet);
            return;
        }
        try {
            // Keeps the dataset's own row signal from coming back through datasetScrolled while it
            // moves. The flag is cleared on the normal path and in both handlers; left set, it
            // would stop the two sides from following each other for good.
            m_syncing = true;
            ds->SetRecNo(row + 1);
            m_syncing = false;
        } catch (const EAbort&) {
            m_syncing = false;
        } catch (const std::exception& e) {
            m_syncing = false;
            showError(QString::fromStdString(e.what()));
        }
    }
    emit FocusedRowChanged(row);
}

void TGrid::CommitEditor()
{
    // The editor is recognised by the focus: a focused widget inside the viewport is taken to be
    // the open cell editor. If the focus is elsewhere there is nothing to commit.
    QWidget* editor = m_view->window()->focusWidget();
    if (!editor || !m_view->viewport()->isAncestorOf(editor))
        return;
    // Both slots are protected in the view, so they are called by name. The data must be committed
    // before the editor is closed, or the typed value would be lost; NoHint keeps another editor
    // from opening.
    QMetaObject::invokeMethod(m_view, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(m_view, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

bool TGrid::PostRow()
{
    // A value still in the cell editor has not reached the dataset yet, so it is committed before
    // the row is posted.
    CommitEditor();
    return m_model->sourceModel()->postPending();
}

void TGrid::FocusField(const QString& field)
{
    TDataSet* ds = DataSet();
    const int column = columnOfField(field);
    if (!ds || !ds->Active() || column < 0 || ds->CurrentIndex() < 0)
        return;
    // Stays on the dataset's current record and only changes the column, so m_syncing is set and
    // no leaving check or FocusedRowChanged follows.
    const QModelIndex idx = m_model->indexOfSourceRow(ds->CurrentIndex(), column);
    if (!idx.isValid())
        return;
    m_syncing = true;
    m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
    m_view->scrollTo(idx);
    m_view->setFocus(Qt::OtherFocusReason);
}

// Puts the highlight back on the dataset's record after a refused move. Unlike datasetScrolled it
// also sets the selection again when the index is already current, since a click may have selected
// another row, and it emits no signal because the focused record has not changed.
void TGrid::followDataSet()
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->CurrentIndex() < 0)
        return;
    // Keeps the present column. With no current index the column is -1, which becomes 0.
    const QModelIndex idx = m_model->indexOfSourceRow(ds->CurrentIndex(), std::max(0, m_view->currentIndex().column()));
    if (!idx.isValid())
        return;
    m_syncing = true;
    m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(idx);
    m_syncing = false;
}

// Follows a move made by the dataset. It returns early during the grid's own moves and when the
// highlight is already there, so FocusedRowChanged is emitted only for a real change.
void TGrid::datasetScrolled(int row)
{
    if (m_syncing)
        return;
    const QModelIndex idx = m_model->indexOfSourceRow(row, std::max(0, m_view->currentIndex().column()));
    if (!idx.isValid() || idx == m_view->currentIndex())
        return;
    m_syncing = true;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    m_view->selectionModel()->setCurrentIndex(idx, flags);
    m_view->scrollTo(idx);
    m_syncing = false;
    emit FocusedRowChanged(row);
}

// --- layout ----------------------------------------------------------------------------

TGridLayout TGrid::Layout() const
{
    TGridLayout layout;
    QHeaderView* h = m_view->header();
    const QList<TGridColumn>& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        TGridLayout::Column c;
        c.Name = cols[i].Name;
        c.Position = h->visualIndex(i);
        c.Visible = !h->isSectionHidden(i);
        // The header reports size 0 for a hidden section, so the defined width is noted instead; a
        // saved 0 would lose it.
        c.Width = c.Visible ? h->sectionSize(i) : cols[i].Width;
        layout.Columns << c;
    }
    layout.Sort = m_sortText;
    layout.Group = GroupColumn();
    return layout;
}

void TGrid::ApplyLayout(const TGridLayout& layout)
{
    BeginUpdate();
    QHeaderView* h = m_view->header();
    QList<TGridLayout::Column> ordered = layout.Columns;
    // Columns are placed from left to right by their saved position, so those already placed are
    // not pushed aside by later ones.
    std::sort(ordered.begin(), ordered.end(),
              [](const TGridLayout::Column& a, const TGridLayout::Column& b) { return a.Position < b.Position; });
    // Counts only columns that still exist, which closes gaps. For a saved order B, X, A where X
    // is gone, B goes to place 0 and A to place 1.
    int next = 0;
    for (const TGridLayout::Column& c : ordered) {
        const int i = m_model->columnIndex(c.Name);
        if (i < 0)
            continue; // a column this version no longer has
        h->setSectionHidden(i, !c.Visible);
        // A width of zero or less means none was saved, and the present width stays.
        if (c.Width > 0 && m_model->columns()[i].Kind != TGridColumnKind::ColourStrip)
            h->resizeSection(i, c.Width);
        h->moveSection(h->visualIndex(i), next++);
    }
    // Sort and group only by columns that still exist.
    QStringList sort;
    for (const TSortKey& k : ParseSortText(layout.Sort))
        if (Column(k.Name))
            sort << k.Name + (k.Desc ? QStringLiteral(" DESC") : QString());
    // Skipped when the sort is already in force, which spares the dataset a new sort and listeners
    // a SortChanged.
    if (sort.join(QLatin1Char(';')) != m_sortText)
        SortBy(sort.join(QLatin1Char(';')));
    // An empty group removes the grouping, while a group column that no longer exists leaves it as
    // it is.
    if (layout.Group != GroupColumn() && (layout.Group.isEmpty() || Column(layout.Group)))
        GroupBy(layout.Group);
    m_view->KeepColumnRules();
    EndUpdate();
    m_footer->update();
}

// The store must stay alive for as long as SaveLayout or RestoreLayout may be called. A null store
// turns both off.
void TGrid::SetLayoutStore(TGridLayoutStore* store, const QString& user, const QString& gridName)
{
    m_store = store;
    m_storeUser = user;
    m_storeGrid = gridName;
}

void TGrid::SaveLayout() const
{
    if (m_store)
        m_store->Save(m_storeUser, m_storeGrid, GridLayoutToText(Layout()));
}

bool TGrid::RestoreLayout()
{
    if (!m_store)
        return false;
    // A text that gives no layout, for example when none is usable, leaves the grid untouched and
    // returns false.
    const std::optional<TGridLayout> layout = GridLayoutFromText(m_store->Load(m_storeUser, m_storeGrid));
    if (!layout)
        return false;
    ApplyLayout(*layout);
    return true;
}

QMenu* TGrid::CreateColumnChooser(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setTitle(QStringLiteral("Column Chooser"));
    QList<std::pair<QString, QString>> items; // caption, name
    for (const TGridColumn& c : m_model->columns())
        if (c.Choosable && !c.Caption.isEmpty())
            items.append({c.Caption, c.Name});
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    for (const auto& [caption, name] : items) {
        QAction* a = menu->addAction(caption);
        a->setCheckable(true);
        // Set before toggled is connected, so building the menu does not itself call
        // SetColumnVisible.
        a->setChecked(ColumnVisible(name));
        a->setData(name);
        // Captures the name rather than an index, so the action still finds its column if the list
        // has changed by then.
        connect(a, &QAction::toggled, this, [this, name = name](bool on) { SetColumnVisible(name, on); });
    }
    return menu;
}

QString TGrid::exportTitle() const
{
    const QString title = window() ? window()->windowTitle().trimmed() : QString();
    return title.isEmpty() ? QStringLiteral("List") : title;
}

QMenu* TGrid::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // With no rows the commands are still listed but disabled, so the menu keeps its shape.
    const bool rows = DataSet() && DataSet()->Active() && m_model->rowCount() > 0;
    QAction* copy = menu->addAction(BuiltInIcon(QStringLiteral("edit-copy")), QStringLiteral("Copy"), this,
                                    &TGrid::CopySelection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(rows);
    menu->addSeparator();
    // A file name needs no characters a file system refuses.
    QString base = exportTitle();
    // Replaces character by character: a window titled "Orders: 2/3" suggests "Orders  2 3", with
    // two spaces after "Orders".
    base.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral(" "));
    // The name is captured by value because the action runs after this method has returned. An
    // empty path means the user cancelled, and nothing is written.
    QAction* csv = menu->addAction(BuiltInIcon(QStringLiteral("x-office-spreadsheet")), QStringLiteral("Export to CSV..."),
                                   this, [this, base] {
                                       const QString path =
                                           ChooseSaveFileName(this, QStringLiteral("Export to CSV"), base + QStringLiteral(".csv"),
                                                              QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
                                       if (!path.isEmpty())
                                           ExportToCsv(path);
                                   });
    QAction* xlsx = menu->addAction(BuiltInIcon(QStringLiteral("x-office-spreadsheet")),
                                    QStringLiteral("Export to Excel..."), this, [this, base] {
                                        const QString path = ChooseSaveFileName(
                                            this, QStringLiteral("Export to Excel"), base + QStringLiteral(".xlsx"),
                                            QStringLiteral("Excel workbooks (*.xlsx)"), QStringLiteral("xlsx"));
                                        if (!path.isEmpty())
                                            ExportToXlsx(path);
                                    });
    QList<QAction*> exports{csv, xlsx};
    // Tested each time the menu is built, so a printer set later appears the next time the menu is
    // opened.
    if (CanPrint())
        exports << menu->addAction(BuiltInIcon(QStringLiteral("document-print-preview")), QStringLiteral("Print..."),
                                   this, [this] { GridPrinter()(*this, exportTitle(), this); });
    for (QAction* a : exports)
        a->setEnabled(rows);
    menu->addSeparator();
    // Made as a child of the menu, so it is deleted together with it.
    QMenu* columns = CreateColumnChooser(menu);
    columns->setTitle(QStringLiteral("Columns"));
    menu->addMenu(columns)->setEnabled(!columns->isEmpty());
    return menu;
}

void TGrid::SetPrinter(TPrinter printer)
{
    GridPrinter() = std::move(printer);
}

bool TGrid::CanPrint()
{
    return bool(GridPrinter());
}

// Returns the keys as texts from top to bottom, going through groups whether they are expanded or
// collapsed.
QStringList GridKeysShown(TGrid& grid)
{
    QStringList keys;
    TGridModel* model = grid.Model();
    auto add = [&](const QModelIndex& index) {
        const int row = model->sourceRow(index);
        if (row >= 0)
            keys.append(model->rowKey(row).toString());
    };
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex top = model->index(r, 0);
        const int children = model->rowCount(top);
        // A top-level row without children is a data row. One with children is a group heading, so
        // only its children are added.
        if (children == 0)
            add(top);
        for (int c = 0; c < children; ++c)
            add(model->index(c, 0, top));
    }
    return keys;
}

} // namespace hlm
