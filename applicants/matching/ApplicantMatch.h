#pragma once

#include "applicants/matching/MatchCriteria.h"

#include <QString>

class QWidget;

namespace hlm {

class TApplicantMatchForm;

// The applicant window's "Match" once its record is saved: asks the matching
// options (THouseTypeForm), then opens the matching window on the applicant
// with the requirements as they stand on screen. Sale Agreed and Under Offer
// come from the dialog; earlier matches are left out unless "Previously
// Matched" is ticked; matches are stored as the administrator set. The window's
// "Applicant" button is hidden, and "Add Viewing" is offered only for an
// applicant of this branch. Null when the dialog was not closed with "Match".
TApplicantMatchForm* RunApplicantMatch(QWidget* caller, const QString& applicantGUID, const QString& prospRef,
                                       TPropertyCriteria criteria);

} // namespace hlm
