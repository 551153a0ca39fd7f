/*
 * Fetches small texts over HTTP and asks a server for a file's size and modification time without
 * its body. FetchText and ProbeRemoteFile follow the same path: take a handle from the caller's
 * pool or a temporary one, set the options, apply the transfer security, and perform the request
 * only if that succeeded. The shorter FetchText overloads end in the one with a pool, and
 * GetRemoteFileInfo unpacks a probe. The remaining functions check a size and delete a refused
 * download.
 */
#include "acquisition/Manifest.h"

#include "acquisition/ConnectionPool.h"
#include "acquisition/TransferSecurity.h"
#include "install_context/InstallPublic.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"

#include <curl/curl.h>


namespace {

// The body of a fetch, bounded: an answer that never ends must not take the memory with it.
struct _tagBoundedBody {
    std::string bytes;
    bool tooLarge = false;
};

size_t AppendToBuffer(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<_tagBoundedBody*>(target);
    // Checked before appending, so the body never grows past the bound. Returning fewer bytes than
    // were offered makes libcurl abort the transfer, and tooLarge tells FetchText why.
    if (body->bytes.size() + size * count > kMaxManifestBytes) {
        body->tooLarge = true;
        return 0;
    }
    body->bytes.append(data, size * count);
    return size * count;
}

// Must claim the full count, or libcurl takes it for a write error; with no write function set,
// libcurl would print the headers to standard output.
size_t DiscardData(char*, size_t size, size_t count, void*) { return size * count; }

} // namespace

bool DiscardRefusedDownload(CInstallPublic& context, const std::wstring& installerPath)
{
    const std::wstring downloads = GetDownloadsDir();
    std::wstring name = FileNameFromPath(installerPath);
    // Only a file directly in the downloads folder qualifies. The comparison is exact, so the same
    // place spelled differently is refused too.
    if (downloads.empty() || name.empty() || installerPath != downloads + name)
        return false;
    // Forgotten before the deletion, so the recorded time is gone even when the file cannot be
    // removed.
    context.ForgetRemoteFileTime(WideToUtf8(name));
    return RemoveFile(installerPath) && !IsExistingFile(installerPath);
}

unsigned int ManifestSize(int64_t size)
{
    // 4294967295 passes; 4294967297, which a plain cast would turn into 1, gives 0, as does a
    // negative size.
    return size > 0 && size <= static_cast<int64_t>(UINT32_MAX) ? static_cast<unsigned int>(size) : 0u;
}

std::string FetchText(const std::string& url)
{
    std::string fault;
    return FetchText(url, fault);
}

std::string FetchText(const std::string& url, std::string& fault)
{
    return FetchText(url, fault, nullptr);
}

namespace {

// A handle of `connections`, or of a pool of the call's own (whose connections close when the handle is given
// back) when there is none.
CPooledTransfer TakeTransfer(CConnectionPool* connections)
{
    // The temporary pool outlives this line because the returned transfer shares ownership of it;
    // releasing the transfer drops that last reference, and the pool's destructor frees the
    // handle.
    return connections ? connections->Take() : std::make_shared<CConnectionPool>()->Take();
}

} // namespace

std::string FetchText(const std::string& url, std::string& fault, CConnectionPool* connections)
{
    _tagBoundedBody body;
    // On a connection of the run's pool: the probes and the segments that follow reuse it.
    CPooledTransfer transfer = TakeTransfer(connections);
    CURL* handle = transfer.Get();
    if (!handle)
        return {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 3L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, 3L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendToBuffer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // An announced length beyond the bound ends the transfer before its body.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxManifestBytes));
    // Without verification nothing is fetched at all.
    CURLcode code = CURLE_FAILED_INIT;
    if (ApplyTransferSecurity(handle) == CURLE_OK)
        code = curl_easy_perform(handle);
    // The handle goes back with its write target still pointing at the local body; Take() resets
    // the options before the handle is used again.
    transfer.Release();
    // The bound can be hit in two ways: tooLarge when the bytes themselves exceed it, the libcurl
    // code when the announced length already does.
    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        fault = "the answer is larger than " + std::to_string(kMaxManifestBytes) + " bytes, which no manifest is";
        return {};
    }
    return std::move(body.bytes);
}

int64_t GetRemoteFileInfo(const std::string& address, int64_t* modified, CConnectionPool* connections)
{
    _tagRemoteFile found = ProbeRemoteFile(address, connections);
    // The caller's value stays as it was when the server gave no time.
    if (found.time >= 0 && modified)
        *modified = found.time;
    return found.size;
}

_tagRemoteFile ProbeRemoteFile(const std::string& address, CConnectionPool* connections)
{
    _tagRemoteFile found;
    CPooledTransfer transfer = TakeTransfer(connections);
    CURL* handle = transfer.Get();
    if (!handle)
        return found;
    // The chain stops at the first option refused, and then no request is sent. CURLOPT_NOBODY
    // makes it a HEAD request over HTTP, so the size comes from the headers.
    bool ready = curl_easy_setopt(handle, CURLOPT_URL, address.c_str()) == CURLE_OK &&
                 curl_easy_setopt(handle, CURLOPT_FILETIME, 1L) == CURLE_OK &&
                 curl_easy_setopt(handle, CURLOPT_HEADER, 1L) == CURLE_OK &&
                 curl_easy_setopt(handle, CURLOPT_NOBODY, 1L) == CURLE_OK &&
                 curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardData) == CURLE_OK &&
                 ApplyTransferSecurity(handle) == CURLE_OK;
    if (ready) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, 3L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 3L);
        curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, 3L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        if (curl_easy_perform(handle) == CURLE_OK) {
            curl_off_t fileTime = -1;
            if (curl_easy_getinfo(handle, CURLINFO_FILETIME_T, &fileTime) == CURLE_OK && fileTime >= 0)
                found.time = static_cast<int64_t>(fileTime);
            curl_off_t length = -1;
            // libcurl reports -1 for an unknown length; that and 0 leave the size at its initial
            // value.
            if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 1)
                found.size = static_cast<int64_t>(length);
        }
    }
    return found;
}
