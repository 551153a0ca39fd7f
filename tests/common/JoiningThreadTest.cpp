/*
 * Checks a thread owner whose joins, restarts and destruction wait for the work it runs. Each test
 * blocks the work on a shared future and releases it at a chosen moment, then reads atomics that
 * the work set to see who waited for whom.
 */
#include "common/JoiningThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <vector>

namespace {

TEST(JoiningThread, EveryConcurrentJoinReturnsAfterTheOneJoin)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    std::atomic<bool> workEnded{false};
    CJoiningThread owner([&] {
        ++runs;
        released.wait();
        workEnded = true;
    });
    // All four joiners must be running and about to call Join() before the work is released; until
    // then the work cannot end, so Finished() must be false.
    std::latch joinersReady(4);
    std::vector<std::thread> joiners;
    std::atomic<int> sawEnded{0};
    for (int i = 0; i < 4; ++i) {
        joiners.emplace_back([&] {
            joinersReady.count_down();
            owner.Join();
            // Read right after Join() returns: a join that came back before the work ended would
            // add 0 and leave the sum below 4.
            sawEnded += workEnded ? 1 : 0;
        });
    }
    joinersReady.wait();
    EXPECT_FALSE(owner.Finished());
    release.set_value();
    for (auto& joiner : joiners)
        joiner.join();
    EXPECT_EQ(sawEnded.load(), 4);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(owner.Finished());
    owner.Join();  // nothing left to join
}

TEST(JoiningThread, StartRefusesWhileAThreadIsHeldAndRunsAgainAfterTheJoin)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> first{0}, second{0};
    CJoiningThread owner;
    EXPECT_TRUE(owner.Finished());
    ASSERT_TRUE(owner.Start([&] {
        released.wait();
        ++first;
    }));
    // The first work still waits for its release, so the owner holds a thread and this work must
    // be dropped, not queued: second ends at 1, from the later start alone.
    EXPECT_FALSE(owner.Start([&] { ++second; }));
    release.set_value();
    owner.Join();
    EXPECT_TRUE(owner.Start([&] { ++second; }));
    owner.Join();
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 1);
}

TEST(JoiningThread, RestartWaitsForTheEarlierWork)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstEnded{false};
    std::atomic<bool> secondSawFirstEnded{false};
    CJoiningThread owner([&] {
        released.wait();
        firstEnded = true;
    });
    // Restart() runs on its own thread because it may have to wait for the first work, which ends
    // only after this thread sets the release.
    std::thread restarter([&] { owner.Restart([&] { secondSawFirstEnded = firstEnded.load(); }); });
    release.set_value();
    restarter.join();
    owner.Join();
    EXPECT_TRUE(secondSawFirstEnded.load());
}

TEST(JoiningThread, DestructionWaitsForTheWork)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto owner = std::make_unique<CJoiningThread>([&, ended] {
        released.wait();
        *ended = true;
    });
    // The release comes from another thread because reset() blocks this one until the work has
    // ended.
    std::thread releaser([&] { release.set_value(); });
    owner.reset();
    EXPECT_TRUE(*ended);
    releaser.join();
}

} // namespace
