#pragma once

#include "platform/db/Unit.h"
#include "shell/data/RecordUtils.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace hlm {

class THWDataModule;

// Applicants leave daily work by being archived and come back by being
// restored; only from the archive are they deleted for good. Each routine
// writes inside the caller's unit of work, so a command is kept whole or not
// at all.

// "Archive All": every applicant given archived in one update, without events.
int ArchiveApplicants(db::Unit& unit, const QStringList& guids);

// Brings the applicant back: "Applicant Un-archived" in its history, the flag
// cleared, and an applicant flagged as needing a refresh queued whole for the
// branch exchange (true then).
bool RestoreApplicant(db::Unit& unit, THWDataModule& dm, const QString& guid);

// The steps of an applicant's permanent delete, in the order they run, found
// from the catalogue: every table with an applicant column loses the
// applicant's rows; rows that are also a property's (a viewing, an offer, a
// match, an event of the property) stay with the property and lose only the
// applicant; letters with their attachments, the applicant's documents, its
// diary entries and its risk assessment go; the applicant's row goes last,
// with its client when nothing else refers to it.
const QList<TDeleteStep>& ApplicantDeleteSteps();

// Deletes the applicants for good. onStep runs after each step (a failure
// thrown there leaves the unit to be rolled back). Deletions of exchanged
// tables reach the other branches through the capture triggers. Returns the
// number of rows deleted.
int PermanentlyDeleteApplicants(db::Unit& unit, const QStringList& guids,
                                const std::function<void(int step)>& onStep = {});

// The window's questions and notices.
QString ApplicantPermanentDeleteQuestion(const QString& nameAndAddress);
QString ApplicantPermanentDeleteAllQuestion();
QString ArchiveAllQuestion();
QString ApplicantRestoredNotice(const QString& nameAndAddress);

} // namespace hlm
