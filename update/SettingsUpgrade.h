#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

class UpdateProgress;

// Credentials still held in the clear are converted once: user passwords to
// their Argon2id hash, the passwords of outside services (mail, the exchange,
// the print and text-message accounts) to values sealed with the installation
// key. A converted value is told by its prefix and left alone, so a second run
// changes nothing; an empty value stays empty (an empty user password makes the
// user choose one at the next login). All in one transaction. Returns the
// number of values converted.
int ConvertClearCredentials(QSqlDatabase& db, UpdateProgress& progress, const QString& dataFolder);

// References of this branch numbered a million and above (an older way of taking
// over another branch's records made them) are numbered on from the highest
// number of this branch below a million, or from the counter when that is
// higher and itself below a million; the exchange is told of each new reference,
// and the counter ends at the last number given, then raised only to numbers
// other branches use. Properties (counter H) and then applicants (P), each in one
// transaction. Returns the number of references changed.
int RenumberReferences(QSqlDatabase& db, UpdateProgress& progress, const QString& thisBranchRef);

} // namespace hlm
