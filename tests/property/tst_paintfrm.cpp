/*
 * Tests the paint document on its own and the paint window around it. The document tests call
 * operations directly and compare the picture, objects and selection after undo, redo, fill and
 * crop. The window tests press actions, send mouse events to the view and answer the dialogs
 * through a scripted runner, then read the picture and the state of the buttons. Answers are
 * queued before the action that needs them, in the order the dialogs appear. Tests that reach past
 * the window into its document refresh the actions themselves.
 */
#include "Adjust.h"
#include "DialogRunner.h"
#include "FileChooser.h"
#include "HWMisc.h"
#include "ImageFile.h"
#include "PaintFrm.h"
#include "PaintView.h"
#include "Previews.h"
#include "ReSampleFrm.h"
#include "Rotate.h"
#include "Shots.h"
#include "Transform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <functional>

using namespace hlm;

namespace {

// Neighbouring columns differ in red and neighbouring rows in green, and blue switches between 0
// and 200 in squares of eight pixels. Column 7, for example, has red 7 * 37 % 256 = 3. The picture
// is not symmetrical, so a flip or turn always shows, which the undo test needs.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, ((x / 8 + y / 8) % 2) * 200));
    return img;
}

// A snapshot of what an undo step has to bring back. Qt's implicit sharing keeps the copies cheap
// and unaffected by later edits of the document.
struct State {
    QImage picture;
    QList<TPaintObject> objects;
};

State stateOf(const TPaintDocument& doc)
{
    // The flags are cleared in this copy only; the document keeps its selection.
    State s{doc.Picture(), doc.Objects()};
    for (TPaintObject& o : s.objects)
        o.selected = false; // selection of objects is not part of a step
    return s;
}

bool sameState(const State& a, const State& b)
{
    return a.picture == b.picture && a.objects == b.objects;
}

// The position and colour are up to the caller; the fill is a lighter shade of the same colour and
// the pen is 3 wide.
TPaintObject box(QRectF r, QColor c)
{
    TPaintObject o;
    o.kind = TPaintObject::Box;
    o.rect = r;
    o.penColor = c;
    o.fillColor = c.lighter();
    o.penWidth = 3;
    return o;
}

} // namespace

class TstPaintFrm : public QObject {
    Q_OBJECT

private slots:
    void undoRedoOverTwentyOperations_data();
    void undoRedoOverTwentyOperations();
    void undoKeepsTwentyFiveSteps();
    void selectionsAndClipboardWork();
    void opensCleanAndCancels();
    void drawingPaintsSquaresAndUndoes();
    void turnActsOnTheSelectedObjectOnly();
    void resizeWithZeroChangesNothing();
    void rotateAndColourThroughTheirDialogs();
    void buttonInterlocks();
    void pickColourSetsPenOrFill();
    void saveAsChecksTheFolder();
    void refusesADamagedPicture();
    void screenshots();
};

// Runs the same script under two memory budgets. No step holding a picture fits into a single
// byte, so the second row takes the route through files, and both must restore identical states.
void TstPaintFrm::undoRedoOverTwentyOperations_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::newRow("steps in memory") << qint64(512) * 1024 * 1024;
    QTest::newRow("steps spilled to files") << qint64(1);
}

