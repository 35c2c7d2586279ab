#include "platform/system/ThrowTrace.h"

namespace hlm {

namespace {

// Set before main() by the hook's own static initialisation; read only after.
const ThrowTraceHook* g_hook = nullptr;

} // namespace

void InstallThrowTraceHook(const ThrowTraceHook* hook)
{
    g_hook = hook;
}

void SetThrowTracing(bool on)
{
    if (g_hook)
        g_hook->setTracing(on);
}

bool FindThrowTrace(const void* object, ThrowTrace& out)
{
    return g_hook && g_hook->find(object, out);
}

} // namespace hlm
