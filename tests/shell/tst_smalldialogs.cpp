/*
 * Works the small modal forms through a runner whose steps are queued before RunModal and used up
 * as dialogs open. An expect step receives the form and drives its widgets; answer and click deal
 * with the message that the form raises meanwhile, so they are queued after it. The list from
 * seen() has that inner message ahead of the form, because the message closes first. No state is
 * shared: each test builds its own forms and, where it needs one, its own runner.
 */
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageNoFrm.h"
#include "shell/common/SaveAsFrm.h"
#include "shell/common/StoredDocFrm.h"
#include "shell/common/VYRTWaitForWordFrm.h"
#include "shell/common/VYRTWordToPDFFrm.h"
#include "shell/common/WordFrm.h"
#include "Shots.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

using namespace hlm;

class TstSmallDialogs : public QObject {
    Q_OBJECT

private slots:
    void saveAsName_data();
    void saveAsName();
    void storedDocName_data();
    void storedDocName();
    void imageNumberStaysPositive();
    void waitNotices();
    void wordFormUnchangedIsCancel();
    void wordFormFirstEditAndClose_data();
    void wordFormFirstEditAndClose();
    void wordFormInsertsATable();
    void wordFormReadOnly();
};

void TstSmallDialogs::saveAsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain name with spaces and digits") << "Particulars 2 Bed" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("colon") << "Brochure: front" << false;
    QTest::newRow("slash") << "A/B" << false;
    // Two of these characters, U+2013 and U+4E2D, lie above 255, so a check based on a table of
    // 256 entries would miss them.
    QTest::newRow("beyond the first 256 code points") << QStringLiteral("Caf\u00e9 \u2013 \u4e2d") << true;
}

void TstSmallDialogs::saveAsName()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    ScriptedDialogRunner runner;
    int result = -1;
    runner.expect([&](QDialog& dlg) {
        // The reference cast throws if another kind of dialog opens, so the step can't quietly
        // work on the wrong form.
        auto& form = dynamic_cast<TSaveAsForm&>(dlg);
        form.NewFileName->setText(name);
        form.SpeedButton1->click();
        // A refused name leaves the form open, and RunModal would not return unless the step
        // closed it.
        if (form.isVisible())
            form.reject();
    });
    // Only a refused name raises a message, so only then is there a second dialog to answer.
    if (!accepted)
        runner.answer(mrOk);
    TSaveAsForm form(nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral("Save As"));
    result = RunModal(form);
    QCOMPARE(result, accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(runner.faults(), 0);
    // One dialog is the form alone; two are the form and the message about the name.
    QCOMPARE(runner.seen().size(), accepted ? 1 : 2);
    if (!accepted)
        QVERIFY(runner.seen().at(0).text.contains(TSaveAsForm::InvalidNameMessage()));
    // The refused text stays in the field for the user to correct.
    QCOMPARE(form.NewFileName->text(), name);
}

void TstSmallDialogs::storedDocName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "Brochure 2" << true << "Brochure 2";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("colon") << "Front: page" << false << "Front: page";
    // The limit is 20 characters: the last of the 21 keys is dropped and what remains is accepted
    // as a name.
    QTest::newRow("21 characters cannot be typed") << "123456789012345678901" << true << "12345678901234567890";
}

void TstSmallDialogs::storedDocName()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, kept);
    ScriptedDialogRunner runner;
    runner.expect([&](QDialog& dlg) {
        auto& form = dynamic_cast<TStoredDocForm&>(dlg);
        // Items added to an empty combo box select the first one, so its text has to go before the
        // name is typed.
        form.cbStoredDocs->lineEdit()->clear();
        QTest::keyClicks(form.cbStoredDocs->lineEdit(), typed);
        // Inside the step a failing check leaves only the lambda, not the test function.
        QCOMPARE(form.cbStoredDocs->currentText(), kept);
        form.btnSave->click();
        if (form.isVisible())
            form.reject();
    });
    if (!accepted)
        runner.answer(mrOk);
    TStoredDocForm form(nullptr);
    form.cbStoredDocs->addItems({QStringLiteral("Brochure"), QStringLiteral("Floor plan")});
    QCOMPARE(RunModal(form), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(runner.faults(), 0);
    if (!accepted)
        QVERIFY(runner.seen().at(0).text.contains(TStoredDocForm::BadNameMessage()));
}

void TstSmallDialogs::imageNumberStaysPositive()
{
    TImageNoForm form(nullptr);
    QCOMPARE(form.windowTitle(), QStringLiteral("Enter Image Number"));
    QCOMPARE(form.ImageNo->value(), 1);
    // Key presses need a visible widget with the focus, so the form is first shown without running
    // it modally.
    form.show();
    form.ImageNo->setFocus();
    QTest::keyClick(form.ImageNo, Qt::Key_Down);
    QCOMPARE(form.ImageNo->value(), 1);
    // Code can't get below 1 either: the spin box clamps 0 to its minimum.
    form.ImageNo->setValue(0);
    QCOMPARE(form.ImageNo->value(), 1);
    form.ImageNo->setValue(250);
    QCOMPARE(form.ImageNo->value(), 250);
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    QCOMPARE(RunModal(form), int(QDialog::Accepted));
    QCOMPARE(form.ImageNo->value(), 250);
}

