#include "Sql.h"

#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QTime>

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

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Without values the statement runs as it is: the PostgreSQL driver prepares
    // server-side, and the server cannot prepare DDL.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw queryError(q, db, sql);
        return q;
    }
    if (!q.prepare(sql))
        throw queryError(q, db, sql);
    for (const QVariant& p : params)
        q.addBindValue(bindable(p));
    if (!q.exec())
        throw queryError(q, db, sql);
    return q;
}

int execAffected(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = exec(db, sql, params);
    return q.numRowsAffected();
}

QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q = exec(db, sql, params);
    if (q.next())
        return q.value(0);
    return {};
}

void execBatch(QSqlDatabase& db, const QStringList& statements)
{
    for (const QString& s : statements) {
        if (s.trimmed().isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(s))
            throw queryError(q, db, s);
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

struct QuotedNames {
    QReadWriteLock lock;
    QSet<QString> names{QStringLiteral("GUID"),    QStringLiteral("Date"),     QStringLiteral("Time"),
                        QStringLiteral("DateTime"), QStringLiteral("Desc"),     QStringLiteral("Default"),
                        QStringLiteral("Address"), QStringLiteral("Include"),  QStringLiteral("Order"),
                        QStringLiteral("New"),     QStringLiteral("Type"),     QStringLiteral("Image"),
                        QStringLiteral("InOut"),   QStringLiteral("Data"),     QStringLiteral("Num"),
                        // tables whose names the schema writes quoted
                        QStringLiteral("AdminTargets"), QStringLiteral("PMActions"), QStringLiteral("Tenants"),
                        QStringLiteral("TenantsMeters"), QStringLiteral("TenantsExpenditure"),
                        QStringLiteral("EmailQueue"), QStringLiteral("Accounts")};
};

QuotedNames& quotedNames()
{
    static QuotedNames q;
    return q;
}

// A name as the catalogue may write it: letters, digits, _, # and inner blanks.
bool isCatalogueName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_#][A-Za-z0-9_# ]{0,62}$"));
    return re.match(name).hasMatch() && !name.endsWith(QLatin1Char(' '));
}

} // namespace

QString ident(const QString& name)
{
    if (name.size() > 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        if (!isCatalogueName(name.mid(1, name.size() - 2)))
            throw DbError(QStringLiteral("\"%1\" is not a valid table or column name.").arg(name));
        return name;
    }
    if (!isCatalogueName(name))
        throw DbError(QStringLiteral("\"%1\" is not a valid table or column name.").arg(name));
    if (name.contains(QLatin1Char(' ')) || isQuotedName(name))
        return QLatin1Char('"') + name + QLatin1Char('"');
    return name;
}

void declareQuotedNames(const QStringList& names)
{
    QWriteLocker lock(&quotedNames().lock);
    for (const QString& n : names)
        quotedNames().names.insert(n);
}

bool isQuotedName(const QString& name)
{
    QReadLocker lock(&quotedNames().lock);
    return quotedNames().names.contains(name);
}

Transaction::Transaction(QSqlDatabase& db) : m_db(db)
{
    if (!m_db.transaction())
        throw DbError(QStringLiteral("Cannot start a transaction: %1").arg(m_db.lastError().text()));
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (!m_db.commit()) {
        const QString err = m_db.lastError().text();
        m_db.rollback();
        m_open = false;
        throw DbError(QStringLiteral("Cannot commit: %1").arg(err));
    }
    m_open = false;
}

} // namespace hlm::sql
