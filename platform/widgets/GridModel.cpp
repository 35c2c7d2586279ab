/*
 * Presents a dataset as a flat list or, with a group column set, as a two-level tree of group rows
 * over data rows. Field values come through an inner DataSetModel or straight from the dataset,
 * while ticks, groups and footer texts are held here. Structural changes run between beginChange
 * and endChange, which rebuild the column map and groups before views look again. Grouping reads
 * all rows, whereas a flat list keeps paging and may have the database engine sum its footers.
 * Footer texts are cached until a change marks them stale and summariesChanged is sent.
 */
#include "platform/widgets/GridModel.h"

#include "platform/text/NumberFormat.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/UKFormat.h"

#include <QFont>
#include <QLocale>
#include <cmath>

namespace hlm {

namespace {

// The internalId of top-level rows. A data row inside group g carries g + 1, so 0 can never mean a
// group's child.
constexpr quintptr kTopLevel = 0;

// Ticks and groups are looked up by this text, so a null key and an empty text key count as the
// same.
QString keyText(const QVariant& key)
{
    return key.isNull() ? QString() : key.toString();
}

Money toMoney(const QVariant& v)
{
    return v.userType() == qMetaTypeId<Money>() ? v.value<Money>() : Money::fromVariant(v);
}

double toDouble(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>().toDouble();
    return v.toDouble();
}

} // namespace

// Count takes every value, nulls included; the other kinds skip nulls and give an invalid value
// when nothing is left. For 2, null and 4, Count is 3, Sum is 6 and Average is 3, not 2.
QVariant SummariseValues(TAggregateKind kind, TFieldType type, const QVariantList& values)
{
    if (kind == TAggregateKind::Count)
        return qint64(values.size());
    QVariantList present;
    for (const QVariant& v : values)
        if (v.isValid() && !v.isNull())
            present << v;
    if (present.isEmpty())
        return {};
    switch (kind) {
    case TAggregateKind::Min:
    case TAggregateKind::Max: {
        // Strict comparison keeps the earliest of equal values.
        QVariant best = present.first();
        for (const QVariant& v : present) {
            const int c = compareFieldValues(type, v, best);
            if ((kind == TAggregateKind::Min && c < 0) || (kind == TAggregateKind::Max && c > 0))
                best = v;
        }
        return best;
    }
    case TAggregateKind::Sum:
        if (type == ftMoney) {
            Money sum;
            for (const QVariant& v : present)
                sum += toMoney(v);
            return QVariant::fromValue(sum);
        }
        // Whole numbers are added as qint64 to stay exact beyond what a double can hold. A boolean
        // adds 1 when true, so its sum is the number of true rows.
        if (type == ftInteger || type == ftLargeint || type == ftAutoInc || type == ftBoolean) {
            qint64 sum = 0;
            for (const QVariant& v : present)
                sum += v.toLongLong();
            return sum;
        }
        {
            double sum = 0;
            for (const QVariant& v : present)
                sum += toDouble(v);
            return sum;
        }
    // Average is a plain double even for money, which is why SummaryDisplayText treats a money
    // average apart from a money sum.
    default: {
        double sum = 0;
        for (const QVariant& v : present)
            sum += toDouble(v);
        return sum / double(present.size());
    }
    }
}

QString SummaryDisplayText(const TGridSummary& summary, TFieldType type, const QVariant& value)
{
    const bool counted = summary.Kind == TAggregateKind::Count;
    // No value shows as a blank, except for a count, which shows zero in the summary's format.
    if (!value.isValid() || value.isNull())
        return counted ? FormatNumberPattern(0, summary.Format) : QString();
    // Decides whether number formatting applies. The minimum of a date column, for example, is not
    // numeric and is shown as the field shows it, whatever Format says.
    const bool numeric = counted || summary.Kind == TAggregateKind::Average || isNumericFieldType(type)
                         || type == ftBoolean;
    if (!numeric)
        return fieldDisplayText(type, value);
    if (summary.Unsigned && !counted) {
        QVariant positive = value;
        if (type == ftMoney) {
            const Money m = toMoney(value);
            positive = QVariant::fromValue(m.toDouble() < 0 ? -m : m);
        } else if (type == ftInteger || type == ftLargeint || type == ftAutoInc || type == ftBoolean) {
            positive = qAbs(value.toLongLong());
        } else if (toDouble(value) < 0) {
            positive = -toDouble(value);
        }
        // The second call has Unsigned off, so it goes one level deep and formats the positive
        // value by the ordinary rules: an integer sum of -12 is shown as 12.
        return SummaryDisplayText({summary.Kind, summary.Format, false}, type, positive);
    }
    // A format of the summary's own wins over the money and field display below.
    if (!summary.Format.isEmpty())
        return FormatNumberPattern(toDouble(value), summary.Format);
    // A money average arrives as a double, so it is scaled and rounded to the nearest whole Money
    // unit before formatting; a sum, minimum or maximum is already a money value.
    if (type == ftMoney && !counted)
        return summary.Kind == TAggregateKind::Average ? FormatMoneyUK(Money::fromUnits(std::llround(value.toDouble() * Money::Scale)))
                                                       : FormatMoneyUK(toMoney(value));
    if (counted)
        return QString::number(value.toLongLong());
    return summary.Kind == TAggregateKind::Average ? QString::number(value.toDouble(), 'f', 2)
                                                   : fieldDisplayText(type, value);
}

// An unknown field name gives an invalid value instead of an error, so style callbacks may ask for
// fields the dataset lacks.
QVariant TGridRow::Value(const QString& fieldName) const
{
    const int f = m_ds.FieldIndex(fieldName);
    return f < 0 ? QVariant() : m_ds.VariantAt(m_row, f);
}

QString TGridRow::Text(const QString& fieldName) const
{
    const int f = m_ds.FieldIndex(fieldName);
    return f < 0 ? QString() : m_ds.DisplayTextAt(m_row, f);
}

TGridModel::TGridModel(QObject* parent) : QAbstractItemModel(parent), m_src(std::make_unique<DataSetModel>())
{
    connectSource();
}

TGridModel::~TGridModel() = default;

// Opens a model reset unless one is open already. Changes made here can set off the source's own
// reset signals, and a second beginResetModel inside the first would break the pairing Qt
// requires.
void TGridModel::beginChange()
{
    if (!m_resetting) {
        m_resetting = true;
        beginResetModel();
    }
}

// The order matters: views query the model as soon as endResetModel runs, so the column map and
// groups must be ready by then. The first call closes the reset; a later one without an open reset
// just recomputes.
void TGridModel::endChange()
{
    resolveSourceColumns();
    rebuildGroups();
    m_footersValid = false;
    if (m_resetting) {
        m_resetting = false;
        endResetModel();
    }
    emit summariesChanged();
}

// Relays the inner model's signals. Flat, the rows match one to one and the row signals can be
// passed on; grouped, a source row has no fixed place in the tree, so the whole model is reset.
void TGridModel::connectSource()
{
    DataSetModel* s = m_src.get();
    connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginChange(); });
    connect(s, &QAbstractItemModel::modelReset, this, [this] { endChange(); });
    // Rows read or removed: flat, passed on as they are; grouped, the groups are made again.
    connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        grouped() ? beginChange() : beginInsertRows({}, first, last);
    });
    connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        grouped() ? beginChange() : beginRemoveRows({}, first, last);
    });
    auto rowsDone = [this](bool inserted) {
        if (grouped()) {
            endChange();
            return;
        }
        inserted ? endInsertRows() : endRemoveRows();
        // Rows paged in change nothing the engine summed; rows added or removed here do.
        TDataSet* ds = dataSet();
        // m_footersInEngine tells that the cached footers came from Aggregate and cover unread
        // rows too. Footers summed from the loaded rows are outdated by any insertion.
        if (inserted && m_footersInEngine && ds && ds->State() == dsBrowse)
            return;
        m_footersValid = false;
        emit summariesChanged();
    };
    connect(s, &QAbstractItemModel::rowsInserted, this, [rowsDone] { rowsDone(true); });
    connect(s, &QAbstractItemModel::rowsRemoved, this, [rowsDone] { rowsDone(false); });
    connect(s, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
        m_footersValid = false;
        if (grouped()) {
            // A changed value may belong to another group now.
            beginChange();
            endChange();
            return;
        }
        // The whole row is reported because source columns are numbered differently, one field may
        // feed several columns, and cellStyle may look at any field.
        emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
        emit summariesChanged();
    });
}

