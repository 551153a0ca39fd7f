/*
 * Queued jobs are started oldest first by one dispatcher thread, as long as fewer than the limit
 * hold a place. Callers change the shared state under lock_ and signal wake_, on which Dispatch()
 * sleeps. A place is taken before the job starts and given back by Finished() or by a refused
 * start.
 */
#include "acquisition/TransferPool.h"

#include <algorithm>

CTransferPool::~CTransferPool() { Shutdown(); }

void CTransferPool::SetLimit(size_t limit)
{
    std::lock_guard<std::mutex> guard(lock_);
    limit_ = std::max<size_t>(limit, 1);
    wake_.notify_all();
}

size_t CTransferPool::GetLimit() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return limit_;
}

void CTransferPool::Enqueue(const std::shared_ptr<CDownloadFile>& job)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_ || !job || running_.count(job.get()))
            return;
        if (std::any_of(waiting_.begin(), waiting_.end(), [&](const auto& queued) { return queued == job; }))
            return;
        waiting_.push_back(job);
        wake_.notify_all();
    }
    dispatcher_.Start([this] { Dispatch(); });
}

void CTransferPool::Finished(const CDownloadFile* job)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (running_.erase(job))
        wake_.notify_all();
}

void CTransferPool::CancelWaiting()
{
    std::unique_lock<std::mutex> guard(lock_);
    waiting_.clear();
    // Clearing the queue misses a job already taken from it, whose Start() runs without the lock,
    // so that start is waited out here.
    settled_.wait(guard, [this] { return !starting_; });
}

void CTransferPool::Shutdown()
{
    {
        std::unique_lock<std::mutex> guard(lock_);
        closed_ = true;
        waiting_.clear();
        wake_.notify_all();
    }
    // Joined with lock_ released, because Dispatch() must retake it to see closed_ and return.
    dispatcher_.Join();
}

size_t CTransferPool::RunningCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return running_.size();
}

size_t CTransferPool::WaitingCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return waiting_.size();
}

void CTransferPool::Dispatch()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // With the limit lowered from 8 to 3 while 8 run, nothing starts until only 2 are left.
        wake_.wait(guard, [this] { return closed_ || (!waiting_.empty() && running_.size() < limit_); });
        if (closed_)
            return;
        std::shared_ptr<CDownloadFile> job = std::move(waiting_.front());
        waiting_.pop_front();
        // Inserted before Start(): a worker that ends early may call Finished() first, and a later
        // insert would then keep the place taken.
        running_.insert(job.get());
        starting_ = true;
        // Started without the lock: Start() may join the job's earlier worker, and workers report here.
        guard.unlock();
        bool started = job->Start();
        guard.lock();
        starting_ = false;
        if (!started)
            running_.erase(job.get());
        settled_.notify_all();
    }
}
