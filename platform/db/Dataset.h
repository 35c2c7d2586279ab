#pragma once

#include "platform/core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <optional>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace hlm {

class TDataSet;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TFieldType { ftUnknown, ftString, ftInteger, ftLargeint, ftAutoInc, ftFloat, ftMoney, ftBoolean,
                  ftDate, ftTime, ftDateTime, ftBlob };

// One key of a sort text "Surname;Price DESC": a name and its direction.
struct TSortKey {
    QString Name;
    bool Desc = false;
};
// The keys of a sort text (names separated by ';', each optionally " ASC" or " DESC").
QList<TSortKey> ParseSortText(const QString& text);

// Summaries of a column over rows (grid footers, group summaries).
enum class TAggregateKind { Count, Sum, Min, Max, Average };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// Thrown by an event handler (BeforePost, BeforeDelete, BeforeEdit, BeforeInsert...)
// to abandon the operation quietly: nothing is written, the dataset keeps its state,
// and callers up to the window's action let it pass without a message.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

// A misuse of a dataset or a value that does not fit its field.
class EDataSetError : public std::runtime_error {
public:
    explicit EDataSetError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Optimistic posting: the row was changed (its RecRv moved on) or deleted by
// another connection since this dataset read it. Nothing of this post was written.
class ERecordChanged : public EDataSetError {
public:
    using EDataSetError::EDataSetError;
};
class ERecordDeleted : public EDataSetError {
public:
    using EDataSetError::EDataSetError;
};

// A text longer than its column holds: refused before the engine sees it
// (one engine would refuse it with its own words, another would keep it whole).
class ETextTooLong : public EDataSetError {
public:
    ETextTooLong(const QString& label, int length);
    QString label() const { return m_label; }
    int length() const { return m_length; }

private:
    QString m_label;
    int m_length;
};
// The program's words for it: the field's caption and what it holds.
QString TextTooLongMessage(const QString& label, int length);

// Rows read from SQLite are kept packed, many to one block of memory, and a value
// becomes a QVariant only when it is read: a list of 100,000 rows then costs a
// fraction of the memory, and reading and freeing it no longer waits on the heap.
class TPackedPage {
public:
    explicit TPackedPage(int width);
    int width() const { return m_width; }
    qsizetype bytes() const { return qsizetype(m_data.size()); }
    // Building a row: beginRow for its offset, then one add per column.
    int beginRow();
    void addNull() { addFixed(Null, nullptr, 0); }
    void addInt(qint64 v) { addFixed(Int, &v, sizeof v); }
    void addReal(double v) { addFixed(Real, &v, sizeof v); }
    void addDate(const QDate& d);
    void addText(const char* utf8, int size) { addSized(Text, utf8, size); }
    void addBlob(const char* data, int size) { addSized(Blob, data, size); }
    QVariant value(int rowOffset, int column) const;
    // A text cell as a string without a QVariant in between; other cells converted.
    QString text(int rowOffset, int column) const;

private:
    enum Tag : char { Null, Int, Real, Text, Blob, Date };
    const char* cell(int rowOffset, int column) const;
    void addFixed(Tag tag, const void* p, int size);
    void addSized(Tag tag, const char* p, int size);
    void markColumn();
    // Each row: the offsets of its cells from the row's start (one quint32 per
    // column), then the cells: a tag and the value (8 bytes, or a length and bytes).
    int m_width;
    std::vector<char> m_data;
    int m_row = 0;    // offset of the row being built
    int m_column = 0; // next column of that row
};

// One row of values: either its own list, or a packed row of a page; writing to a
// packed row unpacks it first.
class TRow {
public:
    TRow() = default;
    TRow(std::shared_ptr<const TPackedPage> page, int offset) : m_page(std::move(page)), m_offset(offset) {}

