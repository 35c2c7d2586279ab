/*
 * Tests the standard letter editor from its naming and margin rules up to its whole window on the
 * database. Rules are checked through free functions and data rows, the letter view and the find
 * and replace form on widgets of their own, and the window through TWPEditorForm with rows in
 * StandardLetters. Dialogs are modal, so a ScriptedDialogRunner is given its answers before the
 * action that opens them, and faults() or seen() is checked afterwards. init() and cleanup() wrap
 * each test in a fresh fixture state and temporary folder, while the database itself is started
 * once for the class.
 */
#include "letters/FieldList.h"
#include "letters/PickFields.h"
#include "letters/ReplaceFrm.h"
#include "letters/WPEditorFrm.h"
#include "letters/WPEditorRules.h"
#include "letters/WPPageFrm.h"
#include "letters/api/LetterWindows.h"
#include "letters/api/LettersModules.h"
#include "letters/api/MergeFields.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/report/LetterLayout.h"
#include "platform/system/Desktop.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HLMMessageFrm.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/BulletsDlg.h"
#include "shell/common/CheckListEdit.h"
#include "shell/common/LetterTextEdit.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/common/ParagraphDlg.h"
#include "shell/common/TabStopsDlg.h"
#include "shell/common/SymbolDlg.h"
#include "platform/text/SpellChecker.h"
#include "shell/data/DataModule.h"
#include "shell/data/DocConvert.h"
#include "shell/record/AdminListBar.h"
#include "ShellFixture.h"
#include "Shots.h"
#include "TestHelpers.h"

#include <QAction>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;
using hlm::test::InsertRow;

namespace {

// The program goes by either name, depending on the system, so one of them on the search path is
// enough.
bool officeAround()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
           || !QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty();
}

// A macro and not a function, because QFAIL and QSKIP return from the function they stand in,
// which has to be the test itself. Where the office suite is declared as required, its absence is
// a failure instead of a skip. The do/while makes it one statement.
#define REQUIRE_OFFICE()                                                          \
    do {                                                                          \
        if (!officeAround()) {                                                    \
            if (test::OfficeRequired())                                           \
                QFAIL("LibreOffice is needed for this test");                     \
            QSKIP("LibreOffice is not installed");                                \
        }                                                                         \
    } while (0)

// Builds a letter in the form the database stores: one paragraph with the escaped text, then each
// field followed by a blank. It passes through LetterDocument, so the result has the format that
// LetterDocument::fromHtml reads back. Without fields it is just the text.
QString storedLetterHtml(const QStringList& fields, const QString& text = QStringLiteral("Dear "))
{
    LetterDocument doc;
    QString html = QStringLiteral("<p>") + text.toHtmlEscaped();
    for (const QString& f : fields)
        html += MergeFieldHtml(f) + QStringLiteral(" ");
    html += QStringLiteral("</p>");
    SetDocumentHtml(doc.body(), html);
    return doc.toHtml();
}

// Answers a format dialog: sets its edits, then OK or Cancel.
using DialogStep = std::function<void(QDialog&)>;
// What the letter shows after the dialog's values were applied.
using LetterCheck = std::function<void(TLetterTextEdit&)>;

// Finds a widget by type and object name. A name that does not match is logged together with the
// dialog's name, since the steps use the result straight away and a renamed widget would be hard
// to trace otherwise.
template <typename T>
T* child(QDialog& dlg, const char* name)
{
    T* w = dlg.findChild<T*>(QLatin1String(name));
    if (!w)
        qWarning("no %s in %s", name, qPrintable(dlg.objectName()));
    return w;
}

// Clicks the real button, so the dialog's own handling of OK or Cancel runs. The dialog needs a
// button box that contains this button.
void press(QDialog& dlg, QDialogButtonBox::StandardButton which)
{
    dlg.findChild<QDialogButtonBox*>()->button(which)->click();
}

// Two paragraphs, a table, a picture and a text box; the objects' names
// tell where the cursor goes for each dialog.
void buildLetterFixture(TLetterTextEdit& edit)
{
    // The order of the parts matters: placeCursorFor() takes the first object character as the
    // picture, and the paragraph checks count blocks from 0, with the two text paragraphs as
    // blocks 0 and 1.
    edit.clear();
    QImage green(120, 60, QImage::Format_RGB32);
    green.fill(QColor(40, 110, 60));
    // Registers the picture under the address "pic", so the document finds it without a file.
    edit.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), green);
    QTextCursor c(edit.document());
    c.insertText(QStringLiteral("First paragraph"));
    c.insertBlock();
    c.insertText(QStringLiteral("Second paragraph"));
    c.insertBlock();
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QTextTable* table = c.insertTable(2, 2, tf);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Asking price"));
    // After insertTable the cursor stands in the first cell. A new cursor at the end of the
    // document keeps the picture out of the table.
    c = QTextCursor(edit.document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    QTextImageFormat picture;
    picture.setName(QStringLiteral("pic"));
    picture.setWidth(120);
    picture.setHeight(60);
    c.insertImage(picture);
    c.insertBlock();
    // insertTextBox() works at the editor's own cursor, so that has to be moved to the last
    // paragraph first.
    edit.setTextCursor(c);
    QVERIFY(edit.insertTextBox());
    // Forgets the steps that built the letter. Only then does "no undo available" mean that a
    // dialog changed nothing, and one undo lead back to this state.
    edit.document()->clearUndoRedoStacks();
}

// Puts the cursor where the dialog of the given kind finds its object. The picture is found by the
// character that stands for it in the plain text, the table and the text box by words inside them,
// two characters in. Other kinds get a selection over both paragraphs.
void placeCursorFor(TLetterTextEdit& edit, const QString& kind)
{
    QTextDocument* doc = edit.document();
    QTextCursor c(doc);
    if (kind == QLatin1String("picture")) {
        c.setPosition(doc->toPlainText().indexOf(QChar::ObjectReplacementCharacter));
    } else if (kind == QLatin1String("table")) {
        c.setPosition(doc->toPlainText().indexOf(QStringLiteral("Asking")) + 2);
    } else if (kind == QLatin1String("textbox")) {
        c.setPosition(doc->toPlainText().indexOf(QStringLiteral("Put any")) + 2);
    } else {
        // Across both paragraphs.
        c.setPosition(3);
        // From the fourth character of the first paragraph to the fourth of the second. Both are
        // selected only in part, yet paragraph settings have to reach both in full.
        c.setPosition(doc->findBlockByNumber(1).position() + 3, QTextCursor::KeepAnchor);
    }
    edit.setTextCursor(c);
}

// Returns what the editor reports: true if the letter was changed, false on Cancel and also on OK
// without a change. A kind not named here opens the text box dialog.
bool runEditor(TLetterTextEdit& edit, const QString& kind)
{
    if (kind == QLatin1String("paragraph"))
        return edit.editParagraph();
    if (kind == QLatin1String("bullets"))
        return edit.editBullets();
    if (kind == QLatin1String("tabs"))
        return edit.editTabStops();
    if (kind == QLatin1String("picture"))
        return edit.editPicture();
    if (kind == QLatin1String("table"))
        return edit.editTable();
    return edit.editTextBox();
}

// Blocks are counted from 0. The format is a copy, so changing it would not touch the letter.
QTextBlockFormat paragraph(TLetterTextEdit& edit, int n)
{
    return edit.document()->findBlockByNumber(n).blockFormat();
}

} // namespace

// Lets the two function types be used as columns of test data. The macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(DialogStep)
Q_DECLARE_METATYPE(LetterCheck)

class TstWPEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Rules.
    void rules_data();
    void rules();
    void newLetterPages_data();
    void newLetterPages();
    void officeLinksAreDecodedOnce();

    // The picker.
    void pickerPerKind_data();
    void pickerPerKind();
    void pickerSearchesAndSelects();

    // The letter view.
    void fieldsStayWhole();
    void droppedLabelInsertsField();
    void linksTextBoxesAndCapitals();
    void picturesWrapAndSymbolsAndSynonyms();
    void formatDialogs_data();
    void formatDialogs();
    void pictureMenuAndAutoWrap_data();
    void pictureMenuAndAutoWrap();
    void doubleClickOpensProperties();
    void linkEditing_data();
    void linkEditing();
    void fieldLabelsDragOntoTheLetter();

    // Find and replace.
    void replaceSteps();
    void replaceAllIsOneStepAndSparesFields();
    void replaceAllWithoutMatchChangesNothing();

    // The window on the database.
    void newLetterTakesMarginsAndMode();
    void footerWithoutRowAsksOnClose();
    void postRefusesEmptyDescription();
    void duplicateCopiesUnderNewDescription_data();
    void duplicateCopiesUnderNewDescription();
    void conflictingChangeIsReported();
    void mergeFieldFromPicker();
    void importAndExportThroughOffice();
    void headerAndFooterPrintPageNumbers();
    void opensThroughTheRegistry();

private:
    // The fixture's connection, the one the test rows are written and checked through.
    QSqlDatabase& db() { return m_fx.db(); }
    // Inserts a letter past the window and returns its key. LetterMode is set to 0, which differs
    // from the 16 that new, copied and imported letters get, so a mode that was carried over can
    // be told from the default.
    QString addLetter(const QString& desc, QChar kind, const QString& html = storedLetterHtml({}))
    {
        return InsertRow(db(), "StandardLetters",
                         {{"Desc", desc}, {"CustomerType", QString(kind)}, {"Letter", html.toUtf8()}, {"LetterMode", 0}});
    }
    // Sorted by description, so a comparison with a list does not depend on the order of
    // insertion.
    QStringList descriptions(QChar kind)
    {
        return sql::firstColumn(db(), "SELECT \"Desc\" FROM StandardLetters WHERE CustomerType = ? ORDER BY \"Desc\"",
                                {QString(kind)});
    }
    // Started once for the class; begin() and end() then frame each test.
    test::WindowFixture m_fx;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstWPEditor::initTestCase()
{
    QVERIFY(m_fx.start());
}

void TstWPEditor::cleanupTestCase()
{
    m_fx.stop();
}

// Names the two tables the tests write to. Several tests rely on starting without letters, such as
// the one that expects "1 Letters" in the grid's footer or the ones that compare the complete list
// of descriptions.
void TstWPEditor::init()
{
    QVERIFY(m_fx.begin({QStringLiteral("StandardLetters"), QStringLiteral("Phrases")}));
    m_fx.dm().AdminSettings.DoSpellChecking = false;
    m_dir = std::make_unique<QTemporaryDir>();
}

void TstWPEditor::cleanup()
{
    m_dir.reset();
    m_fx.end();
}

