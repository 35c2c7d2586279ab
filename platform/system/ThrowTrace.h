#pragma once

namespace hlm {

// The call stack at the moment an exception was thrown. By the time a handler
// catches it the stack has unwound, so the program's error reports would
// otherwise show only where it was caught. While tracing is on, every throw on
// a thread records its stack; the last few throws of each thread are kept.
//
// Recording takes the place of the C++ runtime's throw function, so it lives in
// a library of its own (hlm_throwhook) that only the programs reporting crashes
// link; it hooks itself in here when linked. Elsewhere tracing does nothing and
// no throw trace is ever found: reports then show only where they were made.
struct ThrowTrace {
    static constexpr int MaxFrames = 48;
    const void* object = nullptr; // the thrown object
    int depth = 0;
    void* frames[MaxFrames] = {};
};

// Switched on by the crash reporter; off, a throw costs nothing extra.
void SetThrowTracing(bool on);

// The stack recorded when this object (the most-derived address of the thrown
// object) was thrown on this thread; with a null object, the latest throw's.
// False when none is kept.
bool FindThrowTrace(const void* object, ThrowTrace& out);

// What the throw hook provides; set once by the hook library as the program
// loads, before main().
struct ThrowTraceHook {
    void (*setTracing)(bool on);
    bool (*find)(const void* object, ThrowTrace& out);
};
void InstallThrowTraceHook(const ThrowTraceHook* hook);

} // namespace hlm