void TGridModel::setDataSet(TDataSet* ds)
{
    beginChange();
    m_src->setDataSet(ds);
    // Ticks are kept by row key, and the keys of one dataset mean nothing in another.
    m_ticks.clear();
    endChange();
}

void TGridModel::setColumns(const QList<TGridColumn>& columns)
{
    beginChange();
    m_columns = columns;
    // Ticks are stored under the column's index, which may stand for another column now.
    m_ticks.clear();
    // Grouping is also kept by index: it survives while the index exists and is dropped otherwise.
    if (m_groupColumn >= columns.size())
        m_groupColumn = -1;
    m_src->setColumns(fieldNames());
    endChange();
}

// Two columns on the same field, compared without regard to case, share one source column.
QStringList TGridModel::fieldNames() const
{
    QStringList fields;
    for (const TGridColumn& c : m_columns)
        if (c.Kind == TGridColumnKind::Field && !fields.contains(c.FieldName, Qt::CaseInsensitive))
            fields << c.FieldName;
    return fields;
}

// Unlike setColumns, this keeps the ticks and the grouping, since the other columns stay in their
// places. A column out of range is ignored.
void TGridModel::replaceColumn(int column, const TGridColumn& definition)
{
    if (column < 0 || column >= m_columns.size())
        return;
    beginChange();
    m_columns[column] = definition;
    m_src->setColumns(fieldNames());
    endChange();
}

