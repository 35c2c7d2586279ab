#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace hlm {

// Tells whether a folder exists. May block for a long time on a network share
// that does not answer.
using DirChecker = std::function<bool(const QString& dirName)>;

// Tests a folder on a worker thread so that a hanging network share delays the
// caller by at most the time-out. A test that outlives the wait is abandoned:
// the worker finishes on its own later and frees what it used; the caller never
// hears from it again.
class TNetDirThread {
public:
    enum Outcome { Missing = 0, Exists = 1, TimedOut = 2 };

    // An empty checker means the file system's own test.
    explicit TNetDirThread(DirChecker checker = {});
    ~TNetDirThread();
    TNetDirThread(const TNetDirThread&) = delete;
    TNetDirThread& operator=(const TNetDirThread&) = delete;

    // Runs the test once and waits at most timeoutMs. An error thrown by the
    // test is thrown again here, the same object with the same message.
    Outcome TestForDir(const QString& dirName, int timeoutMs);

    // After a finished test: the failure's message and kind, empty when it ran cleanly.
    QString FErr() const;
    QString FErrclass() const;

    // Workers still running (abandoned ones included).
    static int RunningThreads();

private:
    struct State;
    std::shared_ptr<State> m_state;
    DirChecker m_checker;
};

// True when the folder is confirmed to exist within timeoutMs.
bool NetDirExists(const QString& dirName, int timeoutMs);

// The check NetDirExists uses (empty: the file system's own). Returns the one
// it replaces. Lets tests stand in a share that hangs.
DirChecker SetNetDirChecker(DirChecker checker);

} // namespace hlm
