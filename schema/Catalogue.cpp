/*
 * Turns the catalogue's text files into TableDef objects, one table per file, and throws a
 * CatalogueError at the first thing it cannot read. parseTableFile takes a file line by line,
 * hands each to a Lexer, sends it by its first word to the parser for columns, indexes or file
 * values, and ends with checkNames. Indexes and file values look their columns up in the table
 * built so far, so those columns must already be declared. A Catalogue accepts a table only when
 * its name stands in the creation order, which is therefore loaded before any table.
 */
#include "schema/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace hlm {

// A line of 0 means that the error concerns the whole file, and the text then leaves the number
// out: "Houses.tbl:12: ..." against "Houses.tbl: ...".
CatalogueError::CatalogueError(const QString& file, int line, const QString& message)
    : std::runtime_error((line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message)
                                   : QStringLiteral("%1: %2").arg(file, message))
                             .toStdString()),
      m_file(file), m_line(line), m_message(message)
{
}

namespace {

// Longest name PostgreSQL keeps; the scratch and rebuild copies add a prefix.
constexpr int kMaxIdentifier = 63;
const QString kLongestPrefix = QStringLiteral("hlm_scratch_");

// An inner double quote is not doubled. Names read by Lexer::name cannot hold one, since it admits
// only letters, digits, underscores and, in quotes, blanks.
QString quoteIf(const QString& name, bool quoted)
{
    return quoted ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

// A default-made token is End, which is what the lexer returns when the line is used up.
struct Token {
    enum Kind { End, Word, Quoted, String, Number, Symbol } kind = End;
    QString text; // Quoted: without quotes; String: with its quotes, as written
};

// Splits one catalogue line into words, "names", 'strings', numbers and symbols.
class Lexer {
public:
    Lexer(const QString& file, int line, const QString& text) : m_file(file), m_line(line), m_text(text) {}

    Token peek()
    {
        // Reads a real token and then puts the position back, so looking ahead at an unclosed
        // quote fails just as reading it does.
        const int save = m_pos;
        Token t = next();
        m_pos = save;
        return t;
    }

    Token next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        if (m_pos >= m_text.size())
            return {};
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('"')) {
            // There is no escape inside double quotes: the name ends at the next one.
            const int end = m_text.indexOf(QLatin1Char('"'), m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("a double quote is not closed"));
            Token t{Token::Quoted, m_text.mid(m_pos + 1, end - m_pos - 1)};
            m_pos = end + 1;
            return t;
        }
        if (c == QLatin1Char('\'')) {
            int i = m_pos + 1;
            for (;;) {
                if (i >= m_text.size())
                    fail(QStringLiteral("a text literal is not closed"));
                if (m_text[i] == QLatin1Char('\'')) {
                    // A doubled apostrophe stands for one inside the literal, so the scan goes on
                    // past both: 'O''Brien' is a single token and keeps its quotes and its
                    // doubling.
                    if (i + 1 < m_text.size() && m_text[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            Token t{Token::String, m_text.mid(m_pos, i - m_pos + 1)};
            m_pos = i + 1;
            return t;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit())) {
            const int start = m_pos;
            // Digits and dots are taken greedily, so 1.2.3 comes out as one Number; the callers
            // that need a proper number test its form. A sign is not part of it but a Symbol of
            // its own.
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
                ++m_pos;
            return {Token::Number, m_text.mid(start, m_pos - start)};
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
                ++m_pos;
            return {Token::Word, m_text.mid(start, m_pos - start)};
        }
        // Whatever is left becomes a one-character symbol without complaint; the parser that meets
        // it decides whether it belongs there.
        ++m_pos;
        return {Token::Symbol, QString(c)};
    }

    // Does not move the position: the next call of next() still reads from the same place.
    QString rest() const { return m_text.mid(m_pos).trimmed(); }

    // Being noreturn, it lets name() end on a call to it without returning a value.
    [[noreturn]] void fail(const QString& message) const { throw CatalogueError(m_file, m_line, message); }

    void expectSymbol(const QString& symbol)
    {
        const Token t = next();
        if (t.kind != Token::Symbol || t.text != symbol)
            fail(QStringLiteral("\"%1\" expected").arg(symbol));
    }

    // A name: bare or in double quotes. Returns the name and whether it was quoted.
    QPair<QString, bool> name(const QString& what)
    {
        const Token t = next();
        // Both patterns hold names to ASCII, although the lexer takes any letter into a word.
        // checkNames relies on this when it compares character counts with PostgreSQL's limit,
        // which is in bytes.
        static const QRegularExpression bare(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        static const QRegularExpression quoted(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*$"));
        if (t.kind == Token::Word && bare.match(t.text).hasMatch())
            return {t.text, false};
        if (t.kind == Token::Quoted && quoted.match(t.text).hasMatch())
            return {t.text, true};
        fail(QStringLiteral("%1 name expected").arg(what));
    }

    // Whole numbers above zero only: 50 passes, while 0, 2.5 and a number too large for an int are
    // refused.
    int integer(const QString& what)
    {
        const Token t = next();
        bool ok = false;
        const int v = t.text.toInt(&ok);
        if (t.kind != Token::Number || !ok || v <= 0)
            fail(QStringLiteral("%1 expected").arg(what));
        return v;
    }

private:
    QString m_file;
    int m_line;
    QString m_text;
    int m_pos = 0;
};

// Removes a trailing "# comment" that stands outside quotes.
// The line up to the first place outside quotes where stop(line, i) holds.
template <class Stop>
QString cutUnquoted(const QString& line, Stop stop)
{
    // A null quote means outside quotes. A doubled apostrophe closes the literal and opens it
    // again at once, so it needs no case of its own. When a quote is never closed the line comes
    // back whole, and the Lexer reports it.
    QChar quote;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (stop(line, i)) {
            return line.left(i);
        }
    }
    return line;
}

QString stripComment(const QString& line)
{
    // The # must open the line or follow a blank, so one in the middle of a word does not start a
    // comment.
    return cutUnquoted(line, [](const QString& l, int i) {
        return l[i] == QLatin1Char('#') && (i == 0 || l[i - 1].isSpace());
    });
}

// A setting line is a column line followed by what the settings code needs
// (" | field | editor"), which the catalogue leaves to that code.
QString columnPartOfSetting(const QString& line)
{
    return cutUnquoted(line, [](const QString& l, int i) { return l[i] == QLatin1Char('|'); });
}

struct TypeInfo {
    const char* name;
    ColumnType type;
};

// The names must be in upper case, as parseColumn compares them with the upper-cased word. INT and
// INTEGER give the same type, but the column's typeName keeps the one that was written.
const TypeInfo kTypes[] = {
    {"GUID", ColumnType::Guid},         {"RECREV", ColumnType::RecRev},   {"AUTOINC", ColumnType::AutoInc},
    {"INTEGER", ColumnType::Integer},   {"INT", ColumnType::Integer},     {"SMALLINT", ColumnType::SmallInt},
    {"REAL", ColumnType::Real},         {"MONEY", ColumnType::Money},     {"BOOLEAN", ColumnType::Boolean},
    {"CHAR", ColumnType::Char},         {"VARCHAR", ColumnType::VarChar}, {"TEXT", ColumnType::Text},
    {"BLOB", ColumnType::Blob},         {"IMAGE", ColumnType::Image},     {"DATE", ColumnType::Date},
    {"TIME", ColumnType::Time},         {"DATETIME", ColumnType::DateTime},
    {"TIMESTAMP", ColumnType::Timestamp},
};

// Only a bare word can be a keyword; "DEFAULT" in double quotes is a name.
bool isKeyword(const Token& t, const char* word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Reads the value after DEFAULT or SCRATCH and leaves the lexer just behind it, so that
// parseColumn can go on with the next clause.
DefaultValue parseDefault(Lexer& lex)
{
    DefaultValue d;
    Token t = lex.next();
    // Only these three openings start a screen expression. One that begins with a number needs
    // brackets, as in (100 + SCREENWIDTH); without them the 100 is taken as the whole default and
    // parseColumn stops at the plus sign.
    const bool screen = isKeyword(t, "SCREENWIDTH") || isKeyword(t, "SCREENHEIGHT") ||
                        (t.kind == Token::Symbol && t.text == QLatin1String("("));
    if (screen) {
        QStringList parts{t.text};
        // Stops in front of SCRATCH, which belongs to the column and not to the expression. The
        // tokens are joined by blanks, so SCREENWIDTH-200 is stored as "SCREENWIDTH - 200".
        while (lex.peek().kind != Token::End && !isKeyword(lex.peek(), "SCRATCH"))
            parts << lex.next().text;
        d.kind = DefaultValue::Kind::ScreenExpr;
        d.text = parts.join(QLatin1Char(' '));
        bool ok = false;
        // A trial run at one screen size, whose result is dropped: a malformed expression is then
        // reported with its file and line while the catalogue loads, not when the default is first
        // used.
        evaluateScreenExpr(d.text, 1024, 768, &ok);
        if (!ok)
            lex.fail(QStringLiteral("the screen-size default \"%1\" cannot be read").arg(d.text));
        return d;
    }
    QString sign;
    if (t.kind == Token::Symbol && (t.text == QLatin1String("-") || t.text == QLatin1String("+"))) {
        // A plus sign is dropped and a minus kept: +5 is stored as 5 and -5 as -5.
        sign = t.text == QLatin1String("-") ? QStringLiteral("-") : QString();
        t = lex.next();
        if (t.kind != Token::Number)
            lex.fail(QStringLiteral("a number expected after the sign"));
    }
    if (t.kind == Token::Number) {
        // Accepts 5, 0.5, .5 and 5. but not 1.2.3, which the lexer lets through as one token.
        static const QRegularExpression number(QStringLiteral("^[0-9]*\\.?[0-9]+$|^[0-9]+\\.$"));
        if (!number.match(t.text).hasMatch())
            lex.fail(QStringLiteral("\"%1\" is not a number").arg(t.text));
        d.kind = DefaultValue::Kind::Number;
        d.text = sign + t.text;
    } else if (t.kind == Token::String) {
        d.kind = DefaultValue::Kind::Text;
        // The quotes and doubled apostrophes stay, so the text is still a literal as written.
        d.text = t.text;
    } else if (isKeyword(t, "TRUE") || isKeyword(t, "FALSE")) {
        d.kind = DefaultValue::Kind::Boolean;
        d.text = t.text.toUpper();
    } else if (isKeyword(t, "NULL")) {
        d.kind = DefaultValue::Kind::Null;
    } else if (isKeyword(t, "NEWGUID")) {
        d.kind = DefaultValue::Kind::NewGuid;
    } else if (isKeyword(t, "CURRENT_DATE")) {
        d.kind = DefaultValue::Kind::CurrentDate;
    } else if (isKeyword(t, "CURRENT_TIMESTAMP")) {
        d.kind = DefaultValue::Kind::CurrentTimestamp;
    } else if (isKeyword(t, "TIME") || isKeyword(t, "DATE") || isKeyword(t, "TIMESTAMP")) {
        // The word before the literal is not stored: TIME '12:00' leaves the text '12:00', quotes
        // included.
        const Token lit = lex.next();
        if (lit.kind != Token::String)
            lex.fail(QStringLiteral("a quoted literal expected after %1").arg(t.text));
        d.kind = DefaultValue::Kind::TypedLiteral;
        d.text = lit.text;
    } else {
        lex.fail(QStringLiteral("the default \"%1\" is not one the catalogue knows").arg(t.text));
    }
    return d;
}

// Reads a name, a type, a width where the type has one, then DEFAULT and SCRATCH in either order,
// as in Town VARCHAR(50) DEFAULT 'x' SCRATCH NULL. The column joins the table only after every
// check has passed.
void parseColumn(Lexer& lex, TableDef& table, int line)
{
    ColumnDef c;
    c.line = line;
    const auto [name, quoted] = lex.name(QStringLiteral("a column"));
    c.name = name;
    c.quoted = quoted;
    const Token typeTok = lex.next();
    if (typeTok.kind != Token::Word)
        lex.fail(QStringLiteral("a type expected for column %1").arg(name));
    c.typeName = typeTok.text.toUpper();
    bool known = false;
    for (const TypeInfo& ti : kTypes) {
        if (c.typeName == QLatin1String(ti.name)) {
            c.type = ti.type;
            known = true;
        }
    }
    if (!known)
        lex.fail(QStringLiteral("the type \"%1\" of column %2 is not one the catalogue knows").arg(typeTok.text, name));
    // Only CHAR and VARCHAR may carry a width. VARCHAR must state it, while a bare CHAR is one
    // character wide.
    if (lex.peek().kind == Token::Symbol && lex.peek().text == QLatin1String("(")) {
        if (c.type != ColumnType::Char && c.type != ColumnType::VarChar)
            lex.fail(QStringLiteral("the type %1 takes no width").arg(c.typeName));
        lex.next();
        c.width = lex.integer(QStringLiteral("a width"));
        lex.expectSymbol(QStringLiteral(")"));
    } else if (c.type == ColumnType::VarChar) {
        lex.fail(QStringLiteral("VARCHAR needs a width, as in VARCHAR(50)"));
    } else if (c.type == ColumnType::Char) {
        c.width = 1;
    }
    // The row version is found by its plain name on every engine, so it is never quoted.
    if (c.type == ColumnType::RecRev)
        c.quoted = false;

    // The two guards let each clause in once; a second DEFAULT or SCRATCH falls through to the
    // error.
    for (Token t = lex.next(); t.kind != Token::End; t = lex.next()) {
        if (isKeyword(t, "DEFAULT") && !c.defaultValue.isSet()) {
            c.defaultValue = parseDefault(lex);
        } else if (isKeyword(t, "SCRATCH") && !c.scratchDefault) {
            c.scratchDefault = parseDefault(lex);
        } else {
            lex.fail(QStringLiteral("unexpected \"%1\" after column %2").arg(t.text, name));
        }
    }
    if ((c.type == ColumnType::RecRev || c.type == ColumnType::AutoInc) && (c.defaultValue.isSet() || c.scratchDefault))
        lex.fail(QStringLiteral("a %1 column takes no default").arg(c.typeName));
    // The lookup ignores case, so Town and TOWN count as the same column even when quoted.
    if (table.column(c.name))
        lex.fail(QStringLiteral("the column %1 is declared twice").arg(c.name));
    table.columns.append(c);
}

// Reads name (column [UPPER] [ASC or DESC], ...). The lists columns, upper and descending grow
// together, one entry per round, so the same position in each describes the same column.
void parseIndex(Lexer& lex, TableDef& table, int line)
{
    IndexDef idx;
    idx.line = line;
    idx.name = lex.name(QStringLiteral("an index")).first;
    lex.expectSymbol(QStringLiteral("("));
    for (;;) {
        const QString col = lex.name(QStringLiteral("a column")).first;
        const ColumnDef* def = table.column(col);
        if (!def)
            lex.fail(QStringLiteral("the index %1 names the column %2, which the table does not have").arg(idx.name, col));
        // Keeps the spelling of the declaration, whatever case the index line used.
        idx.columns << def->name;
        // From here t is one token ahead: an optional word that is present is used up and replaced
        // by the token after it, so that t ends on the comma or the closing bracket.
        Token t = lex.next();
        const bool upper = isKeyword(t, "UPPER");
        if (upper)
            t = lex.next();
        idx.upper << upper;
        const bool desc = isKeyword(t, "DESC");
        if (desc || isKeyword(t, "ASC"))
            t = lex.next();
        idx.descending << desc;
        if (t.kind == Token::Symbol && t.text == QLatin1String(")"))
            break;
        if (t.kind != Token::Symbol || t.text != QLatin1String(","))
            lex.fail(QStringLiteral("\",\" or \")\" expected in the index %1").arg(idx.name));
    }
    if (lex.next().kind != Token::End)
        lex.fail(QStringLiteral("unexpected text after the index %1").arg(idx.name));
    // Names need to differ within this table only, since indexSqlName puts the table's name in
    // front.
    for (const IndexDef& other : table.indexes) {
        if (other.name.compare(idx.name, Qt::CaseInsensitive) == 0)
            lex.fail(QStringLiteral("the index %1 is declared twice").arg(idx.name));
    }
    table.indexes.append(idx);
}

// Matches the whole line with one pattern instead of reading tokens, which would split a file name
// such as logo.png at the dot; the lexer serves only to report errors. The line arrives with its
// comment still on it, so nothing but blanks may follow the closing apostrophe.
void parseFileValue(Lexer& lex, const QString& line, TableDef& table, int lineNo, const QString& baseDir)
{
    static const QRegularExpression re(QStringLiteral(
        "^file\\s+(\"[^\"]+\"|\\w+)\\s+(\\S+)\\s+WHERE\\s+(\"[^\"]+\"|\\w+)\\s*=\\s*'((?:[^']|'')*)'\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(line.trimmed());
    if (!m.hasMatch())
        lex.fail(QStringLiteral("a file line reads: file <column> <file> WHERE <column> = '<value>'"));
    // Takes the quotes off, finds the column without regard to case and returns its declared
    // spelling.
    auto column = [&](const QString& n) {
        const ColumnDef* c = table.column(QString(n).remove(QLatin1Char('"')));
        if (!c)
            lex.fail(QStringLiteral("the table has no column %1").arg(n));
        return c->name;
    };
    FileValue fv;
    fv.line = lineNo;
    fv.column = column(m.captured(1));
    fv.keyColumn = column(m.captured(3));
    // The key is kept as a plain value, not as SQL: 'O''Neil' becomes O'Neil. Defaults, by
    // contrast, stay quoted.
    fv.keyValue = m.captured(4).replace(QStringLiteral("''"), QStringLiteral("'"));
    // A relative name is taken from baseDir, an absolute one as it stands. The content is read
    // into memory now, so a file that is not there stops the load.
    const QString path = QDir(baseDir).filePath(m.captured(2));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        lex.fail(QStringLiteral("the file %1 cannot be read").arg(path));
    fv.data = f.readAll();
    table.fileValues.append(fv);
}

void checkNames(const TableDef& t)
{
    // The prefix has 12 characters, which leaves 51 for a table's name. An index shares those 51
    // with its table's name and an underscore: a table name of 20 leaves 30 for the index.
    auto tooLong = [&](const QString& n) { return kLongestPrefix.size() + n.size() > kMaxIdentifier; };
    if (tooLong(t.name))
        throw CatalogueError(t.file, 0, QStringLiteral("the table name %1 is too long").arg(t.name));
    for (const IndexDef& i : t.indexes) {
        if (tooLong(t.name + QLatin1Char('_') + i.name))
            throw CatalogueError(t.file, i.line, QStringLiteral("the index name %1 is too long").arg(i.name));
    }
    int autoInc = 0;
    int recRv = 0;
    for (const ColumnDef& c : t.columns) {
        // Each comparison adds 1 or 0.
        autoInc += c.type == ColumnType::AutoInc;
        recRv += c.type == ColumnType::RecRev;
        if (c.name.size() > kMaxIdentifier)
            throw CatalogueError(t.file, c.line, QStringLiteral("the column name %1 is too long").arg(c.name));
    }
    if (autoInc > 1)
        throw CatalogueError(t.file, 0, QStringLiteral("a table can have one AUTOINC column only"));
    if (recRv > 1)
        throw CatalogueError(t.file, 0, QStringLiteral("a table can have one RECREV column only"));
    if (t.columns.isEmpty())
        throw CatalogueError(t.file, 0, QStringLiteral("the table %1 has no columns").arg(t.name));
}

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CatalogueError(path, 0, QStringLiteral("cannot be read"));
    return QString::fromUtf8(f.readAll());
}

} // namespace

QString ColumnDef::sqlName() const
{
    return quoteIf(name, quoted);
}

QString TableDef::sqlName() const
{
    return quoteIf(name, quoted);
}

// The prefix goes inside the quotes, so the result stays one identifier: "Sale Items" becomes
// "hlm_scratch_Sale Items".
QString TableDef::prefixedSqlName(const QString& prefix) const
{
    return quoteIf(prefix + name, quoted);
}

// Carries the table's name, so that two tables can each have an index of the same name. checkNames
// measures this same form with the longest prefix.
QString TableDef::indexSqlName(const IndexDef& index, const QString& prefix) const
{
    return quoteIf(prefix + name + QLatin1Char('_') + index.name, quoted);
}

// The pointer leads into the columns list and holds only until that list changes; null when there
// is no such column.
const ColumnDef* TableDef::column(const QString& n) const
{
    for (const ColumnDef& c : columns) {
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

bool TableDef::hasRecRv() const
{
    for (const ColumnDef& c : columns) {
        if (c.type == ColumnType::RecRev)
            return true;
    }
    return false;
}

// Blank lines, comments, page and items lines may stand anywhere; of the rest, the table line must
// come first and only once. baseDir is where the contents named by file lines are looked for.
TableDef parseTableFile(const QString& fileName, const QString& text, const QString& baseDir)
{
    TableDef table;
    table.file = fileName;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString raw = lines[i];
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString trimmed = raw.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const bool isRow = trimmed.startsWith(QLatin1String("row "), Qt::CaseInsensitive);
        // The settings' pages and lists of choices are the options window's business.
        if (trimmed.startsWith(QLatin1String("page "), Qt::CaseInsensitive)
            || trimmed.startsWith(QLatin1String("items "), Qt::CaseInsensitive))
            continue;
        const bool isSetting = trimmed.startsWith(QLatin1String("setting "), Qt::CaseInsensitive);
        // A row keeps its text as written, so a # in it belongs to the statement. A setting loses
        // its comment and then all from the first bar: setting Size INTEGER DEFAULT 1 | size |
        // spin is read up to the 1.
        Lexer lex(fileName, lineNo,
                  isRow       ? trimmed
                  : isSetting ? columnPartOfSetting(stripComment(trimmed))
                              : stripComment(trimmed));
        const Token directive = lex.next();
        const QString word = directive.text.toLower();
        if (word != QLatin1String("table") && table.name.isEmpty())
            lex.fail(QStringLiteral("the first line must name the table"));
        if (word == QLatin1String("table")) {
            if (!table.name.isEmpty())
                lex.fail(QStringLiteral("a file holds one table only"));
            const auto [name, quoted] = lex.name(QStringLiteral("a table"));
            table.name = name;
            table.quoted = quoted;
            if (lex.next().kind != Token::End)
                lex.fail(QStringLiteral("unexpected text after the table name"));
            // The names must agree in case as well: Houses.tbl has to hold Houses. An empty file
            // name skips the check.
            const QString expected = QFileInfo(fileName).completeBaseName();
            if (!expected.isEmpty() && expected != name)
                lex.fail(QStringLiteral("the table %1 is in the file of %2").arg(name, expected));
        } else if (word == QLatin1String("storage")) {
            // Kept as free text without any check; a later storage line replaces an earlier one.
            table.storage = lex.rest();
        } else if (word == QLatin1String("column") || word == QLatin1String("setting")) {
            if (!table.indexes.isEmpty() || !table.rows.isEmpty())
                lex.fail(QStringLiteral("columns come before indexes and rows"));
            parseColumn(lex, table, lineNo);
        } else if (word == QLatin1String("index")) {
            parseIndex(lex, table, lineNo);
        } else if (word == QLatin1String("row")) {
            const QString sql = lex.rest();
            // Only the opening words are checked; the rest of the statement is stored as it
            // stands.
            if (!sql.startsWith(QLatin1String("INSERT INTO "), Qt::CaseInsensitive))
                lex.fail(QStringLiteral("a row is an INSERT INTO statement"));
            table.rows << sql;
        } else if (word == QLatin1String("file")) {
            parseFileValue(lex, trimmed, table, lineNo, baseDir);
        } else {
            lex.fail(QStringLiteral("unknown line \"%1\"").arg(directive.text));
        }
    }
    // Reached without a name when the text holds nothing but blanks, comments, page or items
    // lines.
    if (table.name.isEmpty())
        throw CatalogueError(fileName, 0, QStringLiteral("no table line"));
    // Must wait for the end, since the index names and the counts of special columns need the
    // whole table.
    checkNames(table);
    return table;
}

namespace {

// Integer expression over the screen size: + - * / and parentheses.
class ScreenExpr {
public:
    ScreenExpr(const QString& text, int w, int h) : m_w(w), m_h(h)
    {
        // Each match is anchored where the last one ended, so a character outside the pattern is
        // not skipped but makes the expression bad. Blanks at the end are allowed.
        static const QRegularExpression tok(QStringLiteral("\\s*([A-Za-z_]+|[0-9]+|[-+*/()])"));
        int pos = 0;
        while (pos < text.size()) {
            const auto m = tok.match(text, pos, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) {
                if (text.mid(pos).trimmed().isEmpty())
                    break;
                m_ok = false;
                return;
            }
            m_tokens << m.captured(1).toUpper();
            pos = m.capturedEnd();
        }
    }

    // sum calls product and product calls factor, which gives * and / their precedence:
    // (SCREENWIDTH - 24) / 2 at a width of 1024 is 500. The position is not set back, so an object
    // can be evaluated once only.
    int evaluate(bool* ok)
    {
        const int v = m_ok ? sum() : 0;
        // Every token must be used exactly: leftovers, as in "1 2", stop short of the end, and an
        // expression that breaks off runs past it.
        if (m_pos != m_tokens.size())
            m_ok = false;
        if (ok)
            *ok = m_ok;
        return m_ok ? v : 0;
    }

private:
    QString peek() const { return m_pos < m_tokens.size() ? m_tokens[m_pos] : QString(); }

    // Works from left to right, so 10 - 3 - 2 is 5.
    int sum()
    {
        int v = product();
        while (peek() == QLatin1String("+") || peek() == QLatin1String("-")) {
            const bool add = m_tokens[m_pos++] == QLatin1String("+");
            const int r = product();
            v = add ? v + r : v - r;
        }
        return v;
    }

    int product()
    {
        int v = factor();
        while (peek() == QLatin1String("*") || peek() == QLatin1String("/")) {
            const bool mul = m_tokens[m_pos++] == QLatin1String("*");
            const int r = factor();
            // A zero divisor marks the expression as bad instead of dividing. Otherwise the
            // division is of integers and drops the fraction: 7 / 2 is 3.
            if (!mul && r == 0) {
                m_ok = false;
                return 0;
            }
            v = mul ? v * r : v / r;
        }
        return v;
    }

    int factor()
    {
        const QString t = peek();
        // Moves on even when no token is left. The empty text then fails as a number, and the
        // position lies beyond the count.
        ++m_pos;
        if (t == QLatin1String("SCREENWIDTH"))
            return m_w;
        if (t == QLatin1String("SCREENHEIGHT"))
            return m_h;
        // The minus takes one factor only, so -2 * 3 is (-2) * 3. There is no such case for a
        // leading plus, which fails as a number.
        if (t == QLatin1String("-"))
            return -factor();
        if (t == QLatin1String("(")) {
            const int v = sum();
            if (peek() != QLatin1String(")"))
                m_ok = false;
            ++m_pos;
            return v;
        }
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok)
            m_ok = false;
        return v;
    }

    QStringList m_tokens;
    int m_pos = 0;
    int m_w;
    int m_h;
    bool m_ok = true;
};

} // namespace

// Gives 0 when the expression cannot be read; ok tells that apart from a true 0 and may be null.
int evaluateScreenExpr(const QString& expr, int screenWidth, int screenHeight, bool* ok)
{
    ScreenExpr e(expr, screenWidth, screenHeight);
    return e.evaluate(ok);
}

// The pointer leads into the table list, so it holds only until another table is added.
const TableDef* Catalogue::find(const QString& name) const
{
    for (const TableDef& t : m_tables) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// Loading does not fail for a name in the order that has no table; this is where it shows, in
// creation order.
QStringList Catalogue::missingTables() const
{
    QStringList missing;
    for (const QString& n : m_order) {
        if (!find(n))
            missing << n;
    }
    return missing;
}

// m_order must be filled before the first call, or every table is refused.
void Catalogue::add(TableDef table)
{
    if (find(table.name))
        throw CatalogueError(table.file, 0, QStringLiteral("the table %1 is declared twice").arg(table.name));
    if (!m_order.contains(table.name, Qt::CaseInsensitive))
        throw CatalogueError(table.file, 0, QStringLiteral("the table %1 is not in the creation order").arg(table.name));
    m_tables.append(std::move(table));
}

// The first text of each pair serves as the file name, so its base name must match the table it
// declares.
Catalogue Catalogue::fromTexts(const QList<QPair<QString, QString>>& files, const QStringList& order)
{
    Catalogue c;
    c.m_order = order;
    for (const auto& f : files)
        c.add(parseTableFile(f.first, f.second));
    return c;
}

Catalogue Catalogue::fromDirectory(const QString& dir)
{
    Catalogue c;
    const QDir d(dir);
    // The order has to be complete before the tables are read, because add checks each one against
    // it. In this file a # makes a comment only at the start of a line.
    const QString orderFile = d.filePath(QStringLiteral("order.txt"));
    for (const QString& line : readText(orderFile).split(QLatin1Char('\n'))) {
        const QString n = line.trimmed();
        if (n.isEmpty() || n.startsWith(QLatin1Char('#')))
            continue;
        if (c.m_order.contains(n, Qt::CaseInsensitive))
            throw CatalogueError(orderFile, 0, QStringLiteral("%1 is listed twice").arg(n));
        c.m_order << n;
    }
    // The tables are read and kept in the order of their file names; the creation order lives in
    // m_order alone.
    const QStringList files = d.entryList({QStringLiteral("*.tbl")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        const QString path = d.filePath(f);
        c.add(parseTableFile(path, readText(path), dir));
    }
    return c;
}

const Catalogue& Catalogue::builtIn()
{
    // Read from the program's Qt resources on the first call and kept until it ends. When loading
    // throws, nothing is kept and the next call tries again.
    static const Catalogue c = fromDirectory(QStringLiteral(":/schema/catalogue"));
    return c;
}

const Catalogue& Catalogue::delivered()
{
    // Cached apart from builtIn(), so using one catalogue does not load the other.
    static const Catalogue c = fromDirectory(QStringLiteral(":/schema/delivered"));
    return c;
}

} // namespace hlm
