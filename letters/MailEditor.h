#pragma once

#include "platform/net/MailMessage.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace hlm::letters {

// The parties an e-mail may go to, by kind: V the vendor, v an additional
// vendor, P the applicant (or purchaser), p an additional applicant,
// S a solicitor, E an estate agent, C the client, L a landlord.
struct TMailCandidate {
    char Kind = 'C';
    QString ClientGUID;
};

// Who the e-mail concerns, as the editor is given it.
struct TMailParties {
    QString HouseGUID;
    QString ProspGUID;
    QString ClientGUID;
    QString IsTo; // the address the caller gave; empty when it had no "@"
};

// The candidates in offering order. addressedToVendor: IsTo is one of the
// addresses of the house's vendor or of one of its additional vendors.
QList<TMailCandidate> MailCandidates(QSqlDatabase& db, const TMailParties& parties, bool* addressedToVendor);

// "Vendor:", "Applicant:", "Solicitor:", "Estate Agent:", "client:" or
// "Landlord " for a kind.
QString MailKindLabel(char kind);

// An address offered in the To, CC and BCC fields.
struct TMailOffer {
    char Kind = 'C'; // 'M' for the sender's own "Me:" entry
    QString Display;
    QString Address;
};

struct TMailRecipients {
    QList<TMailOffer> Offers; // offered in To, CC and BCC alike
    QString To;               // the To value the editor starts with
};

// Reads every candidate's e-mail entries and decides what is offered and what
// the To field starts with: IsTo, and when the mail is addressed to a vendor
// every vendor's and additional vendor's address.
TMailRecipients BuildMailRecipients(QSqlDatabase& db, const TMailParties& parties);

// The addresses of a ";"-separated field, trimmed, empty ones left out.
QStringList SplitMailAddresses(const QString& value);
// The first address of the field that cannot be sent to; empty when all can.
QString FirstUnsendableAddress(const QString& value);

// What the editor sends besides its body.
struct TMailOptions {
    QString From;
    QString To, CC, BCC;
    QString Subject;
    MailPriority Priority = MailPriority::Normal;
    bool ReturnReceipt = false;
    // The files to attach (paths) and, by path, the name the recipient sees
    // (the file's own name when there is none).
    QStringList Attachments;
    QHash<QString, QString> AttachmentNames;
};

// True for a picture source the e-mail leaves as a link: it begins "http://"
// or "https://" in any case.
bool IsLinkedPicture(const QString& source);

// The message of an e-mail: the body as plain text and as HTML ("£" written
// "&pound;"); every picture of the body that is not a link written as a JPEG
// into tempFolder under a new GUID name, sent inline and referred to as
// "cid:" + that name. The files written are appended to pictureFiles.
MailMessage BuildMailMessage(const QTextDocument& body, const TMailOptions& options, const QString& tempFolder,
                             QStringList* pictureFiles);

// The name an attachment is shown and stored under: the name given with any
// folders ("/" or "\\") taken off; empty when nothing is left.
QString ShownAttachmentName(const QString& name);

// True when the file lies inside the folder once both are made canonical
// (links and ".." resolved); false for a file or folder that does not exist.
bool IsInsideFolder(const QString& path, const QString& folder);

} // namespace hlm::letters
