#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The windows of the letters, documents and messaging subsystem that the shell,
// the administration windows and the property side open, with what the callers
// hand them. The subsystem registers them with the module registry; until it
// does, the actions that open them stay disabled.

// Mail editor: recipient, subject and body text, the files to attach (a report
// as PDF, say) and the property the e-mail belongs to (empty for none). The
// dialog closes with OK once sent.
struct MailHandOver {
    QString mailTo;
    QString subject;
    QString text;
    QStringList attachments;
    QString houseGUID;
};

// Letter history: the client's name as the window's caption and the letter to move to;
// the property the letters are looked at from (empty for none).
struct LetterHistoryHandOver {
    QString caption;
    QString focusGUID;
    QString houseGUID;
};

// The stored PDF documents of a property ("Template Maintenance",
// TStoredDocsForm), shown modally over owner; true once it has been shown.
struct TStoredDocsRequest {
    using Result = bool;
    QWidget* owner = nullptr;
    QString houseGUID;
};

// Address labels, three across on A4 (TLabelForm), for the clients of a list:
// kind "C" the clients' GUIDs, "P" applicants' (Prospects) GUIDs, "V" the
// GUIDs of properties whose vendors get labels. Gives the number of labels
// printed; an empty list prints none.
struct TAddressLabelsRequest {
    using Result = int;
    QWidget* owner = nullptr;
    QStringList guids;
    QString kind;
};

// "Print Label" (TWPLabelForm): a letter's address on label stationery, shown
// modally over owner. The letter as HTML, and the part of it the user
// selected (empty: the letter's first block of lines is the address).
struct TLetterLabelRequest {
    using Result = bool;
    QWidget* owner = nullptr;
    QString letterHtml;
    QString selectionHtml;
};

namespace modules {
inline const QString MailEditor = QStringLiteral("MailEditor");               // TMailEditorForm (modal)
inline const QString TextMessage = QStringLiteral("TextMessage");             // TTMForm (modal)
// TCustLetterForm for the client ModuleRequest::guid, captioned and moved to
// the letter as ModuleRequest::letters says (the mail-sent alert's first button).
inline const QString LetterHistory = QStringLiteral("LetterHistory");
// TNewLetterForm (modal) for the client ModuleRequest::guid: caption "client", the
// client's GUID as its one recipient, called from the client record.
inline const QString NewLetter = QStringLiteral("NewLetter");
inline const QString PropertyLetter = QStringLiteral("PropertyLetter");     // TNewLetterForm: recipients, recipientsCaption, houseGUID, prospGUID
} // namespace modules

} // namespace hlm
