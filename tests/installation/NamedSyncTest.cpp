/*
 * Tests named sections, events and mutexes within one process and across several: forked children
 * create or lock objects and die without clean-up, and a spawned chainee looks its objects up by
 * name. Together the tests fix the lifetime rule that a name is taken while some holder has the
 * object and free once the last one closes it or dies. Each test declares its CIsolatedUser first,
 * so the user is set up before the objects are made and outlives them.
 */
#include "common/TextHelpers.h"
#include "installation/ChainerSection.h"
#include "installation/MmioChainer.h"
#include "platform/NamedSync.h"
#include "platform/Process.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ChainerSample;

// Runs `body` in a child process that ends without any clean-up, as a crash would.
template <typename F>
void InCrashingChild(F body)
{
    pid_t pid = fork();
    // A failure here returns from this helper only; the calling test carries on.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        // Skips exit handlers and static destructors. The locals of `body` are already destroyed
        // by now, so a body that must die holding something has to call _exit itself.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// The entries of /dev/shm whose names contain `part`.
std::vector<std::string> SharedMemoryEntries(const std::string& part)
{
    std::vector<std::string> found;
    // With the error code, a missing /dev/shm gives an empty list instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        std::string name = entry.path().filename().string();
        if (name.find(part) != std::string::npos)
            found.push_back(name);
    }
    return found;
}

