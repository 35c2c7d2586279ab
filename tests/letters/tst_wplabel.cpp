/*
 * Checks label printing from end to end: editing lengths held in twips, laying copies out on
 * sheets, storing named sheet definitions in XML, pulling an address from a letter, and the
 * position of the printed text. The tests that use the form drive real widgets, with scripted
 * runners standing in for the user and the printer. They share one fixture, a temporary directory
 * renewed around each test, so a definition file exists only if the test itself, or a form it
 * closes, has written it.
 */
#include "letters/WPLabelFrm.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HLMMessageFrm.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "Shots.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

using namespace hlm;
using namespace hlm::letters;

namespace {

TLabelSheet avery()
{
    TLabelSheet s;
    s.PageWidth = 11906;
    s.PageHeight = 16838;
    s.ColCount = 2;
    s.RowCount = 5;
    s.TopMargin = 720;
    s.BottomMargin = 720;
    s.LeftMargin = 720;
    s.RightMargin = 720;
    s.HorzMargin = 0;
    s.VertMargin = 0;
    return s;
}

// A file that can't be opened gives an empty array, the same as an empty file, so callers compare
// the contents with something non-empty to notice a missing one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstWPLabel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lengthsInInches_data();
    void lengthsInInches();
    void places_data();
    void places();
    void definitionSavedChosenAndRestored();
    void deleteAsks();
    void badElementsKeepTheirValues();
    void damagedFileIsKept();
    void addressFromALetter();
    void printedWhereTheSettingsPutIt();

private:
    // Only builds the path and creates nothing. It needs the directory made by init(), so it can't
    // be used before that has run.
    QString file() const { return m_dir->filePath(QStringLiteral("labeldef.xml")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and every data row, which keeps definitions saved
// by one test out of the next.
void TstWPLabel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

// Destroying the QTemporaryDir removes the directory with whatever the test left in it, including
// any .bad copy and PDF.
void TstWPLabel::cleanup()
{
    m_dir.reset();
}

void TstWPLabel::lengthsInInches_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("after");
    // With no steps the value must survive its rounded display: 8.27 in would convert back to
    // about 11909 twips, not 11906.
    QTest::newRow("A4 width") << 11906 << 0 << "8.27 in" << 11906;
    // 720 twips is 0.50 in; one step gives 0.51 in, and 0.51 * 1440 = 734.4 is stored as 734.
    QTest::newRow("a hundredth up") << 720 << 1 << "0.51 in" << 734;
    // Ten steps in one call move a whole inch, 2160 - 1440 = 720, and not ten hundredths, so the
    // distance isn't proportional to the step count.
    QTest::newRow("an inch down") << 2160 << -10 << "0.50 in" << 720;
    // 7 twips is less than one hundredth of an inch (14.4 twips), so a step down stops at zero
    // instead of going negative.
    QTest::newRow("never below nothing") << 7 << -1 << "0.00 in" << 0;
}

void TstWPLabel::lengthsInInches()
{
    QFETCH(int, twips);
    QFETCH(int, steps);
    QFETCH(QString, shown);
    QFETCH(int, after);
    TTwipsEdit edit;
    edit.setValue(twips);
    QCOMPARE(edit.value(), twips); // kept exactly, whatever is shown
    edit.stepBy(steps);
    QCOMPARE(edit.text(), shown);
    QCOMPARE(edit.value(), after);
}

// Start rows and columns count from 1, while the places returned count page, row and column from
// 0.
void TstWPLabel::places_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("startCol");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("places"); // page.row.col each
    QTest::newRow("one at the start") << 1 << 1 << 1 << "0.0.0";
    QTest::newRow("across then down") << 1 << 2 << 3 << "0.0.1 0.1.0 0.1.1";
    // Row 5, column 2 is the last place of a 5 by 2 sheet, so the second copy wraps to the first
    // place of page 1.
    QTest::newRow("onto the next sheet") << 5 << 2 << 2 << "0.4.1 1.0.0";
    // Row and column are each held to the sheet's limits: 9 and 9 become 5 and 2, which is 0.4.1
    // counted from 0.
    QTest::newRow("a start past the sheet is its last place") << 9 << 9 << 1 << "0.4.1";
}

void TstWPLabel::places()
{
    QFETCH(int, startRow);
    QFETCH(int, startCol);
    QFETCH(int, copies);
    QFETCH(QString, places);
    QStringList got;
    for (const TLabelPlace& p : LabelPlaces(avery(), startRow, startCol, copies))
        got << QStringLiteral("%1.%2.%3").arg(p.page).arg(p.row).arg(p.col);
    QCOMPARE(got.join(QLatin1Char(' ')), places);
}

// Two different sheets are swapped in turn so that each comparison proves a restore and can't pass
// on values that were already there. The first form lives in its own block, so it is closed and
// destroyed before the file is read and a second form opened.
void TstWPLabel::definitionSavedChosenAndRestored()
{
    TLabelSheet other = avery();
    other.ColCount = 3;
    other.RowCount = 7;
    other.HorzMargin = 144;
    {
        TWPLabelForm form(nullptr, file());
        QCOMPARE(form.windowTitle(), QStringLiteral("Print Label"));
        QCOMPARE(form.SelectLabelName->count(), 0); // no file yet
        QCOMPARE(form.Sheet().ColCount, 2);
        QCOMPARE(form.Sheet().RowCount, 5);
        form.SetSheet(avery());
        // "Save As ..." asks for the name.
        ScriptedDialogRunner runner;
        // The answer has to be queued before the button is clicked, because the dialog is run and
        // answered within click().
        runner.expect([](QDialog& dlg) {
            auto& ask = dynamic_cast<THLMMessageForm&>(dlg);
            ask.editor()->setPlainText(QStringLiteral("Avery L7160"));
            // The button is found by its caption with the mnemonic ampersand removed, so "&OK"
            // matches too.
            for (QPushButton* b : ask.findChildren<QPushButton*>())
                if (b->text().remove(QLatin1Char('&')) == QLatin1String("OK"))
                    b->click();
        });
        form.btnSaveAs->click();
        QCOMPARE(runner.faults(), 0);
        QVERIFY(runner.seen().first().text.contains(QStringLiteral("Name")));
        QCOMPARE(form.SelectLabelName->currentText(), QStringLiteral("Avery L7160"));
        form.SetSheet(other);
        QVERIFY(form.ChooseDefinition(QStringLiteral("Avery L7160")));
        QCOMPARE(form.Sheet(), avery());
        // An unknown name is refused with false.
        QVERIFY(!form.ChooseDefinition(QStringLiteral("No such sheet")));
        // The form closes with this unsaved sheet in place while the named definition holds the
        // other, so the next form can show which of them "current" recorded.
        form.SetSheet(other);
        QTextDocument letter;
        letter.setPlainText(QStringLiteral("Mrs J Patel\nFlat 2, The Maltings\nMill Lane\nHollowmere\nHM1 2AB"));
        form.LoadAddress(letter);
        form.StartRow->setValue(2);
        form.show();
        test::Shoot(form, QStringLiteral("wplabel"));
        form.Tabs->setCurrentIndex(1);
        test::Shoot(form, QStringLiteral("wplabel-sheet"));
        form.close();
    }
    QVERIFY(readAll(file()).contains("<Def Name=\"current\">"));
    TWPLabelForm again(nullptr, file());
    QCOMPARE(again.Sheet(), other); // "current" came back
    QCOMPARE(again.Definitions().Names(), (QStringList{"Avery L7160", "current"}));
    QVERIFY(again.ChooseDefinition(QStringLiteral("Avery L7160")));
    QCOMPARE(again.Sheet(), avery());
}

// Both answers are queued first and used in order: the first click on the button is refused and
// leaves both names, the second is confirmed and removes the chosen one. Afterwards nothing is
// selected; the remaining name isn't picked automatically.
void TstWPLabel::deleteAsks()
{
    TWPLabelForm form(nullptr, file());
    form.SaveDefinitionAs(QStringLiteral("Sheet A"));
    form.SaveDefinitionAs(QStringLiteral("Sheet B"));
    QCOMPARE(form.SelectLabelName->currentText(), QStringLiteral("Sheet B"));
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("Don't Delete"));
    runner.click(QStringLiteral("Delete"));
    form.btnDelete->click();
    QCOMPARE(form.Definitions().Names(), (QStringList{"Sheet A", "Sheet B"}));
    form.btnDelete->click();
    QVERIFY(runner.seen().at(1).text.contains(QStringLiteral("Delete label definition \"Sheet B\"")));
    QCOMPARE(form.Definitions().Names(), QStringList{"Sheet A"});
    QCOMPARE(form.SelectLabelName->currentIndex(), -1);
    QCOMPARE(runner.faults(), 0);
}

