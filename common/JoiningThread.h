#pragma once
// A thread with exactly one owner, which joins it exactly once. The owner may start, replace and join it from
// several threads: a join that is under way makes every other join, start or replacement wait for it, and the
// destructor joins what is still running. Nothing is ever detached.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class CJoiningThread {
public:
    CJoiningThread() = default;
    // Starts `work` at once.
    explicit CJoiningThread(std::function<void()> work);
    // Joins the thread when one was started and not yet joined. Must not run on the owned thread itself.
    ~CJoiningThread();
    CJoiningThread(const CJoiningThread&) = delete;
    CJoiningThread& operator=(const CJoiningThread&) = delete;

    // Starts `work` on a new thread when this owner holds none (never started, or already joined); otherwise
    // leaves the thread it holds alone and answers false. Thread-safe.
    bool Start(std::function<void()> work);
    // Joins the thread it holds (waiting for its work to end), then starts `work`. Thread-safe; may block.
    void Restart(std::function<void()> work);
    // Waits for the work to end and joins the thread; does nothing when none is held. Thread-safe: concurrent
    // callers all return after the one join. Must not be called from the owned thread, whose work must not
    // call Start, Restart or Join of its own owner either.
    void Join();
    // True once the work has returned (or when nothing was started); the thread may still await its join.
    bool Finished() const { return finished_.load(); }

private:
    void Launch(std::function<void()> work);

    std::mutex lock_;  // held across a join, so that one join serves every caller
    std::thread thread_;
    std::atomic<bool> finished_{true};
};
