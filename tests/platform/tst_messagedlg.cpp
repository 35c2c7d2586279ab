/*
 * Exercises the message, input and warning dialogs, the tag markup they show, and the helpers that
 * place windows, close them on Escape and explain disabled actions. Tests of modal dialogs first
 * hand a script to ScriptedDialogRunner and then make the blocking call; the script receives the
 * live dialog, inspects it and ends it, and the test compares the returned result. Forms whose
 * captions or properties are enough are built directly, often without being shown. A failed check
 * inside a script returns from that lambda alone, so the tests with such scripts also compare
 * runner.faults() with 0 afterwards.
 */
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HLMMessageFrm.h"
#include "platform/widgets/HWMisc.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/WarningDlgOkFrm.h"
#include "platform/widgets/WindowRules.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace hlm;

// Test data columns carry their values through Qt's meta-type system, so the two dialog types are
// declared to it, at global scope because the macro specialises a Qt template.
Q_DECLARE_METATYPE(hlm::TMsgDlgButtons)
Q_DECLARE_METATYPE(hlm::TMsgDlgType)

namespace {

// Captions of the visible buttons of a shown dialog, left to right.
QList<QPushButton*> visibleButtons(QDialog& dlg)
{
    // isVisible() is false for children of a dialog that has not been shown, so calling this too
    // early gives an empty list.
    QList<QPushButton*> shown;
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        if (b->isVisible())
            shown << b;
    }
    // findChildren returns buttons in object-tree order, which says nothing about the screen.
    // Global positions are compared so that buttons in different parent widgets still sort
    // correctly.
    std::sort(shown.begin(), shown.end(),
              [](QPushButton* a, QPushButton* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    return shown;
}

QStringList buttonCaptions(const QList<QPushButton*>& buttons)
{
    QStringList out;
    for (const QPushButton* b : buttons)
        out << b->text();
    return out;
}

// A window on the screen for a dialog to be placed over.
struct OwnerWindow : QWidget {
    // The window is shown at once, but the window system may expose it later. Tests that rely on
    // its frame wait with qWaitForWindowExposed after constructing it.
    explicit OwnerWindow(const QRect& rect)
    {
        setGeometry(rect);
        show();
    }
};

// Finds a button by object name, hidden ones included, which visibleButtons would leave out. The
// result is null for an unknown name and callers use it directly, so the names must match those
// set in the form.
QPushButton* button(QDialog& dlg, const char* name)
{
    return dlg.findChild<QPushButton*>(QLatin1String(name));
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls its partner once per row, where QFETCH
// picks up the columns by name. A new case is usually just a new row.
class tst_MessageDlg : public QObject {
    Q_OBJECT

private slots:
    void captions_data();
    void captions();
    void widening_data();
    void widening();
    void buttonSets_data();
    void buttonSets();
    void kinds_data();
    void kinds();
    void alignment_data();
    void alignment();
    void formBasics();
    void closeAndKeys_data();
    void closeAndKeys();
    void helpAndCopy();
    void inputQuery_data();
    void inputQuery();
    void centreFormOnControl_data();
    void centreFormOnControl();
    void dialogOverSmallOwner();
    void placedBySizeItShowsAt();
    void keptInside_data();
    void keptInside();
    void escapeClosesSecondaryWindows();
    void actionTipSaysWhatItWaitsFor();
    void messageTags_data();
    void messageTags();
    void markupShownAsText();
    void warningDlgOk_data();
    void warningDlgOk();
};

// The strings are matched by position: first Yes, second No, third OK. Missing entries leave the
// standard caption, and a fourth entry has no button to go to.
void tst_MessageDlg::captions_data()
{
    QTest::addColumn<QStringList>("yesNoStrings");
    QTest::addColumn<QStringList>("expected"); // Yes, No, OK, Cancel

    QTest::newRow("empty list") << QStringList{} << QStringList{"Yes", "No", "OK", "Cancel"};
    QTest::newRow("two entries rename Yes and No only")
        << QStringList{"Save", "Don't Save"} << QStringList{"Save", "Don't Save", "OK", "Cancel"};
    QTest::newRow("third entry renames OK") << QStringList{"Show", "Hide", "Done"}
                                            << QStringList{"Show", "Hide", "Done", "Cancel"};
    QTest::newRow("Cancel always keeps its caption")
        << QStringList{"A", "B", "C", "D"} << QStringList{"A", "B", "C", "Cancel"};
    // A blank entry still takes up its position: in this list the first is skipped, so Yes stays,
    // and "Later" goes to No.
    QTest::newRow("blank entry keeps the caption") << QStringList{"", "Later"}
                                                   << QStringList{"Yes", "Later", "OK", "Cancel"};
}

void tst_MessageDlg::captions()
{
    QFETCH(QStringList, yesNoStrings);
    QFETCH(QStringList, expected);
    // All four buttons are requested, and their captions are read by object name, so the form need
    // not be shown.
    THLMMessageForm f(nullptr, "Question", mtConfirmation, {mbYes, mbNo, mbOK, mbCancel}, 0, yesNoStrings);
    QCOMPARE((QStringList{button(f, "btnYes")->text(), button(f, "btnNo")->text(), button(f, "btnOk")->text(),
                          button(f, "btnCancel")->text()}),
             expected);
}

void tst_MessageDlg::widening_data()
{
    QTest::addColumn<QStringList>("yesNoStrings");
    QTest::addColumn<TMsgDlgButtons>("buttons");

    QTest::newRow("short captions keep the design width") << QStringList{"Go", "Stop", "Ok"}
                                                          << TMsgDlgButtons{mbYes, mbNo, mbOK};
    QTest::newRow("long captions widen")
        << QStringList{"Save the changes and close the window", "Discard every change made", "Show the list again"}
        << TMsgDlgButtons{mbYes, mbNo, mbOK, mbCancel};
    // The long caption belongs to Yes, but the set holds just mbNo, so btnYes must stay at its
    // design width although its text would need more.
    QTest::newRow("hidden button is not widened")
        << QStringList{"Save the changes and close the window", "No"} << TMsgDlgButtons{mbNo};
}

void tst_MessageDlg::widening()
{
    QFETCH(QStringList, yesNoStrings);
    QFETCH(TMsgDlgButtons, buttons);
    THLMMessageForm f(nullptr, "Question", mtConfirmation, buttons, 0, yesNoStrings);
    const struct {
        const char* name;
        TMsgDlgBtn member;
    } widened[] = {{"btnYes", mbYes}, {"btnNo", mbNo}, {"btnOk", mbOK}};
    for (const auto& w : widened) {
        QPushButton* b = button(f, w.name);
        // The wanted width is the text's advance in the form's font plus 32 pixels, with 98 as the
        // lower limit. A caption 50 pixels wide wants 82 and gets 98; one 200 pixels wide gets
        // 232.
        const int wanted = f.fontMetrics().horizontalAdvance(b->text()) + 32;
        const int expected = buttons.contains(w.member) ? std::max(98, wanted) : 98;
        QCOMPARE(b->width(), expected);
        QCOMPARE(b->height(), 33);
    }
    // Cancel cannot be given another caption, so it keeps the design width in every row.
    QCOMPARE(button(f, "btnCancel")->width(), 98);

    // However wide the buttons grow, the window shows each of them whole and apart.
    f.show();
    // The list can be collected only now, after show(), since it is filtered by visibility and
    // sorted by position.
    const QList<QPushButton*> shown = visibleButtons(f);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Buttons may sit inside nested containers, so their corners are mapped to the form before
        // being compared with its rectangle.
        const QRect r(shown[i]->mapTo(&f, QPoint()), shown[i]->size());
        QVERIFY2(f.rect().contains(r), qPrintable(shown[i]->text()));
        // QRect::right() is the last column inside the rectangle, not the one after it. The strict
        // comparison therefore lets neighbours touch but not share a column.
        if (i > 0)
            QVERIFY(QRect(shown[i - 1]->mapTo(&f, QPoint()), shown[i - 1]->size()).right() < r.left());
    }
}

// The shown column lists captions in screen order, whatever order the set was written in, and
// results must line up with it index by index, because the test clicks button i and expects
// results[i].
void tst_MessageDlg::buttonSets_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("results");

    QTest::newRow("none") << TMsgDlgButtons{} << QStringList{} << QList<int>{};
    // These members have no button on the form. They are accepted and add nothing, just as
    // mbIgnore adds nothing in the last row.
    QTest::newRow("later members only") << TMsgDlgButtons{mbAbort, mbRetry, mbHelp} << QStringList{} << QList<int>{};
    QTest::newRow("OK") << TMsgDlgButtons{mbOK} << QStringList{"OK"} << QList<int>{mrOk};
    QTest::newRow("Yes No") << TMsgDlgButtons{mbYes, mbNo} << QStringList{"Yes", "No"} << QList<int>{mrYes, mrNo};
    QTest::newRow("Yes No Cancel") << TMsgDlgButtons{mbCancel, mbNo, mbYes} << QStringList{"Yes", "No", "Cancel"}
                                   << QList<int>{mrYes, mrNo, mrCancel};
    // OK stands to the left of Yes when both are present, which also matches the order in which
    // Enter looks for an answer.
    QTest::newRow("all four, in order") << TMsgDlgButtons{mbCancel, mbNo, mbYes, mbOK, mbIgnore}
                                        << QStringList{"OK", "Yes", "No", "Cancel"}
                                        << QList<int>{mrOk, mrYes, mrNo, mrCancel};
}

void tst_MessageDlg::buttonSets()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, results);

    // One runner serves the whole loop: each pass gives it a new script and then opens a new
    // dialog that uses that script up.
    ScriptedDialogRunner runner;
    // Each visible button in turn answers the dialog with its own result.
    for (qsizetype i = 0; i < std::max<qsizetype>(1, shown.size()); ++i) {
        // The index is captured by value and the rest by reference. The references stay valid
        // because the script runs inside the blocking call below, while the test's locals are
        // alive.
        runner.expect([&, i](QDialog& dlg) {
            const QList<QPushButton*> visible = visibleButtons(dlg);
            QCOMPARE(buttonCaptions(visible), shown);
            if (visible.isEmpty())
                dlg.close(); // the only way out of a dialog without buttons
            else
                visible[i]->click();
        });
        const int result = ShowMessageDlg(nullptr, "Carry on?", mtConfirmation, buttons);
        // A dialog closed without a button reports mrCancel, even when the set had no Cancel. With
        // no captions the loop still runs once, so that this case is tested too.
        QCOMPARE(result, shown.isEmpty() ? mrCancel : results[i]);
    }
    QCOMPARE(runner.faults(), 0);
}

