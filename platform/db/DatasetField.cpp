// Field values of a dataset: conversion to the field's type on write, typed reads
// of whatever form the engine delivered (SQLite gives dates as ISO text), and the
// UK display texts a grid shows.
#include "platform/db/Dataset.h"

#include "platform/text/UKFormat.h"

#include <cstring>

#include <cmath>

namespace hlm {

namespace {

// Money is a custom type, so it has no QMetaType constant to use as a case label; a caller such as
// fieldTypeOfVariant tests for it here before switching on typeId().
bool isMoneyVariant(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Money>();
}

// Reads exactly n decimal digits, so "05" gives 5. Any other character, a sign or a space
// included, makes the result -1, which no real number here can be. Callers ask for at most four
// digits, far from overflow.
template <typename Ch>
int digits(const Ch* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const int c = int(p[i]);
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The cast also selects the template above, which keeps this overload from calling itself.
int digits(const QChar* p, int n)
{
    return digits(reinterpret_cast<const char16_t*>(p), n);
}

// The length is tested first, so positions 4 and 7 are there to read. "2024-03-05" gives 2024, 3
// and 5. A non-digit returns an invalid date here; a well-formed but impossible day such as
// "2024-02-30" becomes invalid in QDate itself.
template <typename Ch>
QDate isoDateOf(const Ch* s, qsizetype n)
{
    if (n != 10 || s[4] != Ch('-') || s[7] != Ch('-'))
        return {};
    const int y = digits(s, 4), m = digits(s + 5, 2), d = digits(s + 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

// "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]" (or with T) without the cost of format parsing;
// anything else goes the slow, general way.
QDateTime parseIsoDateTime(const QString& s)
{
    if (s.size() == 10) {
        const QDate d = isoDate(s);
        if (d.isValid())
            return d.startOfDay();
    }
    const QChar* p = s.constData();
    const int n = int(s.size());
    if (n >= 10 && p[4] == u'-' && p[7] == u'-') {
        const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
        if (y >= 0 && mo >= 0 && d >= 0) {
            const QDate date(y, mo, d);
            if (n == 10)
                return date.startOfDay();
            if (n >= 16 && (p[10] == u' ' || p[10] == u'T') && p[13] == u':') {
                const int h = digits(p + 11, 2), mi = digits(p + 14, 2);
                int sec = 0, ms = 0;
                // Seconds and milliseconds stay zero unless the text is long enough to hold them.
                // A non-digit leaves -1, which the test below rejects.
                if (n >= 19 && p[16] == u':')
                    sec = digits(p + 17, 2);
                if (n >= 23 && p[19] == u'.')
                    ms = digits(p + 20, 3);
                // Only these lengths are complete forms. "2024-03-05T14:30:00Z" has 20 characters,
                // so it goes on to VariantToDateTime instead of losing its Z without notice.
                if (h >= 0 && mi >= 0 && sec >= 0 && ms >= 0 && (n == 16 || n == 19 || n == 23))
                    return QDateTime(date, QTime(h, mi, sec, ms));
            }
        }
    }
    return VariantToDateTime(s);
}

// Switches on the type the variant holds, so dates and date-times need no detour through text. A
// bare date becomes the start of its day in local time, which is not 00:00 where the clocks change
// at midnight.
QDateTime toDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    case QMetaType::QString:
        return v.isNull() ? QDateTime() : parseIsoDateTime(v.toString());
    default:
        return VariantToDateTime(v);
    }
}

// For ISO text only the first ten characters count, so "2024-03-05 23:30:00" gives 5 March with no
// time zone involved. Text in another form still gets a try through toDateTime.
QDate toDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        const QDate d = isoDate(QStringView(s).left(10));
        if (d.isValid())
            return d;
    }
    return toDateTime(v).date();
}

// A row may hold the Money that SetValue stored or whatever form the engine delivered, so both are
// accepted.
Money toMoney(const QVariant& v)
{
    if (isMoneyVariant(v))
        return v.value<Money>();
    return Money::fromVariant(v);
}

// Plain decimal text of an amount: "1234.5", "-3", "0.0001".
QString moneyPlainText(Money m)
{
    // Zeros go before the point: "1234.5000" becomes "1234.5", and "100.0000" becomes "100." and
    // then "100". The point stops the loop, which keeps the zeros of the whole part.
    QString t = m.toSqlText();
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

// v must lie in 0 to 99; 7 is written as "07". The caller provides room for two characters.
void appendTwo(QChar* out, int v)
{
    out[0] = QChar(u'0' + v / 10);
    out[1] = QChar(u'0' + v % 10);
}

// dd/MM/yyyy straight from the numbers: this runs for every visible date cell.
QString ukDate(const QDate& d)
{
    if (!d.isValid())
        return {};
    QString s(10, Qt::Uninitialized);
    QChar* o = s.data();
    appendTwo(o, d.day());
    o[2] = u'/';
    appendTwo(o + 3, d.month());
    o[5] = u'/';
    // Two pairs of digits hold the years 0 to 9999, 2024 being written as 20 and 24. For other
    // years the half-filled buffer is dropped and the general formatter takes over.
    const int y = d.year();
    if (y < 0 || y > 9999)
        return DateToStrUK(d);
    appendTwo(o + 6, y / 100);
    appendTwo(o + 8, y % 100);
    return s;
}

QString ukTime(const QTime& t)
{
    if (!t.isValid())
        return {};
    QString s(8, Qt::Uninitialized);
    QChar* o = s.data();
    appendTwo(o, t.hour());
    o[2] = u':';
    appendTwo(o + 3, t.minute());
    o[5] = u':';
    appendTwo(o + 6, t.second());
    return s;
}

// Date and time; a date-time at midnight shows as the date alone.
QString ukDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return ukDate(dt.date());
    return ukDate(dt.date()) + QLatin1Char(' ') + ukTime(dt.time());
}

// £1,234.56 built directly; the same text as FormatMoneyUK.
QString ukMoney(Money m)
{
    std::int64_t units = m.units();
    const bool neg = units < 0;
    // Negating the smallest 64-bit value would overflow, so 1 is added before the negation and
    // again afterwards in unsigned arithmetic: -5 becomes 4, then 5.
    std::uint64_t a = neg ? std::uint64_t(-(units + 1)) + 1 : std::uint64_t(units);
    // 12345678 units round to 123457 pence, shown as £1,234.57.
    a = (a + 50) / 100; // whole pence, half away from zero
    char buf[40];
    // Digits come out lowest first, so the text is built backwards from the end of buf and starts
    // at buf + i.
    int i = sizeof(buf);
    const int pence = int(a % 100);
    std::uint64_t pounds = a / 100;
    buf[--i] = char('0' + pence % 10);
    buf[--i] = char('0' + pence / 10);
    buf[--i] = '.';
    int group = 0;
    // The loop runs at least once, so an amount below a pound still gets its "0". A comma is
    // written only when another digit follows: 123 has none, 1234 becomes 1,234.
    do {
        if (group == 3) {
            buf[--i] = ',';
            group = 0;
        }
        buf[--i] = char('0' + pounds % 10);
        pounds /= 10;
        ++group;
    } while (pounds);
    QString s;
    s.reserve(int(sizeof(buf)) - i + 2);
    // An amount that rounds to nothing carries no sign: -49 units show as £0.00, -50 as -£0.01.
    if (neg && a != 0)
        s += QLatin1Char('-');
    s += QChar(0x00A3);
    s += QLatin1String(buf + i, int(sizeof(buf)) - i);
    return s;
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not
// 0.30000000000000004.
QString floatText(double d)
{
    return QString::number(d, 'g', 15);
}

// It never returns, so callers use the converted value after it without another check. One arg()
// call fills all three places, so a value that itself contains "%2" is not substituted again.
[[noreturn]] void badValue(const QVariant& v, const QString& kind, const QString& fieldName)
{
    throw EDataSetError(QStringLiteral("'%1' is not a valid %2 value for field '%3'.")
                            .arg(v.toString(), kind, fieldName));
}

// coerceToFieldType stores such text as null in number, date and time fields, while a string field
// keeps its spaces.
bool isBlankText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
}

} // namespace

