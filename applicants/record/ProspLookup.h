#pragma once

#include "platform/db/SqlFragment.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace hlm {

struct TApplicantLookupRequest;

// The GUIDs of a caller's list in the stored form, each once, in their order;
// empty entries and entries that are no GUID are left out.
QStringList LookupGuids(const QStringList& entries);

// The applicant look-up's statement: Archived, ProspGUID, NameAndAddressString,
// MaxPrice, FirstNames, AllowMatchingText and StatusName (the name of the
// applicant's own status among the values given: SubID, SubName) of the
// applicants the request offers (ordered by the caller). The conditions the
// request asks for all hold together: its include list (archived ones
// included), its ignore list, no archived applicant unless asked for or named
// in the include list, its sale types. Every value is bound.
SqlFragment ProspLookupStatement(const TApplicantLookupRequest& request,
                                 const QList<QPair<int, QString>>& statusValues);

} // namespace hlm
