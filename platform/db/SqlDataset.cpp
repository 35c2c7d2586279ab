#include "platform/db/SqlDataset.h"

#include "platform/db/PgCursor.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/FilterCriteria.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/SqliteReader.h"
#include "platform/db/Unit.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace hlm {

namespace {

// SQLite keeps the declared type of a column; the driver reduces it to a handful
// of Qt types, which loses dates and money, so the declaration is read directly.
TFieldType typeFromDeclaration(const QByteArray& declared, int* size)
{
    const QByteArray d = declared.trimmed().toUpper();
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)"));
    const auto m = sizeRe.match(QString::fromLatin1(d));
    if (m.hasMatch())
        *size = m.captured(1).toInt();
    if (d.isEmpty())
        return ftUnknown;
    if (d.startsWith("MONEY") || d.startsWith("NUMERIC(19,4)") || d.startsWith("DECIMAL(19,4)"))
        return ftMoney;
    if (d == "DATE")
        return ftDate;
    if (d == "TIME")
        return ftTime;
    if (d.startsWith("DATETIME") || d.startsWith("TIMESTAMP"))
        return ftDateTime;
    if (d.contains("BOOL"))
        return ftBoolean;
    if (d.contains("BIGINT"))
        return ftLargeint;
    if (d.contains("INT"))
        return ftInteger;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB") || d.startsWith("GUID"))
        return ftString;
    if (d.contains("BLOB") || d.contains("IMAGE") || d.contains("BYTEA"))
        return ftBlob;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.startsWith("NUMERIC")
        || d.startsWith("DECIMAL"))
        return ftFloat;
    return ftUnknown;
}

// A column as the QtSql driver describes it: its Qt type, length and precision.
struct DriverColumn {
    int typeId = QMetaType::QString;
    int length = -1;
    int precision = -1;
};

TFieldType typeFromDriver(const DriverColumn& c, int* size)
{
    switch (c.typeId) {
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Double:
        // The money columns are NUMERIC(19,4).
        return c.precision == 4 && c.length == 19 ? ftMoney : ftFloat;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        if (c.length > 0)
            *size = c.length;
        return ftString;
    }
}

// A column without a declared type (an expression) takes the type of its value.
TFieldType typeFromValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return ftInteger;
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftString;
    }
}

QSqlQuery runStatement(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        throw hlm::sql::queryError(q, db, sql);
    for (const QVariant& p : params)
        q.addBindValue(sql::bindable(p));
    if (!q.exec())
        throw hlm::sql::queryError(q, db, sql);
    return q;
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

} // namespace

// --- placeholders ----------------------------------------------------------------------

QString expandSqlParams(const QString& sql, const QVariantList& positional,
                        const std::function<bool(const QString&, QVariant*)>& named, QVariantList& out)
{
    QString result;
    result.reserve(sql.size());
    int nextPositional = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            const int stop = end < 0 ? n - 1 : end;
            result += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? n - 1 : end;
            result += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n - 1 : end + 1;
            result += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            result += QLatin1String("::");
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            QVariant v;
            if (!named || !named(name, &v))
                throw EDataSetError(QStringLiteral("Parameter '%1' has no value.").arg(name));
            out << v;
            result += QLatin1Char('?');
            i = j - 1;
        } else if (c == QLatin1Char('?')) {
            if (nextPositional >= positional.size())
                throw EDataSetError(QStringLiteral("The statement has more ? placeholders than values."));
            out << positional.at(nextPositional++);
            result += c;
        } else {
            result += c;
        }
    }
    return result;
}

QStringList sqlParamNames(const QString& sql)
{
    QStringList names;
    QVariantList ignored;
    expandSqlParams(sql, QVariantList(sql.count(QLatin1Char('?')), QVariant()),
                    [&names](const QString& name, QVariant*) {
                        names << name;
                        return true;
                    },
                    ignored);
    return names;
}