QDate isoDate(QStringView s)
{
    return isoDateOf(s.utf16(), s.size());
}

QDate isoDate(QByteArrayView s)
{
    return isoDateOf(s.data(), s.size());
}

bool isNumericFieldType(TFieldType type)
{
    switch (type) {
    case ftInteger:
    case ftLargeint:
    case ftAutoInc:
    case ftFloat:
    case ftMoney:
        return true;
    default:
        return false;
    }
}

// Gives the form in which SetValue stores a value: an invalid QVariant for null, otherwise a value
// converted for the field's type, or an EDataSetError from badValue. Null is accepted for every
// type, so a rule that a field must be filled cannot rely on this function. fieldName serves only
// the error message.
QVariant coerceToFieldType(TFieldType type, const QVariant& v, const QString& fieldName)
{
    if (!v.isValid() || v.isNull())
        return {};
    bool ok = true;
    switch (type) {
    case ftString:
        // Amounts and dates are turned into this file's own texts before Qt's default conversion
        // can apply: 5 March 2024 is stored as "05/03/2024".
        if (isMoneyVariant(v))
            return moneyPlainText(v.value<Money>());
        if (v.typeId() == QMetaType::QDate)
            return ukDate(v.toDate());
        if (v.typeId() == QMetaType::QDateTime)
            return ukDateTime(v.toDateTime());
        return v.toString();
    case ftInteger:
    case ftLargeint:
    case ftAutoInc: {
        if (isBlankText(v))
            return {};
        if (v.typeId() == QMetaType::Bool)
            return qint64(v.toBool() ? 1 : 0);
        // 3.0 gives 3, but 2.5 is refused rather than rounded or cut. NaN is refused too, since it
        // is unequal even to itself.
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            if (d != std::floor(d))
                badValue(v, QStringLiteral("integer"), fieldName);
            return qint64(d);
        }
        const qint64 i = v.toLongLong(&ok);
        if (!ok)
            badValue(v, QStringLiteral("integer"), fieldName);
        return i;
    }
    case ftFloat: {
        if (isBlankText(v))
            return {};
        const double d = isMoneyVariant(v) ? v.value<Money>().toDouble() : v.toDouble(&ok);
        if (!ok)
            badValue(v, QStringLiteral("floating point"), fieldName);
        return d;
    }
    case ftMoney: {
        if (isMoneyVariant(v))
            return v;
        if (v.typeId() == QMetaType::QString) {
            if (isBlankText(v))
                return {};
            const auto m = Money::parse(v.toString());
            if (!m)
                badValue(v, QStringLiteral("money"), fieldName);
            return QVariant::fromValue(*m);
        }
        // Types with no numeric form are refused before Money::fromVariant is asked.
        if (!v.canConvert<double>())
            badValue(v, QStringLiteral("money"), fieldName);
        return QVariant::fromValue(Money::fromVariant(v));
    }
    case ftBoolean: {
        // QVariant's own toBool would read "no" as true, so the accepted words are listed here and
        // other text is refused.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes"))
                return true;
            if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no"))
                return false;
            if (s.isEmpty())
                return {};
            badValue(v, QStringLiteral("boolean"), fieldName);
        }
        return v.toBool();
    }
    case ftDate: {
        if (v.typeId() == QMetaType::QString) {
            if (isBlankText(v))
                return {};
            // UK order is tried first; text it does not accept goes on to toDate, which knows the
            // ISO form.
            if (const auto uk = StrToDateUK(v.toString()))
                return *uk;
        }
        const QDate d = toDate(v);
        if (!d.isValid())
            badValue(v, QStringLiteral("date"), fieldName);
        return d;
    }
    case ftDateTime: {
        if (v.typeId() == QMetaType::QString) {
            if (isBlankText(v))
                return {};
            const QString s = v.toString().trimmed();
            // The first ten characters are the date, position 10 is the separator and the time
            // starts at 11, as in "05/03/2024 14:30". A date alone gets midnight. If the time
            // cannot be read, the whole text goes on to toDateTime instead of being stored without
            // its time.
            if (const auto uk = StrToDateUK(s.left(10))) {
                const QTime t = s.size() > 10 ? VariantToTime(s.mid(11)) : QTime(0, 0);
                if (t.isValid())
                    return QDateTime(*uk, t);
            }
        }
        const QDateTime dt = toDateTime(v);
        if (!dt.isValid())
            badValue(v, QStringLiteral("date and time"), fieldName);
        return dt;
    }
    case ftTime: {
        if (isBlankText(v))
            return {};
        const QTime t = VariantToTime(v);
        if (!t.isValid())
            badValue(v, QStringLiteral("time"), fieldName);
        return t;
    }
    case ftBlob:
        return v.toByteArray();
    case ftUnknown:
        return v;
    }
    return v;
}

