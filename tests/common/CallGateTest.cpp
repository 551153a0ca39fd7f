/*
 * Checks that closing a call gate waits for a call still running inside it and refuses calls from
 * then on, and that a call may enter the gate again from within. Promises hold one call inside on
 * its own thread while a second thread closes the gate.
 */
#include "common/CallGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

TEST(CallGate, CloseWaitsForTheCallInsideAndTurnsLaterCallsAway)
{
    CCallGate gate;
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> callEnded{false};
    std::thread caller([&] {
        gate.Pass([&] {
            entered.set_value();
            released.wait();
            callEnded = true;
        });
    });
    // The close may start only once the call is inside; otherwise the gate could shut first and
    // the call would be turned away.
    entered.get_future().wait();
    std::atomic<bool> closeReturned{false};
    bool endedWhenClosed = false;
    std::thread closer([&] {
        gate.Close();
        endedWhenClosed = callEnded.load();
        closeReturned = true;
    });
    // Calls that come while the close waits are already turned away.
    while (gate.Pass([] {}))
        std::this_thread::yield();
    EXPECT_FALSE(closeReturned.load());
    release.set_value();
    closer.join();
    caller.join();
    EXPECT_TRUE(endedWhenClosed);
    int later = 0;
    EXPECT_FALSE(gate.Pass([&] { ++later; }));
    EXPECT_EQ(later, 0);
}

TEST(CallGate, ACallMayPassAgainFromInside)
{
    CCallGate gate;
    int depth = 0;
    EXPECT_TRUE(gate.Pass([&] { EXPECT_TRUE(gate.Pass([&] { ++depth; })); }));
    EXPECT_EQ(depth, 1);
    gate.Close();
}

} // namespace
