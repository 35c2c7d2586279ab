/*
 * Implements a cursor over rows that are read page by page and kept in memory. Pages from
 * fetchRows() land in m_rows; when a filter, a search or a master link is applied here, m_view
 * lists the positions of the accepted rows, and m_cur counts in those visible rows. Edits are made
 * in m_editBuf, and Post() writes them out before they replace the stored row. Field reads go
 * through activeRow(), which m_calcTarget can point at another row for a while without moving the
 * cursor. Observers are told of changes in before-and-after pairs, and a detail dataset follows
 * its master as one of them.
 */
#include "platform/db/Dataset.h"

#include <algorithm>

namespace hlm {

using Change = TDataSetObserver::Change;

void Abort()
{
    throw EAbort();
}

// The QString is kept beside the standard message, so the text can be shown without converting it
// back.
EDataSetError::EDataSetError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

QString TextTooLongMessage(const QString& label, int length)
{
    return QStringLiteral("%1 is too long: it holds at most %2 characters.").arg(label).arg(length);
}

ETextTooLong::ETextTooLong(const QString& label, int length)
    : EDataSetError(TextTooLongMessage(label, length)), m_label(label), m_length(length)
{
}

// Follows the master of a detail dataset.
class TDataSetLink final : public TDataSetObserver {
public:
    explicit TDataSetLink(TDataSet* detail) : m_detail(detail) {}
    void dataSetChanged(TDataSet&, Change change, int first, int) override
    {
        switch (change) {
        case Change::Destroyed:
            // The link is owned by the detail's smart pointer, so it is released there before it
            // deletes itself; otherwise it would be deleted twice.
            m_detail->m_master = nullptr;
            m_detail->m_masterLink.release();
            delete this;
            return;
        case Change::Reset:
        case Change::Scrolled:
        case Change::StateChanged:
            // A reset forces the detail to choose its rows again even under the same key;
            // scrolling and state changes do so when the key differs.
            m_detail->masterChanged(change == Change::Reset);
            return;
        case Change::RowChanged:
            // A change to a master row other than the current one cannot alter the key the detail
            // follows.
            if (first == m_detail->m_master->CurrentIndex())
                m_detail->masterChanged(false);
            return;
        default:
            return;
        }
    }

private:
    TDataSet* m_detail;
};

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Leaving the master first stops it from calling a link whose detail is being destroyed.
    detachMaster();
    // A copy, because an observer may remove itself, or a link delete itself, while it is being
    // told.
    const auto observers = m_observers;
    for (TDataSetObserver* o : observers)
        o->dataSetChanged(*this, Change::Destroyed, -1, -1);
}

void TDataSet::fail(const QString& message) const
{
    throw EDataSetError(m_name.isEmpty() ? message : m_name + QStringLiteral(": ") + message);
}

void TDataSet::checkActive() const
{
    if (m_state == dsInactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset."));
}

// --- observers -------------------------------------------------------------------------

void TDataSet::AddObserver(TDataSetObserver* o)
{
    if (std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void TDataSet::RemoveObserver(TDataSetObserver* o)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), o), m_observers.end());
}

void TDataSet::notify(Change c, int first, int last)
{
    // Inside a reset only the reset itself is told: the rows are read anew anyway.
    if (c == Change::AboutToReset && m_resetDepth++ > 0)
        return;
    // Resets nest, and the outermost pair is the one announced. With one reset inside another the
    // depth goes 1, 2, 1, 0, and observers hear of the first and last steps. A Reset without a
    // matching start is dropped.
    if (c == Change::Reset && (m_resetDepth == 0 || --m_resetDepth > 0))
        return;
    // Changes to single rows, the cursor or the state are kept quiet during a reset, so a page
    // loaded by Open() is not announced as an insertion.
    if (m_resetDepth > 0 && c != Change::AboutToReset && c != Change::Destroyed)
        return;
    if (m_observers.empty())
        return;
    // Observers may be added or removed during the calls, which would upset a loop over the live
    // list.
    const auto observers = m_observers;
    for (TDataSetObserver* o : observers)
        o->dataSetChanged(*this, c, first, last);
}

// --- fields ----------------------------------------------------------------------------

void TDataSet::SetFieldType(const QString& name, TFieldType type)
{
    // Stored in lower case, so lookups ignore the case of the name.
    m_declaredTypes.insert(name.toLower(), type);
}

void TDataSet::SetDisplayLabel(const QString& name, const QString& label)
{
    m_declaredLabels.insert(name.toLower(), label);
    // The label is remembered for later openings and also given to a field that exists now.
    if (TField* f = FindField(name))
        f->SetDisplayLabel(label);
}

void TDataSet::AddCalcField(const QString& name, TFieldType type, int size)
{
    // Calculated fields take slots in each row, so the row layout must be settled before rows are
    // read.
    if (Active())
        fail(QStringLiteral("Calculated fields are added before the dataset opens."));
    m_calcDefs.append({name, type, size});
}

TFieldType TDataSet::declaredType(const QString& name) const
{
    return m_declaredTypes.value(name.toLower(), ftUnknown);
}

int TDataSet::FieldIndex(const QString& name) const
{
    // Exact spelling first (no allocation), then any case.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->m_name == name)
            return int(i);
    // Yields -1 for an unknown name; FindField() turns that into null and FieldByName() into an
    // error.
    return m_fieldIndex.value(name.toLower(), -1);
}

TField* TDataSet::FindField(const QString& name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

TField& TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        fail(QStringLiteral("Field '%1' not found.").arg(name));
    return *f;
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto& f : m_fields)
        names << f->m_name;
    return names;
}