TFieldType fieldTypeOfVariant(const QVariant& v)
{
    if (isMoneyVariant(v))
        return ftMoney;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::Bool:
        return ftBoolean;
    // Text ends here as well: a string may hold a date in ISO form, so the variant alone cannot
    // tell the field's type.
    default:
        return ftUnknown;
    }
}

// Both sides are brought to the field's type first, so the engine's text "2024-03-05" equals a
// QDate of that day. Null equals only null, not zero or empty text.
bool fieldValuesEqual(TFieldType type, const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    switch (type) {
    case ftInteger:
    case ftLargeint:
    case ftAutoInc:
        return a.toLongLong() == b.toLongLong();
    case ftFloat:
        return a.toDouble() == b.toDouble();
    case ftMoney:
        return toMoney(a) == toMoney(b);
    case ftBoolean:
        return a.toBool() == b.toBool();
    case ftDate:
        return toDate(a) == toDate(b);
    case ftDateTime:
        return toDateTime(a) == toDateTime(b);
    case ftTime:
        return VariantToTime(a) == VariantToTime(b);
    case ftBlob:
        return a.toByteArray() == b.toByteArray();
    default:
        return a.toString() == b.toString();
    }
}

// Null sorts before every value, and two nulls tie. Otherwise the sign of the result gives the
// order; callers must not expect exactly -1 or 1, because the text comparison promises only a
// sign.
int compareFieldValues(TFieldType type, const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    auto cmp = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (type) {
    case ftInteger:
    case ftLargeint:
    case ftAutoInc:
        return cmp(a.toLongLong(), b.toLongLong());
    case ftFloat:
        return cmp(a.toDouble(), b.toDouble());
    case ftMoney:
        return cmp(toMoney(a), toMoney(b));
    case ftBoolean:
        return cmp(a.toBool(), b.toBool());
    case ftDate:
        return cmp(toDate(a), toDate(b));
    case ftDateTime:
        return cmp(toDateTime(a), toDateTime(b));
    case ftTime:
        return cmp(VariantToTime(a), VariantToTime(b));
    case ftBlob:
        return cmp(a.toByteArray(), b.toByteArray());
    default:
        return QString::localeAwareCompare(a.toString(), b.toString());
    }
}

