#pragma once
// Starting programs with an argument vector, never through a shell.
#include <string>
#include <vector>

struct _tagProcessStart {
    std::vector<std::string> argv;  // argv[0] is the program path; UTF-8
    std::string workingFolder;      // empty: inherit the current one
    bool hidden = true;             // standard input and output to /dev/null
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
// Lets the owner execute the regular file at `path` (UTF-8; a symbolic link is refused), leaving its other mode
// bits alone. Downloaded files arrive without that bit; call this only on a file whose signature was checked.
// False, with `error` set to one line for people, when the file is no regular file or its mode cannot change.
bool MakeExecutableForOwner(const std::string& path, std::string& error);
