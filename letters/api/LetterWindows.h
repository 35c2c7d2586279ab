#pragma once

#include "platform/core/WindowRequest.h"

#include <QChar>
#include <QtGlobal>
#include <QString>
#include <QStringList>

class QWidget;

namespace hlm {

// The windows of the letters, documents and messaging subsystem that the shell,
// the administration windows and the property side open, with what the callers
// hand them. The subsystem adds them to the module registry; until it does,
// the actions that open them stay disabled. Each opening gives the window made,
// not yet shown: a tabbed document or, where said, modal (a QDialog).

// The mail editor (TMailEditorForm, modal): recipient, subject and body text,
// the files to attach (a report as PDF, say) and the property the e-mail
// belongs to (empty for none). The dialog closes with OK once sent.
struct TMailRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString mailTo;
    QString subject;
    QString text;
    QStringList attachments;
    QString houseGUID;
    // The applicant and client it concerns (filed under that client), and a
    // merged letter (HTML) as the body in place of text, with its LetterMode.
    QString prospGUID;
    QString clientGUID;
    QString letterHtml;
    int letterMode = 0;
};

// A text message sent from another window (TTMForm): to the number, with the
// message. Unattended: sent at once without showing the window; otherwise the
// window is shown modally for the user to send. True when the gateway took it.
struct TSendTextRequest {
    using Result = bool;
    QWidget* owner = nullptr;
    QString number;
    QString message;
    bool unattended = false;
    QString* failedMessage = nullptr; // unattended: the gateway's reason instead of a message box
};

// A printed letter (method 1) or a text message (method 3, its number as the
// address) filed in a client's letter history by the letter store, with no
// record whose history gets an event. Gives the new row's GUID; empty when
// nothing was stored.
struct TFileLetterRequest {
    using Result = QString;
    QString clientGUID;
    QString custGUID;        // the party the item concerns; may be empty
    QStringList attachments; // files kept with it (a printed report's PDF)
    QString letterHtml; // the merged letter (kept as its LetterMode says)
    QString plainText;  // a text message's text, quoted in its event
    int method = 1;
    int letterMode = 0;
    QString desc;
    QString address;
};

// Sending a text message (TTMForm, modal).
using TTextMessageRequest = TOwnedWindowRequest<struct TTextMessageTag>;

// The letter history of a client (TCustLetterForm): captioned with the client's
// name and moved to a letter (the mail-sent alert's first button), or looked at
// from a property.
struct TLetterHistoryRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it, or none
    QString clientGUID;
    QString caption;       // the window's caption: the client's name
    QString focusGUID;     // the letter to move to; empty for none
    QString houseGUID;     // the property the letters are looked at from; empty for none
    QString customerGUID;  // the letters' customer (the vendor row's property); empty for none
    bool archived = false; // that property is archived
};

// The kind of window that opens the communications window (TNewLetterForm): it
// decides whom the recipients are read from, which standard letters are
// offered, what the merge is given and whom the items sent are filed under.
enum class TCallingForm : quint8 {
    cfHouseDetailsForm = 0,   // property window
    cfPurchaserForm = 1,      // sales progression of an agreed sale
    cfPropertyReviewForm = 2, // property review
    cfViewingDetailsForm = 3, // viewing window
    cfLandlordForm = 4,       // landlord window
    cfClientReviewForm = 5,   // client review
    cfMatchesReviewForm = 6,  // matches review
    cfReportForm = 7,         // a report's properties or applicants
    cfClientForm = 8,         // client window
    cfOfferForm = 9,          // offer window
    cfProspPurchaserForm = 10 // applicant window
};

// The communications window (TNewLetterForm, "Communications"): one standard
// letter merged for each recipient, printed, e-mailed, texted or kept as a
// draft. A tabbed document (OpenDocument) or, over a modal window, a modal
// dialog (OpenModal). recipients: Clients keys; for the report window Houses
// ("Vendor") or Prospects keys, for the property window's "Applicant" letter
// Prospects keys. An empty list shows no recipient.
struct TNewLetterRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    TCallingForm callingForm = TCallingForm::cfClientForm;
    QStringList recipients;
    QString houseGUID;          // the property in hand; empty for none
    QString prospGUID;          // the applicant in hand; empty for none
    QString offerOrViewingGUID; // the OffersDet row (offer window) or the Viewings row (viewing window)
    QString recipientsCaption = QStringLiteral("client"); // "Vendor", "Applicant", "Landlord", "client"
    QString letterGUID; // the standard letter to start with when it is offered; empty: the first
};

// A new letter about a property (TNewLetterForm) from the property window, or
// from the offer window when offerGUID is given: who it goes to, client GUIDs
// ("Vendor") or applicant GUIDs ("Applicant"). Opened as TNewLetterRequest.
struct TPropertyLetterRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QWidget* houseForm = nullptr; // the property window that opens it
    QString houseGUID;
    QString prospGUID; // the purchaser; empty for none
    QStringList recipients;
    QString recipientsCaption; // the word naming the recipients ("Vendor", "Applicant")
    QString caption;
    QString offerGUID; // the offer entry the letter is about (the offers window); empty for none
};

// The stored PDF documents of a property ("Template Maintenance",
// TStoredDocsForm, modal).
struct TStoredDocumentsRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString houseGUID;
};

// Address labels, three across on A4 (TLabelForm), for the clients of a list:
// kind "C" the clients' GUIDs, "P" applicants' (Prospects) GUIDs, "V" the
// GUIDs of properties whose vendors get labels. They go to the report
// preview; the number of labels comes back, and an empty list prints none.
struct TAddressLabelsRequest {
    using Result = int;
    QWidget* owner = nullptr;
    QStringList guids;
    QString kind;
};

// "Print Label" (TWPLabelForm, modal): a letter's address on label
// stationery. The letter as HTML, and the part of it the user selected
// (empty: the letter's first block of lines is the address).
struct TLetterLabelRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString letterHtml;
    QString selectionHtml;
};

// The standard letter editor (TWPEditorForm, modal) over the standard letters
// of one kind: 'B' applicant, 'V' vendor, 'M' marketing letters, or the
// e-mail header 'H' and footer 'F' (one letter each).
struct TStandardLettersRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QChar kind;
};

// The Word template designer (THLMWordForm) on a WordTemp row, shown without
// waiting; it frees itself when closed. Merge mode: the template of that name
// filled for the property and stored as a PDF among its documents. Design
// mode (houseGUID empty): the template edited in the office suite's word
// processor beside the field toolbar; an empty templateName starts a new one.
// The callers use it while UseWordForTemplates is on.
struct TWordTemplateRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    QString houseGUID;
    QString templateName;
    QString caption; // empty keeps the window's own
};

} // namespace hlm

namespace hlm {

// The template editor without a word processor (TNewWordForm, modal). Design:
// the template to edit (empty for a new one). Generate: the template and the
// property, closing with OK once the property's PDF was stored. Test: the
// template on a sample property, read-only. Convert: the property's stored
// document to replace by its PDF (the window is not shown).
struct TNewWordRequest {
    using Result = QWidget*;
    QWidget* owner = nullptr;
    bool isDesign = false;
    QString templateGUID;
    QString houseGUID;
    QString docToConvert;
    bool isTestMode = false;
};

} // namespace hlm
