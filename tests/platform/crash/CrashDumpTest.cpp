// The crash handler end to end: a child program faults with the handler installed, and gdb must open the dump
// it leaves and show where it faulted.
#include "platform/CrashDump.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct _tagRunResult {
    // A raw wait status, to be read with the W... macros and not as an exit code. It stays -1 when
    // the pipe or the spawn failed; glibc's WIFSIGNALED is false for that value, so the callers'
    // assertions fail instead of taking it for a crash.
    int status = -1;
    std::string output;
};

// Runs a program with standard output and error captured.
_tagRunResult RunCapture(const std::vector<std::string>& args)
{
    _tagRunResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Both streams share one pipe, so a single read loop drains them and neither can fill up
    // unread while the other is being read.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading: as long as it is open, read()
    // waits for more and never reports the end of the output.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // The output is drained before the wait. A child that filled the pipe while the parent sat in
    // waitpid would block in write, and neither would go on.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    // After a failed spawn there is no child to wait for; the loop above then ended at once
    // because no writer was left.
    if (rc == 0)
        waitpid(pid, &result.status, 0);
    return result;
}

// Starts the child in "wait" mode and, once its handler is installed, sends it `signal` from outside.
int RunAndSignal(const std::string& folder, int signal)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Copies in std::string because argv wants writable char pointers; they have to live until
    // posix_spawn returns.
    std::string exe = RSX_CRASH_CHILD, mode = "wait";
    char* argv[] = {exe.data(), mode.data(), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char ready[6] = {};
    // Blocks until the child writes its six bytes "ready\n", which it does only after installing
    // the handler; a signal sent earlier would meet the default action and leave no dump. A child
    // that exits first closes the pipe, the read returns 0 and `started` is false.
    bool started = rc == 0 && read(pipeFds[0], ready, sizeof ready) == sizeof ready;
    close(pipeFds[0]);
    if (rc != 0)
        return -1;
    // A child that never reported is killed outright, so that the waitpid below cannot hang. The
    // status then names SIGKILL and fails the caller's check for its own signal. Even if the child
    // has already ended, its pid stays reserved until that waitpid.
    kill(pid, started ? signal : SIGKILL);
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

// Opens the dump in gdb without user settings (-nx) and returns everything it prints. The
// debuginfod switch is given with -iex because it must act before the program and the dump are
// loaded. "bt full 12" shows the innermost frames with their locals, "bt -4" the four outermost,
// so main is found even under the thousands of frames of the overflow case.
std::string DumpBacktrace(const std::string& dump)
{
    return RunCapture({"/usr/bin/gdb", "-batch", "-nx", "-iex", "set debuginfod enabled off", "-ex", "bt full 12", "-ex",
                "bt -4", "-ex", "print g_heapMarker", RSX_CRASH_CHILD, dump})
        .output;
}

// One way to crash: `mode` is both the child's first argument and the test's name, so it must be
// unique and hold only characters that a gtest name allows.
struct _tagCrashCase {
    const char* mode;
    int signal;
    std::vector<std::string> shown; // texts gdb must print for the dump
};

// Found by gtest through the argument's type; without it a failing case would be shown as raw
// bytes.
void PrintTo(const _tagCrashCase& c, std::ostream* os)
{
    *os << c.mode;
}

class CrashDumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef RSX_CRASH_TEST_SANITIZED
        // GTEST_SKIP returns from SetUp, and gtest then leaves out the test body.
        GTEST_SKIP() << "sanitizers install their own fault handlers";
#endif
        // gdb inherits this process's environment through RunCapture and takes the servers it asks
        // for debug information from this variable.
        env_.Env().Set("DEBUGINFOD_URLS", std::nullopt);
    }
    rsxtest::CIsolatedUser env_;
    rsxtest::CTempFolder folder_{"rsx-crash"};
};

class CrashDumpFaultTest : public CrashDumpTest, public ::testing::WithParamInterface<_tagCrashCase> {};

