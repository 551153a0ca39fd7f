// libcurl on demand: restorix-setup defines the libcurl entry points its code calls and loads libcurl when the
// first of them runs (InitializeTransfers, as the download window opens). The setup window so starts without
// libcurl and the two dozen libraries it pulls in (TLS, Kerberos, LDAP, SSH), megabytes it never uses.
// Built into restorix-setup only, which links with --as-needed so that libcurl is not loaded at start-up.
#define CURL_DISABLE_TYPECHECK  // the type-checking macros would rename the definitions below
#include <curl/curl.h>

#include "platform/SharedLibrary.h"

#include <cstdarg>

namespace {

struct _tagCurlEntries {
    CURLcode (*globalInit)(long) = nullptr;
    void (*globalCleanup)() = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    void (*easyReset)(CURL*) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    bool loaded = false;
};

template <typename Fn>
bool Find(void* library, const char* name, Fn& entry)
{
    entry = reinterpret_cast<Fn>(FindLibraryEntry(library, name));
    return entry != nullptr;
}

// The library's entry points, looked up once (thread-safe); `loaded` false when libcurl or one of them is
// missing, and then every call below fails as libcurl itself fails when it cannot start.
const _tagCurlEntries& Curl()
{
    static const _tagCurlEntries entries = [] {
        _tagCurlEntries e;
        void* library = LoadSharedLibrary("libcurl.so.4");
        if (!library)
            return e;
        e.loaded = Find(library, "curl_global_init", e.globalInit) &&
                   Find(library, "curl_global_cleanup", e.globalCleanup) &&
                   Find(library, "curl_easy_init", e.easyInit) && Find(library, "curl_easy_cleanup", e.easyCleanup) &&
                   Find(library, "curl_easy_reset", e.easyReset) &&
                   Find(library, "curl_easy_perform", e.easyPerform) &&
                   Find(library, "curl_easy_setopt", e.easySetopt) && Find(library, "curl_easy_getinfo", e.easyGetinfo);
        return e;
    }();
    return entries;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    return Curl().loaded ? Curl().globalInit(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup()
{
    if (Curl().loaded)
        Curl().globalCleanup();
}

CURL* curl_easy_init()
{
    return Curl().loaded ? Curl().easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* handle)
{
    if (Curl().loaded)
        Curl().easyCleanup(handle);
}

void curl_easy_reset(CURL* handle)
{
    if (Curl().loaded)
        Curl().easyReset(handle);
}

CURLcode curl_easy_perform(CURL* handle)
{
    return Curl().loaded ? Curl().easyPerform(handle) : CURLE_FAILED_INIT;
}

// The option's number tells the type of its one argument, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    if (!Curl().loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        rc = Curl().easySetopt(handle, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        rc = Curl().easySetopt(handle, option, va_arg(args, curl_off_t));
    else  // object, function and blob pointers
        rc = Curl().easySetopt(handle, option, va_arg(args, void*));
    va_end(args);
    return rc;
}

// Every information item is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    if (!Curl().loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    CURLcode rc = Curl().easyGetinfo(handle, info, va_arg(args, void*));
    va_end(args);
    return rc;
}

} // extern "C"
