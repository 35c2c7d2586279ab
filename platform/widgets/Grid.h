#pragma once

#include <QStringList>

#include "platform/widgets/FilterBar.h"
#include "platform/db/FilterCriteria.h"
#include "platform/widgets/GridExport.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/GridLayout.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/GridView.h"

#include <functional>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QWidget>

class QMenu;
class QVBoxLayout;

namespace hlm {


// The least width that shows a column's caption and its longest listed value
// whole (0 for a colour strip); a column is never laid out narrower.
int FittingColumnWidth(const TGridColumn& column, const QFontMetrics& header, const QFontMetrics& cells);

// When the find panel above the rows is shown.
enum class TFindPanelMode { Never, OnCtrlF, Always };

// The list every window shows its rows in: a grid of columns over a dataset
// (TSqlDataSet, TQuery, TTable or TMemTable), built once here so that no window
// writes its own.
//
//   TGrid grid;
//   grid.SetColumns({TGridColumn::Strip("Colour"),
//                    TGridColumn::Field("Address", "AddressStringLower", "Address"), ...});
//   grid.SetKeyField("HouseRef");
//   grid.SetDataSet(&memTblHouses);
//   grid.SetNoRowsText("<No Properties>");
//   grid.SetFindPanelMode(TFindPanelMode::Always);
//   grid.OnStripColour = [&](const TGridRow& r) { return statusColour(r.Value("SaleStatusInt")); };
//
// Rows: an SQL list pages its rows in as the view scrolls (fixed row heights);
// sorting (header clicks or SortBy) and the find panel run in the query for SQL
// datasets and in memory for memory tables, so a list of 100,000 rows never reads
// every row to open, sort or search. Footers of an SQL list whose rows are not all
// read are summed by the engine. Grouping reads every row (group rows need all of
// their rows), and so do incremental search beyond the rows read and footers over
// a dataset filtered in memory.
//
// Editing: field cells edit in place unless the grid, the column or the field is
// read-only; booleans as check boxes, money and numbers as text, value lists as
// combos, and a column's Editor by the shared editor factory. An edit moves the
// dataset to the row and posts through PostHandler (default Post); failures are
// told through the program's message dialog and the edit is cancelled.
//
// The current row follows the dataset both ways: moving in the grid moves the
// dataset (after OnCanLeaveRow allows it), and moving the dataset moves the grid.
class TGrid : public QWidget {
    Q_OBJECT
public:
    explicit TGrid(QWidget* parent = nullptr);
    ~TGrid() override;

    // --- data and columns ---------------------------------------------------------
    void SetDataSet(TDataSet* ds);
    TDataSet* DataSet() const;
    // Replaces every column; user layout, grouping, ticks and sort start afresh.
    void SetColumns(const QList<TGridColumn>& columns);
    const QList<TGridColumn>& Columns() const;
    // Null when no column has that name.
    const TGridColumn* Column(const QString& name) const;
    // A column's field, caption, width and so on, changed in place by name.
    void UpdateColumn(const QString& name, const std::function<void(TGridColumn&)>& change);
    void SetColumnVisible(const QString& name, bool visible);
    bool ColumnVisible(const QString& name) const;
    // Column names left to right as shown.
    QStringList VisibleColumnOrder() const;
    void MoveColumn(const QString& name, int visualPosition);
    // What filters may name: every field column (hidden ones too) with its
    // caption, the field's type and the column's value list, in column order.
    FilterColumns FilterColumnList() const;
    // The field whose values key the rows: ticks and selected keys are its values.
    void SetKeyField(const QString& field);
    QString KeyField() const;

