// Before the product installer starts, the product driver ends the running copies of the product: only this
// user's processes that run the program file in the chosen installation folder, SIGTERM first, then SIGKILL.
#include "install_context/InstallPublic.h"
#include "installation/ConfigOLInteract.h"
#include "platform/KillProcess.h"
#include "tests/installation/InstallerFixtures.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using rsxtest::W;

constexpr uid_t kNobody = 65534;

// A copy of sleep at `path`, executable by everybody.
void PlaceSleeper(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Starts `program` for a long sleep, as user `uid` when it is not ours, ignoring SIGTERM when asked (an
// ignored signal stays ignored across exec). Waits until the child runs the program.
pid_t StartSleeper(const std::string& program, uid_t uid, bool ignoreTerm)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (uid != getuid()) {
            if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
                _exit(126);
        }
        if (ignoreTerm)
            signal(SIGTERM, SIG_IGN);
        execl(program.c_str(), program.c_str(), "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; pid > 0 && i < 2000; ++i) {
        std::error_code ec;
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::path(program))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pid;
}

// How the child ended, as 128 + signal; 0 while it still runs.
int EndedWith(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return 0;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

class ProductDriverEndsTheProduct : public rsxtest::CInstallerTestBase {};

TEST_F(ProductDriverEndsTheProduct, OnlyThisUsersProgramInTheInstallationFolder)
{
    struct _tagCase {
        const char* what;
        bool inInstallFolder;  // else a program of the same name in another folder
        bool otherUser;        // started as user nobody
        bool ignoresTerm;
        int endedWith;         // 0: left running
    };
    const _tagCase cases[] = {
        {"same name in another folder", false, false, false, 0},
        {"another user's copy in the installation folder", true, true, false, 0},
        {"this user's copy in the installation folder", true, false, false, 128 + SIGTERM},
        {"this user's copy that ignores SIGTERM", true, false, true, 128 + SIGKILL},
    };
    const std::string installDir = folder.Folder() + "programs/Brindlex Restorix";
    CInstallPublic::Instance()->SetInstallDir(W(installDir));
    // User nobody must reach the installation folder to run a copy there.
    for (fs::path p = installDir; p.string().rfind(user.Root(), 0) == 0; p = p.parent_path()) {
        fs::create_directories(p);
        fs::permissions(p, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    }
    for (const _tagCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && getuid() != 0) {
            std::printf("skipped \"%s\": only root can start a process of another user\n", c.what);
            continue;
        }
        std::string program = c.inInstallFolder ? installDir + "/Brindlex Restorix"
                                                : folder.Folder() + "elsewhere/Brindlex Restorix";
        PlaceSleeper(program);
        pid_t pid = StartSleeper(program, c.otherUser ? kNobody : getuid(), c.ignoresTerm);
        ASSERT_GT(pid, 0);
        std::string installer = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
        CInstallPublic& context = *CInstallPublic::Instance();
        CConfigOLInteract driver(context, W(installer), context.GetWorkDir() + L"progress.txt", L"", {});
        EXPECT_TRUE(driver.Run());
        driver.WaitFinished();
        EXPECT_EQ(EndedWith(pid), c.endedWith);
        if (c.endedWith == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove(program);
    }
}

// The copies it ends are all of them, not the first one found; the call reports how many it signalled.
TEST(EndProgramInstances, EndsEveryCopyOfTheFileAndNothingElse)
{
    rsxtest::CTempFolder folder;
    std::string program = folder.Folder() + "Restorix Kill Probe " + std::to_string(getpid());
    std::string other = folder.Folder() + "other/Restorix Kill Probe " + std::to_string(getpid());
    PlaceSleeper(program);
    PlaceSleeper(other);
    pid_t first = StartSleeper(program, getuid(), false);
    pid_t second = StartSleeper(program, getuid(), false);
    pid_t bystander = StartSleeper(other, getuid(), false);
    EXPECT_EQ(EndProgramInstances(W(program), std::chrono::milliseconds(2000)), 2);
    EXPECT_EQ(EndedWith(first), 128 + SIGTERM);
    EXPECT_EQ(EndedWith(second), 128 + SIGTERM);
    EXPECT_EQ(EndedWith(bystander), 0);
    kill(bystander, SIGKILL);
    waitpid(bystander, nullptr, 0);
    EXPECT_EQ(EndProgramInstances(W(program), std::chrono::milliseconds(100)), 0);
    EXPECT_EQ(EndProgramInstances(L"", std::chrono::milliseconds(100)), 0);
}

} // namespace
