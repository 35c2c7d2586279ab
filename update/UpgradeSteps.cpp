/*
 * Carries out the conversions that UpdateRun calls once the tables are up to date, mostly by
 * passing the database on to the address, geocoding, settings and letter code. prepare must come
 * first, since the settings and renumbering steps read the context it stores. Each step returns
 * true even if it found nothing to change, so the run logs no "nothing to do yet" line for it.
 */
#include "update/UpgradeSteps.h"

#include "update/AddressUpgrade.h"
#include "platform/db/Database.h"
#include "update/LetterUpgrade.h"
#include "platform/calendar/Recurrence.h"
#include "platform/db/Sql.h"
#include "schema/UpdateProgress.h"

#include <QSqlQuery>

namespace hlm {

UpgradeSteps::UpgradeSteps(UpdateProgress& progress, GeocodeFunction geocode)
    : m_progress(progress), m_geocode(std::move(geocode))
{
}

bool UpgradeSteps::RestructureAddresses(QSqlDatabase& db)
{
    AddressUpgrade addresses(db, m_progress);
    addresses.RestructureAddresses(QStringLiteral("Houses"), QStringLiteral("HouseAddress"));
    addresses.RestructureAddresses(QStringLiteral("Branches"), QStringLiteral("BranchAddress"));
    addresses.RestructureAddresses(QStringLiteral("Clients"), QStringLiteral("\"Address\""));
    return true;
}

bool UpgradeSteps::UpdateNamesAndAddresses(QSqlDatabase& db)
{
    AddressUpgrade(db, m_progress).UpdateNamesAndAddresses();
    return true;
}

bool UpgradeSteps::GeocodeStoredRows(QSqlDatabase& db)
{
    // A function given to the constructor wins over the installation's service.
    if (m_geocode) {
        GeocodeLatLng(db, m_progress, m_geocode);
    } else if (GeocodingServiceSetUp()) {
        GeocodeLatLng(db, m_progress, GeocodeWithService);
    } else {
        m_progress.WriteLog(QStringLiteral("  No geocoding service is set up: stored rows keep their positions"));
    }
    return true;
}

void UpgradeSteps::prepare(const QString& thisBranchRef, const QString& dataFolder)
{
    m_context = {thisBranchRef, dataFolder};
}

bool UpgradeSteps::UpgradeSettings(QSqlDatabase& db)
{
    UpgradeSettingsDefaults(db, m_progress, m_context);
    ConvertClearCredentials(db, m_progress, m_context.DataFolder);
    return true;
}

bool UpgradeSteps::RenumberReferences(QSqlDatabase& db)
{
    // Without the hlm:: prefix the member of the same name would hide the free function.
    hlm::RenumberReferences(db, m_progress, m_context.ThisBranchRef);
    UpgradeSettingsAfterRenumbering(db, m_progress);
    return true;
}

bool UpgradeSteps::UpgradeLetterMergeFields(QSqlDatabase& db)
{
    hlm::UpgradeLetterMergeFields(db, m_progress);
    return true;
}

bool UpgradeSteps::CalculateRecurringDiaryRanges(QSqlDatabase& db)
{
    // The finishes are gathered first and written once the query is finished, so no row changes
    // while Diary is still being read.
    QList<QVariantList> spans;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", StartTime, EndTime, RecurrenceInfo FROM Diary WHERE EventType = 1"));
    while (q.next()) {
        const TRecurrenceReach reach = RecurrenceReach(q.value(3).toByteArray(), q.value(1).toDateTime(), q.value(2).toDateTime());
        // A series without end gets a null date-time. The order follows the placeholders below:
        // finish, then GUID.
        spans.append({reach.lastFinish ? QVariant(*reach.lastFinish) : QVariant(QMetaType(QMetaType::QDateTime)), q.value(0)});
    }
    q.finish();
    // Replaces the EndTime that calculateDiaryRanges has just copied in. A series from 9:00 to
    // 10:00 on Monday, Tuesday and Wednesday moves from Monday 10:00 to Wednesday 10:00.
    for (const QVariantList& span : spans)
        sql::exec(db, QStringLiteral("UPDATE Diary SET ActualEndTime = ? WHERE \"GUID\" = ?"), span);
    return true;
}

} // namespace hlm
