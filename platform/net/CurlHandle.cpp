/*
 * Runs libcurl's global set-up once, even when several threads call together.
 */
#include "platform/net/CurlHandle.h"

#include <mutex>

namespace hlm {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace hlm
