#pragma once

// The offscreen platform's own screen is 800 x 800, smaller than the 1024 x 768
// the program needs. A window test calls UseLargeOffscreenScreen() in main()
// before the application object exists to run on a 1280 x 1024 screen instead.

#include <QByteArray>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace hlm::test {

inline void UseLargeOffscreenScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // One file per process, written whole: tests run in parallel, and a screen
    // file half-written by another test makes the platform refuse to start.
    const QString path = QDir::temp().filePath(
        QStringLiteral("hlm-offscreen-screen-%1.json").arg(QCoreApplication::applicationPid()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"({"screens": [{"name": "HLM", "x": 0, "y": 0, "width": 1280, "height": 1024,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    if (!file.commit())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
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
