/*
 * Searches a letter for text and replaces it, leaving merge fields alone. TLetterFinder works on
 * the document and remembers where the next search starts; TReplaceForm passes it the texts and
 * options and keeps the last match in m_found. Find Next must give a match before Replace can act,
 * and AlreadyReplaced then blocks a second replacement of that match. Replace All searches from
 * the top on its own and drops the match held.
 */
#include "letters/ReplaceFrm.h"

#include "shell/common/LetterTextEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

namespace hlm::letters {

namespace {

// Asks about the positions the selection covers, its end excluded: a match from 5 to 8 tests 5, 6
// and 7. One position inside a field is enough to refuse the whole match.
bool touchesField(const QTextDocument& doc, const QTextCursor& c)
{
    for (int pos = c.selectionStart(); pos < c.selectionEnd(); ++pos) {
        if (MergeFieldSpanAt(doc, pos, nullptr, nullptr))
            return true;
    }
    return false;
}

} // namespace

QTextCursor TLetterFinder::find(const QString& text, int from, bool wholeWord, bool matchCase) const
{
    if (text.isEmpty())
        return {};
    QTextDocument::FindFlags flags;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    int at = from;
    for (;;) {
        QTextCursor c = m_doc->find(text, at, flags);
        if (c.isNull())
            return {};
        if (!touchesField(*m_doc, c))
            return c;
        // The search goes on behind the refused match. The text is not empty here, so each round
        // starts further on and the loop ends.
        at = c.selectionEnd();
    }
}

QTextCursor TLetterFinder::FindNext(const QString& text, bool wholeWord, bool matchCase)
{
    QTextCursor c = find(text, m_position, wholeWord, matchCase);
    // A miss leaves the position where it was, so searching again does not wrap round to the top.
    if (!c.isNull())
        m_position = c.selectionEnd();
    return c;
}

int TLetterFinder::ReplaceAll(const QString& text, const QString& with, bool wholeWord, bool matchCase)
{
    QTextCursor c = find(text, 0, wholeWord, matchCase);
    if (c.isNull())
        return 0;
    int count = 0;
    QTextCursor edit(m_doc);
    // Edit blocks belong to the document, so the replacements made through the other cursor c fall
    // into this block too. The early return above keeps an empty block from being opened when
    // nothing matches.
    edit.beginEditBlock();
    while (!c.isNull()) {
        c.insertText(with);
        ++count;
        // Goes on after the inserted text, so a replacement that holds the search text is not
        // found again: "a" to "aa" in "a a" matches at 0, then at 3, and gives "aa aa" with a
        // count of 2.
        c = find(text, c.position(), wholeWord, matchCase);
    }
    edit.endEditBlock();
    m_position = 0;
    return count;
}

TReplaceForm::TReplaceForm(QWidget* owner, QTextEdit* wp) : QDialog(owner), WP(wp), m_finder(wp->document())
{
    setObjectName(QStringLiteral("ReplaceForm"));
    setWindowTitle(QStringLiteral("Replace"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edReplace = new QLineEdit(this);
    edReplace->setObjectName(QStringLiteral("edReplace"));
    cbWholeWordOnly = new QCheckBox(QStringLiteral("  Match whole word only"), this);
    cbWholeWordOnly->setObjectName(QStringLiteral("cbWholeWordOnly"));
    cbMatchCase = new QCheckBox(QStringLiteral("  Match case"), this);
    cbMatchCase->setObjectName(QStringLiteral("cbMatchCase"));
    btnFindNext = new QPushButton(QStringLiteral("Find Next"), this);
    btnFindNext->setDefault(true);
    aReplace = new QAction(QStringLiteral("Replace"), this);
    btnReplace = new QPushButton(QStringLiteral("Replace"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace All"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* grid = new QGridLayout(this);
    auto* findLabel = new QLabel(QStringLiteral("Find what"), this);
    findLabel->setBuddy(edFind);
    auto* replaceLabel = new QLabel(QStringLiteral("Replace with"), this);
    replaceLabel->setBuddy(edReplace);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(edFind, 0, 1);
    grid->addWidget(btnFindNext, 0, 2);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(edReplace, 1, 1);
    grid->addWidget(btnReplace, 1, 2);
    grid->addWidget(cbWholeWordOnly, 2, 0, 1, 2);
    grid->addWidget(btnReplaceAll, 2, 2);
    grid->addWidget(cbMatchCase, 3, 0, 1, 2);
    grid->addWidget(btnCancel, 3, 2);

    connect(btnFindNext, &QPushButton::clicked, this, &TReplaceForm::FindNextExecute);
    connect(aReplace, &QAction::triggered, this, &TReplaceForm::ReplaceExecute);
    connect(btnReplace, &QPushButton::clicked, aReplace, &QAction::trigger);
    connect(aReplace, &QAction::changed, this, [this] { btnReplace->setEnabled(aReplace->isEnabled()); });
    connect(btnReplaceAll, &QPushButton::clicked, this, &TReplaceForm::ReplaceAllExecute);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A new search text starts again at the top of the letter.
    connect(edFind, &QLineEdit::textChanged, this, [this] {
        m_finder.Reset();
        // The match belongs to the old search text, so Replace stays off until the next find.
        m_found = QTextCursor();
        AlreadyReplaced = false;
        updateActions();
    });
    updateActions();
}

void TReplaceForm::FindNextExecute()
{
    const QTextCursor c = m_finder.FindNext(edFind->text(), cbWholeWordOnly->isChecked(), cbMatchCase->isChecked());
    if (!c.isNull()) {
        m_found = c;
        AlreadyReplaced = false;
        WP->setTextCursor(c);
        WP->ensureCursorVisible();
    }
    updateActions();
}

void TReplaceForm::ReplaceExecute()
{
    // m_found is still a valid cursor after its text was replaced, so only the flag stops a second
    // press from inserting the text again.
    if (m_found.isNull() || AlreadyReplaced)
        return;
    m_found.insertText(edReplace->text());
    WP->setTextCursor(m_found);
    AlreadyReplaced = true;
    updateActions();
}

void TReplaceForm::ReplaceAllExecute()
{
    if (m_finder.ReplaceAll(edFind->text(), edReplace->text(), cbWholeWordOnly->isChecked(), cbMatchCase->isChecked()) > 0)
        WP->viewport()->update();
    m_found = QTextCursor();
    updateActions();
}

void TReplaceForm::updateActions()
{
    aReplace->setEnabled(!m_found.isNull() && !AlreadyReplaced);
    btnReplace->setEnabled(aReplace->isEnabled());
}

} // namespace hlm::letters
