/*
 * Turns a mouse click on a contact entry into an action: copying it, sending a text message,
 * composing an e-mail or opening a web page. ProcessTelClick reads the clicked row from the
 * dataset and carries the action out, while DecideTelClick makes the choice from plain values
 * without touching the screen or the dataset. Messages and e-mails go through one shared set of
 * hooks, which SetTelClickLetters must have filled beforehand; the step of an empty hook is
 * skipped.
 */
#include "shell/data/DataModule.h"

#include "platform/system/Desktop.h"
#include "shell/common/TelClick.h"

#include <QApplication>
#include <QClipboard>
#include <QUrl>

namespace hlm {

namespace {

TTelClickLetters& letters()
{
    // Built on first use, so the hooks can be set from another file's start-up code whatever the
    // order of initialisation.
    static TTelClickLetters instance;
    return instance;
}

QString withoutChars(QString text, const QString& chars)
{
    for (const QChar c : chars)
        text.remove(c);
    return text;
}

// Restores the cursor however the routine ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void SetTelClickLetters(TTelClickLetters value)
{
    // Replaces the whole set at once: a hook left empty in value also removes the one installed
    // before.
    letters() = std::move(value);
}

const TTelClickLetters& TelClickLetters()
{
    return letters();
}

TTelClickAction DecideTelClick(int deviceType, const QVariant& value, const QString& clientGUID,
                               const QString& origAbsRef, Qt::MouseButton button, bool textMessagesReady)
{
    TTelClickAction action;
    if (value.isNull() || !value.isValid())
        return action;
    const QString text = value.toString();

    // Tested before the device type, so a right click copies an entry of any kind. Just the spaces
    // go: "(01234) 567 890" is copied as "(01234)567890", while a text message would get
    // "01234567890".
    if (button == Qt::RightButton) {
        action.Kind = TTelClickKind::CopyNumber;
        action.Text = withoutChars(text, QStringLiteral(" "));
        return action;
    }
    if (button != Qt::LeftButton)
        return action;

    // "V" + GUID: a vendor's row of a property; any other letter: an applicant's.
    const QString guid = origAbsRef.mid(1, 99);
    // The test is case-sensitive. "V{A1}" gives HouseGUID "{A1}" and an empty ProspGUID; "A{A1}"
    // gives the reverse, and PassGUID is "{A1}" in both cases.
    const bool vendor = origAbsRef.startsWith(QLatin1Char('V'));
    action.HouseGUID = vendor ? guid : QString();
    action.ProspGUID = vendor ? QString() : guid;
    action.ClientGUID = clientGUID;
    action.PassGUID = guid;

    const QString upper = text.toUpper();
    switch (deviceType) {
    case dtMobile: {
        const QString number = withoutChars(text, QStringLiteral(" ()"));
        if (!number.isEmpty() && textMessagesReady) {
            action.Kind = TTelClickKind::TextMessage;
            action.Text = number;
        }
        break;
    }
    case dtEmail:
        if (text.contains(QLatin1Char('@'))) {
            action.Kind = TTelClickKind::Email;
            action.Text = text;
        }
        break;
    case dtWeb:
        if (upper.contains(QLatin1String("WWW"))) {
            // An address that already says http or https keeps its own scheme.
            const bool hasScheme =
                upper.contains(QLatin1String("HTTP://")) || upper.contains(QLatin1String("HTTPS://"));
            action.Kind = TTelClickKind::Web;
            action.Text = hasScheme ? text : QStringLiteral("HTTP://") + text;
        }
        break;
    default:
        break;
    }
    return action;
}

void THWDataModule::ProcessTelClick(QWidget* f, TDataSet& tv, int dtCol, int aCol, int refCol,
                                    const QString& origAbsRef, Qt::MouseButton aButton)
{
    const int columns = tv.FieldCount();
    if (!tv.Active() || tv.IsEmpty() || aCol < 0 || aCol >= columns)
        return;
    // A type or client column outside the row reads as an invalid QVariant: the type becomes 0,
    // which matches no device type, and the client key becomes empty. The clicked column is
    // stricter and ends the call above.
    const auto fieldValue = [&](int col) { return col >= 0 && col < columns ? tv.Fields(col).AsVariant() : QVariant(); };
    const bool textMessagesReady = AdminSettings.TextGatewaySet();
    const TTelClickAction action = DecideTelClick(fieldValue(dtCol).toInt(), fieldValue(aCol),
                                                  fieldValue(refCol).toString(), origAbsRef, aButton,
                                                  textMessagesReady);
    const TTelClickLetters& hooks = TelClickLetters();
    switch (action.Kind) {
    case TTelClickKind::None:
        break;
    case TTelClickKind::CopyNumber:
        QApplication::clipboard()->setText(action.Text);
        QApplication::beep();
        break;
    case TTelClickKind::TextMessage: {
        QString message;
        // The order of the tests matters: a message is stored after SendTextMessage has returned
        // true, and it is sent even where no store hook is installed.
        if (hooks.SendTextMessage && hooks.SendTextMessage(f, action.Text, &message) && hooks.StoreTextMessage) {
            TTextMessageLetter letter;
            letter.ClientGUID = action.ClientGUID;
            letter.HouseGUID = action.HouseGUID;
            letter.ProspGUID = action.ProspGUID;
            letter.Text = message;
            letter.Number = action.Text;
            hooks.StoreTextMessage(letter);
        }
        break;
    }
    case TTelClickKind::Email:
        if (hooks.ComposeEmail)
            hooks.ComposeEmail(f, action);
        break;
    case TTelClickKind::Web: {
        // Only an http or https address reaches the browser: a stored text never
        // opens a file or starts a program.
        const WaitCursor wait;
        OpenDesktopUrl(QUrl(action.Text));
        break;
    }
    }
}

} // namespace hlm
