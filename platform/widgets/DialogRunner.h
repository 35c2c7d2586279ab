#pragma once

#include <QList>
#include <QString>
#include <functional>

class QDialog;

namespace hlm {

// Every modal dialog of the program is shown through the installed runner, so
// that tests can answer dialogs without a person at the keyboard. The real
// runner is QDialog::exec().
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // Shows the dialog modally and returns its result.
    virtual int run(QDialog& dlg) = 0;

    // The runner in use. With nothing installed, the real one.
    static DialogRunner& current();
    // Installs a runner (nullptr: the real one again) and returns the one it replaces.
    static DialogRunner* install(DialogRunner* runner);
};

// Runs the dialog through the current runner.
int RunModal(QDialog& dlg);

// Test double: answers dialogs from a script, one step per dialog in order.
// It installs itself while it lives. Each dialog is shown (so its show-time
// layout runs), handed to the next step, and its result is returned. A step
// answers by clicking a button or calling done(); a dialog with no step left,
// or one a step leaves open, is closed with result 0 and counted as a fault.
class ScriptedDialogRunner : public DialogRunner {
public:
    using Step = std::function<void(QDialog&)>;

    // What the runner saw of each dialog, kept after the dialog is gone.
    struct Seen {
        QString className;
        QString title;
        QString text; // the visible labels' texts (as plain text), one a line
        int result = 0;
    };

    ScriptedDialogRunner();
    ~ScriptedDialogRunner() override;
    ScriptedDialogRunner(const ScriptedDialogRunner&) = delete;
    ScriptedDialogRunner& operator=(const ScriptedDialogRunner&) = delete;

    void expect(Step step);
    // Closes the next dialog with this result.
    void answer(int result);
    // Clicks the next dialog's visible, enabled button with this caption.
    void click(const QString& caption);

    int run(QDialog& dlg) override;

    const QList<Seen>& seen() const { return m_seen; }
    qsizetype pending() const { return m_steps.size(); }
    // Dialogs left unanswered: no step was left for them, or their step
    // did not close them (a button to click was missing, say).
    int faults() const { return m_faults; }

private:
    QList<Step> m_steps;
    QList<Seen> m_seen;
    int m_faults = 0;
    DialogRunner* m_previous = nullptr;
};

// Help requests by help context number. Windows ask; the main program installs
// the handler that shows the help file. Until then a request does nothing.
// The handler is given 0 for the help's contents.
using HelpHandler = std::function<void(int helpContext)>;
void SetHelpHandler(HelpHandler handler);
void ShowHelpContext(int helpContext);
void ShowHelpContents();

} // namespace hlm
