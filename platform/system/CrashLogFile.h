#pragma once

#include <cstddef>
#include <ctime>

// The parts of the crash reporter that must also work inside a fatal-signal
// handler: no heap, no locks, no Qt; only write(2) and friends.
namespace hlm::crashlog {

// A text in a fixed buffer; what does not fit is cut off.
class FixedText {
public:
    static constexpr std::size_t Capacity = 4096;

    void add(const char* s);
    void add(const char* s, std::size_t n);
    void addNumber(unsigned long long v, int minDigits = 1);
    void addHex(unsigned long long v);
    // The time in UTC: "YYYY-MM-DD HH:MM:SS", or "YYYYMMDD-HHMMSS" for a file name.
    void addUtc(std::time_t t, bool forFileName);
    void clear() { m_size = 0; m_data[0] = '\0'; }

    const char* text() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    char m_data[Capacity + 1] = {};
    std::size_t m_size = 0;
};

// Makes a new log file in the folder, named "<prefix>_<YYYYMMDD-HHMMSS>_<pid>.log"
// (UTC), or with "_2", "_3"... before ".log" when that name is taken, so that no
// log ever replaces another. Returns its descriptor (or -1) and its path.
int createLogFile(const char* folder, const char* prefix, std::time_t t, long pid, FixedText& path);

bool writeAll(int fd, const char* data, std::size_t n);

// Where the signal handler writes and what every log begins with. Copied, so
// the handler needs nothing from the heap.
void configure(const char* folder, const char* prefix, const char* header);

// Installs the handler for SIGSEGV, SIGABRT, SIGFPE, SIGILL and SIGBUS: it writes
// a log with the signal and the stack, then lets the signal's default action end
// the process. On the installing thread it runs on a stack of its own, so a
// stack overflow there is reported too.
void installSignalHandlers();

// Gives SIGABRT its default action back, so an abort() that follows a report
// already written does not write a second one.
void releaseAbortSignal();

} // namespace hlm::crashlog
