#include "platform/CrashDump.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kAltStackSize = 64 * 1024;
constexpr unsigned long kMaxDumpPath = 4096;

std::atomic<CrashDumpPathProvider> g_provider{nullptr};
std::atomic<long> g_dumpingThread{0};

// Gives the calling thread an alternate signal stack, so a fault caused by overflowing its stack can still be
// handled. A guard page below catches an overflow of the alternate stack itself.
void EnsureAltStack()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = std::max(kAltStackSize, static_cast<size_t>(SIGSTKSZ));
    size = (size + page - 1) / page * page;
    void* memory = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
        return;
    mprotect(memory, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) != 0)
        munmap(memory, size + page);
}

void ResetToDefault(int signal)
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// With the default action back, a fault raised by an instruction happens again when the handler returns; a
// signal that was sent (kill, raise, abort) is sent again and arrives once the handler has returned.
void Redeliver(int signal, const siginfo_t* info, long thread)
{
    ResetToDefault(signal);
    if (!info || info->si_code <= 0 || signal == SIGABRT) {
        if (syscall(SYS_tgkill, getpid(), thread, signal) != 0)
            _exit(128 + signal);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    long self = syscall(SYS_gettid);
    long expected = 0;
    if (!g_dumpingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) { // faulted again while writing: give up on the dump
            Redeliver(signal, info, self);
            return;
        }
        // Another thread is writing the dump and ends the process when it is done.
        for (;;)
            pause();
    }
    char path[kMaxDumpPath];
    CrashDumpPathProvider provider = g_provider.load();
    if (provider && provider(path, sizeof path))
        WriteCoreFile(path, signal, info, context);
    Redeliver(signal, info, self);
}

} // namespace

void InstallCrashHandler(CrashDumpPathProvider provider)
{
    g_provider.store(provider);
    EnsureAltStack();
    struct sigaction action{};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // A second fault inside the handler then ends the process at once instead of recursing.
    for (int signal : kFatalSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
}
