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

TEST(NamedSync, TakenNamesAreRefusedAndLeftToTheirCreator)
{
    rsxtest::CIsolatedUser user;
    InCrashingChild([] {
        CNamedSection section;
        CNamedEvent event;
        CNamedMutex mutex;
        if (!section.Create(L"StaleSection", 4096) || !event.Create(L"StaleEvent") || !mutex.Create(L"StaleMutex"))
            _exit(1);
        section.View()[0] = 0x5A;
        _exit(0);  // leaves the names behind, as a crashed run does
    });

    CNamedSection section;
    EXPECT_FALSE(section.Create(L"StaleSection", 4096));
    CNamedEvent event;
    EXPECT_FALSE(event.Create(L"StaleEvent"));
    CNamedMutex mutex;
    EXPECT_FALSE(mutex.Create(L"StaleMutex"));
    CNamedSection other;
    ASSERT_TRUE(other.Open(L"StaleSection"));
    EXPECT_EQ(other.View()[0], 0x5A) << "another creator's object is neither removed nor reset";

    // A live creator keeps its object while a second one is refused.
    CNamedSection mine;
    ASSERT_TRUE(mine.Create(L"Mine", 64));
    mine.View()[3] = 9;
    CNamedSection intruder;
    EXPECT_FALSE(intruder.Create(L"Mine", 64));
    intruder.Close();
    CNamedSection peer;
    ASSERT_TRUE(peer.Open(L"Mine"));
    EXPECT_EQ(peer.View()[3], 9);

    // Unique names differ and make objects of their own.
    std::wstring a = UniqueObjectName(L"StaleSection"), b = UniqueObjectName(L"StaleSection");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(L"StaleSection_", 0), 0u);
    EXPECT_TRUE(section.Create(a, 4096));
    EXPECT_EQ(section.View()[0], 0) << "a new section starts zero-filled";
    ASSERT_TRUE(event.Create(b));
    EXPECT_EQ(event.Wait(0), WAIT_RESULT_TIMEOUT);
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