QList<int> TDataSet::fieldIndexes(const QString& fieldList) const
{
    QList<int> out;
    // "Id; Name" gives two positions: blanks are trimmed and empty parts skipped, while an unknown
    // name throws.
    for (const QString& part : fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out << FieldByName(name).Index();
    }
    return out;
}

void TDataSet::buildFields(const QList<ColumnDef>& cols)
{
    QList<ColumnDef> all = cols;
    // Calculated fields follow the data columns, so an index of cols.size() or more marks a
    // calculated one.
    all += m_calcDefs;
    // Keep the field objects of columns that are still there, so that references
    // callers hold (and their captions and handlers) survive a re-open.
    std::vector<std::unique_ptr<TField>> old;
    old.swap(m_fields);
    m_fieldIndex.clear();
    for (int i = 0; i < all.size(); ++i) {
        const ColumnDef& c = all[i];
        std::unique_ptr<TField> f;
        // A field moved out leaves a null entry behind, so one old object cannot serve two columns
        // of the same name.
        for (auto& o : old) {
            if (o && o->m_name.compare(c.name, Qt::CaseInsensitive) == 0) {
                f = std::move(o);
                break;
            }
        }
        if (!f)
            f.reset(new TField(this, c.name, c.type, c.size, i));
        f->m_name = c.name;
        // A column of unknown type is treated as text; reread() applies the same rule when it
        // compares columns.
        f->m_type = c.type == ftUnknown ? ftString : c.type;
        f->m_size = c.size;
        f->m_index = i;
        f->m_calculated = i >= cols.size();
        const QString label = m_declaredLabels.value(c.name.toLower());
        // Without a declared label, a reused field keeps the caption it had.
        if (!label.isEmpty())
            f->m_label = label;
        m_fieldIndex.insert(c.name.toLower(), i);
        m_fields.push_back(std::move(f));
    }
    m_dataColumns = int(cols.size());
}

const TRow* TDataSet::activeRow() const
{
    // A redirected read wins over the edit buffer, and that over the current row. An open dataset
    // without a current row gives null, while a closed one throws.
    if (m_calcTarget)
        return m_calcTarget;
    if (m_state == dsEdit || m_state == dsInsert)
        return &m_editBuf;
    if (m_cur >= 0 && m_cur < visibleCount())
        return &visibleRow(m_cur);
    if (m_state == dsInactive)
        checkActive();
    return nullptr;
}

TRow* TDataSet::writableRow(const TField& f)
{
    // During OnCalcFields writes go to the row being calculated, and data columns are refused. A
    // redirect made for reading alone does not set m_inCalc, so it opens no row for writing.
    if (m_inCalc && m_calcTarget) {
        if (!f.m_calculated)
            fail(QStringLiteral("Only calculated fields can be set while calculating."));
        return m_calcTarget;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        fail(QStringLiteral("Dataset not in edit or insert mode."));
    if (f.m_readOnly)
        fail(QStringLiteral("Field '%1' cannot be modified.").arg(f.m_name));
    return &m_editBuf;
}

QVariant TDataSet::ValueAt(int row, int field) const
{
    if (row < 0 || row >= visibleCount() || field < 0)
        return {};
    // The row being edited shows its unsaved values, so a grid and the fields agree.
    const TRow& r = (row == m_cur && (m_state == dsEdit || m_state == dsInsert)) ? m_editBuf : visibleRow(row);
    return r.value(field);
}

TRow TDataSet::RowAt(int row) const
{
    if (row < 0 || row >= visibleCount())
        return {};
    return (row == m_cur && (m_state == dsEdit || m_state == dsInsert)) ? m_editBuf : visibleRow(row);
}

TRow* TDataSet::rowForRead(int row)
{
    if (row < 0 || row >= visibleCount())
        return nullptr;
    // Points into the buffer or the stored rows, so it must be used before rows are added or
    // removed.
    return (row == m_cur && (m_state == dsEdit || m_state == dsInsert)) ? &m_editBuf : &visibleRow(row);
}

QVariant TDataSet::VariantAt(int row, int field)
{
    TRow* r = rowForRead(row);
    if (!r || field < 0 || field >= FieldCount())
        return {};
    // The former target is saved instead of assumed null, since these reads can happen inside a
    // filter or calculation handler.
    TRow* saved = m_calcTarget;
    m_calcTarget = r;
    const QVariant v = m_fields[size_t(field)]->AsVariant();
    m_calcTarget = saved;
    return v;
}

QString TDataSet::DisplayTextAt(int row, int field)
{
    if (field < 0 || field >= FieldCount())
        return {};
    const TField& f = *m_fields[size_t(field)];
    if (!f.OnGetText) {
        // Without a handler the text comes straight from the row, and no redirect is needed.
        if (f.m_type == ftString) {
            const TRow* r = rowForRead(row);
            return r && field < r->size() ? r->text(field) : QString();
        }
        return fieldDisplayText(f.m_type, ValueAt(row, field));
    }
    TRow* r = rowForRead(row);
    if (!r)
        return {};
    TRow* saved = m_calcTarget;
    m_calcTarget = r;
    QString text;
    try {
        // The handler reads fields as if this row were current, though m_cur does not move. The
        // target is put back even when it throws, or later reads would still land on this row.
        text = f.OnGetText(f);
    } catch (...) {
        m_calcTarget = saved;
        throw;
    }
    m_calcTarget = saved;
    return text;
}

// --- rows and paging -------------------------------------------------------------------

void TDataSet::calcRow(TRow& row)
{
    // Without calculated fields the row is left just as it was read.
    if (m_calcDefs.isEmpty())
        return;
    // Widens the row to the full field count: five data columns and two calculated ones make seven
    // slots. The slots are there even when no handler fills them.
    while (row.size() < int(m_fields.size()))
        row.append(QVariant());
    if (!OnCalcFields)
        return;
    TRow* saved = m_calcTarget;
    m_calcTarget = &row;
    // Tells writableRow() to accept writes to calculated fields in this row; both settings are
    // undone on an error too.
    m_inCalc = true;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_calcTarget = saved;
        m_inCalc = false;
        throw;
    }
    m_calcTarget = saved;
    m_inCalc = false;
}