// An element that can't be read as a number, or is absent, leaves the form's present value alone.
// ColCount "x" therefore keeps 2 from the baseline sheet, while VertMargin goes from 0 to 288.
void TstWPLabel::badElementsKeepTheirValues()
{
    QFile f(file());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?><Root><Labels><Def Name=\"Odd\"><ColCount>x</ColCount><VertMargin>288</VertMargin>"
            "</Def></Labels></Root>");
    f.close();
    TWPLabelForm form(nullptr, file());
    form.SetSheet(avery());
    QVERIFY(form.ChooseDefinition(QStringLiteral("Odd")));
    TLabelSheet expected = avery();
    expected.VertMargin = 288;
    QCOMPARE(form.Sheet(), expected);
}

void TstWPLabel::damagedFileIsKept()
{
    // The XML breaks off inside a closing tag, so the document as a whole can't be parsed, unlike
    // a well-formed file with one bad value.
    const QByteArray damaged("<?xml version=\"1.0\"?><Root><Labels><Def Name=\"Avery\"><ColCount>3</Col");
    QFile f(file());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();
    // The runner must exist before the form, since the message about the damaged file appears
    // while the form is being constructed.
    ScriptedDialogRunner runner;
    runner.answer(mrOk);
    {
        TWPLabelForm form(nullptr, file());
        QCOMPARE(runner.seen().size(), 1);
        QVERIFY(runner.seen().first().text.contains(file() + QStringLiteral(".bad")));
        QCOMPARE(form.SelectLabelName->count(), 0);
        // Dismissing the form still writes a definition file. The checks below expect it to load
        // cleanly with "current" alone, beside an unchanged copy of the damaged bytes.
        form.reject();
    }
    QCOMPARE(readAll(file() + QStringLiteral(".bad")), damaged);
    TLabelDefinitions defs(file());
    QString error;
    QVERIFY2(defs.Load(&error), qPrintable(error));
    QCOMPARE(defs.Names(), QStringList{"current"});
}