void TstPaintFrm::undoRedoOverTwentyOperations()
{
    QFETCH(qint64, budget);
    TPaintDocument doc;
    doc.SetUndoMemoryBudget(budget);
    doc.SetPicture(pattern(64, 48));
    TPaintObject text;
    text.kind = TPaintObject::Text;
    text.rect = QRectF(2, 2, 40, 20);
    text.html = QStringLiteral("Sold");
    text.font.setPointSize(10);

    // Each entry must make exactly one undo step, as the loops below count on 20. DrawSquare needs
    // a SaveUndo before it, while the other operations record their own step. Making a selection
    // adds none, so selecting and cutting count as one. The order matters too: the paste uses the
    // selection left by the cut, and SelectObject(0) finds the magenta box because MergeObjects
    // emptied the list earlier.
    const QList<std::function<void()>> script{
        [&] { doc.SaveUndo(); doc.DrawSquare(QPoint(3, 4), 5, Qt::red); },
        [&] { QVERIFY(doc.Fill(QPoint(60, 40), Qt::blue)); },
        [&] { doc.AddObject(box(QRectF(5, 5, 20, 10), Qt::green)); },
        [&] { doc.Flip(Qt::Horizontal); },
        [&] { doc.AddObject(text); },
        [&] { doc.SelectRect(QRect(10, 10, 20, 15)); QVERIFY(!doc.CutSelection().isNull()); },
        [&] { QVERIFY(doc.PasteIntoSelection(pattern(7, 5))); },
        [&] { doc.Turn(); },
        [&] { doc.Replace(imaging::AdjustHSV(doc.Picture(), 40, 10, -10)); },
        [&] { doc.MergeObjects(); },
        [&] { QVERIFY(doc.Resize(50, 70, imaging::ResampleFilter::Lanczos3)); },
        [&] { doc.Rotate(30); },
        [&] { doc.SelectWand(QPoint(0, 0), 15); QVERIFY(doc.Fill(QPoint(0, 0), Qt::yellow)); },
        [&] { doc.SelectRect(QRect(8, 8, 30, 30)); QVERIFY(doc.Crop()); },
        [&] { doc.Flip(Qt::Vertical); },
        [&] { doc.AddObject(box(QRectF(1, 1, 8, 8), Qt::magenta)); },
        [&] { doc.SelectObject(0); doc.DeleteSelected(); },
        [&] { doc.Replace(imaging::IntensityRGB(doc.Picture(), 30, -20, 5)); },
        [&] { doc.SaveUndo(); doc.DrawSquare(QPoint(0, 0), 1, Qt::black); },
        [&] { doc.Replace(imaging::Contrast(doc.Picture(), 50, imaging::MeanColour(doc.Picture()))); },
    };
    // The undo and redo loops use 20 as a fixed number, so a changed script has to stop here.
    QCOMPARE(script.size(), 20);
    // states[0] is the starting document and states[i] the one after i operations, 21 in all.
    QList<State> states{stateOf(doc)};
    for (const auto& op : script) {
        op();
        states << stateOf(doc);
        // An operation that changed nothing would let the undo checks pass without proving
        // anything.
        QVERIFY(!sameState(states.last(), states[states.size() - 2]));
    }
    QCOMPARE(doc.UndoCount(), 20);
    // The document stands at states[20], so the first undo must arrive at states[19] and the last
    // at states[0]. Only there does the document count as unmodified again.
    for (int i = 19; i >= 0; --i) {
        QVERIFY(doc.Undo());
        QVERIFY2(sameState(stateOf(doc), states[i]), qPrintable(QStringLiteral("undo to step %1").arg(i)));
        QCOMPARE(doc.Modified(), i > 0);
    }
    QVERIFY(!doc.Undo());
    // Redo climbs the same list the other way, from states[1] to states[20].
    for (int i = 1; i <= 20; ++i) {
        QVERIFY(doc.Redo());
        QVERIFY2(sameState(stateOf(doc), states[i]), qPrintable(QStringLiteral("redo to step %1").arg(i)));
    }
    QVERIFY(!doc.Redo());
    // A new operation drops the redo steps.
    doc.Undo();
    // The undo before this leaves one step to redo, so the count of 0 shows that the flip
    // discarded it.
    doc.Flip(Qt::Horizontal);
    QCOMPARE(doc.RedoCount(), 0);
}

void TstPaintFrm::undoKeepsTwentyFiveSteps()
{
    TPaintDocument doc;
    doc.SetPicture(pattern(8, 8));
    // More flips than the limit allows, so the oldest steps have to give way to the newer ones.
    for (int i = 0; i < 30; ++i)
        doc.Flip(Qt::Horizontal);
    QCOMPARE(doc.UndoCount(), TPaintDocument::UndoLimit);
    // Undo returns false once no step is left, which ends the loop.
    while (doc.Undo()) {
    }
    QVERIFY(!doc.Modified());
}

