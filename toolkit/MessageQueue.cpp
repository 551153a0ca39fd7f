// The message queue with its timers, and the loops that take messages from it: posted messages first, then
// due timers, then paints, then input from the native windows. The loops and the posting services work on
// the current toolkit context's queue.
#include "toolkit/MessageQueue.h"

#include "toolkit/ToolkitContext.h"

#include "toolkit/WindowSystem.h"

#include <algorithm>
#include <functional>

namespace DuiLib {

// ---- CMessageQueue --------------------------------------------------------------------------------------

DWORD CMessageQueue::TickCount()
{
    // A 32-bit DWORD wraps after about 49.7 days, so compare stamps by unsigned subtraction. Timer
    // due times use Clock's own time points and do not wrap with it.
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

void CMessageQueue::OpenWindow(HWND hWnd)
{
    std::lock_guard<std::mutex> guard(lock_);
    open_.insert(hWnd);
}

// Both removals happen under one lock, so no other thread can set a timer for the handle between
// them.
void CMessageQueue::CloseWindow(HWND hWnd)
{
    std::lock_guard<std::mutex> guard(lock_);
    open_.erase(hWnd);
    std::erase_if(timers_, [&](const _tagTimer& t) { return t.hWnd == hWnd; });
}

// The caller must hold lock_, which is not recursive. The handle is not checked here, which lets
// PostQuit queue its message with a null window.
void CMessageQueue::PostLocked(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    MSG m;
    m.hwnd = hWnd;
    m.message = uMsg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = TickCount();
    posted_.push_back(m);
}

bool CMessageQueue::Post(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!open_.count(hWnd))
            return false;
        PostLocked(hWnd, uMsg, wParam, lParam);
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    wake_.notify_one();
    return true;
}

void CMessageQueue::PostQuit(int exitCode)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        PostLocked(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
    }
    wake_.notify_one();
}

bool CMessageQueue::SetTimer(HWND hWnd, UINT_PTR id, UINT elapse)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!open_.count(hWnd))
            return false;
        auto due = Clock::now() + std::chrono::milliseconds(elapse);
        // Window and id together identify a timer: setting it again replaces its interval and due
        // time instead of adding a second one.
        auto it = std::find_if(timers_.begin(), timers_.end(), [&](const _tagTimer& t) { return t.hWnd == hWnd && t.id == id; });
        if (it != timers_.end())
            *it = _tagTimer{hWnd, id, elapse, due};
        else
            timers_.push_back(_tagTimer{hWnd, id, elapse, due});
    }
    wake_.notify_one();
    return true;
}

bool CMessageQueue::KillTimer(HWND hWnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> guard(lock_);
    return std::erase_if(timers_, [&](const _tagTimer& t) { return t.hWnd == hWnd && t.id == id; }) != 0;
}

bool CMessageQueue::TakePosted(MSG* msg)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (posted_.empty())
        return false;
    *msg = posted_.front();
    posted_.pop_front();
    return true;
}

bool CMessageQueue::TakeDueTimer(MSG* msg)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto now = Clock::now();
    _tagTimer* next = nullptr;
    for (auto& t : timers_)
        if (t.due <= now && (!next || t.due < next->due))
            next = &t;
    if (!next)
        return false;
    // Counted from now, not from the missed due time, so late rounds collapse into one: a 100 ms
    // timer due at 1000 and taken at 1350 is next due at 1450.
    next->due = now + std::chrono::milliseconds(next->elapse);
    *msg = MSG{};
    msg->hwnd = next->hWnd;
    msg->message = WM_TIMER;
    msg->wParam = next->id;
    msg->time = TickCount();
    return true;
}

bool CMessageQueue::HasTimerDueBefore(HWND hWnd, Clock::time_point deadline)
{
    std::lock_guard<std::mutex> guard(lock_);
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const _tagTimer& t) { return t.hWnd == hWnd && t.due < deadline; });
}

