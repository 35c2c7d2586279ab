/*
 * Tests the rich text helpers on real Qt editors and documents: inserting a symbol or phrase,
 * taking the e-mail subject out of a letter, and editing a field in a dialog. Phrase lookup and
 * letter merge are passed in as small fakes, so no stored phrases or letters are needed. The
 * dialog tests queue their answers on a ScriptedDialogRunner first, because EditRichTextField
 * comes back only when its dialogs are closed. They then check which dialogs were shown and what
 * the field holds.
 */
#include "platform/widgets/DialogRunner.h"
#include "shell/common/HWRichEdit.h"

#include <QDialog>
#include <QMap>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace hlm;

namespace {

// Values are inserted as rich text: the tags in Bold become formatting and do not show up as
// characters.
const QMap<QString, QString> Phrases = {
    {QStringLiteral("Greeting"), QStringLiteral("Dear Sir")},
    {QStringLiteral("Bold"), QStringLiteral("<b>Bold</b> words")},
    {QStringLiteral("Quoted"), QStringLiteral("It's \"lovely\"")},
};

std::optional<QString> fakeLookup(const QString& name)
{
    const auto it = Phrases.find(name);
    // An empty optional says that the phrase is unknown, which a caller can tell apart from a
    // phrase whose text is empty.
    return it == Phrases.end() ? std::nullopt : std::optional<QString>(*it);
}

// As the user would: the whole text typed over.
void typeOver(QTextEdit* editor, const QString& text)
{
    editor->selectAll();
    // textCursor() returns a copy, but the copy still edits the same document, and insertText
    // replaces whatever it has selected.
    editor->textCursor().insertText(text);
}

// Replaces every «Name» in the document by its value, as the letter's merge does.
LetterMergeStep fakeMerge(QMap<QString, QString> values)
{
    // The map is captured by value because the step runs after fakeMerge has returned.
    return [values](QTextDocument& doc) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            QTextCursor c = doc.find(it.key());
            while (!c.isNull()) {
                c.insertText(it.value());
                // The search goes on from behind the inserted value. Starting again at the top
                // would never end if a value contained its own key.
                c = doc.find(it.key(), c);
            }
        }
    };
}

QTextEdit* editorIn(QDialog& dlg)
{
    // Searches the whole tree below the dialog, so the editor may sit inside other widgets; the
    // result is null if there is none.
    return dlg.findChild<QTextEdit*>();
}

} // namespace

class tst_HWRichEdit : public QObject {
    Q_OBJECT

private slots:
    void symbolOrPhrase_data();
    void symbolOrPhrase();
    void phraseIsOneChange();
    void richPhraseKeepsFormat();
    void emailSubject_data();
    void emailSubject();
    void editFieldSaved();
    void editFieldNotSaved();
    void editFieldUnchangedAsksNothing();
    void editFieldInstalledEditor();
};

void tst_HWRichEdit::symbolOrPhrase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Both are cursor positions between characters. Equal values mean a bare cursor: 1 and 1 in
    // "ab" inserts between a and b.
    QTest::addColumn<int>("selFrom");
    QTest::addColumn<int>("selTo");
    QTest::addColumn<QString>("expected");
    // Says whether the lookup must be called. The three fraction signs and Bullet are built in and
    // must not reach it.
    QTest::addColumn<bool>("looksUp");
    QTest::newRow("quarter") << "\u00BC" << "ab" << 2 << 2 << "ab\u00BC" << false;
    QTest::newRow("half") << "\u00BD" << "ab" << 1 << 1 << "a\u00BDb" << false;
    QTest::newRow("three quarters") << "\u00BE" << "" << 0 << 0 << "\u00BE" << false;
    QTest::newRow("bullet") << "Bullet" << "x" << 0 << 0 << "\u2022x" << false;
    QTest::newRow("phrase replaces selection") << "Greeting" << "aXXb" << 1 << 3 << "aDear Sirb" << true;
    QTest::newRow("phrase with quotes") << "Quoted" << "" << 0 << 0 << "It's \"lovely\"" << true;
    // The selected XX must survive: the selection may be replaced only once the lookup has found
    // something.
    QTest::newRow("unknown phrase") << "Nothing" << "aXXb" << 1 << 3 << "aXXb" << true;
    QTest::newRow("bullet is case-sensitive") << "bullet" << "x" << 1 << 1 << "x" << true;
    QTest::newRow("empty name") << "" << "x" << 1 << 1 << "x" << true;
}

