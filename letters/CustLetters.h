#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {
class LetterDocument;
namespace db {
class Unit;
}
} // namespace hlm

namespace hlm::letters {

// One item of a client's letter history.
struct TCustLetterRow {
    QString GUID;
    QDate Date;
    int Method = 0;
    QString Desc;
    bool Draft = false;
    QString ResourceID;
    QString UserName; // of ResourceID
    bool HasAtts = false;
    QString EmailAddress;
    qint64 RecRv = 0;
    bool operator==(const TCustLetterRow&) const = default;
};

// Every item stored for the client, by date (then by when it was written).
QList<TCustLetterRow> LoadCustLetters(QSqlDatabase& db, const QString& clientGUID);
// The letter of an item as stored.
QByteArray LoadCustLetterText(QSqlDatabase& db, const QString& letterGUID);

struct TCustLetterAttachment {
    QString GUID;
    QString Filename;
};
// The attachments of an item that have a name.
QList<TCustLetterAttachment> LoadCustLetterAttachments(QSqlDatabase& db, const QString& letterGUID);

// The client's first e-mail address (DeviceType 4) or mobile number (2), the
// default entry first; empty when there is none.
QString ClientContact(QSqlDatabase& db, const QString& clientGUID, int deviceType);

// Copies the item as a new draft dated today with its attachments; the new GUID.
QString DuplicateCustLetter(db::Unit& unit, const QString& letterGUID, const QDate& today, const QDateTime& now);
// Deletes the item and its attachments.
void DeleteCustLetter(db::Unit& unit, const QString& letterGUID);
// Attaches the file (stored under its name without folders) and marks the item.
void AttachToCustLetter(db::Unit& unit, const QString& letterGUID, const QString& path);
// Makes a draft a sent item dated today (an invalid date keeps its date).
void MarkCustLetterSent(db::Unit& unit, const QString& letterGUID, const QDate& today);
// Saves the description and the letter of an item that still has row version
// recRv; false when someone else changed or deleted it meanwhile.
bool SaveCustLetter(db::Unit& unit, const QString& letterGUID, qint64 recRv, const QString& desc,
                    const QByteArray& letter, const QString& branchMnem, const QString& userGUID, const QDateTime& now);

// Writes the item's attachments into the folder under generated names; each
// path with the stored name (folders taken off) that the recipient is to see.
struct TWrittenAttachment {
    QString Path;
    QString ShownName;
};
QList<TWrittenAttachment> WriteCustLetterAttachments(QSqlDatabase& db, const QString& letterGUID, const QString& folder);

// An e-mail is always looked at with half-inch margins.
void ApplyEmailMargins(LetterDocument& letter);

} // namespace hlm::letters