void TstPaintFrm::selectionsAndClipboardWork()
{
    TPaintDocument doc;
    QImage pic(20, 20, QImage::Format_RGB32);
    pic.fill(Qt::white);
    doc.SetPicture(pic);
    // A fill inside a selection fills the whole selection.
    doc.SelectPolygon(QPolygon({QPoint(2, 2), QPoint(12, 2), QPoint(2, 12)}));
    QVERIFY(doc.HasSelection());
    QVERIFY(doc.Fill(QPoint(3, 3), Qt::red));
    QCOMPARE(doc.Picture().pixel(3, 3), qRgb(255, 0, 0));
    QCOMPARE(doc.Picture().pixel(15, 15), qRgb(255, 255, 255));
    // Without one, tolerance 15 stops at the red.
    doc.ClearSelection();
    // The fill starts at the lower right and has to flow round the red triangle through the white
    // border to reach (0, 0).
    QVERIFY(doc.Fill(QPoint(18, 18), Qt::blue));
    QCOMPARE(doc.Picture().pixel(3, 3), qRgb(255, 0, 0));
    QCOMPARE(doc.Picture().pixel(0, 0), qRgb(0, 0, 255));
    // Arrow keys' rules: the selection moves; with Shift its second corner.
    doc.SelectRect(QRect(5, 5, 4, 4));
    // Moving shifts the origin from (5, 5) to (7, 6) and keeps the size of 4 x 4.
    doc.MoveSelection(2, 1);
    QCOMPARE(doc.SelectionBounds(), QRect(7, 6, 4, 4));
    // Moving the corner keeps the origin and makes the selection 5 x 5.
    doc.MoveSelectionCorner(1, 1);
    QCOMPARE(doc.SelectionBounds(), QRect(7, 6, 5, 5));
    QCOMPARE(doc.CopySelection().size(), QSize(5, 5));
    // Cropping uses up the selection, which is why a second call has nothing to work on and
    // returns false.
    QVERIFY(doc.Crop());
    QCOMPARE(doc.Picture().size(), QSize(5, 5));
    QVERIFY(!doc.HasSelection());
    QVERIFY(!doc.Crop());
}

// A picture just opened counts as unchanged: there is nothing to save, undo or copy, and the last
// status panel is empty. Closing the window without saving must then give mrCancel.
void TstPaintFrm::opensCleanAndCancels()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("card.jpg");
    QVERIFY(imaging::WriteImageFile(pattern(120, 80), file));
    TPaintForm frm(nullptr, file);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.windowTitle(), QStringLiteral("Hollowmere Paint"));
    QCOMPARE(frm.Picture().size(), QSize(120, 80));
    QVERIFY(frm.Started);
    QVERIFY(!frm.aSave->isEnabled());
    QVERIFY(!frm.aUndo->isEnabled());
    QVERIFY(!frm.aCopy->isEnabled());
    QCOMPARE(frm.StatusPanels[0]->text(), QStringLiteral("120 x 80"));
    QCOMPARE(frm.StatusPanels[1]->text(), QStringLiteral("24 bit"));
    QVERIFY(frm.StatusPanels[2]->text().startsWith(QStringLiteral("Colours: ")));
    QCOMPARE(frm.StatusPanels[5]->text(), QStringLiteral("Undo Limit: 25"));
    QCOMPARE(frm.StatusPanels[6]->text(), QString());
    frm.close();
    QCOMPARE(frm.result(), int(mrCancel));
}