// A description may have 50 characters. "Copy of " takes 8 of them and leaves 42. A longer text is
// cut to 39 and gets three dots, which makes 42 again.
void TstWPEditor::rules_data()
{
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("copy");
    const QString d42 = QStringLiteral("Offer accepted - vendor confirmation letter");
    QTest::newRow("42 characters copied whole") << d42.left(42) << QStringLiteral("Copy of ") + d42.left(42);
    const QString d45 = QStringLiteral("Offer accepted - vendor confirmation letter B2");
    // One character over the limit would do; 45 also shows that the cut is at 39 and not merely
    // three characters from the end.
    QTest::newRow("45 characters cut to 39 and ...")
        << d45.left(45) << QStringLiteral("Copy of ") + d45.left(39) + QStringLiteral("...");
    QTest::newRow("outer blanks go") << QStringLiteral("  Viewing  ") << QStringLiteral("Copy of Viewing");
}

void TstWPEditor::rules()
{
    QFETCH(QString, desc);
    QFETCH(QString, copy);
    QCOMPARE(DuplicateDescription(desc), copy);
    // The limit holds for each row, whichever way the copy was built.
    QVERIFY(DuplicateDescription(desc).size() <= 50);
    // The description of an imported letter is its file name without folder and extension.
    QCOMPARE(ImportDescription(QDir(QDir::tempPath()).filePath(QStringLiteral("x/Offer accepted.rtf"))), QStringLiteral("Offer accepted"));
    // A file name of 60 characters is simply cut at 50. Unlike a copy, it gets no dots.
    QCOMPARE(ImportDescription(QStringLiteral("A").repeated(60) + QStringLiteral(".rtf")), QStringLiteral("A").repeated(50));
    QCOMPARE(LetterModeText(0), QString());
    QCOMPARE(LetterModeText(16), QStringLiteral("Img"));
    // Each bit adds its short name in a fixed order, with commas between: 1 is Hd, 4 is Sv, 8 is
    // Rvw, and 16 is Img. No bit set gives an empty text.
    QCOMPARE(LetterModeText(1 | 4 | 8), QStringLiteral("Hd,Sv,Rvw"));
    QCOMPARE(WPEditorCaption(QLatin1Char('B')), QStringLiteral("Standard Letter Editor - Applicant"));
    QCOMPARE(WPEditorCaption(QLatin1Char('M')), QStringLiteral("Standard Letter Editor - Marketing"));
}

// Settings are in inches and letters store twips, 1440 to the inch, so a top margin of 2 becomes
// 2880.
void TstWPEditor::newLetterPages_data()
{
    QTest::addColumn<QChar>("kind");
    QTest::addColumn<QList<double>>("inches");
    QTest::addColumn<QList<int>>("twips"); // top, bottom, left, right
    QTest::newRow("vendor 2,1,1,1") << QChar('V') << QList<double>{2, 1, 1, 1} << QList<int>{2880, 1440, 1440, 1440};
    // 1.0004 x 1440 = 1440.576 is rounded up to 1441, and 0.0003 x 1440 = 0.432 down to 0. Cutting
    // off the fraction would give 1440 for the first.
    QTest::newRow("rounded to the nearest twip") << QChar('B') << QList<double>{0.5, 1.0004, 0.75, 0.0003}
                                                 << QList<int>{720, 1441, 1080, 0};
    // Headers and footers are printed inside the page of a letter, so the margins from the
    // settings must not be applied to them.
    QTest::newRow("header has none") << QChar('H') << QList<double>{2, 1, 1, 1} << QList<int>{0, 0, 0, 0};
    QTest::newRow("footer has none") << QChar('F') << QList<double>{2, 1, 1, 1} << QList<int>{0, 0, 0, 0};
}

void TstWPEditor::newLetterPages()
{
    QFETCH(QChar, kind);
    QFETCH(QList<double>, inches);
    QFETCH(QList<int>, twips);
    // The order is top, bottom, left, right, as in the data rows.
    const LetterPageSetup page = NewLetterPage(kind, inches[0], inches[1], inches[2], inches[3]);
    QCOMPARE((QList<int>{page.marginTop, page.marginBottom, page.marginLeft, page.marginRight}), twips);
    // Read back as stored.
    LetterDocument doc;
    doc.page = page;
    // Writes the page setup into the HTML and reads it back, since a margin that is lost on the
    // way would be noticed only when the letter is opened again.
    const LetterPageSetup back = LetterDocument::fromHtml(doc.toHtml()).page;
    QCOMPARE((QList<int>{back.marginTop, back.marginBottom, back.marginLeft, back.marginRight}), twips);
}

// An office conversion escapes the names in field links. They have to be decoded exactly once, and
// only for merge fields: the web address keeps its "%20", as it is part of the address.
void TstWPEditor::officeLinksAreDecodedOnce()
{
    const QString html = QStringLiteral(
        "<p><a href=\"mergefield:Vendor%20Name%20-%20Full\">x</a> <a href=\"http://example.com/a%20b\">y</a>"
        " <a href=\"mergefield:Phrase%20-%2050%25%20off%20&amp;%20more\">z</a></p>");
    // The third link traces the rule: "%20" becomes a blank and "%25" a percent sign, which gives
    // "50% off". The percent sign must not be taken for the start of another escape. "&amp;" is
    // left to the HTML parser below.
    const QString decoded = DecodeOfficeFieldLinks(html);
    QTextDocument doc;
    doc.setHtml(decoded);
    QStringList hrefs;
    // Walks through the text pieces of each paragraph and collects the link targets in document
    // order, as the comparison below expects them.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                hrefs << it.fragment().charFormat().anchorHref();
    QCOMPARE(hrefs, (QStringList{"mergefield:Vendor Name - Full", "http://example.com/a%20b", "mergefield:Phrase - 50% off & more"}));
}

// Which fields are offered depends on the kind of letter. The rows hold samples from both sides:
// names that must be there, and names that belong to another kind or to a class that is not in
// use.
void TstWPEditor::pickerPerKind_data()
{
    QTest::addColumn<QChar>("kind");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("notOffered");
    const QStringList contact{"Contact - Surname", "Contact Address - Postcode"};
    QTest::newRow("vendor") << QChar('V')
                            << QStringList{"Advertising - Advertised in...", "Property Classification - 01", "Property Classification - 03",
                                           "Property Classification - 04", "Property Classification - 05",
                                           "Vendor Classification - 01", "Vendor Classification - 02", "Phrase - Greeting"}
                            << QStringList{"Contact - Surname", "Property Classification - 06", "Property Classification - 10",
                                           "Vendor Classification - 03", "Vendor Classification - 05"};
    QTest::newRow("marketing") << QChar('M') << QStringList{"Contact - Surname", "Contact Address - Postcode", "Vendor Name - Full"}
                               << QStringList{"Advertising - Advertised in..."};
    QTest::newRow("applicant") << QChar('B') << QStringList{"Applicant - Full Name"}
                               << QStringList{"Advertising - Advertised in...", "Contact - Surname"};
    QTest::newRow("header") << QChar('H') << QStringList{"Todays Date", "Branch - Email", "Phrase - Greeting"}
                            << QStringList{"Vendor Name - Full", "Contact - Surname", "Property Classification - 01"};
}

void TstWPEditor::pickerPerKind()
{
    QFETCH(QChar, kind);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, notOffered);
    // The phrase and the classes have to exist before the picker is built, because its list is
    // made only once.
    InsertRow(db(), "Phrases", {{"PhraseName", "Greeting"}, {"Phrase", "Hello"}});
    // Starts from an empty list, so only the classes added here are in use.
    m_fx.dm().Classifications.memTblClasses.clear();
    // The negative ids -21 and -22 are what the rows expect as "Vendor Classification - 01" and "-
    // 02". The positive ones belong to the property.
    for (int id : {1, 2, 3, 4, 5, -21, -22})
        m_fx.dm().Classifications.memTblClasses.append({id, QStringLiteral("Class %1").arg(id)});
    m_fx.dm().Classifications.memTblClasses.append({6, QString()}); // not in use
    TWPEditorForm form(nullptr, kind);
    // The first call builds the picker; the end of the test checks that a second call returns the
    // same one.
    TPickFields* picker = form.FieldsDlg();
    QStringList listed;
    for (int i = 0; i < picker->gPicklist->count(); ++i)
        listed << picker->gPicklist->item(i)->text();
    for (const QString& name : offered)
        QVERIFY2(listed.contains(name), qPrintable(name));
    for (const QString& name : notOffered)
        QVERIFY2(!listed.contains(name), qPrintable(name));
    // The list must already be sorted as QString compares, since it is compared with a sorted copy
    // of itself.
    QStringList sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(listed, sorted);
    // The one list of the resolver, no second one.
    QStringList expected = PickerFieldNames(kind.toLatin1(), DefinedClassIDs(), {QStringLiteral("Greeting")});
    // Names that occur twice are listed once in the picker, so the expected list is brought to the
    // same form before the two are compared.
    expected.removeDuplicates();
    std::sort(expected.begin(), expected.end());
    QCOMPARE(listed, expected);
    // The size is pinned for the header with the one phrase from above. A new field for headers,
    // or one taken away, changes this number.
    if (kind == QLatin1Char('H'))
        QCOMPARE(listed.size(), 33);
    QCOMPARE(form.FieldsDlg(), picker); // built once
}

void TstWPEditor::pickerSearchesAndSelects()
{
    {
        TPickFields empty(nullptr);
        empty.show();
        QVERIFY(!empty.aSelect->isEnabled()); // no row to focus
        // Triggering the disabled action must do nothing: the result stays 0 and the picker is not
        // accepted with an empty name.
        empty.aSelect->trigger();
        QCOMPARE(empty.result(), 0);
    }
    TPickFields picker(nullptr);
    // The names are added unsorted, between BeginUpdate and EndUpdate.
    picker.BeginUpdate();
    for (const char* name : {"Vendor Name - Full", "Branch - Name", "Todays Date", "Vendor - Email", "Branch - Fax"})
        picker.AddItem(QString::fromLatin1(name));
    picker.EndUpdate();
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // The keys are taken together as the start of a name. "Vendor" alone also fits "Vendor Name -
    // Full"; with the blank and the dash only "Vendor - Email" is left.
    QTest::keyClicks(picker.gPicklist, QStringLiteral("Vendor -"));
    QCOMPARE(picker.SelectedField(), QStringLiteral("Vendor - Email"));
    QVERIFY(picker.aSelect->isEnabled());
    picker.aSelect->trigger();
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    // Runs only when a folder for screenshots is set, and then with the full list of the vendor
    // letter.
    if (!test::ShotFolder().isEmpty()) {
        TWPEditorForm form(nullptr, QLatin1Char('V'));
        TPickFields* full = form.FieldsDlg();
        full->show();
        QTest::keyClicks(full->gPicklist, QStringLiteral("Vendor Sol"));
        test::Shoot(*full, QStringLiteral("wpeditor-picker"));
    }
}

