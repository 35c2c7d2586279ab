#pragma once

#include <QString>
#include <QStringList>

namespace hlm {
class LetterDocument;
namespace db {
class Unit;
}
} // namespace hlm

namespace hlm::letters {

// One item sent to a client, or saved as a draft, for the letter history.
struct TCustomerLetter {
    QString ClientGUID;          // the recipient; may be empty
    QString CustGUID;            // the party the item concerns; may be empty
    const LetterDocument* Letter = nullptr; // the merged letter; none for a text message
    QString PlainText;           // stored when there is no letter; quoted in a text's event
    int Method = 1;              // SendMethod: 1 letter, 2 e-mail, 3 text message
    QString Desc;
    QStringList Attachments;     // full paths of the files sent with it
    QStringList AttachmentNames; // the names they are stored under, by position; the files' own names where missing
    int LetterMode = 0;          // the standard letter's LetterMode bits; 0 for none
    bool Draft = false;
    QString EmailAddress;        // the recipients of an e-mail, or the mobile number
    QString HouseGUID;           // the record whose history gets the event: the house,
    QString ProspGUID;           // else the applicant
};

// What the letter history keeps of the item's document: the letter with its
// merge fields as plain text, without pictures when it is sent with bit 16;
// "Letter not stored" for bit 4; the plain text when there is no letter.
QByteArray StoredLetterText(const TCustomerLetter& item);

// The history event of a sent item: "Letter 'Desc' Sent", "Email 'Desc' Sent",
// "Text 'Desc' Sent \"message\"", a single quote of Desc doubled.
QString LetterEventText(const TCustomerLetter& item);

// Stores the item inside the caller's unit: the CustomerLetters row, one
// CustomerLettersAtt row per attachment file (HasAtts says whether any was
// stored), and for a sent item the event on the house or the applicant with
// the move of the recipient's review dates. Returns the new row's GUID. An
// attachment that is missing is passed over; one that exists but cannot be
// read fails the whole store.
QString StoreCustomerLetter(db::Unit& unit, const TCustomerLetter& item);
// The same in a unit of its own. A database that is busy or locked is tried
// once more after a second.
QString StoreCustomerLetter(const TCustomerLetter& item);

} // namespace hlm::letters
