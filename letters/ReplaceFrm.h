#pragma once

#include <QDialog>
#include <QTextCursor>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextDocument;
class QTextEdit;

namespace hlm::letters {

// Find and replace in one document. Text inside a merge field is never found
// or changed. Every replacement, and a "Replace All" as a whole, is one undo
// step of the document.
class TLetterFinder {
public:
    explicit TLetterFinder(QTextDocument* doc) : m_doc(doc) {}
    // Searches from the end of the last find (the start of the document after
    // Reset); a null cursor when there is no further occurrence.
    QTextCursor FindNext(const QString& text, bool wholeWord, bool matchCase);
    // Replaces every occurrence; the number replaced.
    int ReplaceAll(const QString& text, const QString& with, bool wholeWord, bool matchCase);
    void Reset() { m_position = 0; }

private:
    QTextCursor find(const QString& text, int from, bool wholeWord, bool matchCase) const;
    QTextDocument* m_doc;
    int m_position = 0;
};

// "Replace": finds and replaces text in the letter being edited (WP).
class TReplaceForm : public QDialog {
    Q_OBJECT
public:
    TReplaceForm(QWidget* owner, QTextEdit* wp);

    QTextEdit* WP;
    bool AlreadyReplaced = false;

    QLineEdit* edFind = nullptr;
    QLineEdit* edReplace = nullptr;
    QCheckBox* cbWholeWordOnly = nullptr;
    QCheckBox* cbMatchCase = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnReplaceAll = nullptr;
    QPushButton* btnCancel = nullptr;
    QAction* aReplace = nullptr;

    void FindNextExecute();
    void ReplaceExecute();
    void ReplaceAllExecute();

private:
    void updateActions();
    TLetterFinder m_finder;
    QTextCursor m_found;
};

} // namespace hlm::letters
