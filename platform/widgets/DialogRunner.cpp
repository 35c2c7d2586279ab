/*
 * Sends modal dialogs through one replaceable runner, so that a script can answer them in place of
 * a user. RunModal uses the installed runner, or plain exec when there is none. A scripted runner
 * installs itself when constructed and puts the previous one back when destroyed, so nested ones
 * must end in reverse order. Help requests pass through a global handler in a similar way and do
 * nothing until one is set.
 */
#include "platform/widgets/DialogRunner.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QTextDocumentFragment>

namespace hlm {

namespace {

class ExecRunner : public DialogRunner {
public:
    int run(QDialog& dlg) override { return dlg.exec(); }
};

ExecRunner& execRunner()
{
    static ExecRunner runner;
    return runner;
}

// Not owned; null selects the exec runner.
DialogRunner* g_runner = nullptr;
HelpHandler g_helpHandler;

QString labelText(const QLabel& label)
{
    const bool rich = label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    return rich ? QTextDocumentFragment::fromHtml(label.text()).toPlainText() : label.text();
}

QString visibleText(const QDialog& dlg)
{
    QStringList lines;
    for (const QLabel* label : dlg.findChildren<QLabel*>()) {
        // Asks whether the label shows within the dialog, which leaves out labels on hidden pages.
        if (label->isVisibleTo(&dlg) && !label->text().isEmpty())
            lines << labelText(*label);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

DialogRunner& DialogRunner::current()
{
    return g_runner ? *g_runner : execRunner();
}

DialogRunner* DialogRunner::install(DialogRunner* runner)
{
    DialogRunner* previous = g_runner;
    g_runner = runner;
    return previous;
}

int RunModal(QDialog& dlg)
{
    return DialogRunner::current().run(dlg);
}

ScriptedDialogRunner::ScriptedDialogRunner()
    : m_previous(DialogRunner::install(this))
{
}

ScriptedDialogRunner::~ScriptedDialogRunner()
{
    DialogRunner::install(m_previous);
}

void ScriptedDialogRunner::expect(Step step)
{
    m_steps.append(std::move(step));
}

void ScriptedDialogRunner::answer(int result)
{
    expect([result](QDialog& dlg) { dlg.done(result); });
}

void ScriptedDialogRunner::click(const QString& caption)
{
    expect([caption](QDialog& dlg) {
        for (QAbstractButton* button : dlg.findChildren<QAbstractButton*>()) {
            // The caption must equal the button's text exactly, including any ampersand that marks
            // a shortcut.
            if (button->text() == caption && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
        // The dialog stays open here, so run() then closes it and counts a fault.
        qWarning("ScriptedDialogRunner: no button \"%s\" to click", qPrintable(caption));
    });
}

int ScriptedDialogRunner::run(QDialog& dlg)
{
    dlg.setResult(0);
    dlg.show();
    // Lay it out as the user would see it before the step looks at it.
    QCoreApplication::sendPostedEvents();
    // Recorded before the step runs, since the step may change the texts or close the dialog.
    Seen seen{QString::fromLatin1(dlg.metaObject()->className()), dlg.windowTitle(), visibleText(dlg), 0};

    if (m_steps.isEmpty())
        qWarning("ScriptedDialogRunner: unexpected dialog \"%s\"", qPrintable(seen.title));
    else
        m_steps.takeFirst()(dlg);
    // Also reached when no step was queued: the dialog is still open, so it is counted as a fault
    // and closed with 0.
    if (dlg.isVisible()) {
        qWarning("ScriptedDialogRunner: dialog \"%s\" not answered", qPrintable(seen.title));
        ++m_faults;
        dlg.done(0);
    }
    seen.result = dlg.result();
    m_seen.append(seen);
    return seen.result;
}

void SetHelpHandler(HelpHandler handler)
{
    g_helpHandler = std::move(handler);
}

void ShowHelpContext(int helpContext)
{
    // Zero is what ShowHelpContents passes for the contents page, so it is not accepted as a
    // context.
    if (g_helpHandler && helpContext > 0)
        g_helpHandler(helpContext);
}

void ShowHelpContents()
{
    if (g_helpHandler)
        g_helpHandler(0);
}

} // namespace hlm
