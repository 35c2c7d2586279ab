/*
 * Answers whether a folder exists without letting a dead network share hold the caller up.
 * NetDirExists copies the installed checker and hands it to a TNetDirThread, whose TestForDir runs
 * it on a detached worker and waits for the result or the time-out. Both sides hold the same State
 * by shared pointer and meet through its mutex and condition variable. A time-out, a missing
 * folder and a thread that cannot start all come back from NetDirExists as false.
 */
#include "shell/common/NetDir.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cxxabi.h>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <typeinfo>

namespace hlm {

namespace {

std::atomic<int> g_running{0};
std::mutex g_checkerMutex;
DirChecker g_checker;

// "std::runtime_error" rather than the compiler's mangled name.
QString className(const std::type_info& type)
{
    // The demangled text is allocated with malloc, hence std::free; when demangling fails the
    // mangled name is used.
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : type.name());
    std::free(readable);
    return name;
}

bool fileSystemDirExists(const QString& dirName)
{
    return QFileInfo(dirName).isDir();
}

} // namespace

// Shared between the caller and the worker; the last of the two frees it.
struct TNetDirThread::State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool FResult = false;
    std::exception_ptr error;
    QString FErr;
    QString FErrclass;
};

TNetDirThread::TNetDirThread(DirChecker checker)
    : m_checker(checker ? std::move(checker) : DirChecker(fileSystemDirExists))
{
}

TNetDirThread::~TNetDirThread() = default;

TNetDirThread::Outcome TNetDirThread::TestForDir(const QString& dirName, int timeoutMs)
{
    auto state = std::make_shared<State>();
    m_state = state;
    // Counted before the thread starts, so a quick worker cannot take the count below zero.
    ++g_running;
    std::thread worker;
    try {
        // Everything is captured by copy, because an abandoned worker may outlive this object and
        // the caller's string.
        worker = std::thread([state, checker = m_checker, dirName] {
            pthread_setname_np(pthread_self(), "HLM NetDir"); // the system allows 15 characters
            bool result = false;
            std::exception_ptr error;
            QString message;
            QString kind;
            try {
                result = checker(dirName);
            } catch (const std::exception& e) {
                error = std::current_exception();
                message = QString::fromLocal8Bit(e.what());
                kind = className(typeid(e));
            } catch (...) {
                error = std::current_exception();
                kind = QStringLiteral("unknown");
            }
            {
                std::lock_guard lock(state->mutex);
                state->FResult = result;
                state->error = error;
                state->FErr = message;
                state->FErrclass = kind;
                state->finished = true;
                // Lowered under the lock that publishes finished, so a caller that sees the result
                // no longer finds this worker counted.
                --g_running;
            }
            state->done.notify_all();
        });
    } catch (const std::system_error&) {
        --g_running; // no thread to be had: the folder could not be confirmed
        m_state.reset();
        return TimedOut;
    }
    // Destroying a thread that is still joinable would terminate the program.
    worker.detach();

    std::unique_lock lock(state->mutex);
    // The predicate covers a worker that finished before the wait began as well as spurious
    // wake-ups. A negative time-out counts as 0.
    if (!state->done.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return state->finished; })) {
        m_state.reset(); // abandoned: the worker keeps the state alive until it ends
        return TimedOut;
    }
    // m_state is kept here, so FErr and FErrclass still answer after the throw.
    if (state->error)
        std::rethrow_exception(state->error);
    return state->FResult ? Exists : Missing;
}

QString TNetDirThread::FErr() const
{
    if (!m_state)
        return {};
    std::lock_guard lock(m_state->mutex);
    return m_state->FErr;
}

QString TNetDirThread::FErrclass() const
{
    if (!m_state)
        return {};
    std::lock_guard lock(m_state->mutex);
    return m_state->FErrclass;
}

int TNetDirThread::RunningThreads()
{
    return g_running.load();
}

DirChecker SetNetDirChecker(DirChecker checker)
{
    std::lock_guard lock(g_checkerMutex);
    DirChecker previous = std::move(g_checker);
    g_checker = std::move(checker);
    return previous;
}

bool NetDirExists(const QString& dirName, int timeoutMs)
{
    DirChecker checker;
    {
        // The lock covers just the copy; a slow check must not block SetNetDirChecker.
        std::lock_guard lock(g_checkerMutex);
        checker = g_checker;
    }
    TNetDirThread thread(std::move(checker));
    return thread.TestForDir(dirName, timeoutMs) == TNetDirThread::Exists;
}

} // namespace hlm
