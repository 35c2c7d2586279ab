#pragma once

// The offscreen platform's own screen is 800 x 800, smaller than the 1024 x 768
// the program needs. A window test calls UseLargeOffscreenScreen() in main()
// before the application object exists to run on a 1280 x 1024 screen instead.

#include <QByteArray>
#include <QFile>

namespace hlm::test {

inline void UseLargeOffscreenScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // The screen is described by a file kept with the test sources
    // (support/offscreen-screen.json), read as it stands by every test: nothing
    // is written at run time, so parallel tests share it and none is left over.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(QStringLiteral(HLM_TEST_OFFSCREEN_SCREEN)));
}

} // namespace hlm::test

// QTEST_MAIN on the large screen.
#define HLM_TEST_MAIN_LARGE_SCREEN(TestObject)                                     \
    int main(int argc, char* argv[])                                               \
    {                                                                              \
        hlm::test::UseLargeOffscreenScreen();                                      \
        QApplication app(argc, argv);                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                   \
        TestObject tc;                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                 \
        return QTest::qExec(&tc, argc, argv);                                      \
    }