void CMessageQueue::WaitForWork(int maxWaitMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    // Checked under the same lock that Post takes, so a message queued just before the wait is not
    // slept through.
    if (!posted_.empty())
        return;
    auto limit = Clock::now() + std::chrono::milliseconds(maxWaitMs);
    // The earliest timer shortens the sleep: with maxWaitMs 50 and a timer due in 20 ms, the limit
    // is 20 ms away; an overdue one ends the wait at once.
    for (auto& t : timers_)
        if (t.due < limit)
            limit = t.due;
    wake_.wait_until(guard, limit, [&] { return !posted_.empty(); });
}

// ---- Loops ----------------------------------------------------------------------------------------------

namespace {

CMessageQueue& Queue()
{
    return CToolkitContext::Current().Queue();
}

_tagLoopState& LoopState()
{
    return CToolkitContext::Current().Loop();
}

// Posted messages first, then what the window system delivered meanwhile (input, the end of the session), and
// only then due timers and paints. A timer whose handling outlasts its interval is due again every time the
// queue is asked; were it taken before the window system is heard, input and the end of the session would
// wait for ever.
bool TakeNext(MSG* msg)
{
    CMessageQueue& queue = Queue();
    if (queue.TakePosted(msg))
        return true;
    WindowSystem::PollNativeEvents();
    return queue.TakePosted(msg) || queue.TakeDueTimer(msg) || WindowSystem::TakePaint(msg);
}

// Returns true when the hook ran. inIdle stops a hook that runs a message loop of its own from
// being entered again, and the local copy keeps the function alive if the hook replaces itself
// through SetIdleHook.
bool RunIdleHook()
{
    _tagLoopState& s = LoopState();
    if (!s.idleHook || s.inIdle)
        return false;
    s.inIdle = true;
    auto hook = s.idleHook;
    hook();
    s.inIdle = false;
    return true;
}

} // namespace

bool PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return Queue().Post(hWnd, uMsg, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    Queue().PostQuit(exitCode);
}

// The unnamed last parameter is ignored: timers arrive only as WM_TIMER messages, not through a
// callback.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, void*)
{
    return Queue().SetTimer(hWnd, id, elapse) ? id : 0;
}

bool KillTimer(HWND hWnd, UINT_PTR id)
{
    return Queue().KillTimer(hWnd, id);
}

// Returns false for WM_QUIT, with the message filled in, so the exit code is in wParam.
bool GetMessage(MSG* msg)
{
    for (;;) {
        if (TakeNext(msg))
            return msg->message != WM_QUIT;
        // The hook runs only when nothing is waiting, and the queue is asked again before sleeping
        // because the hook may have created work.
        if (RunIdleHook() && TakeNext(msg))
            return msg->message != WM_QUIT;
        // Native events are collected by polling in TakeNext, so the sleep is capped at the poll
        // interval.
        Queue().WaitForWork(WindowSystem::NativePollIntervalMs());
    }
}

namespace WindowSystem {

// Unlike GetMessage it runs no idle hook, waits at most once and hands over WM_QUIT like any other
// message, returning true.
bool PeekMessageWait(MSG* msg, int waitMs)
{
    if (TakeNext(msg))
        return true;
    if (waitMs > 0)
        Queue().WaitForWork(waitMs);
    return TakeNext(msg);
}

bool PostInput(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return Queue().Post(hWnd, uMsg, wParam, lParam);
}

void SetIdleHook(std::function<void()> hook)
{
    LoopState().idleHook = std::move(hook);
}

void NoteQuit(int code)
{
    LoopState().quitSeen = true;
    LoopState().quitCode = code;
}

// Reading clears the flag, so one noted quit is reported once; without one, `code` is left
// untouched.
bool TakeQuit(int* code)
{
    _tagLoopState& s = LoopState();
    bool seen = s.quitSeen;
    if (seen && code)
        *code = s.quitCode;
    s.quitSeen = false;
    return seen;
}

} // namespace WindowSystem
} // namespace DuiLib
