#pragma once
// Requests to stop a program without windows (SIGTERM, SIGINT, SIGHUP), delivered to a callable on a thread
// of their own. (A window program gets the same requests as WM_ENDSESSION through its toolkit.)
#include <functional>
#include <memory>

class CStopSignals {
public:
    // From construction to destruction the three signals no longer end the process: each one that arrives calls
    // `onStop` with its number, on the watcher's thread, in arrival order. The handlers in force before come
    // back at destruction. One object at a time in a process; create and destroy it on one thread.
    explicit CStopSignals(std::function<void(int)> onStop);
    // Restores the previous handlers, then wakes the watcher and joins it (a call of `onStop` under way ends
    // first). Must not run inside `onStop`.
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

private:
    struct _tagState;
    std::unique_ptr<_tagState> state_;
};