void tst_MessageDlg::kinds_data()
{
    QTest::addColumn<TMsgDlgType>("kind");
    QTest::addColumn<QString>("title");

    QTest::newRow("warning") << mtWarning << "Warning";
    QTest::newRow("error") << mtError << "Error";
    QTest::newRow("information") << mtInformation << "Information";
    QTest::newRow("confirmation") << mtConfirmation << "Confirmation";
    // A custom dialog has no standard title of its own, so the title is left empty rather than
    // filled with a default.
    QTest::newRow("custom") << mtCustom << "";
}

void tst_MessageDlg::kinds()
{
    QFETCH(TMsgDlgType, kind);
    QFETCH(QString, title);
    ScriptedDialogRunner runner;
    // The click is queued by caption before the dialog exists. The runner's record of the dialog
    // stays readable after it has closed, which is how the title and text are checked below.
    runner.click("OK");
    QCOMPARE(ShowMessageDlg(nullptr, "Saved.", kind, {mbOK}), mrOk);
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(runner.seen().first().title, title);
    QVERIFY(runner.seen().first().text.contains("Saved."));
}

// Centring depends on line breaks in the message, not on the rows it takes on screen. Breaks at
// the start and end do not count; one between two pieces of text switches to left and top
// alignment.
void tst_MessageDlg::alignment_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("centred");

    QTest::newRow("one line") << "The property has been saved." << true;
    QTest::newRow("one line between line breaks") << "\r\n\r\nThe property has been saved.\r\n" << true;
    QTest::newRow("two lines (CR LF)") << "The property has been saved.\r\nIt is now on the market." << false;
    QTest::newRow("two lines (LF)") << "First\nSecond" << false;
    QTest::newRow("two lines with a blank line") << "First\r\n\r\nSecond" << false;
    // The repeated sentence holds no line break, so it stays centred although the label has to
    // wrap it.
    QTest::newRow("long line that wraps")
        << QString("This is a long line that the label wraps over several rows of the box. ").repeated(4) << true;
}

