/*
 * Connects the program to the letters code. Request types are registered with functions that build
 * a window, run a dialog to its end or do a job and return its result. Handlers for unattended
 * e-mail, templates, document conversion and contact clicks are installed in the same run. The
 * functions run later, when a request arrives, and several read HWDataModule at that moment, so it
 * must be set by then.
 */
#include "letters/api/LettersModules.h"
#include "letters/api/MergeFields.h"
#include "platform/db/TDBWithSession.h"

#include "letters/api/LetterWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "letters/HLMWordFrm.h"
#include "letters/HLMWordRules.h"
#include "letters/LabelFrm.h"
#include "letters/LetterCodes.h"
#include "letters/LetterStore.h"
#include "letters/MailEditorFrm.h"
#include "letters/CustLetterFrm.h"
#include "letters/StandardToolbarFrm.h"
#include "shell/data/HWFiles.h"
#include "shell/common/ModuleRegistry.h"
#include "letters/NewLetterFrm.h"
#include "letters/NewWordFrm.h"
#include "letters/NewWordOpen.h"
#include "letters/StoredDocsFrm.h"
#include "letters/TMFrm.h"
#include "letters/WPEditorFrm.h"
#include "letters/WPLabelFrm.h"
#include "platform/text/LetterDocument.h"
#include "shell/data/DataModule.h"
#include "shell/data/TemplateEditing.h"
#include "shell/common/TelClick.h"
#include "platform/widgets/HWMisc.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace hlm {