// A merge field has to behave like one character for typing, deleting and selecting. The text
// starts with "Dear ", so the field covers positions 5 to 29: 22 characters of name and the two
// angle quotes.
void TstWPEditor::fieldsStayWhole()
{
    TLetterTextEdit edit;
    edit.setHtml(QStringLiteral("<p>Dear ") + MergeFieldHtml(QStringLiteral("Vendor Name - Greeting")) + QStringLiteral(",</p>"));
    edit.show();
    QTextDocument& doc = *edit.document();
    const QString field = QStringLiteral("\u00ABVendor Name - Greeting\u00BB");
    QTextCursor c(&doc);
    // Typing inside the field goes after it.
    c.setPosition(8);
    edit.setTextCursor(c);
    // The cursor at 8 stands three characters into the field. The X must not split the name, so it
    // lands behind the closing quote, at 29.
    QTest::keyClicks(&edit, QStringLiteral("X"));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Dear ") + field + QStringLiteral("X,"));
    QCOMPARE(LetterDocument::fromHtml(doc.toHtml()).mergeFieldNames(), QStringList{"Vendor Name - Greeting"});
    // The X is plain text, not part of the field.
    int s = 0, e = 0;
    // The span has the length of the field without the X, so the typed letter did not take over
    // the link format of the field. The position right behind the span belongs to no field.
    QVERIFY(MergeFieldSpanAt(doc, 6, &s, &e));
    QCOMPARE(e - s, field.size());
    QVERIFY(!MergeFieldSpanAt(doc, e, nullptr, nullptr));
    // Backspace after the field (once the X is gone) takes it whole.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // The first Backspace removed the X; this one meets the end of the field and removes all of
    // it.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(doc.toPlainText(), QStringLiteral("Dear ,"));
    // One undo brings the field back whole, as its removal was a single step. The X stays gone.
    edit.undo();
    QCOMPARE(doc.toPlainText(), QStringLiteral("Dear ") + field + QStringLiteral(","));
    // Delete before it takes it whole too.
    c.setPosition(5);
    edit.setTextCursor(c);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(doc.toPlainText(), QStringLiteral("Dear ,"));
    edit.undo();
    // A selection cutting into it is widened to the whole field.
    c.setPosition(2);
    // Positions 2 to 9 cover "ar " and the first four characters of the field. Widened to the
    // field's end, what remains is "De" and the comma, with the Y between them.
    c.setPosition(9, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    QTest::keyClicks(&edit, QStringLiteral("Y"));
    QCOMPARE(doc.toPlainText(), QStringLiteral("DeY,"));
    QVERIFY(LetterDocument::fromHtml(doc.toHtml()).mergeFieldNames().isEmpty());
}

// A label dragged from the field list is told from other dropped data by its own mime data. It
// becomes a field at the point of the drop, not at the cursor.
void TstWPEditor::droppedLabelInsertsField()
{
    TLetterTextEdit edit;
    edit.resize(400, 200);
    edit.setPlainText(QStringLiteral("Dear Sir"));
    edit.show();
    // Positions in the view mean something only once the window is shown and laid out, so the
    // tests that aim with the mouse wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    std::unique_ptr<QMimeData> data(FieldLabelMimeData(QStringLiteral("Vendor - Email")));
    // A new cursor stands at the start of the text, so the field is expected before "Dear Sir".
    const QPoint at = edit.cursorRect(QTextCursor(edit.document())).center();
    QVERIFY(edit.dropFieldLabel(data.get(), at));
    QMimeData plain;
    plain.setText(QStringLiteral("x"));
    // False means "not mine": nothing is inserted, and the caller can let the editor handle the
    // drop.
    QVERIFY(!edit.dropFieldLabel(&plain, at)); // plain text drops as text, by the editor itself
    QCOMPARE(LetterDocument::fromHtml(edit.toHtml()).mergeFieldNames(), QStringList{"Vendor - Email"});
    QVERIFY(edit.toPlainText().endsWith(QStringLiteral("Dear Sir")));
}

// Covers three independent features of the letter view in turn, clearing the text between them.
void TstWPEditor::linksTextBoxesAndCapitals()
{
    TLetterTextEdit edit;
    edit.resize(500, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Only web addresses become links.
    QVERIFY(!edit.insertLink(QStringLiteral("file:///etc/passwd")));
    QVERIFY(!edit.insertLink(QStringLiteral("javascript:alert(1)")));
    QVERIFY(edit.toPlainText().isEmpty());
    QVERIFY(edit.insertLink(QStringLiteral("https://www.hollowmere.example/"), QStringLiteral("our site")));
    // Takes the place of the desktop for as long as it lives, so following the link records the
    // address and opens no browser.
    RecordingDesktopLauncher desktop;
    // A few pixels to the right of the start, so that the point falls on the first letter of the
    // link and not on its edge.
    const QPoint onLink = edit.cursorRect(QTextCursor(edit.document())).center() + QPoint(4, 0);
    QVERIFY(edit.followLinkAt(onLink));
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.hollowmere.example/"))});
    QVERIFY(edit.visitedLinks().contains(QStringLiteral("https://www.hollowmere.example/")));
    QCOMPARE(edit.extraSelections().size(), 1); // drawn green, the letter unchanged
    QVERIFY(!edit.toHtml().contains(QStringLiteral("#008000")));

    // A text box in the body; none inside a box.
    edit.clear();
    edit.setExtraSelections({});
    QVERIFY(edit.insertTextBox());
    // After insertion the cursor is inside the new box with the sample text selected, so that
    // typing replaces it.
    QTextFrame* box = edit.textCursor().currentFrame();
    QVERIFY(box != edit.document()->rootFrame());
    // A box is a floating frame with a border. It has to be a frame of its own and not the root
    // frame, which is the document itself.
    QCOMPARE(box->frameFormat().position(), QTextFrameFormat::FloatLeft);
    QVERIFY(box->frameFormat().border() > 0);
    QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("Put any text here!"));
    QVERIFY(!edit.insertTextBox());
    // The refused second box must not leave an empty frame behind.
    QCOMPARE(edit.document()->rootFrame()->childFrames().size(), 1);

    // Capitals at the start of a paragraph.
    edit.clear();
    // The setting applies only while it is on: "dear" becomes "Dear", and "sir" stays small as it
    // does not start the paragraph. After it is turned off, the next paragraph keeps its small
    // letter.
    edit.setCapitaliseParagraphs(true);
    QTest::keyClicks(&edit, QStringLiteral("dear sir"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("Dear sir"));
    edit.setCapitaliseParagraphs(false);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, QStringLiteral("yours"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("Dear sir\nyours"));
}

// Goes through picture wrapping, paragraph borders, tab stops, symbols and synonyms. The first
// four parts that touch a letter work on the same one, so each depends on the text the one before
// left behind.
void TstWPEditor::picturesWrapAndSymbolsAndSynonyms()
{
    TLetterTextEdit edit;
    edit.show();
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    edit.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), red);
    edit.insertPlainText(QStringLiteral("Before "));
    QTextImageFormat picture;
    picture.setName(QStringLiteral("pic"));
    edit.textCursor().insertImage(picture);
    edit.insertPlainText(QStringLiteral(" after"));
    // The cursor stands after " after", so there is no picture to wrap and the call has to report
    // that it did nothing.
    QVERIFY(!edit.setImageWrap(TLetterTextEdit::ImageWrap::Left)); // the cursor is not at the picture
    QTextCursor c = edit.textCursor();
    // "Before " has seven characters, so 7 is the position right before the picture.
    c.setPosition(7);
    edit.setTextCursor(c);
    QVERIFY(edit.setImageWrap(TLetterTextEdit::ImageWrap::Left));
    // Wrapping puts the picture into a floating frame, which shows as a child of the root frame.
    QList<QTextFrame*> frames = edit.document()->rootFrame()->childFrames();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.first()->frameFormat().position(), QTextFrameFormat::FloatLeft);
    // Changing the side has to leave the picture in a frame at the right, without the cursor being
    // placed again.
    QVERIFY(edit.setImageWrap(TLetterTextEdit::ImageWrap::Right));
    QCOMPARE(edit.document()->rootFrame()->childFrames().first()->frameFormat().position(), QTextFrameFormat::FloatRight);
    // Off takes the picture out of its frame again and puts it back into the line. The checks
    // below make sure that picture and text come back unchanged and without an extra paragraph.
    QVERIFY(edit.setImageWrap(TLetterTextEdit::ImageWrap::Off));
    QVERIFY(edit.document()->rootFrame()->childFrames().isEmpty());
    QVERIFY(edit.toHtml().contains(QStringLiteral("src=\"pic\"")));
    QCOMPARE(edit.toPlainText(), QStringLiteral("Before \uFFFC after"));

    // Paragraph borders, side by side; the text stays.
    edit.toggleParagraphBorder(TLetterTextEdit::BorderSide::Bottom);
    edit.toggleParagraphBorder(TLetterTextEdit::BorderSide::Top);
    QVERIFY(edit.hasParagraphBorder(TLetterTextEdit::BorderSide::Bottom));
    QVERIFY(edit.hasParagraphBorder(TLetterTextEdit::BorderSide::Top));
    QVERIFY(!edit.hasParagraphBorder(TLetterTextEdit::BorderSide::Left));
    QCOMPARE(edit.document()->rootFrame()->childFrames().size(), 1); // one box for both sides
    // The same call that set a side removes it again.
    edit.toggleParagraphBorder(TLetterTextEdit::BorderSide::Top);
    QVERIFY(!edit.hasParagraphBorder(TLetterTextEdit::BorderSide::Top));
    QVERIFY(edit.toPlainText().contains(QStringLiteral("Before \uFFFC after")));
    // Tab stops of the paragraph.
    edit.setTabStops({200, 50});
    // The stops were given as 200 and 50 and come back in rising order.
    QCOMPARE(edit.tabStops(), (QList<qreal>{50, 200}));

    // Symbols.
    ScriptedDialogRunner runner;
    TSymbolForm symbols(nullptr);
    // The buttons are searched by their text, so the test does not depend on where the sign stands
    // in the form.
    const auto buttons = symbols.findChildren<QPushButton*>();
    auto pound = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->text() == QStringLiteral("£"); });
    QVERIFY(pound != buttons.end());
    (*pound)->click();
    QCOMPARE(symbols.Chosen, QStringLiteral("£"));

    // Synonyms replace the word at the cursor, never a field's name.
    QTemporaryDir dir;
    // A tiny thesaurus: the encoding, the word with its number of meanings, and one line per
    // meaning. The index below gives the byte at which the word starts. "UTF-8" and its line feed
    // take 6 bytes, hence "house|6". If the text before the word changes, that number has to
    // change too.
    const QByteArray dat = "UTF-8\nhouse|1\n(noun)|home|dwelling\n";
    QFile datFile(dir.filePath(QStringLiteral("th_en_GB_v2.dat")));
    QVERIFY(datFile.open(QIODevice::WriteOnly));
    datFile.write(dat);
    datFile.close();
    QFile idx(dir.filePath(QStringLiteral("th_en_GB_v2.idx")));
    QVERIFY(idx.open(QIODevice::WriteOnly));
    idx.write("UTF-8\n1\nhouse|6\n");
    idx.close();
    TThesaurus thesaurus;
    // The files are looked for by name in the folders given, so they must be closed, and with that
    // written out, before this call.
    QVERIFY(thesaurus.Open({dir.path()}));
    TLetterTextEdit words;
    words.setHtml(QStringLiteral("<p>A fine house ") + MergeFieldHtml(QStringLiteral("house")) + QStringLiteral("</p>"));
    QTextCursor w = words.textCursor();
    // "A fine " takes seven characters, so position 9 lies inside "house", and the form has to
    // find the word's ends itself.
    w.setPosition(9);
    words.setTextCursor(w);
    TThesaurusForm form(nullptr, &words, thesaurus);
    QCOMPARE(form.Word(), QStringLiteral("house"));
    QCOMPARE(form.lbSynonyms->count(), 3); // the heading and two synonyms
    // With no synonym picked the word stays as it is.
    QVERIFY(!form.ReplaceWord());
    // Row 0 is the heading of the meaning, row 1 "home" and row 2 "dwelling".
    form.lbSynonyms->setCurrentRow(2);
    QVERIFY(form.ReplaceWord());
    QVERIFY(words.toPlainText().startsWith(QStringLiteral("A fine dwelling ")));
    // The first "house" has been replaced, so the search now finds the one in the field's name.
    // One character further lies inside the field.
    w.setPosition(words.toPlainText().indexOf(QStringLiteral("house")) + 1);
    words.setTextCursor(w);
    TThesaurusForm inField(nullptr, &words, thesaurus);
    inField.lbSynonyms->setCurrentRow(1);
    // Replacing it would leave a field whose name no longer fits any data, so the call refuses and
    // the name is checked below.
    QVERIFY(!inField.ReplaceWord());
    QCOMPARE(LetterDocument::fromHtml(words.toHtml()).mergeFieldNames(), QStringList{"house"});
}

