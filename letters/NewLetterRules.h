#pragma once

#include "letters/api/LetterWindows.h"
#include "letters/api/MergeFields.h"
#include "platform/db/SqlFragment.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace hlm::letters {

// What the communications window was opened with.
struct TLetterCaller {
    TCallingForm CallingForm = TCallingForm::cfClientForm;
    QStringList ClientList; // keys in the braced upper-case form, in the caller's order
    QString HouseGUID;
    QString ProspGUID;
    QString OfferOrViewingGUID;
    QString CaptToUse;
};
TLetterCaller CallerOf(const TNewLetterRequest& request);
// The property window's and the offer window's request.
TNewLetterRequest AsNewLetterRequest(const TPropertyLetterRequest& request);

// One recipient of the letter.
struct TRecipient {
    QString ClientGUID;
    QString NameAndAddressString;
    QString EmailAddress; // the client's first e-mail address, the default first
    QString Mobile;       // its first mobile number, the default first
    QString HouseGUID;
    QString ProspGUID;
    int Type = 0; // 0 "Primary" (the first row), 1 "Secondary"
    bool Include = true;
    bool Sent = false;
};

// The recipient query: rows whose key is in the caller's list, with the columns
// ListedKey, NameAndAddressString, ClientGUID, EmailAddress, MobileTel,
// RowHouseGUID, RowProspGUID.
// An empty list gives a statement that selects nothing.
SqlFragment RecipientsSql(const TLetterCaller& caller);
// The recipients in the order of the caller's list.
QList<TRecipient> ReadRecipients(QSqlDatabase& db, const TLetterCaller& caller);

// The standard letters the caller is offered, and whether the recipients are
// shown grouped by Type.
struct TLetterListing {
    SqlFragment Sql; // "GUID", "Desc", Letter, LetterMode
    bool Grouped = true;
};
TLetterListing LettersSql(const TLetterCaller& caller);

struct TStandardLetter {
    QString GUID;
    QString Desc;
    QByteArray Letter;
    int LetterMode = 0;
};
QList<TStandardLetter> ReadLetters(QSqlDatabase& db, const TLetterCaller& caller);

// Whether the caller's letters fill the Contact family from the recipient first.
bool UsesContactFamily(TCallingForm form);
// What the resolver is given for a recipient.
TMergeContext MergeContextFor(QSqlDatabase& db, const TLetterCaller& caller, const TRecipient& row,
                              const QString& branchMnem);

// Whom an item is filed under: the party client and the record whose history
// gets the event (the property, else the applicant; neither for none).
struct TFiling {
    QString CustGUID;
    QString HouseGUID;
    QString ProspGUID;
};
// A printed letter or a text message (draft false), or a draft.
TFiling ItemFiling(QSqlDatabase& db, const TLetterCaller& caller, const TRecipient& row, bool draft);
// The party client an e-mail is passed on with.
QString EmailPartyClient(QSqlDatabase& db, const TLetterCaller& caller, const TRecipient& row);

// A stored document offered to go with an e-mail.
enum TLetterDocKind { dkStoredDoc = 0, dkApplicantDoc = 1, dkVendorDoc = 2, dkEpcPdf = 998, dkHipPdf = 999 };
struct TLetterDoc {
    int Kind = dkStoredDoc;
    QString Description; // what the user reads
    QString Name;        // the document's own name
};
// The property's stored PDF documents when there is a property; for the
// property window also its EPC and HIP PDFs and the documents kept with its
// letters; for the applicant window the applicant's documents.
QList<TLetterDoc> ReadLetterDocuments(QSqlDatabase& db, const TLetterCaller& caller);
// The document's bytes; empty when it is gone or has none.
QByteArray FetchLetterDocument(QSqlDatabase& db, const TLetterCaller& caller, const TLetterDoc& doc);
// The name the recipient sees: the name with ".pdf" for the PDF kinds, the
// stored file name for the others, folders taken off.
QString LetterDocFileName(const TLetterDoc& doc);

// The closing texts of the e-mail and text runs.
QString EmailRunText(int sent, int tried, int skipped);
QString TextRunText(int sent, int tried, int skipped);

// What producing one row came to.
enum class TRowResult {
    Produced,    // marked Sent
    NotProduced, // left unmarked, the run goes on
    Failed,      // not produced, reported at the end (its merge failed, say)
    Stop,        // not produced; the run ends here
    ProducedStop // produced and marked, but the run ends here
};

// The counts of a run over the included rows.
struct TRunTally {
    int Tried = 0;
    int Sent = 0;
    int Skipped = 0;
    QStringList Failures; // one line per failed row
    bool Stopped = false;
};

// The frame of every run: the rows in the order they were added; a row that
// qualifies (included, not sent, and what qualifies says) is tried and
// produced; a produced row is marked Sent, and with noDupes every later row of
// the same client too (an included one counting as skipped). progress gets the
// rounded percentage after each row; marked each row marked Sent.
struct TRunSteps {
    std::function<bool(const TRecipient&)> Qualifies;
    std::function<TRowResult(int row, QString* failure)> Produce;
    std::function<void(int percent)> Progress;
    std::function<void(int row)> Marked;
};
TRunTally RunOverIncluded(QList<TRecipient>& rows, bool noDupes, const TRunSteps& steps);

// Whether a failed send could not reach or log in to the mail server: every
// later e-mail of a run would wait out the same time-outs.
bool IsMailServerUnreachable(const QString& failure);

} // namespace hlm::letters
