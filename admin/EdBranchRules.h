#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace hlm {

inline const QString MsgBranchInvalid =
    QStringLiteral("The mnemonic must be alphabetic and the branch name have at least 3 characters!");
inline const QString MsgBranchUnique = QStringLiteral("The mnemonic and branch name entered must be unique!");
inline const QString MsgBranchNameStart = QStringLiteral("The branch name must begin with a letter or a digit!");
inline const QString MsgCommBandEmpty = QStringLiteral("Please enter both the price and the commission!");

// A branch has at most this many commission bands.
inline constexpr int MaxCommissionBands = 10;

// Exactly three characters, each an ASCII letter.
bool IsAlphabeticMnemonic(const QString& mnem);

// Why a branch row cannot be saved (empty when it can): the mnemonic must be
// three letters and the name at least 3 characters, beginning with a letter or
// a digit (a leading quote or blank is a typing slip that would sort and match
// wrongly everywhere the name is shown).
QString CheckBranchRow(const QString& mnem, const QString& branchName);

// A new branch must not repeat the mnemonic or the name of another branch.
bool BranchExists(QSqlDatabase& db, const QString& mnem, const QString& branchName);

// Some applicant or property reference begins with the mnemonic: it is then
// frozen.
bool MnemonicInUse(QSqlDatabase& db, const QString& mnem);

// The next SyncID: the highest of all branches plus 1.
int NextSyncID(QSqlDatabase& db);

// Clears ThisBranch on every branch but the given one.
void KeepOneThisBranch(QSqlDatabase& db, const QString& thisBranchGUID);

// A percentage typed or stored: a number from 0 to 100. Empty message when
// fine, otherwise the refusal naming the caption.
QString CheckPercentage(const QString& caption, const QVariant& value);

// A commission band: a price of 0 or more and a commission from 0 to 100, both given.
QString CheckCommissionBand(const QVariant& priceAbove, const QVariant& commission);

} // namespace hlm

#include <functional>

namespace hlm {

// The position of a branch is looked up again unless the postcode is unchanged
// and both coordinates are set.
bool BranchNeedsGeocode(const QString& oldPostcode, const QString& newPostcode, double latitude, double longitude);

} // namespace hlm