// A row gives the dialog's kind, a step that fills it in and closes it, whether the letter should
// change, and a check of the result. The step runs while the dialog is open, the check only for
// rows that change something.
void TstWPEditor::formatDialogs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DialogStep>("answer");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<LetterCheck>("check");
    // Rows that change nothing need no check of their own: formatDialogs() compares the whole
    // letter for them.
    const LetterCheck none = [](TLetterTextEdit&) {};
    // The dialogs show centimetres and the document stores pixels, so expected values are
    // converted the same way.
    const auto cm = [](double v) { return v * DocPixelsPerCm; };

    // A left indent of 2 cm with a first line of -1 cm makes a hanging indent: the first line
    // starts at 1 cm, the others at 2 cm.
    QTest::newRow("paragraph: centred, indented, hanging") << "paragraph" << DialogStep([](QDialog& d) {
        child<QComboBox>(d, "cbAlignment")->setCurrentIndex(1);
        child<QDoubleSpinBox>(d, "edLeft")->setValue(2);
        child<QDoubleSpinBox>(d, "edFirstLine")->setValue(-1);
        test::Shoot(d, QStringLiteral("wpeditor-paragraph"));
        press(d, QDialogButtonBox::Ok);
    }) << true << LetterCheck([cm](TLetterTextEdit& e) {
        // Both selected paragraphs have to take the values, although the selection covers each
        // only in part.
        for (int n : {0, 1}) {
            QCOMPARE(paragraph(e, n).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
            QCOMPARE(paragraph(e, n).leftMargin(), cm(2));
            QCOMPARE(paragraph(e, n).textIndent(), cm(-1));
        }
        QCOMPARE(paragraph(e, 2).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft); // outside the selection
    });
    // Points are stored as pixels at 0.75 pt each: a line height of 18 pt becomes 24 and a space
    // of 6 pt becomes 8.
    QTest::newRow("paragraph: exactly 18 pt, 6 pt after, page break") << "paragraph" << DialogStep([](QDialog& d) {
        child<QComboBox>(d, "cbSpacing")->setCurrentIndex(int(TParagraphValues::Spacing::Exactly));
        child<QDoubleSpinBox>(d, "edLineHeight")->setValue(18);
        child<QDoubleSpinBox>(d, "edAfter")->setValue(6);
        child<QCheckBox>(d, "cbPageBreak")->setChecked(true);
        press(d, QDialogButtonBox::Ok);
    }) << true << LetterCheck([](TLetterTextEdit& e) {
        const QTextBlockFormat f = paragraph(e, 1);
        QCOMPARE(f.lineHeightType(), int(QTextBlockFormat::FixedHeight));
        QCOMPARE(f.lineHeight(), 24.0);
        QCOMPARE(f.bottomMargin(), 8.0);
        QVERIFY(f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    });
    QTest::newRow("paragraph: cancelled") << "paragraph" << DialogStep([](QDialog& d) {
        child<QDoubleSpinBox>(d, "edLeft")->setValue(3);
        press(d, QDialogButtonBox::Cancel);
    }) << false << none;
    // OK alone is no change, so it must leave neither a difference nor an undo step.
    QTest::newRow("paragraph: OK with nothing changed") << "paragraph"
                                                        << DialogStep([](QDialog& d) { press(d, QDialogButtonBox::Ok); })
                                                        << false << none;
    // Level 2 is stored as the indent of the list. Prefix and suffix go around the number, so the
    // second paragraph shows "(II)".
    QTest::newRow("bullets: roman numbers in brackets, level 2") << "bullets" << DialogStep([](QDialog& d) {
        child<QComboBox>(d, "cbStyle")->setCurrentText(QStringLiteral("I, II, III"));
        child<QSpinBox>(d, "edLevel")->setValue(2);
        child<QLineEdit>(d, "edPrefix")->setText(QStringLiteral("("));
        child<QLineEdit>(d, "edSuffix")->setText(QStringLiteral(")"));
        test::Shoot(d, QStringLiteral("wpeditor-bullets"));
        press(d, QDialogButtonBox::Ok);
    }) << true << LetterCheck([](TLetterTextEdit& e) {
        QTextList* list = e.document()->findBlockByNumber(0).textList();
        QVERIFY(list);
        // Two lists of one item each would both start at I, so both paragraphs must belong to the
        // same one.
        QCOMPARE(e.document()->findBlockByNumber(1).textList(), list); // one list for both
        QCOMPARE(list->format().style(), QTextListFormat::ListUpperRoman);
        QCOMPARE(list->format().indent(), 2);
        QCOMPARE(list->itemText(e.document()->findBlockByNumber(1)), QStringLiteral("(II)"));
    });
    QTest::newRow("bullets: cancelled") << "bullets" << DialogStep([](QDialog& d) {
        child<QComboBox>(d, "cbStyle")->setCurrentIndex(1);
        press(d, QDialogButtonBox::Cancel);
    }) << false << none;
    // The stops are entered as 5, 9 and 2.5 cm and listed as 2.5, 5 and 9. Row 2 is therefore 9
    // cm, and deleting it leaves the decimal stop at 2.5 and the left one at 5.
    QTest::newRow("tab stops: two inserted, one deleted") << "tabs" << DialogStep([](QDialog& d) {
        // The cast to a reference throws if another dialog has opened, so the step cannot work on
        // the wrong form.
        auto& form = dynamic_cast<TTabStopsForm&>(d);
        form.edPosition->setValue(5);
        form.btnInsert->click();
        form.edPosition->setValue(9);
        form.btnInsert->click();
        form.edPosition->setValue(2.5);
        form.cbKind->setCurrentText(QStringLiteral("Decimal"));
        form.btnInsert->click();
        QCOMPARE(form.lbStops->count(), 3);
        form.lbStops->setCurrentRow(2); // 9 cm
        form.btnDelete->click();
        test::Shoot(d, QStringLiteral("wpeditor-tabstops"));
        press(d, QDialogButtonBox::Ok);
    }) << true << LetterCheck([cm](TLetterTextEdit& e) {
        for (int n : {0, 1}) {
            const QList<QTextOption::Tab> tabs = paragraph(e, n).tabPositions();
            QCOMPARE(tabs.size(), 2);
            QCOMPARE(tabs.at(0).position, cm(2.5));
            // A decimal stop is Qt's delimiter tab, which aligns at a character.
            QCOMPARE(tabs.at(0).type, QTextOption::DelimiterTab);
            QCOMPARE(tabs.at(1).position, cm(5));
            QCOMPARE(tabs.at(1).type, QTextOption::LeftTab);
        }
    });
    QTest::newRow("tab stops: cancelled") << "tabs" << DialogStep([](QDialog& d) {
        auto& form = dynamic_cast<TTabStopsForm&>(d);
        form.btnInsert->click();
        press(d, QDialogButtonBox::Cancel);
    }) << false << none;
    // Only the width is set. The picture is 120 by 60 pixels, twice as wide as high, so 6 cm of
    // width must bring the height to 3 cm.
    QTest::newRow("picture: width keeps the proportions, floats right") << "picture" << DialogStep([](QDialog& d) {
        child<QDoubleSpinBox>(d, "edWidth")->setValue(6);
        child<QComboBox>(d, "cbWrap")->setCurrentText(QStringLiteral("Right"));
        press(d, QDialogButtonBox::Ok);
    }) << true << LetterCheck([cm](TLetterTextEdit& e) {
        QCOMPARE(e.imageWrap(), TImageWrap::Right);
        const TPictureValues v = e.pictureValues();
        QCOMPARE(v.width, cm(6));
        QCOMPARE(v.height, cm(3));
    });
    QTest::newRow("picture: cancelled") << "picture" << DialogStep([](QDialog& d) {
        child<QDoubleSpinBox>(d, "edWidth")->setValue(2);
        press(d, QDialogButtonBox::Cancel);
    }) << false << none;
    // A line width of 0 has to turn the border style off as well, not only set the width to
    // nothing.
    QTest::newRow("table: no lines, 60 %, centred") << "table" << DialogStep([](QDialog& d) {
        child<QDoubleSpinBox>(d, "edBorder")->setValue(0);
        child<QDoubleSpinBox>(d, "edWidth")->setValue(60);
        child<QComboBox>(d, "cbAlignment")->setCurrentIndex(1);
        press(d, QDialogButtonBox::Ok);
    }) << true << LetterCheck([](TLetterTextEdit& e) {
        const QTextTableFormat f = e.textCursor().currentTable()->format();
        QCOMPARE(f.borderStyle(), QTextFrameFormat::BorderStyle_None);
        QCOMPARE(f.width(), QTextLength(QTextLength::PercentageLength, 60));
        QCOMPARE(f.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    });
    // 2 pt of border are stored as 2 / 0.75, about 2.67 pixels. The side shows in the values and
    // in the float of the frame around the cursor.
    QTest::newRow("text box: wider, at the right, 2 pt frame") << "textbox" << DialogStep([](QDialog& d) {
        child<QDoubleSpinBox>(d, "edWidth")->setValue(8);
        child<QDoubleSpinBox>(d, "edBorder")->setValue(2);
        child<QComboBox>(d, "cbSide")->setCurrentIndex(1);
        press(d, QDialogButtonBox::Ok);
    }) << true << LetterCheck([cm](TLetterTextEdit& e) {
        const TTextBoxValues v = e.textBoxValues();
        QCOMPARE(v.width, cm(8));
        QVERIFY(v.right);
        QCOMPARE(v.border, 2 / 0.75);
        QCOMPARE(e.textCursor().currentFrame()->frameFormat().position(), QTextFrameFormat::FloatRight);
    });
    QTest::newRow("text box: cancelled") << "textbox" << DialogStep([](QDialog& d) {
        child<QComboBox>(d, "cbSide")->setCurrentIndex(1);
        press(d, QDialogButtonBox::Cancel);
    }) << false << none;
}

// One body for all format dialogs: build the letter, place the cursor, let the scripted answer run
// and compare.
void TstWPEditor::formatDialogs()
{
    QFETCH(QString, kind);
    QFETCH(DialogStep, answer);
    QFETCH(bool, changes);
    QFETCH(LetterCheck, check);
    TLetterTextEdit edit;
    edit.resize(700, 500);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    buildLetterFixture(edit);
    placeCursorFor(edit, kind);
    // Taken after the letter is built and before the dialog opens; both ends of the test are
    // measured against it.
    const QString before = edit.toHtml();
    ScriptedDialogRunner runner;
    // Has to be queued first, as runEditor() does not return before the dialog is closed.
    runner.expect(answer);
    QCOMPARE(runEditor(edit, kind), changes);
    QCOMPARE(runner.faults(), 0);
    if (!changes) {
        // Cancel and an unchanged OK must leave the same HTML and add nothing to the undo stack.
        QCOMPARE(edit.toHtml(), before);
        QVERIFY(!edit.document()->isUndoAvailable());
        return;
    }
    check(edit);
    // A failed comparison inside the check only leaves the check itself, so the test has to stop
    // here on its own.
    if (QTest::currentTestFailed())
        return;
    // The whole change is one step back.
    edit.undo();
    QCOMPARE(edit.toHtml(), before);
    QVERIFY(!edit.document()->isUndoAvailable());
}

// Auto chooses the side by where the picture stands in its line: at the start it floats left,
// behind a hundred letters right. Alone puts it in a frame that does not float, so no text runs
// beside it. As a character it has no frame, shown as -1.
void TstWPEditor::pictureMenuAndAutoWrap_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("wrap");
    QTest::addColumn<int>("position"); // of the picture's frame; -1 for none
    QTest::newRow("auto, at the start of the line: left") << QString() << int(TImageWrap::Auto) << int(QTextFrameFormat::FloatLeft);
    QTest::newRow("auto, at the end of a long line: right") << QString(100, QLatin1Char('x')) << int(TImageWrap::Auto)
                                                              << int(QTextFrameFormat::FloatRight);
    QTest::newRow("alone, no text beside it") << QStringLiteral("Text ") << int(TImageWrap::Alone) << int(QTextFrameFormat::InFlow);
    QTest::newRow("as character") << QStringLiteral("Text ") << int(TImageWrap::Off) << -1;
}

// Opens the picture menu with the mouse and with the keyboard, then applies the wrapping and
// checks the frame, now and after a round trip through HTML.
void TstWPEditor::pictureMenuAndAutoWrap()
{
    QFETCH(QString, before);
    QFETCH(int, wrap);
    QFETCH(int, position);
    TLetterTextEdit edit;
    edit.resize(600, 300);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    edit.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), red);
    QFont narrow = edit.font();
    // The small font keeps the hundred letters of the second row short against the 600 pixels of
    // the view, as the automatic side depends on the picture's place in the line.
    narrow.setPixelSize(8);
    edit.document()->setDefaultFont(narrow);
    edit.insertPlainText(before);
    QTextImageFormat picture;
    picture.setName(QStringLiteral("pic"));
    edit.textCursor().insertImage(picture);
    edit.insertPlainText(QStringLiteral(" after"));
    // A right click on the picture selects it and opens the picture menu.
    QTextCursor at(edit.document());
    at.setPosition(before.size());
    // The cursor before the picture marks its left edge. 10 and 8 pixels further is inside a
    // picture of 40 by 30.
    const QPoint onPicture = edit.cursorRect(at).topLeft() + QPoint(10, 8);
    QCOMPARE(edit.objectAt(onPicture), TLetterTextEdit::ObjectKind::Picture);
    QContextMenuEvent right(QContextMenuEvent::Mouse, onPicture, edit.viewport()->mapToGlobal(onPicture));
    // The menu opens without blocking, so control comes back at once and the open menu can be
    // inspected as a child of the editor.
    QApplication::sendEvent(edit.viewport(), &right);
    QMenu* menu = edit.findChild<QMenu*>(QStringLiteral("mnPicture"));
    QVERIFY(menu && menu->isVisible());
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            captions << a->text();
    QCOMPARE(captions, (QStringList{"As character", "Para - Auto wrap left or right", "Page - No wrappng", "Picture Properties..."}));
    QVERIFY(!edit.pictureCursor().isNull());
    // The right click has selected exactly the one character that stands for the picture.
    QCOMPARE(edit.textCursor().selectedText(), QString(QChar::ObjectReplacementCharacter));
    if (before.isEmpty())
        test::Shoot(*menu, QStringLiteral("wpeditor-picturemenu"));
    menu->close();
    // Without this the search by name below could find the old menu instead of the one opened by
    // the key.
    delete menu;
    // From the keyboard: the menu key beside the picture opens the same menu.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, edit.cursorRect().center(), edit.mapToGlobal(edit.cursorRect().center()));
    QApplication::sendEvent(&edit, &key);
    menu = edit.findChild<QMenu*>(QStringLiteral("mnPicture"));
    QVERIFY(menu && menu->isVisible());
    menu->close();
    // Works on the picture selected by the right click.
    QVERIFY(edit.setImageWrap(TImageWrap(wrap)));
    const QList<QTextFrame*> frames = edit.document()->rootFrame()->childFrames();
    if (position < 0) {
        QVERIFY(frames.isEmpty());
    } else {
        QCOMPARE(frames.size(), 1);
        QCOMPARE(int(frames.first()->frameFormat().position()), position);
        QCOMPARE(frames.first()->frameFormat().width().rawValue(), 40.0); // as wide as the picture, room beside it
    }
    QVERIFY(edit.toPlainText().contains(QStringLiteral(" after")));
    // Stored and read back, the picture is still known as floating.
    if (position >= 0) {
        // A second editor stands for opening the stored letter. It needs the picture registered
        // again, because the HTML holds only its name.
        TLetterTextEdit again;
        again.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic")), red);
        again.setHtml(edit.toHtml());
        QTextCursor c(again.document());
        c.setPosition(again.toPlainText().indexOf(QChar::ObjectReplacementCharacter));
        again.setTextCursor(c);
        // Auto is settled when it is applied and read back as the side it chose. The other values
        // are read back as they were set.
        QCOMPARE(int(again.imageWrap()), wrap == int(TImageWrap::Auto) ? int(edit.imageWrap()) : wrap);
    }
}

