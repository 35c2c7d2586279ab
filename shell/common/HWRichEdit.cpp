/*
 * Moves formatted text between editors, the phrase table and letters. The two pop-up functions
 * share one course: get a window from the installed factory or the plain fallback, load a copy of
 * the text as HTML, run the window modally, and write the copy back only if its document was
 * modified. The editor that was passed in is therefore untouched while the window is open. The
 * changes to a field or editor are grouped in edit blocks, so that one undo takes each of them
 * back.
 */
#include "shell/common/HWRichEdit.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The plain pop-up editor used until a fuller one is installed.
RichTextEditorWindow plainEditorWindow(QWidget* owner, bool readOnly, QTextEdit*)
{
    RichTextEditorWindow w;
    w.dialog = std::make_unique<QDialog>(owner);
    w.dialog->setWindowTitle(QObject::tr("Editor"));
    w.dialog->setSizeGripEnabled(true);
    w.dialog->resize(640, 480);
    auto* layout = new QVBoxLayout(w.dialog.get());
    // The editor is a child of the dialog, so the raw pointer in the struct is good for as long as
    // the dialog is.
    w.editor = new QTextEdit(w.dialog.get());
    w.editor->setReadOnly(readOnly);
    layout->addWidget(w.editor);
    // Close has the reject role. The result code does not matter, as the callers look at the
    // document's modified flag.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, w.dialog.get());
    QObject::connect(buttons, &QDialogButtonBox::rejected, w.dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    return w;
}

RichTextEditorFactory& editorFactory()
{
    // An empty function here means that the plain window is used.
    static RichTextEditorFactory factory;
    return factory;
}

// Replaces the whole document by the HTML as one undoable change.
void replaceDocument(QTextDocument& doc, const QString& html)
{
    // The text is replaced through a cursor because setHtml on the document would throw away its
    // undo history.
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.insertFragment(QTextDocumentFragment::fromHtml(html, &doc));
    cursor.endEditBlock();
}

// Removes the paragraph along with one separator, so no blank line stays behind. In "ab" and "cd"
// the second block starts at 3 and has length 3, its end mark included; selecting 2 to 5 takes the
// separator and "cd" and leaves "ab". A sole paragraph is only emptied, since a document keeps at
// least one block.
void removeParagraph(QTextDocument& doc, const QTextBlock& block)
{
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    if (block.next().isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else if (block.previous().isValid()) {
        // the last paragraph: take the separator before it instead
        cursor.setPosition(block.position() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

QTextBlock findParagraphWith(const QTextDocument& doc, const QString& marker)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.text().contains(marker))
            return b;
    }
    return {};
}

} // namespace

std::optional<QString> LookupPhrase(const QString& phraseName)
{
    // The session is declared before the query, so it outlives it. A row whose Phrase is NULL
    // gives an empty string, not nullopt, so it still counts as found.
    TDBWithSession session;
    QSqlQuery q = sql::exec(session.db(), QStringLiteral("SELECT Phrase FROM Phrases WHERE PhraseName = ? LIMIT 1"),
                            {phraseName});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

void InsertSymbolOrPhrase(const QString& name, QTextEdit* editor, const PhraseLookup& lookup)
{
    if (!editor)
        return;
    QString symbol;
    if (name == u"\u00BC" || name == u"\u00BD" || name == u"\u00BE")
        symbol = name;
    else if (name == u"Bullet")
        symbol = QStringLiteral("\u2022");

    std::optional<QString> phrase;
    // The lookup runs only for names that are not built-in symbols, so a phrase called "Bullet"
    // could not be reached. An empty lookup function acts like an unknown phrase.
    if (symbol.isEmpty()) {
        phrase = lookup ? lookup(name) : std::nullopt;
        if (!phrase)
            return;
    }
    QTextCursor cursor = editor->textCursor();
    cursor.beginEditBlock();
    // A phrase that looks like HTML is inserted as formatted text; through insertText its tags
    // would appear as letters.
    if (phrase && Qt::mightBeRichText(*phrase))
        cursor.insertHtml(*phrase);
    else
        cursor.insertText(phrase ? *phrase : symbol);
    cursor.endEditBlock();
    // textCursor() returned a copy, so it has to be set back to bring the visible caret behind the
    // inserted text.
    editor->setTextCursor(cursor);
}

QString ExtractEmailSubject(QTextDocument& letter, const LetterMergeStep& merge, const QString& companyName)
{
    // Merging comes first, so that fields inside the subject line are already replaced by their
    // text when it is read.
    if (merge)
        merge(letter);
    QString marker = QStringLiteral("{EmailSubject:");
    QTextBlock block = findParagraphWith(letter, marker);
    if (!block.isValid()) {
        marker = QStringLiteral("{EMAILSUBJECT:");
        block = findParagraphWith(letter, marker);
    }
    if (!block.isValid())
        return QObject::tr("Letter from") + QLatin1Char(' ') + companyName;

    // The text is copied out before the paragraph is removed. For "{EmailSubject:Your offer}" the
    // part ahead is "Your offer}", the brace is found at 10, and the subject is its first 10
    // characters. The paragraph goes even when no brace is found.
    const QString text = block.text();
    const QString ahead = text.mid(text.indexOf(marker) + marker.size(), 255);
    const qsizetype close = ahead.indexOf(QLatin1Char('}'));
    removeParagraph(letter, block);
    return close < 0 ? QString() : ahead.left(close);
}

RichTextEditorFactory SetRichTextEditorFactory(RichTextEditorFactory factory)
{
    RichTextEditorFactory previous = std::move(editorFactory());
    // The caller can keep the returned factory and pass it in again later to restore it.
    editorFactory() = std::move(factory);
    return previous;
}

void EditRichTextField(QWidget* owner, QTextEdit* field, const QString& caption, bool readOnly)
{
    if (!field)
        return;
    const RichTextEditorFactory& factory = editorFactory();
    // The field is handed to the factory here, while EditRichTextCopy passes null because its text
    // has no field behind it.
    RichTextEditorWindow window = factory ? factory(owner, readOnly, field) : plainEditorWindow(owner, readOnly, field);
    if (!window.dialog || !window.editor)
        return;
    window.dialog->setWindowTitle(caption);
    QTextDocument* edited = window.editor->document();
    edited->setHtml(field->document()->toHtml());
    // Loading the text must not count as an edit, so the flag is cleared after setHtml. From here
    // on it tells whether anything changed in the window.
    edited->setModified(false);

    RunModal(*window.dialog);
    // The window object still owns the closed dialog, so its document can be read after the modal
    // run. With no change there is no question.
    if (!edited->isModified())
        return;
    const int answer = ShowMessageDlg(owner, caption + QLatin1Char(' ') + QObject::tr("has been modified. Do you want to save changes?"),
                                      mtConfirmation, {mbYes, mbNo}, 0, {QObject::tr("Save"), QObject::tr("Don't Save")});
    if (answer == mrYes)
        replaceDocument(*field->document(), edited->toHtml());
}

// Unlike EditRichTextField this asks nothing: closing the window after a change is enough to
// replace the text, and the return value tells the caller so.
bool EditRichTextCopy(QWidget* owner, QTextEdit* editor, const QString& caption)
{
    if (!editor)
        return false;
    const RichTextEditorFactory& factory = editorFactory();
    RichTextEditorWindow window = factory ? factory(owner, false, nullptr) : plainEditorWindow(owner, false, nullptr);
    if (!window.dialog || !window.editor)
        return false;
    window.dialog->setWindowTitle(caption);
    QTextDocument* edited = window.editor->document();
    edited->setHtml(editor->document()->toHtml());
    edited->setModified(false);
    RunModal(*window.dialog);
    if (!edited->isModified())
        return false;
    replaceDocument(*editor->document(), edited->toHtml());
    return true;
}

} // namespace hlm
