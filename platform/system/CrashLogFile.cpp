/*
 * Builds and writes a crash log with fixed buffers and plain system calls. configure copies the
 * folder, name prefix and header into static arrays; installSignalHandlers then points the fatal
 * signals at onFatalSignal, which puts its text together in a FixedText, opens a file through
 * createLogFile and adds the stack. Call configure first: while the folder is empty the handler
 * writes no log and only raises the signal again. createLogFile and writeAll also serve ordinary
 * code, so its reports are named by the same scheme.
 */
#include "platform/system/CrashLogFile.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace hlm::crashlog {

void FixedText::add(const char* s)
{
    add(s, std::strlen(s));
}

void FixedText::add(const char* s, std::size_t n)
{
    // m_size stays at or below Capacity, so this cannot wrap, and the array's one extra byte keeps
    // a place for the terminating zero.
    const std::size_t room = Capacity - m_size;
    if (n > room)
        n = room;
    std::memcpy(m_data + m_size, s, n);
    m_size += n;
    m_data[m_size] = '\0';
}

void FixedText::addNumber(unsigned long long v, int minDigits)
{
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are reversed below. The loop runs at least once so that 0
    // gives "0"; with minDigits 2, 7 is stored as '7', '0' and comes out as "07".
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 24);
    while (n < minDigits && n < 24)
        digits[n++] = '0';
    char out[24];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    add(out, std::size_t(n));
}

void FixedText::addHex(unsigned long long v)
{
    static const char hex[] = "0123456789abcdef";
    char out[18] = {'0', 'x'};
    int n = 2;
    bool started = false;
    for (int shift = 60; shift >= 0; shift -= 4) {
        const unsigned d = unsigned(v >> shift) & 0xf;
        // Leading zeros are skipped until the first digit that counts, but the last one is written
        // regardless: 0 gives "0x0" and 0x1f gives "0x1f". Sixteen digits and "0x" fill out
        // exactly.
        if (d || started || shift == 0) {
            out[n++] = hex[d];
            started = true;
        }
    }
    add(out, std::size_t(n));
}

void FixedText::addUtc(std::time_t t, bool forFileName)
{
    // Civil date from days since 1970 (H. Hinnant's algorithm): gmtime_r is
    // not safe in a signal handler.
    long long secs = t;
    long long days = secs / 86400;
    long long rem = secs % 86400;
    // Division rounds towards zero, so a time before 1970 borrows a day: -1 gives day 0 and
    // remainder -1, which becomes day -1 and 86399, or 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // Moves day zero to 1 March of year 0, so that the leap day ends the counted year. An era is
    // 400 years, or 146097 days.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so January and February are 10 and 11 and belong to the
    // next calendar year. For t = 0: era 4, doe 135080, yoe 369, doy 306 and mp 10 give day 1,
    // month 1 and year 369 + 1600 + 1 = 1970.
    const long long mp = (5 * doy + 2) / 153;
    const unsigned day = unsigned(doy - (153 * mp + 2) / 5 + 1);
    const unsigned month = unsigned(mp < 10 ? mp + 3 : mp - 9);
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    addNumber((unsigned long long)year, 4);
    if (!forFileName)
        add("-");
    addNumber(month, 2);
    if (!forFileName)
        add("-");
    addNumber(day, 2);
    add(forFileName ? "-" : " ");
    addNumber((unsigned long long)(rem / 3600), 2);
    if (!forFileName)
        add(":");
    addNumber((unsigned long long)(rem / 60 % 60), 2);
    if (!forFileName)
        add(":");
    addNumber((unsigned long long)(rem % 60), 2);
}

int createLogFile(const char* folder, const char* prefix, std::time_t t, long pid, FixedText& path)
{
    for (unsigned n = 1; n < 1000; ++n) {
        path.clear();
        path.add(folder);
        path.add("/");
        path.add(prefix);
        path.add("_");
        path.addUtc(t, true);
        path.add("_");
        path.addNumber((unsigned long long)pid);
        if (n > 1) {
            path.add("_");
            path.addNumber(n);
        }
        path.add(".log");
        const int fd = ::open(path.text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Only a name already taken is worth another number; any other error, such as a missing
        // folder, would meet the next name too and is returned at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        // write may take only part of the data, so the loop goes on from where it stopped. A call
        // interrupted by a signal is repeated; another error or a count of 0 gives up.
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= std::size_t(w);
    }
    return true;
}

namespace {

constexpr std::size_t PathMax = 2048;
// These arrays are filled by configure before a signal arrives, so the handler has its settings
// without allocating or locking.
char g_folder[PathMax];
char g_prefix[64];
char g_header[1024];
volatile std::sig_atomic_t g_inHandler = 0;

const int FatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGBUS: return "SIGBUS (bus error)";
    default: return "fatal signal";
    }
}

