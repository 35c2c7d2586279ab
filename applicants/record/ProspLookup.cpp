/*
 * Builds the SQL for the applicant look-up together with its bound values, without running it.
 * LookupGuids cleans the caller's GUID lists, and ProspLookupStatement turns them and the
 * request's other wishes into conditions. Text and parameters grow side by side, since each
 * question mark takes its value by position.
 */
#include "applicants/record/ProspLookup.h"

#include "applicants/api/ApplicantLookup.h"
#include "platform/db/Guid.h"
#include "platform/db/Sql.h"
#include "shell/data/SqlFragments.h"

#include <QSet>

namespace hlm {

QStringList LookupGuids(const QStringList& entries)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& e : entries) {
        // Normalised before the comparison, so that two spellings of one GUID count as the same
        // entry and the first keeps its place.
        const QString g = NormaliseGuid(e.trimmed());
        if (!g.isEmpty() && !seen.contains(g)) {
            seen.insert(g);
            out << g;
        }
    }
    return out;
}

SqlFragment ProspLookupStatement(const TApplicantLookupRequest& request,
                                 const QList<QPair<int, QString>>& statusValues)
{
    // The status: the name of the applicant's own status value, bound like
    // every name the users typed; none without values.
    const SqlFragment status = ValueNameCase(QStringLiteral("P.OwnStatusInt"), statusValues);
    SqlFragment out;
    // The status values come first because their expression stands in the SELECT list, ahead of
    // the WHERE conditions. Each block below must add its condition and its values in the same
    // order: include, ignore, sale types.
    out.params = status.params;
    out.text = QStringLiteral("SELECT P.Archived, P.\"GUID\" AS ProspGUID, Cl.NameAndAddressString, P.MaxPrice, "
                              "Cl.FirstNames, P.AllowMatchingText, %1 AS StatusName "
                              "FROM Prospects P JOIN Clients Cl ON Cl.\"GUID\" = P.ClientGUID")
                   .arg(status.text);
    QStringList where;
    // An absent list sets no limit, but a list that is present adds its condition even when it has
    // no entries. A GUID that is also in the ignore list is left out, as both conditions must
    // hold.
    if (request.include) {
        const QStringList include = LookupGuids(*request.include);
        where << sql::inList(QStringLiteral("P.\"GUID\""), int(include.size()));
        for (const QString& g : include)
            out.params << g;
    }
    const QStringList ignore = LookupGuids(request.ignore);
    if (!ignore.isEmpty()) {
        where << QStringLiteral("NOT ") + sql::inList(QStringLiteral("P.\"GUID\""), int(ignore.size()));
        for (const QString& g : ignore)
            out.params << g;
    }
    if (!request.include && !request.withArchived)
        where << QStringLiteral("P.Archived = FALSE");
    if (!request.saleTypes.isEmpty()) {
        where << sql::inList(QStringLiteral("P.SaleTypeInt"), int(request.saleTypes.size()));
        for (int t : request.saleTypes)
            out.params << t;
    }
    if (!where.isEmpty())
        out.text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return out;
}

} // namespace hlm
