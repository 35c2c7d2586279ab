/*
 * Gives SQL and C++ callers the same text, link and numbering routines on two engines: as C
 * callbacks that SQLite runs inside the process, and as SQL text that PostgreSQL stores. The text
 * callbacks only handle NULL and conversion, then call the C++ functions further down.
 * RegisterSqliteRoutines has to run before a SQLite connection is opened, while
 * CreateStoredRoutines works on a connection that is already open. The link rules exist twice, in
 * sqliteGetHyperLink and in the plpgsql text, so a change to one needs the same change in the
 * other.
 */
#include "schema/StoredRoutines.h"

#include "platform/db/Database.h"
#include "platform/db/Sql.h"

#include <sqlite3.h>

namespace hlm {

namespace {

// The property class columns a link setting may name; a class number picks one of
// these, never text from outside.
const char* const kClassColumns[] = {"ClassVal01", "ClassVal02", "ClassVal03", "ClassVal04", "ClassVal05",
                                     "ClassVal06", "ClassVal07", "ClassVal08", "ClassVal09", "ClassVal10"};

QString textArg(sqlite3_value* v)
{
    // The byte count goes along, so text holding a NUL character is not cut short. A number
    // arrives here as its text form.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because utf8 is destroyed on
    // return.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void sqliteStringReplace(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A NULL search text becomes empty and so changes nothing; a NULL replacement becomes empty
    // and so removes the matches: ('a-b', '-', NULL) gives 'ab'. The PostgreSQL version has the
    // same rules.
    const QString find = sqlite3_value_type(argv[1]) == SQLITE_NULL ? QString() : textArg(argv[1]);
    const QString repl = sqlite3_value_type(argv[2]) == SQLITE_NULL ? QString() : textArg(argv[2]);
    resultText(ctx, StringReplace(textArg(argv[0]), find, repl));
}

void sqliteOnlyNums(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL stays NULL, whereas text without digits gives the empty text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, OnlyNums(textArg(argv[0])));
}

// A statement on the calling connection, finalised when it goes out of scope.
struct Stmt {
    // Stays null when the SQL cannot be prepared, so callers test it before stepping.
    // sqlite3_finalize accepts null.
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    // A copy would finalise the same handle a second time.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

// Whether a link setting applies: its value is 0 (every property) or equals the
// property's class value. A null on either side never matches.
bool linkApplies(sqlite3_stmt* admin, int valColumn, sqlite3_int64 classValue, bool hasClass)
{
    // This test has to come first: sqlite3_column_int64 reads NULL as 0, which would make an unset
    // value apply to every property.
    if (sqlite3_column_type(admin, valColumn) == SQLITE_NULL)
        return false;
    const sqlite3_int64 v = sqlite3_column_int64(admin, valColumn);
    return v == 0 || (hasClass && v == classValue);
}

// Reads the options row, looks up the property's class value, then tries the three link settings
// in order; the first that applies decides. With WebPropClass 3, ClassVal03 7, WebPropVal 5 and
// WebPropVal2 7, the first setting is passed over and the result is WebPropLink2 followed by the
// reference.
void sqliteGetHyperLink(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    Stmt admin(db, "SELECT WebPropClass, WebPropLink, WebPropLink2, WebPropLink3, WebPropVal, WebPropVal2, "
                   "WebPropVal3 FROM Admin WHERE Options = 'OPTIONS' LIMIT 1");
    if (!admin.s) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }
    const int rc = sqlite3_step(admin.s);
    if (rc != SQLITE_ROW) {
        // A missing options row is a normal case and gives the empty text; a step that ends in
        // anything else is reported as an SQL error.
        if (rc == SQLITE_DONE)
            sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        else
            sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }

