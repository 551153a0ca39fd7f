#include "install_context/InstallPublic.h"
#include "app/ProcessShell.h"
#include "common/FileHelpers.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <fcntl.h>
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
enum { kSetup = 1, kDownload = 2, kWorkers = 4, kContextGone = 8, kReturnedZero = 16, kShared = 32 };

int RunWithChoice(int choice)
{
    int seen = 0;
    _tagRunHooks hooks;
    hooks.runSetupWindow = [&](CSetupRun& run) {
        seen |= kSetup;
        // The process-wide accessors answer the run's own objects while it lasts.
        if (CInstallPublic::Instance() == &run.Context() && CMsgManager::Existing().get() == &run.Controller() &&
            CFStream::Existing().get() == &run.Merger() && CDownloadSettings::Instance() == &run.Settings() &&
            CLanguageTable::Instance() == &run.Languages() && OLInteractFactory::Instance() == &run.Drivers())
            seen |= kShared;
        CInstallPublic::Instance()->SetChoice(choice);
    };
    hooks.runDownloadWindow = [&](CSetupRun&) { seen |= kDownload; };
    if (RunSetupProgram(hooks) == 0)
        seen |= kReturnedZero;
    // The controller and the merger, whose threads would use the context, libcurl and COM, are gone.
    if (!CMsgManager::Existing() && !CFStream::Existing())
        seen |= kWorkers;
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
        {1, kSetup | kShared | kDownload | kWorkers | kContextGone | kReturnedZero},
        {0, kSetup | kShared | kWorkers | kContextGone | kReturnedZero},
        {2, kSetup | kShared | kWorkers | kContextGone | kReturnedZero},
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
    EXPECT_EQ(InChild([] { return RunWithChoice(0); }), kSetup | kShared | kWorkers | kContextGone | kReturnedZero);
}

TEST(ProcessShell, StartUpLoadsTheSettingsAndProgramFolder)
{
    rsxtest::CIsolatedUser user;
    EXPECT_EQ(InChild([] {
                  auto run = std::make_unique<CSetupRun>();
                  InitializeProcess(run->Context());
                  CInstallPublic* context = CInstallPublic::Instance();
                  std::wstring program;
                  GetProgramFolder(program);
                  bool ok = context->GetInstallDir() == program && context->GetProgramFilesDir() == program &&
                            context->GetConfigPath() == GetExecutableFolder() + L"skin_anima/Config.ini" &&
                            IsExistingFolder(GetDownloadsDir());
                  ShutdownProcess(std::move(run));
                  return ok && !CInstallPublic::Existing() ? 0 : 1;
              }),
              0);
}

// Start-up with a skin whose settings give no usable server host: one line on the error stream says why the
// built-in host stands in; a usable host says nothing.
TEST(ProcessShell, StartUpSaysWhyTheBuiltInServerHostStandsIn)
{
    rsxtest::CIsolatedUser user;
    struct {
        const char* what;
        std::string config;
        std::string said;  // after "restorix-setup: <skin>Config.ini"
    } cases[] = {
        {"usable host", "[Download]\r\nserver_host=[::1]:8443\r\n", ""},
        {"port out of range", "[Download]\r\nserver_host=127.0.0.1:70000\r\n",
         ": server_host \"127.0.0.1:70000\" cannot be used: the port 70000 is not from 1 to 65535; using "
         "download.brindlex.example instead\n"},
        {"settings too large to read", "[Download]\r\nserver_host=127.0.0.1:8443\r\n" + std::string(1 << 20, ';'),
         ": larger than 1048576 bytes; using download.brindlex.example instead\n"},
    };
    for (const auto& c : cases) {
        rsxtest::CTempFolder skin;
        rsxtest::WriteFile(skin.Folder() + "Config.ini", c.config);
        std::string errors = skin.Folder() + "errors";
        EXPECT_EQ(InChild([&] {
                      int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                      dup2(fd, 2);
                      SetSkinFolderOverride(skin.WFolder());
                      auto run = std::make_unique<CSetupRun>();
                      InitializeProcess(run->Context());
                      ShutdownProcess(std::move(run));
                      return 0;
                  }),
                  0);
        EXPECT_EQ(rsxtest::ReadFile(errors), c.said.empty() ? "" : "restorix-setup: " + skin.Folder() + "Config.ini" + c.said)
            << c.what;
    }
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
            hooks.runSetupWindow = [&](CSetupRun&) {
                CInstallPublic::Instance()->SetInstallDir(std::wstring(c.folder.begin(), c.folder.end()));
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