bool TDataSet::viewWanted() const
{
    // A view is needed when rows are chosen here. A search or link carried out by the data source
    // already leaves out the other rows.
    return (m_filtered && OnFilterRecord) || (m_master && !linksInData()) || searchedHere();
}

bool TDataSet::searchedHere() const
{
    return !m_searchText.isEmpty() && !m_searchFields.isEmpty() && !searchInData();
}

bool TDataSet::searchAccepts(const TRow& row)
{
    TRow* saved = m_calcTarget;
    // The redirect needs a non-const pointer, but the search just reads through it.
    m_calcTarget = const_cast<TRow*>(&row);
    bool found = false;
    for (const QString& name : m_searchFields) {
        const TField* f = FindField(name);
        // The search looks at the displayed text, so a handler's wording counts and not the raw
        // value. One matching field is enough, and a name that is not found is passed over.
        if (f && f->DisplayText().contains(m_searchText, Qt::CaseInsensitive)) {
            found = true;
            break;
        }
    }
    m_calcTarget = saved;
    return found;
}

bool TDataSet::acceptRow(const TRow& row)
{
    if (m_master && !linksInData()) {
        // Without a master key the detail shows no rows at all.
        if (!m_haveMasterKey)
            return false;
        for (int i = 0; i < m_detailIdx.size(); ++i) {
            // Detail fields pair with the master's key values by position, and every pair must be
            // equal.
            const TField& f = *m_fields[size_t(m_detailIdx[i])];
            if (!fieldValuesEqual(f.m_type, row.at(f.m_index), m_lastMasterKey.at(i)))
                return false;
        }
    }
    if (searchedHere() && !searchAccepts(row))
        return false;
    // The handler runs last, on rows that have already passed the link and the search.
    if (m_filtered && OnFilterRecord) {
        TRow* saved = m_calcTarget;
        m_calcTarget = const_cast<TRow*>(&row);
        bool ok = false;
        try {
            ok = OnFilterRecord(*this);
        } catch (...) {
            m_calcTarget = saved;
            throw;
        }
        m_calcTarget = saved;
        return ok;
    }
    return true;
}

void TDataSet::appendFetched(QList<TRow>& rows)
{
    // Calculated values are filled in first because the search and the filter may read them.
    for (TRow& r : rows)
        calcRow(r);
    if (!m_view.active) {
        if (rows.isEmpty())
            return;
        const int first = int(m_rows.size());
        // With 50 rows held and 20 arriving, the announced range is 50 to 69. The notice comes
        // before the list grows, so an observer can prepare for it.
        notify(Change::AboutToInsert, first, first + int(rows.size()) - 1);
        m_rows.append(std::move(rows));
        notify(Change::Inserted, first, int(m_rows.size()) - 1);
        return;
    }
    // Positions are worked out before the append: row i of the page will land at the present size
    // plus i. Refused rows are stored as well, so a later change of filter can show them without
    // reading again.
    std::vector<int> accepted;
    for (int i = 0; i < rows.size(); ++i)
        if (acceptRow(rows[i]))
            accepted.push_back(int(m_rows.size()) + i);
    const int first = int(m_view.rows.size());
    if (!accepted.empty())
        notify(Change::AboutToInsert, first, first + int(accepted.size()) - 1);
    m_rows.append(std::move(rows));
    m_view.rows.insert(m_view.rows.end(), accepted.begin(), accepted.end());
    if (!accepted.empty())
        notify(Change::Inserted, first, int(m_view.rows.size()) - 1);
}

int TDataSet::FetchMore(int n)
{
    if (!Active() || m_exhausted)
        return 0;
    const int before = visibleCount();
    // A filter may refuse whole pages, so reading goes on until n more rows are visible or the
    // data ends. Whole pages are asked for, and the result can therefore exceed n.
    while (!m_exhausted && visibleCount() - before < n) {
        QList<TRow> rows;
        const bool more = fetchRows(std::max(n - (visibleCount() - before), m_pageSize), rows);
        // The rows are taken in before the end is noted, since the last page may carry rows too.
        appendFetched(rows);
        if (!more)
            m_exhausted = true;
    }
    return visibleCount() - before;
}

bool TDataSet::ensureRow(int visibleIndex)
{
    // With 100 rows visible and a page size of 50, asking for index 120 needs 21 more rows and
    // requests 50. A negative index reads nothing and gives false.
    while (visibleIndex >= visibleCount() && !m_exhausted)
        FetchMore(std::max(m_pageSize, visibleIndex + 1 - visibleCount()));
    return visibleIndex >= 0 && visibleIndex < visibleCount();
}

void TDataSet::FetchAll()
{
    // Asks for at least 4096 rows at a time, to cut the number of calls for a large result.
    while (!m_exhausted)
        FetchMore(std::max(m_pageSize, 4096));
}

