#include "platform/NamedSync.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a child process that ends without any clean-up, as a crash would.
template <typename F>
void InCrashingChild(F body)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

TEST(NamedSync, StaleObjectsOfACrashedRunDoNotDisturbTheNext)
{
    rsxtest::CIsolatedUser user;
    InCrashingChild([] {
        CNamedSection section;
        CNamedEvent event;
        CNamedMutex mutex;
        if (!section.Create(L"StaleSection", 4096) || !event.Create(L"StaleEvent") || !mutex.Create(L"StaleMutex"))
            _exit(1);
        section.View()[0] = 0x5A;
        event.Set();
        mutex.Lock();
        _exit(0);  // leaves the names, the signal and the held mutex behind
    });

    CNamedSection section;
    ASSERT_TRUE(section.Create(L"StaleSection", 4096));
    EXPECT_EQ(section.View()[0], 0) << "a new section starts zero-filled";
    CNamedEvent event;
    ASSERT_TRUE(event.Create(L"StaleEvent"));
    EXPECT_EQ(event.Wait(0), WAIT_RESULT_TIMEOUT) << "no stale signal";
    CNamedMutex mutex;
    ASSERT_TRUE(mutex.Create(L"StaleMutex"));
    EXPECT_TRUE(mutex.Lock());
    mutex.Unlock();

    CNamedSection other;
    ASSERT_TRUE(other.Open(L"StaleSection"));
    other.View()[1] = 7;
    EXPECT_EQ(section.View()[1], 7);
}

TEST(NamedSync, AbandonedMutexIsTakenOver)
{
    rsxtest::CIsolatedUser user;
    CNamedMutex mutex;
    ASSERT_TRUE(mutex.Create(L"Abandoned_mutex"));
    InCrashingChild([] {
        CNamedMutex child;
        if (child.Open(L"Abandoned_mutex"))
            child.Lock();
        _exit(0);
    });
    EXPECT_TRUE(mutex.Lock());
    mutex.Unlock();
    EXPECT_TRUE(mutex.Lock()) << "after the takeover the mutex works as before";
    mutex.Unlock();
}

TEST(NamedSync, EventResetsAutomatically)
{
    rsxtest::CIsolatedUser user;
    CNamedEvent event;
    ASSERT_TRUE(event.Create(L"AutoReset"));
    CNamedEvent peer;
    ASSERT_TRUE(peer.Open(L"AutoReset"));
    EXPECT_TRUE(peer.Set());
    EXPECT_TRUE(peer.Set());
    EXPECT_EQ(event.Wait(0), WAIT_RESULT_SIGNALED);
    EXPECT_EQ(event.Wait(0), WAIT_RESULT_TIMEOUT) << "two signals before one wait count once";
    EXPECT_EQ(event.Wait(20), WAIT_RESULT_TIMEOUT);
}

TEST(NamedSync, NamesAreScopedAndGoWithTheirCreator)
{
    rsxtest::CIsolatedUser user;
    std::string name = ScopedObjectName(L"TheSectionName");
    EXPECT_EQ(name.rfind("/TheSectionName." + std::to_string(geteuid()) + ".", 0), 0u) << name;
    {
        CNamedSection section;
        ASSERT_TRUE(section.Create(L"TheSectionName", 65536));
        EXPECT_EQ(section.Size(), 65536u);
        CNamedSection same;
        EXPECT_TRUE(same.Open(L"TheSectionName"));

        // Another session (runtime folder) of the same user does not see it.
        rsxtest::CTempFolder otherRuntime;
        rsxtest::CScopedEnv env;
        env.Set("XDG_RUNTIME_DIR", otherRuntime.Path());
        EXPECT_NE(ScopedObjectName(L"TheSectionName"), name);
        CNamedSection foreign;
        EXPECT_FALSE(foreign.Open(L"TheSectionName"));
    }
    CNamedSection gone;
    EXPECT_FALSE(gone.Open(L"TheSectionName")) << "the creator removes the name";
    CNamedEvent event;
    EXPECT_FALSE(event.Open(L"NeverCreated"));
    EXPECT_EQ(event.Wait(0), WAIT_RESULT_FAILED);
    CNamedMutex mutex;
    EXPECT_FALSE(mutex.Lock());
}

} // namespace