// A double click opens the properties of a picture or a table, but keeps its usual meaning on a
// word.
void TstWPEditor::doubleClickOpensProperties()
{
    TLetterTextEdit edit;
    edit.resize(700, 500);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    buildLetterFixture(edit);
    ScriptedDialogRunner runner;
    QStringList opened;
    // Two answers for three double clicks: the last one must not open a dialog. Each answer notes
    // the form's name and cancels, so the letter stays as built.
    for (int i = 0; i < 2; ++i)
        runner.expect([&opened](QDialog& d) {
            opened << d.objectName();
            press(d, QDialogButtonBox::Cancel);
        });
    // On the picture.
    placeCursorFor(edit, QStringLiteral("picture"));
    QTextCursor at = edit.textCursor();
    // The offset lies well inside the picture of 120 by 60 pixels.
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(at).topLeft() + QPoint(20, 10));
    // On the bare space of a table cell: right of the text of its first cell.
    placeCursorFor(edit, QStringLiteral("table"));
    at = edit.textCursor();
    at.movePosition(QTextCursor::EndOfBlock);
    // 40 pixels beyond the end of the cell's text is empty space that still belongs to the table.
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(at).center() + QPoint(40, 0));
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(opened, (QStringList{"PictureForm", "TableForm"}));
    // On a word, a double click selects it, as always.
    placeCursorFor(edit, QStringLiteral("paragraph"));
    QTextCursor word(edit.document());
    word.setPosition(2);
    QTest::mouseDClick(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(word).center());
    QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("First"));
    // Still two dialogs, so the double click on the word has opened none.
    QCOMPARE(runner.seen().size(), 2);
}

// The last two columns give the outcome: the link that is there afterwards, and whether a message
// was shown. A refused address and a cancelled dialog both leave the old link, but only the
// refusal is announced.
void TstWPEditor::linkEditing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // the link afterwards
    QTest::addColumn<bool>("refused"); // told "Only web addresses..."
    const QString old = QStringLiteral("https://www.hollowmere.example/");
    QTest::newRow("https") << "https://www.example.org/flats" << true << "https://www.example.org/flats" << false;
    QTest::newRow("http without a scheme typed") << "www.example.org" << true << "http://www.example.org" << false;
    QTest::newRow("file refused") << "file:///etc/passwd" << true << old << true;
    QTest::newRow("javascript refused") << "javascript:alert(1)" << true << old << true;
    QTest::newRow("mail refused") << "mailto:someone@example.org" << true << old << true;
    QTest::newRow("cancelled") << "https://www.example.org/" << false << old << false;
}