TEST_P(CrashDumpFaultTest, DumpOpensInGdbAtTheFault)
{
    const _tagCrashCase& c = GetParam();
    _tagRunResult child = RunCapture({RSX_CRASH_CHILD, c.mode, folder_.Path()});
    // The child has to die of the signal itself, so that its parent still sees a crash. A normal
    // exit, such as its codes 2 to 4 for a bad argument or failed preparation, stops the test
    // here; WTERMSIG means something only after this check.
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << ": " << child.output;
    EXPECT_EQ(WTERMSIG(child.status), c.signal);

    std::string dump = folder_.Folder() + "Tollivax_dmp.dmp";
    struct stat info {};
    ASSERT_EQ(stat(dump.c_str(), &info), 0) << "no dump written";
    // The dump holds the process's memory, so only its owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::string gdb = DumpBacktrace(dump);
    for (const std::string& text : c.shown)
        EXPECT_NE(gdb.find(text), std::string::npos) << "gdb does not show \"" << text << "\":\n" << gdb;
    // gdb follows the pointer g_heapMarker into the heap, so the text appears only if both the
    // global and the heap page it points to were dumped.
    EXPECT_NE(gdb.find("heap-marker-7f3a"), std::string::npos) << "heap memory missing:\n" << gdb;

    std::ifstream in(dump, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(bytes.find("heap-marker-7f3a"), std::string::npos);
    // The raw bytes are searched with case respected: the child's lower-case literal may well be
    // in the dump, while the upper-case form is written only into the page excluded from it.
    EXPECT_EQ(bytes.find("DONTDUMP-SECRET-5B1C"), std::string::npos) << "memory marked MADV_DONTDUMP was dumped";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashDumpFaultTest,
    ::testing::Values(
        _tagCrashCase{"segv", SIGSEGV,
                      {"Program terminated with signal SIGSEGV", "FaultingFunctionForDumpTest", "stackMarker = 24301",
                       "in main"}},
        _tagCrashCase{"fpe", SIGFPE,
                      {"Program terminated with signal SIGFPE", "DividingFunctionForDumpTest", "in main"}},
        _tagCrashCase{"abort", SIGABRT,
                      {"Program terminated with signal SIGABRT", "abort", "AbortingFunctionForDumpTest", "in main"}},
        // Overflowing the main thread's stack: the handler runs on the alternate stack.
        _tagCrashCase{"overflow", SIGSEGV, {"RecursingFunctionForDumpTest", "in main"}},
        // A fault on a worker thread is dumped with that thread's registers.
        _tagCrashCase{"thread", SIGSEGV, {"FaultingFunctionForDumpTest", "WorkerFaultForDumpTest"}}),
    [](const ::testing::TestParamInfo<_tagCrashCase>& info) { return std::string(info.param.mode); });

// A fatal signal sent by another process does not recur when the handler returns: the handler sends it again.
TEST_F(CrashDumpTest, SignalFromOutsideIsDumpedAndEndsTheProcess)
{
    // The child sits in pause() and has no fault of its own. Should the signal get lost, its alarm
    // ends it with SIGALRM, which the check of the terminating signal tells apart.
    int status = RunAndSignal(folder_.Path(), SIGBUS);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
    std::string gdb = DumpBacktrace(folder_.Folder() + "Tollivax_dmp.dmp");
    EXPECT_NE(gdb.find("Program terminated with signal SIGBUS"), std::string::npos) << gdb;
    EXPECT_NE(gdb.find("WaitingFunctionForDumpTest"), std::string::npos) << gdb;
}

TEST_F(CrashDumpTest, MissingFolderWritesNothingAndStillEndsTheProcess)
{
    // A path inside the temporary folder that is never created. The child still crashes with
    // SIGSEGV, and the folder above must stay empty, which also rules out a dump written one level
    // up.
    std::string missing = folder_.Folder() + "not-installed-yet";
    _tagRunResult child = RunCapture({RSX_CRASH_CHILD, "segv", missing});
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << ": " << child.output;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(CrashDumpTest, DumpDoesNotFollowAPlantedLink)
{
    std::string target = folder_.Folder() + "elsewhere";
    // The link stands where the dump would go and points to a file that does not exist. An open
    // that followed it and created the file would make `target` appear, which the last check looks
    // for.
    std::filesystem::create_symlink(target, folder_.Folder() + "Tollivax_dmp.dmp");
    _tagRunResult child = RunCapture({RSX_CRASH_CHILD, "segv", folder_.Path()});
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << ": " << child.output;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