void tst_MessageDlg::alignment()
{
    QFETCH(QString, msg);
    QFETCH(bool, centred);
    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& dlg) {
        auto* label = dlg.findChild<QLabel*>("Msg");
        auto* box = dlg.findChild<QScrollArea*>("cxScrollBox1");
        QCOMPARE(label->alignment(), centred ? Qt::Alignment(Qt::AlignCenter) : Qt::AlignLeft | Qt::AlignTop);
        // The label fills the box, so centred text sits in the middle of it.
        QCOMPARE(label->width(), box->viewport()->width());
        // The label may be taller than the viewport when a long message needs scrolling, so the
        // height is a lower limit while the width must match exactly.
        QVERIFY(label->height() >= box->viewport()->height());
        // done() ends the dialog without going through a button, as the answer does not matter
        // here.
        dlg.done(mrOk);
    });
    ShowMessageDlg(nullptr, msg, mtInformation, {mbOK});
    QCOMPARE(runner.faults(), 0);
}

void tst_MessageDlg::formBasics()
{
    // The form stamps itself somewhere between these two readings. If the displayed time changes
    // in between, the stamp matches just one of them, so the check at the end accepts either.
    const QDateTime before = QDateTime::currentDateTime();
    THLMMessageForm f(nullptr, "Hello", mtInformation, {mbYes, mbNo, mbOK, mbCancel});
    const QDateTime after = QDateTime::currentDateTime();

    QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
    // Without the title bar's close button the user is led to answer with a button or a key.
    QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(f.minimumWidth() >= 400);
    QVERIFY(f.minimumHeight() >= 350);
    for (QPushButton* b : f.findChildren<QPushButton*>()) {
        // A default or auto-default button would make QDialog itself click it on Return. With both
        // off, the form's own key rules, tested in closeAndKeys, decide what Return does.
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
        QCOMPARE(b->property("helpContext").isValid(), true);
    }
    // The form has not been shown, so isVisible() would be false for any child. isVisibleTo() asks
    // whether the editor row would appear if the form were shown.
    QVERIFY(!f.findChild<QWidget*>("layMessageItemEdit")->isVisibleTo(&f));
    // -1 is what a form reports when no help context is passed; helpAndCopy shows that its help
    // action is then disabled.
    QCOMPARE(f.helpContext(), -1);

    // The status line tells when the dialog was made.
    const QString stamp = f.findChild<QLabel*>("statusPanel1")->text();
    const auto format = [](const QDateTime& dt) {
        return LongDateToStrUK(dt.date()) + ' ' + ShortTimeToStrUK(dt.time());
    };
    QVERIFY2(stamp == format(before) || stamp == format(after), qPrintable(stamp));
}

