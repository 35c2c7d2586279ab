#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace hlm {

// The text of the standard phrase of that name (Phrases.PhraseName), nothing
// when there is none. Reads the database; errors reach the caller.
std::optional<QString> LookupPhrase(const QString& phraseName);
using PhraseLookup = std::function<std::optional<QString>(const QString& phraseName)>;

// Types "¼", "½", "¾", a bullet for "Bullet", or else the named standard phrase
// at the caret, replacing the selection, as one change of the editor. Nothing
// happens for an unknown phrase.
void InsertSymbolOrPhrase(const QString& name, QTextEdit* editor, const PhraseLookup& lookup = LookupPhrase);

// The letter's own merge step: fills every merge field of the document.
using LetterMergeStep = std::function<void(QTextDocument& letter)>;

// Merges the letter, then takes the e-mail subject from the first paragraph
// holding "{EmailSubject:" (else "{EMAILSUBJECT:"): the text after it up to the
// next "}" (empty without one), looking at most 255 characters ahead. That
// paragraph is removed from the letter. Without such a paragraph the subject
// is "Letter from" and the company name.
QString ExtractEmailSubject(QTextDocument& letter, const LetterMergeStep& merge, const QString& companyName);

// The pop-up window in which a formatted field is edited. The letters side
// provides its full editor window; until then a plain one serves.
struct RichTextEditorWindow {
    std::unique_ptr<QDialog> dialog;
    QTextEdit* editor = nullptr; // inside dialog
};
using RichTextEditorFactory = std::function<RichTextEditorWindow(QWidget* owner, bool readOnly, QTextEdit* field)>;
// Installs the factory (empty: the plain window again); returns the one it replaces.
RichTextEditorFactory SetRichTextEditorFactory(RichTextEditorFactory factory);

// Edits the field's text in the pop-up editor captioned `caption`. When the text
// was changed, asks whether to save; on "Save" the field gets the edited text
// as one change.
void EditRichTextField(QWidget* owner, QTextEdit* field, const QString& caption, bool readOnly);

// Edits a copy of the editor's text in the pop-up editor (no bound field, so no
// Save of its own); when the copy was changed, the editor's text is replaced by
// it as one change. True when it was replaced.
bool EditRichTextCopy(QWidget* owner, QTextEdit* editor, const QString& caption);

} // namespace hlm
