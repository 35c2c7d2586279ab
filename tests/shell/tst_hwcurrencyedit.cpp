/*
 * Tests the shortcut by which K typed after a short amount becomes three zeros. keyPress calls the
 * routine directly with a chosen text, caret and selection; the other two tests install the event
 * filter and send real key events to a line edit and to a spin box. Where the shortcut does not
 * apply, the text stays as it was and the key is left to the edit.
 */
#include "HWCurrencyEdit.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

using namespace hlm;

class tst_HWCurrencyEdit : public QObject {
    Q_OBJECT

private slots:
    void keyPress_data();
    void keyPress();
    void typedIntoEdit();
    void typedIntoSpinBox();
};

void tst_HWCurrencyEdit::keyPress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret"); // -1: at the end
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("25 K") << "25" << -1 << false << QChar('K') << "25000";
    QTest::newRow("999 K") << "999" << -1 << false << QChar('K') << "999000";
    QTest::newRow("empty K") << "" << -1 << false << QChar('K') << "000";
    // Three characters are the most the shortcut accepts: "999" becomes "999000", while "2500" is
    // left alone.
    QTest::newRow("four characters") << "2500" << -1 << false << QChar('K') << "2500";
    QTest::newRow("small k") << "25" << -1 << false << QChar('k') << "25000";
    QTest::newRow("other key") << "25" << -1 << false << QChar('M') << "25";
    QTest::newRow("caret inside") << "25" << 1 << false << QChar('K') << "25";
    QTest::newRow("text selected") << "25" << -1 << true << QChar('K') << "25";
}

void tst_HWCurrencyEdit::keyPress()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(bool, selectAll);
    QFETCH(QChar, key);
    QFETCH(QString, expected);
    QLineEdit edit(text);
    edit.setModified(false);
    // The caret is placed before selecting because setCursorPosition clears a selection. selectAll
    // also leaves the caret at the end, so only the selection sets that row apart from "25 K".
    edit.setCursorPosition(caret < 0 ? int(text.size()) : caret);
    if (selectAll)
        edit.selectAll();

    const bool applied = CurrencyEditThousandsKeyPress(&edit, key);
    QCOMPARE(edit.text(), expected);
    // In this table an accepted K changes the text in every case, so the expected result can be
    // derived from the texts. The modified flag must follow it, as it would for typing.
    QCOMPARE(applied, expected != text);
    QCOMPARE(edit.isModified(), applied);
    if (applied)
        QCOMPARE(edit.cursorPosition(), int(expected.size()));
    // A null edit is refused with false, not dereferenced.
    QVERIFY(!CurrencyEditThousandsKeyPress(nullptr, key));
}

void tst_HWCurrencyEdit::typedIntoEdit()
{
    QLineEdit edit;
    CurrencyThousandsFilter::install(&edit);
    edit.show();
    QTest::keyClicks(&edit, "25K");
    QCOMPARE(edit.text(), QStringLiteral("25000"));
    // Too long for the shortcut: the key is the edit's own business again.
    QTest::keyClicks(&edit, "K");
    QCOMPARE(edit.text(), QStringLiteral("25000K"));
}

void tst_HWCurrencyEdit::typedIntoSpinBox()
{
    QDoubleSpinBox box;
    // The default maximum of a QDoubleSpinBox is 99.99, which would not admit 75000.
    box.setRange(0, 1e9);
    box.setDecimals(0);
    CurrencyThousandsFilter::install(&box);
    box.show();
    // Keys typed into a spin box go to its inner line edit, so that is where the filter has to
    // act.
    QLineEdit* edit = box.findChild<QLineEdit*>();
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, "75K");
    // Makes the box turn its edit's text into value() before the comparison.
    box.interpretText();
    QCOMPARE(box.value(), 75000.0);
}

QTEST_MAIN(tst_HWCurrencyEdit)
#include "tst_hwcurrencyedit.moc"