void copyText(char* to, std::size_t cap, const char* from)
{
    std::size_t n = std::strlen(from);
    // Text that is too long is cut to cap - 1 bytes to leave room for the zero.
    if (n >= cap)
        n = cap - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void writeText(int fd, const FixedText& t)
{
    writeAll(fd, t.text(), t.size());
}

void onFatalSignal(int sig, siginfo_t* info, void*)
{
    // A second fault while reporting (or in another thread) only ends the process.
    if (g_inHandler == 0 && g_folder[0] != '\0') {
        g_inHandler = 1;
        const std::time_t now = std::time(nullptr);
        const long pid = long(::getpid());
        // Static, so that two buffers of more than 4 KB each take no room on the handler's stack.
        static FixedText path;
        static FixedText text;
        const int fd = createLogFile(g_folder, g_prefix, now, pid, path);
        if (fd >= 0) {
            text.clear();
            text.add(g_header);
            text.add("Time: ");
            text.addUtc(now, false);
            text.add(" UTC\nProcess: ");
            text.addNumber((unsigned long long)pid);
            text.add("\nSignal: ");
            text.addNumber((unsigned long long)sig);
            text.add(" ");
            text.add(signalName(sig));
            // For these signals si_addr holds the address of the fault; an abort has none to show.
            if (info && (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL)) {
                text.add(" at address ");
                text.addHex((unsigned long long)(std::uintptr_t)info->si_addr);
            }
            text.add("\n\nStack:\n");
            // The signal and time are written before the stack is walked, so they are on file even
            // if the walk faults.
            writeText(fd, text);
            void* frames[64];
            const int n = backtrace(frames, 64);
            // Writes straight to the descriptor, whereas backtrace_symbols would allocate its
            // result from the heap.
            backtrace_symbols_fd(frames, n, fd);
            ::close(fd);
            text.clear();
            text.add("Fatal signal; error report written to ");
            text.add(path.text());
            text.add("\n");
            writeText(STDERR_FILENO, text);
        }
    }
    // SA_RESETHAND gave the signal its default action back; raised again it
    // ends the process once this handler returns (a fault repeats by itself).
    ::raise(sig);
}

} // namespace

void configure(const char* folder, const char* prefix, const char* header)
{
    copyText(g_folder, sizeof g_folder, folder);
    copyText(g_prefix, sizeof g_prefix, prefix);
    copyText(g_header, sizeof g_header, header);
}

void installSignalHandlers()
{
    // Load the unwinder now: backtrace() may allocate on its first call.
    void* warm[1];
    backtrace(warm, 1);

    // The handlers' own stack, kept for the life of the program.
    static void* signalStack = nullptr;
    // A later call keeps the stack already in place. After a failure the pointer stays null, so
    // the next call tries again.
    if (!signalStack) {
        stack_t ss{};
        ss.ss_size = std::size_t(SIGSTKSZ) < 65536 ? 65536 : std::size_t(SIGSTKSZ);
        ss.ss_sp = std::malloc(ss.ss_size);
        if (ss.ss_sp && sigaltstack(&ss, nullptr) == 0)
            signalStack = ss.ss_sp;
        else
            std::free(ss.ss_sp);
    }
    struct sigaction sa {};
    sa.sa_sigaction = onFatalSignal;
    // SA_SIGINFO passes the handler the details it reads the address from, and SA_ONSTACK is what
    // makes it run on the stack set up above.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : FatalSignals)
        sigaction(sig, &sa, nullptr);
}

void releaseAbortSignal()
{
    // Only SIGABRT is reset; the other fatal signals keep their handler.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGABRT, &sa, nullptr);
}

} // namespace hlm::crashlog
