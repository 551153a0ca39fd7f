#include "acquisition/SegmentAttempt.h"

#include "acquisition/ConnectionPool.h"
#include "acquisition/DownloadFile.h"
#include "acquisition/Manifest.h"
#include "acquisition/TransferSecurity.h"
#include "common/FileHelpers.h"
#include "common/PathHelpers.h"
#include "platform/FileAccess.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <memory>

namespace {

std::atomic<long> gAttemptTimeLimit{180};
// A transfer slower than this many bytes per second for this many seconds fails its attempt: a server that
// trickles a byte now and then would otherwise hold the segment until the attempt's own limit, or for ever.
std::atomic<long> gStallBytesPerSecond{1024};
std::atomic<long> gStallSeconds{60};

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// The first byte of a "Content-Range: bytes A-B/T" value; false when the value is not of that form.
bool ContentRangeFirst(const std::string& value, uint64_t& first)
{
    size_t pos = value.find_first_not_of(" \t");
    if (pos == std::string::npos || !StartsWithNoCase(value.substr(pos), "bytes"))
        return false;
    pos = value.find_first_not_of(" \t", pos + 5);
    if (pos == std::string::npos || value[pos] < '0' || value[pos] > '9')
        return false;
    uint64_t result = 0;
    while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9') {
        result = result * 10 + static_cast<uint64_t>(value[pos] - '0');
        if (result > (uint64_t(1) << 48))
            return false;
        ++pos;
    }
    if (pos >= value.size() || value[pos] != '-')
        return false;
    first = result;
    return true;
}

static_assert(kAttemptNoFailure == CURLE_OK);

} // namespace

// One attempt of a segment: its transfer handle and part file, and what the response announced. Lives on the
// worker's stack, so both are released whichever way the attempt ends.
class CSegmentAttempt {
public:
    explicit CSegmentAttempt(CDownloadFile& job) : job_(job) {}
    _tagAttemptEnd Run();

private:
    // Opens the part file for appending and answers its size, capped to the segment (a longer file is cut back
    // to it); -1 when it cannot be. Links are never followed: anything but a regular file at the part file's name
    // (a link planted between attempts, a FIFO) is removed and the segment starts again from nothing.
    int64_t PreparePartFile();
    void SetOptions(const char* range);
    // The response starts at the byte asked for and carries the file's bytes as they are (no content encoding
    // that was never asked for: decoded or not, its bytes are not the file's).
    bool ResponseAcceptable();
    // Whether the response carries a content encoding other than none ("identity").
    bool ResponseEncoded() const;
    // The seconds a 503 or 429 answer asked the client to wait (Retry-After, in seconds or as a date); 0 for
    // none.
    int64_t RetryAfter() const;

    // libcurl's write, header and transfer-progress callbacks (CURLOPT_WRITEFUNCTION, CURLOPT_HEADERFUNCTION,
    // CURLOPT_XFERINFOFUNCTION); `self` is the attempt. They run on the segment's worker thread.
    static size_t OnBodyBytes(char* data, size_t size, size_t count, void* self);
    static size_t OnHeaderLine(char* data, size_t size, size_t count, void* self);
    static int OnTransferProgress(void* self, curl_off_t expected, curl_off_t got, curl_off_t, curl_off_t);
    CURL* Handle() const { return static_cast<CURL*>(transfer_.Get()); }

    CDownloadFile& job_;
    CPooledTransfer transfer_;  // from the run's pool, with the connections earlier requests left open
    CPlatformFile part_;
    uint64_t requestFirst_ = 0;
    std::string contentRange_;
    std::string contentEncoding_;
    bool responseChecked_ = false;
    bool responseAccepted_ = false;
    bool writeFailed_ = false;
};

// The segment's limits live here, beside the attempts that apply them.
void CDownloadFile::SetAttemptTimeLimit(long seconds) { gAttemptTimeLimit = seconds > 0 ? seconds : 180; }

void CDownloadFile::SetStallLimit(long bytesPerSecond, long seconds)
{
    gStallBytesPerSecond = bytesPerSecond > 0 ? bytesPerSecond : 1024;
    gStallSeconds = seconds > 0 ? seconds : 60;
}

_tagAttemptEnd RunSegmentAttempt(CDownloadFile& job)
{
    CSegmentAttempt attempt(job);
    return attempt.Run();
}

