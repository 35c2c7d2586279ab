/*
 * Checks a folder test that runs on a thread of its own and answers the caller within a time
 * limit. The cases drive both the TNetDirThread object and the NetDirExists function, first with
 * real temporary folders, then with checkers that hang or throw. The hanging cases note the number
 * of running threads, let the wait run out, release the checker and wait for the number to come
 * back, so no stuck thread is left for the next case.
 */
#include "shell/common/NetDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <stdexcept>

using namespace hlm;

namespace {

struct ShareGone : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A folder test that blocks until released, like a share that does not answer.
struct HangingShare {
    // Must stay declared before released, which is initialised from its future. If a failed check
    // ends a test early, destroying the promise also wakes the waiting thread.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    DirChecker checker()
    {
        // The lambda keeps its own copy of the shared future, so the thread can go on waiting
        // after the checker's owner is gone.
        return [r = released](const QString&) {
            r.wait();
            return true;
        };
    }
};

} // namespace

class tst_NetDir : public QObject {
    Q_OBJECT

private slots:
    void fileSystem_data();
    void fileSystem();
    void hangingShareTimesOut();
    void hangingShareThroughNetDirExists();
    void errorReachesCaller();
    void otherErrorReachesCaller();
};

void tst_NetDir::fileSystem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    // Static because the rows are used after this function has returned; a local folder would
    // already be deleted.
    static QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDir(dir.path()).mkdir(QStringLiteral("Caf\u00E9 \"docs\""));
    QTest::newRow("folder") << dir.path() << true;
    QTest::newRow("odd name") << dir.filePath(QStringLiteral("Caf\u00E9 \"docs\"")) << true;
    QTest::newRow("missing") << dir.filePath(QStringLiteral("missing")) << false;
    QTest::newRow("a file") << file.fileName() << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("very long") << QString("/" + QStringLiteral("x").repeated(100000)) << false;
}

void tst_NetDir::fileSystem()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QCOMPARE(NetDirExists(path, 10000), exists);
    TNetDirThread thread;
    QCOMPARE(thread.TestForDir(path, 10000), exists ? TNetDirThread::Exists : TNetDirThread::Missing);
    QCOMPARE(thread.FErr(), QString());
    QCOMPARE(thread.FErrclass(), QString());
}

void tst_NetDir::hangingShareTimesOut()
{
    HangingShare share;
    const int before = TNetDirThread::RunningThreads();
    {
        TNetDirThread thread(share.checker());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(thread.TestForDir(QStringLiteral("/mnt/office"), 100), TNetDirThread::TimedOut);
        // Back once the wait is over, though the share still hangs; the bound is loose on purpose.
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(thread.FErr(), QString());
    } // the caller lets go while the test still runs
    // The object is destroyed but its thread still hangs in the checker, hence one more than
    // before.
    QCOMPARE(TNetDirThread::RunningThreads(), before + 1);
    share.release.set_value();
    // The released thread ends in its own time, so the count is polled.
    QTRY_COMPARE(TNetDirThread::RunningThreads(), before);
}

void tst_NetDir::hangingShareThroughNetDirExists()
{
    HangingShare share;
    const int before = TNetDirThread::RunningThreads();
    const DirChecker previous = SetNetDirChecker(share.checker());
    QVERIFY(!NetDirExists(QStringLiteral("/mnt/office"), 100));
    SetNetDirChecker(previous);
    share.release.set_value();
    QTRY_COMPARE(TNetDirThread::RunningThreads(), before);
}

void tst_NetDir::errorReachesCaller()
{
    // The return type is spelled out because a body that only throws would be deduced as void.
    TNetDirThread thread([](const QString& dir) -> bool { throw ShareGone("no route to " + dir.toStdString()); });
    try {
        thread.TestForDir(QStringLiteral("/mnt/office"), 10000);
        QFAIL("the error was swallowed");
    } catch (const ShareGone& e) {
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("no route to /mnt/office"));
    }
    QCOMPARE(thread.FErr(), QStringLiteral("no route to /mnt/office"));
    // Looks for part of the name, as the type sits in an unnamed namespace and may be reported
    // with more around it.
    QVERIFY(thread.FErrclass().contains(QStringLiteral("ShareGone")));

    const DirChecker previous = SetNetDirChecker([](const QString&) -> bool { throw std::runtime_error("boom"); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, NetDirExists(QStringLiteral("/x"), 10000));
    SetNetDirChecker(previous);
}

void tst_NetDir::otherErrorReachesCaller()
{
    TNetDirThread thread([](const QString&) -> bool { throw 42; });
    QVERIFY_THROWS_EXCEPTION(int, thread.TestForDir(QStringLiteral("/x"), 10000));
    // A thrown int carries no message, so only the class text tells that something failed.
    QCOMPARE(thread.FErr(), QString());
    QCOMPARE(thread.FErrclass(), QStringLiteral("unknown"));
}

QTEST_GUILESS_MAIN(tst_NetDir)
#include "tst_netdir.moc"