// Maps each column to its place in m_src, with -1 for columns that have no field. It must run
// after m_src has its new columns, as endChange does.
void TGridModel::resolveSourceColumns()
{
    m_srcColumn.assign(size_t(m_columns.size()), -1);
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Kind == TGridColumnKind::Field)
            m_srcColumn[size_t(i)] = m_src->columnOf(m_columns[i].FieldName);
}

int TGridModel::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TGridModel::setReadOnly(bool readOnly)
{
    m_src->setReadOnly(readOnly);
}

void TGridModel::setGroupColumn(int column)
{
    // A column out of range or without a field cannot be grouped by and is taken as a request to
    // ungroup.
    if (column >= m_columns.size() || (column >= 0 && m_columns[column].Kind != TGridColumnKind::Field))
        column = -1;
    if (column == m_groupColumn)
        return;
    beginChange();
    m_groupColumn = column;
    endChange();
}

// Sorts the loaded rows into groups by key and shown text, then orders the groups and builds the
// maps from a row back to its group and place. Without an active dataset or the field, the groups
// stay empty.
void TGridModel::rebuildGroups()
{
    m_groups.clear();
    m_groupOfRow.clear();
    m_posInGroup.clear();
    TDataSet* ds = dataSet();
    if (!grouped() || !ds || !ds->Active())
        return;
    const TGridColumn& c = m_columns[m_groupColumn];
    const int f = ds->FieldIndex(c.FieldName);
    if (f < 0)
        return;
    // Grouping needs every row: a group's rows may come last.
    ds->FetchAll();
    const int n = ds->LoadedRowCount();
    // Month groups have a date as key whatever the field's type, so they must be compared as
    // dates.
    const TFieldType type = c.GroupInterval == TGroupInterval::Month ? ftDate : ds->Fields(f).DataType();
    QHash<QString, int> byKey;
    m_groupOfRow.assign(size_t(n), -1);
    m_posInGroup.assign(size_t(n), -1);
    for (int r = 0; r < n; ++r) {
        QVariant key = ds->VariantAt(r, f);
        QString text;
        if (c.GroupInterval == TGroupInterval::Month) {
            const QDate d = VariantToDate(key);
            // The first of the month stands for the whole month: 5 March 2024 and 28 March 2024
            // both get the key 1 March 2024 and the text "March 2024". Values without a valid date
            // share one group with an empty text.
            key = d.isValid() ? QVariant(QDate(d.year(), d.month(), 1)) : QVariant();
            text = d.isValid() ? QLocale(QLocale::English, QLocale::UnitedKingdom).toString(d, QStringLiteral("MMMM yyyy"))
                               : QString();
        } else {
            text = cellText(r, c);
        }
        // Key and text together identify a group, so different values that show the same text stay
        // apart. The control character keeps the two parts from running into each other.
        const QString k = keyText(key) + QChar(0x1f) + text;
        auto it = byKey.find(k);
        if (it == byKey.end()) {
            it = byKey.insert(k, int(m_groups.size()));
            m_groups.push_back({key, text, {}});
        }
        // Rows are visited in ascending order, so within a group they keep the dataset's order.
        m_groups[size_t(*it)].rows.push_back(r);
    }
    // Groups follow the value, not the text, so January comes before April; the text decides only
    // between equal keys.
    std::stable_sort(m_groups.begin(), m_groups.end(), [type](const Group& a, const Group& b) {
        const int cmp = compareFieldValues(type, a.key, b.key);
        return cmp != 0 ? cmp < 0 : a.text < b.text;
    });
    // Filled after the sort because sorting changes the group numbers. indexOfSourceRow relies on
    // both maps.
    for (size_t g = 0; g < m_groups.size(); ++g)
        for (size_t i = 0; i < m_groups[g].rows.size(); ++i) {
            m_groupOfRow[size_t(m_groups[g].rows[i])] = int(g);
            m_posInGroup[size_t(m_groups[g].rows[i])] = int(i);
        }
}