void TDataSet::rebuildView()
{
    m_view.rows.clear();
    // Judges the rows already held and reads no others; rows fetched later are judged as they
    // arrive.
    m_view.active = viewWanted();
    if (!m_view.active)
        return;
    for (int i = 0; i < m_rows.size(); ++i)
        if (acceptRow(m_rows[i]))
            m_view.rows.push_back(i);
}

void TDataSet::resetRows()
{
    m_rows.clear();
    m_view.rows.clear();
    // Decided before any page is loaded, because appendFetched() relies on it to know whether to
    // judge rows.
    m_view.active = viewWanted();
    m_cur = -1;
    m_bof = m_eof = true;
}

void TDataSet::setState(TDataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    // The buffers are emptied before the notice goes out, so observers already see the stored row.
    if (s == dsBrowse || s == dsInactive) {
        m_editBuf.clear();
        m_oldBuf.clear();
        m_modified = false;
    }
    notify(Change::StateChanged, m_cur, m_cur);
}

void TDataSet::setCurrent(int index)
{
    // The start and end flags are left to the caller, which knows how the cursor got here.
    m_cur = index;
    notify(Change::Scrolled, m_cur, m_cur);
}

// Reads the first page and puts the cursor on the first row.
void TDataSet::loadFirstPage()
{
    resetRows();
    m_exhausted = false;
    FetchMore(m_pageSize);
    m_cur = visibleCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_cur < 0;
}

// Runs the query again; the fields stay unless the columns changed.
void TDataSet::reread()
{
    closeData();
    const QList<ColumnDef> cols = openData();
    // Count, names and types must agree in order. When they do, the fields and the resolved detail
    // positions stay valid and need no rebuilding.
    bool same = cols.size() == m_dataColumns;
    for (int i = 0; same && i < cols.size(); ++i)
        same = m_fields[size_t(i)]->m_name.compare(cols[i].name, Qt::CaseInsensitive) == 0
               && m_fields[size_t(i)]->m_type == (cols[i].type == ftUnknown ? ftString : cols[i].type);
    if (!same) {
        buildFields(cols);
        resolveDetailFields();
    }
    loadFirstPage();
}

void TDataSet::rowsReplaced()
{
    notify(Change::AboutToReset);
    // For rows changed directly in m_rows: calculated values and the view are made again without
    // reading the data source.
    for (TRow& r : m_rows)
        calcRow(r);
    rebuildView();
    m_cur = visibleCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_cur < 0;
    notify(Change::Reset);
}

void TDataSet::reopenData()
{
    notify(Change::AboutToReset);
    try {
        reread();
    } catch (...) {
        resetRows();
        // The dataset stays open but empty after a failed reread, and marking it exhausted stops
        // further reads from a source that did not open.
        m_exhausted = true;
        // The closing notice is sent on failure too; otherwise the reset depth would stay raised
        // and later changes would go unannounced.
        notify(Change::Reset);
        throw;
    }
    notify(Change::Reset);
}

// --- life ------------------------------------------------------------------------------

void TDataSet::Open()
{
    if (Active())
        return;
    fire(BeforeOpen);
    notify(Change::AboutToReset);
    try {
        // Taken before openData(), so a query that links by itself can get the key from
        // masterValues().
        if (m_master)
            m_lastMasterKey = currentMasterKey(&m_haveMasterKey);
        buildFields(openData());
        resolveDetailFields();
        m_changed.assign(m_fields.size(), 0);
        // Set before the first page because FetchMore() does nothing on a closed dataset. It is
        // set directly, as a state notice would be swallowed inside the reset; that notice follows
        // after the Reset below.
        m_state = dsBrowse;
        loadFirstPage();
    } catch (...) {
        m_state = dsInactive;
        resetRows();
        m_exhausted = true;
        // A second error while closing is dropped so that the caller gets the one that made the
        // opening fail.
        try {
            closeData();
        } catch (...) {
        }
        notify(Change::Reset);
        throw;
    }
    notify(Change::Reset);
    notify(Change::StateChanged, m_cur, m_cur);
    fire(AfterOpen);
    fire(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    fire(BeforeClose);
    notify(Change::AboutToReset);
    // An edit not yet posted is discarded here, not saved; a caller that wants it kept must post
    // first.
    m_editBuf.clear();
    m_oldBuf.clear();
    m_modified = false;
    closeData();
    resetRows();
    m_exhausted = true;
    m_state = dsInactive;
    notify(Change::Reset);
    notify(Change::StateChanged);
    fire(AfterClose);
}

void TDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeRefresh);
    const QList<int> keys = refreshKeyFields();
    // The key of the current row is noted before the rows go, so that the cursor can find the same
    // record afterwards.
    QVariantList keyValues;
    const int oldPos = m_cur;
    if (m_cur >= 0)
        for (int k : keys)
            keyValues << visibleRow(m_cur).at(k);
    notify(Change::AboutToReset);
    try {
        if (rereadable()) {
            reread();
        } else {
            // Data that cannot be read again keeps its rows, and just the choice of visible ones
            // is renewed.
            rebuildView();
            m_cur = visibleCount() > 0 ? 0 : -1;
            m_bof = true;
            m_eof = m_cur < 0;
        }
        int pos = -1;
        // The emptiness checks matter: findRow() with no key fields would accept row 0.
        if (!keys.isEmpty() && !keyValues.isEmpty())
            pos = findRow(keys, keyValues, 0);
        // When the record is gone the old position is used, or else the last row: a cursor at 7
        // with five rows left lands on 4.
        if (pos < 0 && oldPos >= 0)
            pos = ensureRow(oldPos) ? oldPos : visibleCount() - 1;
        if (pos >= 0) {
            m_cur = pos;
            m_bof = pos == 0;
            m_eof = false;
        }
    } catch (...) {
        notify(Change::Reset);
        throw;
    }
    notify(Change::Reset);
    fire(AfterRefresh);
}

