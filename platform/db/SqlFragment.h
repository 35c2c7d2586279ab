#pragma once

#include <QString>
#include <QVariantList>

namespace hlm {

// A piece of SQL with '?' placeholders and the values bound to them, in the order
// the placeholders stand in the text: a whole statement, a condition, a select-list
// part. A caller that embeds the text into a statement of its own puts params into
// its own list at the place where the text stands among its other placeholders
// (before the values of a later WHERE, for a select-list fragment). Identifiers in
// the text come from code only.
struct SqlFragment {
    QString text; // empty: nothing (no condition, say)
    QVariantList params;

    bool isEmpty() const { return text.isEmpty(); }
    SqlFragment& operator+=(const SqlFragment& other)
    {
        text += other.text;
        params += other.params;
        return *this;
    }
};

} // namespace hlm
