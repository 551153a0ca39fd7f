#include "acquisition/DownloadFile.h"

#include "acquisition/Manifest.h"
#include "acquisition/TransferSecurity.h"
#include "common/FileHelpers.h"

#include <chrono>
#include <cinttypes>
#include <cstring>
#include <unistd.h>

namespace {

std::atomic<long> gAttemptTimeLimit{180};

void Pause50ms() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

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

} // namespace

void CDownloadFile::SetAttemptTimeLimit(long seconds) { gAttemptTimeLimit = seconds > 0 ? seconds : 180; }

CDownloadFile::CDownloadFile(const std::string& address, const std::wstring& targetPath)
    : targetPath(targetPath), address(address)
{
}

CDownloadFile::~CDownloadFile()
{
    std::lock_guard<std::mutex> guard(threadLock);
    if (worker.joinable()) {
        stopFlag = true;
        worker.join();
    }
    Release();
}

void CDownloadFile::Setup(uint32_t start, uint32_t length, uint32_t unit)
{
    segmentStart = start;
    segmentIndex = unit ? static_cast<int>(start / unit) : 0;
    segmentLength = length;
    segmentUnit = unit;
    partPath = targetPath + L"_" + std::to_wstring(segmentIndex);
    stalePart = !RemoveFile(partPath) || IsExistingFile(partPath) || IsExistingFolder(partPath);
}

bool CDownloadFile::Start()
{
    std::lock_guard<std::mutex> guard(threadLock);
    if (state == SegmentState::Done)
        return false;
    if (worker.joinable())
        worker.join();
    state = SegmentState::Running;
    stopFlag = false;
    failures = 0;
    workerAlive = true;
    worker = std::thread(&CDownloadFile::WorkerLoop, this);
    return true;
}

bool CDownloadFile::Stop()
{
    std::lock_guard<std::mutex> guard(threadLock);
    if (!worker.joinable())
        return false;
    state = SegmentState::Stopped;
    stopFlag = true;
    worker.join();
    Release();
    return true;
}

void CDownloadFile::Release()
{
    {
        std::lock_guard<std::mutex> guard(handleLock);
        if (transfer) {
            curl_easy_cleanup(transfer);
            transfer = nullptr;
        }
        stopFlag = true;
    }
    ClosePartFile();
}

void CDownloadFile::GetProgress(double& percent, double& speedOut, uint32_t& bytes)
{
    uint32_t size = remoteSize.load();
    if (state.load() == SegmentState::Done) {
        if (size != 0) {
            percent = static_cast<double>(segmentLength) / size * 100.0;
            lastPercent = percent;
        } else {
            percent = lastPercent.load();
        }
        speedOut = 0.0;
        bytes = segmentLength;
        return;
    }
    uint32_t have = received.load();
    if (have == 0 || segmentLength == 0 || size == 0) {
        percent = lastPercent.load();
        return;
    }
    percent = have * 100.0 / segmentLength * (static_cast<double>(segmentLength) / size);
    lastPercent = percent;
    speedOut = speed.load();
    bytes = have;
}

void CDownloadFile::WorkerLoop()
{
    while (!stopFlag) {
        while (failures < 3 && !stopFlag) {
            if (state == SegmentState::Running)
                RunAttempt();
            if (stopFlag)
                break;
            Pause50ms();
        }
        if (stopFlag)
            break;
        failures = 0;
        Pause50ms();
    }
    workerAlive = false;
}

bool CDownloadFile::ClearStalePart()
{
    if (RemoveFile(partPath) && !IsExistingFile(partPath) && !IsExistingFolder(partPath))
        stalePart = false;
    return !stalePart;
}

bool CDownloadFile::OpenPartFile()
{
    std::lock_guard<std::mutex> guard(fileLock);
    if (!partFile)
        partFile = std::fopen(NativePath(partPath).c_str(), "ab+");
    return partFile != nullptr;
}

void CDownloadFile::ClosePartFile()
{
    std::lock_guard<std::mutex> guard(fileLock);
    if (partFile) {
        std::fclose(partFile);
        partFile = nullptr;
    }
}

void CDownloadFile::FailAttempt(int code)
{
    // A transfer ended by Stop() is no failure of the server's.
    if (state == SegmentState::Stopped)
        return;
    if (++failures >= 3) {
        if (onError)
            onError(code);
        stopFlag = true;
    }
}