namespace {

// A value the PostgreSQL driver read, packed the way the SQLite reader packs the
// same column: whole numbers and truth values as integers, dates as dates, times
// and timestamps as the agency's local time in ISO text, decimals as text.
void packValue(TPackedPage& page, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        page.addNull();
        return;
    }
    const auto addText = [&page](const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        page.addText(utf8.constData(), int(utf8.size()));
    };
    switch (fieldTypeOfVariant(v)) {
    case ftBoolean:
        page.addInt(v.toBool() ? 1 : 0);
        break;
    case ftLargeint:
        page.addInt(v.toLongLong());
        break;
    case ftFloat:
        page.addReal(v.toDouble());
        break;
    case ftDate:
        page.addDate(v.toDate());
        break;
    case ftDateTime: {
        const QDateTime dt = v.toDateTime().toLocalTime();
        addText(dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                              : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        break;
    }
    case ftTime: {
        const QTime t = v.toTime();
        addText(t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")));
        break;
    }
    default:
        if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            page.addBlob(bytes.constData(), int(bytes.size()));
        } else {
            addText(v.toString());
        }
        break;
    }
}

// PostgreSQL's own numbers for the types it names in a result.
namespace pgtype {
constexpr Oid Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, RegProc = 24, Int4 = 23, Oid_ = 26, Xid = 28, Cid = 29,
              Float4 = 700, Float8 = 701, AbsTime = 702, RelTime = 703, Date = 1082, Time = 1083, Timestamp = 1114,
              TimestampTz = 1184, TimeTz = 1266, Numeric = 1700;
}

// How a column of a PostgreSQL page is packed. The QtSql driver's reading of
// each type, which the rows that reach a list through it keep (the kept
// statements), is followed here value for value.
enum class PgPack : char { Text, Bool, Int, Real, Numeric, Date, Time, DateTime, Bytea };

// A column of a PostgreSQL result as the driver describes it, and how its
// values are packed.
DriverColumn describePg(Oid type, int fixedSize, int modifier, PgPack* pack)
{
    constexpr int header = 4; // the modifier's own header, as the server counts it
    DriverColumn c;
    c.length = fixedSize;
    c.precision = modifier;
    switch (type) {
    case pgtype::Bool:
        c.typeId = QMetaType::Bool;
        *pack = PgPack::Bool;
        break;
    case pgtype::Int8:
        c.typeId = QMetaType::LongLong;
        *pack = PgPack::Int;
        break;
    case pgtype::Int2:
    case pgtype::Int4:
    case pgtype::Oid_:
    case pgtype::RegProc:
    case pgtype::Xid:
    case pgtype::Cid:
        c.typeId = QMetaType::Int;
        *pack = PgPack::Int;
        break;
    case pgtype::Numeric:
        c.typeId = QMetaType::Double;
        *pack = PgPack::Numeric;
        break;
    case pgtype::Float4:
    case pgtype::Float8:
        c.typeId = QMetaType::Double;
        *pack = PgPack::Real;
        break;
    case pgtype::AbsTime:
    case pgtype::RelTime:
    case pgtype::Date:
        c.typeId = QMetaType::QDate;
        *pack = PgPack::Date;
        break;
    case pgtype::Time:
    case pgtype::TimeTz:
        c.typeId = QMetaType::QTime;
        *pack = PgPack::Time;
        break;
    case pgtype::Timestamp:
    case pgtype::TimestampTz:
        c.typeId = QMetaType::QDateTime;
        *pack = PgPack::DateTime;
        break;
    case pgtype::Bytea:
        c.typeId = QMetaType::QByteArray;
        *pack = PgPack::Bytea;
        break;
    default:
        *pack = PgPack::Text;
        break;
    }
    // Length and precision from the size and the modifier, as the driver reads them.
    if (type == pgtype::Timestamp || type == pgtype::TimestampTz) {
        c.precision = 3;
    } else if (type == pgtype::Numeric) {
        if (modifier != -1) {
            c.length = modifier >> 16;
            c.precision = (modifier - header) & 0xffff;
        }
    } else if (c.length == -1 && modifier >= header) {
        c.length = modifier - header;
        c.precision = -1;
    }
    return c;
}

// "YYYY-MM-DD" as a date; invalid for any other text.
QDate plainDate(const char* t, int length)
{
    const auto digits = [t](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    if (length != 10 || t[4] != '-' || t[7] != '-')
        return {};
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

// "HH:MM:SS" of a time that every day has.
bool plainTime(const char* t)
{
    const auto two = [t](int at, int below) {
        return t[at] >= '0' && t[at] <= '9' && t[at + 1] >= '0' && t[at + 1] <= '9'
               && (t[at] - '0') * 10 + (t[at + 1] - '0') < below;
    };
    return t[2] == ':' && t[5] == ':' && two(0, 24) && two(3, 60) && two(6, 60);
}

// Whether the local clocks go forward or back during the day; kept per day.
bool clocksChangeOn(const QDate& d)
{
    thread_local QHash<qint64, bool> known;
    const auto it = known.constFind(d.toJulianDay());
    if (it != known.constEnd())
        return *it;
    const bool change = d.startOfDay().offsetFromUtc() != d.addDays(1).startOfDay().offsetFromUtc();
    if (known.size() > 4096)
        known.clear();
    known.insert(d.toJulianDay(), change);
    return change;
}

// One value of a PostgreSQL page (the server's text form) into the page, as
// packValue would pack what the driver makes of it.
void packPgValue(TPackedPage& page, PgPack pack, const char* text, int length)
{
    switch (pack) {
    case PgPack::Text:
    case PgPack::Numeric: // kept as its exact decimal text
        page.addText(text, length);
        break;
    case PgPack::Bool:
        page.addInt(text[0] == 't' ? 1 : 0);
        break;
    case PgPack::Int:
        page.addInt(QByteArray::fromRawData(text, length).toLongLong());
        break;
    case PgPack::Real: {
        bool ok = false;
        double d = QByteArray::fromRawData(text, length).toDouble(&ok);
        if (!ok) {
            if (qstricmp(text, "NaN") == 0)
                d = qQNaN();
            else if (qstricmp(text, "Infinity") == 0)
                d = qInf();
            else if (qstricmp(text, "-Infinity") == 0)
                d = -qInf();
            else {
                page.addNull();
                break;
            }
        }
        page.addReal(d);
        break;
    }
    case PgPack::Date: {
        const QDate d = plainDate(text, length);
        packValue(page, d.isValid() ? d : QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
        break;
    }
    case PgPack::Time:
        if (length == 8 && plainTime(text))
            page.addText(text, length); // what the driver's time gives back as text
        else
            packValue(page, QTime::fromString(QString::fromLatin1(text, length), Qt::ISODate));
        break;
    case PgPack::DateTime: {
        // A whole second of a day on which the clocks do not change is a local
        // time that exists once: the driver's reading gives it back as it stands.
        if (length == 19 && text[10] == ' ' && plainTime(text + 11)) {
            const QDate d = plainDate(text, 10);
            if (d.isValid() && !clocksChangeOn(d)) {
                page.addText(text, length);
                break;
            }
        }
        QString value = QString::fromLatin1(text, length);
        if (value.size() < 10) {
            packValue(page, QDateTime());
            break;
        }
        // An offset of whole hours, as the server writes it, in the form ISO reads.
        const QChar sign = value.at(value.size() - 3);
        if (sign == QLatin1Char('-') || sign == QLatin1Char('+'))
            value += QStringLiteral(":00");
        packValue(page, QDateTime::fromString(value, Qt::ISODate).toLocalTime());
        break;
    }
    case PgPack::Bytea: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        page.addBlob(reinterpret_cast<const char*>(bytes), int(size));
        PQfreemem(bytes);
        break;
    }
    }
}

} // namespace

// --- TSqlDataSet -----------------------------------------------------------------------

struct TSqlDataSet::WriteInfo {
    QString table;             // as written in statements
    std::vector<char> writable; // per data column: a column of the update table
    QList<int> keys;
    int recRv = -1;
};

TSqlDataSet::TSqlDataSet(QSqlDatabase& db) : m_db(db) {}

TSqlDataSet::~TSqlDataSet()
{
    m_stmt.reset();
    finishQuery();
    m_result.reset();
    m_cursor.reset();
    closeReader();
}

bool TSqlDataSet::isSqlite() const
{
    return m_db.driverName() == QLatin1String("QSQLITE");
}

void TSqlDataSet::SetUpdateTable(const QString& table, const QString& keyFields)
{
    if (!table.isEmpty())
        sql::ident(table); // refuses anything that is not a name
    m_updateTable = table;
    m_keyFields.clear();
    for (const QString& k : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_keyFields << k.trimmed();
    m_write.reset();
}

bool TSqlDataSet::CanModify() const
{
    return TDataSet::CanModify() && !m_updateTable.isEmpty();
}

void TSqlDataSet::SetSqlFilter(const QString& condition, const QVariantList& params)
{
    const bool hadFilter = !m_sqlFilter.isEmpty();
    m_sqlFilter = condition.trimmed();
    m_sqlFilterParams = params;
    if (Active() && Filtered()) {
        if (hadFilter && m_sqlFilter.isEmpty()) {
            // The rows the old condition left out were never read: read again.
            CheckBrowseMode();
            reopenData();
        } else {
            ApplyFilter();
        }
    }
}

QString TSqlDataSet::columnSql(const QString& name) const
{
    // Names here come from the engine. PostgreSQL reports a name with capitals
    // only when it was created quoted.
    if (!isSqlite() && name != name.toLower() && !sql::isQuotedName(name))
        return QLatin1Char('"') + name + QLatin1Char('"');
    return sql::ident(name);
}

QString TSqlDataSet::callerColumnSql(const QString& name) const
{
    if (const TField* f = FindField(name); f && !f->Calculated())
        return columnSql(f->FieldName());
    if (FindField(name))
        throw EDataSetError(QStringLiteral("The field %1 is calculated and cannot be used in the query.").arg(name));
    return sql::ident(name);
}

void TSqlDataSet::SetSortFields(const QString& fields)
{
    QStringList parts;
    const bool known = FieldCount() > 0;
    for (const TSortKey& k : ParseSortText(fields)) {
        if (known)
            FieldByName(k.Name); // refuses a name that is not a column of the rows
        parts << callerColumnSql(k.Name) + (k.Desc ? QStringLiteral(" DESC") : QString());
    }
    if (Active())
        CheckBrowseMode();
    m_order = parts.join(QStringLiteral(", "));
    storeSortFields(fields);
    if (Active()) {
        reopenData();
        if (AfterScroll)
            AfterScroll(*this);
    }
}

QVariantList TSqlDataSet::Aggregate(const QList<TAggregate>& wanted)
{
    checkActive();
    if (wanted.isEmpty())
        return {};
    QStringList exprs;
    QList<TFieldType> types;
    for (const TAggregate& a : wanted) {
        if (a.Kind == TAggregateKind::Count) {
            exprs << QStringLiteral("COUNT(*)");
            types << ftLargeint;
            continue;
        }
        const TField& f = FieldByName(a.FieldName);
        const QString col = callerColumnSql(f.FieldName());
        switch (a.Kind) {
        case TAggregateKind::Sum:
            exprs << QStringLiteral("SUM(%1)").arg(col);
            break;
        case TAggregateKind::Min:
            exprs << QStringLiteral("MIN(%1)").arg(col);
            break;
        case TAggregateKind::Max:
            exprs << QStringLiteral("MAX(%1)").arg(col);
            break;
        default:
            exprs << QStringLiteral("AVG(%1)").arg(col);
            break;
        }
        types << (a.Kind == TAggregateKind::Average ? ftFloat : f.DataType());
    }
    QVariantList params;
    const QString inner = selectSql(params);
    const QString statement = QStringLiteral("SELECT %1 FROM (%2) hlm_a").arg(exprs.join(QStringLiteral(", ")), inner);
    const QSqlRecord rec = sql::firstRow(m_db, statement, params, QSql::HighPrecision);
    QVariantList out;
    for (int i = 0; i < types.size(); ++i) {
        const QVariant v = rec.value(i);
        if (v.isNull() || !v.isValid()) {
            out << (types[i] == ftLargeint && wanted[i].Kind == TAggregateKind::Count ? QVariant(qint64(0)) : QVariant());
            continue;
        }
        TFieldType t = types[i];
        if (t == ftInteger || t == ftAutoInc)
            t = ftLargeint;
        out << coerceToFieldType(t, v, QStringLiteral("aggregate"));
    }
    return out;
}

QStringList TSqlDataSet::linkAndFilterConditions(QVariantList& params, bool withLink) const
{
    QStringList conds;
    if (withLink && MasterSource()) {
        const QVariantList key = masterValues();
        if (key.isEmpty()) {
            conds << QStringLiteral("1=0");
        } else {
            const QStringList fields = DetailFields();
            for (int i = 0; i < fields.size(); ++i) {
                conds << sql::ident(m_updateTable, fields[i]) + QStringLiteral(" = ?");
                params << key[i];
            }
        }
    }
    if (Filtered() && !m_sqlFilter.isEmpty()) {
        conds << QLatin1Char('(') + m_sqlFilter + QLatin1Char(')');
        params += m_sqlFilterParams;
    }
    if (!SearchText().isEmpty() && !SearchFields().isEmpty()) {
        const QString pattern = QLatin1Char('%') + escapeLikeText(SearchText()) + QLatin1Char('%');
        const Dialect& dialect = dialectOf(m_db);
        const QString upperPattern = dialect.upperExpr(QStringLiteral("?"));
        QStringList any;
        for (const QString& name : SearchFields()) {
            const TField* f = FindField(name);
            const TFieldType type = f ? f->DataType() : ftString;
            if (type == ftBoolean || type == ftBlob)
                continue;
            const QString col = callerColumnSql(name);
            const QString text = type == ftString || type == ftUnknown ? col : QStringLiteral("CAST(%1 AS TEXT)").arg(col);
            any << QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(dialect.upperExpr(text), upperPattern);
            params << pattern;
        }
        conds << (any.isEmpty() ? QStringLiteral("1=0") : QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    return conds;
}

QList<TDataSet::ColumnDef> TSqlDataSet::openData()
{
    QVariantList params;
    QString sql = selectSql(params);
    if (!m_order.isEmpty())
        sql = QStringLiteral("SELECT * FROM (%1) hlm_o ORDER BY %2").arg(sql, m_order);
    m_selectSql = sql;
    m_selectParams = params;
    m_pending.clear();
    m_rowsRead = 0;
    m_onCaller = true;
    QSet<QString> autoInc;
    QList<ColumnDef> cols;
    // What the caller and the catalogue say beats what the engine reports.
    auto settle = [&](ColumnDef& c) {
        if (declaredType(c.name) != ftUnknown)
            c.type = declaredType(c.name);
        else if (autoInc.contains(c.name.toLower()))
            c.type = ftAutoInc;
    };

    if (isSqlite()) {
        autoInc = autoIncColumns();
        m_stmt.reset();
        m_stmt = openOnReader();
        m_onCaller = !m_stmt;
        if (!m_stmt)
            m_stmt = std::make_unique<SqliteStatement>(sqliteHandle(m_db), sql, params);
        m_columns = m_stmt->columnCount();
        m_dateColumns.assign(size_t(m_columns), 0);
        for (int i = 0; i < m_columns; ++i) {
            ColumnDef c;
            c.name = m_stmt->columnName(i);
            c.type = typeFromDeclaration(m_stmt->declaredType(i), &c.size);
            settle(c);
            m_dateColumns[size_t(i)] = c.type == ftDate;
            cols << c;
        }
        // The first row tells the type of a column without a declared type (an expression).
        TRow first;
        if (readRow(first)) {
            for (int i = 0; i < m_columns; ++i)
                if (cols[i].type == ftUnknown)
                    cols[i].type = typeFromValue(first.at(i));
            m_pending.append(std::move(first));
        }
    } else {
        // The counter columns' look-up goes with the cursor's own statements.
        PgCursor::Lookup lookup;
        lookup.sql = autoIncLookup(lookup.params);
        if (!m_wholeResult)
            m_cursor = PgCursor::open(m_db, sql, params, PageSize(), lookup.sql.isEmpty() ? nullptr : &lookup);
        if (m_cursor && !lookup.sql.isEmpty())
            autoIncFound(lookup.answer);
        autoInc = autoIncColumns();
        if (m_cursor) {
            // The cursor's pages go from libpq's result straight into pages of rows.
            m_result = m_cursor->fetch();
            m_resultRow = 0;
            pg_result* r = m_result.get();
            m_columns = PQnfields(r);
            m_pgPack.assign(size_t(m_columns), char(PgPack::Text));
            for (int i = 0; i < m_columns; ++i) {
                ColumnDef c;
                c.name = QString::fromUtf8(PQfname(r, i));
                PgPack pack = PgPack::Text;
                c.type = typeFromDriver(describePg(PQftype(r, i), PQfsize(r, i), PQfmod(r, i), &pack), &c.size);
                m_pgPack[size_t(i)] = char(pack);
                settle(c);
                cols << c;
            }
            m_write.reset();
            return cols;
        }
        // Kept prepared on the connection: a detail list opened again for every
        // record costs one round trip, not a prepare, a run and a deallocation.
        // finishQuery() frees it for the next opening.
        m_query = std::make_unique<QSqlQuery>(sql::keptSelect(m_db, sql, params, QSql::HighPrecision));
        const QSqlRecord rec = m_query->record();
        m_columns = rec.count();
        for (int i = 0; i < rec.count(); ++i) {
            ColumnDef c;
            c.name = rec.fieldName(i);
            const QSqlField f = rec.field(i);
            c.type = typeFromDriver({f.metaType().id(), int(f.length()), int(f.precision())}, &c.size);
            settle(c);
            cols << c;
        }
    }
    m_write.reset();
    return cols;
}

void TSqlDataSet::finishQuery()
{
    if (m_query)
        m_query->finish();
    m_query.reset();
}

void TSqlDataSet::closeData()
{
    m_page.reset();
    m_stmt.reset();
    finishQuery();
    m_result.reset();
    m_cursor.reset();
    m_pending.clear();
    closeReader();
}

void TSqlDataSet::closeReader()
{
    m_reader.reset();
}

// The next row of the statement; false (and the statement ended) when none is left.
bool TSqlDataSet::readRow(TRow& row)
{
    if (m_stmt) {
        if (!m_stmt->step()) {
            m_stmt.reset(); // ends the statement, and with it SQLite's read snapshot
            closeReader();  // free for the next list
            return false;
        }
        ++m_rowsRead;
        // Packed into the current page; a new page every 64 KB, so memory of rows
        // that were edited or deleted goes with their page.
        if (!m_page || m_page->bytes() > 64 * 1024)
            m_page = std::make_shared<TPackedPage>(m_columns);
        TPackedPage& page = *m_page;
        const int offset = page.beginRow();
        const SqliteStatement& st = *m_stmt;
        for (int i = 0; i < m_columns; ++i) {
            switch (st.columnType(i)) {
            case SQLITE_INTEGER:
                page.addInt(st.int64(i));
                break;
            case SQLITE_FLOAT:
                page.addReal(st.real(i));
                break;
            case SQLITE_TEXT: {
                const QByteArrayView text = st.text(i);
                // SQLite keeps dates as ISO text; as a date it packs small and
                // needs no parsing when read.
                if (m_dateColumns[size_t(i)]) {
                    const QDate d = isoDate(text);
                    if (d.isValid()) {
                        page.addDate(d);
                        break;
                    }
                }
                page.addText(text.data(), int(text.size()));
                break;
            }
            case SQLITE_BLOB: {
                const QByteArrayView blob = st.blob(i);
                page.addBlob(blob.data(), int(blob.size()));
                break;
            }
            default:
                page.addNull();
                break;
            }
        }
        row = TRow(m_page, offset);
        return true;
    }
    if (m_result) {
        // The next page of the cursor once this one is read.
        while (m_resultRow >= PQntuples(m_result.get())) {
            if (!m_cursor || !m_cursor->more()) {
                m_result.reset();
                m_cursor.reset();
                return false;
            }
            m_result = m_cursor->fetch();
            m_resultRow = 0;
        }
        pg_result* r = m_result.get();
        const int at = m_resultRow++;
        ++m_rowsRead;
        if (!m_page || m_page->bytes() > 64 * 1024)
            m_page = std::make_shared<TPackedPage>(m_columns);
        TPackedPage& page = *m_page;
        const int offset = page.beginRow();
        for (int i = 0; i < m_columns; ++i) {
            if (PQgetisnull(r, at, i))
                page.addNull();
            else
                packPgValue(page, PgPack(m_pgPack[size_t(i)]), PQgetvalue(r, at, i), PQgetlength(r, at, i));
        }
        row = TRow(m_page, offset);
        return true;
    }
    if (!m_query)
        return false;
    if (!m_query->next()) {
        const QSqlError err = m_query->lastError();
        finishQuery();
        if (err.isValid())
            throw DbError(err.text(), m_selectSql);
        return false;
    }
    QSqlQuery& q = *m_query;
    ++m_rowsRead;
    // Packed as SQLite's rows are (dates and times as the same text), so a list
    // costs the same memory on either engine.
    if (!m_page || m_page->bytes() > 64 * 1024)
        m_page = std::make_shared<TPackedPage>(m_columns);
    TPackedPage& page = *m_page;
    const int offset = page.beginRow();
    for (int i = 0; i < m_columns; ++i)
        packValue(page, q.value(i));
    row = TRow(m_page, offset);
    return true;
}

bool TSqlDataSet::fetchRows(int max, QList<TRow>& out)
{
    int taken = 0;
    while (taken < max && !m_pending.isEmpty()) {
        out.append(m_pending.takeFirst());
        ++taken;
    }
    while (taken < max) {
        TRow row;
        if (!readRow(row))
            break;
        out.append(std::move(row));
        ++taken;
    }
    if (m_stmt && m_onCaller)
        leaveCallerConnection();
    return m_stmt || m_query || m_result || !m_pending.isEmpty();
}

// Called with the caller's SQLite statement still open after a page: ends it.
void TSqlDataSet::leaveCallerConnection()
{
    TRow next;
    if (!readRow(next))
        return; // that page was all
    m_pending.append(std::move(next));
    sqlite3* handle = sqliteHandle(m_db);
    const bool inTransaction = handle && !sqlite3_get_autocommit(handle);
    if (!inTransaction && continueOnReader(m_rowsRead))
        return;
    // The private connection cannot see these rows: read them all now.
    for (;;) {
        TRow row;
        if (!readRow(row))
            break;
        m_pending.append(std::move(row));
    }
}

// A list runs its statement on a private reader from the start when one is idle
// in the pool; otherwise on the caller's connection, and only a list longer than
// its first page goes on on a reader (continueOnReader), which then stays in the
// pool for the next. Null when the statement must run on the caller's
// connection: inside the caller's transaction (whose rows only that connection
// sees), or when the reader cannot run it (a temporary table of the caller's).
std::unique_ptr<SqliteStatement> TSqlDataSet::openOnReader()
{
    sqlite3* handle = sqliteHandle(m_db);
    if (!handle || !sqlite3_get_autocommit(handle))
        return nullptr;
    try {
        m_reader = SqliteReader::takeIdle(m_db);
        if (m_reader)
            return m_reader->statement(m_selectSql, m_selectParams);
    } catch (const DbError&) {
        closeReader();
    }
    return nullptr;
}

// Runs the same statement on a private reader, past the rows already read. False
// when the reader cannot run it.
bool TSqlDataSet::continueOnReader(int consumed)
{
    try {
        if (!m_reader)
            m_reader = SqliteReader::take(m_db);
        auto stmt = m_reader->statement(m_selectSql, m_selectParams);
        for (int i = 0; i < consumed; ++i)
            if (!stmt->step())
                break;
        m_stmt = std::move(stmt); // ends the statement on the caller's connection
        m_onCaller = false;
        return true;
    } catch (const DbError&) {
        closeReader();
        return false;
    }
}

QList<int> TSqlDataSet::refreshKeyFields() const
{
    QList<int> keys;
    for (const QString& k : m_keyFields) {
        const int i = FieldIndex(k);
        if (i < 0)
            return {};
        keys << i;
    }
    return keys;
}

TSqlDataSet::WriteInfo& TSqlDataSet::writeInfo()
{
    if (m_write)
        return *m_write;
    if (m_updateTable.isEmpty())
        fail(QStringLiteral("The dataset has no table to post to."));
    auto w = std::make_unique<WriteInfo>();
    w->table = sql::ident(m_updateTable);
    // The columns of the update table, from the engine itself.
    QSet<QString> tableColumns;
    {
        QSqlQuery q = runStatement(m_db, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(w->table), {});
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            tableColumns.insert(rec.fieldName(i).toLower());
    }
    w->writable.assign(size_t(dataColumnCount()), 0);
    for (int i = 0; i < dataColumnCount(); ++i)
        w->writable[size_t(i)] = tableColumns.contains(Fields(i).FieldName().toLower());
    for (const QString& k : m_keyFields) {
        const int i = FieldIndex(k);
        if (i < 0 || i >= dataColumnCount() || !w->writable[size_t(i)]) {
            w->keys.clear();
            break;
        }
        w->keys << i;
    }
    const int rv = FieldIndex(QStringLiteral("RecRv"));
    if (rv >= 0 && rv < dataColumnCount() && w->writable[size_t(rv)])
        w->recRv = rv;
    m_write = std::move(w);
    return *m_write;
}

bool TSqlDataSet::UsesRecRv()
{
    return Active() && !m_updateTable.isEmpty() && writeInfo().recRv >= 0;
}

QVariantList TSqlDataSet::keyValues(const TRow& row) const
{
    QVariantList v;
    for (int k : m_write->keys)
        v << row.at(k);
    return v;
}

QString TSqlDataSet::keyWhere() const
{
    QStringList parts;
    for (int k : m_write->keys)
        parts << columnSql(Fields(k).FieldName()) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

QString TSqlDataSet::rowWhere(const TRow& row, QVariantList& values, int skip) const
{
    if (!m_keyNotUnique) {
        values += keyValues(row);
        return keyWhere();
    }
    const WriteInfo& w = *m_write;
    QStringList parts;
    for (int i = 0; i < dataColumnCount(); ++i) {
        const TFieldType type = Fields(i).DataType();
        // Values an engine may give back a little changed are no help in finding the row.
        if (i == skip || !w.writable[size_t(i)] || type == ftBlob || type == ftFloat || type == ftMoney)
            continue;
        const QVariant v = row.at(i);
        if (v.isNull() || !v.isValid()) {
            parts << columnSql(Fields(i).FieldName()) + QStringLiteral(" IS NULL");
        } else {
            parts << columnSql(Fields(i).FieldName()) + QStringLiteral(" = ?");
            // As read, a value may be in the engine's own form (a boolean as 0 or 1).
            values << coerceToFieldType(type, v, Fields(i).FieldName());
        }
    }
    // One row of those alike, by the engine's identity of a row.
    const QString id = isSqlite() ? QStringLiteral("rowid") : QStringLiteral("ctid");
    return QStringLiteral("%1 = (SELECT %1 FROM %2 WHERE %3 LIMIT 1)")
        .arg(id, w.table, parts.isEmpty() ? QStringLiteral("1=1") : parts.join(QStringLiteral(" AND ")));
}

void TSqlDataSet::raiseConflict(const TRow& row)
{
    const WriteInfo& w = *m_write;
    const QVariant found = sql::scalar(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(w.table, keyWhere()),
                                       keyValues(row));
    const QString which = QStringLiteral("%1 %2").arg(m_updateTable, keyValues(row).value(0).toString());
    if (found.isValid())
        throw ERecordChanged(QStringLiteral("Another user has changed the record (%1) since it was read; "
                                            "nothing was saved.").arg(which));
    throw ERecordDeleted(QStringLiteral("Another user has deleted the record (%1) since it was read; "
                                        "nothing was saved.").arg(which));
}

void TSqlDataSet::rereadRecRv(TRow& row)
{
    const WriteInfo& w = *m_write;
    if (w.recRv < 0)
        return;
    QVariantList values;
    const QString where = rowWhere(row, values, w.recRv);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                            .arg(columnSql(Fields(w.recRv).FieldName()), w.table, where);
    row[w.recRv] = sql::scalar(m_db, sql, values);
}

// A post is a unit of work: a part of the unit open on the connection, or a unit
// of its own when none is (and no other transaction either), so that what it
// wrote is announced once committed. It names the row it wrote; a table keyed by
// something other than a GUID is announced as a whole.
void TSqlDataSet::writeInUnit(const TRow& row, const std::function<void()>& write)
{
    const QString table = sql::catalogueTable(m_updateTable);
    if (table.isEmpty()) {
        write();
        return;
    }
    std::optional<db::Unit> own;
    if (!db::Unit::current(m_db) && !sql::inTransaction(m_db))
        own.emplace(m_db);
    {
        db::QuietStatements named;
        write();
    }
    if (db::Unit* unit = db::Unit::current(m_db)) {
        const WriteInfo& w = *m_write;
        const QString key = w.keys.size() == 1 ? Fields(w.keys.first()).FieldName() : QString();
        if (key.compare(QLatin1String("GUID"), Qt::CaseInsensitive) == 0)
            unit->wrote(table, row.at(w.keys.first()).toString());
        else
            unit->changes().addTable(table);
    }
    if (own)
        own->commit();
}

void TSqlDataSet::writeInsert(TRow& row)
{
    writeInUnit(row, [&] { insertRow(row); });
}

void TSqlDataSet::writeUpdate(const TRow& oldRow, TRow& row, const std::vector<int>& changed)
{
    writeInUnit(oldRow, [&] { updateRow(oldRow, row, changed); });
}

void TSqlDataSet::writeDelete(const TRow& row)
{
    writeInUnit(row, [&] { deleteRow(row); });
}

void TSqlDataSet::insertRow(TRow& row)
{
    const WriteInfo& w = writeInfo();
    // A GUID key left empty gets a new GUID, as the catalogue's default would.
    if (w.keys.size() == 1) {
        const TField& k = Fields(w.keys.first());
        if (k.FieldName().compare(QLatin1String("GUID"), Qt::CaseInsensitive) == 0 && k.DataType() == ftString
            && row.at(k.Index()).toString().isEmpty())
            row[k.Index()] = NewGuid();
    }
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < dataColumnCount(); ++i) {
        if (!w.writable[size_t(i)] || i == w.recRv || row.at(i).isNull() || !row.at(i).isValid())
            continue;
        columns << columnSql(Fields(i).FieldName());
        values << row.at(i);
    }
    const QString sql = columns.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(w.table)
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                                  .arg(w.table, columns.join(QStringLiteral(", ")), sql::placeholders(int(values.size())));
    const QSqlRecord rec = sql::firstRow(m_db, sql, values, QSql::HighPrecision);
    for (int j = 0; j < rec.count(); ++j) {
        const int i = FieldIndex(rec.fieldName(j));
        if (i >= 0 && i < dataColumnCount())
            row[i] = rec.value(j);
    }
}

void TSqlDataSet::updateRow(const TRow& oldRow, TRow& row, const std::vector<int>& changed)
{
    const WriteInfo& w = writeInfo();
    if (w.keys.isEmpty())
        fail(QStringLiteral("The rows of %1 cannot be updated: they have no key.").arg(m_updateTable));
    QStringList sets;
    QVariantList values;
    for (int i : changed) {
        if (!w.writable[size_t(i)] || i == w.recRv)
            continue;
        sets << columnSql(Fields(i).FieldName()) + QStringLiteral(" = ?");
        values << row.at(i);
    }
    if (sets.isEmpty())
        return;
    QString where = rowWhere(oldRow, values);
    if (w.recRv >= 0 && !m_keyNotUnique) {
        where += QStringLiteral(" AND %1 = ?").arg(columnSql(Fields(w.recRv).FieldName()));
        values << oldRow.at(w.recRv);
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(w.table, sets.join(QStringLiteral(", ")), where);
    if (sql::execAffected(m_db, sql, values) == 0)
        raiseConflict(oldRow);
    rereadRecRv(row);
}

void TSqlDataSet::deleteRow(const TRow& row)
{
    const WriteInfo& w = writeInfo();
    if (w.keys.isEmpty())
        fail(QStringLiteral("The rows of %1 cannot be deleted: they have no key.").arg(m_updateTable));
    QVariantList values;
    QString where = rowWhere(row, values);
    if (w.recRv >= 0 && !m_keyNotUnique) {
        where += QStringLiteral(" AND %1 = ?").arg(columnSql(Fields(w.recRv).FieldName()));
        values << row.at(w.recRv);
    }
    if (sql::execAffected(m_db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(w.table, where), values) == 0)
        raiseConflict(row);
}

// --- TQuery ----------------------------------------------------------------------------

TQuery::TQuery(QSqlDatabase& db, const QString& sql) : TSqlDataSet(db), m_sql(sql) {}

void TQuery::SetSQL(const QString& sql)
{
    if (Active())
        Close();
    m_sql = sql;
}

void TQuery::SetParam(const QString& name, const QVariant& value)
{
    m_named.insert(name.toLower(), value);
}

QVariant TQuery::Param(const QString& name) const
{
    return m_named.value(name.toLower());
}

void TQuery::ClearParams()
{
    m_params.clear();
    m_named.clear();
}

bool TQuery::linksByParams() const
{
    if (!MasterSource())
        return false;
    const QStringList names = sqlParamNames(m_sql);
    for (const QString& f : MasterFields())
        if (names.contains(f, Qt::CaseInsensitive))
            return true;
    return false;
}

bool TQuery::fillsLinkFields() const
{
    return !linksByParams() || DetailFieldsGiven();
}

QString TQuery::expanded(QVariantList& params) const
{
    const QStringList masterFields = MasterSource() ? MasterFields() : QStringList();
    const QVariantList masterKey = masterValues();
    return expandSqlParams(m_sql, m_params,
                           [&](const QString& name, QVariant* v) {
                               for (int i = 0; i < masterFields.size(); ++i) {
                                   if (masterFields[i].compare(name, Qt::CaseInsensitive) == 0) {
                                       *v = masterKey.value(i);
                                       return true;
                                   }
                               }
                               const auto it = m_named.constFind(name.toLower());
                               if (it == m_named.constEnd())
                                   return false;
                               *v = *it;
                               return true;
                           },
                           params);
}

QString TQuery::selectSql(QVariantList& params) const
{
    const QString inner = expanded(params);
    const QStringList conds = linkAndFilterConditions(params, MasterSource() && !linksByParams());
    if (conds.isEmpty())
        return inner;
    return QStringLiteral("SELECT * FROM (%1) hlm_q WHERE %2").arg(inner, conds.join(QStringLiteral(" AND ")));
}

int TQuery::ExecSQL()
{
    QVariantList params;
    const QString sql = expanded(params);
    return sql::execAffected(Database(), sql, params);
}

// --- TTable ----------------------------------------------------------------------------

TTable::TTable(QSqlDatabase& db, const QString& tableName) : TSqlDataSet(db)
{
    if (!tableName.isEmpty())
        SetTableName(tableName);
}

void TTable::SetTableName(const QString& name)
{
    if (Active())
        Close();
    m_table = name;
    m_autoIncKnown = false;
    SetUpdateTable(name, KeyFields().isEmpty() ? QStringLiteral("GUID") : KeyFields().join(QLatin1Char(';')));
}

void TTable::SetKeyFields(const QString& fields)
{
    SetUpdateTable(m_table, fields);
}

void TTable::SetWhere(const QString& condition, const QVariantList& params)
{
    m_where = condition.trimmed();
    m_whereParams = params;
}

void TTable::SetIndexFieldNames(const QString& fields)
{
    orderBy(fields); // refuses anything that is not a list of names
    m_indexFields = fields;
}

QString TTable::orderBy(const QString& fields) const
{
    QStringList parts;
    for (const TSortKey& k : ParseSortText(fields))
        parts << sql::ident(m_table, k.Name) + (k.Desc ? QStringLiteral(" DESC") : QString());
    return parts.join(QStringLiteral(", "));
}

QString TTable::selectSql(QVariantList& params) const
{
    if (m_table.isEmpty())
        throw EDataSetError(QStringLiteral("The table has no name."));
    QString sql = QStringLiteral("SELECT * FROM %1").arg(sql::ident(m_table));
    QStringList conds;
    if (!m_where.isEmpty()) {
        conds << QLatin1Char('(') + m_where + QLatin1Char(')');
        params += m_whereParams;
    }
    conds += linkAndFilterConditions(params, true);
    if (!conds.isEmpty())
        sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    if (!m_indexFields.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy(m_indexFields);
    return sql;
}

QSet<QString> TTable::autoIncColumns()
{
    if (m_autoIncKnown)
        return m_autoInc;
    m_autoInc.clear();
    QString bare = m_table;
    if (bare.startsWith(QLatin1Char('"')))
        bare = bare.mid(1, bare.size() - 2);
    if (isSqlite()) {
        // An INTEGER PRIMARY KEY is the row id: the engine numbers it.
        // Straight from the engine: read through the driver, this look-up cost
        // a list a tenth of its first page.
        SqliteStatement q(sqliteHandle(Database()), QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {bare});
        QStringList pks;
        bool integer = false;
        while (q.step()) {
            if (q.int64(2) > 0) {
                pks << QString::fromUtf8(q.text(0)).toLower();
                integer = q.text(1).compare(QByteArrayView("INTEGER"), Qt::CaseInsensitive) == 0;
            }
        }
        if (pks.size() == 1 && integer)
            m_autoInc.insert(pks.first());
    } else {
        // One row, so the statement is kept and runs in one round trip.
        QVariantList params;
        const QString lookup = autoIncLookup(params);
        autoIncFound(sql::scalar(Database(), lookup, params));
    }
    m_autoIncKnown = true;
    return m_autoInc;
}

QString TTable::autoIncLookup(QVariantList& params) const
{
    if (m_autoIncKnown || isSqlite())
        return {};
    params = {sql::ident(m_table)};
    return QStringLiteral("SELECT string_agg(attname, ',') FROM pg_catalog.pg_attribute "
                          "WHERE attrelid = to_regclass(?) AND attnum > 0 AND attidentity <> ''");
}

void TTable::autoIncFound(const QVariant& answer)
{
    m_autoInc.clear();
    for (const QString& name : answer.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_autoInc.insert(name.toLower());
    m_autoIncKnown = true;
}

} // namespace hlm
