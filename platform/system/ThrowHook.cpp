// The throw hook: linked only into the programs that report crashes (see
// ThrowTrace.h), never into the platform library every program links.
#include "platform/system/ThrowTrace.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace hlm {

namespace {

std::atomic<bool> g_tracing{false};

constexpr int Kept = 4;
thread_local ThrowTrace t_traces[Kept];
thread_local int t_next = 0;

// Skips this function and __cxa_throw, so the first frame is the thrower.
constexpr int OwnFrames = 2;

[[gnu::noinline]] void recordThrow(void* object)
{
    ThrowTrace& t = t_traces[t_next];
    t_next = (t_next + 1) % Kept;
    void* frames[ThrowTrace::MaxFrames + OwnFrames];
    const int n = backtrace(frames, ThrowTrace::MaxFrames + OwnFrames);
    t.object = object;
    t.depth = n > OwnFrames ? n - OwnFrames : 0;
    for (int i = 0; i < t.depth; ++i)
        t.frames[i] = frames[i + OwnFrames];
}

void setTracing(bool on)
{
    if (on) {
        // backtrace() loads its unwinder on first use; do that now rather than
        // in a throw made while memory is short.
        void* warm[1];
        backtrace(warm, 1);
    }
    g_tracing.store(on, std::memory_order_relaxed);
}

bool findTrace(const void* object, ThrowTrace& out)
{
    for (int i = 1; i <= Kept; ++i) {
        const ThrowTrace& t = t_traces[(t_next - i + Kept) % Kept];
        if (t.depth > 0 && (object == nullptr || t.object == object)) {
            out = t;
            return true;
        }
    }
    return false;
}

constexpr ThrowTraceHook Hook{setTracing, findTrace};

[[maybe_unused]] const bool g_installed = (InstallThrowTraceHook(&Hook), true);

} // namespace

} // namespace hlm

// Every throw of the program (and of the libraries it loads) passes here first:
// the executable's definition takes precedence over the C++ runtime's, which
// does the throwing itself.
extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*))
{
    using RealThrow = void (*)(void*, std::type_info*, void (*)(void*));
    static const RealThrow realThrow = reinterpret_cast<RealThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (hlm::g_tracing.load(std::memory_order_relaxed))
        hlm::recordThrow(object);
    if (!realThrow)
        std::abort();
    realThrow(object, type, destroy);
    __builtin_unreachable();
}