// Return goes to the focused button if one was chosen, otherwise to OK and then Yes; No and Cancel
// are not taken by default. Escape goes to Cancel, then No, and then to a lone OK or Yes, so a
// dialog with a single button can be dismissed either way.
void tst_MessageDlg::closeAndKeys_data()
{
    QTest::addColumn<TMsgDlgButtons>("buttons");
    QTest::addColumn<QString>("focused"); // caption of the button moved to first; empty: as opened
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");  // mrNone: the key answers nothing

    QTest::newRow("Return: Yes of Yes/No") << TMsgDlgButtons{mbYes, mbNo} << "" << int(Qt::Key_Return) << mrYes;
    QTest::newRow("Enter: OK before Yes") << TMsgDlgButtons{mbOK, mbYes, mbNo, mbCancel} << "" << int(Qt::Key_Enter) << mrOk;
    QTest::newRow("Return: the focused button") << TMsgDlgButtons{mbYes, mbNo, mbCancel} << "No" << int(Qt::Key_Return) << mrNo;
    QTest::newRow("Return: OK alone") << TMsgDlgButtons{mbOK} << "" << int(Qt::Key_Return) << mrOk;
    // Neither button agrees to anything, so Return with no button chosen must leave the dialog
    // open rather than pick one.
    QTest::newRow("Return: no yes button") << TMsgDlgButtons{mbNo, mbCancel} << "" << int(Qt::Key_Return) << mrNone;
    // Focus on Yes makes no difference to Escape, which still finds Cancel.
    QTest::newRow("Escape: Cancel") << TMsgDlgButtons{mbYes, mbNo, mbCancel} << "Yes" << int(Qt::Key_Escape) << mrCancel;
    QTest::newRow("Escape: No without Cancel") << TMsgDlgButtons{mbYes, mbNo} << "" << int(Qt::Key_Escape) << mrNo;
    QTest::newRow("Escape: OK alone") << TMsgDlgButtons{mbOK} << "" << int(Qt::Key_Escape) << mrOk;
    QTest::newRow("Escape: Yes alone") << TMsgDlgButtons{mbYes} << "" << int(Qt::Key_Escape) << mrYes;
    QTest::newRow("no buttons") << TMsgDlgButtons{} << "" << int(Qt::Key_Escape) << mrNone;
}

void tst_MessageDlg::closeAndKeys()
{
    QFETCH(TMsgDlgButtons, buttons);
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, expected);

    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& dlg) {
        // An empty caption in the row matches no button, so the focus stays where the dialog put
        // it on opening.
        for (QPushButton* b : visibleButtons(dlg)) {
            if (b->text() == focused)
                b->setFocus();
        }
        // The key goes where a person's key press goes: the widget with the focus.
        QWidget* target = dlg.focusWidget() ? dlg.focusWidget() : &dlg;
        // A dialog without buttons may have no focus widget, in which case the key is sent to the
        // dialog itself.
        QTest::keyClick(target, Qt::Key(key));
        // Still being visible proves that the key answered nothing. The script must then close the
        // dialog, or the call would go on blocking; that close is why mrNone becomes mrCancel in
        // the comparison below.
        if (expected == mrNone) {
            QVERIFY(dlg.isVisible());
            dlg.close();
        }
    });
    QCOMPARE(ShowMessageDlg(nullptr, "Delete it?", mtWarning, buttons), expected == mrNone ? mrCancel : expected);
    QCOMPARE(runner.faults(), 0);
}

