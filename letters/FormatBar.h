#pragma once

#include <QToolBar>

class QAction;
class QComboBox;
class QFontComboBox;
class QTextEdit;

namespace hlm::letters {

// The formatting tools of a text editor: font, size and colour, bold,
// italic and underline, alignment, lists and levels, the marks of paragraphs
// and tabs, the clipboard, undo and redo, and the thesaurus. The font boxes
// and the styles follow the character at the caret.
class TFormatBar : public QToolBar {
    Q_OBJECT
public:
    TFormatBar(QTextEdit* editor, QWidget* parent);

    QFontComboBox* cbFontCombo = nullptr;
    QComboBox* cbFontSize = nullptr;
    QAction *bold = nullptr, *italic = nullptr, *underline = nullptr;
    QAction* btnShowSymbols = nullptr;
    QAction* btnThesaurus = nullptr;

private:
    void followCursor();
    QTextEdit* m_editor;
};

} // namespace hlm::letters
