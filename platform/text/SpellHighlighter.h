#pragma once

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCursor>

class QMenu;
class QTextDocument;

namespace hlm {

class TSpellChecker;

// Live spelling: underlines the misspelt words of a document with the wavy
// spelling line while its text is typed. It re-checks when the checker's words
// or its live switch change, and shows nothing while spelling is off.
class TSpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    TSpellHighlighter(QTextDocument* document, TSpellChecker* checker);
    TSpellChecker* checker() const { return m_checker; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QPointer<TSpellChecker> m_checker;
};

// Gives the document live spelling from the checker (once: a second call returns
// the highlighter it already has). A null checker or document gives null.
TSpellHighlighter* AttachLiveSpelling(QTextDocument* document, TSpellChecker* checker);
// Takes live spelling off the document again; its text loses the underlines.
void DetachLiveSpelling(QTextDocument* document);
// The highlighter of the document; null when it has none.
TSpellHighlighter* LiveSpellingOf(QTextDocument* document);

// The word under the cursor (a cursor selecting it), or a cursor without a
// selection when the position is not inside a word.
QTextCursor WordAt(const QTextCursor& at);

// Puts the spelling choices for a misspelt word at the cursor at the top of an
// editor's context menu: up to five suggestions (each replaces the word as one
// change), "Ignore All" and "Add to Dictionary". Nothing when the word is spelt
// right or spelling is off. True when anything was added.
bool AddSpellingActions(QMenu* menu, const QTextCursor& at, TSpellChecker* checker);

} // namespace hlm
