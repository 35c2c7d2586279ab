#include "Sql.h"

#include "ChangeSet.h"
#include "Database.h"
#include "Money.h"
#include "StatementCache.h"
#include "TableNameList.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QTime>
#include <algorithm>
#include <libpq-fe.h>

namespace hlm::sql {

QVariant bindable(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return QVariant(QMetaType(QMetaType::QString));
        return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("HH:mm:ss"))) : QVariant(QMetaType(QMetaType::QString));
    }
    default:
        if (value.metaType() == QMetaType::fromType<Money>())
            return value.value<Money>().toSqlText();
        return value;
    }
}

DbError queryError(const QSqlQuery& q, const QSqlDatabase& db, const QString& statement)
{
    const QSqlError err = q.lastError();
    if (err.text().trimmed().isEmpty() && !db.isOpen())
        return DbError(QStringLiteral("The connection to the database has been lost."), statement,
                       DbError::ConnectionLost);
    return DbError(err, statement);
}

namespace {

// A write without RETURNING is done once exec() returns: nothing is left to read
// through the query handed back, so the statement can be kept for the next run.
bool isPlainWrite(const QString& sql)
{
    const QStringView s = QStringView(sql).trimmed();
    const bool write = s.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)
                       || s.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive)
                       || s.startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive);
    return write && !s.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
}

bool bindAndRun(QSqlQuery& q, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, bindable(params.at(i)));
    return q.exec();
}

// Runs a statement with values through the connection's statement cache. Kept
// statements are writes and look-ups of one row, so their results are taken whole:
// forward-only, the PostgreSQL driver would take rows one at a time and leave the
// end of the result on the connection until its next statement, and the
// connection would look busy to a list that wants to read through its own cursor.
QSqlQuery runKept(QSqlDatabase& db, const QString& sql, const QVariantList& params,
                  QSql::NumericalPrecisionPolicy policy = QSql::LowPrecisionDouble)
{
    bool kept = false;
    QSqlQuery q = StatementCache::acquire(db, sql, &kept);
    if (q.lastError().isValid())
        throw queryError(q, db, sql);
    q.setNumericalPrecisionPolicy(policy);
    q.setForwardOnly(false);
    if (bindAndRun(q, params)) {
        db::detail::noteStatement(db, sql);
        return q;
    }
    StatementCache::forget(db, sql);
    const DbError first = queryError(q, db, sql);
    // Another connection changed the tables under a kept statement: prepare anew.
    if (kept && StatementCache::isStalePlan(q)) {
        QSqlQuery again = StatementCache::acquire(db, sql);
        again.setNumericalPrecisionPolicy(policy);
        again.setForwardOnly(false);
        if (!again.lastError().isValid() && bindAndRun(again, params)) {
            db::detail::noteStatement(db, sql);
            return again;
        }
        StatementCache::forget(db, sql);
    }
    throw first;
}

// Statements that change the schema leave kept statements of the connection behind.
void runUnprepared(QSqlDatabase& db, QSqlQuery& q, const QString& sql)
{
    if (StatementCache::isSchemaChange(sql))
        StatementCache::clear(db.connectionName());
    if (!q.exec(sql))
        throw queryError(q, db, sql);
    db::detail::noteStatement(db, sql);
}

} // namespace

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    if (!params.isEmpty() && isPlainWrite(sql))
        return runKept(db, sql, params);
    QSqlQuery q(db);
    q.setForwardOnly(false);
    // Without values the statement runs as it is: the PostgreSQL driver prepares
    // server-side, and the server cannot prepare DDL.
    if (params.isEmpty()) {
        runUnprepared(db, q, sql);
        return q;
    }
    if (!q.prepare(sql))
        throw queryError(q, db, sql);
    if (!bindAndRun(q, params))
        throw queryError(q, db, sql);
    db::detail::noteStatement(db, sql);
    return q;
}

