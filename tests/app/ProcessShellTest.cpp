#include "install_context/InstallPublic.h"
#include "app/ProcessShell.h"
#include "common/FileHelpers.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a child process and returns its exit status; the run sequence keeps process-wide state
// (a static single-instance owner, libcurl's globals), so each run gets a fresh process.
template <typename Body>
int InChild(Body body)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Bits the child reports through its exit code.
enum { kSetup = 1, kDownload = 2, kWorkers = 4, kContextGone = 8, kReturnedZero = 16 };

int RunWithChoice(int choice)
{
    int seen = 0;
    _tagRunHooks hooks;
    hooks.runSetupWindow = [&] {
        seen |= kSetup;
        CInstallPublic::Instance()->choice = choice;
    };
    hooks.runDownloadWindow = [&] { seen |= kDownload; };
    hooks.destroyWorkers = [&] { seen |= kWorkers; };
    if (RunSetupProgram(hooks) == 0)
        seen |= kReturnedZero;
    if (!CInstallPublic::Existing())
        seen |= kContextGone;
    return seen;
}

TEST(ProcessShell, DownloadWindowRunsOnlyAfterInstallNowCompleted)
{
    rsxtest::CIsolatedUser user;
    struct Case {
        int choice;
        int expected;
    } cases[] = {
        {1, kSetup | kDownload | kWorkers | kContextGone | kReturnedZero},
        {0, kSetup | kWorkers | kContextGone | kReturnedZero},
        {2, kSetup | kWorkers | kContextGone | kReturnedZero},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InChild([&] { return RunWithChoice(c.choice); }), c.expected) << "choice " << c.choice;
}

TEST(ProcessShell, SecondInstanceShowsNothingAndStillCleansUp)
{
    rsxtest::CIsolatedUser user;
    _tagNamedObject first;
    ASSERT_FALSE(OpenOrCreateNamedObject(kSingleInstanceName, 12, first));
    // The object is held by this process; the child inherits the descriptor, so close it there first, as a
    // separately started second instance would not have it.
    int fd = first.handle;
    EXPECT_EQ(InChild([&] {
                  close(fd);
                  return RunWithChoice(1);
              }),
              kWorkers | kContextGone | kReturnedZero);
    CloseNamedObject(first);
    EXPECT_EQ(InChild([] { return RunWithChoice(0); }), kSetup | kWorkers | kContextGone | kReturnedZero);
}

TEST(ProcessShell, StartUpLoadsTheSettingsAndProgramFolder)
{
    rsxtest::CIsolatedUser user;
    EXPECT_EQ(InChild([] {
                  InitializeProcess();
                  CInstallPublic* context = CInstallPublic::Instance();
                  std::wstring program;
                  GetProgramFolder(program);
                  bool ok = context->installDir == program && context->programFilesDir == program &&
                            context->configPath == GetExecutableFolder() + L"skin_anima/Config.ini" &&
                            IsExistingFolder(GetDownloadsDir());
                  ShutdownProcess({});
                  return ok && !CInstallPublic::Existing() ? 0 : 1;
              }),
              0);
}

TEST(ProcessShell, CompatibilityMarkOnlyInAnExistingKey)
{
    rsxtest::CIsolatedUser user;
    EXPECT_FALSE(SuppressCompatibilityAssistant());
    EXPECT_FALSE(CRegistry::KeyExists(HKEY_CURRENT_USER, kCompatibilityKey)) << "the key is never created";

    ASSERT_TRUE(CRegistry::CreateKey(HKEY_CURRENT_USER, kCompatibilityKey));
    EXPECT_TRUE(SuppressCompatibilityAssistant());
    EXPECT_EQ(CRegistry::QueryDword(HKEY_CURRENT_USER, kCompatibilityKey, GetExecutablePath()), 1u);
}

// A fault while a window runs leaves "Tollivax_dmp.dmp" in installDir, and the process still dies from it.
TEST(ProcessShell, FaultWritesTheDumpIntoTheInstallFolder)
{
#ifdef RSX_SANITIZED
    GTEST_SKIP() << "sanitizers install fault handlers of their own";
#endif
    rsxtest::CIsolatedUser user;
    rsxtest::CTempFolder install;
    struct Case {
        std::string folder;
        bool dumpExpected;
    } cases[] = {
        {install.Path(), true},
        {install.Folder(), true},  // a trailing "/" is not doubled
        {install.Folder() + "missing", false},
    };
    for (const auto& c : cases) {
        std::string dump = (c.folder.back() == '/' ? c.folder : c.folder + "/") + "Tollivax_dmp.dmp";
        int status = InChild([&] {
            _tagRunHooks hooks;
            hooks.runSetupWindow = [&] {
                CInstallPublic::Instance()->installDir = std::wstring(c.folder.begin(), c.folder.end());
                raise(SIGSEGV);
            };
            return RunSetupProgram(hooks);
        });
        EXPECT_EQ(status, 100 + SIGSEGV) << c.folder;
        EXPECT_EQ(access(dump.c_str(), F_OK) == 0, c.dumpExpected) << c.folder;
        unlink(dump.c_str());
    }
}

} // namespace
