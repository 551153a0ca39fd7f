#pragma once
// Fetching the setup manifest and probing the files it lists over HTTPS.
#include "acquisition/ManifestParser.h"

#include <cstdint>
#include <string>

class CConnectionPool;
class CInstallPublic;

// One HTTPS GET of `url` with 3-second limits; the body received, whatever the status (empty when nothing
// arrived or the transfer could not be set up). A body larger than kMaxManifestBytes is no manifest: the
// transfer ends as soon as that shows and the result is empty.
std::string FetchText(const std::string& url);
// The same; `fault` tells why the result is empty when the body was too large (left alone otherwise).
std::string FetchText(const std::string& url, std::string& fault);
// The same on a connection of `connections` (null: one of its own that closes when the call ends).
std::string FetchText(const std::string& url, std::string& fault, CConnectionPool* connections);

// A HEAD request on `address` without following redirects. Returns the response's content length, 0 when the
// request failed or no usable length came back. When the server reports a modification time, `modified` (if
// given) receives it in seconds since the epoch; otherwise it is left alone. The request goes on a connection of
// `connections` when given, else on one of its own that closes when the call ends. Any thread.
int64_t GetRemoteFileInfo(const std::string& address, int64_t* modified = nullptr,
                          CConnectionPool* connections = nullptr);

// What a HEAD request on an address learned: the response's content length (0 when the request failed or no
// usable length came back) and the server's modification time in seconds since 1970 (-1 when it gave none).
struct _tagRemoteFile {
    int64_t size = 0;
    int64_t time = -1;
};
// GetRemoteFileInfo's request, with both answers in one record. Thread-safe.
_tagRemoteFile ProbeRemoteFile(const std::string& address, CConnectionPool* connections = nullptr);

// The size as the 32-bit manifest value holds it: a size of 4 GiB or more counts as unknown (0), so it can
// never be taken for a smaller file.
unsigned int ManifestSize(int64_t size);

// A downloaded installer (a file directly in the Downloads folder) that its driver refused for its signature is
// damaged or not the publisher's: it is deleted and its server time forgotten in `context`, so the cache rule
// cannot keep it and the next run downloads it afresh. A file elsewhere is left alone. True when a file was
// deleted.
bool DiscardRefusedDownload(CInstallPublic& context, const std::wstring& installerPath);
