// Installs the crash handler with a dump folder given on the command line, then crashes the way the first
// argument asks. Usage: crash_dump_child segv|abort|fpe|overflow|thread|wait FOLDER
// "wait" prints "ready" once the handler is installed and waits for a signal from outside.
#include "platform/CrashDump.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

// Heap text the dump must hold; the tests print it through gdb (a global name, found from any frame).
char* g_heapMarker = nullptr;

namespace {

char g_dumpPath[4096];
// Deeper than any stack: the recursion ends by overflowing.
volatile int g_recursionLimit = 1 << 30;

bool DumpPath(char* buffer, unsigned long capacity)
{
    size_t length = std::strlen(g_dumpPath);
    if (length + 1 > capacity)
        return false;
    std::memcpy(buffer, g_dumpPath, length + 1);
    return true;
}

__attribute__((noinline)) void FaultingFunctionForDumpTest()
{
    volatile int stackMarker = 24301;
    volatile int* nowhere = nullptr;
    *nowhere = stackMarker;
}

__attribute__((noinline)) int DividingFunctionForDumpTest(int divisor)
{
    volatile int dividend = 7;
    return dividend / divisor;
}

__attribute__((noinline)) void WaitingFunctionForDumpTest()
{
    alarm(120); // ends the process (with SIGALRM) should the signal from outside not end it
    if (write(STDOUT_FILENO, "ready\n", 6) != 6)
        return;
    for (;;)
        pause();
}

__attribute__((noinline)) void AbortingFunctionForDumpTest()
{
    std::abort();
}

__attribute__((noinline)) int RecursingFunctionForDumpTest(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_recursionLimit)
        return frame[0];
    return RecursingFunctionForDumpTest(depth + 1) + frame[0];
}

__attribute__((noinline)) void* WorkerFaultForDumpTest(void*)
{
    FaultingFunctionForDumpTest();
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strlen(argv[2]) + 32 > sizeof g_dumpPath)
        return 2;
    // RLIMIT_CORE of 1: too small for a kernel core file, and the value a core_pattern pipe helper takes as
    // "do not dump", so the only dump is ours.
    rlimit core{1, 1};
    setrlimit(RLIMIT_CORE, &core);
    std::strcpy(g_dumpPath, argv[2]);
    std::strcat(g_dumpPath, "/Tollivax_dmp.dmp");
    g_heapMarker = static_cast<char*>(std::malloc(32));
    std::strcpy(g_heapMarker, "heap-marker-7f3a");
    // Memory marked as not to be dumped, holding a text that exists nowhere else in the process (upper-cased
    // here, so not even the literal matches it).
    void* hidden = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (hidden == MAP_FAILED || madvise(hidden, 4096, MADV_DONTDUMP) != 0)
        return 4;
    const char* secret = "dontdump-secret-5b1c";
    for (size_t i = 0; secret[i]; ++i)
        static_cast<char*>(hidden)[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(secret[i])));
    InstallCrashHandler(DumpPath);

    const char* mode = argv[1];
    if (std::strcmp(mode, "segv") == 0) {
        FaultingFunctionForDumpTest();
    } else if (std::strcmp(mode, "abort") == 0) {
        AbortingFunctionForDumpTest();
    } else if (std::strcmp(mode, "fpe") == 0) {
        volatile int zero = 0;
        return DividingFunctionForDumpTest(zero);
    } else if (std::strcmp(mode, "wait") == 0) {
        WaitingFunctionForDumpTest();
    } else if (std::strcmp(mode, "overflow") == 0) {
        // A small stack limit keeps the overflow quick and the dump small.
        rlimit stack{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_STACK, &stack);
        return RecursingFunctionForDumpTest(0);
    } else if (std::strcmp(mode, "thread") == 0) {
        pthread_t worker;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 256 * 1024);
        if (pthread_create(&worker, &attributes, WorkerFaultForDumpTest, nullptr) != 0)
            return 3;
        pthread_join(worker, nullptr);
    }
    return 0;
}
