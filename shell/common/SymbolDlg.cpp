/*
 * Holds two dialogs that help with writing a letter. TSymbolForm shows a grid of characters and
 * leaves the clicked one in Chosen for its caller to insert. TThesaurusForm reads the word at the
 * editor's cursor, lists its synonyms under their meanings and changes the editor itself through
 * ReplaceWord. The editor is held by a bare pointer and must outlive the thesaurus dialog.
 */
#include "shell/common/SymbolDlg.h"

#include "platform/text/SpellChecker.h"
#include "shell/common/LetterTextEdit.h"
#include "platform/widgets/HWMisc.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace hlm {

// Each sign must be a single UTF-16 unit, because the constructor cuts the string one QChar at a
// time; a surrogate pair would become two broken buttons.
QString TSymbolForm::Symbols()
{
    return QStringLiteral("£€$¢¥©®™°±×÷¼½¾¹²³µ§¶•–—‘’“”«»…†‡‰←→↑↓✓✔✗"
                          "àáâäçèéêëìíîïñòóôöùúûüÀÁÂÄÇÈÉÊËÑÖÜßæøåÆØÅ");
}

TSymbolForm::TSymbolForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SymbolForm"));
    setWindowTitle(QStringLiteral("Symbol"));
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    const QString symbols = Symbols();
    constexpr int Across = 12;
    for (int i = 0; i < symbols.size(); ++i) {
        auto* b = new QPushButton(symbols.mid(i, 1), this);
        b->setFixedSize(32, 32);
        // Push buttons in a dialog are auto-default, so without this Enter could choose a symbol.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, s = symbols.mid(i, 1)] {
            Chosen = s;
            accept();
        });
        // Buttons fill row by row: index 14 lands in row 1, column 2, both counted from 0.
        grid->addWidget(b, i / Across, i % Across);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    CentreFormOnControl(this, owner);
}

namespace {

// A selection wins over the word under the cursor. The cursor is a copy, so selecting here does
// not change what the editor shows.
QTextCursor wordAt(QTextEdit* editor)
{
    QTextCursor c = editor->textCursor();
    if (!c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    return c;
}

} // namespace

TThesaurusForm::TThesaurusForm(QWidget* owner, QTextEdit* editor, const TThesaurus& thesaurus)
    : QDialog(owner), m_editor(editor)
{
    setObjectName(QStringLiteral("ThesaurusForm"));
    setWindowTitle(QStringLiteral("Thesaurus"));
    m_word = wordAt(editor).selectedText().trimmed();
    lbSynonyms = new QListWidget(this);
    lbSynonyms->setObjectName(QStringLiteral("lbSynonyms"));
    const QList<TThesaurusMeaning> meanings = m_word.isEmpty() ? QList<TThesaurusMeaning>() : thesaurus.Lookup(m_word);
    for (const TThesaurusMeaning& m : meanings) {
        auto* heading = new QListWidgetItem(m.Definition, lbSynonyms);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        // Leaving out ItemIsSelectable is what marks a heading: the Replace button and ReplaceWord
        // both test that flag to tell headings from synonyms.
        heading->setFlags(Qt::ItemIsEnabled);
        // The indent is part of the item's text, and ReplaceWord trims it off again.
        for (const QString& s : m.Synonyms)
            new QListWidgetItem(QStringLiteral("   ") + s, lbSynonyms);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(meanings.isEmpty() ? QStringLiteral("No synonyms were found for \"%1\".").arg(m_word)
                                                    : QStringLiteral("Synonyms of \"%1\":").arg(m_word),
                                 this));
    layout->addWidget(lbSynonyms, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* replace = buttons->addButton(QStringLiteral("Replace"), QDialogButtonBox::AcceptRole);
    replace->setEnabled(false);
    connect(lbSynonyms, &QListWidget::currentItemChanged, this, [this, replace] {
        const QListWidgetItem* item = lbSynonyms->currentItem();
        replace->setEnabled(item && (item->flags() & Qt::ItemIsSelectable));
    });
    connect(replace, &QPushButton::clicked, this, [this] {
        if (ReplaceWord())
            accept();
    });
    // Double-clicking a heading leaves the dialog open, as ReplaceWord returns false for it.
    connect(lbSynonyms, &QListWidget::itemDoubleClicked, this, [this] {
        if (ReplaceWord())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(320, 360);
    CentreFormOnControl(this, owner);
}

bool TThesaurusForm::ReplaceWord()
{
    const QListWidgetItem* item = lbSynonyms->currentItem();
    if (!item || !(item->flags() & Qt::ItemIsSelectable) || m_word.isEmpty())
        return false;
    // The word is located afresh, not remembered from the constructor, so the editor's cursor must
    // not move while the dialog is open.
    QTextCursor c = wordAt(m_editor);
    // A merge field's name is no word to change.
    for (int pos = c.selectionStart(); pos < c.selectionEnd(); ++pos) {
        // One character inside a field is enough to refuse the whole replacement.
        if (MergeFieldSpanAt(*m_editor->document(), pos, nullptr, nullptr))
            return false;
    }
    // Inserting over the selection replaces it, and the cursor then stands behind the new word,
    // where the next line puts the editor's own.
    c.insertText(item->text().trimmed());
    m_editor->setTextCursor(c);
    return true;
}

} // namespace hlm
