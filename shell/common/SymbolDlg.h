#pragma once

#include <QDialog>
#include <QString>

class QTextEdit;
class QListWidget;

namespace hlm {

class TThesaurus;

// "Symbol": the signs a letter needs that a keyboard lacks, one button each.
class TSymbolForm : public QDialog {
    Q_OBJECT
public:
    explicit TSymbolForm(QWidget* owner);
    static QString Symbols();
    // The symbol chosen; empty until one is.
    QString Chosen;
};

// "Thesaurus": the meanings and synonyms of the word at the cursor of the
// editor; "Replace" puts the chosen synonym in the word's place as one change.
class TThesaurusForm : public QDialog {
    Q_OBJECT
public:
    TThesaurusForm(QWidget* owner, QTextEdit* editor, const TThesaurus& thesaurus);
    QString Word() const { return m_word; }
    QListWidget* lbSynonyms = nullptr;
    // Replaces the word with the chosen synonym; false when none is chosen.
    bool ReplaceWord();

private:
    QTextEdit* m_editor;
    QString m_word;
};

} // namespace hlm
