#pragma once

#include "platform/db/DatasetModel.h"
#include "platform/widgets/GridColumn.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <memory>

namespace hlm {

// The item model of a TGrid: the grid's columns over a dataset, flat or grouped
// by one column. Field cells come from a DataSetModel (which pages rows in and
// posts edits); strip and tick columns are the grid's own. Flat, rows page in as
// the view scrolls. Grouped, every row is read, one group row per value (sorted
// by value) holds its rows as children.
class TGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        StripColourRole = Qt::UserRole + 1, // QColor of a strip cell
        GroupRowRole,                       // true on a group row
        SourceRowRole,                      // the dataset row of a data row (-1 on a group row)
    };

    explicit TGridModel(QObject* parent = nullptr);
    ~TGridModel() override;

    void setDataSet(TDataSet* ds);
    TDataSet* dataSet() const { return m_src->dataSet(); }
    DataSetModel* sourceModel() const { return m_src.get(); }
    void setColumns(const QList<TGridColumn>& columns);
    const QList<TGridColumn>& columns() const { return m_columns; }
    // Changes one column's definition; ticks and grouping stay.
    void replaceColumn(int column, const TGridColumn& definition);
    int columnIndex(const QString& name) const; // -1 when none
    // The field whose values key the rows (ticks, selected keys).
    void setKeyField(const QString& field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }
    void setReadOnly(bool readOnly);

    std::function<QColor(const TGridRow&)> stripColour;
    std::function<void(const TGridRow&, const TGridColumn&, TGridCellStyle&)> cellStyle;

    // Grouping: -1 for none.
    void setGroupColumn(int column);
    int groupColumn() const { return m_groupColumn; }
    int groupCount() const { return int(m_groups.size()); }
    QString groupText(int group) const;
    // The dataset rows of a group, in the dataset's order.
    const std::vector<int>& groupRows(int group) const { return m_groups.at(size_t(group)).rows; }
    // The group summary of a column for a group ("" when the column has none).
    QString groupSummaryText(int group, int column) const;

    // Footers: the text under a column ("" when it has none). Computed by the
    // engine for an SQL dataset whose rows are not all read, else from the rows.
    QString footerText(int column) const;
    void refreshFooters();

    // Tick columns.
    QVariant rowKey(int sourceRow) const;
    bool isTicked(int column, const QVariant& key) const;
    void setTicked(int column, const QVariant& key, bool ticked);
    QVariantList tickedKeys(int column) const;
    void clearTicks(int column);

    // The dataset row of an index (-1 for a group row), and the index of a row.
    int sourceRow(const QModelIndex& index) const;
    QModelIndex indexOfSourceRow(int sourceRow, int column = 0) const;
    bool isGroupRow(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // Footers or group summaries may show other values.
    void summariesChanged();

private:
    struct Group {
        QVariant key;
        QString text;
        std::vector<int> rows;
    };
    void connectSource();
    void resolveSourceColumns();
    QStringList fieldNames() const; // of the field columns, once each
    void rebuildGroups();
    QModelIndex sourceIndex(int sourceRow, int column) const;
    QString cellText(int sourceRow, const TGridColumn& c) const;
    QVariant summaryValue(const TGridColumn& c, const TGridSummary& s, const std::vector<int>* rows) const;
    QString summaryText(const TGridColumn& c, const TGridSummary& s, const QVariant& value) const;
    bool grouped() const { return m_groupColumn >= 0; }
    void beginChange();
    void endChange();

    std::unique_ptr<DataSetModel> m_src;
    QList<TGridColumn> m_columns;
    std::vector<int> m_srcColumn; // per grid column: the DataSetModel column, or -1
    QString m_keyField;
    int m_groupColumn = -1;
    std::vector<Group> m_groups;
    std::vector<int> m_groupOfRow; // per dataset row: its group
    std::vector<int> m_posInGroup;
    QHash<int, QSet<QString>> m_ticks; // column -> keys as text
    bool m_resetting = false;
    mutable QHash<int, QString> m_footerCache;
    mutable bool m_footersValid = false;
    mutable bool m_footersInEngine = false; // the cache holds the engine's sums
};

// A summary of values of one field type: count of values, sum, minimum,
// maximum or average (nulls left out, as the engines do).
QVariant SummariseValues(TAggregateKind kind, TFieldType type, const QVariantList& values);
// The text of a summary value by its format: counts and averages as numbers,
// money as £ with pence (or by the format), dates in UK form.
QString SummaryDisplayText(const TGridSummary& summary, TFieldType type, const QVariant& value);

} // namespace hlm