    int size() const { return m_page ? m_page->width() : int(m_values.size()); }
    bool isEmpty() const { return size() == 0; }
    QVariant at(int i) const { return m_page ? m_page->value(m_offset, i) : m_values.at(i); }
    QVariant value(int i) const { return i >= 0 && i < size() ? at(i) : QVariant(); }
    QString text(int i) const { return m_page ? m_page->text(m_offset, i) : m_values.at(i).toString(); }
    QVariant& operator[](int i)
    {
        unpack();
        return m_values[i];
    }
    void resize(int n)
    {
        unpack();
        m_values.resize(n);
    }
    void reserve(int n) { m_values.reserve(n); }
    void append(QVariant v)
    {
        unpack();
        m_values.append(std::move(v));
    }
    void insert(int i, QVariant v)
    {
        unpack();
        m_values.insert(i, std::move(v));
    }
    void clear()
    {
        m_page.reset();
        m_values.clear();
    }

private:
    void unpack();
    QVariantList m_values;
    std::shared_ptr<const TPackedPage> m_page;
    int m_offset = 0;
};

// One column of a dataset, owned by it; references stay valid while the dataset
// lives and keeps the column (a re-open with the same columns keeps the objects).
// Reads and writes go to the dataset's current record.
class TField {
public:
    const QString& FieldName() const { return m_name; }
    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void SetDisplayLabel(const QString& label) { m_label = label; }
    TFieldType DataType() const { return m_type; }
    int Index() const { return m_index; }
    int Size() const { return m_size; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool ro) { m_readOnly = ro; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    bool Calculated() const { return m_calculated; }
    TDataSet& DataSet() const { return *m_ds; }

    bool IsNull() const;
    // The value in its field type: QDate/QDateTime/QTime for dates on both engines,
    // Money for money, qint64 for integers, bool, double, QString, QByteArray.
    QVariant AsVariant() const;
    QString AsString() const; // dates dd/MM/yyyy, booleans True/False, money plain
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    QTime AsTime() const;
    Money AsMoney() const;
    QByteArray AsBytes() const;
    // The value when the current edit began (null for a new row).
    QVariant OldValue() const;
    // The text a grid shows: OnGetText when set, else the UK format of the type.
    QString DisplayText() const;
    std::function<QString(const TField&)> OnGetText;

    // Only in edit or insert state (or for calculated fields in OnCalcFields).
    // A value that does not convert to the field's type raises EDataSetError.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& v) { SetValue(v); }
    void SetAsInteger(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v); }
    void SetAsDate(const QDate& v) { SetValue(v); }
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }
    void SetAsTime(const QTime& v) { SetValue(v); }
    void SetAsMoney(Money v) { SetValue(QVariant::fromValue(v)); }
    void SetAsBytes(const QByteArray& v) { SetValue(v); }
    void Clear() { SetValue(QVariant()); }

    // The stored value as read from the engine (ISO text for SQLite date-times).
    QVariant RawValue() const;

private:
    friend class TDataSet;
    TField(TDataSet* ds, const QString& name, TFieldType type, int size, int index);
    TDataSet* m_ds;
    QString m_name;
    QString m_label;
    TFieldType m_type;
    int m_size;
    int m_index;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_calculated = false;
};

// Converts a value to the canonical form of a field type; throws EDataSetError.
QVariant coerceToFieldType(TFieldType type, const QVariant& value, const QString& fieldName);
// Equality of two values of one field type, whatever form each is stored in.
bool fieldValuesEqual(TFieldType type, const QVariant& a, const QVariant& b);
// Order of two values of one field type (nulls first): <0, 0, >0.
int compareFieldValues(TFieldType type, const QVariant& a, const QVariant& b);
// The display text of a value of a field type (UK formats; empty for null).
QString fieldDisplayText(TFieldType type, const QVariant& raw);
bool isNumericFieldType(TFieldType type);
// The field type a value is by its own C++ type (Money, integers, dates, bool...);
// ftUnknown for text and anything else.
TFieldType fieldTypeOfVariant(const QVariant& value);
// "yyyy-MM-dd" read without format parsing; invalid for anything else.
QDate isoDate(QStringView text);
QDate isoDate(QByteArrayView text);

