/*
 * Keeps a user's filter as a tree of AND/OR groups and conditions, and turns it into saved JSON,
 * an SQL condition with bound values, a test of rows in memory, or a sentence for the user. Before
 * filtering, the tree is checked against the list's columns and its values are brought to the
 * column types; the later steps rely on both. The SQL path and the in-memory path are built to
 * choose the same rows, so a change to how one treats nulls, case, wildcards or empty groups needs
 * its counterpart in the other. applyFilterCriteria picks the path by the kind of dataset.
 */
#include "FilterCriteria.h"

#include "Dialect.h"
#include "Sql.h"
#include "SqlDataset.h"
#include "UKFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

namespace hlm {

namespace {

struct OpInfo {
    FilterOp op;
    const char* name;    // in the saved text: never change one
    const char* caption; // for the user
    // How many values the test takes; -1 means a list of any length, even an empty one.
    int arity;
    bool textOnly;
    bool negative; // also takes the rows without a value
};

// The order here is also the order in which filterOpsFor returns the tests, and the first row is
// what info falls back on.
constexpr OpInfo kOps[] = {
    {FilterOp::Equal, "equal", "equals", 1, false, false},
    {FilterOp::NotEqual, "notEqual", "does not equal", 1, false, true},
    {FilterOp::Less, "less", "is less than", 1, false, false},
    {FilterOp::LessEqual, "lessEqual", "is less than or equal to", 1, false, false},
    {FilterOp::Greater, "greater", "is greater than", 1, false, false},
    {FilterOp::GreaterEqual, "greaterEqual", "is greater than or equal to", 1, false, false},
    {FilterOp::Between, "between", "is between", 2, false, false},
    {FilterOp::NotBetween, "notBetween", "is not between", 2, false, true},
    {FilterOp::Like, "like", "is like", 1, true, false},
    {FilterOp::NotLike, "notLike", "is not like", 1, true, true},
    {FilterOp::Contains, "contains", "contains", 1, true, false},
    {FilterOp::NotContains, "notContains", "does not contain", 1, true, true},
    {FilterOp::BeginsWith, "beginsWith", "begins with", 1, true, false},
    {FilterOp::InList, "inList", "is one of", -1, false, false},
    {FilterOp::NotInList, "notInList", "is not one of", -1, false, true},
    {FilterOp::IsEmpty, "isEmpty", "is empty", 0, false, false},
    {FilterOp::NotEmpty, "notEmpty", "is not empty", 0, false, false},
};

const OpInfo& info(FilterOp op)
{
    for (const OpInfo& i : kOps)
        if (i.op == op)
            return i;
    // An operator without a row would be treated as Equal, so a new FilterOp needs its row in kOps
    // as well as its cases in the switches below.
    return kOps[0];
}

bool isNull(const QVariant& v)
{
    // Nullness of the variant itself: a variant that holds an empty string is a value, not a null.
    return !v.isValid() || v.isNull();
}

// Bounds the recursion of nodeFromJson, so that deeply nested text cannot exhaust the stack. The
// root is depth 0; a node at depth 64 is still read and one at 65 makes the whole filter
// unreadable.
constexpr int MaxDepth = 64;

// --- the saved text ---------------------------------------------------------------

const QString kFormatKey = QStringLiteral("hollowmereFilter");

// A value is saved as a pair of type tag and text, so that its type comes back with it. Numbers
// are text too, because a JSON number read as a double cannot hold every 64-bit integer exactly.
// valueFromJson must know each tag written here.
QJsonArray valueToJson(const QVariant& v)
{
    auto pair = [](const char* tag, const QString& text) { return QJsonArray{QString::fromLatin1(tag), text}; };
    // A variant holding an invalid date or time is not null by isNull's test, yet has no text that
    // could be read back, so it is saved as a null.
    const bool invalidTime = (v.typeId() == QMetaType::QDate && !v.toDate().isValid())
                             || (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid())
                             || (v.typeId() == QMetaType::QTime && !v.toTime().isValid());
    if (isNull(v) || invalidTime)
        return QJsonArray{QStringLiteral("null")};
    switch (fieldTypeOfVariant(v)) {
    case ftMoney:
        // Money goes out as its whole number of units and comes back through fromUnits, so no
        // rounding takes place.
        return pair("m", QString::number(v.value<Money>().units()));
    case ftBoolean:
        return pair("b", v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    case ftLargeint:
        return pair("i", QString::number(v.toLongLong()));
    case ftFloat:
        // Seventeen significant digits are enough for a double to be read back as exactly the same
        // number.
        return pair("f", QString::number(v.toDouble(), 'g', 17));
    case ftDate:
        return pair("d", v.toDate().toString(Qt::ISODate));
    case ftDateTime:
        // Written as local clock time without an offset, and read back as local time, so a UTC
        // value returns with its local equivalent.
        return pair("dt", v.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    case ftTime:
        return pair("t", v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    default:
        return pair("s", v.toString());
    }
}

// Two outcomes must be kept apart: nullopt means that the JSON is malformed, while an optional
// holding an empty QVariant is a null that was really saved.
std::optional<QVariant> valueFromJson(const QJsonValue& j)
{
    if (!j.isArray())
        return std::nullopt;
    const QJsonArray a = j.toArray();
    if (a.size() == 1 && a.at(0).toString() == QLatin1String("null"))
        return QVariant();
    // Both parts must be strings: ["i","5"] is read, whereas ["i",5] is refused.
    if (a.size() != 2 || !a.at(0).isString() || !a.at(1).isString())
        return std::nullopt;
    const QString tag = a.at(0).toString();
    const QString text = a.at(1).toString();
    bool ok = false;
    if (tag == QLatin1String("s"))
        return QVariant(text);
    if (tag == QLatin1String("i")) {
        const qint64 i = text.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(i)) : std::nullopt;
    }
    if (tag == QLatin1String("f")) {
        const double d = text.toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    if (tag == QLatin1String("m")) {
        const qint64 u = text.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant::fromValue(Money::fromUnits(u))) : std::nullopt;
    }
    if (tag == QLatin1String("b")) {
        // Only the two exact words are taken; reading anything else as false would quietly change
        // the filter.
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return QVariant(text == QLatin1String("true"));
        return std::nullopt;
    }
    if (tag == QLatin1String("d")) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        return d.isValid() ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    if (tag == QLatin1String("dt")) {
        const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        return dt.isValid() ? std::optional<QVariant>(QVariant(dt)) : std::nullopt;
    }
    if (tag == QLatin1String("t")) {
        const QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss.zzz"));
        return t.isValid() ? std::optional<QVariant>(QVariant(t)) : std::nullopt;
    }
    return std::nullopt;
}

// The reader tells the two shapes apart by the key "join", so a condition must never be given a
// key of that name.
QJsonObject nodeToJson(const FilterNode& n)
{
    QJsonObject o;
    if (n.isGroup()) {
        o[QStringLiteral("join")] = n.join == FilterNode::Or ? QStringLiteral("or") : QStringLiteral("and");
        QJsonArray items;
        for (const FilterNode& c : n.children)
            items.append(nodeToJson(c));
        o[QStringLiteral("items")] = items;
    } else {
        o[QStringLiteral("field")] = n.field;
        o[QStringLiteral("op")] = filterOpName(n.op);
        QJsonArray values;
        for (const QVariant& v : n.values)
            values.append(valueToJson(v));
        o[QStringLiteral("values")] = values;
        // The text is left out when empty; the reader takes an absent one as empty.
        if (!n.displayText.isEmpty())
            o[QStringLiteral("text")] = n.displayText;
    }
    return o;
}

// Reads a node and everything below it. One unreadable part makes the whole result nullopt,
// because a filter with a condition dropped would show other rows than the user chose.
std::optional<FilterNode> nodeFromJson(const QJsonValue& j, int depth)
{
    if (!j.isObject() || depth > MaxDepth)
        return std::nullopt;
    const QJsonObject o = j.toObject();
    if (o.contains(QStringLiteral("join"))) {
        const QString join = o.value(QStringLiteral("join")).toString();
        if (join != QLatin1String("and") && join != QLatin1String("or"))
            return std::nullopt;
        const QJsonValue items = o.value(QStringLiteral("items"));
        if (!items.isArray())
            return std::nullopt;
        FilterNode g = FilterNode::group(join == QLatin1String("or") ? FilterNode::Or : FilterNode::And);
        for (const QJsonValue& item : items.toArray()) {
            auto child = nodeFromJson(item, depth + 1);
            if (!child)
                return std::nullopt;
            g.children.push_back(std::move(*child));
        }
        return g;
    }
    // An absent key gives an undefined value, which fails the type tests below; an unknown
    // operator name gives no op. Only "text" may be absent.
    const QJsonValue field = o.value(QStringLiteral("field"));
    const auto op = filterOpFromName(o.value(QStringLiteral("op")).toString());
    const QJsonValue values = o.value(QStringLiteral("values"));
    const QJsonValue text = o.value(QStringLiteral("text"));
    if (!field.isString() || field.toString().isEmpty() || !op || !values.isArray()
        || !(text.isUndefined() || text.isString()))
        return std::nullopt;
    QVariantList list;
    for (const QJsonValue& v : values.toArray()) {
        auto value = valueFromJson(v);
        if (!value)
            return std::nullopt;
        list << *value;
    }
    // The count can be tested without knowing the columns: a "between" with one value is refused
    // here, while a list (-1) takes any number.
    const int arity = filterOpArity(*op);
    if (arity >= 0 && list.size() != arity)
        return std::nullopt;
    return FilterNode::condition(field.toString(), *op, list, text.toString());
}

// --- checking and typing --------------------------------------------------------

QString checkNode(const FilterNode& n, const FilterColumns& columns)
{
    // Depth first, returning the first complaint found; an empty string means that the tree can be
    // used. A group without children has nothing to complain of.
    if (n.isGroup()) {
        for (const FilterNode& c : n.children)
            if (QString e = checkNode(c, columns); !e.isEmpty())
                return e;
        return {};
    }
    const FilterColumn* col = findFilterColumn(columns, n.field);
    if (!col)
        return QStringLiteral("The filter uses the column \"%1\", which this list does not have.").arg(n.field);
    if (!filterOpFits(n.op, col->type))
        return QStringLiteral("The filter test \"%1 %2\" does not suit that column.")
            .arg(col->label(), filterOpCaption(n.op));
    // Repeated here although nodeFromJson tests it too, since a tree built in code has not been
    // through the reader. The SQL and matching code index the values without looking at the count.
    const int arity = filterOpArity(n.op);
    if (arity >= 0 && n.values.size() != arity)
        return QStringLiteral("The filter test \"%1 %2\" needs %3 value(s).")
            .arg(col->label(), filterOpCaption(n.op))
            .arg(arity);
    for (const QVariant& v : n.values) {
        QVariant typed;
        // The conversion is tried only to see whether it works. Its exception becomes a message,
        // so that callers can show the reason without catching anything.
        try {
            typed = coerceToFieldType(col->type, v, col->field);
        } catch (const EDataSetError&) {
            return QStringLiteral("The filter value \"%1\" does not suit the column \"%2\".")
                .arg(v.toString(), col->label());
        }
        // A null operand is refused, as is a value that converts to null. The exception is a text
        // column given a non-null value that converts to null: that is taken as a search for empty
        // text.
        if (isNull(typed) && !(col->isText() && !isNull(v)))
            return QStringLiteral("The filter test \"%1 %2\" has no value.").arg(col->label(), filterOpCaption(n.op));
    }
    return {};
}

// Copies the tree with its values converted to the column types. The tree must have passed
// checkNode: the column is used without a test for null, and a value that does not convert would
// throw.
FilterNode typedNode(const FilterNode& n, const FilterColumns& columns)
{
    FilterNode out = n;
    if (n.isGroup()) {
        out.children.clear();
        for (const FilterNode& c : n.children)
            out.children.push_back(typedNode(c, columns));
        return out;
    }
    const FilterColumn* col = findFilterColumn(columns, n.field);
    out.values.clear();
    for (const QVariant& v : n.values) {
        QVariant t = coerceToFieldType(col->type, v, col->field);
        // Keeps such a value as a string variant instead of a null one, the counterpart of the
        // exception checkNode makes for text columns.
        out.values << (col->isText() && isNull(t) ? QVariant(QString()) : t);
    }
    return out;
}

// Groups that hold only empty groups count as nothing, however deep. isEmpty, compile and
// describeNode all rely on this, so they agree on what to leave out.
bool hasCondition(const FilterNode& n)
{
    if (!n.isGroup())
        return true;
    for (const FilterNode& c : n.children)
        if (hasCondition(c))
            return true;
    return false;
}

// --- SQL ----------------------------------------------------------------------------

QString columnSql(const FilterColumn& c)
{
    // sqlName goes into the statement as it stands, so it must already be valid SQL; only the
    // plain field name is quoted here.
    return c.sqlName.isEmpty() ? sql::ident(c.field) : c.sqlName;
}

QString likePattern(const QString& userPattern)
{
    // The user's % and _ stay wildcards; the escape character itself is literal.
    QString out = userPattern;
    // A typed 50\% becomes 50\\%, which means 50, a backslash, then anything. Without the
    // doubling, the backslash would turn the user's wildcard into a plain percent sign.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return out;
}

// Expects values already typed and counted. Values are appended to params in the order in which
// their placeholders stand in the returned text, since binding goes by position.
QString conditionSql(const FilterNode& n, const FilterColumn& c, const Dialect& dialect, QVariantList& params)
{
    const QString col = columnSql(c);
    const bool text = c.isText();
    const QString lhs = text ? dialect.upperExpr(col) : col;
    // Text compares upper-cased on both sides; a money amount is bound as decimal
    // text, made a number so it compares as one whatever the column's affinity.
    const QString ph = text ? dialect.upperExpr(QStringLiteral("CAST(? AS TEXT)"))
                            : (c.type == ftMoney ? QStringLiteral("CAST(? AS NUMERIC)") : QStringLiteral("?"));
    // Appends a value and hands back its placeholder. Calls must be made in the order the
    // placeholders will appear in the SQL.
    auto bind = [&](const QVariant& v) {
        params << v;
        return ph;
    };
    // In SQL a comparison with NULL is neither true nor false, so "<> 5" alone would drop the rows
    // without a value. The negative tests let them through here, as the negative flag in kOps does
    // for nodeMatches.
    auto orNull = [&](const QString& cond) { return QStringLiteral("(%1 IS NULL OR %2)").arg(col, cond); };
    auto like = [&](const QString& pattern, bool negate) {
        params << pattern;
        const QString cond = QStringLiteral("%1 %2LIKE %3 ESCAPE '\\'").arg(lhs, negate ? QStringLiteral("NOT ") : QString(), ph);
        return negate ? orNull(cond) : cond;
    };
    const QVariantList& v = n.values;
    switch (n.op) {
    case FilterOp::Equal:
        return lhs + QStringLiteral(" = ") + bind(v[0]);
    case FilterOp::NotEqual:
        return orNull(lhs + QStringLiteral(" <> ") + bind(v[0]));
    case FilterOp::Less:
        return lhs + QStringLiteral(" < ") + bind(v[0]);
    case FilterOp::LessEqual:
        return lhs + QStringLiteral(" <= ") + bind(v[0]);
    case FilterOp::Greater:
        return lhs + QStringLiteral(" > ") + bind(v[0]);
    case FilterOp::GreaterEqual:
        return lhs + QStringLiteral(" >= ") + bind(v[0]);
    case FilterOp::Between: {
        // The lower bound is bound in a statement of its own because C++ does not fix the order in
        // which arguments are evaluated; with both calls inside arg the two values could be
        // swapped in params.
        const QString lo = bind(v[0]);
        return QStringLiteral("%1 BETWEEN %2 AND %3").arg(lhs, lo, bind(v[1]));
    }
    case FilterOp::NotBetween: {
        const QString lo = bind(v[0]);
        return orNull(QStringLiteral("%1 NOT BETWEEN %2 AND %3").arg(lhs, lo, bind(v[1])));
    }
    case FilterOp::Like:
        return like(likePattern(v[0].toString()), false);
    case FilterOp::NotLike:
        return like(likePattern(v[0].toString()), true);
    case FilterOp::Contains:
        // The user's text is searched for literally: 50% gives the pattern %50\%%, in which only
        // the outer signs are wildcards.
        return like(QLatin1Char('%') + escapeLikeText(v[0].toString()) + QLatin1Char('%'), false);
    case FilterOp::NotContains:
        return like(QLatin1Char('%') + escapeLikeText(v[0].toString()) + QLatin1Char('%'), true);
    case FilterOp::BeginsWith:
        return like(escapeLikeText(v[0].toString()) + QLatin1Char('%'), false);
    case FilterOp::InList:
    case FilterOp::NotInList: {
        const bool in = n.op == FilterOp::InList;
        // An empty IN () is not valid in standard SQL, so constants stand in for it: nothing is in
        // an empty list, and every row, those without a value included, is outside it.
        if (v.isEmpty())
            return in ? QStringLiteral("1=0") : QStringLiteral("1=1");
        QStringList phs;
        // One placeholder for each value: three numbers give IN (?,?,?).
        for (const QVariant& x : v)
            phs << bind(x);
        const QString cond = QStringLiteral("%1 %2IN (%3)").arg(lhs, in ? QString() : QStringLiteral("NOT "), phs.join(QLatin1Char(',')));
        return in ? cond : orNull(cond);
    }
    case FilterOp::IsEmpty:
        // A text column counts as empty when it is NULL or holds an empty string; columns of other
        // types only when NULL. textMatches and nodeMatches follow the same rule.
        return text ? QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col) : QStringLiteral("%1 IS NULL").arg(col);
    case FilterOp::NotEmpty:
        return text ? QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(col) : QStringLiteral("%1 IS NOT NULL").arg(col);
    }
    return {};
}

QString nodeSql(const FilterNode& n, const FilterColumns& columns, const Dialect& dialect, QVariantList& params)
{
    // The column is dereferenced untested, which holds because toSql runs the check before it
    // comes here.
    if (!n.isGroup())
        return conditionSql(n, *findFilterColumn(columns, n.field), dialect, params);
    QStringList parts;
    for (const FilterNode& c : n.children) {
        const QString s = nodeSql(c, columns, dialect, params);
        // An empty group yields no text and is skipped, as a bare () would break the statement.
        // The brackets keep the tree's nesting whatever the precedence of AND and OR: a AND [b OR
        // c] becomes (a) AND ((b) OR (c)).
        if (!s.isEmpty())
            parts << QLatin1Char('(') + s + QLatin1Char(')');
    }
    return parts.join(n.join == FilterNode::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
}

// --- in memory ------------------------------------------------------------------------

// A LIKE pattern (with % and _, and \ escaping the next character) as an anchored
// expression over upper-cased text.
QRegularExpression likeRegex(const QString& pattern)
{
    QString rx;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern.at(i);
        // A backslash makes the next character literal, so \% matches a percent sign. A backslash
        // at the very end has nothing to escape and stands for itself.
        if (ch == QLatin1Char('\\') && i + 1 < pattern.size())
            rx += QRegularExpression::escape(QString(pattern.at(++i)));
        else if (ch == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (ch == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(ch));
    }
    // Anchored because LIKE must match the whole text, and with the dot matching line breaks too,
    // so that % spans the lines of a memo as it does in SQL.
    return QRegularExpression(QRegularExpression::anchoredPattern(rx.toUpper()),
                              QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

// A tree made ready to test many rows: values typed, texts upper-cased and
// patterns compiled once.
struct FilterMatcher::Node {
    bool group = false;
    FilterNode::Join join = FilterNode::And;
    // Only children that hold a condition are kept; compile drops the others.
    std::vector<Node> children;
    QString field;
    TFieldType type = ftString;
    FilterOp op = FilterOp::Equal;
    QVariantList values;
    QStringList upper; // text columns: the values in capitals
    // Set only for Like and NotLike on a text column.
    QRegularExpression like;
};

namespace {

// Nulls never reach this function: nodeMatches answers them first. The value is put in capitals to
// meet the operands that compile has already converted.
bool textMatches(const FilterMatcher::Node& n, const QString& value)
{
    const QString s = value.toUpper();
    const QStringList& v = n.upper;
    switch (n.op) {
    case FilterOp::Equal:
        return s == v[0];
    case FilterOp::NotEqual:
        return s != v[0];
    case FilterOp::Less:
        // QString's operators compare character codes, not a language's sorting rules, so the
        // ranges below follow code order.
        return s < v[0];
    case FilterOp::LessEqual:
        return s <= v[0];
    case FilterOp::Greater:
        return s > v[0];
    case FilterOp::GreaterEqual:
        return s >= v[0];
    case FilterOp::Between:
        return s >= v[0] && s <= v[1];
    case FilterOp::NotBetween:
        return !(s >= v[0] && s <= v[1]);
    case FilterOp::Like:
        return n.like.match(s).hasMatch();
    case FilterOp::NotLike:
        return !n.like.match(s).hasMatch();
    case FilterOp::Contains:
        return s.contains(v[0]);
    case FilterOp::NotContains:
        return !s.contains(v[0]);
    case FilterOp::BeginsWith:
        return s.startsWith(v[0]);
    case FilterOp::InList:
        return v.contains(s);
    case FilterOp::NotInList:
        return !v.contains(s);
    case FilterOp::IsEmpty:
        // Only an empty string can arrive here as empty, a null having been dealt with by the
        // caller.
        return value.isEmpty();
    case FilterOp::NotEmpty:
        return !value.isEmpty();
    }
    return false;
}

// The value is known not to be null, which is why NotEmpty is simply true and IsEmpty falls to the
// default, false.
bool typedMatches(const FilterMatcher::Node& n, const QVariant& value)
{
    // Negative, zero or positive as the row's value is below, equal to or above operand i. Both
    // ends of a range count as inside: for 10 to 20, a value of 20 gives cmp(0) > 0 and cmp(1) ==
    // 0, so Between holds.
    auto cmp = [&](int i) { return compareFieldValues(n.type, value, n.values.at(i)); };
    auto inList = [&] {
        return std::any_of(n.values.begin(), n.values.end(),
                           [&](const QVariant& x) { return fieldValuesEqual(n.type, value, x); });
    };
    switch (n.op) {
    case FilterOp::Equal:
        return fieldValuesEqual(n.type, value, n.values.at(0));
    case FilterOp::NotEqual:
        return !fieldValuesEqual(n.type, value, n.values.at(0));
    case FilterOp::Less:
        return cmp(0) < 0;
    case FilterOp::LessEqual:
        return cmp(0) <= 0;
    case FilterOp::Greater:
        return cmp(0) > 0;
    case FilterOp::GreaterEqual:
        return cmp(0) >= 0;
    case FilterOp::Between:
        return cmp(0) >= 0 && cmp(1) <= 0;
    case FilterOp::NotBetween:
        return !(cmp(0) >= 0 && cmp(1) <= 0);
    case FilterOp::InList:
        return inList();
    case FilterOp::NotInList:
        return !inList();
    case FilterOp::NotEmpty:
        return true;
    default:
        return false;
    }
}

// Takes a tree that has been checked and typed. The result copies what it needs, so it refers
// neither to the criteria nor to the columns afterwards.
FilterMatcher::Node compile(const FilterNode& n, const FilterColumns& columns)
{
    FilterMatcher::Node out;
    if (n.isGroup()) {
        out.group = true;
        out.join = n.join;
        // An empty group must go, as nodeSql leaves it out as well: nodeMatches finds it true, so
        // inside an OR it would let every row through.
        for (const FilterNode& c : n.children)
            if (hasCondition(c))
                out.children.push_back(compile(c, columns));
        return out;
    }
    const FilterColumn& col = *findFilterColumn(columns, n.field);
    out.field = col.field;
    out.type = col.type;
    out.op = n.op;
    out.values = n.values;
    if (col.isText()) {
        for (const QVariant& v : n.values)
            out.upper << v.toString().toUpper();
        // likePattern doubles the user's backslashes and likeRegex reads each pair as one literal
        // backslash, so the pattern means the same here as in the SQL.
        if (n.op == FilterOp::Like || n.op == FilterOp::NotLike)
            out.like = likeRegex(likePattern(n.values.at(0).toString()));
    }
    return out;
}

bool nodeMatches(const FilterMatcher::Node& n, const std::function<QVariant(const QString&)>& valueOf)
{
    if (n.group) {
        // Stops at the first child that decides the matter: a failure for AND, a match for OR.
        for (const FilterMatcher::Node& c : n.children) {
            const bool m = nodeMatches(c, valueOf);
            if (n.join == FilterNode::And && !m)
                return false;
            if (n.join == FilterNode::Or && m)
                return true;
        }
        // No child decided. For AND that means all passed; for OR none did, so it is false unless
        // the group is empty. An empty root thus takes every row, like a filter that is not set.
        return n.join == FilterNode::And || n.children.empty();
    }
    const QVariant v = valueOf(n.field);
    // A null satisfies IsEmpty and the negative tests and fails the rest: "does not equal 5" takes
    // the row, "is less than 5" does not. This mirrors orNull in the SQL.
    if (isNull(v))
        return n.op == FilterOp::IsEmpty || info(n.op).negative;
    if (n.type == ftString)
        return textMatches(n, v.toString());
    return typedMatches(n, v);
}

// --- description ----------------------------------------------------------------------

QString valueText(const FilterColumn& c, const QVariant& v)
{
    // A pick list's text comes before the raw value, so the user reads the wording of the list and
    // not the stored code. The first equal entry wins.
    for (const auto& [value, text] : c.pickList)
        if (fieldValuesEqual(c.type, value, v))
            return text;
    if (c.isText())
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    return fieldDisplayText(c.type, v);
}

QString describeNode(const FilterNode& n, const FilterColumns& columns, bool top)
{
    if (n.isGroup()) {
        QStringList parts;
        for (const FilterNode& c : n.children)
            if (hasCondition(c))
                parts << describeNode(c, columns, false);
        const QString s = parts.join(n.join == FilterNode::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
        // Brackets appear only around a nested group with two or more parts: a AND (b OR c), but a
        // AND b when the inner group has a single condition.
        return top || parts.size() < 2 ? s : QLatin1Char('(') + s + QLatin1Char(')');
    }
    const FilterColumn* col = findFilterColumn(columns, n.field);
    // Describing does not require a checked tree. A column that is not in the list is described
    // through a temporary one that carries just the field name.
    FilterColumn fallback;
    fallback.field = n.field;
    if (!col)
        col = &fallback;
    QString s = col->label() + QLatin1Char(' ') + filterOpCaption(n.op);
    // The display text stands in place of the values, not beside them.
    if (!n.displayText.isEmpty())
        return s + QLatin1Char(' ') + n.displayText;
    QStringList values;
    for (const QVariant& v : n.values)
        values << valueText(*col, v);
    // values.value(i) gives an empty string when there is no such entry, so a condition with too
    // few values is still described instead of failing.
    switch (filterOpArity(n.op)) {
    case 0:
        return s;
    case 2:
        return s + QStringLiteral(" %1 and %2").arg(values.value(0), values.value(1));
    case -1:
        return s + QStringLiteral(" (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    default:
        return s + QLatin1Char(' ') + values.value(0);
    }
}

} // namespace

// --- operators --------------------------------------------------------------------------

QString filterOpName(FilterOp op)
{
    return QString::fromLatin1(info(op).name);
}

std::optional<FilterOp> filterOpFromName(const QString& name)
{
    // Names are compared exactly, case included. An unknown one gives nullopt, which nodeFromJson
    // takes as an unreadable filter.
    for (const OpInfo& i : kOps)
        if (name == QLatin1String(i.name))
            return i.op;
    return std::nullopt;
}

QString filterOpCaption(FilterOp op)
{
    return QString::fromLatin1(info(op).caption);
}

int filterOpArity(FilterOp op)
{
    return info(op).arity;
}

bool filterOpFits(FilterOp op, TFieldType type)
{
    // Blobs and unknown types take no test at all, not even IsEmpty.
    if (type == ftBlob || type == ftUnknown)
        return false;
    if (info(op).textOnly)
        return type == ftString;
    // Order, ranges and lists are not offered for a yes/no value.
    if (type == ftBoolean)
        return op == FilterOp::Equal || op == FilterOp::NotEqual || op == FilterOp::IsEmpty || op == FilterOp::NotEmpty;
    return true;
}

QList<FilterOp> filterOpsFor(TFieldType type)
{
    QList<FilterOp> out;
    for (const OpInfo& i : kOps)
        if (filterOpFits(i.op, type))
            out << i.op;
    return out;
}

const FilterColumn* findFilterColumn(const FilterColumns& columns, const QString& field)
{
    // The pointer leads into the caller's list and is good only while that list lives unchanged.
    // With names that differ only in case, the first is found.
    for (const FilterColumn& c : columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString escapeLikeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        // The backslash is escaped along with the wildcards, as it is the ESCAPE character in
        // conditionSql: a_b\c becomes a\_b\\c.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

// --- nodes ------------------------------------------------------------------------------

FilterNode FilterNode::group(Join join, std::vector<FilterNode> children)
{
    FilterNode n;
    n.kind = Group;
    n.join = join;
    n.children = std::move(children);
    return n;
}

FilterNode FilterNode::condition(const QString& field, FilterOp op, const QVariantList& values, const QString& displayText)
{
    // Nothing is checked at this point; whether the field exists and the values suit the operator
    // is found out by checkNode.
    FilterNode n;
    n.kind = Condition;
    n.field = field;
    n.op = op;
    n.values = values;
    n.displayText = displayText;
    return n;
}

bool FilterNode::operator==(const FilterNode& o) const
{
    if (kind != o.kind)
        return false;
    // The condition members are ignored for a group, and the order of children matters: a AND b
    // differs from b AND a.
    if (kind == Group)
        return join == o.join && children == o.children;
    if (field != o.field || op != o.op || displayText != o.displayText || values.size() != o.values.size())
        return false;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& a = values[i];
        const QVariant& b = o.values[i];
        // Two nulls are equal whatever their types. Otherwise the types must match first, because
        // QVariant would call an integer 1 and a double 1.0 equal although they are saved with
        // different tags.
        if (isNull(a) || isNull(b)) {
            if (isNull(a) != isNull(b))
                return false;
        } else if (a.metaType() != b.metaType() || a != b) {
            return false;
        }
    }
    return true;
}

// --- criteria ---------------------------------------------------------------------------

FilterCriteria::FilterCriteria(FilterNode root) : m_root(std::move(root))
{
    // Keeps the rule that the root is a group: a lone condition becomes the only child of an AND,
    // which selects the same rows. fromText relies on this when it refuses a saved root that is
    // not a group.
    if (!m_root.isGroup())
        m_root = FilterNode::group(FilterNode::And, {std::move(m_root)});
}

bool FilterCriteria::isEmpty() const
{
    return !hasCondition(m_root);
}

QByteArray FilterCriteria::toText() const
{
    QJsonObject doc;
    doc[kFormatKey] = FormatVersion;
    doc[QStringLiteral("root")] = nodeToJson(m_root);
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

FilterCriteria::LoadResult FilterCriteria::fromText(const QByteArray& text, const FilterColumns& columns)
{
    LoadResult r;
    if (text.trimmed().isEmpty()) {
        r.error = QStringLiteral("The saved filter is empty.");
        return r;
    }
    const QString damaged = QStringLiteral("The saved filter is damaged and cannot be used.");
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        r.error = damaged;
        return r;
    }
    const QJsonObject o = doc.object();
    const QJsonValue version = o.value(kFormatKey);
    // JSON numbers are doubles, so a whole number of at least 1 has to be asked for explicitly:
    // 1.5, 0 and an absent key all count as damage.
    if (!version.isDouble() || version.toDouble() < 1 || version.toDouble() != std::floor(version.toDouble())) {
        r.error = damaged;
        return r;
    }
    // Tested before the tree is read, since a later format may hold operators or tags unknown
    // here, and the user would then be told of damage instead of a newer version.
    if (version.toDouble() > FormatVersion) {
        r.error = QStringLiteral("The saved filter was made by a newer version of Hollowmere and cannot be used "
                                 "by this one.");
        return r;
    }
    auto root = nodeFromJson(o.value(QStringLiteral("root")), 0);
    if (!root || !root->isGroup()) {
        r.error = damaged;
        return r;
    }
    FilterCriteria c(std::move(*root));
    // With no columns given, only the form of the text is checked. Whether it suits a list is then
    // left to toSql or FilterMatcher, which run the check themselves.
    if (!columns.isEmpty()) {
        if (QString e = c.check(columns); !e.isEmpty()) {
            r.error = e;
            return r;
        }
    }
    // Criteria are set only on this path, so a result with an error never carries a half-read
    // filter.
    r.criteria = std::move(c);
    return r;
}

QString FilterCriteria::check(const FilterColumns& columns) const
{
    return checkNode(m_root, columns);
}

FilterCriteria FilterCriteria::typedFor(const FilterColumns& columns) const
{
    // Call check first: a field that the columns do not have is not tested for on this path.
    return FilterCriteria(typedNode(m_root, columns));
}

SqlFragment FilterCriteria::toSql(const FilterColumns& columns, const Dialect& dialect) const
{
    // Throws before any SQL is built, as nodeSql and typedNode count on known columns and
    // convertible values.
    if (QString e = check(columns); !e.isEmpty())
        throw EDataSetError(e);
    SqlFragment out;
    // The text stays empty when the tree holds no condition, so a caller must not put a WHERE in
    // front of it unconditionally.
    out.text = nodeSql(typedNode(m_root, columns), columns, dialect, out.params);
    return out;
}

bool FilterCriteria::matches(const FilterColumns& columns, const std::function<QVariant(const QString&)>& valueOf) const
{
    // Checks, types and compiles the tree again on each call. For many rows, build one
    // FilterMatcher and reuse it.
    return FilterMatcher(*this, columns).matches(valueOf);
}

FilterMatcher::FilterMatcher(const FilterCriteria& criteria, const FilterColumns& columns)
{
    if (QString e = criteria.check(columns); !e.isEmpty())
        throw EDataSetError(e);
    // The compiled tree is constant and shared between copies of the matcher, so copying one into
    // a callback does not compile or duplicate the patterns.
    m_root = std::make_shared<const Node>(compile(typedNode(criteria.root(), columns), columns));
}

bool FilterMatcher::matches(const std::function<QVariant(const QString&)>& valueOf) const
{
    return nodeMatches(*m_root, valueOf);
}

QString FilterCriteria::describe(const FilterColumns& columns) const
{
    return describeNode(m_root, columns, true);
}

void applyFilterCriteria(TDataSet& ds, const FilterCriteria& criteria, const FilterColumns& columns)
{
    if (criteria.isEmpty()) {
        clearFilterCriteria(ds);
        return;
    }
    // Done before the dataset is touched, so criteria that do not fit throw and leave the present
    // filter as it was.
    if (QString e = criteria.check(columns); !e.isEmpty())
        throw EDataSetError(e);
    // A dataset backed by SQL has the database do the filtering; any other is tested row by row
    // with a callback.
    if (auto* sqlDs = dynamic_cast<TSqlDataSet*>(&ds)) {
        const SqlFragment c = criteria.toSql(columns, dialectOf(sqlDs->Database()));
        sqlDs->SetSqlFilter(c.text, c.params); // re-reads when already filtered
        ds.SetFiltered(true);
        return;
    }
    // Compiled once and captured by value, since the callback is called long after this function
    // has returned.
    const FilterMatcher matcher(criteria, columns);
    ds.OnFilterRecord = [matcher](TDataSet& d) {
        return matcher.matches([&d](const QString& field) {
            const TField* f = d.FindField(field);
            // A field that the dataset lacks reads as null, so it meets IsEmpty and the negative
            // tests only.
            return f ? f->AsVariant() : QVariant();
        });
    };
    // When filtering is already on, the new callback has to be applied explicitly, as the switch
    // itself does not change.
    if (ds.Filtered())
        ds.ApplyFilter();
    else
        ds.SetFiltered(true);
}

void clearFilterCriteria(TDataSet& ds)
{
    if (auto* sqlDs = dynamic_cast<TSqlDataSet*>(&ds)) {
        // Only the condition is removed; the dataset's Filtered switch is left as it stands,
        // unlike in the branch below.
        sqlDs->SetSqlFilter({}); // re-reads when filtered
        return;
    }
    ds.OnFilterRecord = nullptr;
    ds.SetFiltered(false);
}

QString applySavedFilter(TDataSet& ds, const QByteArray& text, const FilterColumns& columns)
{
    const FilterCriteria::LoadResult loaded = FilterCriteria::fromText(text, columns);
    if (!loaded.ok()) {
        // A filter that cannot be used clears the one in force, so the rows shown are not narrowed
        // by an older filter while the user reads the message. An empty return value means that
        // the saved filter was applied.
        clearFilterCriteria(ds);
        return loaded.error;
    }
    applyFilterCriteria(ds, *loaded.criteria, columns);
    return {};
}

} // namespace hlm
