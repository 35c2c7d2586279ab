#include "platform/db/PgCursor.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <libpq-fe.h>
#include <utility>
#include <vector>

namespace hlm {

namespace {

bool sameDatabase(const QSqlDatabase& a, const QSqlDatabase& b)
{
    return a.hostName() == b.hostName() && a.port() == b.port() && a.databaseName() == b.databaseName()
           && a.userName() == b.userName();
}

// A bound value as the server's text form; nullopt for NULL.
std::optional<QByteArray> textOf(const QVariant& raw)
{
    const QVariant v = sql::bindable(raw);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QByteArray(v.toBool() ? "true" : "false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QByteArray("\\x") + v.toByteArray().toHex();
    default:
        return v.toString().toUtf8();
    }
}

bool runOk(PGconn* conn, const char* command)
{
    PGresult* r = PQexec(conn, command);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok;
}

// A statement with its values as the server's text forms (null for NULL).
struct Bound {
    QByteArray sql;
    std::vector<std::optional<QByteArray>> texts;

    Bound(QByteArray text, const QVariantList& params) : sql(std::move(text))
    {
        texts.reserve(size_t(params.size()));
        for (const QVariant& p : params)
            texts.push_back(textOf(p));
    }
    bool send(PGconn* conn) const
    {
        std::vector<const char*> values;
        for (const auto& t : texts)
            values.push_back(t ? t->constData() : nullptr);
        return PQsendQueryParams(conn, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    }
};

// BEGIN, DECLARE and a look-up (when there is one) sent together in one pipeline:
// one round trip to the server instead of one each. True when all succeeded; the
// look-up's first value goes to *answer.
bool beginAndDeclare(PGconn* conn, const Bound& declare, const Bound* lookup, QVariant* answer)
{
    if (!PQenterPipelineMode(conn))
        return false;
    bool ok = PQsendQueryParams(conn, "BEGIN READ ONLY", 0, nullptr, nullptr, nullptr, nullptr, 0)
              && declare.send(conn) && (!lookup || lookup->send(conn)) && PQpipelineSync(conn);
    // Every result up to the sync is read, whatever failed, so the connection is
    // left idle for the driver. Each statement's results end with a null.
    int nulls = 0;
    for (bool synced = !ok; !synced;) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            // Two in a row: nothing more is coming (a lost connection).
            if (++nulls > 1 || PQstatus(conn) != CONNECTION_OK)
                break;
            continue;
        }
        nulls = 0;
        switch (PQresultStatus(r)) {
        case PGRES_COMMAND_OK:
            break;
        case PGRES_TUPLES_OK:
            if (answer && PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
                *answer = QString::fromUtf8(PQgetvalue(r, 0, 0));
            break;
        case PGRES_PIPELINE_SYNC:
            synced = true;
            break;
        default:
            ok = false;
            break;
        }
        PQclear(r);
    }
    return PQexitPipelineMode(conn) && ok;
}

} // namespace

QString PgCursor::numberedPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        int stop = -1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            stop = end < 0 ? n - 1 : end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            stop = end < 0 ? n - 1 : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            stop = end < 0 ? n - 1 : end + 1;
        }
        if (stop >= 0) {
            out += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++number);
        } else {
            out += c;
        }
    }
    return out;
}

std::unique_ptr<PgCursor> PgCursor::open(QSqlDatabase& caller, const QString& sql, const QVariantList& params,
                                         int firstRows, Lookup* lookup)
{
    PGconn* callerConn = postgresHandle(caller);
    // Rows the caller's open transaction wrote are not seen from another session.
    if (!callerConn || PQtransactionStatus(callerConn) != PQTRANS_IDLE)
        return nullptr;
    std::unique_ptr<PgCursor> cursor(new PgCursor);
    cursor->m_firstRows = std::clamp(firstRows, 1, PageRows);
    try {
        QSqlDatabase& db = cursor->m_session.db();
        PGconn* conn = postgresHandle(db);
        if (!conn || !sameDatabase(db, caller))
            return nullptr;
        const Bound declare("DECLARE hlm_list NO SCROLL CURSOR FOR " + numberedPlaceholders(sql).toUtf8(), params);
        std::optional<Bound> side;
        if (lookup)
            side.emplace(numberedPlaceholders(lookup->sql).toUtf8(), lookup->params);
        QVariant answer;
        if (!beginAndDeclare(conn, declare, side ? &*side : nullptr, &answer)) {
            runOk(conn, "ROLLBACK");
            return nullptr;
        }
        if (lookup)
            lookup->answer = answer;
    } catch (const DbError&) {
        return nullptr;
    }
    return cursor;
}

// The session goes back to its pool, whose reset rolls back the transaction and
// with it the cursor; a session that is not pooled closes.
PgCursor::~PgCursor() = default;

void PgCursor::ResultDeleter::operator()(pg_result* r) const
{
    PQclear(r);
}

PgCursor::Result PgCursor::fetch()
{
    QSqlDatabase& db = m_session.db();
    PGconn* conn = postgresHandle(db);
    // The first page as large as the caller shows at once, the rest in full pages.
    const int rows = std::exchange(m_firstRows, PageRows);
    const QByteArray statement = "FETCH " + QByteArray::number(rows) + " FROM hlm_list";
    Result r(conn ? PQexec(conn, statement.constData()) : nullptr);
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        const QString text = QString::fromUtf8(r ? PQresultErrorMessage(r.get()) : conn ? PQerrorMessage(conn) : "").trimmed();
        const QString code = QString::fromLatin1(r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr);
        if (!conn || PQstatus(conn) != CONNECTION_OK)
            throw DbError(QStringLiteral("The connection to the database has been lost."), QString::fromLatin1(statement),
                          DbError::ConnectionLost);
        throw DbError(text, QString::fromLatin1(statement), ClassifyDbFailure(text, code));
    }
    m_more = PQntuples(r.get()) == rows;
    return r;
}

} // namespace hlm