void TstSmallDialogs::waitNotices()
{
    // Both notices stay on top without a frame, and closing only hides them.
    TVYRTWaitForWordForm word;
    TVYRTWordToPDFForm pdf;
    // The casts to the common base give the list a single element type, which the loop needs.
    for (TWaitNoticeForm* notice : {static_cast<TWaitNoticeForm*>(&word), static_cast<TWaitNoticeForm*>(&pdf)}) {
        notice->showNow();
        QVERIFY(notice->isVisible());
        QVERIFY(notice->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(notice->windowFlags() & Qt::FramelessWindowHint);
        // The notice is an object on the stack and must survive this; one of them is shown again
        // below.
        notice->close();
        QVERIFY(!notice->isVisible());
    }
    QCOMPARE(word.windowTitle(), QStringLiteral("Waiting for Word"));
    word.show();
    QVERIFY(test::ShowsText(word, QStringLiteral("Waiting for Microsoft Word to merge data from the HLM database..")));
}

void TstSmallDialogs::wordFormUnchangedIsCancel()
{
    // Loading and showing the document are no change: closing asks nothing.
    TWordForm form(nullptr);
    // Set before the form runs, so this change comes before tracking starts and doesn't count as
    // the user's.
    form.RichEdit->setHtml(QStringLiteral("<p>Dear <b>Mr Smith</b></p>"));
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        auto& word = dynamic_cast<TWordForm&>(dlg);
        QVERIFY(word.Tracking());
        QVERIFY(!word.IsModified);
        QVERIFY(!word.aSave->isEnabled());
        word.reject();
    });
    QCOMPARE(RunModal(form), int(QDialog::Rejected));
    // A question about saving would appear here as a second dialog.
    QCOMPARE(runner.seen().size(), 1);
    QCOMPARE(runner.faults(), 0);
}

void TstSmallDialogs::wordFormFirstEditAndClose_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("Save") << "Save" << int(QDialog::Accepted);
    QTest::newRow("Don't Save") << "Don't Save" << int(QDialog::Rejected);
    // No button gives -1. The test ends the form with that value itself once the window has stayed
    // open.
    QTest::newRow("Cancel keeps the window") << "Cancel" << -1;
}

void TstSmallDialogs::wordFormFirstEditAndClose()
{
    QFETCH(QString, answer);
    QFETCH(int, result);
    TWordForm form(nullptr);
    form.RichEdit->setPlainText(QStringLiteral("Terms of business"));
    ScriptedDialogRunner runner;
    bool stayed = false;
    runner.expect([&](QDialog& dlg) {
        auto& word = dynamic_cast<TWordForm&>(dlg);
        word.RichEdit->moveCursor(QTextCursor::End);
        QTest::keyClicks(word.RichEdit, QStringLiteral(" apply"));
        QVERIFY(word.IsModified);
        QVERIFY(word.aSave->isEnabled());
        test::Shoot(word, QStringLiteral("wordform"));
        // Raises the question, which the click queued below answers before this call returns. With
        // "Save" the form therefore ends as accepted although it was rejected here.
        word.reject();
        stayed = word.isVisible();
        // Ends the form directly with done, as another reject would ask the question again.
        if (stayed)
            word.done(-1);
    });
    runner.click(answer);
    QCOMPARE(RunModal(form), result);
    QCOMPARE(stayed, result == -1);
    QVERIFY(runner.seen().at(0).text.contains(TWordForm::ChangedQuestion()));
    QCOMPARE(runner.faults(), 0);
}

void TstSmallDialogs::wordFormInsertsATable()
{
    // What the ribbon adds is an edit like any other.
    TWordForm form(nullptr);
    form.RichEdit->setPlainText(QStringLiteral("Rooms"));
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& dlg) {
        auto& word = dynamic_cast<TWordForm&>(dlg);
        word.RichEdit->moveCursor(QTextCursor::End);
        QAction* table = nullptr;
        // The ribbon's action is not a member of the form, so it is looked up by its caption among
        // the children.
        for (QAction* a : word.findChildren<QAction*>())
            if (a->text() == QLatin1String("Table"))
                table = a;
        QVERIFY(table);
        table->trigger();
        QVERIFY(word.RichEdit->toHtml().contains(QStringLiteral("<table")));
        QVERIFY(word.aSave->isEnabled());
        // Saving closes the form as accepted, so the step needs no reject of its own.
        word.aSave->trigger();
    });
    QCOMPARE(RunModal(form), int(QDialog::Accepted));
    QCOMPARE(runner.faults(), 0);
}

void TstSmallDialogs::wordFormReadOnly()
{
    TWordForm form(nullptr);
    form.RichEdit->setPlainText(QStringLiteral("Terms"));
    form.SetReadOnly(QStringLiteral("LibreOffice is missing"));
    form.show();
    QVERIFY(test::ShowsText(form, QStringLiteral("LibreOffice is missing")));
    QVERIFY(form.RichEdit->isReadOnly());
    QVERIFY(!form.aSave->isEnabled());
    // Qt ignores a trigger on a disabled action, so the form neither saves nor closes.
    form.aSave->trigger();
    QVERIFY(form.isVisible());
}

QTEST_MAIN(TstSmallDialogs)
#include "tst_smalldialogs.moc"
