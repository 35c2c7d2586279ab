// What the rich text editors have in common: live spelling, capitals as the
// user types, and the pop-up menu (spelling choices first, then the editor's
// own entries, then cut, copy and paste).
#pragma once

#include "platform/text/SpellChecker.h"

#include <QPointer>
#include <QTextEdit>

class QMenu;

namespace hlm {


class TRichTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichTextEdit(QWidget* parent = nullptr);
    ~TRichTextEdit() override;

    // Live spelling from the checker; null takes it away.
    void SetSpellChecker(TSpellChecker* spell);
    TSpellChecker* SpellChecker() const { return m_spell; }

    // SentenceStart: a lower-case letter typed where a sentence starts is
    // typed in upper case. ParagraphStart: each key press turns a lower-case
    // letter a to z at the start of its paragraph into upper case.
    enum class Capitals { None, SentenceStart, ParagraphStart };
    void setCapitals(Capitals how) { m_capitals = how; }
    Capitals capitals() const { return m_capitals; }

    // The pop-up menu for a point of the viewport; the caller owns it.
    QMenu* createPopupMenu(const QPoint& viewportPos);

signals:
    void focused();

protected:
    // The editor's own entries of the pop-up menu, after the spelling choices.
    virtual void addPopupEntries(QMenu* menu, const QPoint& viewportPos);
    // Whether the character at pos keeps its case (part of a merge field, say).
    virtual bool keepsCase(int pos) const;

    // The point of the viewport a pop-up menu event is about.
    QPoint popupPoint(const QContextMenuEvent* e) const;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void capitaliseParagraphStart();
    QPointer<TSpellChecker> m_spell;
    Capitals m_capitals = Capitals::None;
};

// Whether a letter typed after this text starts a sentence: at the start, or
// after a full stop, "!" or "?" and white space, or at a new paragraph.
bool StartsSentence(const QString& textBefore);

} // namespace hlm