void TstPaintFrm::drawingPaintsSquaresAndUndoes()
{
    QImage white(100, 80, QImage::Format_RGB32);
    white.fill(Qt::white);
    QTemporaryDir dir;
    QVERIFY(imaging::WriteImageFile(white, dir.filePath("w.png")));
    TPaintForm frm(nullptr, dir.filePath("w.png"));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    // The actual size is set before positions are worked out, because FromPicture depends on the
    // zoom. The .2 in the coordinates keeps the point inside its pixel, off the edge between two.
    frm.aActualSize->trigger();
    frm.btnDraw->trigger();
    QCOMPARE(frm.ImageEnView1->Mode(), pmDraw);
    QWidget* vp = frm.ImageEnView1->viewport();
    const QPoint at = frm.ImageEnView1->FromPicture(QPointF(10.2, 10.2));
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    // A single jump of 20 pixels with no positions between, so only the two ends can be painted.
    QTest::mouseMove(vp, frm.ImageEnView1->FromPicture(QPointF(30.2, 10.2)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, frm.ImageEnView1->FromPicture(QPointF(30.2, 10.2)));
    // Pen size 1: single pixels, with a gap between the two positions.
    QCOMPARE(frm.Picture().pixel(10, 10), qRgb(255, 0, 0));
    QCOMPARE(frm.Picture().pixel(11, 10), qRgb(255, 255, 255));
    QCOMPARE(frm.Picture().pixel(20, 10), qRgb(255, 255, 255));
    QCOMPARE(frm.Picture().pixel(30, 10), qRgb(255, 0, 0));
    QVERIFY(frm.aSave->isEnabled());
    QVERIFY(frm.aUndo->isEnabled());
    QCOMPARE(frm.StatusPanels[6]->text(), QStringLiteral("Modified"));
    // Press, move and release make one step: a single undo removes the whole stroke and leaves
    // nothing more to undo.
    frm.aUndo->trigger();
    QCOMPARE(frm.Picture().pixel(10, 10), qRgb(255, 255, 255));
    QVERIFY(!frm.aUndo->isEnabled());
    QVERIFY(!frm.PictureModified());
    QVERIFY(!frm.aSave->isEnabled());
    QVERIFY(frm.aRedo->isEnabled());
    frm.aRedo->trigger();
    QCOMPARE(frm.Picture().pixel(30, 10), qRgb(255, 0, 0));
    // Saving ends the window with mrOk, the counterpart of mrCancel when it is closed.
    frm.aSave->trigger();
    QCOMPARE(frm.result(), int(mrOk));
}

void TstPaintFrm::turnActsOnTheSelectedObjectOnly()
{
    // An empty file name opens a blank picture of 640 x 480, which several tests below start from.
    TPaintForm frm(nullptr, QString());
    frm.show();
    QCOMPARE(frm.Picture().size(), QSize(640, 480)); // the blank picture
    TPaintObject pic;
    pic.kind = TPaintObject::Picture;
    pic.picture = pattern(30, 10);
    pic.rect = QRectF(100, 100, 30, 10);
    // An added object becomes the selected one, so the turn applies to it. It goes straight into
    // the document, hence the call to updateActions before the action's state is read.
    frm.Doc.AddObject(pic);
    frm.updateActions();
    QVERIFY(frm.aTurn->isEnabled());
    frm.aTurn->trigger();
    QCOMPARE(frm.Picture().size(), QSize(640, 480));
    // The object's bitmap and its rectangle must both go from 30 x 10 to 10 x 30; if only one
    // turned, the picture would be drawn distorted.
    QCOMPARE(frm.Doc.Objects()[0].picture.size(), QSize(10, 30));
    QCOMPARE(frm.Doc.Objects()[0].rect.size(), QSizeF(10, 30));
    // A box selected disables the transforms; none selected turns the picture.
    frm.Doc.AddObject(box(QRectF(0, 0, 5, 5), Qt::red));
    frm.updateActions();
    QVERIFY(!frm.aTurn->isEnabled());
    // -1 selects no object, so the next turn takes the whole picture from 640 x 480 to 480 x 640.
    frm.Doc.SelectObject(-1);
    frm.updateActions();
    frm.aFit->setChecked(true);
    frm.aTurn->trigger();
    QCOMPARE(frm.Picture().size(), QSize(480, 640));
    QVERIFY(frm.PictureModified());
}

void TstPaintFrm::resizeWithZeroChangesNothing()
{
    TPaintForm frm(nullptr, QString());
    frm.show();
    // Four answers serve three resizes, because the oversized one shows a message after its
    // dialog. They are used in this order: width 0, width 100000, OK on the message, width 320.
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        auto& dlg = static_cast<TReSampleForm&>(d);
        dlg.edWidth->setText("0");
        dlg.aSave->trigger();
    });
    runner.expect([](QDialog& d) {
        auto& dlg = static_cast<TReSampleForm&>(d);
        dlg.edWidth->setText("100000"); // 100,000 x 75,000: refused, not attempted
        dlg.aSave->trigger();
    });
    runner.click("OK");
    runner.expect([](QDialog& d) {
        auto& dlg = static_cast<TReSampleForm&>(d);
        dlg.edWidth->setText("320");
        dlg.aSave->trigger();
    });
    frm.aResize->trigger();
    QCOMPARE(frm.Picture().size(), QSize(640, 480));
    QVERIFY(!frm.PictureModified());
    frm.aResize->trigger();
    // The height in the message follows from the aspect ratio: 100000 * 480 / 640 = 75000.
    QVERIFY(runner.seen().last().text.contains("cannot be made 100000 x 75000 pixels"));
    QCOMPARE(frm.Picture().size(), QSize(640, 480));
    // Neither the zero size nor the refused one may leave an undo step behind.
    QCOMPARE(frm.Doc.UndoCount(), 0);
    frm.aResize->trigger();
    // The third try is valid: 320 * 480 / 640 = 240.
    QCOMPARE(frm.Picture().size(), QSize(320, 240));
    QVERIFY(frm.PictureModified());
    QCOMPARE(runner.faults(), 0);
}