void CDownloadFile::RunAttempt()
{
    CURL* handle = curl_easy_init();
    {
        std::lock_guard<std::mutex> guard(handleLock);
        transfer = handle;
    }
    auto freeHandle = [this] {
        std::lock_guard<std::mutex> guard(handleLock);
        if (transfer) {
            curl_easy_cleanup(transfer);
            transfer = nullptr;
        }
    };
    if (!handle) {
        FailAttempt(CURLE_FAILED_INIT);
        return;
    }
    if (stalePart && !ClearStalePart()) {
        FailAttempt(CURLE_WRITE_ERROR);
        freeHandle();
        return;
    }

    int64_t inFile = GetFileSize(partPath);
    if (inFile > static_cast<int64_t>(segmentLength)) {
        // More than the segment would spill into the next one at the merge: keep only the segment's bytes.
        if (::truncate(NativePath(partPath).c_str(), segmentLength) == 0)
            inFile = segmentLength;
    }
    alreadyInFile = inFile > 0 ? static_cast<uint32_t>(inFile) : 0;
    if (remoteSize == 0)
        remoteSize = ManifestSize(GetRemoteFileInfo(address));
    bool fileOpen = OpenPartFile();
    speed = 0.0;
    received = std::min(alreadyInFile, segmentLength);
    if (alreadyInFile >= segmentLength) {
        received = segmentLength;
        stopFlag = true;
        state = SegmentState::Done;
        Release();
        if (onFinished)
            onFinished(targetPath);
        return;
    }
    if (remoteSize == 0) {
        FailAttempt(CURLE_FAILED_INIT);
        freeHandle();
        return;
    }
    if (!fileOpen) {
        FailAttempt(CURLE_WRITE_ERROR);
        freeHandle();
        return;
    }

    inFile = GetFileSize(partPath);
    alreadyInFile = inFile > 0 ? static_cast<uint32_t>(inFile) : 0;
    received = std::min(alreadyInFile, segmentLength);
    const uint32_t receivedBefore = received;
    requestFirst = static_cast<uint64_t>(segmentUnit) * segmentIndex + alreadyInFile;
    uint64_t last = static_cast<uint64_t>(segmentUnit) * segmentIndex + segmentLength - 1;
    char range[64];
    std::snprintf(range, sizeof range, "%" PRIu64 "-%" PRIu64, requestFirst, last);
    contentRange.clear();
    responseChecked = false;
    responseAccepted = false;

    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, gAttemptTimeLimit.load());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, 5L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_RANGE, range);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kDownloaderUserAgent);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CDownloadFile::WriteRule);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CDownloadFile::HeaderRule);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CDownloadFile::ProgressRule);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Larger blocks: fewer write calls and flushes per mebibyte; the bytes are the same.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 512L * 1024);
    // An error status must not land in the part file as if it were the file's bytes.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    CURLcode code = ApplyTransferSecurity(handle);
    if (code == CURLE_OK)
        code = curl_easy_perform(handle);

    if (code == CURLE_OK) {
        ClosePartFile();
        if (received >= segmentLength) {
            stopFlag = true;
            state = SegmentState::Done;
            freeHandle();
            if (onFinished)
                onFinished(targetPath);
            return;
        }
        // A clean end that stored nothing would otherwise be retried for ever.
        if (received == receivedBefore)
            FailAttempt(CURLE_PARTIAL_FILE);
    } else if (received >= segmentLength) {
        state = SegmentState::Done;
        stopFlag = true;
        ClosePartFile();
        freeHandle();
        if (onFinished)
            onFinished(targetPath);
        return;
    } else {
        FailAttempt(code);
    }
    freeHandle();
}

bool CDownloadFile::ResponseStartsAtRequest()
{
    long status = 0;
    curl_easy_getinfo(transfer, CURLINFO_RESPONSE_CODE, &status);
    if (status == 200)
        return requestFirst == 0;
    uint64_t first = 0;
    return status == 206 && ContentRangeFirst(contentRange, first) && first == requestFirst;
}

size_t CDownloadFile::HeaderRule(char* data, size_t size, size_t count, void* self)
{
    auto* job = static_cast<CDownloadFile*>(self);
    std::string line(data, size * count);
    if (StartsWithNoCase(line, "HTTP/"))
        job->contentRange.clear();
    else if (StartsWithNoCase(line, "Content-Range:"))
        job->contentRange = line.substr(14);
    return size * count;
}

size_t CDownloadFile::WriteRule(char* data, size_t size, size_t count, void* self)
{
    auto* job = static_cast<CDownloadFile*>(self);
    std::lock_guard<std::mutex> guard(job->fileLock);
    if (!job->responseChecked) {
        job->responseChecked = true;
        job->responseAccepted = job->ResponseStartsAtRequest();
    }
    auto closeFile = [job] {
        if (job->partFile) {
            std::fclose(job->partFile);
            job->partFile = nullptr;
        }
    };
    uint32_t have = job->received;
    if (!job->responseAccepted || job->stopFlag || have >= job->segmentLength || !job->partFile) {
        closeFile();
        return 0;
    }
    size_t n = std::min<size_t>(size * count, job->segmentLength - have);
    size_t written = std::fwrite(data, 1, n, job->partFile);
    std::fflush(job->partFile);
    job->received = have + static_cast<uint32_t>(written);
    if (written == 0)
        return CURL_WRITEFUNC_PAUSE;
    job->failures = 0;
    if (job->received == job->segmentLength)
        return 0;
    return written;
}

int CDownloadFile::ProgressRule(void* self, curl_off_t expected, curl_off_t got, curl_off_t, curl_off_t)
{
    auto* job = static_cast<CDownloadFile*>(self);
    // Stop() need not wait for the attempt's time limit: the transfer ends at the next tick.
    if (job->stopFlag)
        return 1;
    if (got <= 0)
        return 0;
    curl_off_t bytesPerSecond = 0;
    curl_easy_getinfo(job->transfer, CURLINFO_SPEED_DOWNLOAD_T, &bytesPerSecond);
    job->speed = static_cast<double>(bytesPerSecond);
    if (job->onProgress) {
        double total = job->remoteSize.load();
        _tagDownloadInfo info;
        info.url = job->address;
        info.percent = total > 0 ? static_cast<double>(static_cast<int64_t>(
                                       (total - static_cast<double>(expected - got)) * 100.0 / total))
                                 : 0.0;
        info.segmentIndex = job->segmentIndex;
        info.kind = INFO_KIND_DOWNLOAD;
        job->onProgress(info);
    }
    return 0;
}
