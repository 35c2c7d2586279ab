/*
 * Runs a rich-text editing window over a text of its own, StandardLetter, and copies the result
 * back on request. Settings come in through TStandardToolbarSetup, and OrigWP, when given, is the
 * editor that Save writes to. aSaveExecute replaces OrigWP's text, posts its record and only then
 * marks the text unmodified, which updateActions turns into a disabled Save. The thesaurus
 * functions work on whichever editor they are given. InstallStandardToolbarEditor offers the
 * window to the rest of the program through a factory.
 */
#include "letters/StandardToolbarFrm.h"

#include "letters/FormatBar.h"

#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "platform/report/LetterLayout.h"
#include "platform/text/LetterDocument.h"
#include "platform/text/SpellChecker.h"
#include "platform/text/SpellHighlighter.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/RibbonIcons.h"
#include "shell/common/HWRichEdit.h"
#include "shell/common/PropertyTextEdit.h"
#include "shell/data/DataModule.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {
constexpr int HelpContextEditor = 2310;
}

// Without a data module the defaults stand: no metric conversion, no capitals, no spelling and no
// phrases. Spell points at the data module's checker and is only borrowed.
TStandardToolbarSetup TStandardToolbarSetup::FromProgram()
{
    TStandardToolbarSetup s;
    if (HWDataModule) {
        s.UseMetricConv = HWDataModule->AdminSettings.UseMetricConv;
        s.CapitaliseFields = HWDataModule->AdminSettings.CapitaliseFields;
        if (HWDataModule->AdminSettings.DoSpellChecking)
            s.Spell = &HWDataModule->AddictSpell();
        try {
            TDBWithSession session;
            s.PhraseNames = sql::firstColumn(session.db(), QStringLiteral("SELECT PhraseName FROM Phrases ORDER BY PhraseName"));
        } catch (const std::exception&) {
            // If the phrases cannot be read the editor still opens, just without their names.
            s.PhraseNames.clear();
        }
    }
    return s;
}

