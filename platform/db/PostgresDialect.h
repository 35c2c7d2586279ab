/*
 * Supplies the PostgreSQL side of the Dialect interface, so that shared code need not know the
 * engine. Methods given a QSqlDatabase work on that connection, while databaseFound and tryLock
 * start from the settings. The expression, type and trigger builders that take no connection
 * return SQL text for the caller to run. The class adds no fields, so it remembers nothing between
 * calls.
 */
#pragma once

#include "platform/db/Dialect.h"

namespace hlm {

// PostgreSQL: the server engine for offices with several PCs.
class PostgresDialect final : public Dialect {
public:
    Engine engine() const override;
    QString driverName() const override;
    bool keepsDatabaseInFile() const override;
    bool databaseFound(const ConnectionSettings& settings) const override;
    void prepareConnection(QSqlDatabase& db) const override;
    bool tableExists(QSqlDatabase& db, const QString& table) const override;
    QStringList tableNames(QSqlDatabase& db) const override;
    qint64 tableSizeBytes(QSqlDatabase& db, const QString& table) const override;
    QStringList columnNames(QSqlDatabase& db, const QString& table) const override;
    void lockTableForWrite(QSqlDatabase& db, const QString& table) const override;
    void tempTableFilled(QSqlDatabase& db, const QString& table) const override;
    QString localNowExpr() const override;
    QString localDateExpr() const override;
    QString dateOnlyExpr(const QString& expr) const override;
    QString dateMinusDaysExpr(const QString& dateExpr, const QString& daysExpr) const override;
    QString upperKey(const QString& column) const override;
    QString recRvColumnType() const override;
    // TSqlDataSet leaves RecRv out of its INSERT and UPDATE, but matches the value read earlier in
    // the WHERE. The database must therefore change it on every update, or a stale post would
    // overwrite another user's.
    QStringList recRvTriggerSql(const QString& table) const override;
    // TTable finds counter columns by a non-empty attidentity, which identity columns have and
    // serial columns lack.
    QString autoIncColumn(const QString& quotedName) const override;
    QString blobType() const override;
    QString boolLiteral(bool value) const override;
    QString newGuidExpr() const override;
    QString realType() const override;
    QString fixedCharType(int width) const override;
    QString dateTimeType() const override;
    // PostgreSQL folds bare names to lower case: RecRv is stored as recrv, while a quoted "GUID"
    // keeps its capitals.
    QString storedName(const QString& name, bool quoted) const override;
    QString packTableSql(const QString& sqlTable) const override;
    bool keepsRoutinesInDatabase() const override;
    TableStructure readTableStructure(QSqlDatabase& db, const LiveTableName& table) const override;
    QStringList otherTriggerSql(QSqlDatabase& db, const LiveTableName& table) const override;
    QList<ViewDefinition> dependentViews(QSqlDatabase& db, const QString& sqlTable) const override;
    qint64 counterValue(QSqlDatabase& db, const LiveTableName& table, const QString& storedColumn) const override;
    void raiseCounter(QSqlDatabase& db, const LiveTableName& table, const QString& storedColumn, qint64 atLeast) const override;
    ValueConversion convertValue(const QString& column, const QString& fromType, const QString& toType) const override;
    QStringList captureTriggerSql(const CaptureTriggerSpec& spec) const override;
    QList<LiveTrigger> captureTriggers(QSqlDatabase& db) const override;
    QStringList dropCaptureTriggerSql(const LiveTrigger& trigger) const override;
    // The caller owns the returned lock object.
    std::unique_ptr<DatabaseLock> tryLock(const ConnectionSettings& settings, const QString& purpose, const QByteArray& key,
                                          int timeoutMs) const override;
};

} // namespace hlm
