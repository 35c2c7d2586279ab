/*
 * Extends QTextEdit with automatic capitals, live spelling and a pop-up menu that can take further
 * entries. SentenceStart swaps a lower-case letter before it is inserted, while ParagraphStart
 * lets the base class insert it and then corrects the paragraph's first letter. The menu is put
 * together from spelling actions, the entries of addPopupEntries and Qt's standard ones, in that
 * order. The spell checker is held by pointer and not deleted here, so it must stay alive while it
 * is set.
 */
#include "shell/common/RichTextEdit.h"

#include "platform/text/SpellChecker.h"
#include "platform/text/SpellHighlighter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

namespace hlm {

bool StartsSentence(const QString& textBefore)
{
    int i = int(textBefore.size());
    if (i == 0)
        return true;
    const QChar last = textBefore.at(i - 1);
    if (last == QChar::ParagraphSeparator || last == QLatin1Char('\n'))
        return true;
    // White space must follow the mark: a letter typed straight after "3." keeps its case, one
    // after "Sold. " starts a sentence.
    if (!last.isSpace())
        return false;
    // Line breaks count as white space too, so the loop has to stop at them; otherwise a break
    // followed by blanks would be skipped and the line start missed.
    while (i > 0 && textBefore.at(i - 1).isSpace() && textBefore.at(i - 1) != QChar::ParagraphSeparator
           && textBefore.at(i - 1) != QLatin1Char('\n'))
        --i;
    if (i == 0)
        return true;
    const QChar c = textBefore.at(i - 1);
    return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') || c == QChar::ParagraphSeparator
           || c == QLatin1Char('\n');
}

TRichTextEdit::TRichTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
}

TRichTextEdit::~TRichTextEdit()
{
    // This body runs before the QTextEdit destructor, so the document still exists.
    if (m_spell)
        DetachLiveSpelling(document());
}

void TRichTextEdit::SetSpellChecker(TSpellChecker* spell)
{
    m_spell = spell;
    if (spell)
        AttachLiveSpelling(document(), spell);
    else
        DetachLiveSpelling(document());
}

bool TRichTextEdit::keepsCase(int) const
{
    return false;
}

void TRichTextEdit::keyPressEvent(QKeyEvent* e)
{
    const QString typed = e->text();
    // Despite the name, digits and spaces pass as well. Ctrl and Alt combinations are left to the
    // base class as shortcuts.
    const bool letter = !isReadOnly() && typed.size() == 1 && typed.at(0).isPrint()
                        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (m_capitals == Capitals::SentenceStart && letter && typed.at(0).isLower()) {
        QTextCursor c = textCursor();
        if (!c.hasSelection()) {
            QTextCursor before = c;
            before.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
            // selectedText() gives paragraph breaks as U+2029, which is why StartsSentence tests
            // for that character.
            if (StartsSentence(before.selectedText())) {
                c.insertText(typed.toUpper());
                // textCursor() returned a copy, so it has to be set back. The return keeps the
                // base class from inserting the letter a second time.
                setTextCursor(c);
                return;
            }
        }
    }
    QTextEdit::keyPressEvent(e);
    if (m_capitals == Capitals::ParagraphStart && letter)
        capitaliseParagraphStart();
}

void TRichTextEdit::capitaliseParagraphStart()
{
    const QTextBlock block = textCursor().block();
    const QString text = block.text();
    // Only a to z are raised; an accented first letter stays as typed.
    if (text.isEmpty() || text.at(0) < QLatin1Char('a') || text.at(0) > QLatin1Char('z'))
        return;
    if (keepsCase(block.position()))
        return;
    QTextCursor c(block);
    // Joined to the typing before it, so one undo takes back both.
    c.joinPreviousEditBlock();
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    c.insertText(text.left(1).toUpper());
    c.endEditBlock();
}

void TRichTextEdit::focusInEvent(QFocusEvent* e)
{
    QTextEdit::focusInEvent(e);
    emit focused();
}

void TRichTextEdit::addPopupEntries(QMenu*, const QPoint&) {}

QMenu* TRichTextEdit::createPopupMenu(const QPoint& viewportPos)
{
    auto* menu = new QMenu(this);
    if (m_spell && AddSpellingActions(menu, cursorForPosition(viewportPos), m_spell))
        menu->addSeparator();
    const int before = int(menu->actions().size());
    addPopupEntries(menu, viewportPos);
    if (menu->actions().size() > before)
        menu->addSeparator();
    QMenu* standard = createStandardContextMenu(viewportPos);
    for (QAction* a : standard->actions())
        menu->addAction(a);
    // The shared actions still belong to the standard menu, so it must live as long as this one
    // and is deleted after it.
    connect(menu, &QObject::destroyed, standard, &QObject::deleteLater);
    return menu;
}

QPoint TRichTextEdit::popupPoint(const QContextMenuEvent* e) const
{
    // A mouse's menu comes through the viewport, in its coordinates; the
    // keyboard's opens where the cursor is.
    return e->reason() == QContextMenuEvent::Keyboard ? cursorRect().center() : e->pos();
}

void TRichTextEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createPopupMenu(popupPoint(e));
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

} // namespace hlm
