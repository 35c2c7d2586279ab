#pragma once

#include "Dataset.h"
#include "SqlFragment.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hlm {

class Dialect;
class TDataSet;

// What a list offers to filter on: its columns, declared by the code that builds
// the list. Criteria name columns only from such a list; SQL names them only as
// the list says.
struct FilterColumn {
    QString field;   // the dataset's field name
    QString caption; // what the user sees
    TFieldType type = ftString;
    // Values the column takes, with their texts (codes shown as words); optional.
    QList<QPair<QVariant, QString>> pickList;
    // How a statement writes the column, from code (an alias, a quoted name);
    // empty: the field name as sql::ident writes it.
    QString sqlName;

    QString label() const { return caption.isEmpty() ? field : caption; }
    bool isText() const { return type == ftString; }
};
using FilterColumns = QList<FilterColumn>;

// The column named field (ignoring case), or nullptr.
const FilterColumn* findFilterColumn(const FilterColumns& columns, const QString& field);

// How a condition compares its column with its values. Text compares ignore case.
// "Like" takes the user's own wildcards (% any run, _ one character); Contains and
// BeginsWith, and every other operator, take the typed text literally. The
// negative operators (NotEqual, NotLike, NotContains, NotBetween, NotInList) also
// take the rows where the column is empty.
enum class FilterOp {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Between,    // two values, both ends included
    NotBetween,
    Like,
    NotLike,
    Contains,
    NotContains,
    BeginsWith,
    InList,     // any number of values; an empty list takes no row
    NotInList,
    IsEmpty,    // no value (text: also the empty text)
    NotEmpty,
};

// The stable name of an operator in the saved text, and back.
QString filterOpName(FilterOp op);
std::optional<FilterOp> filterOpFromName(const QString& name);
// The words the user reads ("is between", "contains"...).
QString filterOpCaption(FilterOp op);
// How many values the operator takes: 0, 1, 2, or -1 for a list.
int filterOpArity(FilterOp op);
// Whether the operator applies to a column of the type (text operators to text only).
bool filterOpFits(FilterOp op, TFieldType type);
// The operators a column of the type offers, in the order an editor lists them.
QList<FilterOp> filterOpsFor(TFieldType type);

// One node of a criteria tree: a condition on a column, or a group of nodes
// joined by AND or OR.
struct FilterNode {
    enum Kind { Condition, Group };
    enum Join { And, Or };

    Kind kind = Group;
    // A group:
    Join join = And;
    std::vector<FilterNode> children;
    // A condition:
    QString field;
    FilterOp op = FilterOp::Equal;
    QVariantList values;
    QString displayText; // how the values read, when the builder said (pick-list words)

    static FilterNode group(Join join, std::vector<FilterNode> children = {});
    static FilterNode condition(const QString& field, FilterOp op, const QVariantList& values = {},
                                const QString& displayText = {});
    bool isGroup() const { return kind == Group; }
    bool operator==(const FilterNode& o) const;
};

struct FilterLoadResult;

// A criteria tree over a list's columns: built by the filter windows and the
// filter editor, applied to a dataset in SQL or in memory, saved as text.
class FilterCriteria {
public:
    // Written into every saved text; a text of a later version is refused.
    static constexpr int FormatVersion = 1;

    FilterCriteria() = default;
    explicit FilterCriteria(FilterNode root);

    // The root is always a group (AND unless set otherwise).
    FilterNode& root() { return m_root; }
    const FilterNode& root() const { return m_root; }
    void clear() { m_root = FilterNode::group(FilterNode::And); }
    // True when no condition is left anywhere in the tree.
    bool isEmpty() const;
    bool operator==(const FilterCriteria& o) const { return m_root == o.m_root; }

    // The saved text (UTF-8), as kept in UserDefaults.Filter.
    QByteArray toText() const;
    using LoadResult = FilterLoadResult;
    // Reads a saved text; an empty, damaged or later-version text, or one that
    // names a column the list does not have (when columns are given) or a value
    // that does not fit its column, gives no criteria and a message for the user.
    static LoadResult fromText(const QByteArray& text, const FilterColumns& columns = {});

    // Checks the tree against the list's columns: every column known, every
    // operator fitting its column's type, every value of its column's type, the
    // right number of values. Returns the message for the user, or empty.
    QString check(const FilterColumns& columns) const;
    // Values converted to their columns' types (after check() passed), so that
    // dates, money and numbers compare as such.
    FilterCriteria typedFor(const FilterColumns& columns) const;

    // The tree as one SQL condition over the columns, every value bound: text
    // compared through UPPER on both sides, LIKE patterns with an escape
    // character so that only the user's own wildcards act. Throws
    // EDataSetError when check(columns) fails.
    // The engine's dialect says how text is upper-cased.
    SqlFragment toSql(const FilterColumns& columns, const Dialect& dialect) const;
    // The same test in memory, over a row's values by field name (see FilterMatcher
    // for many rows). Throws EDataSetError when check(columns) fails.
    bool matches(const FilterColumns& columns, const std::function<QVariant(const QString&)>& valueOf) const;
    // The tree as a sentence for the filter bar:
    // (Price is between £100,000 and £200,000) AND (Address contains 'High').
    QString describe(const FilterColumns& columns) const;

private:
    FilterNode m_root = FilterNode::group(FilterNode::And);
};

// Criteria made ready to test many rows in memory (values typed, patterns
// compiled once); copies share the compiled tree. Throws EDataSetError when the
// criteria do not fit the columns.
class FilterMatcher {
public:
    FilterMatcher(const FilterCriteria& criteria, const FilterColumns& columns);
    bool matches(const std::function<QVariant(const QString&)>& valueOf) const;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
};

// What reading a saved text gave: criteria, or why there are none.
struct FilterLoadResult {
    std::optional<FilterCriteria> criteria;
    QString error; // the message for the user
    bool ok() const { return criteria.has_value(); }
};

// Applies criteria to a dataset: an SQL dataset filters in its query
// (SetSqlFilter), any other through OnFilterRecord (which this takes over).
// Empty criteria switch the filter off. Throws EDataSetError when the criteria
// do not fit the columns.
void applyFilterCriteria(TDataSet& ds, const FilterCriteria& criteria, const FilterColumns& columns);
// Switches off what applyFilterCriteria set.
void clearFilterCriteria(TDataSet& ds);
// Applies a saved text (UserDefaults.Filter). When it cannot be used the dataset
// is left unfiltered and the message for the user is returned; empty on success.
QString applySavedFilter(TDataSet& ds, const QByteArray& text, const FilterColumns& columns);

// A typed text as a LIKE pattern that matches it literally with ESCAPE '\'.
QString escapeLikeText(const QString& text);

} // namespace hlm
