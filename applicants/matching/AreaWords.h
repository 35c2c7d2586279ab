#pragma once

#include "platform/db/SqlFragment.h"

#include <QList>
#include <QString>

namespace hlm {

// The place words of an applicant's "Area" text, read once into a small
// expression. The text is read in capitals; its lines are alternatives; ";"
// splits it into groups; inside a group " OR " joins alternatives, each of them
// words joined by " AND " (AND binds tighter); a word written "NOT word" asks that
// the address lacks it, and a word between double quotes is the text between them.
//
//   Oxford                    addresses holding OXFORD
//   Oxford <line> Witney      either
//   Oxford AND NOT Headington OXFORD but not HEADINGTON
//   Oxford;Kidlington         both
struct TAreaWord {
    QString text; // in capitals, never empty
    bool negated = false;
};
using TAreaAll = QList<TAreaWord>;  // every word holds
using TAreaAny = QList<TAreaAll>;   // one of them holds

struct TAreaExpr {
    QList<TAreaAny> groups;
    bool isEmpty() const { return groups.isEmpty(); }
};

// The applicant window's area words: every group must hold.
TAreaExpr ParseAreaText(const QString& text);

// The condition that the address expression (a text column) satisfies the
// words: "%word%" patterns compared by LIKE in capitals, every pattern a bound
// value; "%" and "_" typed in a word act as LIKE's wildcards, a backslash stands
// for itself. Empty for an empty expression (no condition).
SqlFragment AreaCondition(const TAreaExpr& expr, const QString& addressExpr);

// The applicant's saved "Area" text as the match of applicants for a property
// reads it: each line and each ";" part is an alternative, and the applicant
// passes when one of them holds for the address (the words compared as plain
// text, in capitals). No words: passes.
bool AreaTextPasses(const QString& text, const QString& address);

} // namespace hlm