void tst_HWRichEdit::symbolOrPhrase()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, selFrom);
    QFETCH(int, selTo);
    QFETCH(QString, expected);
    QFETCH(bool, looksUp);
    QTextEdit editor;
    editor.setPlainText(text);
    QTextCursor c = editor.textCursor();
    c.setPosition(selFrom);
    // The first setPosition moves anchor and cursor together; KeepAnchor then moves the cursor
    // alone, which makes the selection. As c is a copy, the editor sees it only after
    // setTextCursor.
    c.setPosition(selTo, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
    bool lookedUp = false;
    InsertSymbolOrPhrase(name, &editor, [&](const QString& n) {
        lookedUp = true;
        return fakeLookup(n);
    });
    QCOMPARE(editor.toPlainText(), expected);
    QCOMPARE(lookedUp, looksUp);
    InsertSymbolOrPhrase(name, nullptr, fakeLookup); // no editor: nothing to do
}

void tst_HWRichEdit::phraseIsOneChange()
{
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("Start "));
    editor.moveCursor(QTextCursor::End);
    InsertSymbolOrPhrase(QStringLiteral("Bold"), &editor, fakeLookup);
    QCOMPARE(editor.toPlainText(), QStringLiteral("Start Bold words"));
    // setPlainText clears the undo history, so the phrase is all there is to undo. One undo must
    // remove it whole, bold and normal parts together.
    editor.undo();
    QCOMPARE(editor.toPlainText(), QStringLiteral("Start "));
}

void tst_HWRichEdit::richPhraseKeepsFormat()
{
    QTextEdit editor;
    InsertSymbolOrPhrase(QStringLiteral("Bold"), &editor, fakeLookup);
    QTextCursor c(editor.document());
    // charFormat describes the character before the position: 2 looks at the o of "Bold", 7 at the
    // o of "words".
    c.setPosition(2);
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    c.setPosition(7);
    QVERIFY(c.charFormat().fontWeight() != int(QFont::Bold));
}

void tst_HWRichEdit::emailSubject_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("remaining");
    // The marker's whole paragraph is removed together with its line break, so no blank line is
    // left at the top, the end or the middle of the letter.
    QTest::newRow("first paragraph") << "{EmailSubject:Your viewing}\nDear Sir" << "Your viewing" << "Dear Sir";
    QTest::newRow("last paragraph") << "Dear Sir\n{EMAILSUBJECT:Offer}" << "Offer" << "Dear Sir";
    QTest::newRow("middle paragraph") << "A\n{EmailSubject:S}\nB" << "S" << "A\nB";
    // The mixed-case spelling is preferred even when the upper-case one comes first, and only the
    // marker that was used is removed.
    QTest::newRow("mixed case wins") << "{EMAILSUBJECT:Upper}\n{EmailSubject:Mixed}" << "Mixed" << "{EMAILSUBJECT:Upper}";
    QTest::newRow("only the subject") << "{EmailSubject:Alone}" << "Alone" << "";
    // Other text in the marker's paragraph is lost with it and does not become part of the
    // subject.
    QTest::newRow("text before marker") << "Re: {EmailSubject:Offer} here\nBody" << "Offer" << "Body";
    // A marker without its closing brace still counts as found: the paragraph goes and the subject
    // is empty, with no fall back to the default.
    QTest::newRow("no closing brace") << "{EmailSubject:Unclosed\nBody" << "" << "Body";
    QTest::newRow("empty subject") << "{EmailSubject:}\nBody" << "" << "Body";
    QTest::newRow("merged before") << "{EmailSubject:Viewing at \u00ABAddress\u00BB}\nBody" << "Viewing at 1 High St" << "Body";
    QTest::newRow("quotes and accents") << "{EmailSubject:Caf\u00E9 \"Rose\" O'Neil}\nBody" << "Caf\u00E9 \"Rose\" O'Neil" << "Body";
    // This spelling is not recognised, so the letter stays as it is and the subject is "Letter
    // from" plus the name passed in.
    QTest::newRow("lower-case marker") << "{emailsubject:x}\nBody" << "Letter from Acme Estates" << "{emailsubject:x}\nBody";
    QTest::newRow("none") << "Dear Sir\nRegards" << "Letter from Acme Estates" << "Dear Sir\nRegards";
    QTest::newRow("empty letter") << "" << "Letter from Acme Estates" << "";
    const QString a250 = QStringLiteral("a").repeated(250);
    QTest::newRow("long subject") << QString("{EmailSubject:" + a250 + "}\nBody") << a250 << "Body";
    // The closing brace is searched for only within a limited distance: after 250 characters it is
    // found, after 300 the marker is treated as unclosed. The rows do not fix the exact limit.
    QTest::newRow("brace too far") << QString("{EmailSubject:" + QStringLiteral("a").repeated(300) + "}\nBody") << ""
                                   << "Body";
}

void tst_HWRichEdit::emailSubject()
{
    QFETCH(QString, letter);
    QFETCH(QString, subject);
    QFETCH(QString, remaining);
    QTextDocument doc;
    doc.setPlainText(letter);
    // The merge has to reach the subject too, otherwise the "merged before" row would return the
    // raw «Address».
    const QString got = ExtractEmailSubject(doc, fakeMerge({{QStringLiteral("\u00ABAddress\u00BB"), QStringLiteral("1 High St")}}),
                                            QStringLiteral("Acme Estates"));
    QCOMPARE(got, subject);
    QCOMPARE(doc.toPlainText(), remaining);
}

