#pragma once
// Crash dumps: fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) are caught on an alternate stack and
// the handler writes an ELF core file of the process that `gdb EXE DUMP` opens, then lets the process die with
// the signal's default action.

// Fills `buffer` (capacity `capacity`) with the NUL-terminated dump path. Called inside the signal handler:
// it must be async-signal-safe (no allocation, no locks, no stdio). False when no dump is to be written.
using CrashDumpPathProvider = bool (*)(char* buffer, unsigned long capacity);

// Installs the handler for the fatal signals. Safe to call more than once; the last provider wins.
void InstallCrashHandler(CrashDumpPathProvider provider);
// Writes a core file of the current process to `path` from inside a signal handler (`ucontext` is the
// handler's third argument, `signal` the signal number). Async-signal-safe. False when the file cannot be
// created or written.
bool WriteCoreFile(const char* path, int signal, const void* siginfo, const void* ucontext);