// With caption "Town", group text "Leeds" and one unformatted count of 3, the result is "Town:
// Leeds  (3)". Columns with an empty summary are left out, so no stray commas appear.
QString TGridModel::groupText(int group) const
{
    const Group& g = m_groups.at(size_t(group));
    QString text = m_columns[m_groupColumn].Caption + QStringLiteral(": ") + g.text;
    QStringList sums;
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString s = groupSummaryText(group, c);
        if (!s.isEmpty())
            sums << s;
    }
    if (!sums.isEmpty())
        text += QStringLiteral("  (") + sums.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

QString TGridModel::groupSummaryText(int group, int column) const
{
    const TGridColumn& c = m_columns.at(column);
    if (!c.GroupSummary)
        return {};
    return summaryText(c, *c.GroupSummary, summaryValue(c, *c.GroupSummary, &m_groups.at(size_t(group)).rows));
}

// Summarises the given rows, or every loaded row when rows is null. Rows not fetched yet are not
// seen, so footerText fetches them first or asks the engine.
QVariant TGridModel::summaryValue(const TGridColumn& c, const TGridSummary& s, const std::vector<int>* rows) const
{
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active())
        return {};
    const int f = c.Kind == TGridColumnKind::Field ? ds->FieldIndex(c.FieldName) : -1;
    if (c.Kind == TGridColumnKind::Tick) {
        // The ticks of a tick column: counted, whatever the kind asked.
        qint64 n = 0;
        // The index comes from the address, so c must refer to an element of m_columns; a copy
        // would give a meaningless number.
        const int col = int(&c - m_columns.data());
        const int count = rows ? int(rows->size()) : ds->LoadedRowCount();
        for (int i = 0; i < count; ++i)
            n += isTicked(col, rowKey(rows ? (*rows)[size_t(i)] : i)) ? 1 : 0;
        return n;
    }
    if (f < 0 && s.Kind != TAggregateKind::Count)
        return {};
    QVariantList values;
    const int count = rows ? int(rows->size()) : ds->LoadedRowCount();
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int r = rows ? (*rows)[size_t(i)] : i;
        // A count on a column without a field needs one entry per row, so a filler value stands in
        // for each.
        values << (f >= 0 ? ds->VariantAt(r, f) : QVariant(true));
    }
    return SummariseValues(s.Kind, f >= 0 ? ds->Fields(f).DataType() : ftInteger, values);
}

QString TGridModel::summaryText(const TGridColumn& c, const TGridSummary& s, const QVariant& value) const
{
    TDataSet* ds = dataSet();
    const int f = ds && c.Kind == TGridColumnKind::Field ? ds->FieldIndex(c.FieldName) : -1;
    return SummaryDisplayText(s, f >= 0 ? ds->Fields(f).DataType() : ftInteger, value);
}

// Nothing is computed here; the next footerText call does the work.
void TGridModel::refreshFooters()
{
    m_footersValid = false;
    emit summariesChanged();
}

