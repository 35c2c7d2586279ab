// The grid's filter (criteria, filter bar, filter editor) and its exports.
#include "platform/widgets/Grid.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FilterEditor.h"
#include "platform/widgets/HWMisc.h"

#include <QHeaderView>

namespace hlm {

// Changes the dataset alone and leaves the filter bar as it was, so callers decide what the bar
// keeps. It returns false without a dataset or when applying throws, and FilterChanged goes out on
// success only.
bool TGrid::applyCriteria(const FilterCriteria& criteria)
{
    TDataSet* ds = DataSet();
    if (!ds)
        return false;
    try {
        applyFilterCriteria(*ds, criteria, FilterColumnList());
    } catch (const std::exception& e) {
        showError(QString::fromStdString(e.what()));
        return false;
    }
    emit FilterChanged();
    return true;
}

// The criteria are applied before the bar stores them, so a filter that fails leaves the bar with
// its earlier criteria. Empty criteria count as a request to clear and return true.
bool TGrid::SetFilter(const FilterCriteria& criteria)
{
    if (criteria.isEmpty()) {
        ClearFilter();
        return true;
    }
    if (!applyCriteria(criteria))
        return false;
    // Kept with values of their columns' types, as a saved filter loads.
    const FilterColumns columns = FilterColumnList();
    m_filterBar->setCriteria(criteria.typedFor(columns), columns);
    return true;
}

FilterCriteria TGrid::Filter() const
{
    return m_filterBar->criteria();
}

// The bar is emptied and FilterChanged sent even when clearing the dataset throws or there is no
// dataset.
void TGrid::ClearFilter()
{
    if (TDataSet* ds = DataSet()) {
        try {
            clearFilterCriteria(*ds);
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
        }
    }
    m_filterBar->setCriteria(FilterCriteria(), FilterColumnList());
    emit FilterChanged();
}

// Criteria can stay in the bar while switched off, so both conditions are needed.
bool TGrid::FilterActive() const
{
    return !m_filterBar->criteria().isEmpty() && m_filterBar->isActive();
}

// Works in two passes. When the bar's state differs, the first call only switches the bar; the
// call that follows finds the states equal and changes the dataset.
void TGrid::SetFilterActive(bool active)
{
    const FilterCriteria criteria = m_filterBar->criteria();
    if (criteria.isEmpty())
        return;
    if (m_filterBar->isActive() != active) {
        // The bar tells this again through activeChanged; the work is done once.
        m_filterBar->setActive(active);
        return;
    }
    if (active) {
        // Switching the bar off again keeps it from showing a filter as active that the dataset
        // refused.
        if (!applyCriteria(criteria))
            m_filterBar->setActive(false);
    } else if (TDataSet* ds = DataSet()) {
        try {
            clearFilterCriteria(*ds);
        } catch (const std::exception& e) {
            showError(QString::fromStdString(e.what()));
        }
        emit FilterChanged();
    }
}

// False means either that the dialog was cancelled or that the accepted criteria could not be
// applied.
bool TGrid::EditFilter()
{
    FilterEditorDialog dlg(FilterColumnList(), Filter(), this);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    return SetFilter(dlg.criteria());
}

QByteArray TGrid::SavedFilter() const
{
    return Filter().toText();
}

// Either failure, unreadable text or criteria the dataset refuses, ends with no filter at all
// instead of the previous one.
bool TGrid::LoadFilter(const QByteArray& text)
{
    const FilterCriteria::LoadResult loaded = FilterCriteria::fromText(text, FilterColumnList());
    if (!loaded.ok()) {
        ClearFilter();
        showError(loaded.error);
        return false;
    }
    if (!SetFilter(*loaded.criteria)) {
        ClearFilter();
        return false;
    }
    return true;
}

// --- export ----------------------------------------------------------------------------

ExportColumns TGrid::ExportColumnList() const
{
    ExportColumns out;
    TDataSet* ds = DataSet();
    QHeaderView* h = m_view->header();
    const QList<TGridColumn>& cols = m_model->columns();
    // v walks the places on screen and i is the model column there, so columns the user has moved
    // are exported in the order seen.
    for (int v = 0; v < h->count(); ++v) {
        const int i = h->logicalIndex(v);
        const TGridColumn& c = cols[i];
        if (h->isSectionHidden(i) || c.Kind != TGridColumnKind::Field)
            continue;
        ExportColumn e;
        e.column = i;
        e.caption = c.Caption;
        const TField* f = ds ? ds->FindField(c.FieldName) : nullptr;
        // Words of a value list and own texts are what the reader knows the
        // values by; every other value keeps its type.
        e.type = c.Values || c.OnGetText || !f ? ftString : f->DataType();
        // Left as ftUnknown, the type would be decided per cell; ftString keeps the whole column
        // as text.
        if (e.type == ftUnknown)
            e.type = ftString;
        out << e;
    }
    return out;
}

// An ungrouped model over the same dataset: its row numbers are the dataset's and it yields no
// group rows. Columns keep their indexes, so ExportColumnList, built from m_model, fits it too.
std::unique_ptr<TGridModel> TGrid::flatModel() const
{
    auto flat = std::make_unique<TGridModel>();
    flat->setColumns(m_model->columns());
    flat->setKeyField(m_model->keyField());
    flat->setDataSet(DataSet());
    flat->stripColour = m_model->stripColour;
    flat->cellStyle = m_model->cellStyle;
    return flat;
}

bool TGrid::ExportToCsv(const QString& path)
{
    const std::unique_ptr<TGridModel> flat = flatModel();
    const QString error = exportToCsv(*flat, ExportColumnList(), path);
    if (!error.isEmpty())
        showError(error);
    return error.isEmpty();
}

bool TGrid::ExportToXlsx(const QString& path, const QString& sheetName)
{
    const std::unique_ptr<TGridModel> flat = flatModel();
    const QString error = exportToXlsx(*flat, ExportColumnList(), path, sheetName);
    if (!error.isEmpty())
        showError(error);
    return error.isEmpty();
}

void TGrid::CopySelection()
{
    const std::unique_ptr<TGridModel> flat = flatModel();
    // The selection as cells of the flat rows (group rows are left out).
    QModelIndexList cells;
    for (const QModelIndex& idx : m_view->selectionModel()->selectedIndexes()) {
        const int row = m_model->sourceRow(idx);
        if (row >= 0)
            cells << flat->index(row, idx.column());
    }
    // With no data row selected, the focused row is copied instead, with all the export columns.
    if (cells.isEmpty() && FocusedRow() >= 0)
        for (const ExportColumn& c : ExportColumnList())
            cells << flat->index(FocusedRow(), c.column);
    // The indexes in cells point into flat, so flat must live until this call returns.
    copySelectionToClipboard(*flat, cells, ExportColumnList());
}

} // namespace hlm