void TstPaintFrm::rotateAndColourThroughTheirDialogs()
{
    QTemporaryDir dir;
    QVERIFY(imaging::WriteImageFile(pattern(80, 40), dir.filePath("p.png")));
    TPaintForm frm(nullptr, dir.filePath("p.png"));
    frm.show();
    // Read from the window after loading, so that the expected pictures start from exactly the
    // pixels the dialogs get.
    const QImage before = frm.Picture();
    ScriptedDialogRunner runner;
    runner.expect([](QDialog& d) {
        auto& dlg = static_cast<TRotateForm&>(d);
        dlg.cbAngle->setValue(90);
        dlg.aSave->trigger();
    });
    runner.expect([](QDialog& d) {
        auto& dlg = static_cast<TfPreviews&>(d);
        dlg.tbBrightness->setValue(40);
        dlg.ResultToSourceButton->click();
        dlg.aSave->trigger();
    });
    frm.aRotate->trigger();
    // 90 degrees through the dialog must equal one quarter turn pixel for pixel, so no resampling
    // may creep in.
    QCOMPARE(frm.Picture(), imaging::Turn(before, 1));
    frm.aColour->trigger();
    // The brightness goes equally to all three channels, on top of the turned picture and not the
    // one loaded from the file.
    QCOMPARE(frm.Picture(), imaging::IntensityRGB(imaging::Turn(before, 1), 40, 40, 40));
    QCOMPARE(runner.faults(), 0);
    // Each accepted dialog makes one undo step, however many settings were tried inside it.
    QCOMPARE(frm.Doc.UndoCount(), 2);
}

