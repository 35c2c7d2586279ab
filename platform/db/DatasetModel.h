#pragma once

#include "Dataset.h"

#include <QAbstractTableModel>
#include <functional>

namespace hlm {

// A table model over a dataset, so that grids and editors bind to it. Rows are the
// dataset's rows as far as they have been read: a view asks for more through
// canFetchMore/fetchMore, a page at a time, so a list of 100,000 rows never reads
// them all to show the first screen. Display texts use the UK formats (dates
// dd/MM/yyyy, money £1,234.56, or a field's OnGetText); booleans are check boxes.
// An edit moves the dataset to the row, sets the field and posts; a new row is
// posted only when the user leaves it or saves (postPending).
class DataSetModel : public QAbstractTableModel, private TDataSetObserver {
    Q_OBJECT
public:
    explicit DataSetModel(TDataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSet(TDataSet* dataSet);
    TDataSet* dataSet() const { return m_ds; }
    // The fields shown, by name, in order; empty shows every visible field.
    void setColumns(const QStringList& fieldNames);
    // The dataset field of a column, or -1.
    int fieldIndex(int column) const;
    int columnOf(const QString& fieldName) const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void setPageSize(int rows) { m_pageSize = std::max(1, rows); }

    // How an edit made in a view is posted (default: Post), e.g. the data
    // module's optimistic post with its messages; and where other failures are told.
    // After a failure the edit is cancelled.
    std::function<void(TDataSet&)> postHandler;
    std::function<void(const QString&)> errorHandler;

    // Posts the row in editing, as leaving it does. False (the row kept in
    // editing, nothing lost) when its checks refuse it or the post fails.
    bool postPending();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

signals:
    // The dataset moved to another row (-1: none).
    void currentRowChanged(int row);

private:
    void dataSetChanged(TDataSet& ds, Change change, int first, int last) override;
    void resolveColumns();

    TDataSet* m_ds = nullptr;
    QStringList m_columnNames;
    std::vector<int> m_fields;
    bool m_readOnly = false;
    bool m_resetting = false;
    int m_pageSize = 256;
};

} // namespace hlm