void tst_HWRichEdit::editFieldSaved()
{
    QTextEdit field;
    field.setHtml(QStringLiteral("<p>Turn left at <a href=\"mergefield:Town\">\u00ABTown\u00BB</a></p>"));
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        QTextEdit* editor = editorIn(dlg);
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), QStringLiteral("Turn left at \u00ABTown\u00BB"));
        editor->moveCursor(QTextCursor::End);
        editor->textCursor().insertText(QStringLiteral(", then right"));
        // Rejecting the dialog after a change does not drop the text at once; it leads to the save
        // question, which the click queued below answers.
        dlg.reject();
    });
    runner.click(QStringLiteral("Save"));
    EditRichTextField(nullptr, &field, QStringLiteral("Directions"), false);

    QCOMPARE(runner.faults(), 0);
    // The editor comes first, titled with the field's name, and the save question second.
    QCOMPARE(runner.seen().size(), 2);
    QCOMPARE(runner.seen()[0].title, QStringLiteral("Directions"));
    QVERIFY(runner.seen()[1].text.contains(QStringLiteral("Directions has been modified. Do you want to save changes?")));
    QCOMPARE(field.toPlainText(), QStringLiteral("Turn left at \u00ABTown\u00BB, then right"));
    // The plain text would look the same if saving had dropped the link, so the HTML is checked
    // for it.
    QVERIFY(field.toHtml().contains(QStringLiteral("mergefield:Town")));
    field.undo(); // the save is one change
    QCOMPARE(field.toPlainText(), QStringLiteral("Turn left at \u00ABTown\u00BB"));
}

void tst_HWRichEdit::editFieldNotSaved()
{
    QTextEdit field;
    field.setPlainText(QStringLiteral("Original"));
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        typeOver(editorIn(dlg), QStringLiteral("Changed"));
        dlg.reject();
    });
    runner.click(QStringLiteral("Don't Save"));
    EditRichTextField(nullptr, &field, QStringLiteral("Notes"), false);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.pending(), 0);
    // The editor's text was replaced before the answer, so editing must not write through to the
    // field until the user chooses to save.
    QCOMPARE(field.toPlainText(), QStringLiteral("Original"));
}

void tst_HWRichEdit::editFieldUnchangedAsksNothing()
{
    QTextEdit field;
    field.setPlainText(QStringLiteral("Original"));
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        QVERIFY(editorIn(dlg)->isReadOnly());
        dlg.reject();
    });
    // No click is queued here, because closing an unchanged editor must not bring up the save
    // question. The one dialog seen is the editor itself.
    EditRichTextField(nullptr, &field, QStringLiteral("Notes"), true);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(field.toPlainText(), QStringLiteral("Original"));
    EditRichTextField(nullptr, nullptr, QStringLiteral("Notes"), true); // no field: nothing shown
    QCOMPARE(runner.seen().size(), 1);
}

void tst_HWRichEdit::editFieldInstalledEditor()
{
    QTextEdit field;
    field.setPlainText(QStringLiteral("Original"));
    // Both start with values the checks below would refuse, so the test also fails if the factory
    // is not called.
    bool readOnlyPassed = true;
    QTextEdit* fieldPassed = nullptr;
    const RichTextEditorFactory previous = SetRichTextEditorFactory([&](QWidget* owner, bool readOnly, QTextEdit* f) {
        readOnlyPassed = readOnly;
        fieldPassed = f;
        RichTextEditorWindow w;
        w.dialog = std::make_unique<QDialog>(owner);
        w.dialog->setObjectName(QStringLiteral("LettersEditor"));
        // With the dialog as parent, the editor is deleted along with it and can be found by
        // editorIn.
        w.editor = new QTextEdit(w.dialog.get());
        return w;
    });
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        QCOMPARE(dlg.objectName(), QStringLiteral("LettersEditor"));
        typeOver(editorIn(dlg), QStringLiteral("New"));
        // Accepting with changed text asks the save question just as rejecting does, hence the
        // queued click.
        dlg.accept();
    });
    runner.click(QStringLiteral("Save"));
    EditRichTextField(nullptr, &field, QStringLiteral("Summary Details"), false);
    // The installed factory refers to locals of this function, so it must be replaced before they
    // go out of scope. It is done ahead of the checks because a failing QCOMPARE returns at once
    // and would skip it.
    SetRichTextEditorFactory(previous);

    QCOMPARE(runner.faults(), 0);
    QCOMPARE(readOnlyPassed, false);
    QCOMPARE(fieldPassed, &field);
    QCOMPARE(field.toPlainText(), QStringLiteral("New"));
}

// Widgets need a QApplication, which this macro creates and QTEST_APPLESS_MAIN does not.
QTEST_MAIN(tst_HWRichEdit)
#include "tst_hwrichedit.moc"
