/*
 * Turns stop signals into calls of onStop on an ordinary thread. The handler only writes the
 * signal's number into a pipe, and the watcher thread reads it and makes the call, so onStop is
 * not bound by the limits of a signal handler. The write end is a global, so one object may live
 * at a time.
 */
#include "platform/StopSignals.h"

#include "common/JoiningThread.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The pipe's write end for the handler; -1 while no object lives.
std::atomic<int> g_writeEnd{-1};

// Async-signal-safe: one byte with the signal's number into the pipe.
void OnSignal(int sig)
{
    int saved = errno;
    int fd = g_writeEnd.load();
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(sig);
        ssize_t ignored = write(fd, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

} // namespace

struct CStopSignals::_tagState {
    int pipe[2] = {-1, -1};
    struct sigaction previous[3] {};
    CJoiningThread watcher;
};

CStopSignals::CStopSignals(std::function<void(int)> onStop) : state_(std::make_unique<_tagState>())
{
    if (pipe2(state_->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Set before the handlers are installed, so an early signal finds the pipe and waits there
    // until the watcher runs.
    g_writeEnd = state_->pipe[1];
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &state_->previous[i]);
    const int readEnd = state_->pipe[0];
    state_->watcher.Start([readEnd, onStop] {
        for (;;) {
            pollfd ready{readEnd, POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return;
            unsigned char byte = 0;
            ssize_t got;
            // The pipe does not block: once it is drained, read fails with EAGAIN and the loop
            // returns to poll. An interrupted poll takes the same way.
            while ((got = read(readEnd, &byte, 1)) == 1) {
                // A zero byte comes from the destructor: the watch is over.
                if (byte == 0)
                    return;
                if (onStop)
                    onStop(byte);
            }
            if (got == 0)
                return;
        }
    });
}

CStopSignals::~CStopSignals()
{
    if (state_->pipe[1] < 0)
        return;
    // The old handlers come back first, so no new signal enters the pipe. Bytes queued ahead of
    // the zero are still delivered, and the pipe is closed only after the join.
    for (size_t i = 0; i < 3; ++i)
        sigaction(kSignals[i], &state_->previous[i], nullptr);
    g_writeEnd = -1;
    unsigned char stop = 0;
    ssize_t ignored = write(state_->pipe[1], &stop, 1);
    (void)ignored;
    state_->watcher.Join();
    close(state_->pipe[0]);
    close(state_->pipe[1]);
}