// What a dataset tells the item models and the detail datasets bound to it.
class TDataSetObserver {
public:
    enum class Change {
        AboutToReset,     // everything is about to change
        Reset,            // opened, closed, refreshed, re-filtered: everything may differ
        AboutToInsert,    // rows [first, last] are about to appear
        Inserted,
        AboutToRemove,    // rows [first, last] are about to go
        Removed,
        RowChanged,       // row first shows new values (edited, posted, cancelled)
        Scrolled,         // the current row is now first
        StateChanged,
        Destroyed,
    };
    virtual ~TDataSetObserver() = default;
    virtual void dataSetChanged(TDataSet& ds, Change change, int first, int last) = 0;
};

// A dataset with the browse/edit/insert life of the desktop database components:
// a current row, fields by name, events, Locate, filters and master-detail links.
// Subclasses provide the rows (an SQL query, a table, memory) and write the posts.
class TDataSet {
public:
    using Notify = std::function<void(TDataSet&)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    // Life.
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }
    // Re-reads the rows and keeps the current row when it still exists.
    void Refresh();

    // Moving. Moving while editing posts the edit first.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty();
    // 1-based position of the current row; 0 when there is none.
    int RecNo() const { return m_cur + 1; }
    void SetRecNo(int recNo);
    // Counts every row (reads the rest of a query that is still being paged).
    int RecordCount();

    // Editing.
    void Edit();
    void Insert();
    void Append();
    // Refuses a text longer than its field's size (ETextTooLong) before writing.
    void Post();
    void Cancel();
    void Delete();
    // While editing: the first text field whose value is longer than its size
    // (a size the engine declared for the column); null when every one fits.
    const TField* TooLongText() const;
    // Posts when editing and modified, cancels an unmodified edit.
    void CheckBrowseMode();
    virtual bool CanModify() const { return !m_readOnly; }
    void SetReadOnly(bool ro) { m_readOnly = ro; }

    // Fields. Look-up by name ignores case.
    int FieldCount() const { return int(m_fields.size()); }
    TField& Fields(int i) const { return *m_fields.at(size_t(i)); }
    TField& FieldByName(const QString& name) const; // throws EDataSetError when missing
    TField* FindField(const QString& name) const;
    int FieldIndex(const QString& name) const;      // -1 when missing
    QStringList FieldNames() const;
    // Before opening: a type for a column whose engine type says too little
    // (e.g. an expression), a caption, or an extra calculated column.
    void SetFieldType(const QString& name, TFieldType type);
    void SetDisplayLabel(const QString& name, const QString& label);
    void AddCalcField(const QString& name, TFieldType type, int size = 0);

    // Finding. Fields are separated by ';' ("Surname;Forename").
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    bool Locate(const QString& keyFields, const QVariantList& keyValues, TLocateOptions options = 0);
    // The result fields' values of the first matching row, without moving; invalid when none.
    QVariant Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields);

    // Filtering by a predicate on the current record. SQL datasets also filter by
    // an SQL condition (see TSqlDataSet::SetSqlFilter). Both apply while Filtered.
    std::function<bool(TDataSet&)> OnFilterRecord;
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    // Re-applies the filter after OnFilterRecord or its inputs changed.
    void ApplyFilter();

    // A search of a find box, applied besides the filter whether or not Filtered:
    // only rows where one of the fields contains text (ignoring case) are shown.
    // What is typed is always plain text. Empty text or no fields ends the search.
    // In memory a field matches on the text a grid shows; SQL datasets search in
    // the query (see TSqlDataSet).
    virtual void SetSearch(const QStringList& fields, const QString& text);
    QString SearchText() const { return m_searchText; }
    QStringList SearchFields() const { return m_searchFields; }

    // The order of the rows: field names separated by ';', each optionally " DESC";
    // empty for the order the rows came in. Names must be fields of this dataset.
    // In memory every row is read and sorted here (rows inserted later stay where
    // they are put); SQL datasets order in the query (see TSqlDataSet).
    virtual void SetSortFields(const QString& fields);
    QString SortFields() const { return m_sortFields; }
    // The fields and directions of a sort text; throws EDataSetError for a name
    // that is not a field of this dataset (needs the fields: open, or opened once).
    QList<std::pair<int, bool>> ParseSortFields(const QString& fields) const;

    // Master-detail: this dataset shows only the rows whose detailFields equal the
    // master's masterFields on its current row, follows the master as it scrolls or
    // posts a new key, and fills those fields in rows inserted here.
    void SetMasterSource(TDataSet* master, const QString& masterFields, const QString& detailFields = {});
    TDataSet* MasterSource() const { return m_master; }
    QStringList MasterFields() const { return m_masterFields; }
    QStringList DetailFields() const { return m_detailFields; }
    bool DetailFieldsGiven() const { return m_detailFieldsGiven; }

    // Events, named and ordered as in the desktop database components.
    Notify BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Notify BeforeInsert, AfterInsert, OnNewRecord;
    Notify BeforeEdit, AfterEdit;
    Notify BeforePost, AfterPost;
    Notify BeforeCancel, AfterCancel;
    Notify BeforeDelete, AfterDelete;
    Notify BeforeScroll, AfterScroll;
    Notify BeforeRefresh, AfterRefresh;
    Notify OnCalcFields;

    // For item models and links.
    void AddObserver(TDataSetObserver* o);
    void RemoveObserver(TDataSetObserver* o);
    int LoadedRowCount() const { return visibleCount(); }
    bool CanFetchMore() const { return Active() && !m_exhausted; }
    // Rows read per page while a query is paged (256 unless set).
    void SetPageSize(int rows) { m_pageSize = std::max(1, rows); }
    int PageSize() const { return m_pageSize; }
    // Reads up to n more rows of a paged query; returns how many became visible.
    int FetchMore(int n);
    void FetchAll();
    // Row r's value of field f without moving (the edit buffer for the row being edited):
    // as stored, as the field's typed value, and as the text a grid shows.
    QVariant ValueAt(int row, int field) const;
    // Row r as a whole (the edit buffer for the row being edited); a row read
    // packed stays packed, so copying it costs no values.
    TRow RowAt(int row) const;
    QVariant VariantAt(int row, int field);
    QString DisplayTextAt(int row, int field);
    int CurrentIndex() const { return m_cur; }