    // --- look ---------------------------------------------------------------------------
    void SetNoRowsText(const QString& text);
    QString NoRowsText() const { return m_noRowsText; }
    void SetShowHeaders(bool show);
    // Whether the user may drag columns to other places (frozen ones never move).
    void SetColumnsMovable(bool movable);
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }
    // Insert and Delete pressed in the grid do nothing (rows only through buttons).
    void SetSwallowInsertDelete(bool swallow) { m_swallowInsDel = swallow; }
    void SetFooterVisible(bool visible);
    // The strip colour of a row (white when not set), and per-cell styles
    // (strike-through, bold, colours) of a row.
    std::function<QColor(const TGridRow&)> OnStripColour;
    std::function<void(const TGridRow&, const TGridColumn&, TGridCellStyle&)> OnCellStyle;
    // Whether the focus may leave the current row for another (a pre-save check):
    // false keeps it where it is.
    std::function<bool()> OnCanLeaveRow;
    // How an edit made in a cell is posted (default: the dataset's Post). A new
    // row is posted only when the user leaves it or the window saves (PostRow).
    void SetPostHandler(std::function<void(TDataSet&)> post);
    // Hands the text of a cell editor that has the focus over to the row.
    void CommitEditor();
    // Hands an open cell editor's text over and posts the row in editing; false
    // (the row kept in editing) when it is refused.
    bool PostRow();
    // Puts the focus on the current row's cell of the field (after a refusal
    // that names it).
    void FocusField(const QString& field);
    // Bundle many changes into one repaint.
    void BeginUpdate();
    void EndUpdate();

    // --- find ----------------------------------------------------------------------------
    void SetFindPanelMode(TFindPanelMode mode);
    TFindPanelMode FindPanelMode() const { return m_findMode; }
    bool FindPanelShown() const;
    void ShowFindPanel();
    void HideFindPanel(); // also clears the find text
    // Shows only the rows where a visible field column contains text (ignoring
    // case); what is typed is only ever text.
    void SetFindText(const QString& text);
    QString FindText() const;
    // Incremental search: typed keys move to the first row whose value of the
    // search column starts with them (ignoring case).
    void SetIncrementalSearch(bool on) { m_incremental = on; }
    bool IncrementalSearch() const { return m_incremental; }
    void SetSearchColumn(const QString& name);
    QString SearchColumn() const { return m_searchColumn; }
    // The focused column becomes the search column.
    void SetSearchFollowsFocus(bool on) { m_searchFollowsFocus = on; }
    // What incremental search does with text typed; true when a row was found.
    bool IncrementalFind(const QString& text);

    // --- sort and group --------------------------------------------------------------
    // Column names separated by ';', each optionally " DESC": "Price DESC;Address".
    void SortBy(const QString& columns);
    void ClearSorting() { SortBy(QString()); }
    QString SortText() const { return m_sortText; }
    // Groups by a field column; empty ends grouping.
    void GroupBy(const QString& column);
    QString GroupColumn() const;
    void ExpandAll();
    void CollapseAll();

    // --- footers ------------------------------------------------------------------------
    QString FooterText(const QString& column) const;
    // The group summary of a column on the group holding the dataset row.
    QString GroupSummaryText(int sourceRow, const QString& column) const;

    // --- ticks and selection -------------------------------------------------------
    bool IsTicked(const QString& tickColumn, const QVariant& key) const;
    void SetTicked(const QString& tickColumn, const QVariant& key, bool ticked);
    QVariantList TickedKeys(const QString& tickColumn) const;
    void ClearTicks(const QString& tickColumn);
    void SetMultiSelect(bool on);
    // Keys of the selected rows (the focused row when none is selected), in the
    // order shown.
    QVariantList SelectedKeys() const;
    void SelectAll();
    // The dataset row focused in the grid; -1 when none.
    int FocusedRow() const;
    void FocusRow(int sourceRow);

    // --- filter -------------------------------------------------------------------------
    // Criteria over the field columns (FilterColumnList), applied to the dataset:
    // in its query for SQL datasets, in memory otherwise. The filter bar above the
    // rows shows them while there are any, with a switch that turns them off and
    // on. A filter that does not fit the columns is told to the user and not
    // applied (false). Empty criteria remove the filter.
    bool SetFilter(const FilterCriteria& criteria);
    FilterCriteria Filter() const;
    void ClearFilter();
    // Whether the filter is on (the bar's switch).
    bool FilterActive() const;
    void SetFilterActive(bool active);
    // The filter editor over the grid's columns, in a dialog; Apply applies.
    // False when cancelled.
    bool EditFilter();
    // The filter's saved text (for UserDefaults.Filter), and loading one: text
    // that is empty, damaged, of a later version or names other columns is told
    // to the user and leaves the grid unfiltered (false).
    QByteArray SavedFilter() const;
    bool LoadFilter(const QByteArray& text);
    FilterBar* FilterBarWidget() const { return m_filterBar; }

