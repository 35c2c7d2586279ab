/*
 * Fills in the coordinates of stored rows that have an address but no position. GeocodeLatLng
 * picks the rows of each table and passes them to geocodeRows, which asks for one address at a
 * time and writes the outcome before going on to the next. The lookup is a function handed in by
 * the caller; GeocodeWithService is the one that uses the configured service. The kind of answer
 * decides whether a row gets a position, is taken out of later runs or is left to be tried again.
 */
#include "update/StoredGeocoding.h"

#include "platform/net/Geocode.h"
#include "platform/postcode/HWPostcode.h"
#include "platform/db/Sql.h"
#include "schema/UpdateProgress.h"

#include <QSqlQuery>

namespace hlm {

namespace {

const QString kPlaceholderPostcode = QStringLiteral("XX1 1XX");

struct Target {
    const char* label;   // the bar's text and the log's noun
    const char* table;
    const char* extra;   // further condition
    int limit;           // 0: every row
};

struct Row {
    QVariant guid;
    QString postcode;
    QString country;
};

// Geocodes the rows of one table; returns the number placed.
int geocodeRows(QSqlDatabase& db, UpdateProgress& progress, const GeocodeFunction& geocode, const Target& t,
                const QList<Row>& rows)
{
    const QString label = QString::fromLatin1(t.label);
    const QString table = QString::fromLatin1(t.table);
    progress.setTableProgress(label, 0);
    int placed = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Starts as NotFound, not the struct's default Failed: a row whose postcode is not worth
        // sending must reach the branch that nulls its latitude, or every run would pick it again.
        GeocodeAnswer answer{GeocodeAnswer::NotFound};
        if (r.postcode != kPlaceholderPostcode && IsValidPostcode(r.postcode))
            answer = geocode(r.postcode + QLatin1Char(',') + r.country);
        // Zero stands for a missing position in these tables, so an answer with a zero coordinate
        // is not stored as one.
        if (answer.kind == GeocodeAnswer::Found && answer.latitude != 0 && answer.longitude != 0) {
            sql::exec(db, QStringLiteral("UPDATE %1 SET Longtitude = ?, Latitude = ? WHERE \"GUID\" = ?").arg(table),
                      {answer.longitude, answer.latitude, r.guid});
            ++placed;
        } else if (answer.kind != GeocodeAnswer::Failed) {
            // In SQL a null is not equal to 0, so the Latitude = 0 condition in GeocodeLatLng no
            // longer matches this row.
            sql::exec(db, QStringLiteral("UPDATE %1 SET Latitude = NULL WHERE \"GUID\" = ?").arg(table), {r.guid});
        }
        // Counts the row just done: three rows show 33, 67 and 100 percent.
        progress.setTableProgress(label, int(qRound(100.0 * double(i + 1) / double(rows.size()))));
    }
    progress.setTableProgress(QString(), 0);
    progress.WriteLogAndPanel(QStringLiteral("    %1 Lat/Lng updated").arg(placed));
    return placed;
}

} // namespace

bool GeocodingServiceSetUp()
{
    return !Geocoder::settings().serviceUrl.isEmpty();
}

// Turns the service's text results and its exception into one answer. The text "0" in either
// coordinate means nothing was found, and is tested before the conversion to numbers.
GeocodeAnswer GeocodeWithService(const QString& address)
{
    QString latitude, longitude;
    try {
        GeocodeAddress(address, latitude, longitude);
    } catch (const GeocodeError&) {
        return {GeocodeAnswer::Failed};
    }
    if (latitude == QLatin1String("0") || longitude == QLatin1String("0"))
        return {GeocodeAnswer::NotFound};
    return {GeocodeAnswer::Found, latitude.toDouble(), longitude.toDouble()};
}

int GeocodeLatLng(QSqlDatabase& db, UpdateProgress& progress, const GeocodeFunction& geocode)
{
    // The extra condition is pasted straight after the country test, so it needs its leading
    // space.
    static const Target targets[] = {{"Properties", "Houses", " AND Archived = FALSE", 10},
                                     {"Clients", "Clients", "", 10},
                                     {"Branches", "Branches", "", 0}};
    int placed = 0;
    for (const Target& t : targets) {
        // The fixed order makes LIMIT take the same rows until they are settled; as they drop out,
        // the next ones move up. Rows without a GUID are left out because the updates find their
        // row by it.
        QString select = QStringLiteral("SELECT \"GUID\", Address_PostCode, Address_Country FROM %1 WHERE Longtitude = 0 "
                                        "AND Latitude = 0 AND Address_PostCode <> '' AND Address_Country <> ''%2 "
                                        "AND \"GUID\" IS NOT NULL ORDER BY \"GUID\"")
                             .arg(QLatin1String(t.table), QLatin1String(t.extra));
        if (t.limit > 0)
            select += QStringLiteral(" LIMIT %1").arg(t.limit);
        QList<Row> rows;
        QSqlQuery q = sql::exec(db, select);
        while (q.next())
            rows.append({q.value(0), q.value(1).toString(), q.value(2).toString()});
        q.finish();
        if (rows.isEmpty())
            continue;
        progress.WriteLogAndPanel(QStringLiteral("%1 %2 without Lat/Lng").arg(rows.size()).arg(QLatin1String(t.label)));
        placed += geocodeRows(db, progress, geocode, t, rows);
    }
    return placed;
}

} // namespace hlm