// wp may be null, for an editor with no field behind it. Its text is not copied in here; the
// constructor only builds and wires the window.
TStandardToolbarForm::TStandardToolbarForm(QWidget* owner, bool rOnly, QTextEdit* wp, TStandardToolbarSetup setup)
    : QDialog(owner), IsReadOnly(rOnly), OrigWP(wp), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("TStandardToolbarForm"));
    setWindowTitle(QStringLiteral("Editor"));
    setSizeGripEnabled(true);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);

    StandardLetter = new TPropertyTextEdit(this);
    StandardLetter->setObjectName(QStringLiteral("StandardLetter"));
    StandardLetter->setReadOnly(IsReadOnly);
    StandardLetter->UseMetricConv = m_setup.UseMetricConv;
    StandardLetter->setCapitalise(m_setup.CapitaliseFields);
    StandardLetter->PhraseNames = m_setup.PhraseNames;
    StandardLetter->OnInsertEntry = [this](const QString& name) {
        if (!StandardLetter->isReadOnly())
            InsertSymbolOrPhrase(name, StandardLetter);
    };

    ButtonsBar = new TFormatBar(StandardLetter, this);
    ButtonsBar->setWindowTitle(QStringLiteral("Buttons Bar"));
    cbFontCombo = ButtonsBar->cbFontCombo;
    cbFontSize = ButtonsBar->cbFontSize;
    btnShowSymbols = ButtonsBar->btnShowSymbols;
    btnThesaurus = ButtonsBar->btnThesaurus;
    layout->addWidget(ButtonsBar);
    layout->addWidget(StandardLetter, 1);

    auto* bottom = new QHBoxLayout;
    auto* phrase = new QPushButton(QStringLiteral("Insert Phrase"), this);
    aInsertPhrase = new QAction(QStringLiteral("Insert Phrase"), this);
    connect(phrase, &QPushButton::clicked, aInsertPhrase, &QAction::trigger);
    connect(aInsertPhrase, &QAction::changed, phrase, [this, phrase] { phrase->setEnabled(aInsertPhrase->isEnabled()); });
    connect(aInsertPhrase, &QAction::triggered, this, [this] {
        QMenu* menu = StandardLetter->createPopupMenu(StandardLetter->viewport()->rect().center());
        // popup returns at once, so the menu cannot be deleted here and frees itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(StandardLetter->mapToGlobal(StandardLetter->rect().center()));
    });
    auto* print = new QPushButton(QStringLiteral("Print"), this);
    btnPrint = new QAction(QStringLiteral("Print"), this);
    connect(print, &QPushButton::clicked, btnPrint, &QAction::trigger);
    connect(btnPrint, &QAction::triggered, this, [this] {
        // Printing works from a copy made out of the current text, so unsaved changes are printed
        // too. A failure that comes with no error text stays silent.
        LetterDocument letter = LetterDocument::fromHtml(StandardLetter->document()->toHtml());
        QString error;
        if (!PrintLetter(letter, this, &error) && !error.isEmpty())
            ShowMessageDlg(this, error, mtError, {mbOK});
    });
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextEditor); });
    auto* save = new QPushButton(BuiltInIcon(QStringLiteral("document-save")), QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    aSave = new QAction(QStringLiteral("Save"), this);
    connect(save, &QPushButton::clicked, aSave, &QAction::trigger);
    connect(aSave, &QAction::changed, save, [this, save] {
        save->setEnabled(aSave->isEnabled());
        save->setVisible(aSave->isVisible());
    });
    connect(aSave, &QAction::triggered, this, [this] { aSaveExecute(); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Push buttons in a dialog are auto-default, so without this Enter could press one of them.
    for (QPushButton* b : {phrase, print, help, save, close})
        b->setAutoDefault(false);
    bottom->addWidget(phrase);
    bottom->addWidget(print);
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    ButtonsBar->setVisible(!IsReadOnly);
    if (!IsReadOnly && m_setup.Spell)
        StandardLetter->SetSpellChecker(m_setup.Spell);
    // Save is only for a bound editor; without one the caller takes the text.
    aSave->setVisible(OrigWP != nullptr);
    // The first edit of an unmodified text switches Save on through this signal; the call below
    // sets the starting state.
    connect(StandardLetter->document(), &QTextDocument::modificationChanged, this, &TStandardToolbarForm::updateActions);
    updateActions();
}

// Child widgets are destroyed only after this body, so the document still exists while its
// spelling is detached.
TStandardToolbarForm::~TStandardToolbarForm()
{
    if (StandardLetter)
        DetachLiveSpelling(StandardLetter->document());
}


void TStandardToolbarForm::updateActions()
{
    aInsertPhrase->setEnabled(!IsReadOnly);
    aSave->setEnabled(OrigWP && !IsReadOnly && StandardLetter->document()->isModified());
}

// Works in three steps: replace the bound text, post the record, clear the modified mark. A
// refused post returns before the last step, so Save stays enabled for another try, while OrigWP
// already holds the new text. The result is also false without a bound editor or when read-only.
bool TStandardToolbarForm::aSaveExecute()
{
    if (!OrigWP || IsReadOnly)
        return false;
    // One change of the bound editor, which writes it into its record...
    QTextCursor c(OrigWP->document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    // The bound document is passed as the resource provider, so that resources named in the HTML,
    // such as images, are looked up in it.
    c.insertFragment(QTextDocumentFragment::fromHtml(StandardLetter->document()->toHtml(), OrigWP->document()));
    c.endEditBlock();
    // ... and the record is posted now, its own checks run.
    if (auto* bound = qobject_cast<TPropertyTextEdit*>(OrigWP)) {
        if (TDataSet* ds = bound->BoundDataSet()) {
            try {
                // In dsBrowse no edit is pending, so there is nothing to post.
                if (ds->State() != dsBrowse) {
                    if (HWDataModule) {
                        if (!HWDataModule->OptimisticPost(*ds))
                            return false;
                    } else {
                        ds->Post();
                    }
                }
            } catch (const EAbort&) {
                // An abort ends the save without a message; other exceptions are shown below.
                return false;
            } catch (const std::exception& e) {
                ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
                return false;
            }
        }
    }
    StandardLetter->document()->setModified(false);
    updateActions();
    return true;
}

QMenu* ThesaurusMenu(QTextEdit* editor, const TThesaurus& thesaurus, QWidget* parent)
{
    if (!editor || editor->isReadOnly())
        return nullptr;
    // textCursor gives a copy, so selecting the word here does not change what the user sees
    // selected.
    QTextCursor word = editor->textCursor();
    if (!word.hasSelection())
        word.select(QTextCursor::WordUnderCursor);
    const QString text = word.selectedText().trimmed();
    if (text.isEmpty())
        return nullptr;
    const QList<TThesaurusMeaning> meanings = thesaurus.Lookup(text);
    if (meanings.isEmpty())
        return nullptr;
    auto* menu = new QMenu(parent);
    for (const TThesaurusMeaning& m : meanings) {
        QMenu* sub = menu->addMenu(m.Definition.isEmpty() ? text : m.Definition);
        for (const QString& synonym : m.Synonyms)
            QObject::connect(sub->addAction(synonym), &QAction::triggered, editor, [editor, word, synonym] {
                // The captured cursor is const inside the lambda, so a copy does the insert.
                // insertText replaces the selected word, and the cursor follows edits made to the
                // document before the choice.
                QTextCursor c = word;
                c.insertText(synonym);
                editor->setTextCursor(c);
            });
    }
    return menu;
}

void ShowThesaurus(QTextEdit* editor)
{
    // No data module, no editor and no entry for the word all end in a null menu and the beep.
    QMenu* menu = HWDataModule && editor ? ThesaurusMenu(editor, HWDataModule->AddictThesaurus(), editor) : nullptr;
    if (!menu) {
        QApplication::beep();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(editor->viewport()->mapToGlobal(editor->cursorRect().bottomLeft()));
}

void InstallStandardToolbarEditor()
{
    SetRichTextEditorFactory([](QWidget* owner, bool readOnly, QTextEdit* field) {
        // The form is built with the default setup, so settings and phrases are read anew for each
        // window.
        auto form = std::make_unique<TStandardToolbarForm>(owner, readOnly, field);
        RichTextEditorWindow w;
        // The pointer is read before the move below, which leaves form empty.
        w.editor = form->StandardLetter;
        w.dialog = std::move(form);
        return w;
    });
}

} // namespace hlm::letters