// --- moving ----------------------------------------------------------------------------

void TDataSet::First()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    setCurrent(ensureRow(0) ? 0 : -1);
    m_bof = true;
    m_eof = m_cur < 0;
    fire(AfterScroll);
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    // The last row is not known until all pages are in, so this can take long on a large result.
    FetchAll();
    setCurrent(visibleCount() - 1);
    m_eof = true;
    // On a single row m_bof stays false after Last(); it is set here when there are no rows.
    m_bof = m_cur < 0;
    fire(AfterScroll);
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    // At the end already, a further step forward does nothing and fires no events; the same goes
    // for the start.
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    fire(BeforeScroll);
    m_bof = m_eof = false;
    int target = m_cur + distance;
    // With ten rows and the cursor at 8, MoveBy(5) aims at 13, stops at 9, sets m_eof and returns
    // 1. Next() on the last row moves by 0 but still sets m_eof, which is what ends a loop over
    // the rows.
    if (distance > 0 && !ensureRow(target)) {
        target = visibleCount() - 1;
        m_eof = true;
    } else if (distance < 0 && target < 0) {
        target = visibleCount() > 0 ? 0 : -1;
        m_bof = true;
    }
    if (target < 0)
        m_bof = m_eof = true;
    const int moved = target - m_cur;
    if (moved != 0)
        setCurrent(target);
    fire(AfterScroll);
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    CheckBrowseMode();
    // Record numbers start at 1. A number out of range, or that of the current row, is ignored
    // without events.
    if (recNo < 1 || !ensureRow(recNo - 1) || recNo - 1 == m_cur)
        return;
    fire(BeforeScroll);
    setCurrent(recNo - 1);
    m_bof = m_eof = false;
    fire(AfterScroll);
}

bool TDataSet::IsEmpty()
{
    checkActive();
    // May read pages until one row is accepted, so a filter that refuses everything makes this
    // read the whole data.
    return !ensureRow(0);
}

int TDataSet::RecordCount()
{
    if (!Active())
        return 0;
    // The count covers visible rows and needs all of them read first.
    FetchAll();
    return visibleCount();
}

// --- editing ---------------------------------------------------------------------------

void TDataSet::CheckBrowseMode()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert) {
        // Moving away saves changes, while an edit or a new row that nobody touched is dropped.
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // Editing an empty dataset starts a new row instead.
    if (IsEmpty()) {
        Insert();
        return;
    }
    if (!CanModify())
        fail(QStringLiteral("Cannot modify a read-only dataset."));
    fire(BeforeEdit);
    // The original row is kept to tell the data source which record is meant and to see which
    // values really changed.
    m_oldBuf = visibleRow(m_cur);
    m_editBuf = m_oldBuf;
    m_changed.assign(m_fields.size(), 0);
    m_modified = false;
    setState(dsEdit);
    fire(AfterEdit);
}

void TDataSet::insertRowAt(int visibleIndex, bool append)
{
    TRow blank;
    blank.resize(m_fields.size());
    notify(Change::AboutToInsert, visibleIndex, visibleIndex);
    if (!m_view.active) {
        m_rows.insert(visibleIndex, blank);
    } else {
        // The new row is stored just before the visible row it displaces. With a view of 2, 5, 9,
        // inserting at visible index 1 stores it at 5, shifts the others to 2, 6, 10 and gives 2,
        // 5, 6, 10.
        const int at = append || visibleIndex >= int(m_view.rows.size()) ? int(m_rows.size())
                                                                          : m_view.rows[size_t(visibleIndex)];
        m_rows.insert(at, blank);
        for (int& r : m_view.rows)
            if (r >= at)
                ++r;
        m_view.rows.insert(m_view.rows.begin() + visibleIndex, at);
    }
    m_cur = visibleIndex;
    notify(Change::Inserted, visibleIndex, visibleIndex);
}

void TDataSet::removeVisibleRow(int visibleIndex)
{
    notify(Change::AboutToRemove, visibleIndex, visibleIndex);
    if (!m_view.active) {
        m_rows.removeAt(visibleIndex);
    } else {
        // The reverse of an insertion: removing visible index 1 from a view of 2, 5, 9 deletes
        // stored row 5 and leaves 2, 8.
        const int at = m_view.rows[size_t(visibleIndex)];
        m_rows.removeAt(at);
        m_view.rows.erase(m_view.rows.begin() + visibleIndex);
        for (int& r : m_view.rows)
            if (r > at)
                --r;
    }
    notify(Change::Removed, visibleIndex, visibleIndex);
}

