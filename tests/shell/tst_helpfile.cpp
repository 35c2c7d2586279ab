/*
 * Drives the help calls with the desktop replaced by a recorder, so a test can read which page
 * would have been shown without opening a browser. The help folder is a temporary directory that
 * InstallHelpFile points the help at; a context number or a form's button then asks for a page. A
 * number with a page of its own opens that page, one without falls back to index.html, and with
 * neither a message appears instead. The help handler outlives a test function, so the tests that
 * install it clear it again.
 */
#include "platform/system/Desktop.h"
#include "platform/widgets/DialogRunner.h"
#include "shell/common/HelpFile.h"
#include "shell/main/MandatoryFrm.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace hlm;

namespace {

void writePage(const QString& folder, const QString& name)
{
    // The pages share one text, so the tests tell them apart by address alone. The file closes
    // when f leaves scope, before the help looks for it.
    QFile f(QDir(folder).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html><body>help</body></html>");
}

} // namespace

class TestHelpFile : public QObject {
    Q_OBJECT

private slots:
    void pageOfContext_data()
    {
        QTest::addColumn<QStringList>("pages"); // what the help folder holds
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("opened"); // the page opened; empty: none
        const QStringList installed{QStringLiteral("index.html"), QStringLiteral("2299.html")};
        QTest::newRow("its own page") << installed << 2299 << "2299.html";
        QTest::newRow("no page of its own: the contents") << installed << 1769 << "index.html";
        QTest::newRow("the contents") << installed << 0 << "index.html";
        QTest::newRow("a page but no contents") << QStringList{QStringLiteral("2299.html")} << 2299 << "2299.html";
        QTest::newRow("nothing installed") << QStringList{} << 2299 << "";
        // 2299.html is there but does not serve for 1769: only index.html is the fallback, so this
        // row ends in the message.
        QTest::newRow("no contents, no page") << QStringList{QStringLiteral("2299.html")} << 1769 << "";
    }

    // The page the desktop is given, or the plain message when there is none.
    void pageOfContext()
    {
        QFETCH(QStringList, pages);
        QFETCH(int, context);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        for (const QString& page : pages)
            writePage(dir.path(), page);
        RecordingDesktopLauncher desktop;
        ScriptedDialogRunner runner;
        // The click is queued before the help call because the message would otherwise wait for a
        // user. Rows that open a page queue nothing, and seen() must then stay empty.
        if (opened.isEmpty())
            runner.click(QStringLiteral("OK"));
        InstallHelpFile(dir.path());
        if (context > 0)
            ShowHelpContext(context);
        else
            ShowHelpContents();
        // Cleared before the first check: a failing QCOMPARE leaves the function at once, and the
        // next row would start with this row's handler.
        SetHelpHandler({});
        QCOMPARE(runner.faults(), 0);
        if (opened.isEmpty()) {
            QVERIFY(desktop.opened.isEmpty());
            QCOMPARE(runner.seen().size(), 1);
            QVERIFY2(runner.seen().first().text.contains(QStringLiteral("No help is installed.")),
                     qPrintable(runner.seen().first().text));
            QVERIFY(runner.seen().first().text.contains(QDir::toNativeSeparators(dir.path())));
        } else {
            QVERIFY(runner.seen().isEmpty());
            // Comparing whole lists checks the count too: one page, opened once.
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(dir.path()).filePath(opened))});
        }
    }

    // Only the help's own pages go to the desktop: never a file of another kind.
    void onlyHtmlPagesOpen()
    {
        QTemporaryDir dir;
        writePage(dir.path(), QStringLiteral("notes.txt"));
        RecordingDesktopLauncher desktop;
        // Three different refusals: a file that exists but is not HTML, an HTML name with no file
        // behind it, and a folder.
        QVERIFY(!OpenLocalHtmlPage(dir.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(!OpenLocalHtmlPage(dir.filePath(QStringLiteral("missing.html"))));
        QVERIFY(!OpenLocalHtmlPage(dir.path()));
        QVERIFY(desktop.opened.isEmpty());
    }

    void helpFolderOfThisStart()
    {
        QCOMPARE(HelpFolderFor(QStringLiteral("/cache/Help"), QStringLiteral("/data")), QStringLiteral("/cache/Help"));
        // With no folder given, Help is added to the data folder. With both empty the result stays
        // empty and does not become "/Help".
        QCOMPARE(HelpFolderFor(QString(), QStringLiteral("/data")), QStringLiteral("/data/Help"));
        QCOMPARE(HelpFolderFor(QString(), QString()), QString());
    }

    // A window's Help button reaches the same routine (the first-run form's F1 topic).
    void helpButtonOpensItsPage()
    {
        QTemporaryDir dir;
        // Both pages exist, so opening 2299.html shows that the form's own topic was used and not
        // the fallback to the contents.
        writePage(dir.path(), QStringLiteral("index.html"));
        writePage(dir.path(), QStringLiteral("2299.html"));
        RecordingDesktopLauncher desktop;
        InstallHelpFile(dir.path());
        TMandatoryForm form(nullptr);
        form.btnHelp->click();
        SetHelpHandler({});
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("2299.html")))});
    }
};

QTEST_MAIN(TestHelpFile)
#include "tst_helpfile.moc"
