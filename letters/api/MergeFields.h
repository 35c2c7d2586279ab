#pragma once

#include "platform/text/LetterMerge.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTextDocument;

namespace hlm::letters {

// One row of the matching window's result list, as the merge reads it.
struct TMatchRow {
    QString ProspGUID;
    QString HouseGUID;
    bool Include = false;
};

// The matching window hands its rows to the merge through this, so that
// "Matching Properties" lists the ticked properties of the applicant.
class IMatchRows {
public:
    virtual ~IMatchRows() = default;
    virtual QList<TMatchRow> matchRows() const = 0;
};

// Whom and what a letter is merged for. GUIDs in the braced form; empty means
// not known.
struct TMergeContext {
    QString HouseGUID;
    QString ProspGUID;
    QString BranchMnem;
    // Set only by the matching window when it lists properties for an applicant.
    const IMatchRows* CallerRows = nullptr;
    QString VendorClientGUID;
    QString ApplicantClientGUID;
    QString OfferGUID;
    QString ViewingGUID;
};

// Another subsystem's window merges a letter it shows through the module
// registry: the letter's merge fields filled for the context by the logged-in
// user's resolver. Gives the number of fields filled.
struct TMergeLetterRequest {
    using Result = int;
    QTextDocument* letter = nullptr;
    TMergeContext context;
};

// Who merges: the User fields read this user's row; under the automatic
// "Default" login none of them resolves.
struct TMergeUser {
    QString LoginGUID;
    QString LoginUserName;
};

// Resolves merge fields over one connection for a whole merge: its statements
// are prepared once and kept, and every field still reads the data as it is
// when the field is resolved. Dates come from the program's clock. Database
// errors reach the caller. The resolver must go before its connection closes.
class TMergeResolver {
public:
    // vatRate: this branch's VAT rate in percent.
    TMergeResolver(QSqlDatabase& db, TMergeUser user, double vatRate);
    ~TMergeResolver();
    TMergeResolver(const TMergeResolver&) = delete;
    TMergeResolver& operator=(const TMergeResolver&) = delete;

    // The value of the field, or nothing when no field has that name (compared
    // exactly) or the record it needs is not in the context. A record that does
    // not exist gives the empty text.
    std::optional<MergeValue> ResolveMergeField(const QString& fieldName, const TMergeContext& context);

    // A handler for MergeLetter: fields without a value show empty.
    MergeHandler handler(const TMergeContext& context);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The Contact family of marketing letters from the landlord and client windows,
// resolved from the recipient's Clients row before the resolver is asked:
// nothing when the name is none of the family (the field then goes to the
// resolver); the empty text for a client that does not exist.
std::optional<MergeValue> ResolveContactField(QSqlDatabase& db, const QString& fieldName, const QString& clientGUID);

// Every name the resolver knows, in catalogue order, except the phrase
// family and "This Branch".
QStringList MergeFieldNames();
// What the letter editor's picker offers for a kind of letter (LetterKind):
// the date, user, company and branch fields and a phrase field per stored
// phrase for every kind; the record fields for every kind but the e-mail header
// and footer ("Advertising - Advertised in..." for vendor letters only,
// "Property Classification - 04" to "- 10" and the vendor classifications only
// when classIDs holds that classification); the Contact family for marketing
// letters. A few names the resolver accepts are never offered.
QStringList PickerFieldNames(char letterKind, const QList<int>& classIDs, const QStringList& phraseNames);
// The Contact family's names.
QStringList ContactFieldNames();

} // namespace hlm::letters
