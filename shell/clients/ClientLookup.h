#pragma once

#include "platform/db/MemTable.h"
#include "shell/data/SqlFragments.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

class Dialect;

// Finding clients by surname. Every look-up binds the typed text and compares upper
// case with upper case through the Clients index SurnameUpperKey, the same way on
// both engines: a typed "%", "_", "\" or quote is a character like any other.

// A condition on a surname column: equal to the typed text, or starting with it,
// ignoring case. column is written as given (from code: "Surname", "C.Surname").
// An empty prefix matches every row with a surname.
SqlFragment SurnameEquals(const Dialect& dialect, const QString& column, const QString& surname);
SqlFragment SurnameStartsWith(const Dialect& dialect, const QString& column, const QString& prefix);

// The duplicate check of a new client: the GUID of the first client whose surname
// equals the trimmed surname (ignoring case), in the same category, or for category
// 0 in categories 0 and 4. Empty when there is none (or no surname).
QString FindDuplicateSurname(QSqlDatabase& db, const QString& surname, int category);

// What the client look-up lists, first rule that applies: everything (showAll); the
// clients of a surname (any category); not in the ignore list; in the include list;
// of the category; for category 0 ordinary clients and landlords.
struct TClientLookupFilter {
    bool showAll = false;
    QString surname;            // upper-case surname to match, empty for none
    bool surnamePrefix = false; // match surnames that start with it
    QStringList ignore;
    QStringList include;
    int category = 0;
};

// The look-up list: GUID, ClientType (1 vendor and applicant, 2 applicant, 3 vendor,
// else Category + 10), NameAndAddressString, Surname, ProspArchived, HouseArchived,
// one row per distinct combination, ordered by NameAndAddressString.
SqlFragment ClientLookupSql(const Dialect& dialect, const TClientLookupFilter& filter);

// The look-up's rows (the columns of ClientLookupSql) read at once into memory,
// through a statement the connection keeps prepared: a look-up by surname answers
// in one exchange with the engine. Database errors reach the caller.
class TClientLookupList : public TMemTable {
public:
    TClientLookupList();
    void Load(QSqlDatabase& db, const Dialect& dialect, const TClientLookupFilter& filter);
};

// "Both", "App", "Vend", "Estate Agent", "Solicitor", "Surveyor", "Landlord",
// "Accountant", "Others"; "None" for 0; empty for 10 and anything else.
QString ClientTypeLabel(int clientType);

// "Estate Agents", "Solicitors", "Surveyors", "Landlords", "Accountants"; otherwise
// "Client Look-up".
QString ClientLookupCaption(int category);

} // namespace hlm