// The first call after a change fills the cache for all columns with a footer, and later calls
// only look up.
QString TGridModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size() || !m_columns[column].Footer)
        return {};
    if (m_footersValid)
        return m_footerCache.value(column);
    m_footerCache.clear();
    // Set before the work, so a missing dataset or a failed sum is remembered as blank and not
    // tried again on every repaint.
    m_footersValid = true;
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active())
        return {};
    // Rows not read yet are summed by the engine, so that a long list keeps
    // paging in; a filter that runs here (OnFilterRecord) needs every row read.
    auto* sqlDs = dynamic_cast<TSqlDataSet*>(ds);
    // The engine is asked only while rows are unread and no filter callback runs here. With 200 of
    // 5000 rows loaded, a plain SQL list gets its sums from Aggregate and stays at 200.
    const bool inEngine = sqlDs && ds->CanFetchMore() && !(ds->Filtered() && ds->OnFilterRecord);
    m_footersInEngine = inEngine;
    QList<int> engineColumns;
    QList<TSqlDataSet::TAggregate> wanted;
    if (!inEngine && ds->CanFetchMore())
        ds->FetchAll();
    for (int i = 0; i < m_columns.size(); ++i) {
        const TGridColumn& c = m_columns[i];
        if (!c.Footer)
            continue;
        // The engine knows nothing of ticks, so tick columns are counted here over the loaded
        // rows.
        if (inEngine && c.Kind != TGridColumnKind::Tick) {
            engineColumns << i;
            wanted.append({c.Footer->Kind, c.Kind == TGridColumnKind::Field ? c.FieldName : QString()});
        } else {
            m_footerCache.insert(i, summaryText(c, *c.Footer, summaryValue(c, *c.Footer, nullptr)));
        }
    }
    if (!wanted.isEmpty()) {
        try {
            // One call fetches all the sums; result k belongs to column engineColumns[k], so the
            // two lists must grow together.
            const QVariantList values = sqlDs->Aggregate(wanted);
            for (int k = 0; k < engineColumns.size(); ++k) {
                const TGridColumn& c = m_columns[engineColumns[k]];
                m_footerCache.insert(engineColumns[k], summaryText(c, *c.Footer, values.value(k)));
            }
        } catch (const std::exception&) {
            // A footer that cannot be summed stays empty; the list itself is fine.
        }
    }
    return m_footerCache.value(column);
}

// Without a usable key field the row number serves as key, and a tick then belongs to a position
// instead of a record.
QVariant TGridModel::rowKey(int sourceRow) const
{
    TDataSet* ds = dataSet();
    if (!ds || m_keyField.isEmpty())
        return sourceRow;
    const int f = ds->FieldIndex(m_keyField);
    return f < 0 ? QVariant(sourceRow) : ds->VariantAt(sourceRow, f);
}

bool TGridModel::isTicked(int column, const QVariant& key) const
{
    const auto it = m_ticks.constFind(column);
    return it != m_ticks.constEnd() && it->contains(keyText(key));
}

// Sends the summary signal but no dataChanged; setData adds that for the cell it was called on.
void TGridModel::setTicked(int column, const QVariant& key, bool ticked)
{
    if (ticked)
        m_ticks[column].insert(keyText(key));
    else
        m_ticks[column].remove(keyText(key));
    m_footersValid = false;
    emit summariesChanged();
}

// Only loaded rows are searched, and the loop stops as soon as as many keys are found as are
// ticked.
QVariantList TGridModel::tickedKeys(int column) const
{
    // In the order of the rows, as the keys of the rows read.
    QVariantList out;
    TDataSet* ds = dataSet();
    if (!ds || !m_ticks.contains(column))
        return out;
    const QSet<QString>& set = m_ticks[column];
    for (int r = 0; r < ds->LoadedRowCount() && out.size() < set.size(); ++r) {
        const QVariant k = rowKey(r);
        if (set.contains(keyText(k)))
            out << k;
    }
    return out;
}

void TGridModel::clearTicks(int column)
{
    m_ticks.remove(column);
    // An empty model has no last row to build an index from.
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    m_footersValid = false;
    emit summariesChanged();
}

// --- structure ------------------------------------------------------------------------

int TGridModel::sourceRow(const QModelIndex& idx) const
{
    if (!idx.isValid())
        return -1;
    if (!grouped())
        return idx.row();
    // Group rows stand for no dataset row, so callers must expect -1.
    if (idx.internalId() == kTopLevel)
        return -1;
    // The internalId is one above the group number: id 3 with row 5 is the sixth row of group 2.
    return m_groups[size_t(idx.internalId() - 1)].rows[size_t(idx.row())];
}

bool TGridModel::isGroupRow(const QModelIndex& idx) const
{
    return idx.isValid() && grouped() && idx.internalId() == kTopLevel;
}

