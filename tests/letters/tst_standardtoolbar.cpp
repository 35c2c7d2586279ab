/*
 * Drives the rich text editing window and the thesaurus menu through simulated typing and
 * triggered actions. The window is tried in three ways: read-only, without a bound field, and
 * bound to a database field whose Save must post the record while the window is still open. The
 * saving test needs the full test database, which is opened once for the whole run and closed at
 * the end. The thesaurus test needs no database: it writes a tiny dictionary to a temporary folder
 * and looks words up at the cursor.
 */
#include "letters/FormatBar.h"
#include "letters/StandardToolbarFrm.h"
#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"
#include "platform/text/SpellChecker.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/HWRichEdit.h"
#include "shell/common/PropertyTextEdit.h"
#include "ShellFixture.h"
#include "Shots.h"

#include <QPushButton>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;

class TstStandardToolbar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readOnly();
    void metricConversion_data();
    void metricConversion();
    void savePostsAtOnce();
    void thesaurusReplacesTheWord();

private:
    std::unique_ptr<test::TestDb> m_tdb;
    std::unique_ptr<TDBWithSession> m_session;
};

void TstStandardToolbar::initTestCase()
{
    HLM_REQUIRE_FULL_TESTDB(m_tdb, m_session);
}

void TstStandardToolbar::cleanupTestCase()
{
    // Session first, then the test database, so that the session never outlives the database it
    // works on.
    m_session.reset();
    m_tdb.reset();
}

