/*
 * Turns the place words of an "Area" text into groups of alternatives of words, then uses them
 * either as an SQL condition or as a direct test of one address. Both readings go through the same
 * parser and differ in what a line break becomes and in how the groups are joined. ParseAreaText
 * and AreaCondition require every group, while AreaTextPasses is content with one.
 */
#include "applicants/matching/AreaWords.h"

#include "platform/db/Database.h"
#include "platform/db/Dialect.h"

#include <QRegularExpression>
#include <QStringList>

namespace hlm {

namespace {

// Splits at sep where it does not stand between double quotes.
QStringList splitOutsideQuotes(const QString& text, const QString& sep)
{
    // An opening quote without a partner keeps the rest of the text in one part. The result has at
    // least one part, and parts may be empty.
    QStringList parts;
    bool quoted = false;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && text.mid(i, sep.size()) == sep) {
            parts << text.mid(start, i - start);
            // With the loop's own step, the scan goes on just behind the separator.
            i += int(sep.size()) - 1;
            start = i + 1;
        }
    }
    parts << text.mid(start);
    return parts;
}

// A word with its quotes taken off: leading quotes skipped, cut at the next one.
QString unquoted(QString word)
{
    // Text behind the closing quote is dropped: "OXFORD" ROAD gives OXFORD.
    word = word.trimmed();
    int from = 0;
    while (from < word.size() && word.at(from) == QLatin1Char('"'))
        ++from;
    word = word.mid(from);
    const int cut = int(word.indexOf(QLatin1Char('"')));
    if (cut >= 0)
        word.truncate(cut);
    return word.trimmed();
}

TAreaAny parseGroup(const QString& group)
{
    TAreaAny any;
    // Blanks around, so that a connector at either end still splits.
    const QString padded = QLatin1Char(' ') + group + QLatin1Char(' ');
    for (const QString& alternative : splitOutsideQuotes(padded, QStringLiteral(" OR "))) {
        TAreaAll all;
        // The split at " OR " took the blanks next to it, so each alternative is padded again
        // before " AND " is looked for.
        for (QString word : splitOutsideQuotes(QLatin1Char(' ') + alternative + QLatin1Char(' '), QStringLiteral(" AND "))) {
            word = word.trimmed();
            TAreaWord w;
            // Tested before the quotes come off, so a NOT inside quotes is part of the word. A
            // lone NOT leaves nothing after mid(4) and is dropped below.
            if (word == QLatin1String("NOT") || word.startsWith(QLatin1String("NOT "))) {
                w.negated = true;
                word = word.mid(4);
            }
            w.text = unquoted(word);
            // An empty word would hold for every address (or none): it asks nothing.
            if (!w.text.isEmpty())
                all << w;
        }
        if (!all.isEmpty())
            any << all;
    }
    return any;
}

// Capitals, the line breaks turned into lineBreak, split at ";" into the groups
// that hold words.
QList<TAreaAny> parseGroups(const QString& text, const QString& lineBreak)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // Capitals come first, so that "or", "and" and "not" typed small work as connectors too.
    QString upper = text.toUpper();
    upper.replace(breaks, lineBreak);
    QList<TAreaAny> groups;
    // The break is already replaced here, so "a", line break, "b;c" gives (A or B) and C with " OR
    // ", but three groups with ";".
    for (const QString& group : splitOutsideQuotes(upper, QStringLiteral(";"))) {
        const TAreaAny any = parseGroup(group.trimmed());
        if (!any.isEmpty())
            groups << any;
    }
    return groups;
}

QString likePattern(const QString& word)
{
    QString escaped = word;
    // The condition names the backslash as LIKE's escape character, so a typed one must be doubled
    // to be matched.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

bool holds(const TAreaAny& any, const QString& upperAddress)
{
    for (const TAreaAll& all : any) {
        bool ok = true;
        for (const TAreaWord& w : all)
            ok = ok && upperAddress.contains(w.text) != w.negated;
        if (ok)
            return true;
    }
    return false;
}

} // namespace

TAreaExpr ParseAreaText(const QString& text)
{
    return TAreaExpr{parseGroups(text, QStringLiteral(" OR "))};
}

SqlFragment AreaCondition(const TAreaExpr& expr, const QString& addressExpr)
{
    if (expr.isEmpty())
        return {};
    const Dialect& d = Database::dialect();
    // COALESCE makes a missing address an empty text. Otherwise NOT over NULL would stay NULL and
    // the row would fail a negated word.
    const QString test = QStringLiteral("%1 LIKE %2 ESCAPE '\\'")
                             .arg(d.upperExpr(QStringLiteral("COALESCE(%1, '')").arg(addressExpr)),
                                  d.upperExpr(QStringLiteral("?")));
    SqlFragment out;
    QStringList groups;
    // Relies on the parser leaving out empty groups and alternatives, which would give "()".
    // Values are added in the order of their placeholders: "Oxford AND NOT Headington" binds
    // %OXFORD%, then %HEADINGTON%.
    for (const TAreaAny& any : expr.groups) {
        QStringList alternatives;
        for (const TAreaAll& all : any) {
            QStringList words;
            for (const TAreaWord& w : all) {
                words << (w.negated ? QStringLiteral("NOT (%1)").arg(test) : test);
                out.params << likePattern(w.text);
            }
            alternatives << QStringLiteral("(%1)").arg(words.join(QStringLiteral(" AND ")));
        }
        groups << QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(" OR ")));
    }
    out.text = QStringLiteral("(%1)").arg(groups.join(QStringLiteral(" AND ")));
    return out;
}

bool AreaTextPasses(const QString& text, const QString& address)
{
    const QList<TAreaAny> items = parseGroups(text, QStringLiteral(";"));
    if (items.isEmpty())
        return true;
    const QString upper = address.toUpper();
    for (const TAreaAny& any : items) {
        if (holds(any, upper))
            return true;
    }
    return false;
}

} // namespace hlm