int64_t CSegmentAttempt::PreparePartFile()
{
    E_OPEN_FAULT opened = part_.OpenForAppending(job_.partPath);
    if (opened == OPEN_NOT_REGULAR && RemoveFile(job_.partPath))
        opened = part_.OpenForAppending(job_.partPath);
    if (opened != OPEN_OK) {
        job_.lastWriteError = part_.ErrorNumber();
        return -1;
    }
    int64_t inFile = part_.Size();
    // More than the segment would spill into the next one at the merge: keep only the segment's bytes.
    if (inFile > job_.segmentLength) {
        if (!part_.Truncate(job_.segmentLength))
            return -1;
        inFile = job_.segmentLength;
    }
    return inFile;
}

_tagAttemptEnd CSegmentAttempt::Run()
{
    std::shared_ptr<CConnectionPool> connections = job_.connections.lock();
    transfer_ = (connections ? connections : std::make_shared<CConnectionPool>())->Take();
    if (!transfer_)
        return {false, CURLE_FAILED_INIT};
    if (job_.stalePart && !job_.ClearStalePart())
        return {false, CURLE_WRITE_ERROR};
    int64_t inFile = PreparePartFile();
    if (inFile < 0)
        return {false, CURLE_WRITE_ERROR};
    job_.alreadyInFile = static_cast<uint32_t>(inFile);
    if (job_.remoteSize == 0) {
        int64_t modified = -1;
        job_.remoteSize = ManifestSize(GetRemoteFileInfo(job_.address, &modified, connections.get()));
        if (modified >= 0 && job_.onRemoteTime)
            job_.onRemoteTime(FileNameFromUrl(job_.address), modified);
    }
    job_.speed = 0.0;
    job_.received = job_.alreadyInFile;
    if (job_.alreadyInFile == job_.segmentLength)
        return {true, CURLE_OK};
    if (job_.remoteSize == 0)
        return {false, CURLE_FAILED_INIT};

    const uint64_t segmentFirst = static_cast<uint64_t>(job_.segmentUnit) * job_.segmentIndex;
    requestFirst_ = segmentFirst + job_.alreadyInFile;
    char range[64];
    std::snprintf(range, sizeof range, "%" PRIu64 "-%" PRIu64, requestFirst_, segmentFirst + job_.segmentLength - 1);
    SetOptions(range);
    CURLcode code = static_cast<CURLcode>(ApplyTransferSecurity(Handle()));
    if (code == CURLE_OK)
        code = curl_easy_perform(Handle());

    // The segment is done when its part file holds exactly its bytes, whatever the transfer said.
    int64_t held = std::max<int64_t>(part_.Size(), 0);
    if (!part_.Close() && !writeFailed_) {
        writeFailed_ = true;
        job_.lastWriteError = part_.ErrorNumber();
    }
    job_.received = static_cast<uint32_t>(std::min<int64_t>(held, job_.segmentLength));
    if (!writeFailed_ && held == job_.segmentLength)
        return {true, CURLE_OK};
    if (writeFailed_)
        return {false, CURLE_WRITE_ERROR};
    if (responseChecked_ && !responseAccepted_)
        return {false, ResponseEncoded() ? CURLE_BAD_CONTENT_ENCODING : CURLE_RANGE_ERROR};
    if (code != CURLE_OK)
        return {false, code, RetryAfter()};
    // A clean end that stored nothing would otherwise be retried for ever; one that stored something resumes.
    return {false, held > inFile ? CURLE_OK : CURLE_PARTIAL_FILE};
}

void CSegmentAttempt::SetOptions(const char* range)
{
    CURL* handle = Handle();
    curl_easy_setopt(handle, CURLOPT_URL, job_.address.c_str());
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, gAttemptTimeLimit.load());
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, gStallBytesPerSecond.load());
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, gStallSeconds.load());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, 5L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_RANGE, range);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kDownloaderUserAgent);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CSegmentAttempt::OnBodyBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CSegmentAttempt::OnHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CSegmentAttempt::OnTransferProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // No receive buffer beyond libcurl's own: every read over TLS hands over one record (16 KiB at most), so
    // a larger buffer only holds memory and makes no block larger.
    // An error status must not land in the part file as if it were the file's bytes.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
}