void TDataSet::startInsert(bool append)
{
    checkActive();
    CheckBrowseMode();
    if (!CanModify())
        fail(QStringLiteral("Cannot modify a read-only dataset."));
    fire(BeforeInsert);
    fire(BeforeScroll);
    int pos = 0;
    if (append) {
        // Everything is read first; pages that arrived later would otherwise be placed after the
        // new row.
        FetchAll();
        pos = visibleCount();
    } else {
        // Insert() puts the new row before the current one, or at the start when there is none.
        pos = m_cur < 0 ? 0 : m_cur;
    }
    insertRowAt(pos, append);
    m_editBuf = TRow();
    m_editBuf.resize(m_fields.size());
    m_oldBuf = m_editBuf;
    m_changed.assign(m_fields.size(), 0);
    // A detail row belongs to the master's current row.
    if (m_master && m_haveMasterKey && fillsLinkFields())
        for (int i = 0; i < m_detailIdx.size(); ++i)
            m_editBuf[m_detailIdx[i]] = coerceToFieldType(m_fields[size_t(m_detailIdx[i])]->m_type,
                                                          m_lastMasterKey.at(i), QString());
    m_bof = m_eof = false;
    setState(dsInsert);
    try {
        // Runs after the state change, because defaults can be written to fields in insert mode
        // alone. If the handler throws, the blank row is taken out again.
        fire(OnNewRecord);
    } catch (...) {
        Cancel();
        throw;
    }
    // Defaults set by the handler do not count as changes, so CheckBrowseMode() cancels a new row
    // the user never touched.
    m_modified = false;
    fire(AfterInsert);
    fire(AfterScroll);
}

void TDataSet::Insert()
{
    startInsert(false);
}

void TDataSet::Append()
{
    startInsert(true);
}

void TDataSet::Post()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    fire(BeforePost);
    // Checked after BeforePost, whose handler may still change texts.
    if (const TField* f = TooLongText())
        throw ETextTooLong(f->DisplayLabel(), f->Size());
    // A working copy: if the write throws, the edit buffer and the state are as before, and the
    // user can correct the entry and post again.
    TRow row = m_editBuf;
    if (m_state == dsInsert) {
        writeInsert(row);
    } else {
        // Lists data columns that were set and now differ from the original. A value changed and
        // then changed back is left out, and with nothing listed no update is written, though the
        // post still completes.
        std::vector<int> changed;
        for (int i = 0; i < m_dataColumns; ++i)
            if (m_changed[size_t(i)] && !fieldValuesEqual(m_fields[size_t(i)]->m_type, m_oldBuf.at(i), row.at(i)))
                changed.push_back(i);
        if (!changed.empty())
            writeUpdate(m_oldBuf, row, changed);
    }
    // Calculated values may depend on what was just edited, so they are worked out again before
    // the row is stored.
    calcRow(row);
    // Stored before setState() clears the buffer, so observers told of the state find the new
    // values. The row stays visible even if the filter would now refuse it, until the view is
    // rebuilt.
    visibleRow(m_cur) = row;
    setState(dsBrowse);
    notify(Change::RowChanged, m_cur, m_cur);
    fire(AfterPost);
}

const TField* TDataSet::TooLongText() const
{
    if (m_state != dsEdit && m_state != dsInsert)
        return nullptr;
    // Calculated fields lie beyond m_dataColumns and are not checked.
    for (int i = 0; i < m_dataColumns && i < m_editBuf.size(); ++i) {
        const TField& f = *m_fields[size_t(i)];
        // A stored value left as it was is not asked about again.
        if (f.m_type != ftString || f.m_size <= 0 || (m_state == dsEdit && !m_changed[size_t(i)]))
            continue;
        const QVariant v = m_editBuf.at(i);
        // Length is counted in UTF-16 units: with a size of 10, ten pass and eleven do not. A size
        // of 0 or less means no limit.
        if (!v.isNull() && v.toString().size() > f.m_size)
            return &f;
    }
    return nullptr;
}

void TDataSet::Cancel()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    fire(BeforeCancel);
    if (m_state == dsInsert) {
        // The new row goes; the cursor returns to the row that was current before.
        const int at = m_cur;
        // Set directly, because setState() would announce the new state while the blank row is
        // still in the list.
        m_state = dsBrowse;
        m_editBuf.clear();
        m_oldBuf.clear();
        m_modified = false;
        removeVisibleRow(at);
        // The row pushed down by Insert() is back at this index. After Append() there is none, and
        // the last row becomes current.
        m_cur = ensureRow(at) ? at : visibleCount() - 1;
        notify(Change::StateChanged, m_cur, m_cur);
    } else {
        setState(dsBrowse);
        notify(Change::RowChanged, m_cur, m_cur);
    }
    fire(AfterCancel);
}

