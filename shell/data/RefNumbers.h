#pragma once

#include "platform/db/Unit.h"

#include <QString>

namespace hlm {

// Human-readable references: the branch mnemonic followed by a seven-digit
// number (HouseRef, ProspRef, ClientRef), numbered by the database so that
// several users never receive the same number. Codes: H houses, P applicants,
// C clients.

// Each routine writes inside the caller's unit of work; the form without a unit
// runs in a short unit of its own. A number taken inside a unit that is rolled
// back is given back with it.

// The prefix followed by the next number of the code, e.g. "ABC0000042".
// A code whose counter row is missing gets it first, raised past the numbers in
// use for the prefix, so a reference is never handed out twice.
QString GetNextRefNo(db::Unit& unit, const QString& prefix, const QString& tableCode);
QString GetNextRefNo(const QString& prefix, const QString& tableCode);

// Gives back a number that a cancelled new record did not use, when no later
// number has been taken since; otherwise the number is simply never used.
void ReturnRefNo(db::Unit& unit, const QString& tableCode, int number);
void ReturnRefNo(const QString& tableCode, int number);

// Raises every counter to the highest number in use among the prefix's
// references below one million; never lowers a counter; makes missing rows.
void UpdateMaxRefs(db::Unit& unit, const QString& prefix);
void UpdateMaxRefs(const QString& prefix);

} // namespace hlm
