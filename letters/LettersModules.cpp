#include "letters/api/LettersModules.h"

#include "letters/api/LetterWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "letters/LabelFrm.h"
#include "letters/LetterCodes.h"
#include "letters/LetterStore.h"
#include "shell/common/ModuleRegistry.h"
#include "letters/StoredDocsFrm.h"
#include "letters/TMFrm.h"
#include "letters/WPEditorFrm.h"
#include "letters/WPLabelFrm.h"
#include "platform/text/LetterDocument.h"
#include "shell/data/DataModule.h"
#include "shell/common/TelClick.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace hlm {

void RegisterLettersModules()
{
    ModuleRegistry::instance().add<TTextMessageRequest>(
        [](const TTextMessageRequest& r) -> QWidget* { return new letters::TTMForm(r.owner, QString()); });

    ModuleRegistry& registry = ModuleRegistry::instance();
    registry.add<TStoredDocumentsRequest>([](const TStoredDocumentsRequest& r) -> QWidget* {
        return new letters::TStoredDocsForm(r.owner, r.houseGUID);
    });
    registry.add<TStandardLettersRequest>([](const TStandardLettersRequest& r) -> QWidget* {
        return new letters::TWPEditorForm(r.owner, r.kind);
    });
    registry.add<TAddressLabelsRequest>([](const TAddressLabelsRequest& r) {
        letters::TLabelForm labels(r.owner, r.guids);
        return labels.GenerateReport(r.kind);
    });
    registry.add<TLetterLabelRequest>([](const TLetterLabelRequest& r) -> QWidget* {
        // The definitions belong to the installation: they live in its data folder.
        auto* form = new letters::TWPLabelForm(r.owner, QDir(HWDataModule->DataFolder).filePath(QStringLiteral("labeldef.xml")));
        QTextDocument letter;
        SetDocumentHtml(letter, r.letterHtml);
        form->LoadAddress(letter, r.selectionHtml);
        return form;
    });

    TTelClickLetters hooks = TelClickLetters();
    hooks.SendTextMessage = [](QWidget* owner, const QString& number, QString* text) {
        letters::TTMForm form(owner, number);
        if (RunModal(form) != QDialog::Accepted)
            return false;
        if (text)
            *text = form.Memo->toPlainText();
        return true;
    };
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
    SetTelClickLetters(hooks);
}

} // namespace hlm
