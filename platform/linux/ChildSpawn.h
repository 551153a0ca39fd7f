#pragma once
// Starting a child process in this backend: every program the platform layer starts goes through here, so that
// each one begins with the same clean state (see SpawnChild).
#include <string>
#include <sys/types.h>
#include <vector>

// How one of the child's standard descriptors (0, 1, 2) begins.
struct _tagChildStdio {
    enum E_KIND { INHERIT, DEV_NULL, FROM_FD };
    E_KIND kind = INHERIT;
    int fd = -1;  // FROM_FD: this process's descriptor that becomes the child's
};

struct _tagChildSpawn {
    std::vector<std::string> argv;  // argv[0] is the program's path (not searched for); UTF-8
    std::string workingFolder;      // empty: inherit the current one
    _tagChildStdio stdio[3];
    // The child also inherits this process's live named sections, events and mutexes (so a started chainee
    // can open them by name); otherwise it inherits no descriptor beyond the standard three's redirections.
    bool handNamedObjects = false;
    // The child leads a process group of its own (its id is the child's process id).
    bool ownProcessGroup = false;
    // Sent to the child when the thread that started it ends or this process dies (0: nothing is sent). A
    // child whose starter is already gone when it could arm this ends at once, before its program runs.
    int deathSignal = 0;
    // Descriptors of this process that the child inherits under the same numbers (a held lock's file).
    std::vector<int> inherit;
};

// Starts the program with this process's environment, default signal dispositions, an empty signal mask and
// the descriptor limit this process started with (RaiseDescriptorLimit() changes only this process's own).
// Returns the child's process id; the caller owns the child and must wait for it. -1 with errno set when the
// child could not be made or its program could not be started (a bad working folder, a redirection, the exec
// itself); such a child is already reaped. Thread-safe.
pid_t SpawnChild(const _tagChildSpawn& spawn);

// The soft and hard descriptor limits a started program gets; false when this process never raised its own.
bool DescriptorLimitForChildren(unsigned long long& soft, unsigned long long& hard);