protected:
    // --- what a subclass provides -------------------------------------------------
    struct ColumnDef {
        QString name;
        TFieldType type = ftUnknown;
        int size = 0;
    };
    // Starts reading: returns the columns of the rows that FetchRows will give.
    virtual QList<ColumnDef> openData() = 0;
    // Appends up to max rows (data columns only); returns false when no more remain.
    virtual bool fetchRows(int max, QList<TRow>& out) = 0;
    virtual void closeData() = 0;
    // Writes a post or a delete; may update the row (values the database filled).
    virtual void writeInsert(TRow& row) = 0;
    virtual void writeUpdate(const TRow& oldRow, TRow& row, const std::vector<int>& changed) = 0;
    virtual void writeDelete(const TRow& row) = 0;
    // A subclass that selects its rows by the master link (or the filter) itself
    // is re-read when the link or the filter changes; otherwise rows are picked
    // from those read.
    virtual bool linksInData() const { return false; }
    virtual bool filterInData() const { return false; }
    // Whether rows inserted here take the master's key in the detail fields.
    virtual bool fillsLinkFields() const { return true; }
    // False when the rows live only here (memory): Refresh then re-reads nothing.
    virtual bool rereadable() const { return true; }
    // The columns that find the current row again after a refresh.
    virtual QList<int> refreshKeyFields() const { return {}; }

    // --- for subclasses ---------------------------------------------------------------
    int dataColumnCount() const { return m_dataColumns; }
    // The master's key for the rows to show; empty when the master has no row.
    QVariantList masterValues() const;
    void checkActive() const;
    // Column names and types requested by SetFieldType before opening.
    TFieldType declaredType(const QString& name) const;
    void notify(TDataSetObserver::Change c, int first = -1, int last = -1);
    [[noreturn]] void fail(const QString& message) const;
    int visibleCount() const { return m_view.active ? int(m_view.rows.size()) : int(m_rows.size()); }
    TRow& visibleRow(int i) { return m_rows[m_view.active ? m_view.rows[size_t(i)] : i]; }
    const TRow& visibleRow(int i) const { return m_rows[m_view.active ? m_view.rows[size_t(i)] : i]; }
    // Re-reads the data (for a subclass whose query inputs changed); keeps no position.
    void reopenData();
    // Row access for subclasses that fill or copy rows (memory tables).
    QList<TRow>& allRows() { return m_rows; }
    // Records the search or sort without applying it (for a subclass that
    // applies them in its data).
    void storeSearch(const QStringList& fields, const QString& text);
    void storeSortFields(const QString& fields) { m_sortFields = fields; }
    // Reads every row and orders them by the sort text, in memory.
    void sortRowsInMemory(const QString& fields);
    // Whether the rows are searched here (not in the data).
    virtual bool searchInData() const { return false; }
    void rowsReplaced(); // after a subclass changed allRows() wholesale