// Follows the tools through one session, with each part building on the state left by the one
// before: pixel tool, object tool, placing an object, selecting an area, clearing it and merging.
// Pressing one tool has to release those of the other groups, and the view's mode must match the
// pressed button.
void TstPaintFrm::buttonInterlocks()
{
    TPaintForm frm(nullptr, QString());
    frm.show();
    frm.btnDraw->trigger();
    QVERIFY(frm.btnDraw->isChecked());
    frm.btnFill->trigger();
    QVERIFY(!frm.btnDraw->isChecked());
    QCOMPARE(frm.ImageEnView1->Mode(), pmFill);
    frm.btnRectangle->trigger(); // an object tool releases the pixel tools
    QVERIFY(!frm.btnFill->isChecked());
    QCOMPARE(frm.ImageEnView1->Mode(), pmPlaceObject);
    QCOMPARE(frm.ImageEnView1->NextObject.kind, TPaintObject::Box);
    frm.btnArrow->trigger();
    QVERIFY(!frm.btnRectangle->isChecked());
    // The arrow is a box-like object with an end shape, and the view holds that shape ready before
    // anything is drawn.
    QCOMPARE(frm.ImageEnView1->NextObject.endShape, QSizeF(40, 50));
    // Placing an object presses "Select Object".
    QWidget* vp = frm.ImageEnView1->viewport();
    // The drag places one arrow. Afterwards the arrow tool is released and the new object can be
    // merged or deleted at once.
    QTest::mousePress(vp, Qt::LeftButton, {}, frm.ImageEnView1->FromPicture(QPointF(50, 50)));
    QTest::mouseMove(vp, frm.ImageEnView1->FromPicture(QPointF(200, 120)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, frm.ImageEnView1->FromPicture(QPointF(200, 120)));
    QCOMPARE(frm.Doc.Objects().size(), 1);
    QVERIFY(frm.btnSelectObject->isChecked());
    QVERIFY(!frm.btnArrow->isChecked());
    QVERIFY(frm.aMergeObjects->isEnabled());
    QVERIFY(frm.aDeleteObject->isEnabled());
    // A selection tool releases the object buttons; "Clear" drops the selection.
    frm.btnSelRectangle->trigger();
    QVERIFY(!frm.btnSelectObject->isChecked());
    QTest::mousePress(vp, Qt::LeftButton, {}, frm.ImageEnView1->FromPicture(QPointF(10, 10)));
    QTest::mouseMove(vp, frm.ImageEnView1->FromPicture(QPointF(60, 40)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, frm.ImageEnView1->FromPicture(QPointF(60, 40)));
    QVERIFY(frm.Doc.HasSelection());
    QVERIFY(frm.aCopy->isEnabled() && frm.aCut->isEnabled() && frm.aCrop->isEnabled());
    // Clears the area selection only; the arrow placed above stays in the document for the merge
    // below.
    frm.btnSelClear->trigger();
    QVERIFY(!frm.Doc.HasSelection());
    QVERIFY(!frm.aCopy->isEnabled());
    // Merging draws the object in and removes it.
    frm.aMergeObjects->trigger();
    QVERIFY(frm.Doc.Objects().isEmpty());
    QVERIFY(frm.PictureModified());
    QVERIFY(!frm.aMergeObjects->isEnabled());
}

void TstPaintFrm::pickColourSetsPenOrFill()
{
    QImage pic(40, 40, QImage::Format_RGB32);
    pic.fill(qRgb(10, 120, 200));
    QTemporaryDir dir;
    QVERIFY(imaging::WriteImageFile(pic, dir.filePath("c.png")));
    TPaintForm frm(nullptr, dir.filePath("c.png"));
    frm.show();
    frm.aActualSize->trigger();
    QWidget* vp = frm.ImageEnView1->viewport();
    // A point well inside the picture. The whole picture has one colour, so the test does not
    // depend on the exact pixel hit.
    const QPoint at = frm.ImageEnView1->FromPicture(QPointF(5.2, 5.2));
    frm.btnPickColour->trigger();
    QVERIFY(frm.btnSelClear->isChecked());
    // The left button sets the pen and leaves the fill colour alone. A press is enough; no release
    // is sent.
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    QCOMPARE(frm.PenColor(), QColor(10, 120, 200));
    QCOMPARE(frm.FillColor(), QColor(255, 0, 0)); // the remembered fill colour
    QVERIFY(!frm.btnPickColour->isChecked());
    QVERIFY(frm.btnDraw->isChecked());
    // Picking ends after one colour and goes back to drawing, so the tool has to be pressed again
    // for the fill.
    frm.btnPickColour->trigger();
    // The right button sets the fill colour, and the pen keeps the one picked before.
    QTest::mousePress(vp, Qt::RightButton, {}, at);
    QCOMPARE(frm.FillColor(), QColor(10, 120, 200));
    QCOMPARE(frm.PenColor(), QColor(10, 120, 200));
}

void TstPaintFrm::saveAsChecksTheFolder()
{
    QTemporaryDir dir;
    TPaintForm frm(nullptr, QString());
    frm.show();
    ScriptedFileChooser chooser;
    // The first name lies in a folder that was never created, and the second has no extension. The
    // two saves take them in this order.
    chooser.answers << dir.filePath("missing/p.jpg") << dir.filePath("copy");
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    frm.aSaveAs->trigger();
    // One message for the first save; the folder is not created and no file appears.
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains("The folder specified does not exist!"));
    QVERIFY(!QFileInfo::exists(dir.filePath("missing/p.jpg")));
    frm.aSaveAs->trigger();
    // The name given was "copy", so the .jpg was added while saving. Reading it back shows that
    // the whole blank picture was written.
    QVERIFY(QFileInfo::exists(dir.filePath("copy.jpg")));
    QCOMPARE(imaging::ReadImageFile(dir.filePath("copy.jpg")).image.size(), QSize(640, 480));
    QVERIFY(frm.isVisible()); // the window stays open
}

void TstPaintFrm::refusesADamagedPicture()
{
    QTemporaryDir dir;
    QFile f(dir.filePath("bad.jpg"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xff\xd8\xff\xe0 this is no picture", 24));
    f.close();
    // The message appears while the window is being constructed, so its answer must be queued
    // before that.
    ScriptedDialogRunner runner;
    runner.click(QStringLiteral("OK"));
    TPaintForm frm(nullptr, dir.filePath("bad.jpg"));
    QCOMPARE(runner.seen().size(), 1);
    QVERIFY(runner.seen().first().text.contains("could not be read"));
    // A file that cannot be read leaves the window usable with the blank picture, which does not
    // count as modified.
    QCOMPARE(frm.Picture().size(), QSize(640, 480));
    QVERIFY(!frm.PictureModified());
}

void TstPaintFrm::screenshots()
{
    // Pictures of the windows for a person to look at (where HLM_SHOT_DIR is set).
    QTemporaryDir dir;
    QImage photo(800, 533, QImage::Format_RGB32);
    // A vertical blend from (90, 150, 210) in the top row to (209, 91, 101) in the bottom one,
    // with green raised by 20 in every second stripe of 40 columns.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(90 + y * 120 / 533, 150 - y * 60 / 533 + (x / 40 % 2) * 20, 210 - y * 110 / 533));
    QVERIFY(imaging::WriteImageFile(photo, dir.filePath("photo.jpg")));
    TPaintForm frm(nullptr, dir.filePath("photo.jpg"));
    frm.resize(1100, 760);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.aFit->setChecked(true);
    frm.Doc.SelectRect(QRect(420, 260, 300, 200));
    TPaintObject arrow;
    arrow.kind = TPaintObject::Arrow;
    // The second point lies higher than the first, so the height is 250 - 420 = -170. The negative
    // value carries the direction: the arrow rises from lower left to upper right.
    arrow.rect = QRectF(QPointF(120, 420), QPointF(380, 250));
    arrow.penWidth = 8;
    arrow.endShape = QSizeF(40, 50);
    frm.Doc.AddObject(arrow);
    TPaintObject text;
    text.kind = TPaintObject::Text;
    text.rect = QRectF(60, 40, 460, 150);
    text.fillColor = QColor(20, 60, 120);
    text.html = QStringLiteral("<p style=\"color:white; font-size:40pt\">Sold subject to contract</p>");
    frm.Doc.AddObject(text);
    // Selection and objects went straight into the document, so the view, the status bar and the
    // actions are brought up to date by hand before the picture is taken.
    frm.ImageEnView1->Refresh();
    frm.UpdateStatusBar();
    frm.updateActions();
    QVERIFY(frm.ImageEnView1->isVisible());
    test::Shoot(frm, QStringLiteral("paint"));
    TPreviewParams params;
    TfPreviews colour(nullptr, photo, peAll, params);
    colour.show();
    QVERIFY(QTest::qWaitForWindowExposed(&colour));
    // The page is switched by number here; the check that the hue bar is visible confirms that it
    // is the right one.
    colour.pages->setCurrentIndex(1);
    colour.tbHue->setValue(60);
    colour.tbSaturation->setValue(40);
    QCOMPARE(colour.tbHue->value(), 60);
    QVERIFY(colour.tbHue->isVisible());
    test::Shoot(colour, QStringLiteral("colour"));
}

QTEST_MAIN(TstPaintFrm)
#include "tst_paintfrm.moc"
