/*
 * Drives the resize, rotate and colour dialogs with small generated pictures and checks their
 * fields, previews and results. Some tests work on a dialog directly; others queue a function with
 * a scripted runner, start the dialog modally, let that function act as the user and then read the
 * result from the dialog. The colour tests compute the expected picture with the same imaging
 * functions the dialog is meant to apply, so they check which values are applied, to which picture
 * and in what order. A queued function must be in place before its dialog runs.
 */
#include "platform/imaging/Adjust.h"
#include "platform/widgets/DialogRunner.h"
#include "property/media/PictureView.h"
#include "property/media/Previews.h"
#include "property/media/ReSampleFrm.h"
#include "property/media/Rotate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace hlm;

namespace {

// Red runs from 0 to 255 across and green from 0 to 255 down, with blue fixed at 90. The top left
// pixel is therefore (0, 0, 90), which the typed-value test relies on. The std::max guards keep a
// picture one pixel wide or high from dividing by zero.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 90));
    return img;
}

// Returns the largest difference in any one colour channel; alpha is not compared. Pictures of
// different size give 256, one more than two channels can differ, so a wrong size cannot pass for
// a bad colour.
int pixelDiff(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

class TstImageDialogs : public QObject {
    Q_OBJECT

private slots:
    void proportionalSide_data();
    void proportionalSide();
    void resizeKeepsTheAspectRatio();
    void resizeWithoutAspectRatio();
    void rotationNeverAccumulates();
    void colourTrackBarsShowOnlyTheLastSetting();
    void colourTypedValuesStopAtTheBarsEnds();
    void colourSaveAppliesToTheFullPicture();
    void colourPagesFollowTheEffects();
};

// Each row follows other * orgThis / orgOther: the first is 320 * 480 / 640 = 240. The last row
// has a zero divisor and expects 0.
void TstImageDialogs::proportionalSide_data()
{
    QTest::addColumn<int>("other");
    QTest::addColumn<int>("orgThis");
    QTest::addColumn<int>("orgOther");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << 320 << 480 << 640 << 240;
    QTest::newRow("rounds down") << 100 << 3 << 7 << 43;       // 42.86
    QTest::newRow("half to even, down") << 5 << 1 << 2 << 2;   // 2.5
    QTest::newRow("half to even, up") << 7 << 1 << 2 << 4;     // 3.5
    QTest::newRow("zero") << 0 << 480 << 640 << 0;
    QTest::newRow("no original") << 50 << 480 << 0 << 0;
}

void TstImageDialogs::proportionalSide()
{
    QFETCH(int, other);
    QFETCH(int, orgThis);
    QFETCH(int, orgOther);
    QFETCH(int, expected);
    QCOMPARE(ProportionalSide(other, orgThis, orgOther), expected);
}

void TstImageDialogs::resizeKeepsTheAspectRatio()
{
    ScriptedDialogRunner runner;
    // A failed check in here leaves only this function, not the test slot. The slot goes on to
    // RunModal's result and the runner's fault count, which it checks for itself.
    runner.expect([](QDialog& d) {
        auto& dlg = static_cast<TReSampleForm&>(d);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Resize"));
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("640"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("480"));
        QCOMPARE(dlg.cbFilter->currentText(), QStringLiteral("Lanczos3"));
        QCOMPARE(dlg.cbFilter->count(), 7);
        QVERIFY(dlg.cbAspectRatio->isChecked());
        QVERIFY(!dlg.aSave->isEnabled());
        // keyClicks types into whatever text is there, so the old 640 has to go first. The height
        // follows each key, and after the last one it is 320 * 480 / 640 = 240.
        dlg.edWidth->clear();
        QTest::keyClicks(dlg.edWidth, "320");
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("240"));
        QVERIFY(dlg.aSave->isEnabled());
        dlg.edHeight->setText("abc"); // not a number counts as 0
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("0"));
        // The link works from the height too: 300 * 640 / 480 = 400. It uses the original 640 x
        // 480, so the 0 left in the width by the previous entry does no lasting harm.
        dlg.edHeight->setText("300");
        QCOMPARE(dlg.edWidth->text(), QStringLiteral("400"));
        // The filter is chosen by position, and the check for Hermite at the end ties the order of
        // the list to the enum. A reordered list would fail there.
        dlg.cbFilter->setCurrentIndex(2);
        dlg.aSave->trigger();
    });
    TReSampleForm dlg(nullptr, 640, 480);
    QCOMPARE(RunModal(dlg), int(QDialog::Accepted));
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(dlg.NewWidth(), 400);
    QCOMPARE(dlg.NewHeight(), 300);
    QCOMPARE(dlg.Filter(), imaging::ResampleFilter::Hermite);
}

