/*
 * Starts short-lived children, hands their pids to ReapWhenEnded and polls until the kernel no
 * longer knows them. That shows they were waited for, not merely that they ended. One test hands
 * over several children, the other puts pids that cannot be waited for ahead of a real child.
 */
#include "platform/ChildReaper.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// True once `pid` is gone entirely: a zombie still answers kill(pid, 0), a reaped child does not.
bool WaitUntilReaped(int pid)
{
    auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < guard) {
        // Only ESRCH counts: another error, such as EPERM, would mean that the process still
        // exists.
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(ChildReaper, ChildrenHandedOverLeaveNoZombie)
{
    std::vector<int> pids;
    for (int i = 0; i < 3; ++i) {
        _tagProcessStart start;
        start.argv = {"/bin/true"};
        int pid = StartProcess(start);
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    for (int pid : pids)
        ReapWhenEnded(pid);
    for (int pid : pids)
        EXPECT_TRUE(WaitUntilReaped(pid)) << pid;
}

TEST(ChildReaper, AChildThatIsNoLongerWaitableIsDropped)
{
    _tagProcessStart start;
    start.argv = {"/bin/true"};
    int pid = StartProcess(start);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitProcess(pid), 0);
    ReapWhenEnded(pid);  // already collected: the reaper must not keep it for ever
    ReapWhenEnded(-1);
    start.argv = {"/bin/true"};
    int later = StartProcess(start);
    ASSERT_GT(later, 0);
    // This real child shows that the two unusable pids before it did not stop the reaper.
    ReapWhenEnded(later);
    EXPECT_TRUE(WaitUntilReaped(later));
}

} // namespace
