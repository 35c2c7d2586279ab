#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hlm {

// What the change-capture triggers of one table do, whatever the engine: while the
// writing connection's capture flag is on, every insert, update and delete of a row
// writes rows to the change log. The dialect turns this into its triggers
// (Dialect::captureTriggerSql); the statements inside are portable SQL.
struct CaptureTriggerSpec {
    struct Column {
        QString name;       // as the change log names it
        QString sql;        // as written in SQL
        bool stamp = false; // the stamp column below
    };
    // One row of the change log: INSERT INTO <into> VALUES (<values>).
    struct Row {
        QString into;
        QString values;
    };
    // A field whose change row is written when condition (SQL) holds.
    struct FieldChange {
        QString field;
        QString condition;
    };

    QString baseName;            // the triggers' names start with it
    bool quotedName = false;     // written in double quotes, keeping its case
    QString sqlTable;
    QList<Column> columns;       // the captured columns, in the table's order
    QStringList updateOf;        // SQL names an update must set to be captured; empty: no update trigger
    QString stampColumn;         // set to the local time by every captured insert and update; empty: none
    QString alwaysField;         // reported on every insert and update, changed or not; empty: none
    QString insertKey;           // the key of the row, in an insert and in an update
    QString updateKey;
    // The change row of a field; fieldSql is an SQL expression giving the field's name.
    std::function<Row(const QString& key, const QString& fieldSql)> changeRow;
    QString onDelete;            // the statement a delete runs

    // The name of one of the triggers: baseName and suffix, quoted as baseName is.
    QString triggerName(const QString& suffix) const;
    // One statement that writes the change row of each field whose condition holds,
    // in the order given: a trigger runs one statement however many columns it
    // watches (empty when there are none).
    QString changeRows(const QString& key, const QList<FieldChange>& changes) const;
};

// A capture trigger as the database has it.
struct LiveTrigger {
    QString name;  // as stored
    QString table; // as stored
};

// A name in double quotes, inner quotes doubled.
QString doubleQuoted(const QString& name);
// A text as an SQL literal, inner quotes doubled.
QString singleQuoted(const QString& text);

} // namespace hlm
