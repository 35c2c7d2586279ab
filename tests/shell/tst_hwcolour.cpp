/*
 * Pins down the arithmetic of the colour helpers with tables of inputs and expected colours.
 * LightenColour and DarkenColour move each channel a percentage of its way to 255 or to 0, and
 * ContrastShade picks one of the two directions by how bright the colour is. The tables also fix
 * the rounding, the limits of the percentage and the answer for an invalid colour.
 */
#include "shell/common/HWColour.h"

#include <QTest>

using namespace hlm;

class tst_HWColour : public QObject {
    Q_OBJECT

private slots:
    void shades_data();
    void shades();
    void contrastShade_data();
    void contrastShade();
};

void tst_HWColour::shades_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QColor>("lighter");
    QTest::addColumn<QColor>("darker");
    QTest::newRow("black 5") << QColor(0, 0, 0) << 5 << QColor(13, 13, 13) << QColor(0, 0, 0);
    QTest::newRow("white 5") << QColor(255, 255, 255) << 5 << QColor(255, 255, 255) << QColor(242, 242, 242);
    // At 50 percent, 100 has 155 to go: 77.5 rounds to 78 and gives 178. Downwards 255 loses
    // 127.5, rounded to 128, which leaves 127. The step is what gets rounded, not the result.
    QTest::newRow("channels apart") << QColor(255, 0, 100) << 50 << QColor(255, 128, 178) << QColor(127, 0, 50);
    QTest::newRow("zero percent") << QColor(10, 20, 30) << 0 << QColor(10, 20, 30) << QColor(10, 20, 30);
    QTest::newRow("whole way") << QColor(10, 20, 30) << 100 << QColor(255, 255, 255) << QColor(0, 0, 0);
    // Percentages are held to the range 0 to 100: 150 acts as 100, and -20 in the next row acts as
    // 0.
    QTest::newRow("beyond 100") << QColor(10, 20, 30) << 150 << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("negative") << QColor(10, 20, 30) << -20 << QColor(10, 20, 30) << QColor(10, 20, 30);
    // An invalid colour goes straight to white or black even at 5 percent, unlike black, which
    // only reaches 13.
    QTest::newRow("invalid colour") << QColor() << 5 << QColor(255, 255, 255) << QColor(0, 0, 0);
}

void tst_HWColour::shades()
{
    QFETCH(QColor, colour);
    QFETCH(int, percent);
    QFETCH(QColor, lighter);
    QFETCH(QColor, darker);
    QCOMPARE(LightenColour(colour, percent), lighter);
    QCOMPARE(DarkenColour(colour, percent), darker);
}

void tst_HWColour::contrastShade_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("shade");
    QTest::newRow("black lightens") << QColor(0, 0, 0) << QColor(13, 13, 13);
    QTest::newRow("white darkens") << QColor(255, 255, 255) << QColor(242, 242, 242);
    QTest::newRow("just dark") << QColor(127, 127, 127) << QColor(133, 133, 133);
    // The border lies between grey 127 and 128. Five percent of 128 is 6.4, rounded to 6, so 127
    // rises to 133 and 128 falls to 122.
    QTest::newRow("just bright") << QColor(128, 128, 128) << QColor(122, 122, 122);
    QTest::newRow("red is bright") << QColor(255, 0, 0) << QColor(242, 0, 0);
    // Red and blue each have one full channel yet fall on different sides, so a plain average of
    // the channels would not meet both rows.
    QTest::newRow("blue is dark") << QColor(0, 0, 255) << QColor(13, 13, 255);
    QTest::newRow("invalid gives silver") << QColor() << QColor(192, 192, 192);
}

void tst_HWColour::contrastShade()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, shade);
    QCOMPARE(ContrastShade(colour), shade);
}

QTEST_APPLESS_MAIN(tst_HWColour)
#include "tst_hwcolour.moc"
