#include "letters/api/LettersModules.h"

#include "letters/api/LetterWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "letters/LetterCodes.h"
#include "letters/LetterStore.h"
#include "shell/common/ModuleRegistry.h"
#include "letters/TMFrm.h"
#include "shell/common/TelClick.h"

#include <QPlainTextEdit>

namespace hlm {

void RegisterLettersModules()
{
    ModuleRegistry::instance().add<TTextMessageRequest>(
        [](const TTextMessageRequest& r) -> QWidget* { return new letters::TTMForm(r.owner, QString()); });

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