TEST(NamedSync, CrashedCreatorLeavesNothingBehind)
{
    rsxtest::CIsolatedUser user;
    enum E_END { EXITS_WITHOUT_CLOSING, KILLED };
    for (E_END end : {EXITS_WITHOUT_CLOSING, KILLED}) {
        // A new stem for each pass keeps the second pass from meeting names of the first.
        const std::wstring stem = UniqueObjectName(L"Crash");
        const std::wstring sectionName = stem + L"Section", eventName = stem + L"Event", mutexName = stem + L"Mutex";
        const std::string part = WideToUtf8(stem);
        const std::vector<std::string> before = SharedMemoryEntries(part);

        // `ready` tells the parent that the objects exist. Nobody writes to `never`, and the child
        // keeps its own copy of the write end, so its read does not even see an end of file.
        int ready[2], never[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(never), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CNamedSection section;
            CNamedEvent event;
            CNamedMutex mutex;
            if (!section.Create(sectionName, 4096) || !event.Create(eventName) || !mutex.Create(mutexName))
                _exit(1);
            // A mark in the shared bytes: if the parent later got the old memory back, it would
            // read 0x5A instead of 0.
            section.View()[0] = 0x5A;
            // Dies as the owner, so the parent's Lock on the recreated mutex also shows that no
            // ownership survived.
            mutex.Lock();
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                _exit(2);
            if (end == EXITS_WITHOUT_CLOSING)
                _exit(0);
            ssize_t ignored = read(never[0], &byte, 1);  // blocks until killed
            (void)ignored;
            _exit(3);
        }
        // While the parent held a write end, a child that exited early would leave the read below
        // waiting for good; now that read returns 0 and the assertion fails.
        close(ready[1]);
        close(never[0]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the creator made its objects";
        // The child is certain to be alive here only in the KILLED pass; in the other it may
        // already have exited.
        EXPECT_EQ(SharedMemoryEntries(part), before) << "a live object has no file in /dev/shm";
        if (end == KILLED)
            kill(pid, SIGKILL);
        int status = 0;
        // The checks below need the child to be gone, since a live holder would rightly keep the
        // names taken.
        waitpid(pid, &status, 0);
        close(ready[0]);
        close(never[1]);

        EXPECT_EQ(SharedMemoryEntries(part), before) << end;
        CNamedSection section;
        EXPECT_FALSE(section.Open(sectionName)) << "nothing of a dead creator remains to be opened";
        ASSERT_TRUE(section.Create(sectionName, 4096)) << end;
        EXPECT_EQ(section.View()[0], 0) << "the name makes a new, zero-filled section";
        CNamedEvent event;
        ASSERT_TRUE(event.Create(eventName)) << end;
        EXPECT_EQ(event.Wait(0), WAIT_RESULT_TIMEOUT);
        CNamedMutex mutex;
        ASSERT_TRUE(mutex.Create(mutexName)) << end;
        EXPECT_TRUE(mutex.Lock());
        mutex.Unlock();
    }
}

TEST(NamedSync, TakenNamesAreRefusedWhileHeld)
{
    rsxtest::CIsolatedUser user;
    CNamedSection mine;
    ASSERT_TRUE(mine.Create(L"Mine", 64));
    mine.View()[3] = 9;
    CNamedSection intruder;
    EXPECT_FALSE(intruder.Create(L"Mine", 64));
    CNamedEvent event;
    ASSERT_TRUE(event.Create(L"MineEvent"));
    CNamedEvent secondEvent;
    EXPECT_FALSE(secondEvent.Create(L"MineEvent"));
    CNamedMutex mutex;
    ASSERT_TRUE(mutex.Create(L"MineMutex"));
    CNamedMutex secondMutex;
    EXPECT_FALSE(secondMutex.Create(L"MineMutex"));
    // Reuses the event object whose Create was refused above, so a refusal must leave it fit for
    // another name.
    EXPECT_TRUE(secondEvent.Create(L"Mine")) << "a section and an event of one name are different objects";

    CNamedSection peer;
    ASSERT_TRUE(peer.Open(L"Mine"));
    EXPECT_EQ(peer.View()[3], 9) << "an opener sees the creator's object";
    mine.Close();
    EXPECT_EQ(peer.View()[3], 9) << "the object lives as long as one holder has it";
    // The former creator gets no privilege: `peer` still holds the object, so the name is refused
    // to `mine` as well.
    EXPECT_FALSE(mine.Create(L"Mine", 64));
    peer.Close();
    ASSERT_TRUE(mine.Create(L"Mine", 64)) << "after its last holder the name is free";
    EXPECT_EQ(mine.View()[3], 0);

    // Unique names differ and make objects of their own.
    std::wstring a = UniqueObjectName(L"Mine"), b = UniqueObjectName(L"Mine");
    EXPECT_NE(a, b);
    // rfind from position 0 is a prefix test: the unique name is the given stem, an underscore and
    // more.
    EXPECT_EQ(a.rfind(L"Mine_", 0), 0u);
    CNamedSection unique;
    EXPECT_TRUE(unique.Create(a, 4096));
}

// The chainee fixture opens the section, events and mutex by the name after /pipe, reports its steps and
// finishes (exit 0); it gives up with 3 when it cannot open the section.
TEST(NamedSync, OnlyProgramsTheCreatorStartsReachItsObjects)
{
    rsxtest::CIsolatedUser user;
    const std::wstring sectionName = UniqueObjectName(kSectionName);
    MmioChainer chainer(sectionName, kSectionSize, UniqueObjectName(kEventName));
    const std::string pipeName = WideToUtf8(sectionName);
    const std::vector<std::string> argv{RSX_PREREQUISITE_FIXTURE, "/q", "/pipe", pipeName};

    // posix_spawn keeps close-on-exec: a program started apart from the handover finds nothing by the name.
    rsxtest::ProgramRun stranger = rsxtest::RunProgram(argv);
    // This run comes first, while the section is still untouched, so IsDone below would reveal a
    // write by the stranger.
    EXPECT_EQ(stranger.exitCode, 3) << stranger.err;
    EXPECT_FALSE(chainer.IsDone());

    _tagProcessStart start;
    start.argv = argv;
    // The arguments are the same as the stranger's, so the different outcome comes from how the
    // program is started.
    int pid = StartProcess(start);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitProcess(pid), 0);
    EXPECT_TRUE(chainer.IsDone()) << "the started chainee wrote its results into the section";
    EXPECT_EQ(chainer.GetResult(), kS_OK);
    EXPECT_EQ(chainer.GetCombinedProgress(), 255);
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
        // Leaves while `child` is in scope, so its destructor does not run and the process ends
        // with the mutex locked.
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
    // Signals go in through one handle and are waited for through the other, which shows that both
    // reach the same event.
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
    // For user id 1000 the name starts with "/TheSectionName.1000."; the part after that depends
    // on the runtime folder, as the check with another XDG_RUNTIME_DIR shows.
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
    // Both `section` and `same` ended with the block above, so no holder is left.
    CNamedSection gone;
    EXPECT_FALSE(gone.Open(L"TheSectionName")) << "the creator removes the name";
    CNamedEvent event;
    EXPECT_FALSE(event.Open(L"NeverCreated"));
    // An event that was never opened reports failure, not a timeout, so a caller can tell the two
    // apart; Lock on an unopened mutex likewise returns false at once.
    EXPECT_EQ(event.Wait(0), WAIT_RESULT_FAILED);
    CNamedMutex mutex;
    EXPECT_FALSE(mutex.Lock());
}

} // namespace
