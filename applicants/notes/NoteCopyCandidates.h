#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

// A record a dated note may be copied to, as the copy dialog lists it.
struct TNoteCopyCandidate {
    QString guid;
    QString surname;
    QString initials;
    QString houseNo;
    QString street;
    QString town;
    QString text; // what the drop-down shows
};

// Where a note may go, each record once, none archived, by street, number and town:
// - forChain: the other properties of the chain of property fromGUID;
// - forApplicants: applicants, with matchedOnly those that viewed, made an offer
//   on or were matched with property fromGUID;
// - otherwise properties with a vendor, with matchedOnly those applicant
//   fromGUID viewed, made an offer on or was matched with.
QList<TNoteCopyCandidate> NoteCopyCandidates(QSqlDatabase& db, bool forApplicants, bool forChain,
                                             const QString& fromGUID, bool matchedOnly);

} // namespace hlm