void tst_MessageDlg::helpAndCopy()
{
    QList<int> asked;
    // The handler is shared by the forms in the program, and this one writes to a local list by
    // reference.
    SetHelpHandler([&](int ctx) { asked << ctx; });

    THLMMessageForm plain(nullptr, "No help here", mtInformation, {mbOK});
    QVERIFY(!plain.findChild<QAction*>("aHelp")->isEnabled());

    // The message mixes a real tag, a CR LF break and HTML-like text, so the copy below has one
    // thing to drop, one to normalise and one to keep.
    THLMMessageForm helped(nullptr, "[COLOR=#FF0000]Red[/COLOR] alert\r\n<b>now</b>", mtWarning, {mbOK}, 2188);
    QCOMPARE(helped.helpContext(), 2188);
    auto* aHelp = helped.findChild<QAction*>("aHelp");
    QVERIFY(aHelp->isEnabled());
    aHelp->trigger();
    QCOMPARE(asked, QList<int>{2188});

    // Copy gives the text the user reads, without the formatting tags.
    QGuiApplication::clipboard()->clear();
    // The clipboard was cleared first so that text left over from elsewhere cannot make the
    // comparison pass.
    helped.findChild<QToolButton*>("btnCopy")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("Red alert\n<b>now</b>"));
    // The handler is taken away before the list it refers to goes out of scope.
    SetHelpHandler({});
}

// After Cancel the two functions differ. InputQueryDlg leaves the caller's "old value" alone,
// while InputQueryWithDefault has already put "the default" into it, so the caller sees the
// default even though the result is false.
void tst_MessageDlg::inputQuery_data()
{
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<bool>("expectedResult");
    QTest::addColumn<QString>("expectedValue");

    QTest::newRow("OK returns every line") << false << true << true << "line 1\nline 2\n";
    QTest::newRow("Cancel leaves the value") << false << false << false << "old value";
    QTest::newRow("with default, OK") << true << true << true << "line 1\nline 2\n";
    QTest::newRow("with default, Cancel leaves the default") << true << false << false << "the default";
}

void tst_MessageDlg::inputQuery()
{
    QFETCH(bool, withDefault);
    QFETCH(bool, pressOk);
    QFETCH(bool, expectedResult);
    QFETCH(QString, expectedValue);

    // The editor opens with the caller's current value in the plain form and with the given
    // default in the other.
    const QString start = withDefault ? "the default" : "old value";
    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& dlg) {
        QCOMPARE(buttonCaptions(visibleButtons(dlg)), (QStringList{"OK", "Cancel"}));
        QCOMPARE(dlg.windowTitle(), QString("Confirmation"));
        auto* editor = dlg.findChild<QPlainTextEdit*>("Editor");
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->toPlainText(), start);
        auto* item = dlg.findChild<QWidget*>("layMessageItemEdit");
        // The first text argument labels the editor row; the second is the message above it,
        // checked at the end through the runner's record.
        QVERIFY(item->findChild<QLabel*>()->text() == "Filter name");
        // Enter in the box starts a new line; it does not answer the dialog.
        editor->clear();
        QTest::keyClicks(editor, "line 1");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "line 2");
        QTest::keyClick(editor, Qt::Key_Enter);
        QVERIFY(dlg.isVisible());
        button(dlg, pressOk ? "btnOk" : "btnCancel")->click();
    });
    QString value = "old value";
    // Both calls start from the same value, so a difference in the outcome comes from the function
    // and the button alone.
    const bool result = withDefault ? InputQueryWithDefault(nullptr, "Filter name", "Name the filter", "the default", value)
                                    : InputQueryDlg(nullptr, "Filter name", "Name the filter", value);
    QCOMPARE(result, expectedResult);
    QCOMPARE(value, expectedValue);
    QCOMPARE(runner.faults(), 0);
    QVERIFY(runner.seen().first().text.contains("Name the filter"));
}

