#include "CaptureTrigger.h"

namespace hlm {

QString doubleQuoted(const QString& name)
{
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString singleQuoted(const QString& text)
{
    QString t = text;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString CaptureTriggerSpec::triggerName(const QString& suffix) const
{
    const QString name = baseName + suffix;
    return quotedName ? doubleQuoted(name) : name;
}

QString CaptureTriggerSpec::changeRows(const QString& key, const QList<FieldChange>& changes) const
{
    if (changes.isEmpty())
        return {};
    // The fields with their conditions as a list of rows; the engine keeps the
    // list's order, so the change log's order is that of the table's columns.
    QStringList rows;
    rows.reserve(changes.size());
    for (const FieldChange& c : changes)
        rows << QLatin1Char('(') + singleQuoted(c.field) + QStringLiteral(", ") + c.condition + QLatin1Char(')');
    const Row r = changeRow(key, QStringLiteral("v.column1"));
    return QStringLiteral("INSERT INTO %1 SELECT %2 FROM (VALUES %3) AS v WHERE v.column2")
        .arg(r.into, r.values, rows.join(QStringLiteral(",\n  ")));
}

} // namespace hlm