private:
    friend class TField;
    friend class TDataSetLink;

    const TRow* activeRow() const;
    TRow* writableRow(const TField& f);
    void buildFields(const QList<ColumnDef>& cols);
    void resolveDetailFields();
    void appendFetched(QList<TRow>& rows);
    bool ensureRow(int visibleIndex);
    bool viewWanted() const;
    bool searchedHere() const;
    bool searchAccepts(const TRow& row);
    bool acceptRow(const TRow& row);
    // After a filter or search changed: re-reads (in the data) or re-picks the rows.
    void reapplyRowChoice(bool inData);
    void calcRow(TRow& row);
    void rebuildView();
    void resetRows();
    void loadFirstPage();
    void reread();
    void setState(TDataSetState s);
    void setCurrent(int index);
    void startInsert(bool append);
    void insertRowAt(int visibleIndex, bool append);
    void removeVisibleRow(int visibleIndex);
    int findRow(const QList<int>& fields, const QVariantList& values, TLocateOptions options);
    QList<int> fieldIndexes(const QString& fieldList) const;
    QVariantList currentMasterKey(bool* hasRow) const;
    void masterChanged(bool force);
    void detachMaster();
    void fire(const Notify& n) { if (n) n(*this); }
    TRow* rowForRead(int row);

    QString m_name;
    TDataSetState m_state = dsInactive;
    QString m_searchText;
    QStringList m_searchFields;
    QString m_sortFields;
    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, int> m_fieldIndex; // lower-case name -> index
    int m_dataColumns = 0;
    QList<ColumnDef> m_calcDefs;
    QHash<QString, TFieldType> m_declaredTypes; // lower-case name
    QHash<QString, QString> m_declaredLabels;   // lower-case name

    QList<TRow> m_rows; // every row read so far, in order
    struct View {
        bool active = false;
        std::vector<int> rows; // indexes into m_rows of the rows shown
    } m_view;
    bool m_exhausted = true;
    int m_pageSize = 256;
    int m_resetDepth = 0;
    int m_cur = -1; // visible index of the current row
    bool m_bof = true;
    bool m_eof = true;

    TRow m_editBuf;
    TRow m_oldBuf;
    std::vector<char> m_changed;
    bool m_modified = false;
    TRow* m_calcTarget = nullptr; // row being filtered, calculated or looked up
    bool m_inCalc = false;
    bool m_readOnly = false;
    bool m_filtered = false;

    TDataSet* m_master = nullptr;
    QStringList m_masterFields;
    QStringList m_detailFields;
    bool m_detailFieldsGiven = false;
    QList<int> m_detailIdx;
    QVariantList m_lastMasterKey;
    bool m_haveMasterKey = false;
    std::unique_ptr<TDataSetObserver> m_masterLink;

    std::vector<TDataSetObserver*> m_observers;
};

// A field's value as it was read, before this edit; none for a row being inserted.
std::optional<QVariant> FieldBefore(const TDataSet& ds, const QString& name);
// Whether this edit changed the field (always, for a row being inserted).
bool FieldChanged(const TDataSet& ds, const QString& name);

} // namespace hlm
