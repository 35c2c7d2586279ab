#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace hlm {

// --- Find e-mail address --------------------------------------------------------

struct TEmailOwner {
    QString ClientGUID;
    QString Detail; // the contact entry's Detail
    int Category = 0;
};

// The client of the first e-mail entry (device type 4) with this address,
// ignoring case, lowest client category first. Throws DbError.
std::optional<TEmailOwner> FindClientByEmail(QSqlDatabase& db, const QString& address);

// --- Mail-sent alerts ------------------------------------------------------------

// The client of a stored letter (CustomerLetters.ClientGUID); empty when the
// letter is gone or has no client. Throws DbError.
QString LetterClientGUID(QSqlDatabase& db, const QString& letterGUID);

// --- Board changes for the board erector ---------------------------------------

struct TBoardChange {
    QString GUID;
    QString HouseGUID;
    QString Address;
    QString FromType;
    QString ToType;
    QString Comments;
};

// Every change takes the current address of its property (its first 100
// characters); a change whose property is gone keeps its address.
void RefreshBoardChangeAddresses(QSqlDatabase& db);
// All changes by address.
QList<TBoardChange> LoadBoardChanges(QSqlDatabase& db);
// "Change <from> To <to> board", "Remove <from> board" or "Erect <to> board".
QString BoardChangeInstruction(const QString& fromType, const QString& toType);
// The same for the property's event log, with "to" in place of "To".
QString BoardChangeEventComment(const QString& fromType, const QString& toType);
// The mail to the board erector: each change with an address whose two types differ.
QString BoardChangesMailText(const QList<TBoardChange>& changes);
// Deletes the changes that were sent; changes recorded meanwhile stay.
void DeleteBoardChanges(QSqlDatabase& db, const QList<TBoardChange>& sent);

} // namespace hlm