// The offset is half the difference between control and form, added to the control's screen
// position, and not below zero. For 200 x 100 over the window: (600 - 200) / 2 = 200 and (400 -
// 100) / 2 = 150, giving (300, 250).
void tst_MessageDlg::centreFormOnControl_data()
{
    QTest::addColumn<QString>("control"); // window, child or none
    QTest::addColumn<QSize>("formSize");
    QTest::addColumn<QPoint>("expected");

    // The owner window is at (100, 100), 600 x 400; its child at (50, 60), 300 x 200.
    QTest::newRow("smaller form is centred") << "window" << QSize(200, 100) << QPoint(300, 250);
    // (600 - 201) / 2 is 199 and (400 - 101) / 2 is 149 in whole numbers, hence (299, 249).
    QTest::newRow("odd difference rounds down") << "window" << QSize(201, 101) << QPoint(299, 249);
    QTest::newRow("larger form lines up left and top") << "window" << QSize(650, 450) << QPoint(100, 100);
    QTest::newRow("wider form lines up left") << "window" << QSize(650, 100) << QPoint(100, 250);
    QTest::newRow("taller form lines up top") << "window" << QSize(200, 500) << QPoint(300, 100);
    // The child's corner on the screen is (150, 160). Adding (300 - 100) / 2 = 100 and (200 - 50)
    // / 2 = 75 gives (250, 235), so the child's position has to be mapped to the screen first.
    QTest::newRow("over a child control") << "child" << QSize(100, 50) << QPoint(250, 235);
    QTest::newRow("no control: over the main window") << "none" << QSize(200, 100) << QPoint(300, 250);
}

void tst_MessageDlg::centreFormOnControl()
{
    QFETCH(QString, control);
    QFETCH(QSize, formSize);
    QFETCH(QPoint, expected);

    // Frameless, so that the owner's window rectangle is its geometry.
    QMainWindow owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(100, 100, 600, 400);
    auto* child = new QWidget(&owner);
    // The central widget takes up the main window's layout. The child stays outside that layout,
    // so its geometry set on the next line is kept, and it is raised later to lie above the
    // central widget.
    owner.setCentralWidget(new QWidget);
    child->setGeometry(50, 60, 300, 200);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    child->raise();

    QWidget form;
    form.resize(formSize);
    // For "none" a null control is passed, and the visible main window has to be found instead.
    CentreFormOnControl(&form, control == "window" ? &owner : control == "child" ? child : nullptr);
    QCOMPARE(form.frameGeometry().topLeft(), expected);
    QCOMPARE(form.size(), formSize);
}

// A dialog placed before its layout first ran is placed by the size it shows
// at, centred over its owner and all of it on the screen.
void tst_MessageDlg::placedBySizeItShowsAt()
{
    QMainWindow owner(nullptr, Qt::FramelessWindowHint);
    const QRect screen = owner.screen()->availableGeometry();
    // The dialog will need at least 400 x 300, more than this owner. Lined up with the owner's
    // left and top it would run at least 100 pixels past the right and bottom of the screen, so it
    // has to be moved back.
    owner.setGeometry(screen.right() - 300, screen.bottom() - 200, 300, 200); // at the bottom right
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner, Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&dialog);
    auto* body = new QLabel(QStringLiteral("Search"), &dialog);
    // The minimum size reaches the dialog through its layout, which has not run yet. Until it
    // does, the dialog's size says nothing about what will be shown.
    body->setMinimumSize(400, 300);
    layout->addWidget(body);
    CentreFormOnControl(&dialog, &owner);
    // Placing must have brought the dialog to its layout's size first; a position worked out from
    // the earlier size would be wrong once the dialog was shown.
    QCOMPARE(dialog.size(), dialog.sizeHint());
    QVERIFY(screen.contains(dialog.frameGeometry()));
}

void tst_MessageDlg::dialogOverSmallOwner()
{
    // At 300 x 200 the owner is smaller than the form's minimum of 400 x 350, so the dialog lines
    // up with its top left corner instead of being centred.
    OwnerWindow owner({50, 60, 300, 200});
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& dlg) {
        QCOMPARE(dlg.frameGeometry().topLeft(), owner.frameGeometry().topLeft());
        dlg.done(mrOk);
    });
    ShowMessageDlg(&owner, "Over a small window", mtInformation, {mbOK});
    QCOMPARE(runner.faults(), 0);
}

