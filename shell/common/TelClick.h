#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

namespace hlm {

// What a click on a contact entry does (THWDataModule::ProcessTelClick).
enum class TTelClickKind { None, CopyNumber, TextMessage, Email, Web };

struct TTelClickAction {
    TTelClickKind Kind = TTelClickKind::None;
    QString Text;       // the number, the address or the web address to act on
    QString HouseGUID;  // the row belongs to a property ("V" rows) ...
    QString ProspGUID;  // ... or to an applicant
    QString ClientGUID; // the client of the row
    QString PassGUID;   // the record GUID of origAbsRef, passed on to the composer
};

// The rule of a click: device type, the clicked value (null: nothing), the row's
// client, origAbsRef ("V" + property GUID, other letter + applicant GUID, or empty),
// the button, and whether the text-message account is complete.
TTelClickAction DecideTelClick(int deviceType, const QVariant& value, const QString& clientGUID,
                               const QString& origAbsRef, Qt::MouseButton button, bool textMessagesReady);

// A sent text message, as the letter history stores it.
struct TTextMessageLetter {
    QString ClientGUID;
    QString HouseGUID;   // vendor rows
    QString ProspGUID;   // applicant rows
    QString Text;
    QString Number;
    int Kind = 3;
    QString Description = QStringLiteral("SMS Text Message");
};

// The windows and the store of the letters subsystem that a contact click uses.
// The letters subsystem installs them at start-up; a missing one makes its kind of
// click do nothing.
struct TTelClickLetters {
    // The text-message window for the number, modal and owned by owner. True when
    // a message was sent; its text in *text.
    std::function<bool(QWidget* owner, const QString& number, QString* text)> SendTextMessage;
    // StoreCustomerLetter for a sent text message.
    std::function<void(const TTextMessageLetter& letter)> StoreTextMessage;
    // The e-mail composer, modal and owned by owner: no sender, the recipient, the
    // property, applicant and client GUIDs, the GUID to pass on, no subject, mode 0,
    // no flags and an empty body (the action's fields).
    std::function<void(QWidget* owner, const TTelClickAction& mail)> ComposeEmail;
};

void SetTelClickLetters(TTelClickLetters letters);
const TTelClickLetters& TelClickLetters();

} // namespace hlm