    // --- export -------------------------------------------------------------------------
    // What the grid shows: its visible field columns in the order shown, every
    // row of the current filter, search and sort (read to the end first), not
    // grouped. Value lists and own texts are written as shown; other columns
    // typed. A failure is told to the user (false).
    ExportColumns ExportColumnList() const;
    bool ExportToCsv(const QString& path);
    bool ExportToXlsx(const QString& path, const QString& sheetName = QStringLiteral("Sheet1"));
    // The selected cells to the clipboard (also Ctrl+C in the grid).
    void CopySelection();

    // --- layout ---------------------------------------------------------------------------
    TGridLayout Layout() const;
    void ApplyLayout(const TGridLayout& layout);
    // Where the user's layout is kept (the store outlives the grid).
    void SetLayoutStore(TGridLayoutStore* store, const QString& user, const QString& gridName);
    void SaveLayout() const;
    // False when nothing was kept or it could not be read.
    bool RestoreLayout();
    // The column chooser: a menu of the choosable columns, ticked when shown.
    // Built anew on each call; the caller shows it (the header's context menu does).
    QMenu* CreateColumnChooser(QWidget* parent);
    // The rows' context menu: Copy, Export to CSV..., Export to Excel...,
    // Print... (to the preview) and the column chooser under "Columns".
    // Built anew on each call; the caller shows it (a right click does).
    QMenu* CreateContextMenu(QWidget* parent);

    // How a list prints itself. The report engine sits above the widgets, so it
    // sets this at start-up; until then the context menu offers no "Print...".
    using TPrinter = std::function<void(TGrid& grid, const QString& title, QWidget* owner)>;
    static void SetPrinter(TPrinter printer);
    static bool CanPrint();

    // --- parts, for windows and tests ------------------------------------------------
    TGridView* View() const { return m_view; }
    TGridModel* Model() const { return m_model; }
    TGridFooter* Footer() const { return m_footer; }
    TGridFindPanel* FindPanel() const { return m_find; }

signals:
    // The focused row changed (dataset row; -1 for none or a group row).
    void FocusedRowChanged(int sourceRow);
    void SortChanged(const QString& sortText);
    // The rows' filter was applied, switched off or removed.
    void FilterChanged();
    void LayoutChanged();

private:
    friend class TGridView;
    void applyColumnsToView();
    void headerClicked(int section);
    void currentChanged(const QModelIndex& current, const QModelIndex& previous);
    void datasetScrolled(int row);
    void showError(const QString& message);
    void refreshFooter();
    void updateHeaderSort();
    int columnOfField(const QString& field) const;
    // A flat model of the grid's columns over the same dataset (exports, copies).
    std::unique_ptr<TGridModel> flatModel() const;
    bool applyCriteria(const FilterCriteria& criteria);
    // The name exports and printouts take: the window's title.
    QString exportTitle() const;
    // OnCanLeaveRow asked, an abort counting as no.
    bool canLeaveRow();
    // Highlights the dataset's current row again (after a move was refused).
    void followDataSet();

    QVBoxLayout* m_layout = nullptr;
    FilterBar* m_filterBar = nullptr;
    TGridFindPanel* m_find = nullptr;
    TGridView* m_view = nullptr;
    TGridFooter* m_footer = nullptr;
    TGridModel* m_model = nullptr;
    TFindPanelMode m_findMode = TFindPanelMode::OnCtrlF;
    QString m_noRowsText;
    QString m_sortText;
    QString m_searchColumn;
    bool m_incremental = false;
    bool m_searchFollowsFocus = false;
    bool m_readOnly = false;
    bool m_swallowInsDel = false;
    bool m_footerVisible = true;
    bool m_syncing = false;
    int m_updateDepth = 0;
    QString m_incText;
    QElapsedTimer m_incTimer;
    TGridLayoutStore* m_store = nullptr;
    QString m_storeUser;
    QString m_storeGrid;
};

// The keys of the rows a grid shows, in the order shown (rows inside groups
// too), after its filter, search and sort.
QStringList GridKeysShown(TGrid& grid);

} // namespace hlm
