#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace hlm {

// Values of a row read with QSqlQuery, by column name (any letter case, so the
// same code reads SQLite's and PostgreSQL's rows). A null value reads as empty,
// false or 0; maxLen cuts a text to the width its field holds.
inline QString RecordText(const QSqlRecord& r, const char* column, int maxLen = -1)
{
    const QString v = r.value(QLatin1String(column)).toString();
    return maxLen < 0 ? v : v.left(maxLen);
}

inline bool RecordFlag(const QSqlRecord& r, const char* column)
{
    return r.value(QLatin1String(column)).toBool();
}

inline int RecordInt(const QSqlRecord& r, const char* column)
{
    return r.value(QLatin1String(column)).toInt();
}

inline double RecordReal(const QSqlRecord& r, const char* column)
{
    return r.value(QLatin1String(column)).toDouble();
}

} // namespace hlm