int64_t CSegmentAttempt::RetryAfter() const
{
    long status = 0;
    curl_easy_getinfo(Handle(), CURLINFO_RESPONSE_CODE, &status);
    curl_off_t seconds = 0;
    if (status != 503 && status != 429)
        return 0;
    if (curl_easy_getinfo(Handle(), CURLINFO_RETRY_AFTER, &seconds) != CURLE_OK)
        return 0;
    return std::max<int64_t>(seconds, 0);
}

bool CSegmentAttempt::ResponseEncoded() const
{
    size_t first = contentEncoding_.find_first_not_of(" \t\r\n");
    size_t last = contentEncoding_.find_last_not_of(" \t\r\n");
    std::string encoding = first == std::string::npos ? std::string() : contentEncoding_.substr(first, last - first + 1);
    return !encoding.empty() && strcasecmp(encoding.c_str(), "identity") != 0;
}

bool CSegmentAttempt::ResponseAcceptable()
{
    if (ResponseEncoded())
        return false;
    long status = 0;
    curl_easy_getinfo(Handle(), CURLINFO_RESPONSE_CODE, &status);
    if (status == 200)
        return requestFirst_ == 0;
    uint64_t start = 0;
    return status == 206 && ContentRangeFirst(contentRange_, start) && start == requestFirst_;
}

size_t CSegmentAttempt::OnHeaderLine(char* data, size_t size, size_t count, void* self)
{
    auto* attempt = static_cast<CSegmentAttempt*>(self);
    std::string line(data, size * count);
    // Each response of a redirect chain starts afresh.
    if (StartsWithNoCase(line, "HTTP/")) {
        attempt->contentRange_.clear();
        attempt->contentEncoding_.clear();
    } else if (StartsWithNoCase(line, "Content-Range:")) {
        attempt->contentRange_ = line.substr(14);
    } else if (StartsWithNoCase(line, "Content-Encoding:")) {
        attempt->contentEncoding_ = line.substr(17);
    }
    return size * count;
}

size_t CSegmentAttempt::OnBodyBytes(char* data, size_t size, size_t count, void* self)
{
    auto* attempt = static_cast<CSegmentAttempt*>(self);
    CDownloadFile& job = attempt->job_;
    if (!attempt->responseChecked_) {
        attempt->responseChecked_ = true;
        attempt->responseAccepted_ = attempt->ResponseAcceptable();
    }
    uint32_t have = job.received;
    if (!attempt->responseAccepted_ || job.stopFlag || have >= job.segmentLength)
        return 0;
    size_t wanted = std::min<size_t>(size * count, job.segmentLength - have);
    size_t written = attempt->part_.WriteSome(data, wanted);
    job.received = have + static_cast<uint32_t>(written);
    if (written < wanted) {
        // Out of space or another write error: the attempt fails rather than count bytes that never landed.
        attempt->writeFailed_ = true;
        job.lastWriteError = attempt->part_.ErrorNumber();
        return 0;
    }
    job.failures = 0;
    // A block that fills the segment exactly lets the response end as the server meant it, so its connection
    // stays open for the next request; bytes beyond the segment end the transfer here.
    return written == size * count ? written : 0;
}

int CSegmentAttempt::OnTransferProgress(void* self, curl_off_t expected, curl_off_t got, curl_off_t, curl_off_t)
{
    auto* attempt = static_cast<CSegmentAttempt*>(self);
    CDownloadFile& job = attempt->job_;
    // Stop() need not wait for the attempt's time limit: the transfer ends at the next tick.
    if (job.stopFlag)
        return 1;
    if (got <= 0)
        return 0;
    curl_off_t bytesPerSecond = 0;
    curl_easy_getinfo(attempt->Handle(), CURLINFO_SPEED_DOWNLOAD_T, &bytesPerSecond);
    job.speed = static_cast<double>(bytesPerSecond);
    if (job.onProgress) {
        double total = job.remoteSize.load();
        _tagDownloadInfo info;
        info.url = job.address;
        info.percent = total > 0 ? static_cast<double>(static_cast<int64_t>(
                                       (total - static_cast<double>(expected - got)) * 100.0 / total))
                                 : 0.0;
        info.segmentIndex = job.segmentIndex;
        info.kind = INFO_KIND_DOWNLOAD;
        job.onProgress(info);
    }
    return 0;
}
