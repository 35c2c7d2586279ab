#include "platform/db/MemTable.h"

#include <algorithm>

namespace hlm {

void TMemTable::AddField(const QString& name, TFieldType type, int size)
{
    if (name.isEmpty())
        return;
    for (const ColumnDef& d : m_defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("Field '%1' is defined twice.").arg(name));
    if (!Active()) {
        m_defs.append({name, type, size});
        return;
    }
    // An open table keeps its rows: the new column starts null in each of them.
    CheckBrowseMode();
    QList<TRow> rows = allRows();
    const int at = int(m_defs.size());
    m_defs.append({name, type, size});
    for (TRow& r : rows)
        r.insert(at, QVariant());
    Close();
    Open();
    allRows() = std::move(rows);
    rowsReplaced();
}

void TMemTable::ClearFields()
{
    Close();
    m_defs.clear();
}

void TMemTable::EmptyTable()
{
    if (!Active())
        return;
    Cancel();
    allRows().clear();
    rowsReplaced();
}

void TMemTable::LoadFromDataSet(TDataSet& source)
{
    if (m_defs.isEmpty()) {
        for (int i = 0; i < source.FieldCount(); ++i) {
            const TField& f = source.Fields(i);
            if (!f.Calculated())
                m_defs.append({f.FieldName(), f.DataType(), f.Size()});
        }
    }
    if (!Active())
        Open();
    CheckBrowseMode();
    // For each of this table's columns, the source column it copies (or -1).
    std::vector<int> from(size_t(dataColumnCount()), -1);
    for (int i = 0; i < dataColumnCount(); ++i) {
        const TField* f = source.FindField(Fields(i).FieldName());
        if (f && f->DataType() == Fields(i).DataType() && !f->Calculated())
            from[size_t(i)] = f->Index();
    }
    source.FetchAll();
    QList<TRow>& rows = allRows();
    const int width = FieldCount();
    // Columns alike in number, order and type: the rows are taken as read
    // (packed rows stay packed and share their pages).
    bool alike = width == dataColumnCount() && width == source.FieldCount();
    for (int i = 0; alike && i < width; ++i)
        alike = from[size_t(i)] == i;
    if (alike) {
        rows.reserve(rows.size() + source.LoadedRowCount());
        for (int r = 0; r < source.LoadedRowCount(); ++r)
            rows.append(source.RowAt(r));
        rowsReplaced();
        return;
    }
    for (int r = 0; r < source.LoadedRowCount(); ++r) {
        TRow row;
        row.reserve(width);
        for (int i = 0; i < dataColumnCount(); ++i)
            row.append(from[size_t(i)] >= 0 ? source.ValueAt(r, from[size_t(i)]) : QVariant());
        rows.append(std::move(row));
    }
    rowsReplaced();
}

void TMemTable::SortOn(const QString& fields)
{
    SetSortFields(fields);
}

} // namespace hlm
