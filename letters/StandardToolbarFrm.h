#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QMenu;
class QFontComboBox;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace hlm {
class TPropertyTextEdit;
class TSpellChecker;
class TThesaurus;
}

namespace hlm::letters {

class TFormatBar;

// How the editor types, from the agency's settings (tests give their own).
struct TStandardToolbarSetup {
    bool UseMetricConv = false;
    bool CapitaliseFields = false;
    TSpellChecker* Spell = nullptr; // live spelling; none when off
    QStringList PhraseNames;
    static TStandardToolbarSetup FromProgram();
};

// "Editor": a formatted text with room to work, a formatting toolbar and the
// phrase menu. With a bound editor of a record window, "Save" writes the text
// into it and posts the record at once. Read-only, the toolbar is hidden and
// nothing can be changed.
class TStandardToolbarForm : public QDialog {
    Q_OBJECT
public:
    TStandardToolbarForm(QWidget* owner, bool rOnly, QTextEdit* wp,
                         TStandardToolbarSetup setup = TStandardToolbarSetup::FromProgram());
    ~TStandardToolbarForm() override;

    bool IsReadOnly = false;
    QTextEdit* OrigWP = nullptr;

    TPropertyTextEdit* StandardLetter = nullptr;
    TFormatBar* ButtonsBar = nullptr;
    QFontComboBox* cbFontCombo = nullptr;
    QComboBox* cbFontSize = nullptr;
    QAction *aInsertPhrase = nullptr, *aSave = nullptr, *btnShowSymbols = nullptr, *btnPrint = nullptr,
            *btnThesaurus = nullptr;

    // Writes the text into the bound editor and posts its record; false when
    // the post was refused (the record's checks), the text stays modified then.
    bool aSaveExecute();
    void updateActions();

private:
    TStandardToolbarSetup m_setup;
};

// The thesaurus's words for the word at the editor's caret, as a menu whose
// entries replace that word; null when the word is unknown or nothing can be changed.
QMenu* ThesaurusMenu(QTextEdit* editor, const TThesaurus& thesaurus, QWidget* parent);
// Shows that menu at the caret (a beep when there is none).
void ShowThesaurus(QTextEdit* editor);

// Makes EditRichTextField use this window.
void InstallStandardToolbarEditor();

} // namespace hlm::letters
