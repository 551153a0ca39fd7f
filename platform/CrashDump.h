#pragma once
// Crash dumps: fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) are caught on an alternate stack and
// the handler writes an ELF core file of the process that `gdb EXE DUMP` opens, then lets the process die with
// the signal's default action.
//
// The core holds the faulting thread's registers and signal, the auxiliary vector, the list of mapped files
// and the memory of the process (all anonymous and written memory, stacks of every thread included; of
// unmodified file mappings only their ELF header page, the rest comes from the files). Other threads keep
// running while the core is written and their registers are not in it.

// Fills `buffer` (capacity `capacity`) with the NUL-terminated dump path. Called inside the signal handler:
// it must be async-signal-safe (no allocation, no locks, no stdio). False when no dump is to be written.
using CrashDumpPathProvider = bool (*)(char* buffer, unsigned long capacity);

// Installs the handler for the fatal signals and gives the calling thread an alternate signal stack when it
// has none (allocated once per thread and kept for the life of the process). Safe to call more than once;
// the last provider wins. A thread that overflows its own stack is only caught when it has an alternate stack:
// the thread that installs the handler gets one, other threads get one by calling this too. Faults on threads
// without one are caught as long as their stack has room for the handler.
void InstallCrashHandler(CrashDumpPathProvider provider);
// Writes a core file of the current process to `path` from inside a signal handler (`ucontext` is the
// handler's third argument, `signal` the signal number, `siginfo` its second argument or null).
// Async-signal-safe; uses static working memory, so a second call while one runs returns false. The file is
// created (or replaced) readable by the owner only; a symbolic link at `path` is not followed. False when
// `ucontext` is null, the architecture is not supported (x86_64 and aarch64 are), or the file cannot be
// created or written (a partly written file is left in place).
bool WriteCoreFile(const char* path, int signal, const void* siginfo, const void* ucontext);