// None of the lambdas captures anything, so they stay valid after this function returns.
void RegisterLettersModules()
{
    // The second argument is where TSendTextRequest gives its number; here the window opens
    // without one.
    ModuleRegistry::instance().add<TTextMessageRequest>(
        [](const TTextMessageRequest& r) -> QWidget* { return new letters::TTMForm(r.owner, QString()); });

    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.add<TStoredDocumentsRequest>([](const TStoredDocumentsRequest& r) -> QWidget* {
        return new letters::TStoredDocsForm(r.owner, r.houseGUID);
    });
    registry.add<TStandardLettersRequest>([](const TStandardLettersRequest& r) -> QWidget* {
        return new letters::TWPEditorForm(r.owner, r.kind);
    });
    // The form lives on the stack because the report is finished within the call. The requests
    // that return a QWidget create their form with new and hand it back instead.
    registry.add<TAddressLabelsRequest>([](const TAddressLabelsRequest& r) {
        letters::TLabelForm labels(r.owner, r.guids);
        return labels.GenerateReport(r.kind);
    });
    registry.add<TLetterLabelRequest>([](const TLetterLabelRequest& r) -> QWidget* {
        // The definitions belong to the installation: they live in its data folder.
        auto* form = new letters::TWPLabelForm(r.owner, QDir(HWDataModule->DataFolder).filePath(QStringLiteral("labeldef.xml")));
        // This document ends with the call, so LoadAddress has to take what it needs before it
        // returns.
        QTextDocument letter;
        SetDocumentHtml(letter, r.letterHtml);
        form->LoadAddress(letter, r.selectionHtml);
        return form;
    });

    registry.add<TNewLetterRequest>(
        [](const TNewLetterRequest& r) -> QWidget* { return new letters::TNewLetterForm(r.owner, r); });
    // A property letter uses the same window as a new letter, once its request has been converted.
    registry.add<TPropertyLetterRequest>([](const TPropertyLetterRequest& r) -> QWidget* {
        return new letters::TNewLetterForm(r.owner, letters::AsNewLetterRequest(r));
    });

    registry.add<TMailRequest>([](const TMailRequest& r) -> QWidget* {
        // The client GUID is passed twice: as the client concerned, and in the place where the
        // unattended sender below gives PassOnGUID.
        auto* form = new letters::TMailEditorForm(r.owner, QString(), r.mailTo, r.houseGUID, r.prospGUID, r.clientGUID,
                                                  r.clientGUID, r.subject, r.letterMode, false, false);
        // The text is used when there is no HTML; with HTML present it is ignored.
        if (r.letterHtml.isEmpty()) {
            form->AssignText(r.text);
        } else {
            const LetterDocument letter = LetterDocument::fromHtml(r.letterHtml);
            form->AssignLetter(&letter);
        }
        for (const QString& file : r.attachments)
            form->AttList.append(file);
        // The files were appended straight to the list, so the view must be rebuilt after the loop
        // to match it.
        form->ResetAttachmentListView();
        return form;
    });
    registry.add<TLetterHistoryRequest>([](const TLetterHistoryRequest& r) -> QWidget* {
        auto* form = new letters::TCustLetterForm(r.owner, r.clientGUID, r.customerGUID, r.caption, r.archived,
                                                  r.houseGUID, QString());
        if (!r.focusGUID.isEmpty())
            form->FocusLetter(r.focusGUID);
        return form;
    });
    registry.add<TSendTextRequest>([](const TSendTextRequest& r) {
        letters::TTMForm form(r.owner, r.number);
        form.Memo->setPlainText(r.message);
        if (!r.unattended)
            return RunModal(form) == QDialog::Accepted;
        // Unattended, no dialog is run: the send handler is called directly. The failure message
        // goes in first so that the form has it during the send.
        form.FailureText = r.failedMessage;
        form.BtnSendClick();
        // A dialog's result starts as Rejected, so a send that does not accept the form returns
        // false.
        return form.result() == QDialog::Accepted;
    });
    registry.add<TFileLetterRequest>([](const TFileLetterRequest& r) {
        // Built even for empty HTML, so that the pointer kept in item stays valid until the store
        // returns.
        const LetterDocument letter = LetterDocument::fromHtml(r.letterHtml);
        // Neither a house nor an applicant is set on this item, so the store writes its rows but
        // no event and no review move.
        letters::TCustomerLetter item;
        item.ClientGUID = r.clientGUID;
        item.CustGUID = r.custGUID;
        item.Attachments = r.attachments;
        // A null Letter makes the store keep the plain text instead.
        item.Letter = r.letterHtml.isEmpty() ? nullptr : &letter;
        item.PlainText = r.plainText;
        item.Method = r.method;
        item.Desc = r.desc;
        item.LetterMode = r.letterMode;
        item.EmailAddress = r.address;
        return letters::StoreCustomerLetter(item);
    });
    letters::InstallStandardToolbarEditor();
    // The form has no owner and is not run as a dialog; it is filled as for TMailRequest and sent
    // from code.
    SetUnattendedEmailSender([](const TUnattendedEmail& email) {
        letters::TMailEditorForm form(nullptr, QString(), email.Recipient, email.HouseGUID, email.ApplicantGUID,
                                      email.ClientGUID, email.PassOnGUID, email.Subject, email.LetterMode, email.Flag,
                                      false);
        if (email.LetterHtml.isEmpty()) {
            form.AssignText(QString());
        } else {
            const LetterDocument letter = LetterDocument::fromHtml(email.LetterHtml);
            form.AssignLetter(&letter);
        }
        for (const QString& file : email.Attachments)
            form.AttList.append(file);
        form.ResetAttachmentListView();
        // Sends what the form holds, so body and attachments must be in place before this call.
        form.aSendExecute();
        // A caller that lends FailedMessage gets the reason there and no message box here.
        // Otherwise a box appears if the form gives a reason; without one the failure shows in the
        // return value alone.
        if (!form.HasBeenSent && email.FailedMessage)
            *email.FailedMessage = form.FailedMessage;
        else if (!form.HasBeenSent && !form.FailedMessage.isEmpty())
            ShowMessageDlg(nullptr, QStringLiteral("Failed to send email") + QLatin1Char('(') + form.FailedMessage + QLatin1Char(')'),
                           mtError, {mbOK});
        return form.HasBeenSent;
    });
    registry.add<letters::TMergeLetterRequest>([](const letters::TMergeLetterRequest& r) {
        // The lambda's return type is deduced, so this 0 must have the same type as the result of
        // MergeLetter.
        if (!r.letter || !HWDataModule)
            return 0;
        // Declared before the resolver, which is given its database, so that the session is
        // destroyed after it.
        TDBWithSession session;
        letters::TMergeResolver resolver(
            session.db(), letters::TMergeUser{HWDataModule->Session.LoginGUID, HWDataModule->Session.LoginUserName},
            HWDataModule->Branch.ThisVATRate);
        return MergeLetter(*r.letter, resolver.handler(r.context));
    });

    registry.add<TWordTemplateRequest>([](const TWordTemplateRequest& r) -> QWidget* {
        // NewTemplateName stands in when both template and house are empty. With a house but no
        // template name, the empty name is passed on.
        const QString name = r.templateName.isEmpty() && r.houseGUID.isEmpty() ? QString::fromLatin1(letters::NewTemplateName)
                                                                                : r.templateName;
        auto* form = new letters::THLMWordForm(r.owner, r.houseGUID, name);
        if (!r.caption.isEmpty())
            form->setWindowTitle(r.caption);
        return form;
    });

    registry.add<TNewWordRequest>(
        [](const TNewWordRequest& r) -> QWidget* { return letters::MakeNewWordForm(r, HWDataModule->dbHollowmere()); });
    SetParticularsTemplateHandler(
        [](QWidget* owner, const QString& house, const QString& templateGUID, const QString&) -> std::optional<bool> {
            return letters::GenerateWithBuiltInEditor(owner, house, templateGUID, HWDataModule->dbHollowmere());
        });
    SetStoredDocConverter([](const QByteArray& document, const QString& house, const QString& name) {
        return letters::ConvertWithBuiltInEditor(document, house, name, HWDataModule->dbHollowmere());
    });

    // Starts from a copy of the hooks already installed, so those not set here keep their value.
    TTelClickLetters hooks = TelClickLetters();
    hooks.ComposeEmail = [](QWidget* owner, const TTelClickAction& mail) {
        letters::TMailEditorForm form(owner, QString(), mail.Text, mail.HouseGUID, mail.ProspGUID, mail.ClientGUID,
                                      mail.PassGUID, QString(), 0, false, false);
        form.AssignLetter(nullptr);
        RunModal(form);
    };
    hooks.SendTextMessage = [](QWidget* owner, const QString& number, QString* text) {
        letters::TTMForm form(owner, number);
        if (RunModal(form) != QDialog::Accepted)
            return false;
        // Hands back the text as it stands after the user's changes. When the window is cancelled,
        // the caller's string is left as it was.
        if (text)
            *text = form.Memo->toPlainText();
        return true;
    };
    // Letter stays null, so the store keeps the message text and moves the review whatever the
    // mode bits say. With neither house nor applicant the text is stored without an event.
    hooks.StoreTextMessage = [](const TTextMessageLetter& sms) {
        letters::TCustomerLetter item;
        item.ClientGUID = sms.ClientGUID;
        item.CustGUID = sms.HouseGUID.isEmpty() ? sms.ProspGUID : sms.HouseGUID;
        item.PlainText = sms.Text;
        item.Method = int(letters::SendMethod::Text);
        item.Desc = sms.Description;
        item.EmailAddress = sms.Number;
        item.HouseGUID = sms.HouseGUID;
        item.ProspGUID = sms.ProspGUID;
        letters::StoreCustomerLetter(item);
    };
    // hooks is a local copy, so the changes take effect with this call.
    SetTelClickLetters(hooks);
}

} // namespace hlm