    sqlite3_int64 classValue = 0;
    bool hasClass = false;
    const sqlite3_int64 classNo = sqlite3_column_int64(admin.s, 0);
    // Class numbers start at 1 and the array at 0, so 3 picks entry 2, ClassVal03. NULL, 0 or 11
    // skips the lookup, after which only a setting with the value 0 can apply.
    if (sqlite3_column_type(admin.s, 0) != SQLITE_NULL && classNo >= 1 && classNo <= 10) {
        const QByteArray sql = QByteArray("SELECT ") + kClassColumns[classNo - 1]
                               + " FROM Houses WHERE HouseRef = ?1 LIMIT 1";
        Stmt house(db, sql.constData());
        if (!house.s) {
            sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
            return;
        }
        // A NULL reference matches no row, because HouseRef = NULL is never true.
        sqlite3_bind_value(house.s, 1, argv[0]);
        const int hrc = sqlite3_step(house.s);
        // An unknown property or a NULL class value is no error: hasClass stays false and the
        // settings are still tried.
        if (hrc == SQLITE_ROW && sqlite3_column_type(house.s, 0) != SQLITE_NULL) {
            classValue = sqlite3_column_int64(house.s, 0);
            hasClass = true;
        } else if (hrc != SQLITE_ROW && hrc != SQLITE_DONE) {
            sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
            return;
        }
    }

    // Link columns 1..3 go with value columns 4..6.
    for (int i = 0; i < 3; ++i) {
        if (!linkApplies(admin.s, 4 + i, classValue, hasClass))
            continue;
        // As in SQL, a missing prefix or reference gives no link at all.
        if (sqlite3_column_type(admin.s, 1 + i) == SQLITE_NULL || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            // This ends the search, so a later setting is not tried. The plpgsql version does the
            // same, since link1 || aHRef is NULL when either side is.
            sqlite3_result_null(ctx);
            return;
        }
        const QString prefix = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(admin.s, 1 + i)),
                                                 sqlite3_column_bytes(admin.s, 1 + i));
        resultText(ctx, prefix + textArg(argv[0]));
        return;
    }
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void installSqliteRoutines(sqlite3* h)
{
    // SQLITE_DETERMINISTIC promises the same result for the same arguments. GetHyperLink reads
    // Admin and Houses, so it cannot promise that and is registered without these flags.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // The number after the name is the argument count. SQLite refuses a call with another count,
    // so the callbacks index argv without checking.
    sqlite3_create_function_v2(h, "StringReplace", 3, pure, nullptr, sqliteStringReplace, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "OnlyNums", 1, pure, nullptr, sqliteOnlyNums, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "GetHyperLink", 1, SQLITE_UTF8, nullptr, sqliteGetHyperLink, nullptr, nullptr,
                               nullptr);
}

// Builds "CASE cls_no WHEN 1 THEN ClassVal01 ... WHEN 10 THEN ClassVal10 END" from the array the
// SQLite callback uses. cls_no is the variable declared in the plpgsql GetHyperLink, so the two
// names must agree.
QString classCaseSql()
{
    QString cases;
    for (int i = 0; i < 10; ++i)
        cases += QStringLiteral(" WHEN %1 THEN %2").arg(i + 1).arg(QLatin1String(kClassColumns[i]));
    return QStringLiteral("CASE cls_no") + cases + QStringLiteral(" END");
}