QString fieldDisplayText(TFieldType type, const QVariant& raw)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (type) {
    case ftDate:
        return ukDate(toDate(raw));
    case ftDateTime:
        if (raw.typeId() == QMetaType::QString) {
            // ISO text as SQLite keeps it: rearranged, without a trip through the time zone.
            const QString iso = raw.toString();
            // Only the 19-character form with a space is rearranged; text with a T or with
            // milliseconds goes through toDateTime below.
            if (iso.size() == 19 && iso.at(10) == QLatin1Char(' ') && isoDate(QStringView(iso).left(10)).isValid()) {
                if (QStringView(iso).mid(11) == QLatin1String("00:00:00"))
                    return ukDate(isoDate(QStringView(iso).left(10)));
                QString out = ukDate(isoDate(QStringView(iso).left(10)));
                // Position 10 is the space, so separator and time are appended together:
                // "2024-03-05 14:30:00" becomes "05/03/2024 14:30:00".
                out += QStringView(iso).mid(10);
                return out;
            }
        }
        return ukDateTime(toDateTime(raw));
    case ftTime:
        return ukTime(VariantToTime(raw));
    case ftMoney:
        return ukMoney(toMoney(raw));
    case ftFloat:
        return floatText(raw.toDouble());
    case ftBoolean:
        return raw.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftBlob:
        return QStringLiteral("(BLOB)");
    default:
        return raw.toString();
    }
}

