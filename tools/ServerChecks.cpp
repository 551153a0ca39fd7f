/*
 * Checks a download server from the client's side and prints a line for each finding.
 * CheckServedManifest fetches the manifest, passes its body to CheckManifestBody, and then probes
 * every address in the resulting map with a HEAD and a one-byte range request. The requests go
 * through Request, which returns a result even on failure, and the findings collect in the
 * caller's CFindings, which counts the failed ones.
 */
#include "tools/ServerChecks.h"

#include "acquisition/Manifest.h"
#include "acquisition/SegmentPlan.h"
#include "acquisition/TransferSecurity.h"
#include "common/PathHelpers.h"
#include "common/TextHelpers.h"
#include "platform/SystemInfo.h"

#include <curl/curl.h>

#include <iostream>

namespace {

// What one request answered.
struct _tagProbe {
    CURLcode code = CURLE_OK;
    long status = 0;
    // -1 means not known, for the length and the file time alike; the checks treat it as a
    // failure.
    curl_off_t length = -1;
    curl_off_t fileTime = -1;
    std::string body;
};

size_t KeepBody(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    // libcurl aborts the transfer when the callback returns any other number than it was given.
    return size * count;
}

_tagProbe Request(const std::string& url, bool head, const char* range)
{
    _tagProbe probe;
    CURL* handle = curl_easy_init();
    if (!handle) {
        probe.code = CURLE_FAILED_INIT;
        return probe;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOBODY, head ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_FILETIME, 1L);
    // The limit covers the whole transfer, body included, not just the connection.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &probe.body);
    if (range)
        curl_easy_setopt(handle, CURLOPT_RANGE, range);
    // The request is sent only if the security settings were applied; otherwise their error
    // becomes the probe's result and the status stays 0.
    probe.code = static_cast<CURLcode>(ApplyTransferSecurity(handle));
    if (probe.code == CURLE_OK)
        probe.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &probe.status);
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &probe.length);
    curl_easy_getinfo(handle, CURLINFO_FILETIME_T, &probe.fileTime);
    curl_easy_cleanup(handle);
    return probe;
}

std::string CurlText(CURLcode code) { return curl_easy_strerror(code); }

} // namespace

void CFindings::Add(bool ok, const std::string& what)
{
    std::cout << (ok ? "ok    " : "FAIL  ") << what << "\n";
    failures_ += ok ? 0 : 1;
}

ManifestMap CheckManifestBody(const std::string& where, const std::string& body, std::string& offline,
                              CFindings& findings)
{
    bool crlf = true;
    for (size_t i = 0; i < body.size(); ++i) {
        // A line feed at the very start counts as bare, too. Example: "a\r\nb\n" fails at index 4,
        // where the byte before is 'b'.
        if (body[i] == '\n' && (i == 0 || body[i - 1] != '\r'))
            crlf = false;
    }
    findings.Add(crlf, where + ": every line ends in CR LF");
    std::string text;
    ManifestMap map;
    // Parsing runs only when the list text could be extracted; otherwise the map stays empty and
    // the finding reports 0 addresses.
    bool listed = ManifestListText(body, text) && ParseManifest(text, ",", offline, map);
    findings.Add(listed, where + ": lists " + std::to_string(map.size()) + " address(es)" +
                             (offline.empty() ? ", no offline package" : ", offline package " + offline));
    std::wstring clash = FindClashingDownloadName(map);
    findings.Add(clash.empty(), where + ": every address has a file name of its own" +
                                    (clash.empty() ? std::string() : " (\"" + WideToUtf8(clash) + "\" is taken twice)"));
    return map;
}

void CheckListedFile(const std::string& address, int64_t length, CFindings& findings)
{
    std::wstring name = FileNameFromUrl(Utf8ToWide(address));
    std::string fault = DownloadNameFault(name, GetLogicalProcessorCount());
    findings.Add(fault.empty(), address + ": names a file (\"" + WideToUtf8(name) + "\")" +
                                    (fault.empty() ? "" : ": " + fault));
    // An unknown length of -1 fails the first test, so ManifestSize is asked only about positive
    // lengths.
    findings.Add(length >= 1 && ManifestSize(length) != 0,
                 address + ": length " + std::to_string(length) + " (under 4 GiB)");
}

void CheckServedManifest(const std::string& url, CFindings& findings)
{
    _tagProbe got = Request(url, false, nullptr);
    if (got.code != CURLE_OK || got.status != 200) {
        // A transfer error is reported ahead of the status, which says little when the transfer
        // itself failed. Without a body there is nothing further to check.
        findings.Add(false, url + ": " + (got.code != CURLE_OK ? CurlText(got.code) : "status " + std::to_string(got.status)));
        return;
    }
    findings.Add(true, url + ": fetched (" + std::to_string(got.body.size()) + " bytes)");
    std::string offline;
    ManifestMap map = CheckManifestBody(url, got.body, offline, findings);
    for (const auto& [address, size] : map) {
        _tagProbe head = Request(address, true, nullptr);
        if (head.code != CURLE_OK) {
            findings.Add(false, address + ": HEAD failed: " + CurlText(head.code));
            // A failed HEAD ends the checks for this address only; the others are still probed.
            continue;
        }
        findings.Add(head.status >= 200 && head.status < 300,
                     address + ": HEAD answers " + std::to_string(head.status) + " without a redirect");
        CheckListedFile(address, head.length, findings);
        findings.Add(head.fileTime >= 0, address + ": modification time " +
                                             (head.fileTime >= 0 ? std::to_string(head.fileTime) : "missing"));
        // "0-0" asks for the first byte alone. A server that honours ranges answers 206; one that
        // ignores them answers 200 with the whole file, which counts as a failure.
        _tagProbe ranged = Request(address, false, "0-0");
        findings.Add(ranged.code == CURLE_OK && ranged.status == 206,
                     address + ": range request answers " + std::to_string(ranged.status) +
                         (ranged.code == CURLE_OK ? "" : " (" + CurlText(ranged.code) + ")"));
    }
}
