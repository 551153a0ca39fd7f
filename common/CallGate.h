#pragma once
// A gate for calls that other threads make into an object that may go away before they stop coming (signal
// slots, callbacks handed to workers). Calls pass while it is open, several at a time; Close() turns every
// later call away at once and waits for the calls inside to return. Hold it in a shared_ptr that every
// callback captures, so the gate outlives the object it guards.
#include <condition_variable>
#include <mutex>
#include <utility>

class CCallGate {
public:
    // Runs `call` on the calling thread and answers true while the gate is open; false, without running it,
    // once the gate is closed. Thread-safe; a call may pass the gate again. `call` must not close this gate.
    template <typename F>
    bool Pass(F&& call)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (closed_)
                return false;
            ++inside_;
        }
        struct CLeave {
            CCallGate& gate;
            ~CLeave() { gate.Leave(); }
        } leave{*this};
        std::forward<F>(call)();
        return true;
    }
    // Closes the gate for good, then waits until every call inside has returned. Thread-safe; must not be
    // called from inside a call.
    void Close()
    {
        std::unique_lock<std::mutex> lock(lock_);
        closed_ = true;
        left_.wait(lock, [this] { return inside_ == 0; });
    }

private:
    void Leave()
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (--inside_ == 0)
            left_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable left_;
    int inside_ = 0;
    bool closed_ = false;
};
