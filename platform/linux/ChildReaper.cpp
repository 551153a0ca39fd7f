/*
 * Reaps children that their starter does not wait for, so that they do not linger as zombies.
 * ReapWhenEnded gives an id to one process-wide reaper, created on first use, whose own thread
 * polls the ids in hand with waitpid. The list and the stop flag are shared between threads under
 * one mutex.
 */
#include "platform/ChildReaper.h"

#include "common/JoiningThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/wait.h>
#include <vector>

namespace {

// How often the children in hand are looked at; an ended child waits at most this long as a zombie.
constexpr std::chrono::milliseconds kReapInterval(200);

class CChildReaper {
public:
    CChildReaper() : thread_([this] { Loop(); }) {}
    ~CChildReaper()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.Join();
    }

    void Adopt(int pid)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            children_.push_back(pid);
        }
        wake_.notify_all();
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> lock(lock_);
        while (!stopping_) {
            // waitpid gives 0 while the child runs, which keeps the id. An error other than EINTR
            // (such as ECHILD, not our child) drops it too, since asking again would not help.
            std::erase_if(children_, [](int pid) {
                int status = 0;
                pid_t r = waitpid(pid, &status, WNOHANG);
                return r == pid || (r < 0 && errno != EINTR);
            });
            if (children_.empty())
                wake_.wait(lock, [this] { return stopping_ || !children_.empty(); });
            else
                wake_.wait_for(lock, kReapInterval, [this] { return stopping_; });
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<int> children_;
    bool stopping_ = false;
    CJoiningThread thread_;  // last: it starts once the state above exists
};

} // namespace

void ReapWhenEnded(int pid)
{
    if (pid <= 0)
        return;
    static CChildReaper reaper;
    reaper.Adopt(pid);
}
