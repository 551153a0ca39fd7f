/*
 * Downloads one segment on a worker thread that repeats attempts until the part file is whole,
 * three of them count as failed, or a stop is raised. Setup writes plain fields without a lock, so
 * it must come before Start, which launches WorkerLoop; each RunAttempt then ends in FinishDone,
 * in FailAttempt or uncounted. Both sides share the atomics, and stopFlag ends the loop as well as
 * a pause. threadLock guards starting and joining the thread, waitLock the pause.
 */
#include "acquisition/DownloadFile.h"

#include "acquisition/SegmentAttempt.h"
#include "common/FileHelpers.h"

#include <algorithm>
#include <chrono>

namespace {

void Pause50ms() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

} // namespace

CDownloadFile::CDownloadFile(const std::string& address, const std::wstring& targetPath)
    : targetPath(targetPath), address(address)
{
}

CDownloadFile::~CDownloadFile()
{
    std::lock_guard<std::mutex> guard(threadLock);
    // A worker that has ended stays joinable until joined, and destroying a joinable std::thread
    // ends the process.
    if (worker.joinable()) {
        RaiseStop();
        worker.join();
    }
    Release();
}

void CDownloadFile::Setup(uint32_t start, uint32_t length, uint32_t unit, bool resume)
{
    segmentStart = start;
    // With a unit of 1048576, a start of 2097152 gives index 2 and a part file ending in "_2"; a
    // unit of 0 gives index 0 instead of dividing by it.
    segmentIndex = unit ? static_cast<int>(start / unit) : 0;
    segmentLength = length;
    segmentUnit = unit;
    partPath = targetPath + L"_" + std::to_wstring(segmentIndex);
    stalePart = !resume && (!RemoveFile(partPath) || IsExistingFile(partPath) || IsExistingFolder(partPath));
}

bool CDownloadFile::Start()
{
    std::lock_guard<std::mutex> guard(threadLock);
    if (state == SegmentState::Done)
        return false;
    if (worker.joinable())
        worker.join();
    state = SegmentState::Running;
    // Cleared before the thread exists: a flag left over from the last run would end WorkerLoop at
    // its first check.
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
    // Set before the flag, so an attempt broken off by this stop finds Stopped in FailAttempt and
    // is not counted.
    state = SegmentState::Stopped;
    RaiseStop();
    worker.join();
    Release();
    return true;
}

void CDownloadFile::Release() { RaiseStop(); }

void CDownloadFile::RaiseStop()
{
    std::lock_guard<std::mutex> guard(waitLock);
    // Changed under waitLock: otherwise it could fall between the waiter's check and its sleep,
    // and the pause would run its full length.
    stopFlag = true;
    waitWake.notify_all();
}

bool CDownloadFile::WaitUnlessStopped(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(waitLock);
    return !waitWake.wait_for(lock, pause, [this] { return stopFlag.load(); });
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
    // With 50 of 100 bytes held and a file of 400, half of a quarter share gives 12.5.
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

void CDownloadFile::FailAttempt(int code)
{
    // A transfer ended by Stop() is no failure of the server's.
    if (state == SegmentState::Stopped)
        return;
    if (++failures >= 3) {
        if (onError)
            onError(code);
        // Ends the loop but leaves the state Running, so a later Start() can join this worker and
        // begin again with no failures.
        stopFlag = true;
    }
}

void CDownloadFile::FinishDone()
{
    received = segmentLength;
    stopFlag = true;
    state = SegmentState::Done;
    // Reports the target path, which the segments of one file share, not the part path.
    if (onFinished)
        onFinished(targetPath);
}

void CDownloadFile::RunAttempt()
{
    // The transfer is freed and the part file closed before anyone hears how the attempt ended.
    _tagAttemptEnd end = RunSegmentAttempt(*this);
    if (end.done) {
        FinishDone();
        return;
    }
    if (end.failure == kAttemptNoFailure)
        return;
    // A server that asked for a pause gets it before the answer counts as a failure; a stop ends the pause,
    // and then nothing is counted.
    if (end.retryAfter > 0) {
        // A Retry-After of 120 waits 30 seconds, one of 5 waits 5.
        int64_t seconds = std::min<int64_t>(end.retryAfter, kMaxRetryAfterSeconds);
        if (!WaitUnlessStopped(std::chrono::seconds(seconds)))
            return;
    }
    FailAttempt(end.failure);
}
