#pragma once

#include "platform/db/Dataset.h"

namespace hlm {

// An in-memory table: fields defined in code, rows kept here only. Posting,
// deleting, Locate, filters and master-detail links work as on the SQL datasets.
class TMemTable : public TDataSet {
public:
    TMemTable() = default;

    // Defines a field (before opening); adding a field to an open table keeps its rows.
    void AddField(const QString& name, TFieldType type, int size = 0);
    void ClearFields();
    // Opens the table with no rows.
    void CreateDataSet() { Open(); }
    // Removes every row (no BeforeDelete/AfterDelete).
    void EmptyTable();
    // Copies every row of source (from its first row, without moving it): fields
    // of the same name and type. With no fields defined yet, takes source's fields.
    void LoadFromDataSet(TDataSet& source);
    // Orders the rows by fields ("Surname;Forename"), each optionally " DESC".
    void SortOn(const QString& fields);

protected:
    QList<ColumnDef> openData() override { return m_defs; }
    bool fetchRows(int, QList<TRow>&) override { return false; }
    void closeData() override { allRows().clear(); }
    void writeInsert(TRow&) override {}
    void writeUpdate(const TRow&, TRow&, const std::vector<int>&) override {}
    void writeDelete(const TRow&) override {}
    bool rereadable() const override { return false; }

private:
    QList<ColumnDef> m_defs;
};

} // namespace hlm