void TstStandardToolbar::readOnly()
{
    QTextEdit field;
    field.setPlainText(QStringLiteral("Fixed text"));
    TStandardToolbarForm form(nullptr, true, &field, {});
    form.StandardLetter->setPlainText(QStringLiteral("Fixed text"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Typing is sent to the editor itself, so the unchanged text shows that the editor refuses
    // input, not merely that the buttons are disabled.
    QTest::keyClicks(form.StandardLetter, QStringLiteral("more"));
    QCOMPARE(form.StandardLetter->toPlainText(), QStringLiteral("Fixed text"));
    QVERIFY(!form.ButtonsBar->isVisible());
    QVERIFY(!form.aInsertPhrase->isEnabled());
    QVERIFY(!form.aSave->isEnabled());

    // Without a bound editor Save is not offered; the caller takes the text.
    TStandardToolbarForm unbound(nullptr, false, nullptr, {});
    unbound.show();
    QTest::keyClicks(unbound.StandardLetter, QStringLiteral("typed"));
    QVERIFY(unbound.StandardLetter->document()->isModified());
    QVERIFY(!unbound.aSave->isEnabled());
    QVERIFY(!unbound.findChild<QPushButton*>(QStringLiteral("btnSave"))->isVisible());
    QVERIFY(unbound.aInsertPhrase->isEnabled());
    QVERIFY(test::SaveShot(unbound.grab().toImage(), QStringLiteral("letters/standard-toolbar")));
}

void TstStandardToolbar::metricConversion_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // 12 feet x 0.3048 = 3.6576, shown as 3.66m. The typed space stays after the inserted bracket.
    QTest::newRow("feet converted") << true << "Lounge 12' " << "Lounge 12' (3.66m) ";
    // 3 m is about 9.84 feet: 9 whole feet, and 0.84 x 12 gives about 10 inches.
    QTest::newRow("metres converted") << true << "width 3m " << "width 3m (9'10\") ";
    // An "m" counts as metres only after a number, so ordinary words must come through unchanged.
    QTest::newRow("a word ending in m") << true << "room " << "room ";
    QTest::newRow("switched off") << false << "Lounge 12' " << "Lounge 12' ";
}

void TstStandardToolbar::metricConversion()
{
    QFETCH(bool, on);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TStandardToolbarSetup setup;
    setup.UseMetricConv = on;
    TStandardToolbarForm form(nullptr, false, nullptr, setup);
    form.show();
    QTest::keyClicks(form.StandardLetter, typed);
    QCOMPARE(form.StandardLetter->toPlainText(), shown);
}

void TstStandardToolbar::savePostsAtOnce()
{
    QSqlDatabase& db = m_session->db();
    sql::exec(db, QStringLiteral("DELETE FROM Phrases"));
    test::InsertRow(db, QStringLiteral("Phrases"), {{"PhraseName", "Greeting"}, {"Phrase", "Dear Sir"}});
    TTable table(db, QStringLiteral("Phrases"));
    int checks = 0;
    // Counts the passes through the record's own hook. A save that wrote to the table behind the
    // dataset's back would leave this at 0.
    table.BeforePost = [&](TDataSet&) { ++checks; };
    table.Open();
    TPropertyTextEdit field;
    field.Bind(table, QStringLiteral("Phrase"));
    QCOMPARE(field.toPlainText(), QStringLiteral("Dear Sir"));

    // Installs the window as the editor that EditRichTextField opens. The setting is global to the
    // process, hence the reset at the end of the test.
    InstallStandardToolbarEditor();
    ScriptedDialogRunner runner;
    // This block runs while EditRichTextField is waiting on the window, so the checks inside it
    // see the state before the window closes.
    runner.expect([&](QDialog& dlg) {
        auto& form = dynamic_cast<TStandardToolbarForm&>(dlg);
        QVERIFY(!form.aSave->isEnabled());
        // Typing at the start gives "Madam, Dear Sir", which shows that the stored text was loaded
        // and kept.
        form.StandardLetter->moveCursor(QTextCursor::Start);
        QTest::keyClicks(form.StandardLetter, QStringLiteral("Madam, "));
        QVERIFY(form.aSave->isEnabled());
        form.aSave->trigger();
        // Posted before the window closes, through the record's own checks.
        QCOMPARE(checks, 1);
        // Read with a query of its own, past the dataset, to show that the text has reached the
        // table and not just the edit buffer.
        const QString stored = QString::fromUtf8(sql::scalar(db, QStringLiteral("SELECT Phrase FROM Phrases")).toByteArray());
        QVERIFY2(stored.contains(QStringLiteral("Madam, Dear Sir")), qPrintable(stored));
        QVERIFY(!form.aSave->isEnabled());
        dlg.accept();
    });
    EditRichTextField(nullptr, &field, QStringLiteral("Standard Phrases"), false);
    QCOMPARE(runner.pending(), 0);
    QCOMPARE(runner.seen().size(), 1); // saved: no question afterwards
    QCOMPARE(runner.seen().first().title, QStringLiteral("Standard Phrases"));
    QVERIFY(field.toPlainText().startsWith(QStringLiteral("Madam, Dear Sir")));
    SetRichTextEditorFactory({});
}

void TstStandardToolbar::thesaurusReplacesTheWord()
{
    QTemporaryDir dir;
    const QByteArray dat = "UTF-8\nhouse|1\n(noun)|home|dwelling\n";
    QFile d(dir.filePath(QStringLiteral("th_en_GB_v2.dat")));
    QVERIFY(d.open(QIODevice::WriteOnly) && d.write(dat) == dat.size());
    d.close();
    QFile i(dir.filePath(QStringLiteral("th_en_GB_v2.idx")));
    QVERIFY(i.open(QIODevice::WriteOnly));
    // The index gives the byte offset of the entry in the data file. "UTF-8\n" takes 6 bytes, so
    // "house" starts at 6; changing the first line of the data moves the offset.
    i.write("UTF-8\n1\nhouse|" + QByteArray::number(int(QByteArray("UTF-8\n").size())) + "\n");
    i.close();
    TThesaurus thesaurus;
    QVERIFY(thesaurus.Open({dir.path()}));

    QTextEdit editor;
    editor.setPlainText(QStringLiteral("A fine house here"));
    QTextCursor c = editor.textCursor();
    // Position 8 falls between the "h" and the "o" of "house", so the whole word around the cursor
    // must be found, not just the text after it.
    c.setPosition(8);
    editor.setTextCursor(c);
    std::unique_ptr<QMenu> menu(ThesaurusMenu(&editor, thesaurus, nullptr));
    QVERIFY(menu);
    QAction* dwelling = nullptr;
    // The words to choose from sit in a submenu under the first action, not at the top level of
    // the menu.
    for (QAction* a : menu->actions().first()->menu()->actions())
        if (a->text() == QLatin1String("dwelling"))
            dwelling = a;
    QVERIFY(dwelling);
    dwelling->trigger();
    QCOMPARE(editor.toPlainText(), QStringLiteral("A fine dwelling here"));
    // An unknown word, or a read-only text, offers nothing.
    c.setPosition(2);
    editor.setTextCursor(c);
    QVERIFY(!ThesaurusMenu(&editor, thesaurus, nullptr));
    editor.setReadOnly(true);
    c.setPosition(9);
    editor.setTextCursor(c);
    QVERIFY(!ThesaurusMenu(&editor, thesaurus, nullptr));
}

QTEST_MAIN(TstStandardToolbar)
#include "tst_standardtoolbar.moc"
