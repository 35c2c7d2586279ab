#pragma once

#include "platform/db/TDBWithSession.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

struct pg_result;

namespace hlm {

// A SELECT read from PostgreSQL a page at a time through a server-side cursor, on
// a session of its own. The driver would otherwise take the whole result to the
// client before the first row: the first page then costs as much as the last, and
// the memory grows with the rows. The session is the caller's database seen from
// outside its transaction, so the cursor is declared only where that sees the same
// rows: open() gives nothing when the caller is inside a transaction, on another
// database, or reads a table the session does not have (a temporary one).
class PgCursor {
public:
    static constexpr int PageRows = 500;

    // The cursor over sql with its values, or nothing (see above). Errors of the
    // statement itself are left to the caller's connection to report. The first
    // fetch brings firstRows (what the caller shows first), later ones PageRows.
    // A look-up of one value (first column of the first row, as text) sent with
    // the cursor's own statements, so it costs no round trip of its own.
    struct Lookup {
        QString sql;
        QVariantList params;
        QVariant answer; // null when it found no row or no value
    };
    // With lookup, its answer is filled in when the cursor opens.
    static std::unique_ptr<PgCursor> open(QSqlDatabase& caller, const QString& sql, const QVariantList& params,
                                          int firstRows = PageRows, Lookup* lookup = nullptr);
    ~PgCursor();
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;

    struct ResultDeleter {
        void operator()(pg_result* r) const;
    };
    using Result = std::unique_ptr<pg_result, ResultDeleter>;
    // The next page of rows (up to PageRows; the first one up to firstRows) as
    // libpq gives them, in the server's text form: it describes the columns even
    // when no row is left. Throws DbError.
    Result fetch();
    // False once a page came back short: the rows are all read.
    bool more() const { return m_more; }

    // The statement with $1, $2... for its ? placeholders (quoted text, quoted
    // names and comments left alone), as the server's own binding wants it.
    static QString numberedPlaceholders(const QString& sql);

private:
    PgCursor() = default;
    TDBWithSession m_session;
    bool m_more = true;
    int m_firstRows = PageRows;
};

} // namespace hlm