// The plain column serves twice: as the result of MessageTagsToPlainText and as the text of the
// rendered HTML, so the two conversions must agree on what is a tag and what is text.
void tst_MessageDlg::messageTags_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("probe"); // a piece of the shown text
    QTest::addColumn<QString>("colour"); // its colour, empty for the default
    QTest::addColumn<bool>("bold");

    QTest::newRow("colour") << "[COLOR=#FF0000]Red[/COLOR] text" << "Red text" << "Red" << "#ff0000" << false;
    QTest::newRow("lower-case tag and colour name") << "See [color=blue]this[/color]" << "See this" << "this"
                                                    << "#0000ff" << false;
    QTest::newRow("bold inside colour") << "[COLOR=#FF0000][B]Hot[/B][/COLOR] day" << "Hot day" << "Hot" << "#ff0000"
                                        << true;
    QTest::newRow("unclosed tag ends with the text") << "[B]Bold to the end" << "Bold to the end" << "end" << ""
                                                     << true;
    // Tags need not be nested. [/B] ends the bold while the colour opened after it carries on, so
    // "three" is green but not bold.
    QTest::newRow("overlapping tags") << "[B]one[COLOR=#00FF00]two[/B]three[/COLOR]" << "onetwothree" << "three"
                                      << "#00ff00" << false;
    QTest::newRow("HTML is text") << "<b>Not bold</b> & <i>x</i>" << "<b>Not bold</b> & <i>x</i>" << "Not bold" << ""
                                  << false;
    // The probe "color" lies in the style attribute, which shows that the whole span is displayed
    // as text, in the bold of the surrounding tag.
    QTest::newRow("HTML inside a tag is text") << "[B]<span style='color:red'>x</span>[/B]"
                                               << "<span style='color:red'>x</span>" << "color" << "" << true;
    // A tag whose colour is not accepted stays in the text as written, and so does its closing
    // tag, which then has nothing to close.
    QTest::newRow("bad colour is text") << "[COLOR=javascript:x]Hi[/COLOR]" << "[COLOR=javascript:x]Hi[/COLOR]"
                                        << "Hi" << "" << false;
    // The quote would end an HTML attribute if it were copied into one, so the value must be
    // refused as a colour and shown as text.
    QTest::newRow("quote in a colour is text") << "[COLOR=#FF0000\" style=\"x]Hi" << "[COLOR=#FF0000\" style=\"x]Hi"
                                               << "Hi" << "" << false;
    QTest::newRow("stray closing tag is text") << "a[/B]b" << "a[/B]b" << "b" << "" << false;
    QTest::newRow("brackets that are no tag") << "Price [approx] [5" << "Price [approx] [5" << "approx" << ""
                                              << false;
    // CR LF, a lone CR and a lone LF each become one line break. The run of three spaces must
    // survive, although HTML normally folds it into one.
    QTest::newRow("line breaks and spaces") << "a\r\nb\rc\nd   e" << "a\nb\nc\nd   e" << "e" << "" << false;
}

void tst_MessageDlg::messageTags()
{
    QFETCH(QString, msg);
    QFETCH(QString, plain);
    QFETCH(QString, probe);
    QFETCH(QString, colour);
    QFETCH(bool, bold);

    QCOMPARE(MessageTagsToPlainText(msg), plain);

    // Rendered the way the label renders it.
    QTextDocument doc;
    doc.setHtml(MessageTagsToHtml(msg));
    QCOMPARE(doc.toPlainText(), plain);
    // The match is the first one and ignores case. The returned cursor sits at the end of the
    // match, and charFormat() reads the character before it, so the format checked is that of the
    // probe's last letter.
    const QTextCursor at = doc.find(probe);
    QVERIFY2(!at.isNull(), qPrintable(probe));
    const QTextCharFormat fmt = at.charFormat();
    // An unset foreground still yields a default brush when read, so the test asks whether the
    // property exists at all. Text without a colour tag must not carry a colour of its own.
    if (colour.isEmpty())
        QVERIFY(!fmt.hasProperty(QTextFormat::ForegroundBrush));
    else
        QCOMPARE(fmt.foreground().color().name(), colour);
    QCOMPARE(fmt.fontWeight() >= QFont::Bold, bold);
}

void tst_MessageDlg::markupShownAsText()
{
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    ShowMessageDlg(nullptr, "Client <b>O'Brien & Sons</b>\n[COLOR=#FF0000]Overdue[/COLOR]", mtWarning, {mbOK});
    // The angle brackets, apostrophe and ampersand arrive exactly as typed, while the colour tag
    // is gone from the text.
    QVERIFY(runner.seen().first().text.contains("Client <b>O'Brien & Sons</b>\nOverdue"));
}

void tst_MessageDlg::warningDlgOk_data()
{
    QTest::addColumn<QString>("answer"); // a button caption, or empty to close the window
    QTest::addColumn<bool>("expected");

    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("closed") << "" << false;
}

