#pragma once

#include <QSqlDatabase>
#include <QString>

namespace hlm {

class UpdateProgress;

// Standard letters of older releases wrote their merge fields as tokens in
// angle brackets ("Dear <Applicant - Title>"). In a letter (stored HTML) that
// holds no merge field at all, every such token in the text becomes a merge
// field of that name (a run anchored "mergefield:NAME" showing «NAME»). Text
// that only looks like a token is left as it is: an e-mail address or web
// address in angle brackets, an empty or over-long one, or one spanning lines.
// count receives the number of fields made. A letter that already has merge
// fields comes back unchanged.
QString UpgradeMergeTokens(const QString& html, int* count = nullptr);

// Converts every standard letter so, in one transaction, logging
// "  Updated Standard Letter "<Desc>" n mailmerge fields changed" for each one
// changed. A second run changes nothing. Returns the letters changed.
int UpgradeLetterMergeFields(QSqlDatabase& db, UpdateProgress& progress);

} // namespace hlm