// ---------------------------------------------------------------------------------

TPackedPage::TPackedPage(int width) : m_width(width)
{
    m_data.reserve(72 * 1024);
}

// Opens a row with a table of m_width 32-bit offsets; the cells follow, each a tag byte and its
// data. With three columns the first cell starts at offset 12, and an integer cell of 1 + 8 bytes
// puts the second at 21. The returned position is the rowOffset that text and value take; unlike a
// pointer, it stays right when the buffer grows.
int TPackedPage::beginRow()
{
    m_row = int(m_data.size());
    m_column = 0;
    m_data.resize(m_data.size() + size_t(m_width) * sizeof(quint32));
    return m_row;
}

// Must run before the cell's tag is appended, while the end of the buffer is still the cell's
// start. Cells are added in column order, at most m_width to a row; one more would overwrite the
// first cell.
void TPackedPage::markColumn()
{
    const quint32 at = quint32(m_data.size() - size_t(m_row));
    // Cells have odd sizes, so a row may start at an unaligned address; memcpy copes with that
    // where a quint32 pointer might not.
    std::memcpy(m_data.data() + m_row + m_column * int(sizeof at), &at, sizeof at);
    ++m_column;
}

void TPackedPage::addFixed(Tag tag, const void* p, int size)
{
    markColumn();
    m_data.push_back(char(tag));
    const char* b = static_cast<const char*>(p);
    m_data.insert(m_data.end(), b, b + size);
}

// The length in front lets the data contain zero bytes and do without a terminator. "abc" takes 1
// + 4 + 3 = 8 bytes.
void TPackedPage::addSized(Tag tag, const char* p, int size)
{
    markColumn();
    m_data.push_back(char(tag));
    const qint32 n = size;
    const char* len = reinterpret_cast<const char*>(&n);
    m_data.insert(m_data.end(), len, len + sizeof n);
    m_data.insert(m_data.end(), p, p + size);
}

void TPackedPage::addDate(const QDate& d)
{
    const qint64 jd = d.toJulianDay();
    addFixed(Date, &jd, sizeof jd);
}

// Points at the cell's tag byte, and only until the buffer next grows.
const char* TPackedPage::cell(int rowOffset, int column) const
{
    const char* row = m_data.data() + rowOffset;
    quint32 at;
    std::memcpy(&at, row + column * int(sizeof at), sizeof at);
    return row + at;
}

QString TPackedPage::text(int rowOffset, int column) const
{
    const char* p = cell(rowOffset, column);
    // Text is decoded straight into a QString with no QVariant in between; the other tags go
    // through value().
    if (Tag(*p) != Text)
        return value(rowOffset, column).toString();
    qint32 n;
    std::memcpy(&n, p + 1, sizeof n);
    return QString::fromUtf8(p + 1 + sizeof n, n);
}

QVariant TPackedPage::value(int rowOffset, int column) const
{
    const char* p = cell(rowOffset, column);
    // The step past the tag leaves p at the cell's data for each case below.
    const Tag tag = Tag(*p++);
    switch (tag) {
    case Null:
        return {};
    case Int: {
        qint64 i;
        std::memcpy(&i, p, sizeof i);
        return i;
    }
    case Real: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    case Date: {
        qint64 jd;
        std::memcpy(&jd, p, sizeof jd);
        return QDate::fromJulianDay(jd);
    }
    case Text:
    case Blob: {
        qint32 n;
        std::memcpy(&n, p, sizeof n);
        p += sizeof n;
        return tag == Text ? QVariant(QString::fromUtf8(p, n)) : QVariant(QByteArray(p, n));
    }
    }
    return {};
}

// Copies every cell out of the page before letting go of it, since value() still reads from there.
// Once m_page is empty, further calls do nothing.
void TRow::unpack()
{
    if (!m_page)
        return;
    const int n = m_page->width();
    QVariantList values;
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.append(m_page->value(m_offset, i));
    m_values = std::move(values);
    m_page.reset();
}

TField::TField(TDataSet* ds, const QString& name, TFieldType type, int size, int index)
    : m_ds(ds), m_name(name), m_type(type), m_size(size), m_index(index)
{
}