void TDataSet::Delete()
{
    checkActive();
    if (m_state == dsInsert) {
        // A row that was never saved is simply withdrawn; nothing is deleted from the data source.
        Cancel();
        return;
    }
    if (IsEmpty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset."));
    if (!CanModify())
        fail(QStringLiteral("Cannot modify a read-only dataset."));
    fire(BeforeDelete);
    fire(BeforeScroll);
    // During an edit the original values are passed on, since the buffer may hold an altered key.
    const TRow original = m_state == dsEdit ? m_oldBuf : visibleRow(m_cur);
    // Comes before any change in memory, so a refused deletion leaves the row where it was.
    writeDelete(original);
    const int at = m_cur;
    m_state = dsBrowse;
    m_editBuf.clear();
    m_oldBuf.clear();
    m_modified = false;
    removeVisibleRow(at);
    // The following row moves into the gap and becomes current. After deleting the last row the
    // cursor steps back and m_eof is set.
    if (ensureRow(at)) {
        m_cur = at;
        m_eof = false;
    } else {
        m_cur = visibleCount() - 1;
        m_eof = true;
    }
    m_bof = m_cur <= 0;
    notify(Change::StateChanged, m_cur, m_cur);
    fire(AfterDelete);
    notify(Change::Scrolled, m_cur, m_cur);
    fire(AfterScroll);
}

// --- finding and filtering -------------------------------------------------------------

namespace {

bool valueMatches(TFieldType type, const QVariant& raw, const QVariant& want, TLocateOptions options)
{
    const bool wantNull = !want.isValid() || want.isNull();
    const bool rawNull = !raw.isValid() || raw.isNull();
    // Null matches null and nothing else, so looking for an empty text does not find a null.
    if (wantNull || rawNull)
        return wantNull && rawNull;
    if (type == ftString || type == ftUnknown) {
        const QString s = raw.toString();
        const QString w = want.toString();
        const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // As a partial key "Ab" finds "Abbey". Both options apply to text; other types are
        // compared as whole values.
        return (options & loPartialKey) ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
    }
    return fieldValuesEqual(type, raw, want);
}

QVariantList asList(const QVariant& v)
{
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    return {v};
}

} // namespace

int TDataSet::findRow(const QList<int>& fields, const QVariantList& values, TLocateOptions options)
{
    if (fields.size() != values.size())
        fail(QStringLiteral("Locate needs one value for each key field."));
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        const TField& f = *m_fields[size_t(fields[i])];
        // Wanted values are converted once, before the scan. Text stays as given.
        wanted << (f.m_type == ftString ? values[i] : coerceToFieldType(f.m_type, values[i], f.m_name));
    }
    // Reads further pages as it goes, so a search without a match reads the whole data.
    for (int r = 0; ensureRow(r); ++r) {
        const TRow& row = visibleRow(r);
        bool all = true;
        for (int i = 0; all && i < fields.size(); ++i)
            all = valueMatches(m_fields[size_t(fields[i])]->m_type, row.at(fields[i]), wanted[i], options);
        if (all)
            return r;
    }
    return -1;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    return Locate(keyFields, asList(keyValues), options);
}

bool TDataSet::Locate(const QString& keyFields, const QVariantList& keyValues, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QList<int> fields = fieldIndexes(keyFields);
    fire(BeforeScroll);
    const int r = findRow(fields, keyValues, options);
    // A miss leaves the cursor where it was, though BeforeScroll has fired and a pending edit has
    // already been posted or cancelled.
    if (r < 0)
        return false;
    setCurrent(r);
    m_bof = m_eof = false;
    fire(AfterScroll);
    return true;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields)
{
    checkActive();
    const int r = findRow(fieldIndexes(keyFields), keyValues, 0);
    if (r < 0)
        return {};
    const QList<int> results = fieldIndexes(resultFields);
    TRow* saved = m_calcTarget;
    // Points field reads at the found row, so the cursor stays put, no scroll events fire and a
    // pending edit is left alone.
    m_calcTarget = &visibleRow(r);
    QVariantList out;
    for (int i : results)
        out << m_fields[size_t(i)]->AsVariant();
    m_calcTarget = saved;
    // One result field gives its bare value, several give a list in the order asked for.
    return out.size() == 1 ? out.first() : QVariant(out);
}

void TDataSet::SetFiltered(bool filtered)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    // On a closed dataset the flag is just remembered; Open() takes it into account when it
    // decides on a view.
    if (Active())
        ApplyFilter();
}

void TDataSet::ApplyFilter()
{
    if (!Active())
        return;
    CheckBrowseMode();
    reapplyRowChoice(filterInData());
}

void TDataSet::reapplyRowChoice(bool inData)
{
    if (inData) {
        // The data source chooses the rows, so the query has to run again.
        reopenData();
    } else {
        notify(Change::AboutToReset);
        rebuildView();
        // All rows held so far may be refused, so further pages are read until one is accepted or
        // the data ends.
        m_cur = ensureRow(0) ? 0 : -1;
        m_bof = true;
        m_eof = m_cur < 0;
        notify(Change::Reset);
    }
    fire(AfterScroll);
}

// --- search and sort ------------------------------------------------------------------

void TDataSet::storeSearch(const QStringList& fields, const QString& text)
{
    // Before the first opening there are no fields to check the names against. A refused name
    // throws here, before the former search is overwritten.
    if (!m_fields.empty())
        for (const QString& f : fields)
            FieldByName(f); // refuses a name that is not a field
    m_searchFields = fields;
    m_searchText = text;
}

void TDataSet::SetSearch(const QStringList& fields, const QString& text)
{
    if (fields == m_searchFields && text == m_searchText)
        return;
    if (Active())
        CheckBrowseMode();
    // Stored before the rows are chosen again, as both the query and the view read the new search.
    storeSearch(fields, text);
    if (Active())
        reapplyRowChoice(searchInData());
}

QList<TSortKey> ParseSortText(const QString& text)
{
    QList<TSortKey> keys;
    for (const QString& raw : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TSortKey k{raw.trimmed()};
        // "Name DESC; City" sorts by Name downwards, then by City upwards. The blank before the
        // word is part of the match, so a field whose name merely ends in those letters is left
        // whole.
        if (k.Name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            k.Desc = true;
            k.Name = k.Name.chopped(5).trimmed();
        } else if (k.Name.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            k.Name = k.Name.chopped(4).trimmed();
        }
        keys << k;
    }
    return keys;
}

QList<std::pair<int, bool>> TDataSet::ParseSortFields(const QString& fields) const
{
    QList<std::pair<int, bool>> keys;
    for (const TSortKey& k : ParseSortText(fields))
        keys.append({FieldByName(k.Name).Index(), k.Desc});
    return keys;
}

void TDataSet::SetSortFields(const QString& fields)
{
    // Sorting comes first: an unknown field throws and the former sort text stays in place. A
    // closed dataset just remembers the text.
    if (Active())
        sortRowsInMemory(fields);
    m_sortFields = fields;
}