// The reverse of sourceRow. It gives an invalid index for a row that is negative, not loaded or in
// no group.
QModelIndex TGridModel::indexOfSourceRow(int row, int column) const
{
    if (row < 0)
        return {};
    if (!grouped())
        return row < rowCount() ? index(row, column) : QModelIndex();
    if (size_t(row) >= m_groupOfRow.size() || m_groupOfRow[size_t(row)] < 0)
        return {};
    return createIndex(m_posInGroup[size_t(row)], column, quintptr(m_groupOfRow[size_t(row)] + 1));
}

// Data rows under a group get the group's number plus one as internalId, which is how parent and
// sourceRow find the group again.
QModelIndex TGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= m_columns.size())
        return {};
    if (!parent.isValid())
        return row < rowCount() ? createIndex(row, column, kTopLevel) : QModelIndex();
    if (!isGroupRow(parent) || size_t(row) >= m_groups[size_t(parent.row())].rows.size())
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TGridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !grouped() || child.internalId() == kTopLevel)
        return {};
    // By Qt's convention children hang under column 0, the one column for which rowCount reports
    // them.
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return grouped() ? int(m_groups.size()) : m_src->rowCount();
    if (isGroupRow(parent) && parent.column() == 0)
        return int(m_groups[size_t(parent.row())].rows.size());
    return 0;
}

int TGridModel::columnCount(const QModelIndex&) const
{
    return int(m_columns.size());
}

// Columns without a field, or whose field the source lacks, give an invalid index.
QModelIndex TGridModel::sourceIndex(int row, int column) const
{
    const int sc = column >= 0 && size_t(column) < m_srcColumn.size() ? m_srcColumn[size_t(column)] : -1;
    return sc < 0 ? QModelIndex() : m_src->index(row, sc);
}

// The first rule that applies wins: the column's own text function, its value list, its number
// format, then the dataset's text. Grouping uses the same text, so group captions match the cells.
QString TGridModel::cellText(int row, const TGridColumn& c) const
{
    TDataSet* ds = dataSet();
    const int f = ds ? ds->FieldIndex(c.FieldName) : -1;
    if (f < 0)
        return {};
    if (c.OnGetText)
        return c.OnGetText(ds->VariantAt(row, f));
    if (c.Values) {
        // The picture comes from data under Qt::DecorationRole, so the text stays blank.
        if (c.PicturesOnly)
            return {};
        const QVariant v = ds->VariantAt(row, f);
        const TFieldType t = ds->Fields(f).DataType();
        // The first matching item is used, and a null value matches an item whose value is null. A
        // value not in the list falls through to the dataset's text.
        for (const TGridValueItem& item : c.Values())
            if (fieldValuesEqual(t, v, item.Value) || (v.isNull() && item.Value.isNull()))
                return item.Text;
        return ds->DisplayTextAt(row, f);
    }
    if (!c.DisplayFormat.isEmpty()) {
        const QVariant v = ds->VariantAt(row, f);
        // Keeps a null blank, where the conversion to a number would show it as zero.
        if (v.isNull() || !v.isValid())
            return {};
        return FormatNumberPattern(toDouble(v), c.DisplayFormat);
    }
    if (ds->Fields(f).DataType() == ftBoolean)
        return {};
    return ds->DisplayTextAt(row, f);
}

