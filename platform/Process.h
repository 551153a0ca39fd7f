#pragma once
// Starting programs with an argument vector, never through a shell.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

class CFolderLock;

struct _tagProcessStart {
    std::vector<std::string> argv;  // argv[0] is the program path; UTF-8
    std::string workingFolder;      // empty: inherit the current one
    bool hidden = true;             // standard input and output to /dev/null
    // An installer, which must never outlive this program unnoticed: all three standard streams go to
    // /dev/null; it leads a process group of its own (a terminal's Ctrl+C reaches this program only, and
    // WaitProcessUnless ends whatever the installer started along with it); it is killed (SIGKILL) when the
    // thread that started it ends or this process dies. Start it from a thread that waits for it.
    bool installer = false;
    // A lock the child holds too, through an inherited descriptor of the lock's file: the lock stays taken
    // while the child, or anything it started, still runs, even after this process has gone. Null: none.
    const CFolderLock* sharedLock = nullptr;
};

// Starts the program; returns its process id, or -1 when it could not be started (missing file,
// not executable, bad working folder). The caller owns the child and must wait for it.
int StartProcess(const _tagProcessStart& start);
// Waits without limit for the child to end; returns its exit code, 128 + signal number when it died from a
// signal, or -1 when `pid` is not a waitable child.
int WaitProcess(int pid);
// Non-blocking: true and the exit code in `exitCode` when the child has ended (it is then reaped).
bool TryWaitProcess(int pid, int& exitCode);
// Replaces this process with the program at argv[0] (UTF-8 path, run directly, never through a shell), giving it
// `argv` and this process's environment and standard streams; buffered standard output is written first. Other
// threads end with the process, so nothing they own is cleaned up. Returns only when the program cannot be
// started, with the system's reason as one line for people.
std::string ReplaceProcess(const std::vector<std::string>& argv);

// Ends a started child's process group in two steps: the first Advance() sends SIGTERM to the group, an
// Advance() `grace` or more after that sends SIGKILL to the group (once). Call it only while the child has not
// been reaped: until then no other group can take its id. Not thread-safe; one owner drives it.
class CProcessGroupStop {
public:
    CProcessGroupStop(int pid, std::chrono::milliseconds grace) : pid_(pid), grace_(grace) {}
    void Advance();
    bool Requested() const { return termSent_; }

private:
    int pid_;
    std::chrono::milliseconds grace_;
    bool termSent_ = false;
    bool killSent_ = false;
    std::chrono::steady_clock::time_point termAt_{};
};

// Waits for the child `pid` (started as an installer) to end, as WaitProcess does. Once `stop` is true, the
// child's process group is ended through a CProcessGroupStop with `grace`, and the wait goes on until the
// child has ended; so it returns at most about `grace` after `stop` was set. `stop` is looked at every 50 ms.
// Returns the exit code as WaitProcess does.
int WaitProcessUnless(int pid, const std::atomic<bool>& stop, std::chrono::milliseconds grace);

// Lets the owner execute the regular file at `path` (UTF-8; a symbolic link is refused), leaving its other mode
// bits alone. Downloaded files arrive without that bit; call this only on a file whose signature was checked.
// False, with `error` set to one line for people, when the file is no regular file or its mode cannot change.
bool MakeExecutableForOwner(const std::string& path, std::string& error);
