/*
 * Starts real /bin/sh children through StartProcess and checks what WaitProcess reports and what
 * the child wrote. Output travels through files in a temporary folder, which the test reads after
 * the wait has returned, so the child has finished writing by then. The last test also changes the
 * descriptor limit of the test process itself before starting a child.
 */
#include "platform/Process.h"

#include "platform/DescriptorLimit.h"

#include "tests/support/TestSupport.h"

#include <fstream>
#include <sys/resource.h>
#include <gtest/gtest.h>

namespace {

TEST(Process, ArgumentsArriveUnchangedWithoutAShell)
{
    rsxtest::CTempFolder temp;
    std::string out = temp.Folder() + "out.txt";
    // Characters a shell would act on reach the program as they are.
    _tagProcessStart start;
    // With sh -c the first word after the script becomes $0, here the output file, and "$@" starts
    // at "a b". printf repeats its format for each argument, so four arguments give four pieces
    // ending in "|".
    start.argv = {"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, "a b", "$HOME", "x;rm -rf /", "`id`"};
    int pid = StartProcess(start);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitProcess(pid), 0);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "a b|$HOME|x;rm -rf /|`id`|");
}

TEST(Process, ExitCodesWorkingFolderAndFailedStarts)
{
    rsxtest::CTempFolder temp;
    _tagProcessStart start;
    start.argv = {"/bin/sh", "-c", "pwd > out.txt; exit 7"};
    start.workingFolder = temp.Path();
    int pid = StartProcess(start);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitProcess(pid), 7);
    std::ifstream in(temp.Folder() + "out.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, temp.Path());

    start.argv = {"/bin/sh", "-c", "kill -9 $$"};
    start.workingFolder.clear();
    pid = StartProcess(start);
    // The shell kills itself with signal 9, so there is no exit code and the wait gives 128 + 9 =
    // 137.
    EXPECT_EQ(WaitProcess(pid), 128 + 9);

    start.argv = {temp.Folder() + "missing-program"};
    // A program that cannot be run fails in StartProcess itself, not later as an exit code.
    EXPECT_EQ(StartProcess(start), -1);
    start.argv = {"/bin/true"};
    start.workingFolder = temp.Folder() + "missing-folder";
    EXPECT_EQ(StartProcess(start), -1);
    EXPECT_EQ(WaitProcess(-1), -1);
}

TEST(Process, ChildrenStartWithTheDescriptorLimitThisProcessStartedWith)
{
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 512)
        GTEST_SKIP() << "hard descriptor limit below 512";
    // A soft limit below the hard one, as most systems start programs with.
    const rlim_t original = 256;
    limit.rlim_cur = original;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_TRUE(RaiseDescriptorLimit());
    rlimit raised{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, limit.rlim_max);

    rsxtest::CTempFolder temp;
    std::string out = temp.Folder() + "limit.txt";
    _tagProcessStart start;
    // $0 is the output file: ">" starts it with the soft limit, ">>" adds the hard limit as the
    // second line.
    start.argv = {"/bin/sh", "-c", "ulimit -Sn > \"$0\"; ulimit -Hn >> \"$0\"", out};
    int pid = StartProcess(start);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitProcess(pid), 0);
    std::ifstream in(out);
    std::string soft, hard;
    std::getline(in, soft);
    std::getline(in, hard);
    EXPECT_EQ(soft, std::to_string(original));
    EXPECT_EQ(hard, std::to_string(limit.rlim_max));
}

} // namespace