// Each DROP stands before its CREATE, because a plain CREATE FUNCTION fails when the function
// exists. PostgreSQL disregards lengths in parameter types, so the VARCHAR in a DROP finds a
// function declared with VARCHAR(50).
QStringList postgresRoutineSql()
{
    return {
        QStringLiteral("DROP ROUTINE IF EXISTS StringReplace(VARCHAR, VARCHAR, VARCHAR)"),
        QStringLiteral("CREATE FUNCTION StringReplace(aStr VARCHAR(50), findstr VARCHAR(50), replacestr VARCHAR(50)) "
                       "RETURNS VARCHAR(50) LANGUAGE sql IMMUTABLE AS $$ "
                       "SELECT CASE WHEN findstr IS NULL OR findstr = '' THEN aStr "
                       "ELSE replace(aStr, findstr, COALESCE(replacestr, '')) END $$"),
        QStringLiteral("DROP ROUTINE IF EXISTS OnlyNums(VARCHAR)"),
        QStringLiteral("CREATE FUNCTION OnlyNums(aStr VARCHAR(50)) RETURNS VARCHAR(50) LANGUAGE sql IMMUTABLE AS $$ "
                       "SELECT regexp_replace(aStr, '[^0-9]', '', 'g') $$"),
        QStringLiteral("DROP ROUTINE IF EXISTS GetHyperLink(VARCHAR)"),
        QStringLiteral("CREATE FUNCTION GetHyperLink(aHRef VARCHAR(10)) RETURNS VARCHAR(120) LANGUAGE plpgsql STABLE AS $$\n"
                       "DECLARE cls_no INTEGER; link1 VARCHAR; link2 VARCHAR; link3 VARCHAR;\n"
                       "  val1 INTEGER; val2 INTEGER; val3 INTEGER; cls INTEGER;\n"
                       "BEGIN\n"
                       "  SELECT WebPropClass, WebPropLink, WebPropLink2, WebPropLink3, WebPropVal, WebPropVal2, WebPropVal3\n"
                       "    INTO cls_no, link1, link2, link3, val1, val2, val3\n"
                       "    FROM Admin WHERE Options = 'OPTIONS' LIMIT 1;\n"
                       "  IF cls_no BETWEEN 1 AND 10 THEN\n"
                       "    SELECT %1 INTO cls FROM Houses WHERE HouseRef = aHRef LIMIT 1;\n"
                       "  END IF;\n"
                       "  IF val1 = 0 OR val1 = cls THEN RETURN link1 || aHRef; END IF;\n"
                       "  IF val2 = 0 OR val2 = cls THEN RETURN link2 || aHRef; END IF;\n"
                       "  IF val3 = 0 OR val3 = cls THEN RETURN link3 || aHRef; END IF;\n"
                       "  RETURN '';\n"
                       "END $$")
            .arg(classCaseSql()),
        QStringLiteral("DROP ROUTINE IF EXISTS GetNextRef(VARCHAR)"),
        // One statement: the row lock makes a second caller wait and then read the
        // number the first one stored.
        QStringLiteral("CREATE FUNCTION GetNextRef(ThisTbl VARCHAR(1)) RETURNS INTEGER LANGUAGE sql VOLATILE AS $$ "
                       "UPDATE MaxRefs SET RefNo = RefNo + 1 WHERE Tbl = ThisTbl RETURNING RefNo $$"),
    };
}

} // namespace

QString StringReplace(const QString& aStr, const QString& findstr, const QString& replacestr)
{
    // QString::replace would insert the replacement between the characters if the search text were
    // empty.
    if (findstr.isEmpty())
        return aStr;
    QString out = aStr;
    // Matches are sought in the old text only: replacing "a" by "aa" in "aab" gives "aaaab".
    return out.replace(findstr, replacestr, Qt::CaseSensitive);
}

// Compares with '0' and '9' rather than using QChar::isDigit, which also accepts the digits of
// other scripts; this agrees with the [^0-9] pattern on PostgreSQL. "01-23 a4" gives "01234",
// leading zero kept.
QString OnlyNums(const QString& aStr)
{
    QString out;
    for (const QChar c : aStr)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

void RegisterSqliteRoutines()
{
    Database::addSqliteFunctions(QStringLiteral("hlm.routines"), installSqliteRoutines);
}

void CreateStoredRoutines(QSqlDatabase& db)
{
    // Where the engine keeps no routines, each connection has them registered as it opens.
    if (!dialectOf(db).keepsRoutinesInDatabase())
        return;
    sql::execBatch(db, postgresRoutineSql());
}

QVariant GetHyperLink(QSqlDatabase& db, const QString& aHRef)
{
    // One query serves both engines because each has a function of this name. On SQLite it fails
    // if the connection was opened before RegisterSqliteRoutines ran.
    return sql::scalar(db, QStringLiteral("SELECT GetHyperLink(?)"), {aHRef});
}

std::optional<int> GetNextRef(QSqlDatabase& db, const QString& thisTbl)
{
    // RETURNING gives the value after the update: a stored 41 becomes 42, and 42 is returned.
    QSqlQuery q = sql::exec(db, QStringLiteral("UPDATE MaxRefs SET RefNo = RefNo + 1 WHERE Tbl = ? RETURNING RefNo"),
                            {thisTbl});
    // The number is copied out before finish(), which discards the result row.
    std::optional<int> result;
    if (q.next())
        result = q.value(0).toInt();
    // SQLite holds the write lock until the statement is done with.
    q.finish();
    return result;
}

} // namespace hlm