int execAffected(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    if (params.isEmpty())
        return exec(db, sql).numRowsAffected();
    QSqlQuery q = runKept(db, sql, params);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    if (params.isEmpty()) {
        QSqlQuery q = exec(db, sql);
        return q.next() ? q.value(0) : QVariant();
    }
    QSqlQuery q = runKept(db, sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish(); // SQLite: ends the read, which would otherwise hold its snapshot
    return v;
}

QSqlQuery keptSelect(QSqlDatabase& db, const QString& sql, const QVariantList& params,
                     QSql::NumericalPrecisionPolicy policy)
{
    return runKept(db, sql, params, policy);
}

QSqlRecord firstRow(QSqlDatabase& db, const QString& sql, const QVariantList& params,
                    QSql::NumericalPrecisionPolicy policy)
{
    QSqlQuery q = runKept(db, sql, params, policy);
    QSqlRecord rec = q.next() ? q.record() : QSqlRecord();
    q.finish();
    return rec;
}

QStringList firstColumn(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QStringList values;
    QSqlQuery q = exec(db, sql, params);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

namespace {

// Inside a transaction on PostgreSQL a batch goes to the server as one simple
// query: one round trip instead of one per statement. A statement that fails
// aborts the transaction either way, so nothing else changes. False when the
// batch has to go statement by statement (no transaction, or another engine).
bool runAsOneQuery(QSqlDatabase& db, const QStringList& statements)
{
    pg_conn* conn = postgresHandle(db);
    if (!conn || statements.size() < 2 || PQtransactionStatus(conn) != PQTRANS_INTRANS)
        return false;
    QByteArray script;
    bool schemaChange = false;
    for (const QString& s : statements) {
        if (s.trimmed().isEmpty())
            continue;
        schemaChange = schemaChange || StatementCache::isSchemaChange(s);
        script += s.toUtf8() + ";\n";
    }
    if (schemaChange)
        StatementCache::clear(db.connectionName());
    PGresult* r = PQexec(conn, script.constData());
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
        PQclear(r);
        for (const QString& s : statements)
            db::detail::noteStatement(db, s);
        return true;
    }
    const QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
    const QString code = QString::fromLatin1(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr);
    PQclear(r);
    if (PQstatus(conn) != CONNECTION_OK)
        throw DbError(QStringLiteral("The connection to the database has been lost."), QString::fromUtf8(script),
                      DbError::ConnectionLost);
    throw DbError(text, QString::fromUtf8(script), ClassifyDbFailure(text, code));
}

} // namespace

void execBatch(QSqlDatabase& db, const QStringList& statements)
{
    if (runAsOneQuery(db, statements))
        return;
    for (const QString& s : statements) {
        if (s.trimmed().isEmpty())
            continue;
        QSqlQuery q(db);
        runUnprepared(db, q, s);
    }
}

QString placeholders(int n)
{
    QString out;
    out.reserve(n * 2);
    for (int i = 0; i < n; ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QLatin1Char('?');
    }
    return out;
}

QString inList(const QString& column, int n)
{
    if (n <= 0)
        return QStringLiteral("1=0");
    return QStringLiteral("%1 IN (%2)").arg(column, placeholders(n));
}

bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_#][A-Za-z0-9_#]{0,62}$"));
    return re.match(name).hasMatch();
}

namespace {

// The catalogue's names, read once from the list written at build time.
struct CatalogueNames {
    QSet<QString> quoted;                // names quoted in some table
    QHash<QString, QString> columnSql;   // "table.column" in lower case -> as written
    QHash<QString, QString> tables;      // table in lower case -> as declared

    CatalogueNames()
    {
        for (const tbl::CatalogueName& n : tbl::kCatalogueNames) {
            const QString table = QString::fromLatin1(n.table);
            const QString column = QString::fromLatin1(n.column);
            const QString name = column.isEmpty() ? table : column;
            tables.insert(table.toLower(), table);
            if (n.quoted)
                quoted.insert(name);
            if (!column.isEmpty())
                columnSql.insert(table.toLower() + QLatin1Char('.') + column.toLower(),
                                 n.quoted ? QLatin1Char('"') + column + QLatin1Char('"') : column);
        }
    }
};

const CatalogueNames& catalogueNames()
{
    static const CatalogueNames names;
    return names;
}

// A name as the catalogue may write it: letters, digits, _, # and inner blanks.
bool isCatalogueName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_#][A-Za-z0-9_# ]{0,62}$"));
    return re.match(name).hasMatch() && !name.endsWith(QLatin1Char(' '));
}