QVariant TGridModel::data(const QModelIndex& idx, int role) const
{
    if (!idx.isValid() || idx.column() >= m_columns.size())
        return {};
    // Group rows are answered first because no dataset row stands behind them; their text sits in
    // column 0 alone.
    if (isGroupRow(idx)) {
        switch (role) {
        case Qt::DisplayRole:
            return idx.column() == 0 ? QVariant(groupText(idx.row())) : QVariant();
        case GroupRowRole:
            return true;
        case SourceRowRole:
            return -1;
        case Qt::FontRole: {
            QFont f;
            f.setBold(true);
            return f;
        }
        default:
            return {};
        }
    }
    const int row = sourceRow(idx);
    const TGridColumn& c = m_columns[idx.column()];
    TDataSet* ds = dataSet();
    if (!ds || row < 0)
        return {};
    if (role == SourceRowRole)
        return row;
    if (role == GroupRowRole)
        return false;
    // cellStyle runs anew for each of the three roles, on every repaint of a cell, so it should be
    // quick and free of side effects.
    if (role == Qt::FontRole || role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
        if (!cellStyle)
            return {};
        TGridCellStyle style;
        cellStyle(TGridRow(*ds, row), c, style);
        if (role == Qt::ForegroundRole)
            return style.Text ? QVariant(*style.Text) : QVariant();
        if (role == Qt::BackgroundRole)
            return style.Background ? QVariant(*style.Background) : QVariant();
        // Without a font setting nothing is returned, so the view keeps its own font; otherwise
        // strike-out and bold are laid over the style's font or the default one.
        if (!style.Font && !style.StrikeOut && !style.Bold)
            return {};
        QFont font = style.Font.value_or(QFont());
        if (style.StrikeOut)
            font.setStrikeOut(true);
        if (style.Bold)
            font.setBold(true);
        return font;
    }
    switch (c.Kind) {
    case TGridColumnKind::ColourStrip:
        if (role == StripColourRole)
            return stripColour ? stripColour(TGridRow(*ds, row)) : QColor(Qt::white);
        return {};
    case TGridColumnKind::Tick:
        if (role == Qt::CheckStateRole)
            return isTicked(idx.column(), rowKey(row)) ? Qt::Checked : Qt::Unchecked;
        return {};
    case TGridColumnKind::Field:
        break;
    }
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, c);
    case Qt::ToolTipRole:
        return {};
    case Qt::DecorationRole: {
        if (!c.Values)
            return {};
        const int f = ds->FieldIndex(c.FieldName);
        const QVariant v = ds->VariantAt(row, f);
        for (const TGridValueItem& item : c.Values())
            if (fieldValuesEqual(ds->Fields(f).DataType(), v, item.Value))
                return item.Icon.isNull() ? QVariant() : QVariant(item.Icon);
        return {};
    }
    case Qt::CheckStateRole:
        // A column with its own editor or a value list shows text or a picture, so no check box is
        // drawn even for a boolean field.
        if (!c.Editor.isEmpty() || c.Values)
            return {};
        return m_src->data(sourceIndex(row, idx.column()), role);
    default:
        return m_src->data(sourceIndex(row, idx.column()), role);
    }
}

// Ticks are stored in this model and never reach the dataset; field values are handed to m_src,
// and group rows refuse both.
bool TGridModel::setData(const QModelIndex& idx, const QVariant& value, int role)
{
    if (!idx.isValid() || isGroupRow(idx))
        return false;
    const int row = sourceRow(idx);
    const TGridColumn& c = m_columns[idx.column()];
    if (c.Kind == TGridColumnKind::Tick) {
        if (role != Qt::CheckStateRole)
            return false;
        setTicked(idx.column(), rowKey(row), value.toInt() == Qt::Checked);
        // m_src knows nothing of ticks and cannot announce the change, so it is sent from here.
        emit dataChanged(idx, idx, {Qt::CheckStateRole});
        return true;
    }
    if (c.Kind != TGridColumnKind::Field || c.ReadOnly)
        return false;
    // No dataChanged is sent here; the handler in connectSource passes on the one from m_src.
    return m_src->setData(sourceIndex(row, idx.column()), value, role);
}

// Group rows are enabled but not selectable. For a field column, the source's flags decide whether
// it can be edited at all, and the column decides how.
Qt::ItemFlags TGridModel::flags(const QModelIndex& idx) const
{
    if (!idx.isValid())
        return Qt::NoItemFlags;
    if (isGroupRow(idx))
        return Qt::ItemIsEnabled;
    const TGridColumn& c = m_columns[idx.column()];
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (c.Kind == TGridColumnKind::Tick)
        return fl | Qt::ItemIsUserCheckable;
    if (c.Kind != TGridColumnKind::Field || c.ReadOnly)
        return fl;
    // The read-only state set through setReadOnly lives in m_src, so its flags have to be asked.
    const Qt::ItemFlags src = m_src->flags(sourceIndex(sourceRow(idx), idx.column()));
    if (src & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) {
        // Columns with their own editor or a value list edit through it.
        if (!c.Editor.isEmpty() || c.Values)
            return fl | Qt::ItemIsEditable;
        return fl | (src & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    }
    return fl;
}

// The hint is offered only when there is one; other roles are left to the view's defaults.
QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].Caption;
    if (role == Qt::ToolTipRole && !m_columns[section].Hint.isEmpty())
        return m_columns[section].Hint;
    return {};
}

// Paging is for the flat list alone: rebuildGroups has already fetched every row, and data rows
// have no children to fetch.
bool TGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !grouped() && m_src->canFetchMore();
}

void TGridModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && !grouped())
        m_src->fetchMore();
}

} // namespace hlm
