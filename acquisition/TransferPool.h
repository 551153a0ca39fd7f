#pragma once
// At most a fixed number of segment jobs transfer at once; the others wait in the order they were queued and
// start, one for each, as running ones end. A long manifest so holds a bounded number of worker threads,
// sockets and part files open instead of all of them at once.
#include "acquisition/DownloadFile.h"

#include "common/JoiningThread.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

class CTransferPool {
public:
    // Eight transfers keep a loopback or broadband link busy (the segments of one large file on a machine with up
    // to eight logical processors all run together), while a run holds about 30 descriptors and 8 worker
    // threads however many files the manifest lists.
    static constexpr size_t kDefaultLimit = 8;

    CTransferPool() = default;
    // Shutdown().
    ~CTransferPool();
    CTransferPool(const CTransferPool&) = delete;
    CTransferPool& operator=(const CTransferPool&) = delete;

    // Changes the bound (0 counts as 1); applies to the jobs started from now on, running ones are left alone.
    // Thread-safe.
    void SetLimit(size_t limit);
    size_t GetLimit() const;

    // Queues the job behind those already waiting, unless it waits or runs already; it starts (its Start()) on
    // the pool's own thread as soon as fewer than the bound run. A job that refuses to start (already done) takes
    // no place. Thread-safe; returns at once. Does nothing after Shutdown().
    void Enqueue(const std::shared_ptr<CDownloadFile>& job);
    // The job's transfer has ended for now (done, given up, or stopped): its place goes to the next waiting job.
    // Safe to call for a job that holds no place. Thread-safe, never blocks on a transfer; the jobs' worker
    // threads call it from their callbacks.
    void Finished(const CDownloadFile* job);
    // Drops every waiting job: none of them starts unless queued again. When it returns, no start is under way,
    // so every job the pool started has its worker running (or has ended). Running jobs are left alone.
    // Thread-safe; may wait for one job's Start(). Must not be called from a job's callback.
    void CancelWaiting();
    // CancelWaiting(), then ends and joins the pool's thread; later Enqueue() calls start nothing.
    void Shutdown();

    // Jobs holding a place, and jobs waiting for one.
    size_t RunningCount() const;
    size_t WaitingCount() const;

private:
    void Dispatch();

    mutable std::mutex lock_;
    std::condition_variable wake_;    // a place came free, a job was queued, or the pool shuts down
    std::condition_variable settled_; // a start under way has returned
    size_t limit_ = kDefaultLimit;
    std::deque<std::shared_ptr<CDownloadFile>> waiting_;
    std::set<const CDownloadFile*> running_;
    bool starting_ = false;  // the pool's thread is inside a job's Start()
    bool closed_ = false;
    // Declared last: it ends before the state it uses goes.
    CJoiningThread dispatcher_;
};