QString unquoted(const QString& name)
{
    if (name.size() > 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name;
}

} // namespace

QString ident(const QString& name)
{
    if (name.size() > 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        if (!isCatalogueName(unquoted(name)))
            throw DbError(QStringLiteral("\"%1\" is not a valid table or column name.").arg(name));
        return name;
    }
    if (!isCatalogueName(name))
        throw DbError(QStringLiteral("\"%1\" is not a valid table or column name.").arg(name));
    if (name.contains(QLatin1Char(' ')) || isQuotedName(name))
        return QLatin1Char('"') + name + QLatin1Char('"');
    return name;
}

QString ident(const QString& table, const QString& column)
{
    const QString written = ident(column); // refuses anything that is not a name
    const auto it = catalogueNames().columnSql.constFind(unquoted(table).toLower() + QLatin1Char('.')
                                                         + unquoted(column).toLower());
    return it != catalogueNames().columnSql.constEnd() ? *it : written;
}

bool isQuotedName(const QString& name)
{
    return catalogueNames().quoted.contains(name);
}

QString catalogueTable(const QString& name)
{
    return catalogueNames().tables.value(unquoted(name).toLower());
}

namespace {

// How many transactions are open on a connection, kept on its driver (shared by
// every copy of the QSqlDatabase handle).
constexpr const char* kTransactionDepth = "hlmTransactionDepth";

int transactionDepth(const QSqlDatabase& db)
{
    return db.driver() ? db.driver()->property(kTransactionDepth).toInt() : 0;
}

void setTransactionDepth(const QSqlDatabase& db, int depth)
{
    if (db.driver())
        db.driver()->setProperty(kTransactionDepth, depth);
}

void runControl(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        throw DbError(QStringLiteral("Cannot start a transaction: %1").arg(q.lastError().text()), statement);
}

} // namespace

bool inTransaction(const QSqlDatabase& db)
{
    return transactionDepth(db) > 0;
}

Transaction::Transaction(QSqlDatabase& db) : m_db(db)
{
    const int depth = transactionDepth(m_db);
    if (depth > 0) {
        // Inside another transaction: a savepoint, so this part can still fail on
        // its own while the whole stays one transaction.
        m_savepoint = QStringLiteral("hlm_tx_%1").arg(depth);
        runControl(m_db, QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else if (m_db.driverName() == QLatin1String("QSQLITE")) {
        // A deferred BEGIN asks for the write lock only at the first write, and a
        // transaction that has read by then cannot wait for it: it fails at once
        // with "database is locked". IMMEDIATE takes the lock at the start, where
        // the busy time-out applies.
        runControl(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    } else if (!m_db.transaction()) {
        // A server that stopped just now may fail the BEGIN with no text that
        // says so: the state of the connection tells.
        const QString text = QStringLiteral("Cannot start a transaction: %1").arg(m_db.lastError().text());
        const pg_conn* conn = postgresHandle(m_db);
        if (conn && PQstatus(conn) != CONNECTION_OK)
            throw DbError(text, QStringLiteral("BEGIN"), DbError::ConnectionLost);
        throw DbError(m_db.lastError(), QStringLiteral("BEGIN"));
    }
    m_open = true;
    setTransactionDepth(m_db, depth + 1);
}

Transaction::~Transaction()
{
    if (m_open)
        end(false);
}

void Transaction::end(bool commit)
{
    m_open = false;
    setTransactionDepth(m_db, std::max(0, transactionDepth(m_db) - 1));
    if (m_savepoint.isEmpty()) {
        if (commit && !m_db.commit()) {
            const QString err = m_db.lastError().text();
            m_db.rollback();
            throw DbError(QStringLiteral("Cannot commit: %1").arg(err));
        }
        if (!commit)
            m_db.rollback();
        return;
    }
    QSqlQuery q(m_db);
    if (commit) {
        if (!q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint))
            throw DbError(QStringLiteral("Cannot commit: %1").arg(q.lastError().text()));
        return;
    }
    // A lost connection has nothing left to undo.
    q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
}

void Transaction::commit()
{
    if (m_open)
        end(true);
}

} // namespace hlm::sql
