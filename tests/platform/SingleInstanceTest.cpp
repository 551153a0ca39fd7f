#include "platform/SingleInstance.h"

#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Starts the holder program and returns its pid; `line` receives what it printed first.
pid_t StartHolder(const char* name, std::string& line)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(RSX_HOLDER_EXE, RSX_HOLDER_EXE, name, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
    close(fds[0]);
    line = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    return pid;
}

TEST(SingleInstance, SecondProcessSeesTheFirstAndAKilledFirstReleasesIt)
{
    rsxtest::CIsolatedUser user;
    std::string line;
    pid_t first = StartHolder("TollivexApp", line);
    ASSERT_GT(first, 0);
    EXPECT_EQ(line, "first\n");

    pid_t second = StartHolder("TollivexApp", line);
    EXPECT_EQ(line, "second\n");
    int status = 0;
    waitpid(second, &status, 0);

    // In this process too the object is taken while the first runs.
    _tagNamedObject object;
    EXPECT_TRUE(OpenOrCreateNamedObject(L"TollivexApp", 12, object));
    EXPECT_EQ(object.handle, -1);

    // A crash of the first must not lock out the next start.
    kill(first, SIGKILL);
    waitpid(first, &status, 0);
    EXPECT_FALSE(OpenOrCreateNamedObject(L"TollivexApp", 12, object));
    EXPECT_GE(object.handle, 0);
    ASSERT_NE(object.view, nullptr);
    EXPECT_EQ(object.size, 12u);

    pid_t third = StartHolder("TollivexApp", line);
    EXPECT_EQ(line, "second\n");
    waitpid(third, &status, 0);

    CloseNamedObject(object);
    EXPECT_EQ(object.handle, -1);
    pid_t fourth = StartHolder("TollivexApp", line);
    EXPECT_EQ(line, "first\n");
    kill(fourth, SIGKILL);
    waitpid(fourth, &status, 0);
}

// Without a runtime folder the lock lives in the private work folder: a lock file another user planted in
// the shared temporary folder under our name (and holds) keeps nobody from starting.
TEST(SingleInstance, WithoutRuntimeFolderAPlantedLockInTheSharedTemporaryFolderIsIgnored)
{
    rsxtest::CIsolatedUser user;
    user.Env().Set("XDG_RUNTIME_DIR", std::nullopt);
    const std::string temp = user.Root() + "/tmp/";
    std::string planted = temp + "TollivexApp-" + std::to_string(geteuid()) + ".lock";
    int squatter = open(planted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(squatter, 0);
    ASSERT_EQ(flock(squatter, LOCK_EX | LOCK_NB), 0);

    const std::string mine = temp + "restorix-setup-" + std::to_string(geteuid()) + "/";
    EXPECT_EQ(GetRuntimeFolder(), std::wstring(mine.begin(), mine.end()));
    struct stat st {};
    ASSERT_EQ(lstat(mine.substr(0, mine.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    _tagNamedObject object;
    EXPECT_FALSE(OpenOrCreateNamedObject(L"TollivexApp", 12, object));
    EXPECT_GE(object.handle, 0) << "claimed in the private folder";
    CloseNamedObject(object);
    close(squatter);
}

// Something other than a regular file under the lock's name claims nothing and blocks nothing.
TEST(SingleInstance, AFifoAtTheLockNameClaimsNothing)
{
    rsxtest::CIsolatedUser user;
    std::string path = user.Root() + "/run/TollivexApp-" + std::to_string(geteuid()) + ".lock";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    _tagNamedObject object;
    EXPECT_FALSE(OpenOrCreateNamedObject(L"TollivexApp", 12, object));
    EXPECT_EQ(object.handle, -1);
    EXPECT_EQ(object.view, nullptr);
}

TEST(SingleInstance, DifferentNamesDoNotMeet)
{
    rsxtest::CIsolatedUser user;
    _tagNamedObject a, b;
    EXPECT_FALSE(OpenOrCreateNamedObject(L"NameA", 12, a));
    EXPECT_FALSE(OpenOrCreateNamedObject(L"NameB", 12, b));
    EXPECT_GE(a.handle, 0);
    EXPECT_GE(b.handle, 0);
    CloseNamedObject(a);
    CloseNamedObject(b);
}

} // namespace
