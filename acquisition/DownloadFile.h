#pragma once
// One byte-range segment of one file: a worker thread downloads it into its own part file, resuming after
// errors from what the part file already holds.
#include "acquisition/DownloadTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

enum class SegmentState : int { Idle = 0, Running = 1, Done = 2, Stopped = 3 };

inline constexpr const char* kDownloaderUserAgent = "BRINDLEX-RSX8.8-DOWNLOADER";
// The longest pause a server's Retry-After gets before the next attempt.
inline constexpr int64_t kMaxRetryAfterSeconds = 30;

// One segment of one file (a byte range and its part file), not a whole file: a file cut into n segments has
// n of these, and the merger (CFStream) joins their part files.
class CConnectionPool;

class CDownloadFile {
public:
    // A segment of the file at `address` (UTF-8) that will form `targetPath`. Idle, nothing on disk yet.
    CDownloadFile(const std::string& address, const std::wstring& targetPath);
    // Stops and joins a worker that still runs.
    ~CDownloadFile();
    CDownloadFile(const CDownloadFile&) = delete;
    CDownloadFile& operator=(const CDownloadFile&) = delete;

    // Places the segment at [start, start + length) of a plan with `unit` bytes per segment. Unless `resume`
    // (an earlier run's part file that still belongs to this file and plan), deletes any part file of that
    // name; when it cannot be deleted, every attempt tries again and fails while it is still there, so the
    // segment never resumes from stale bytes. A resumed part file is taken as the attempts take their own.
    void Setup(uint32_t start, uint32_t length, uint32_t unit, bool resume = false);
    // True when Setup could not delete the part file and no attempt has deleted it since.
    bool HoldsStalePart() const { return stalePart.load(); }
    // The whole file's size as this run's manifest probe found it, so the attempts need not ask the server
    // again; 0 leaves it unknown and the first attempt probes. Call before Start().
    void SetRemoteSize(uint32_t fileSize) { remoteSize = fileSize; }
    // False when the segment is Done. Otherwise joins an earlier worker, sets Running and starts a new worker.
    bool Start();
    // False when there is no worker to join. Otherwise sets Stopped, makes the worker leave its transfer,
    // joins it and releases the transfer and the part file.
    bool Stop();
    // Sets the stop flag: the transfer in progress ends at its next block or progress tick (a pause for a
    // server's Retry-After at once), and the attempt frees its transfer and closes its part file itself.
    void Release();
    // Time limit of one attempt in seconds (180 unless changed; tests shorten it). Applies to later attempts.
    static void SetAttemptTimeLimit(long seconds);
    // An attempt whose transfer stays below `bytesPerSecond` for `seconds` fails (1 KiB/s for 60 s unless
    // changed; tests shorten it; 0 restores the default). Applies to later attempts.
    static void SetStallLimit(long bytesPerSecond, long seconds);
    // This segment's share of its file in percent (0..100 of the whole file), its speed in bytes per second
    // and the bytes it holds; outputs are left alone where there is nothing to report. Takes no lock.
    void GetProgress(double& percent, double& speed, uint32_t& bytes);

    // True while the worker thread runs (not merely while it waits to be joined).
    bool IsWorkerAlive() const { return workerAlive.load(); }
    SegmentState GetState() const { return state.load(); }
    bool IsDone() const { return state.load() == SegmentState::Done; }
    const std::wstring& GetTargetPath() const { return targetPath; }
    const std::wstring& GetPartPath() const { return partPath; }
    const std::string& GetAddress() const { return address; }
    int GetSegmentIndex() const { return segmentIndex; }
    uint32_t GetSegmentStart() const { return segmentStart; }
    uint32_t GetSegmentLength() const { return segmentLength; }
    // The system's error number of the last failed write to the part file (0 when none failed), e.g. ENOSPC.
    int GetLastWriteError() const { return lastWriteError.load(); }

    // Set by the controller before Start(); called on the worker thread.
    std::function<void(const _tagDownloadInfo&)> onProgress;
    std::function<void(const std::wstring&)> onFinished;
    std::function<void(const int&)> onError;
    // The server's modification time (file name, seconds since the epoch) learnt by the job's own size probe.
    std::function<void(const std::string&, int64_t)> onRemoteTime;
    // The run's connections, set by the controller before Start(): the job's transfers take their handles from
    // it while the controller holds it. Without one, each attempt opens connections of its own that close when
    // it ends.
    std::weak_ptr<CConnectionPool> connections;

private:
    // The attempt (SegmentAttempt.cpp) reads the segment's place and keeps its progress figures.
    friend class CSegmentAttempt;

    void WorkerLoop();
    // One attempt (RunSegmentAttempt): prepares the part file, transfers what it lacks and ends Done when the
    // part file holds exactly segmentLength bytes; any other end is a failed attempt (FailAttempt).
    void RunAttempt();
    // Tries once more to delete a part file that Setup could not delete; true when none is left.
    bool ClearStalePart();
    // Ends the segment Done and reports it; the one place that does.
    void FinishDone();
    // Ends the attempt: counts a failure unless the segment is being stopped, and gives up after three.
    void FailAttempt(int code);
    // Sets the stop flag and ends a pause under way (WaitUnlessStopped).
    void RaiseStop();
    // Pauses the worker for `pause`; false (at once) when the segment is stopped before or during the pause.
    bool WaitUnlessStopped(std::chrono::milliseconds pause);

    std::thread worker;
    std::atomic<bool> stopFlag{false};
    uint32_t alreadyInFile = 0;
    uint32_t segmentStart = 0;
    std::atomic<int> failures{0};
    std::atomic<SegmentState> state{SegmentState::Idle};
    std::atomic<uint32_t> remoteSize{0};
    std::wstring targetPath;
    std::wstring partPath;
    std::string address;
    int segmentIndex = 0;
    uint32_t segmentLength = 0;
    std::atomic<uint32_t> received{0};
    std::atomic<double> speed{0.0};
    uint32_t segmentUnit = 0;
    std::atomic<double> lastPercent{0.0};

    // The join guard between Start() and Stop() on different threads, the running mark and a part file Setup
    // could not delete. The transfer handle and the part file belong to the attempt (CSegmentAttempt).
    std::mutex threadLock;
    std::atomic<bool> workerAlive{false};
    std::atomic<bool> stalePart{false};
    std::atomic<int> lastWriteError{0};
    std::mutex waitLock;  // with waitWake: a stop ends the worker's pause for a server's Retry-After
    std::condition_variable waitWake;
};
