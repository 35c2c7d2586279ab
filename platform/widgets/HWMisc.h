#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QAction;
class QToolButton;
class QWidget;

namespace hlm {

// ---------------------------------------------------------------------------
// Message dialog, input query and window placement
// ---------------------------------------------------------------------------

// Kinds of message.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Buttons of a message; the dialog shows Yes, No, OK and Cancel and ignores the rest.
enum TMsgDlgBtn {
    mbYes = 0, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};

// A set of buttons, written {mbYes, mbNo}.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            m_bits |= 1u << b;
    }
    constexpr bool contains(TMsgDlgBtn b) const { return (m_bits & (1u << b)) != 0; }
    constexpr unsigned bits() const { return m_bits; }

private:
    unsigned m_bits = 0;
};

// Results of a dialog: the button pressed.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

// Shows the program's message dialog modally and returns the button pressed
// (mrOk, mrCancel, mrYes, mrNo; mrCancel when closed another way).
// yesNoStrings rename Yes, No and OK by position; a help context above 0
// enables the dialog's Help button.
int ShowMessageDlg(QWidget* owner, const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                   int helpCtx = 0, const QStringList& yesNoStrings = {}, bool hideGlyphs = false);

// Asks whether to save changes before closing, with the buttons "Save",
// "Don't Save" and "Cancel": mrYes, mrNo or mrCancel.
int AskSaveChanges(QWidget* owner, const QString& msg, TMsgDlgType dlgType);
// The close question of a window with changes (AskSaveChanges): "Save" runs
// save, which closes the window as saving does; "Don't Save" lets it close
// without; Cancel keeps it open. True only when it may close without saving.
bool MayCloseUnsaved(QWidget* owner, const QString& msg, TMsgDlgType dlgType, const std::function<void()>& save);

// Asks for a text (several lines allowed). On OK stores it in value and
// returns true; otherwise value is untouched and the result is false.
bool InputQueryDlg(QWidget* owner, const QString& caption, const QString& prompt, QString& value);

// Sets value to defaultValue, then asks as InputQueryDlg.
bool InputQueryWithDefault(QWidget* owner, const QString& caption, const QString& prompt,
                           const QString& defaultValue, QString& value);

// The red-on-yellow Yes/No warning before a risky step; true when Yes was pressed.
bool ShowWarningDlgOk(QWidget* owner, const QString& msg);

// Places the form over the control: centred when it fits, otherwise its left
// and/or top edge on the control's. Without a control, centres it on the main
// window (or the screen).
void CentreFormOnControl(QWidget* form, QWidget* control);

// Enables or disables a command; a disabled one's tip says what it waits for
// (reason), an enabled one's is its own tip again.
void EnableAction(QAction* action, bool enabled, const QString& reason);
// Closes every window the owner opened (its visible child windows), each in
// turn with its own close question. False as soon as one stays open (its
// user cancelled): the owner then stays open too.
bool CloseOwnedWindows(QWidget* owner);

// A button over an action that shows the action's text only, as the lists'
// small bars use them.
QToolButton* NewTextButton(QAction* action, QWidget* parent);

} // namespace hlm
