#include "platform/widgets/HWMisc.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HLMMessageFrm.h"
#include "platform/widgets/WarningDlgOkFrm.h"
#include "platform/widgets/WindowRules.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QScreen>

namespace hlm {

// ---------------------------------------------------------------------------
// Message dialog, input query and window placement
// ---------------------------------------------------------------------------

namespace {

// Shows the dialog modally, then hides it and lets the screen repaint at once,
// before the caller goes on with what may be a long piece of work.
int runAndHide(QDialog& dlg)
{
    const int result = RunModal(dlg);
    dlg.hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return result;
}

QRect screenRect(const QWidget& w)
{
    return w.isWindow() ? w.frameGeometry() : QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

void moveToScreenPoint(QWidget& w, const QPoint& topLeft)
{
    if (w.isWindow() || !w.parentWidget())
        w.move(topLeft);
    else
        w.move(w.parentWidget()->mapFromGlobal(topLeft));
}

// The program's main window, or the screen when there is none.
QRect mainWindowRect(const QWidget& form)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w->frameGeometry();
    }
    const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Centred over the control, else over the main window (or the screen).
void placeCentred(QWidget* form, QWidget* control)
{
    const QRect f = screenRect(*form);
    // A control that is not on the screen has no place to centre on.
    if (!control || !control->isVisible()) {
        const QRect m = mainWindowRect(*form);
        if (m.isValid())
            moveToScreenPoint(*form, QPoint(m.left() + (m.width() - f.width()) / 2,
                                            m.top() + (m.height() - f.height()) / 2));
        return;
    }
    const QRect c = screenRect(*control);
    // Integer division rounds towards zero; a form larger than the control
    // lines its edge up with the control's instead.
    const int dx = (c.width() - f.width()) / 2;
    const int dy = (c.height() - f.height()) / 2;
    moveToScreenPoint(*form, QPoint(dx >= 0 ? c.left() + dx : c.left(), dy > 0 ? c.top() + dy : c.top()));
}

} // namespace

int ShowMessageDlg(QWidget* owner, const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx,
                   const QStringList& yesNoStrings, bool hideGlyphs)
{
    THLMMessageForm dlg(owner, msg, dlgType, buttons, helpCtx, yesNoStrings, hideGlyphs);
    return runAndHide(dlg);
}

bool InputQueryDlg(QWidget* owner, const QString& caption, const QString& prompt, QString& value)
{
    THLMMessageForm dlg(owner, prompt, mtConfirmation, {mbOK, mbCancel});
    dlg.showEditor(caption, value);
    if (runAndHide(dlg) != mrOk)
        return false;
    value = dlg.editor()->toPlainText();
    return true;
}

bool InputQueryWithDefault(QWidget* owner, const QString& caption, const QString& prompt,
                           const QString& defaultValue, QString& value)
{
    value = defaultValue;
    return InputQueryDlg(owner, caption, prompt, value);
}

bool ShowWarningDlgOk(QWidget* owner, const QString& msg)
{
    TWarningDlgOkForm dlg(owner, msg);
    return runAndHide(dlg) == mrYes;
}

bool CloseOwnedWindows(QWidget* owner)
{
    if (!owner)
        return true;
    QList<QPointer<QWidget>> owned;
    for (QWidget* w : owner->findChildren<QWidget*>()) {
        if (w->isWindow() && w->isVisible())
            owned << w;
    }
    for (const QPointer<QWidget>& w : owned) {
        // One closed before may have taken this one with it.
        if (w && w->isVisible() && !w->close())
            return false;
    }
    return true;
}

void CentreFormOnControl(QWidget* form, QWidget* control)
{
    if (!form)
        return;
    // Placed by the size it will show at, not the size it has before its
    // layout first ran.
    if (form->isWindow() && !form->isVisible() && form->layout())
        form->adjustSize();
    placeCentred(form, control);
    // All of it on the screen.
    if (form->isWindow()) {
        const QScreen* screen = QGuiApplication::screenAt(form->frameGeometry().center());
        if (!screen)
            screen = form->screen();
        if (screen) {
            const QRect kept = KeepInside(form->frameGeometry(), screen->availableGeometry());
            if (kept.topLeft() != form->frameGeometry().topLeft())
                form->move(form->pos() + (kept.topLeft() - form->frameGeometry().topLeft()));
        }
    }
}

void EnableAction(QAction* action, bool enabled, const QString& reason)
{
    if (!action)
        return;
    // The action's own tip, kept the first time it is replaced.
    QVariant own = action->property("hlmOwnTip");
    if (!own.isValid()) {
        own = action->toolTip();
        action->setProperty("hlmOwnTip", own);
    }
    action->setEnabled(enabled);
    const QString tip = own.toString();
    action->setToolTip(enabled || reason.isEmpty() ? tip : tip + QStringLiteral(": ") + reason);
}

int AskSaveChanges(QWidget* owner, const QString& msg, TMsgDlgType dlgType)
{
    const int answer = ShowMessageDlg(owner, msg, dlgType, {mbYes, mbNo, mbCancel}, 0,
                                      {QStringLiteral("Save"), QStringLiteral("Don't Save")});
    return answer == mrYes || answer == mrNo ? answer : mrCancel;
}

bool MayCloseUnsaved(QWidget* owner, const QString& msg, TMsgDlgType dlgType, const std::function<void()>& save)
{
    const int answer = AskSaveChanges(owner, msg, dlgType);
    if (answer == mrYes)
        save();
    return answer == mrNo;
}

QToolButton* NewTextButton(QAction* action, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace hlm