void TDataSet::sortRowsInMemory(const QString& fields)
{
    checkActive();
    CheckBrowseMode();
    const QList<std::pair<int, bool>> keys = ParseSortFields(fields);
    if (keys.isEmpty())
        return;
    // Pages read after the sort would be added at the end, out of order.
    FetchAll();
    std::vector<TFieldType> types;
    for (const auto& k : keys)
        types.push_back(m_fields[size_t(k.first)]->m_type);
    // A stable sort keeps rows with equal keys in their present order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TRow& a, const TRow& b) {
        for (int i = 0; i < keys.size(); ++i) {
            const int c = compareFieldValues(types[size_t(i)], a.at(keys[i].first), b.at(keys[i].first));
            // The first key that differs decides, and a descending key turns the test round. Equal
            // rows must give false both ways, as the sort requires.
            if (c != 0)
                return keys[i].second ? c > 0 : c < 0;
        }
        return false;
    });
    // The view holds positions in m_rows, which the sort has shuffled, so it must be rebuilt.
    rowsReplaced();
}

// --- master-detail ---------------------------------------------------------------------

void TDataSet::detachMaster()
{
    // The master must forget the link before it is destroyed, or its next notice would go to a
    // dead object.
    if (m_master && m_masterLink)
        m_master->RemoveObserver(m_masterLink.get());
    m_masterLink.reset();
    m_master = nullptr;
}

void TDataSet::SetMasterSource(TDataSet* master, const QString& masterFields, const QString& detailFields)
{
    if (master == this)
        fail(QStringLiteral("A dataset cannot be its own master."));
    detachMaster();
    m_masterFields.clear();
    m_detailFields.clear();
    m_detailIdx.clear();
    m_haveMasterKey = false;
    if (!master)
        return;
    for (const QString& f : masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_masterFields << f.trimmed();
    m_detailFieldsGiven = !detailFields.isEmpty();
    // Without detail fields the master's names are used on both sides.
    for (const QString& f : (detailFields.isEmpty() ? masterFields : detailFields).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_detailFields << f.trimmed();
    // Fields pair by position, so both lists need the same length and at least one name.
    if (m_masterFields.size() != m_detailFields.size() || m_masterFields.isEmpty())
        fail(QStringLiteral("Master and detail fields do not pair up."));
    m_master = master;
    m_masterLink = std::make_unique<TDataSetLink>(this);
    master->AddObserver(m_masterLink.get());
    if (Active()) {
        resolveDetailFields();
        // Forced, because the rows on show were chosen without this master.
        masterChanged(true);
    }
}

void TDataSet::resolveDetailFields()
{
    m_detailIdx.clear();
    if (!m_master)
        return;
    for (const QString& name : m_detailFields) {
        // A link made here needs the field in each row, so a missing one throws; a query that
        // links by itself can do without it.
        const TField* f = linksInData() ? FindField(name) : &FieldByName(name);
        if (!f) { // the query links by itself and does not show the field
            m_detailIdx.clear();
            return;
        }
        m_detailIdx << f->Index();
    }
}

// A master row counts when at least one key part is not null. A closed or empty master, or one
// whose key parts are all null, reports no row.
QVariantList TDataSet::currentMasterKey(bool* hasRow) const
{
    *hasRow = false;
    QVariantList key;
    if (!m_master || !m_master->Active() || m_master->CurrentIndex() < 0)
        return key;
    for (const QString& f : m_masterFields)
        key << m_master->FieldByName(f).AsVariant();
    *hasRow = std::any_of(key.begin(), key.end(), [](const QVariant& v) { return v.isValid() && !v.isNull(); });
    return key;
}

QVariantList TDataSet::masterValues() const
{
    return m_haveMasterKey ? m_lastMasterKey : QVariantList();
}

void TDataSet::masterChanged(bool force)
{
    bool hasRow = false;
    const QVariantList key = currentMasterKey(&hasRow);
    // Moving between master rows with the same key does not load the detail again.
    if (!force && hasRow == m_haveMasterKey && key == m_lastMasterKey)
        return;
    // Noted even while the detail is closed, and before the pending edit is settled, so a repeated
    // notice with the same key returns at once.
    m_lastMasterKey = key;
    m_haveMasterKey = hasRow;
    if (!Active())
        return;
    // An unsaved detail row is posted or cancelled before its rows are replaced.
    CheckBrowseMode();
    if (linksInData()) {
        reopenData();
    } else {
        notify(Change::AboutToReset);
        rebuildView();
        m_cur = visibleCount() > 0 ? 0 : -1;
        m_bof = true;
        m_eof = m_cur < 0;
        notify(Change::Reset);
    }
    fire(AfterScroll);
}

std::optional<QVariant> FieldBefore(const TDataSet& ds, const QString& name)
{
    // A new row has no earlier value, which is different from an earlier value that was null.
    if (ds.State() == dsInsert)
        return std::nullopt;
    return ds.FieldByName(name).OldValue();
}

bool FieldChanged(const TDataSet& ds, const QString& name)
{
    const TField& f = ds.FieldByName(name);
    const auto old = FieldBefore(ds, name);
    // In a new row every field counts as changed.
    if (!old)
        return true;
    // Going from null to a value, or back, is a change in itself; values are compared when both
    // sides have one.
    if (old->isNull() != f.IsNull())
        return true;
    return !f.IsNull() && !fieldValuesEqual(f.DataType(), *old, f.AsVariant());
}

} // namespace hlm