void tst_MessageDlg::warningDlgOk()
{
    QFETCH(QString, answer);
    QFETCH(bool, expected);
    // The owner must be larger than the dialog here, because the position check below uses plain
    // centring without a limit at zero.
    OwnerWindow owner({0, 0, 1000, 700});
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& dlg) {
        QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dlg.findChild<QLabel*>("WarningMsg")->text(), QString("Changing <classes> affects every record"));
        QCOMPARE(buttonCaptions(visibleButtons(dlg)), (QStringList{"Yes", "No"}));
        const QRect r = dlg.frameGeometry();
        const QRect o = owner.frameGeometry();
        // The halves are whole-number divisions: a dialog of 401 x 201 over this 1000 x 700 frame
        // would be offset by (299, 249).
        QCOMPARE(r.topLeft(), o.topLeft() + QPoint((o.width() - r.width()) / 2, (o.height() - r.height()) / 2));
        // Unlike the message dialog, this one does not take Escape as an answer; the user has to
        // choose a button or close the window.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        // Closing gives no answer, which must count as false. Otherwise the caption's place in the
        // list, 0 for Yes and 1 for No, picks the button to click.
        if (answer.isEmpty())
            dlg.close();
        else
            buttonCaptions(visibleButtons(dlg)).indexOf(answer) == 0 ? visibleButtons(dlg)[0]->click()
                                                               : visibleButtons(dlg)[1]->click();
    });
    QCOMPARE(ShowWarningDlgOk(&owner, "Changing <classes> affects every record"), expected);
    QCOMPARE(runner.faults(), 0);
}

// The frames are tested against a 1024 x 768 area. A frame too low moves up to 768 - 300 = 468,
// and one too far right moves left to 1024 - 400 = 624; the size does not change.
void tst_MessageDlg::keptInside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside") << QRect(100, 100, 300, 200) << QRect(100, 100, 300, 200);
    QTest::newRow("below the edge") << QRect(300, 700, 400, 300) << QRect(300, 468, 400, 300);
    QTest::newRow("bottom right") << QRect(900, 650, 400, 300) << QRect(624, 468, 400, 300);
    QTest::newRow("left and above") << QRect(-50, -20, 300, 200) << QRect(0, 0, 300, 200);
    // Fitting the bottom edge would put the top at 768 - 900 = -132. The top edge wins, so the
    // frame starts at 0 and the bottom hangs over.
    QTest::newRow("taller than the screen") << QRect(100, 100, 300, 900) << QRect(100, 0, 300, 900);
}

void tst_MessageDlg::keptInside()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    QCOMPARE(KeepInside(frame, QRect(0, 0, 1024, 768)), expected);
}

// Escape closes a tool window (its close event runs, so it may still refuse)
// and a window opened from another; never a window of its own.
void tst_MessageDlg::escapeClosesSecondaryWindows()
{
    // A plain QWidget does not close on Escape by itself, so the closing and the placing seen
    // below come from the rules installed here.
    TWindowRules::install();
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    // Both kinds have the owner as parent, which is what makes the Qt::Window one secondary too.
    for (const Qt::WindowType type : {Qt::Tool, Qt::Window}) {
        QWidget tool(&owner, type);
        auto* edit = new QLineEdit(&tool);
        tool.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tool));
        // The key goes to the line edit, not the window, as it would while someone is typing, so
        // the rule must also work from a child widget.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!tool.isVisible());
    }
    // The owner has no parent and is not a tool window, so Escape must leave it open.
    QTest::keyClick(&owner, Qt::Key_Escape);
    QVERIFY(owner.isVisible());
    // Shown half off the screen: placed back on it.
    QWidget tool(&owner, Qt::Tool);
    tool.resize(300, 200);
    const QRect screen = owner.screen()->availableGeometry();
    // The corner lies 50 pixels in from the right and bottom edges, so most of the 300 x 200
    // window starts outside the screen.
    tool.move(screen.right() - 50, screen.bottom() - 50);
    tool.show();
    // The check is retried while events are processed, since the move back may come some time
    // after show().
    QTRY_VERIFY(screen.contains(tool.frameGeometry()));
}

void tst_MessageDlg::actionTipSaysWhatItWaitsFor()
{
    QAction a(QStringLiteral("Images"));
    a.setToolTip(QStringLiteral("Images of the property"));
    // Disabling appends the reason to the action's own tip after a colon.
    EnableAction(&a, false, QStringLiteral("Save the property first"));
    QVERIFY(!a.isEnabled());
    QCOMPARE(a.toolTip(), QStringLiteral("Images of the property: Save the property first"));
    // The reason is passed again but must not show while the action is enabled; the tip goes back
    // to its original wording.
    EnableAction(&a, true, QStringLiteral("Save the property first"));
    QCOMPARE(a.toolTip(), QStringLiteral("Images of the property"));
    EnableAction(&a, false, QStringLiteral("Waits for a property to be chosen"));
    // The second reason follows the original tip directly. If the helper built on the lengthened
    // tip, the first reason would still be in it.
    QCOMPARE(a.toolTip(), QStringLiteral("Images of the property: Waits for a property to be chosen"));
}

// The dialogs need a full QApplication, which QTEST_MAIN creates. The moc output is included below
// because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(tst_MessageDlg)
#include "tst_messagedlg.moc"