// With the box cleared, neither field may touch the other. The dialog is never shown, so the link
// has to work from the text changes alone. Text that is no number still reads as 0 through
// NewHeight().
void TstImageDialogs::resizeWithoutAspectRatio()
{
    TReSampleForm dlg(nullptr, 640, 480);
    dlg.cbAspectRatio->setChecked(false);
    dlg.edWidth->setText("100");
    QCOMPARE(dlg.edHeight->text(), QStringLiteral("480"));
    dlg.edHeight->setText("x");
    QCOMPARE(dlg.edWidth->text(), QStringLiteral("100"));
    QCOMPARE(dlg.NewHeight(), 0);
}

void TstImageDialogs::rotationNeverAccumulates()
{
    const QImage pic = pattern(40, 20);
    TRotateForm dlg(nullptr);
    dlg.SetPicture(pic);
    dlg.show();
    QVERIFY(!dlg.aSave->isEnabled());
    QCOMPARE(dlg.cbAngle->minimum(), -359);
    QCOMPARE(dlg.cbAngle->maximum(), 359);
    QCOMPARE(dlg.cbAngle->suffix(), QStringLiteral("°"));
    dlg.cbAngle->setValue(90);
    // A quarter turn swaps the sides, 40 x 20 to 20 x 40, with no border added.
    QCOMPARE(dlg.ImageEnView2->picture().size(), QSize(20, 40));
    QVERIFY(dlg.aSave->isEnabled());
    // One click goes from 90 to 100, a step of ten degrees.
    dlg.btnFastUp->click();
    QCOMPARE(dlg.Angle(), 100);
    // The stop at 45 matters: turning the already turned picture back would leave resampled pixels
    // and a larger frame. An exact match at 0 shows that each angle starts from the picture given
    // to SetPicture.
    dlg.cbAngle->setValue(45);
    dlg.cbAngle->setValue(0);
    QCOMPARE(dlg.ImageEnView2->picture(), pic);
}

void TstImageDialogs::colourTrackBarsShowOnlyTheLastSetting()
{
    const QImage pic = pattern(60, 40);
    TPreviewParams params;
    TfPreviews dlg(nullptr, pic, peAll, params);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.CurrentPage(), int(TfPreviews::pgContrast));
    QVERIFY(!dlg.aSave->isEnabled());
    // Taken before any bar moves, since the expected preview is worked out from the untouched
    // picture.
    const QImage base = dlg.ImageEn2->picture();
    dlg.tbBrightness->setValue(50);
    dlg.tbBrightness->setValue(-30);
    dlg.tbBrightness->setValue(20);
    QCOMPARE(dlg.edBrightness->text(), QStringLiteral("20"));
    QCOMPARE(dlg.CurrentOp, QStringLiteral("Contrast 0 Brightness 20"));
    // Only the last value counts. Had the three settings been added up, the brightness would be 50
    // - 30 + 20 = 40 and this comparison would fail.
    QCOMPARE(dlg.ImageEn2->picture(), imaging::IntensityRGB(base, 20, 20, 20));
    QCOMPARE(dlg.ImageEn1->picture(), pic); // the source waits for the button
    // The button makes the previewed operation permanent: it changes the source view, adds the
    // operation's text to OpList, sets the values back to 0 and enables saving.
    dlg.ResultToSourceButton->click();
    QVERIFY(dlg.aSave->isEnabled());
    QCOMPARE(dlg.ImageEn1->picture(), imaging::IntensityRGB(pic, 20, 20, 20));
    QCOMPARE(dlg.edBrightness->text(), QStringLiteral("0")); // values start again
    QCOMPARE(dlg.OpList, QStringList{"Contrast 0 Brightness 20"});
}

