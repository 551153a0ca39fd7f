#pragma once
// Internal: the queue of posted messages shared by every window of the user-interface thread, and the
// windows' timers. It is the only state that threads other than the user-interface thread reach: one lock
// guards all of it. The window table (WindowTable.cpp) tells it which handles may receive messages. The
// toolkit's context (ToolkitContext.h) owns the queue.
#include "toolkit/UIDefs.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace DuiLib {

class CMessageQueue {
public:
    using Clock = std::chrono::steady_clock;

    CMessageQueue() = default;
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Lets the handle receive posted messages and timers (a window is born); any thread.
    void OpenWindow(HWND hWnd);
    // Refuses further posts to the handle and drops its timers (a window is destroyed). Messages already
    // queued for it stay and are dropped when dispatched. Any thread.
    void CloseWindow(HWND hWnd);

    // Queues a message for a window that is open; false, queuing nothing, for any other handle. Any thread.
    bool Post(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Queues WM_QUIT (no window) with the exit code. Any thread.
    void PostQuit(int exitCode);
    // Starts or restarts timer `id` of an open window (due first after `elapse` ms, then every `elapse` ms);
    // false for a handle that is not open. Any thread.
    bool SetTimer(HWND hWnd, UINT_PTR id, UINT elapse);
    // Stops the timer; false when there was none. Any thread.
    bool KillTimer(HWND hWnd, UINT_PTR id);

    // Takes the oldest posted message; false when none is waiting. User-interface thread.
    bool TakePosted(MSG* msg);
    // Takes the most overdue timer as WM_TIMER and schedules its next round; false when none is due.
    // User-interface thread.
    bool TakeDueTimer(MSG* msg);
    // True when a timer of the window is due before `deadline` (or is due already). Any thread.
    bool HasTimerDueBefore(HWND hWnd, Clock::time_point deadline);
    // Sleeps until a message is posted, the next timer is due or `maxWaitMs` have passed, whichever comes
    // first. User-interface thread.
    void WaitForWork(int maxWaitMs);

    // Milliseconds on the monotonic clock, the time stamp of queued messages.
    static DWORD TickCount();

private:
    struct _tagTimer {
        HWND hWnd;
        UINT_PTR id;
        UINT elapse;
        Clock::time_point due;
    };
    void PostLocked(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<MSG> posted_;
    std::unordered_set<HWND> open_;
    std::vector<_tagTimer> timers_;
};

// What only the user-interface thread's loops touch: the idle hook and the last WM_QUIT a test loop took.
struct _tagLoopState {
    std::function<void()> idleHook;
    bool inIdle = false;
    bool quitSeen = false;
    int quitCode = 0;
};

} // namespace DuiLib
