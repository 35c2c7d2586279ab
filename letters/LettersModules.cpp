#include "LettersModules.h"

#include "DialogRunner.h"
#include "LetterCodes.h"
#include "LetterStore.h"
#include "ModuleRegistry.h"
#include "TMFrm.h"
#include "TelClick.h"

#include <QPlainTextEdit>

namespace hlm {

void RegisterLettersModules()
{
    ModuleRegistry::instance().registerModule(modules::TextMessage, [](const ModuleRequest& r) -> QWidget* {
        return new letters::TTMForm(r.owner, QString());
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