// Leading blank lines are skipped, each line is trimmed, and the address ends at the next blank
// line or after eight lines, so ten lines lose their last two and the greeting is never reached.
void TstWPLabel::addressFromALetter()
{
    QTextDocument letter;
    QStringList address;
    for (int i = 1; i <= 10; ++i)
        address << QStringLiteral("  Line %1  ").arg(i);
    letter.setPlainText(QStringLiteral("\n\n") + address.join(QLatin1Char('\n')) + QStringLiteral("\n\nDear Sir"));
    TWPLabelForm form(nullptr, file());
    form.LoadAddress(letter);
    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight << QStringLiteral("Line %1").arg(i);
    QCOMPARE(form.WPRichText1->toPlainText(), eight.join(QLatin1Char('\n')));
    QTextCursor first(form.WPRichText1->document());
    // charFormat() describes the character before the cursor, so stepping over one character reads
    // the format of the first.
    first.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(first.charFormat().fontPointSize(), 11.0);
    QTextDocument two;
    two.setPlainText(QStringLiteral("Mr A Smith\n1 High Street\n\nDear Mr Smith"));
    QCOMPARE(LetterAddressLines(two), (QStringList{"Mr A Smith", "1 High Street"}));
    // When address HTML is passed as well, it replaces what the letter would have given, each
    // paragraph becoming a line.
    form.LoadAddress(letter, QStringLiteral("<p>Flat 2</p><p>The Maltings</p>"));
    QCOMPARE(form.WPRichText1->toPlainText(), QStringLiteral("Flat 2\nThe Maltings"));
}

void TstWPLabel::printedWhereTheSettingsPutIt()
{
    QTextDocument letter;
    letter.setPlainText(QStringLiteral("Mr Zebedee Smith\n1 High Street"));
    TWPLabelForm form(nullptr, file());
    form.LoadAddress(letter);
    form.SetSheet(avery());
    form.StartRow->setValue(2);
    form.StartCol->setValue(2);
    const QString pdf = m_dir->filePath(QStringLiteral("label.pdf"));
    {
        // The runner directs printing to the PDF only while this block lasts; the block ends
        // before the file is read.
        PdfPrinterRunner printer(pdf);
        QVERIFY(form.PrintLabel());
        QCOMPARE(printer.prints(), 1);
    }
    QProcess p;
    // Needs the pdftotext program on the path; without it the wait below fails the test. With
    // -bbox it reports each word's box in points, measured from the top left of the page.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">Zebedee</word>"));
    const QRegularExpressionMatch m = word.match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html));
    // The label of row 2, column 2 starts at (720 + 5233, 720 + 3079.6) twips;
    // its text is indented by 72 twips. In points: twips / 20.
    const double labelLeft = (720 + (11906 - 1440) / 2.0) / 20.0;
    const double labelTop = (720 + (16838 - 1440) / 5.0) / 20.0;
    const double wordLeft = m.captured(1).toDouble();
    const double wordTop = m.captured(2).toDouble();
    // With labelLeft at 297.65 points, the word must start between 311.25 and 341.25. The range
    // leaves room for the width of the title before it, which varies with the font.
    QVERIFY2(wordLeft > labelLeft + 3.6 + 10 && wordLeft < labelLeft + 3.6 + 40,
             qPrintable(QStringLiteral("%1 vs %2").arg(wordLeft).arg(labelLeft))); // after "Mr "
    // labelTop is 189.98 points, so the word's box must begin between 189.48 and 197.98, which
    // only the first line of a label in the second row can meet.
    QVERIFY2(wordTop >= labelTop - 0.5 && wordTop < labelTop + 8, qPrintable(QStringLiteral("%1 vs %2").arg(wordTop).arg(labelTop)));
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    const QRegularExpressionMatch size = page.match(html);
    QVERIFY(size.hasMatch());
    // 11906 twips is 595.3 points; a tolerance of one point allows for a page size rounded to
    // whole points.
    QVERIFY(qAbs(size.captured(1).toDouble() - 11906 / 20.0) < 1);
}

// Supplies main() with the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TstWPLabel)
#include "tst_wplabel.moc"