void TstImageDialogs::colourTypedValuesStopAtTheBarsEnds()
{
    TPreviewParams params;
    TfPreviews dlg(nullptr, pattern(30, 30), peAll, params);
    dlg.show();
    // The page is found through the slider's parent, so the test does not depend on the tab order.
    // It needs the slider to be a direct child of its page, or indexOf gives -1.
    dlg.pages->setCurrentIndex(dlg.pages->indexOf(dlg.tbRed->parentWidget()));
    QCOMPARE(dlg.CurrentPage(), int(TfPreviews::pgRGB));
    dlg.edRed->clear();
    QTest::keyClicks(dlg.edRed, "999");
    QCOMPARE(dlg.tbRed->value(), 255);
    QCOMPARE(dlg.CurrentOp, QStringLiteral("RGB 255 0 0"));
    // The pattern's first pixel has red 0, so adding the limited value 255 gives exactly 255.
    QCOMPARE(qRed(dlg.ImageEn2->picture().pixel(0, 0)), 255);
    dlg.edGreen->clear();
    QTest::keyClicks(dlg.edGreen, "-12");
    QCOMPARE(dlg.tbGreen->value(), -12);
}

void TstImageDialogs::colourSaveAppliesToTheFullPicture()
{
    // Larger than the views: the dialog works on a reduced copy.
    const QImage pic = pattern(1600, 1000);
    TPreviewParams params;
    params.HSV_S = 0;
    ScriptedDialogRunner runner;
    // The saturation is confirmed with the button, but the blue value is left pending when save is
    // triggered. Both must end up in OpList, so saving has to take in the page's current operation
    // as well.
    runner.expect([](QDialog& d) {
        auto& dlg = static_cast<TfPreviews&>(d);
        QVERIFY(dlg.ImageEn1->picture().width() <= 800);
        dlg.pages->setCurrentIndex(dlg.pages->indexOf(dlg.tbHue->parentWidget()));
        dlg.tbSaturation->setValue(-100);
        dlg.ResultToSourceButton->click();
        dlg.pages->setCurrentIndex(dlg.pages->indexOf(dlg.tbRed->parentWidget()));
        dlg.tbBlue->setValue(-255);
        dlg.aSave->trigger();
    });
    // The dialog writes its last values back into params, so params is declared first and outlives
    // it.
    TfPreviews dlg(nullptr, pic, peAll, params);
    QCOMPARE(RunModal(dlg), int(QDialog::Accepted));
    QCOMPARE(runner.faults(), 0);
    QCOMPARE(dlg.OpList, (QStringList{"HSV 0 -100 0", "RGB 0 0 -255"}));
    const QImage out = dlg.Result();
    QCOMPARE(out.size(), pic.size());
    // The expected picture is computed from the full-size original, saturation first and blue
    // second, the order of OpList. A result enlarged from the reduced copy would not match to the
    // last bit.
    QVERIFY(pixelDiff(out, imaging::IntensityRGB(imaging::AdjustHSV(pic, 0, -100, 0), 0, 0, -255)) == 0);
    // The last values of the pages used are kept for the next time.
    QCOMPARE(params.HSV_S, 0); // reloaded after the button
    // This value never went through the button, so nothing set it back and it is still there after
    // saving.
    QCOMPARE(params.RGB_B, -255);
}

void TstImageDialogs::colourPagesFollowTheEffects()
{
    TPreviewParams params;
    params.HSL_L = 40;
    // The mask leaves the HSL and RGB pages, so the first two tabs are hidden. The last argument
    // picks the page to open with, which here is not the first visible one.
    TfPreviews dlg(nullptr, pattern(20, 20), peHSL | peRGB, params, TfPreviews::pgRGB);
    dlg.show();
    QVERIFY(!dlg.pages->isTabVisible(0));
    QVERIFY(!dlg.pages->isTabVisible(1));
    QVERIFY(dlg.pages->isTabVisible(2));
    QCOMPARE(dlg.CurrentPage(), int(TfPreviews::pgRGB)); // the initial page
    dlg.pages->setCurrentIndex(2);
    QCOMPARE(dlg.edLuminosity->text(), QStringLiteral("40")); // starting values from the parameters
    QCOMPARE(dlg.CurrentOp, QStringLiteral("HSL 0 0 40"));
}

QTEST_MAIN(TstImageDialogs)
#include "tst_imagedialogs.moc"