// Edits the link through the right click, as a user would, and makes sure that only its address
// changes.
void TstWPEditor::linkEditing()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    TLetterTextEdit edit;
    edit.resize(500, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.insertPlainText(QStringLiteral("See "));
    QVERIFY(edit.insertLink(QStringLiteral("https://www.hollowmere.example/"), QStringLiteral("our site")));
    edit.insertPlainText(QStringLiteral(" or "));
    edit.insertMergeField(QStringLiteral("Branch - Email"));
    QTextCursor c(edit.document());
    // "See " has four characters, so 6 is inside the words "our site".
    c.setPosition(6);
    const QPoint onLink = edit.cursorRect(c).center();
    c.setPosition(edit.toPlainText().indexOf(QStringLiteral("Branch")) + 2);
    const QPoint onField = edit.cursorRect(c).center();
    QVERIFY(edit.linkAt(onField).isEmpty()); // a merge field is no web link

    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& d) {
        auto& ask = dynamic_cast<THLMMessageForm&>(d);
        // The dialog has to start with the present address, so that it can be corrected and not
        // only replaced.
        QCOMPARE(ask.editor()->toPlainText(), QStringLiteral("https://www.hollowmere.example/"));
        ask.editor()->setPlainText(typed);
        ask.done(ok ? mrOk : mrCancel);
    });
    // The refusal brings up a second dialog. It is queued only for those rows, because a leftover
    // answer would fail the check on pending() below.
    if (refused)
        runner.answer(mrOk);
    QContextMenuEvent right(QContextMenuEvent::Mouse, onLink, edit.viewport()->mapToGlobal(onLink));
    QApplication::sendEvent(edit.viewport(), &right);
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(runner.pending(), 0);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Edit Hyperlink?")));
    if (refused)
        QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("Only web addresses")));
    // Read at the same point as before, which works because the visible text has not changed.
    QCOMPARE(edit.linkAt(onLink), expected);
    QCOMPARE(edit.toPlainText(), QStringLiteral("See our site or \u00ABBranch - Email\u00BB"));
    QCOMPARE(LetterDocument::fromHtml(edit.toHtml()).mergeFieldNames(), QStringList{"Branch - Email"});
}

// Follows a field label by mouse and by keyboard into the letter, then looks at the same list in
// the footer's window.
void TstWPEditor::fieldLabelsDragOntoTheLetter()
{
    addLetter(QStringLiteral("Viewing"), QLatin1Char('V'), storedLetterHtml({}, QStringLiteral("Dear Sir")));
    TWPEditorForm form(nullptr, QLatin1Char('V'));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The labels are the picker's names.
    QCOMPARE(form.lbFields->count(), form.FieldsDlg()->Count());
    QVERIFY(!form.lbFields->findItems(QStringLiteral("Advertising - Advertised in..."), Qt::MatchExactly).isEmpty());
    QCOMPARE(form.pcLeft->tabText(1), QStringLiteral("Fields"));

    // A label dragged onto the letter carries its caption; dropped, it is a field there.
    const QList<QListWidgetItem*> items = form.lbFields->findItems(QStringLiteral("Vendor Name - Full"), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    // Taken from the list's model, as in a real drag, so the test covers the data the list
    // produces and not a hand-made copy.
    std::unique_ptr<QMimeData> data(form.lbFields->model()->mimeData({form.lbFields->indexFromItem(items.first())}));
    QVERIFY(data);
    QTextCursor start(form.WPRichText1->document());
    const QPoint at = form.WPRichText1->cursorRect(start).center();
    // A drag enters the view before it drops, so the enter event is sent first and the drop
    // follows at the same point.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.WPRichText1->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.WPRichText1->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(form.CurrentLetter().mergeFieldNames(), QStringList{"Vendor Name - Full"});
    QVERIFY(form.WPRichText1->toPlainText().startsWith(QStringLiteral("\u00ABVendor Name - Full\u00BB")));
    // Dropping a field has to count as a change to the letter, or it could not be saved.
    QVERIFY(IsEditing(form.tblLetters()));

    // From the keyboard: Enter on a label puts its field at the cursor.
    QTextCursor end = form.WPRichText1->textCursor();
    end.movePosition(QTextCursor::End);
    // Moves the cursor to the end, so that the second field comes after the first in the order
    // checked below.
    form.WPRichText1->setTextCursor(end);
    // The list's tab has to be in front before the list can take the keyboard.
    form.pcLeft->setCurrentIndex(1);
    form.lbFields->setFocus();
    form.lbFields->setCurrentItem(form.lbFields->findItems(QStringLiteral("Todays Date"), Qt::MatchExactly).first());
    QTest::keyClick(form.lbFields, Qt::Key_Return);
    QCOMPARE(form.CurrentLetter().mergeFieldNames(), (QStringList{"Vendor Name - Full", "Todays Date"}));
    test::Shoot(form, QStringLiteral("wpeditor-fieldlabels"));

    // The footer has no letter list, only the fields of its kind.
    TWPEditorForm footer(nullptr, QLatin1Char('F'));
    footer.show();
    QVERIFY(!footer.pcLeft->isTabVisible(0));
    QCOMPARE(footer.pcLeft->currentIndex(), 1);
    QVERIFY(footer.lbFields->findItems(QStringLiteral("Vendor Name - Full"), Qt::MatchExactly).isEmpty());
    QVERIFY(!footer.lbFields->findItems(QStringLiteral("Branch - Email"), Qt::MatchExactly).isEmpty());
    // A footer without a row opens as a new record in editing. Cancelling ends that before the
    // window is destroyed.
    footer.tblLetters()->Cancel();
}

// Find and replace go step by step: Replace is available only on a match that was just found, and
// using it ends that until the next find.
void TstWPEditor::replaceSteps()
{
    QTextEdit wp;
    wp.setPlainText(QStringLiteral("the cat and the dog and THE bird"));
    TReplaceForm form(nullptr, &wp);
    form.edFind->setText(QStringLiteral("the"));
    form.edReplace->setText(QStringLiteral("a"));
    QVERIFY(!form.aReplace->isEnabled());
    form.FindNextExecute();
    // The first find starts at the top and takes the match at position 0.
    QCOMPARE(wp.textCursor().selectionStart(), 0);
    QVERIFY(form.aReplace->isEnabled());
    form.ReplaceExecute();
    QCOMPARE(wp.toPlainText(), QStringLiteral("a cat and the dog and THE bird"));
    // Disabled after a replacement until the next find.
    QVERIFY(!form.aReplace->isEnabled());
    form.FindNextExecute();
    QCOMPARE(wp.textCursor().selectedText(), QStringLiteral("the"));
    QVERIFY(form.aReplace->isEnabled());
    form.FindNextExecute(); // THE, case not matched
    QCOMPARE(wp.textCursor().selectedText(), QStringLiteral("THE"));
    // Editing "Find what" starts at the top again.
    form.edFind->setText(QStringLiteral("and"));
    form.FindNextExecute();
    // After the replacement the text is "a cat and the dog and THE bird". The first "and" is at 6,
    // before the last match at 22, so the search did start again from the top.
    QCOMPARE(wp.textCursor().selectionStart(), 6);
    QVERIFY(!form.AlreadyReplaced);
    // Match case and whole words.
    form.edFind->setText(QStringLiteral("THE"));
    form.cbMatchCase->setChecked(true);
    form.FindNextExecute();
    // With case matched, the small "the" at 10 is passed over and THE at 22 is found.
    QCOMPARE(wp.textCursor().selectionStart(), 22);
    form.edFind->setText(QStringLiteral("do"));
    form.cbMatchCase->setChecked(false);
    form.cbWholeWordOnly->setChecked(true);
    const QString before = wp.toPlainText();
    const int at = wp.textCursor().position();
    form.FindNextExecute();
    // A search without a result must not move the cursor or clear the selection.
    QCOMPARE(wp.textCursor().position(), at); // "dog" is no whole-word "do": not found, nothing moves
    QCOMPARE(wp.toPlainText(), before);
    // One Replace is one undo step.
    form.edFind->setText(QStringLiteral("cat"));
    form.edReplace->setText(QStringLiteral("fox"));
    // Whole words are still on; "cat" is one and is found.
    form.FindNextExecute();
    form.ReplaceExecute();
    // One undo restores the text, so taking out the old word and putting in the new one are a
    // single step.
    wp.undo();
    QCOMPARE(wp.toPlainText(), before);
}

// The name in a field links the letter to its data, so replacing must not reach into it, even when
// the searched word stands there.
void TstWPEditor::replaceAllIsOneStepAndSparesFields()
{
    QTextEdit wp;
    wp.setHtml(QStringLiteral("<p>Vendor: ") + MergeFieldHtml(QStringLiteral("Vendor Name - Full"))
               + QStringLiteral(". Dear Vendor, the vendor</p>"));
    const QString before = wp.toPlainText();
    TReplaceForm form(nullptr, &wp);
    form.edFind->setText(QStringLiteral("Vendor"));
    form.edReplace->setText(QStringLiteral("Client"));
    // Find Next passes over the match inside the field.
    form.FindNextExecute();
    // The first find took "Vendor" at the top. The next match in the text is inside the field, so
    // this one has to go on to "Dear Vendor".
    form.FindNextExecute();
    QCOMPARE(wp.textCursor().selectionStart(), before.indexOf(QStringLiteral("Dear Vendor")) + 5);
    // Covers the whole letter and not only the part after the cursor: the match at the top is
    // replaced too. Case is not matched, so "vendor" also becomes "Client", written as it was
    // entered.
    form.ReplaceAllExecute();
    QCOMPARE(wp.toPlainText(),
             QStringLiteral("Client: \u00ABVendor Name - Full\u00BB. Dear Client, the Client"));
    QCOMPARE(LetterDocument::fromHtml(wp.toHtml()).mergeFieldNames(), QStringList{"Vendor Name - Full"});
    // One undo takes back the three replacements together.
    wp.undo();
    QCOMPARE(wp.toPlainText(), before);
}

void TstWPEditor::replaceAllWithoutMatchChangesNothing()
{
    QTextEdit wp;
    wp.setPlainText(QStringLiteral("Dear Sir"));
    // Filling the editor must not count, so the flag is cleared before the form is used.
    wp.document()->setModified(false);
    TReplaceForm form(nullptr, &wp);
    form.edFind->setText(QStringLiteral("Madam"));
    form.edReplace->setText(QStringLiteral("Sir"));
    form.ReplaceAllExecute();
    QCOMPARE(wp.toPlainText(), QStringLiteral("Dear Sir"));
    // Without a match the letter must not look edited, or closing it would ask about saving
    // nothing. An empty undo step would be just as misleading.
    QVERIFY(!wp.document()->isModified());
    QVERIFY(!wp.document()->isUndoAvailable());
}

// Follows a new letter from the button to the stored row, then changes its mode and its margins
// and saves each time.
void TstWPEditor::newLetterTakesMarginsAndMode()
{
    // Set before the window is created. The top differs from the rest, so swapped margins would
    // show in the comparison.
    m_fx.dm().AdminSettings.LetterTop = 2;
    m_fx.dm().AdminSettings.LetterBottom = 1;
    m_fx.dm().AdminSettings.LetterLeft = 1;
    m_fx.dm().AdminSettings.LetterRight = 1;
    TWPEditorForm form(nullptr, QLatin1Char('V'));
    form.show();
    QVERIFY(form.bar->aAdd->isEnabled());
    ScriptedDialogRunner runner;
    QList<double> shown;
    // Queued before the button is pressed, as the page dialog opens within the trigger. It notes
    // what it offers and accepts it unchanged.
    runner.expect([&](QDialog& dlg) {
        auto& page = dynamic_cast<TWPPageForm&>(dlg);
        shown = {page.edTop->value(), page.edBottom->value(), page.edLeft->value(), page.edRight->value()};
        page.accept();
    });
    form.bar->aAdd->trigger();
    QCOMPARE(shown, (QList<double>{2, 1, 1, 1})); // the page dialog opens for a new letter
    TQuery& q = *form.tblLetters();
    QVERIFY2(IsEditing(&q), qPrintable(QString::number(int(q.State()))));
    q.FieldByName(QStringLiteral("Desc")).SetAsString(QStringLiteral("Valuation"));
    form.WPRichText1->insertPlainText(QStringLiteral("Thank you for asking us to value "));
    form.WPRichText1->insertMergeField(QStringLiteral("Property Address - String"));
    QVERIFY(form.bar->SaveExecute());
    const QSqlRecord row = sql::firstRow(db(), "SELECT CustomerType, LetterMode, Letter FROM StandardLetters WHERE \"Desc\" = ?",
                                         {QStringLiteral("Valuation")});
    QCOMPARE(row.value(0).toString(), QStringLiteral("V"));
    QCOMPARE(row.value(1).toInt(), 16);
    const LetterDocument stored = LetterDocument::fromUtf8(row.value(2).toByteArray());
    // 2 inches are 2880 twips and 1 inch is 1440, so the margins went from the settings through
    // the dialog into the stored letter.
    QCOMPARE((QList<int>{stored.page.marginTop, stored.page.marginBottom, stored.page.marginLeft, stored.page.marginRight}),
             (QList<int>{2880, 1440, 1440, 1440}));
    QCOMPARE(stored.mergeFieldNames(), QStringList{"Property Address - String"});
    QVERIFY(stored.body().toPlainText().startsWith(QStringLiteral("Thank you for asking us to value")));
    QCOMPARE(form.gLetters->FooterText(QStringLiteral("gLettersDesc")), QStringLiteral("1 Letters"));
    // The exclude choices go to LetterMode.
    form.cbExclude->box(0)->click(); // "Exclude Email Header" beside "Don't save any images"
    QVERIFY(IsEditing(&q));
    QVERIFY(form.bar->SaveExecute());
    // The first box adds bit 1 to the 16 already set, giving 17, shown in the grid as "Hd,Img".
    // The query needs no condition, as this is the only letter.
    QCOMPARE(sql::scalar(db(), "SELECT LetterMode FROM StandardLetters").toInt(), 17);
    QCOMPARE(form.gLetters->Column(QStringLiteral("gLettersLetterMode"))->OnGetText(17), QStringLiteral("Hd,Img"));
    // "Page Layout" changes the margins of the letter shown.
    runner.expect([](QDialog& dlg) {
        auto& page = dynamic_cast<TWPPageForm&>(dlg);
        page.edLeft->setValue(1.25);
        page.accept();
    });
    form.findChild<QAction*>(QStringLiteral("aPageLayout"))->trigger();
    QVERIFY(form.bar->SaveExecute());
    // 1.25 x 1440 = 1800 twips.
    QCOMPARE(LetterDocument::fromUtf8(sql::scalar(db(), "SELECT Letter FROM StandardLetters").toByteArray()).page.marginLeft, 1800);
    QCOMPARE(runner.faults(), 0);
}

// The footer is a single letter without a list. If its row does not exist yet, the window opens
// with a new record already in editing, and closing it has to ask before that is saved or lost.
void TstWPEditor::footerWithoutRowAsksOnClose()
{
    TWPEditorForm form(nullptr, QLatin1Char('F'));
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Standard Letter Editor - Footer"));
    QVERIFY(!form.gLetters->isVisible());
    TQuery& q = *form.tblLetters();
    QVERIFY(IsEditing(&q));
    QCOMPARE(q.FieldByName(QStringLiteral("Desc")).AsString(), QStringLiteral("Footer"));
    QCOMPARE(q.FieldByName(QStringLiteral("LetterMode")).AsInteger(), 16);
    const LetterDocument doc = LetterDocument::fromUtf8(q.FieldByName(QStringLiteral("Letter")).AsBytes());
    // The margin settings do not apply to a footer, so these stay 0.
    QCOMPARE((QList<int>{doc.page.marginTop, doc.page.marginBottom, doc.page.marginLeft, doc.page.marginRight}),
             (QList<int>{0, 0, 0, 0}));
    QVERIFY(!form.aDuplicate->isEnabled());
    ScriptedDialogRunner runner;
    // The answers are used in this order: the first attempt to close gets Cancel, the second Save.
    runner.click(QStringLiteral("Cancel"));
    runner.click(QStringLiteral("Save"));
    form.reject();
    QVERIFY(form.isVisible()); // Cancel keeps it open
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Save changes?")));
    // Cancel has only kept the window open; nothing has been written.
    QCOMPARE(descriptions(QLatin1Char('F')), QStringList());
    form.WPRichText1->insertPlainText(QStringLiteral("Kind regards"));
    form.reject();
    QVERIFY(!form.isVisible());
    // Save wrote the row before the window closed, under the description the record started with.
    QCOMPARE(descriptions(QLatin1Char('F')), QStringList{"Footer"});
    QCOMPARE(runner.faults(), 0);
}

// A letter without a description must not reach the table, and refusing it must not throw away
// what was entered.
void TstWPEditor::postRefusesEmptyDescription()
{
    TWPEditorForm form(nullptr, QLatin1Char('B'));
    form.show();
    ScriptedDialogRunner runner;
    // Rejecting the page dialog only leaves the margins alone; the new letter is still begun. The
    // second answer closes the message about the description.
    runner.answer(QDialog::Rejected); // the page dialog: the margins stay as set
    runner.answer(mrOk);
    form.bar->aAdd->trigger();
    form.bar->aSave->trigger();
    QCOMPARE(runner.seen().size(), 2);
    QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("The letter must have a description entered")));
    // Still editing, so the user can enter the description and save again.
    QVERIFY(IsEditing(form.tblLetters()));
    QCOMPARE(descriptions(QLatin1Char('B')), QStringList());
}

