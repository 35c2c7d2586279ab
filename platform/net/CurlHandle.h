#pragma once

#include <curl/curl.h>
#include <memory>

namespace hlm {

// Owning handles for the libcurl clients (HTTP, mail, file transfer).

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlMimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

using CurlEasy = std::unique_ptr<CURL, CurlDeleter>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

// A string list for libcurl that keeps its head when items are added.
class CurlList {
public:
    // False when libcurl ran out of memory; the list stays as it was.
    bool append(const char* text)
    {
        curl_slist* head = curl_slist_append(m_list.get(), text);
        if (head && !m_list)
            m_list.reset(head);
        return head != nullptr;
    }
    curl_slist* get() const { return m_list.get(); }
    curl_slist* release() { return m_list.release(); }
    explicit operator bool() const { return bool(m_list); }

private:
    std::unique_ptr<curl_slist, CurlSlistDeleter> m_list;
};

// libcurl's global set-up, done once for the process before the first handle.
void initialiseCurlOnce();

} // namespace hlm