// Having no active row, or a row with fewer columns than this field's index, reads as null, so the
// typed readers need no check of their own.
QVariant TField::RawValue() const
{
    const TRow* row = m_ds->activeRow();
    if (!row || m_index >= row->size())
        return {};
    return row->at(m_index);
}

bool TField::IsNull() const
{
    const QVariant v = RawValue();
    return !v.isValid() || v.isNull();
}

QVariant TField::AsVariant() const
{
    const QVariant v = RawValue();
    if (!v.isValid() || v.isNull())
        return {};
    switch (m_type) {
    case ftDate:
        return toDate(v);
    case ftDateTime:
        return toDateTime(v);
    case ftTime:
        return VariantToTime(v);
    case ftMoney:
        return QVariant::fromValue(toMoney(v));
    case ftInteger:
    case ftLargeint:
    case ftAutoInc:
        return v.toLongLong();
    case ftFloat:
        return v.toDouble();
    case ftBoolean:
        return v.toBool();
    case ftBlob:
        return v.toByteArray();
    default:
        return v;
    }
}

QString TField::AsString() const
{
    // Text fields ask the row for its text directly, so no QVariant is built here.
    if (m_type == ftString || m_type == ftUnknown) {
        const TRow* row = m_ds->activeRow();
        return row && m_index < row->size() ? row->text(m_index) : QString();
    }
    const QVariant v = RawValue();
    if (!v.isValid() || v.isNull())
        return {};
    // Amounts are plain here, "1234.5", where fieldDisplayText would give £1,234.50.
    switch (m_type) {
    case ftMoney:
        return moneyPlainText(toMoney(v));
    case ftInteger:
    case ftLargeint:
    case ftAutoInc:
        return QString::number(v.toLongLong());
    default:
        return fieldDisplayText(m_type, v);
    }
}

int TField::AsInteger() const
{
    return int(AsLargeInt());
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = RawValue();
    // Integer division cuts toward zero: £2.99 gives 2 and -£2.99 gives -2. The cast below cuts a
    // double the same way.
    if (m_type == ftMoney)
        return toMoney(v).units() / Money::Scale;
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    return v.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = RawValue();
    if (isMoneyVariant(v))
        return v.value<Money>().toDouble();
    return v.toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = RawValue();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    return v.toBool();
}

QDate TField::AsDate() const
{
    return toDate(RawValue());
}

QDateTime TField::AsDateTime() const
{
    return toDateTime(RawValue());
}

QTime TField::AsTime() const
{
    return VariantToTime(RawValue());
}

Money TField::AsMoney() const
{
    return toMoney(RawValue());
}

QByteArray TField::AsBytes() const
{
    return RawValue().toByteArray();
}

// During an edit the value comes from m_oldBuf and is coerced, so it compares with newly set
// values in the same form. A row being inserted has no old value; in other states the current
// value is returned.
QVariant TField::OldValue() const
{
    if (m_ds->State() == dsEdit && m_index < m_ds->m_oldBuf.size())
        return coerceToFieldType(m_type, m_ds->m_oldBuf.at(m_index), m_name);
    if (m_ds->State() == dsInsert)
        return {};
    return AsVariant();
}

QString TField::DisplayText() const
{
    if (OnGetText)
        return OnGetText(*this);
    return fieldDisplayText(m_type, RawValue());
}

void TField::SetValue(const QVariant& value)
{
    TRow* row = m_ds->writableRow(*this);
    // Conversion comes before the assignment, so a refused value throws while the cell and the
    // change marks are untouched.
    const QVariant v = coerceToFieldType(m_type, value, m_name);
    (*row)[m_index] = v;
    // Values of calculated fields, and those set while m_inCalc is on, are stored without marking
    // the row as modified or telling observers.
    if (!m_calculated && !m_ds->m_inCalc) {
        m_ds->m_changed[size_t(m_index)] = 1;
        m_ds->m_modified = true;
        m_ds->notify(TDataSetObserver::Change::RowChanged, m_ds->m_cur, m_ds->m_cur);
    }
}

} // namespace hlm