// The same lengths as in rules_data(), now through the window, so the cut also has to fit what is
// stored and shown.
void TstWPEditor::duplicateCopiesUnderNewDescription_data()
{
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("copy");
    const QString text = QStringLiteral("Offer accepted - vendor confirmation letter B2");
    QTest::newRow("42") << text.left(42) << QStringLiteral("Copy of ") + text.left(42);
    QTest::newRow("45") << text.left(45) << QStringLiteral("Copy of ") + text.left(39) + QStringLiteral("...");
}

void TstWPEditor::duplicateCopiesUnderNewDescription()
{
    QFETCH(QString, desc);
    QFETCH(QString, copy);
    const QString html = storedLetterHtml({QStringLiteral("Vendor Name - Full")});
    addLetter(desc, QLatin1Char('V'), html);
    // A letter of another kind. It must be neither copied nor listed, and its description is
    // checked at the end.
    addLetter(QStringLiteral("Other kind"), QLatin1Char('B'));
    TWPEditorForm form(nullptr, QLatin1Char('V'));
    form.show();
    QVERIFY(form.aDuplicate->isEnabled());
    // Has to exist before the action runs, or it would miss the change that is announced.
    test::HeardChanges heard;
    form.aDuplicate->trigger();
    bool announced = false;
    // Other tables may be announced as well; it is enough that one of the change sets names the
    // letters.
    for (const db::ChangeSet& c : heard.take())
        announced = announced || c.touches(QStringLiteral("StandardLetters"));
    QVERIFY(announced);
    QCOMPARE(form.tblLetters()->FieldByName(QStringLiteral("Desc")).AsString(), copy);
    const QSqlRecord row = sql::firstRow(db(), "SELECT CustomerType, Letter, LetterMode FROM StandardLetters WHERE \"Desc\" = ?", {copy});
    QCOMPARE(row.value(0).toString(), QStringLiteral("V"));
    // The letter is copied byte for byte, with its fields.
    QCOMPARE(row.value(1).toByteArray(), html.toUtf8());
    QCOMPARE(row.value(2).toInt(), 16); // the column's default
    QCOMPARE(descriptions(QLatin1Char('V')).size(), 2);
    QCOMPARE(descriptions(QLatin1Char('B')), QStringList{"Other kind"});
    // Not while a letter is being edited.
    form.WPRichText1->insertPlainText(QStringLiteral("x"));
    // The copy and the export read a saved letter, so both are switched off while there are
    // changes that are not saved.
    QVERIFY(!form.aDuplicate->isEnabled());
    QVERIFY(!form.aExport->isEnabled());
}

// If the row has changed since it was read, saving must not overwrite it. The message tells the
// user, the editing ends, and the stored letter is loaded.
void TstWPEditor::conflictingChangeIsReported()
{
    const QString guid = addLetter(QStringLiteral("Viewing"), QLatin1Char('B'));
    TWPEditorForm form(nullptr, QLatin1Char('B'));
    form.show();
    form.WPRichText1->insertPlainText(QStringLiteral("Mine "));
    QVERIFY(IsEditing(form.tblLetters()));
    // Another user saves the same letter meanwhile.
    const QString theirs = storedLetterHtml({}, QStringLiteral("Theirs"));
    // Written straight to the table, so the open window does not know of it, as with a second
    // user.
    sql::exec(db(), "UPDATE StandardLetters SET Letter = ? WHERE \"GUID\" = ?", {theirs.toUtf8(), guid});
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    form.bar->aSave->trigger();
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains(QStringLiteral("Another user has updated the record")));
    // The other user's bytes are untouched; "Mine " was not written.
    QCOMPARE(sql::scalar(db(), "SELECT Letter FROM StandardLetters WHERE \"GUID\" = ?", {guid}).toByteArray(), theirs.toUtf8());
    QVERIFY(!IsEditing(form.tblLetters()));
    // The other user's letter is what shows now.
    QVERIFY(form.WPRichText1->toPlainText().contains(QStringLiteral("Theirs")));
}

