/*
 * Presents the rows of an observed dataset as a Qt table and writes cell edits back to it. Column
 * numbers pass through m_fields, a list of field indexes that is rebuilt whenever the columns, the
 * dataset or its contents are reset. Reads go straight to the dataset by row and field; a write
 * moves to the row, edits, sets the field and posts. The dataset reports its changes through
 * dataSetChanged, which turns them into the paired begin and end calls that views depend on.
 */
#include "DatasetModel.h"

namespace hlm {

DataSetModel::DataSetModel(TDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

// m_ds is already null if the dataset was destroyed first, so a dead dataset is never called.
DataSetModel::~DataSetModel()
{
    if (m_ds)
        m_ds->RemoveObserver(this);
}

void DataSetModel::setDataSet(TDataSet* dataSet)
{
    beginResetModel();
    if (m_ds)
        m_ds->RemoveObserver(this);
    m_ds = dataSet;
    if (m_ds)
        m_ds->AddObserver(this);
    resolveColumns();
    endResetModel();
}

// An empty list means all visible fields. The names are kept while the dataset is closed and
// resolved when it reports a reset.
void DataSetModel::setColumns(const QStringList& fieldNames)
{
    beginResetModel();
    m_columnNames = fieldNames;
    resolveColumns();
    endResetModel();
}

void DataSetModel::resolveColumns()
{
    m_fields.clear();
    if (!m_ds || !m_ds->Active())
        return;
    if (m_columnNames.isEmpty()) {
        for (int i = 0; i < m_ds->FieldCount(); ++i)
            if (m_ds->Fields(i).Visible())
                m_fields.push_back(i);
        return;
    }
    for (const QString& name : m_columnNames) {
        const int i = m_ds->FieldIndex(name);
        // Unknown names are skipped and later columns move up: for A, X, B without a field X, B
        // becomes column 1. Named fields are shown even if not visible.
        if (i >= 0)
            m_fields.push_back(i);
    }
}

int DataSetModel::fieldIndex(int column) const
{
    return column >= 0 && column < int(m_fields.size()) ? m_fields[size_t(column)] : -1;
}

int DataSetModel::columnOf(const QString& fieldName) const
{
    if (!m_ds)
        return -1;
    const int f = m_ds->FieldIndex(fieldName);
    for (size_t c = 0; c < m_fields.size(); ++c)
        if (m_fields[c] == f)
            return int(c);
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds || !m_ds->Active())
        return 0;
    // Counts only the rows loaded so far; fetchMore brings in the rest.
    return m_ds->LoadedRowCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_ds)
        return {};
    const int f = fieldIndex(index.column());
    if (f < 0)
        return {};
    const TFieldType type = m_ds->Fields(f).DataType();
    switch (role) {
    case Qt::DisplayRole:
        // A boolean cell has no text, since its check box shows the value.
        if (type == ftBoolean)
            return {};
        return m_ds->DisplayTextAt(index.row(), f);
    case Qt::EditRole: {
        // Stock delegates have no editor for the custom Money type, so the amount is handed over
        // as text.
        if (type == ftMoney) {
            const QVariant v = m_ds->VariantAt(index.row(), f);
            return v.isNull() ? QVariant() : QVariant(v.value<Money>().toSqlText());
        }
        return m_ds->VariantAt(index.row(), f);
    }
    case Qt::CheckStateRole:
        if (type != ftBoolean)
            return {};
        return m_ds->VariantAt(index.row(), f).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (isNumericFieldType(type))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const int f = fieldIndex(section);
    // m_fields is empty whenever m_ds is null, so a valid f means there is a dataset to ask.
    return f < 0 ? QVariant() : QVariant(m_ds->Fields(f).DisplayLabel());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    const int f = fieldIndex(index.column());
    if (!index.isValid() || f < 0)
        return fl;
    const TField& field = m_ds->Fields(f);
    const bool editable = !m_readOnly && m_ds->CanModify() && !field.ReadOnly() && !field.Calculated();
    // A boolean is changed by its check box alone and so never gets the flag that opens an editor.
    if (field.DataType() == ftBoolean) {
        if (editable)
            fl |= Qt::ItemIsUserCheckable;
    } else if (editable) {
        fl |= Qt::ItemIsEditable;
    }
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int f = fieldIndex(index.column());
    if (!index.isValid() || f < 0 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    TField& field = m_ds->Fields(f);
    QVariant v = value;
    if (role == Qt::CheckStateRole && field.DataType() == ftBoolean)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    try {
        // A cell of the row being edited or inserted is set as it is: moving
        // there first would post the row half made.
        if (m_ds->RecNo() != index.row() + 1)
            m_ds->SetRecNo(index.row() + 1);
        // RecNo counts from 1 and rows from 0, so row 4 is record 5. If the dataset did not move
        // there, nothing is written, as the value would land in another row.
        if (m_ds->RecNo() != index.row() + 1)
            return false;
        m_ds->Edit();
        field.SetValue(v);
        // A new row is posted when the user leaves it or saves, not at its
        // first cell: its checks would refuse a row only half typed.
        if (m_ds->State() == dsInsert)
            return true;
        if (postHandler)
            postHandler(*m_ds);
        else
            m_ds->Post();
    } catch (const EAbort&) {
        // EAbort ends the edit quietly, without a call to errorHandler.
        m_ds->Cancel();
        return false;
    } catch (const std::exception& e) {
        const QString message = QString::fromStdString(e.what());
        // The failure may have left the dataset closed, with nothing to cancel. Cancelling comes
        // before errorHandler, so the handler does not run in the middle of the edit.
        if (m_ds->Active())
            m_ds->Cancel();
        if (errorHandler)
            errorHandler(message);
        return false;
    }
    return true;
}

// Returns true if no edit remains or none was pending. On failure, unlike setData, it does not
// cancel, so the typed values can still be corrected.
bool DataSetModel::postPending()
{
    if (!m_ds || !m_ds->Active() || (m_ds->State() != dsEdit && m_ds->State() != dsInsert))
        return true;
    try {
        // A handler may leave the row to the window's own Save; leaving posts it.
        if (postHandler)
            postHandler(*m_ds);
        // The state is read again because postHandler may already have posted or cancelled the
        // row.
        if (m_ds->State() == dsEdit || m_ds->State() == dsInsert)
            m_ds->Post();
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        if (errorHandler)
            errorHandler(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_ds && m_ds->CanFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_ds)
        return;
    try {
        m_ds->FetchMore(m_pageSize);
    } catch (const std::exception& e) {
        if (errorHandler)
            errorHandler(QString::fromStdString(e.what()));
    }
}

void DataSetModel::dataSetChanged(TDataSet&, Change change, int first, int last)
{
    switch (change) {
    case Change::AboutToReset:
        // Repeated AboutToReset calls open only one model reset, which the next Reset closes. A
        // Reset that comes unannounced opens its own, so begin and end stay paired.
        if (!m_resetting) {
            m_resetting = true;
            beginResetModel();
        }
        break;
    case Change::Reset:
        if (!m_resetting)
            beginResetModel();
        resolveColumns();
        m_resetting = false;
        endResetModel();
        break;
    case Change::AboutToInsert:
        beginInsertRows({}, first, last);
        break;
    case Change::Inserted:
        endInsertRows();
        break;
    case Change::AboutToRemove:
        beginRemoveRows({}, first, last);
        break;
    case Change::Removed:
        endRemoveRows();
        break;
    case Change::RowChanged:
        // Without columns the last index would be column -1, and a negative row means there is no
        // row to refresh.
        if (first >= 0 && !m_fields.empty())
            emit dataChanged(index(first, 0), index(last, int(m_fields.size()) - 1));
        break;
    case Change::Scrolled:
        emit currentRowChanged(first);
        break;
    case Change::StateChanged:
        break;
    case Change::Destroyed:
        beginResetModel();
        // Cleared inside the reset, so views that ask again find no rows and the destructor does
        // not unregister from a dead dataset.
        m_ds = nullptr;
        m_fields.clear();
        endResetModel();
        break;
    }
}

} // namespace hlm
