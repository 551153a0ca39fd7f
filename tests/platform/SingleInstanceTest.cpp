#include "platform/SingleInstance.h"

#include "tests/support/TestSupport.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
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