// Inserts a field through the picker, switches typing modes, then builds a richer letter and
// checks that its fields and the floating picture survive saving.
void TstWPEditor::mergeFieldFromPicker()
{
    addLetter(QStringLiteral("Viewing"), QLatin1Char('V'), storedLetterHtml({}, QStringLiteral("Dear ")));
    TWPEditorForm form(nullptr, QLatin1Char('V'));
    form.show();
    QTextCursor c = form.WPRichText1->textCursor();
    // The picker inserts at the cursor, so the field comes after the stored "Dear ".
    c.movePosition(QTextCursor::End);
    form.WPRichText1->setTextCursor(c);
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        auto& picker = dynamic_cast<TPickFields&>(dlg);
        // As many letters as it takes to reach "Vendor Name - Greeting" and to pass the other
        // names that start with "Vendor Name".
        QTest::keyClicks(picker.gPicklist, QStringLiteral("Vendor Name - G"));
        picker.aSelect->trigger();
    });
    form.aMergeField->trigger();
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(form.CurrentLetter().mergeFieldNames(), QStringList{"Vendor Name - Greeting"});
    // Insert switches to overtyping and back.
    QCOMPARE(form.lbInsert->text(), QStringLiteral("INS"));
    QTest::keyClick(form.WPRichText1, Qt::Key_Insert);
    // Key and label have to agree: the line shows OVR only while the editor really overwrites.
    QVERIFY(form.WPRichText1->overwriteMode());
    QCOMPARE(form.lbInsert->text(), QStringLiteral("OVR"));
    QTest::keyClick(form.WPRichText1, Qt::Key_Insert);
    QCOMPARE(form.lbInsert->text(), QStringLiteral("INS"));
    QVERIFY(IsEditing(form.tblLetters()));
    // A picture and a table beside the fields, for the look of it.
    QTextCursor end = form.WPRichText1->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertBlock();
    QTextTableFormat tf;
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    QTextTable* table = end.insertTable(2, 2, tf);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Asking price"));
    QTextCursor cell = table->cellAt(0, 1).firstCursorPosition();
    // Goes into a table cell through a cursor of its own. The field has to be found there too, not
    // only in the running text.
    InsertMergeField(cell, QStringLiteral("Price - Asking"));
    // The picture is held inside the letter as a data address, so nothing outside the stored
    // letter is needed to show it.
    const QString picture = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(test::Jpeg(QColor(40, 110, 60), 120, 80).toBase64());
    QTextCursor after = form.WPRichText1->textCursor();
    after.movePosition(QTextCursor::End);
    after.insertBlock();
    after.insertHtml(QStringLiteral("<img src=\"%1\" />").arg(picture));
    after.insertText(QStringLiteral("The garden faces south and is laid mainly to lawn, with a paved terrace beside the house."));
    // Puts the letter's own HTML back into it, which replaces the whole content. The cursor for
    // the picture is therefore made afterwards.
    SetDocumentHtml(*form.WPRichText1->document(), form.WPRichText1->toHtml()); // the picture shows as stored
    QTextCursor onPicture(form.WPRichText1->document());
    onPicture.setPosition(form.WPRichText1->toPlainText().indexOf(QChar::ObjectReplacementCharacter));
    form.WPRichText1->setTextCursor(onPicture);
    QVERIFY(form.WPRichText1->setImageWrap(TImageWrap::Right));
    QVERIFY(form.bar->SaveExecute());
    const LetterDocument stored = LetterDocument::fromUtf8(
        sql::scalar(db(), "SELECT Letter FROM StandardLetters WHERE \"Desc\" = ?", {QStringLiteral("Viewing")}).toByteArray());
    // The names come in the order of the text: the one after the greeting, then the one in the
    // table.
    QCOMPARE(stored.mergeFieldNames(), (QStringList{"Vendor Name - Greeting", "Price - Asking"}));
    const QList<QTextFrame*> frames = stored.body().rootFrame()->childFrames();
    // A table is a child frame of the root as well, so the test asks whether one of them floats
    // and not whether the first does.
    QVERIFY(std::any_of(frames.begin(), frames.end(),
                        [](QTextFrame* f) { return f->frameFormat().position() == QTextFrameFormat::FloatRight; }));
    test::Shoot(form, QStringLiteral("wpeditor-vendor"));
}

// Exports a letter as RTF and imports the same file again. The names of the fields hold a percent
// sign, an ampersand and brackets, as such characters are the ones changed when links are escaped
// on the way.
void TstWPEditor::importAndExportThroughOffice()
{
    REQUIRE_OFFICE();
    const QStringList fields{QStringLiteral("Vendor Name - Full"), QStringLiteral("Phrase - 50% off & more"),
                             QStringLiteral("Property Address - String (Mixed Case)")};
    addLetter(QStringLiteral("Offer"), QLatin1Char('V'), storedLetterHtml(fields));
    TWPEditorForm form(nullptr, QLatin1Char('V'));
    form.show();
    const QString rtf = m_dir->filePath(QStringLiteral("Offer accepted.rtf"));
    ScriptedFileChooser chooser;
    // One answer for the export and one for the import, both the same file.
    chooser.answers << rtf << rtf;
    ScriptedDialogRunner runner;
    form.aExport->trigger();
    // No message has appeared; a failed conversion would not go unnoticed here.
    QCOMPARE(runner.seen().size(), 0);
    QVERIFY(QFile::exists(rtf));
    QCOMPARE(chooser.offered.value(0), QStringLiteral("Letter.rtf"));
    form.aImport->trigger();
    QCOMPARE(runner.seen().size(), 0);
    // The imported letter is named after the file, "Offer accepted", and stands beside the
    // original instead of replacing it.
    QCOMPARE(descriptions(QLatin1Char('V')), (QStringList{"Offer", "Offer accepted"}));
    const LetterDocument imported = LetterDocument::fromUtf8(
        sql::scalar(db(), "SELECT Letter FROM StandardLetters WHERE \"Desc\" = ?", {QStringLiteral("Offer accepted")}).toByteArray());
    // The same names in the same order, with the signs decoded exactly once.
    QCOMPARE(imported.mergeFieldNames(), fields);
    // 16 is the default for a new letter. The exported one had 0, which an RTF file does not carry
    // along.
    QCOMPARE(sql::scalar(db(), "SELECT LetterMode FROM StandardLetters WHERE \"Desc\" = ?", {QStringLiteral("Offer accepted")}).toInt(), 16);
}

// Follows page numbers from the header and footer dialog to the printed PDF. It needs only
// pdftotext, so it has a skip of its own and not the one for the office suite.
void TstWPEditor::headerAndFooterPrintPageNumbers()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    LetterDocument letter;
    letter.headerHtml = QStringLiteral("<p>Hollowmere Estates</p>");
    letter.footerHtml = QStringLiteral("<p>Page ") + PageNumberHtml() + QStringLiteral(" of ") + PageCountHtml() + QStringLiteral("</p>");
    QString body;
    // Enough lines to fill more than one page but not three; the checks at the end depend on
    // exactly two.
    for (int i = 0; i < 60; ++i)
        body += QStringLiteral("<p>Line %1 of the letter.</p>").arg(i);
    SetDocumentHtml(letter.body(), body);
    const QString html = letter.toHtml();
    addLetter(QStringLiteral("Long"), QLatin1Char('V'), html);
    TWPEditorForm form(nullptr, QLatin1Char('V'));
    // The footer is read from the stored letter without a change.
    QCOMPARE(form.CurrentLetter().footerHtml, letter.footerHtml);
    // The footer is written again through "Header & Footer" with its "Page Group".
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        auto* footer = dlg.findChild<TLetterTextEdit*>(QStringLiteral("edFooter"));
        // Clears the stored footer first, so the page numbers in the PDF come from the button and
        // not from the letter prepared above.
        footer->clear();
        footer->setFocus();
        footer->insertPlainText(QStringLiteral("Page "));
        const auto buttons = dlg.findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (b->text() == QStringLiteral("Page Group"))
                b->click();
        dlg.accept();
    });
    QVERIFY(form.aEdHeader->isEnabled());
    form.aEdHeader->trigger();
    QCOMPARE(runner.faults(), 0);
    QVERIFY(IsEditing(form.tblLetters()));
    QVERIFY(form.bar->SaveExecute());
    const LetterDocument shown = LetterDocument::fromUtf8(
        sql::scalar(db(), "SELECT Letter FROM StandardLetters WHERE \"Desc\" = ?", {QStringLiteral("Long")}).toByteArray());
    // The stored footer holds a field for the number of pages and not the number itself, as that
    // is known only when the letter is printed.
    QVERIFY(shown.footerHtml.contains(QStringLiteral("pagefield:pages")));
    // The header was not touched in the dialog and must be kept when the footer is written.
    QVERIFY(shown.headerHtml.contains(QStringLiteral("Hollowmere Estates")));
    const QString pdf = m_dir->filePath(QStringLiteral("letter.pdf"));
    QString error;
    QVERIFY2(WriteLetterPDF(shown, pdf, &error), qPrintable(error));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Page 1 of 2")), qPrintable(text.right(300)));
    QVERIFY(text.contains(QStringLiteral("Page 2 of 2")));
    // Together with the two checks above this pins the total at two pages.
    QVERIFY(!text.contains(QStringLiteral("of 3")));
    QVERIFY(text.contains(QStringLiteral("Hollowmere Estates")));
}

// Other modules open the editor with a request and do not know its class, so the test goes the
// same way.
void TstWPEditor::opensThroughTheRegistry()
{
    // Without this the registry would have no window to open for the request.
    RegisterLettersModules();
    QVERIFY(ModuleRegistry::instance().has<TStandardLettersRequest>());
    addLetter(QStringLiteral("Viewing"), QLatin1Char('B'));
    ScriptedDialogRunner runner;
    QString caption;
    // Starts at -1, so a dialog that never opened cannot be taken for one with an empty list.
    int rows = -1;
    runner.expect([&](QDialog& dlg) {
        auto& form = dynamic_cast<TWPEditorForm&>(dlg);
        caption = form.windowTitle();
        rows = form.tblLetters()->RecordCount();
        // Closes the window from inside; OpenModal below returns only after that.
        form.reject();
    });
    OpenModal(nullptr, TStandardLettersRequest{nullptr, QLatin1Char('B')});
    QCOMPARE(caption, QStringLiteral("Standard Letter Editor - Applicant"));
    QCOMPARE(rows, 1);
    QCOMPARE(runner.faults(), 0);
}

QTEST_MAIN(TstWPEditor)
#include "tst_wpeditor.moc"
