/*
 * Underlines misspelt words in a text document and offers corrections for them in a context menu.
 * The highlighter is a direct child of its document, and that link is the only record of the
 * attachment, so attaching, detaching and looking up all go through it. The menu actions never
 * touch the highlighter: they edit the text or call the checker, whose changed signal makes the
 * highlighter run again over the whole document.
 */
#include "platform/text/SpellHighlighter.h"

#include "platform/text/SpellChecker.h"

#include <QAction>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>

namespace hlm {

TSpellHighlighter::TSpellHighlighter(QTextDocument* document, TSpellChecker* checker)
    : QSyntaxHighlighter(document), m_checker(checker)
{
    if (checker)
        connect(checker, &TSpellChecker::changed, this, &QSyntaxHighlighter::rehighlight);
}

namespace {

// Links (merge fields and web addresses) are names, not words: never marked.
bool insideLink(const QTextBlock& block, int offset)
{
    // Fragment positions count from the start of the document, the offset from the start of the
    // block. With a block at 100, offset 5 becomes 105 and falls in a fragment covering 103 to
    // 106.
    const int pos = block.position() + offset;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (pos >= f.position() && pos < f.position() + f.length())
            return f.charFormat().isAnchor();
    }
    return false;
}

} // namespace

void TSpellHighlighter::highlightBlock(const QString& text)
{
    // The checker pointer turns null by itself if the checker is destroyed first. Returning
    // without setting a format leaves the block plain, which is how underlines vanish once the
    // live switch goes off.
    if (!m_checker || !m_checker->LiveSpelling() || !m_checker->Available())
        return;
    const QList<TWordRange> wrong = m_checker->MisspeltWords(text);
    if (wrong.isEmpty())
        return;
    for (const TWordRange& r : wrong) {
        if (insideLink(currentBlock(), r.Start))
            continue;
        // Merge with what the text already has, so a bold or coloured word keeps its look.
        QTextCharFormat f = format(r.Start);
        f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        f.setUnderlineColor(Qt::red);
        setFormat(r.Start, r.Length, f);
    }
}

TSpellHighlighter* LiveSpellingOf(QTextDocument* document)
{
    return document ? document->findChild<TSpellHighlighter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TSpellHighlighter* AttachLiveSpelling(QTextDocument* document, TSpellChecker* checker)
{
    if (!document || !checker)
        return nullptr;
    if (TSpellHighlighter* h = LiveSpellingOf(document)) {
        if (h->checker() == checker)
            return h;
        // The old highlighter must go before a new one is made, or the document would have two and
        // LiveSpellingOf would find just one of them.
        DetachLiveSpelling(document);
    }
    // A highlighter's parent is its document, so it goes when the editor goes.
    return new TSpellHighlighter(document, checker);
}

void DetachLiveSpelling(QTextDocument* document)
{
    if (TSpellHighlighter* h = LiveSpellingOf(document)) {
        h->setDocument(nullptr); // removes the underlines it made
        // Deleting at once also takes it out of the document's children, so LiveSpellingOf finds
        // nothing straight afterwards.
        delete h;
    }
}

QTextCursor WordAt(const QTextCursor& at)
{
    QTextCursor c(at);
    c.clearSelection();
    const QTextBlock block = c.block();
    const int pos = c.position() - block.position();
    const QString text = block.text();
    for (const TWordRange& r : TSpellChecker::Words(text)) {
        // Both ends count, so a cursor just behind the last letter still finds the word: one at 4
        // with length 3 matches positions 4 to 7.
        if (pos >= r.Start && pos <= r.Start + r.Length) {
            c.setPosition(block.position() + r.Start);
            c.setPosition(block.position() + r.Start + r.Length, QTextCursor::KeepAnchor);
            return c;
        }
    }
    return c;
}

bool AddSpellingActions(QMenu* menu, const QTextCursor& at, TSpellChecker* checker)
{
    if (!menu || !checker || !checker->Available())
        return false;
    const QTextCursor word = WordAt(at);
    const QString text = word.selectedText();
    if (text.isEmpty() || !checker->IsMisspelt(text))
        return false;

    // Null for an empty menu, in which case insertActions appends and no separator is needed.
    QAction* first = menu->actions().value(0);
    QList<QAction*> added;
    const QStringList suggestions = checker->Suggestions(text).mid(0, 5);
    for (const QString& s : suggestions) {
        auto* a = new QAction(s, menu);
        // The captured cursor keeps the word selected, so insertText replaces it. The lambda works
        // on a copy because its captures are const.
        QObject::connect(a, &QAction::triggered, menu, [word, s]() {
            QTextCursor c(word);
            c.beginEditBlock();
            c.insertText(s);
            c.endEditBlock();
        });
        added << a;
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(QStringLiteral("(no suggestions)"), menu);
        none->setEnabled(false);
        added << none;
    }
    // Guards the two actions below in case the checker is destroyed while the menu still exists.
    QPointer<TSpellChecker> sc(checker);
    auto* ignore = new QAction(QStringLiteral("Ignore All"), menu);
    QObject::connect(ignore, &QAction::triggered, menu, [sc, text]() {
        if (sc)
            sc->IgnoreWord(text);
    });
    auto* add = new QAction(QStringLiteral("Add to Dictionary"), menu);
    QObject::connect(add, &QAction::triggered, menu, [sc, text]() {
        if (sc)
            sc->AddWord(text);
    });
    added << ignore << add;
    menu->insertActions(first, added);
    if (first)
        menu->insertSeparator(first);
    return true;
}

} // namespace hlm
