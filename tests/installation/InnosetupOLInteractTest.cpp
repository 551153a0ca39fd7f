/*
 * Tests the driver of a prerequisite installer, from its registry and settings checks up to runs
 * of a signed fixture chainee. Driver and chainee talk through a named section, named events and a
 * mutex: the chainee writes progress, questions and results, and the driver follows them and
 * answers. The section tests play the chainee's part themselves, opening the section by name and
 * writing at its offsets. A probe subclass records results and reports. The registry value that
 * marks the prerequisite as present and the static progress thinning outlast a single driver, so
 * tests reset them where they matter.
 */
#include "install_context/InstallPublic.h"
#include "installation/ChainerSection.h"
#include "installation/InnosetupOLInteract.h"
#include "platform/Registry.h"
#include "tests/installation/InstallerFixtures.h"

#include <cmath>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ChainerSample;
using rsxtest::ReadText;
using rsxtest::W;

// A driver with a clock of the test's choosing that remembers its OnFinished result and its reports.
class CProbeDriver : public CCInnosetupOLInteract {
public:
    // The callback uses reports, which is built after the base class, so it must not be called
    // during the base constructor.
    CProbeDriver(const std::wstring& installer, bool ownClock = false)
        : CCInnosetupOLInteract(*CInstallPublic::Instance(), installer, L"", L"",
                                [this](const std::wstring& name, const double& value) {
                                    reports.emplace_back(name, value);
                                }),
          ownClock_(ownClock)
    {
    }
    // Records the result first and then hands it to the base class, which must still be called: it
    // is what moves the percentage to 100 and sends the last report.
    void OnFinished(HRESULT result) override
    {
        finishedWith.push_back(result);
        CCInnosetupOLInteract::OnFinished(result);
    }
    // Returns the settable time just when the test asked for its own clock, so real runs keep the
    // real one.
    uint64_t TickCount() const override { return ownClock_ ? now : CCInnosetupOLInteract::TickCount(); }

    uint64_t now = 1000;
    std::vector<HRESULT> finishedWith;
    std::vector<std::pair<std::wstring, double>> reports;

private:
    bool ownClock_;
};

TEST(PrerequisiteRegistry, ReleaseValues)
{
    rsxtest::CIsolatedUser user;
    struct _tagValue {
        const wchar_t* name;
        E_REG_TYPE type;
        uint32_t number;
        const wchar_t* text;
    };
    struct _tagCase {
        const char* what;
        std::vector<_tagValue> values;
        bool present;
    };
    // The Release value decides: it must be a DWORD of at least 379893, so 379892 is too low and
    // the same digits stored as text do not count. Install neither helps nor harms, whatever its
    // type.
    const _tagCase cases[] = {
        {"no key", {}, false},
        {"4.5.2", {{L"Release", REG_DWORD, 379893, L""}}, true},
        {"just below 4.5.2", {{L"Release", REG_DWORD, 379892, L""}}, false},
        {"4.8", {{L"Release", REG_DWORD, 528040, L""}}, true},
        {"release as text", {{L"Release", REG_SZ, 0, L"379893"}}, false},
        {"4.0 alone", {{L"Install", REG_DWORD, 1, L""}}, false},
        {"install as text", {{L"Install", REG_SZ, 0, L"1"}}, false},
        {"release wins over install", {{L"Install", REG_DWORD, 1, L""}, {L"Release", REG_DWORD, 461808, L""}}, true},
    };
    for (const auto& c : cases) {
        // Values written by the previous case would otherwise still be there, as each case writes
        // just the ones it lists.
        CRegistry::DeleteValue(HKEY_LOCAL_MACHINE, kNetFrameworkKey, L"Release");
        CRegistry::DeleteValue(HKEY_LOCAL_MACHINE, kNetFrameworkKey, L"Install");
        for (const auto& v : c.values) {
            _tagRegValue value;
            value.type = v.type;
            value.number = v.number;
            value.text = v.text;
            ASSERT_TRUE(CRegistry::SetValue(HKEY_LOCAL_MACHINE, kNetFrameworkKey, v.name, value));
        }
        EXPECT_EQ(CCInnosetupOLInteract::IsPrerequisitePresent(), c.present) << c.what;
    }
}

TEST(PrerequisiteSettings, InstallNetframeValues)
{
    // Reads a leading integer: blanks, a plus sign and leading zeros are accepted, and what
    // follows the digits is ignored, so 1x gives 1. Text that does not start with a number gives
    // 0. The exact value matters, since 1 skips the prerequisite and 2 does not.
    const std::pair<const wchar_t*, long> cases[] = {{L"1", 1},  {L" 1", 1}, {L"1x", 1}, {L"01", 1}, {L"+1", 1},
                                                     {L"0", 0},  {L"2", 2},  {L"", 0},   {L"x1", 0}, {L"-1", -1},
                                                     {L"11", 11}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(CCInnosetupOLInteract::ParseSetting(text), value) << text;
}

TEST(PrerequisiteMessages, Answers)
{
    // Just the close-applications question is answered with kIDNO. The neighbouring code 0x1070002
    // gets 0 like the unrelated ones.
    const std::pair<DWORD, DWORD> cases[] = {{kMessageCloseApplications, kIDNO}, {0x1070002, 0}, {0x2222, 0}, {1, 0}};
    for (const auto& [code, answer] : cases)
        EXPECT_EQ(CCInnosetupOLInteract::AnswerFor(code), answer) << code;

    rsxtest::CIsolatedUser user;
    CProbeDriver driver(L"/d/x.run");
    testing::internal::CaptureStdout();
    DWORD answer = driver.OnMessage(kMessageCloseApplications, nullptr, 0);
    // The code is printed in decimal: 17235969 is 0x1070001. The line is compared whole, so its
    // wording must not change.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "recieved message: 17235969\n");
    EXPECT_EQ(answer, kIDNO);
}

TEST(PrerequisiteProgress, ThinnedToOneReportPer100ms)
{
    rsxtest::CIsolatedUser user;
    // The thinning state is static and shared by the drivers, so the time of an earlier report
    // would otherwise decide whether the first steps here are dropped.
    CCInnosetupOLInteract::ResetProgressThinning();
    CProbeDriver driver(L"/d/x.run", true);
    // The calls at 1000 and 1050 report nothing, and 1100 is the first at 100 ms after the start.
    // 1199 is 99 ms after that report and is dropped, 1200 is exactly 100 ms after it and passes,
    // and a second call at 1200 is dropped again.
    const std::pair<uint64_t, bool> steps[] = {{1000, false}, {1050, false}, {1100, true}, {1199, false},
                                               {1200, true},  {1200, false}, {5000, true}};
    size_t expected = 0;
    for (const auto& [time, reported] : steps) {
        driver.now = time;
        driver.OnProgress(127);
        expected += reported ? 1 : 0;
        EXPECT_EQ(driver.reports.size(), expected) << "at " << time;
    }
    ASSERT_FALSE(driver.reports.empty());
    EXPECT_EQ(driver.reports[0].first, L"/d/x.run");
    // Progress runs from 0 to 255, so 127 is 127 / 255 * 100, about 49.8 percent.
    EXPECT_NEAR(driver.reports[0].second, 49.8, 0.05);
    EXPECT_NEAR(driver.GetPercent(), 49.8, 0.05);

    // The clock still stands at 5000, where a report was just made, so the final 100 shows that
    // finishing is not subject to the thinning. It comes for kS_FALSE as well.
    driver.OnFinished(kS_FALSE);
    EXPECT_EQ(driver.GetPercent(), 100.0);
    EXPECT_EQ(driver.reports.back().second, 100.0);
}

TEST(ChainerSection, LayoutAndCombinedProgress)
{
    rsxtest::CIsolatedUser user;
    MmioChainer chainer(kSectionName, kSectionSize, kEventName);
    // A second handle on the same section, used to write what a chainee would write. The chainer
    // has to exist first, because Open looks the section up by name.
    CNamedSection peer;
    ASSERT_TRUE(peer.Open(kSectionName));
    ASSERT_EQ(peer.Size(), kSectionSize);
    const unsigned char* view = peer.View();
    // 0x8000000A is E_PENDING, so both results read as undecided until the chainee writes them.
    EXPECT_EQ(ReadU32(view, kOffDownloadResult), 0x8000000Au);
    EXPECT_EQ(ReadU32(view, kOffInstallResult), 0x8000000Au);
    EXPECT_EQ(view[kOffVersion], 1);
    const char16_t expected[] = u"TheEventName";
    // Compares 13 UTF-16 units, the 12 letters and the closing zero. They are put together from
    // bytes, low byte first, because wchar_t is wider than 16 bits on Linux.
    for (size_t i = 0; i < sizeof(expected) / 2; ++i)
        EXPECT_EQ(view[kOffEventName + 2 * i] | (view[kOffEventName + 2 * i + 1] << 8), expected[i]);
    EXPECT_FALSE(chainer.IsDone());
    EXPECT_EQ(chainer.GetResult(), kE_PENDING);

    // The combined value is the mean, rounded down: 255 and 0 give 127, 1 and 2 give 1. The sum
    // can reach 510, so it must not be kept in a byte.
    const std::tuple<int, int, int> cases[] = {{0, 0, 0}, {255, 0, 127}, {255, 255, 255}, {1, 2, 1}, {100, 50, 75}};
    for (const auto& [download, install, combined] : cases) {
        peer.View()[kOffDownloadProgress] = static_cast<unsigned char>(download);
        peer.View()[kOffInstallProgress] = static_cast<unsigned char>(install);
        EXPECT_EQ(chainer.GetCombinedProgress(), combined) << download << "+" << install;
    }
    WriteU32(peer.View(), kOffInstallResult, 0);
    WriteU32(peer.View(), kOffDownloadResult, 0x80070005u);
    EXPECT_EQ(static_cast<uint32_t>(chainer.GetResult()), 0x80070005u) << "install S_OK: the download's result";
    // Now both parts have failed, and the install result goes before the download's.
    WriteU32(peer.View(), kOffInstallResult, 0x80070643u);
    EXPECT_EQ(static_cast<uint32_t>(chainer.GetResult()), 0x80070643u);

    // A question whose data would run past the view gives its code without data.
    WriteU32(peer.View(), kOffMessageCode, 0x2222);
    WriteU32(peer.View(), kOffMessageDataLength, 0xFFFFFFFFu);
    DWORD code = 0;
    // Starts at 1 so that the 0 expected below proves that the call cleared it.
    DWORD length = 1;
    std::unique_ptr<unsigned char[]> data;
    chainer.GetMessage(code, data, length);
    EXPECT_EQ(code, 0x2222u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    WriteU32(peer.View(), kOffMessageDataLength, 3);
    // The same question as before, now with a length that fits, so the three bytes are handed over
    // in a buffer that the caller owns.
    std::memcpy(peer.View() + kOffMessageData, "abc", 3);
    chainer.GetMessage(code, data, length);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(data.get(), "abc", 3), 0);

    CNamedEvent send;
    ASSERT_TRUE(send.Open(std::wstring(kEventName) + kSendSuffix));
    // Answering stores the response, resets the message code to 0 and signals the send event that
    // the chainee waits on.
    chainer.SetMessageResponse(kIDNO);
    EXPECT_EQ(ReadU32(view, kOffMessageCode), 0u);
    EXPECT_EQ(ReadU32(view, kOffMessageResponse), kIDNO);
    // A timeout of 0 does not wait, so the event must already be signaled when the call above
    // returns.
    EXPECT_EQ(send.Wait(0), WAIT_RESULT_SIGNALED);
}

TEST(ChainerSection, SmallViewsGiveTheDefaults)
{
    rsxtest::CIsolatedUser user;
    struct _tagCase {
        size_t size;
        bool done;
        int progress;
        HRESULT result;
        bool question;
    };
    // A field counts only when the section is long enough to hold it, and otherwise a default
    // stands in. One byte reads as done with kS_FALSE, and progress reads as a full 255 up to 537
    // bytes and as the real 0 from 538 on. Questions are seen from 1072 bytes.
    const _tagCase cases[] = {
        {1, true, 255, kS_FALSE, false},      {12, false, 255, kE_PENDING, false},
        {537, false, 255, kE_PENDING, false}, {538, false, 0, kE_PENDING, false},
        {1071, false, 0, kE_PENDING, false},  {1072, false, 0, kE_PENDING, true},
    };
    for (const auto& c : cases) {
        MmioChainer chainer(L"SmallSection", c.size, L"SmallEvent");
        EXPECT_EQ(chainer.IsDone(), c.done) << c.size;
        EXPECT_EQ(chainer.GetCombinedProgress(), c.progress) << c.size;
        EXPECT_EQ(chainer.GetResult(), c.result) << c.size;
        CNamedSection peer;
        ASSERT_TRUE(peer.Open(L"SmallSection"));
        // The code is written wherever it fits, so the 1071-byte section does hold one. It must
        // still give no question, being one byte short of the 1072 needed.
        if (c.size >= 1064)
            WriteU32(peer.View(), kOffMessageCode, 0x2222);
        DWORD code = 0;
        DWORD length = 0;
        std::unique_ptr<unsigned char[]> data;
        chainer.GetMessage(code, data, length);
        EXPECT_EQ(code != 0, c.question) << c.size;
    }
}

class PrerequisiteRun : public rsxtest::CInstallerTestBase {
protected:
    std::string log = folder.Folder() + "chainee.log";

    void SetUp() override
    {
        CInstallerTestBase::SetUp();
        user.Env().Set("RSX_CHAINEE_LOG", log);
        // Needed per test, since the thinning state is static and would carry over from the driver
        // of the test before.
        CCInnosetupOLInteract::ResetProgressThinning();
    }
};

TEST_F(PrerequisiteRun, FollowsTheChaineeToItsEnd)
{
    std::string installer = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
    {
        // The scope ends the first driver before a second one is made for the same installer.
        CProbeDriver driver(W(installer));
        EXPECT_TRUE(driver.Run());
        driver.WaitFinished();
        ASSERT_EQ(driver.finishedWith.size(), 1u);
        EXPECT_EQ(driver.finishedWith[0], kS_OK);
        EXPECT_EQ(driver.GetPercent(), 100.0);
        ASSERT_FALSE(driver.reports.empty());
        EXPECT_EQ(driver.reports.back(), std::make_pair(W(installer), 100.0));
    }
    std::string text = ReadText(log);
    EXPECT_NE(text.find("arg 0: " + installer + "\n"), std::string::npos) << text;
    // Fixes the order of the arguments and the start of the section name. What follows the
    // underscore is left open.
    EXPECT_NE(text.find("arg 1: /q\narg 2: /verysilent\narg 3: /norestart\narg 4: /pipe\narg 5: TheSectionName_"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("version 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("finished\n"), std::string::npos) << text;
    // The run left the prerequisite registered, and this is what makes the second driver decline
    // to start.
    EXPECT_TRUE(CCInnosetupOLInteract::IsPrerequisitePresent());

    // Now present: nothing is started again.
    std::remove(log.c_str());
    // The log was removed just before, so finding one afterwards would mean that the chainee ran
    // again.
    CProbeDriver again(W(installer));
    EXPECT_FALSE(again.Run());
    EXPECT_TRUE(again.reports.empty());
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(PrerequisiteRun, TwoQueuedDriversKeepTheirOwnObjects)
{
    // Both are queued before the first runs, and the first is destroyed before the second runs.
    std::string installer = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
    auto first = std::make_unique<CProbeDriver>(W(installer));
    auto second = std::make_unique<CProbeDriver>(W(installer));
    EXPECT_TRUE(first->Run());
    // There is no WaitFinished here: the result must have been delivered by the time Run returns.
    ASSERT_EQ(first->finishedWith.size(), 1u);
    EXPECT_EQ(first->finishedWith[0], kS_OK) << "the chainee reported to the driver that started it";
    first.reset();

    // The first run made the prerequisite present. Without this the second Run would return false
    // and start nothing.
    CRegistry::DeleteValue(HKEY_LOCAL_MACHINE, kNetFrameworkKey, L"Release");
    std::remove(log.c_str());
    EXPECT_TRUE(second->Run());
    ASSERT_EQ(second->finishedWith.size(), 1u);
    EXPECT_EQ(second->finishedWith[0], kS_OK);
    std::string text = ReadText(log);
    EXPECT_NE(text.find("finished\n"), std::string::npos) << text;
}

TEST_F(PrerequisiteRun, ChaineeThatDiesGivesFailureThen100)
{
    std::string installer = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
    // In the second plan the chainee dies while it owns the shared mutex, so the driver must not
    // wait for a release that cannot come.
    for (const char* plan : {"crash", "crash-holding-mutex"}) {
        user.Env().Set("RSX_CHAINEE_PLAN", std::string(plan));
        CProbeDriver driver(W(installer));
        // True although the chainee dies: the return value tells that it was started, and the
        // failure arrives through OnFinished.
        EXPECT_TRUE(driver.Run()) << plan;
        ASSERT_EQ(driver.finishedWith.size(), 1u) << plan;
        EXPECT_EQ(driver.finishedWith[0], kE_FAIL) << plan;
        EXPECT_EQ(driver.GetPercent(), 100.0);
        ASSERT_FALSE(driver.reports.empty());
        EXPECT_EQ(driver.reports.back().second, 100.0);
        EXPECT_FALSE(CCInnosetupOLInteract::IsPrerequisitePresent());
    }
    // Unlike a crash, this plan writes a result of its own, which must arrive unchanged instead of
    // as kE_FAIL.
    user.Env().Set("RSX_CHAINEE_PLAN", std::string("fail"));
    CProbeDriver failing(W(installer));
    EXPECT_TRUE(failing.Run());
    ASSERT_EQ(failing.finishedWith.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(failing.finishedWith[0]), 0x80070643u) << "the result the chainee wrote";
}

TEST_F(PrerequisiteRun, AnswersTheChaineesQuestions)
{
    std::string installer = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
    user.Env().Set("RSX_CHAINEE_PLAN", std::string("ask"));
    CProbeDriver driver(W(installer));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(driver.Run());
    std::string out = testing::internal::GetCapturedStdout();
    // 8738 is 0x2222, a code without an answer of its own. It is printed all the same and gets 0
    // in the log below.
    EXPECT_EQ(out, "recieved message: 17235969\nrecieved message: 8738\n");
    std::string text = ReadText(log);
    // The chainee logs the code, the answer and what is left in the code field: 7 is the value of
    // kIDNO, and 0 shows that the driver cleared the question when it answered.
    EXPECT_NE(text.find("answer 17235969 7 code-left 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("answer 8738 0 code-left 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("finished\n"), std::string::npos) << text;
}

TEST_F(PrerequisiteRun, StaleSectionOfAKilledRunDoesNotBreakTheNext)
{
    // A killed setup leaves its section marked done, a pending signal and its mutex held.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Allocated and never deleted, so no destructor removes the named objects and they stay
        // behind as after a kill.
        auto* chainer = new MmioChainer(kSectionName, kSectionSize, kEventName);
        CNamedSection section;
        CNamedEvent event;
        CNamedMutex mutex;
        if (!section.Open(kSectionName) || !event.Open(kEventName) ||
            !mutex.Open(std::wstring(kEventName) + kMutexSuffix))
            _exit(1);
        // With both flags set the old section reads as finished, so a driver that took it over
        // would stop before its own chainee had done anything.
        section.View()[kOffDownloadFinished] = 1;
        section.View()[kOffInstallFinished] = 1;
        event.Set();
        mutex.Lock();
        (void)chainer;
        // Leaves without running destructors of static objects or exit handlers, which belong to
        // the parent's test run.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The child must be gone before the driver starts, so that its mutex is really abandoned. The
    // exit code 1 would mean that the leftovers were not set up.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string installer = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
    CProbeDriver driver(W(installer));
    EXPECT_TRUE(driver.Run());
    ASSERT_EQ(driver.finishedWith.size(), 1u);
    EXPECT_EQ(driver.finishedWith[0], kS_OK);
    EXPECT_NE(ReadText(log).find("finished\n"), std::string::npos);
    EXPECT_TRUE(CCInnosetupOLInteract::IsPrerequisitePresent());
}

TEST_F(PrerequisiteRun, NothingStartsWhenSkippedOrUntrusted)
{
    std::string installer = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
    struct _tagCase {
        const char* what;
        const wchar_t* installNetframe;
        bool tamper;
        bool ran;
    };
    // The two switched-off cases both parse to 1, blank included. The tampered case has the
    // prerequisite enabled, so its signature alone stops it, and 2 runs like an unset value.
    const _tagCase cases[] = {
        {"switched off", L"1", false, false},
        {"switched off with blanks", L" 1", false, false},
        {"tampered", L"0", true, false},
        {"setting 2", L"2", false, true},
    };
    for (const auto& c : cases) {
        // A case that runs leaves the prerequisite present and a log behind. Both are removed so
        // that each case is decided by its own setting and file.
        CRegistry::DeleteValue(HKEY_LOCAL_MACHINE, kNetFrameworkKey, L"Release");
        std::remove(log.c_str());
        // A new copy each time, since the tampered case changes the file on disk.
        std::string path = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
        if (c.tamper)
            Tamper(path);
        CInstallPublic::Instance()->SetInstallNetframe(c.installNetframe);
        CProbeDriver driver(W(path));
        EXPECT_EQ(driver.Run(), c.ran) << c.what;
        EXPECT_EQ(std::filesystem::exists(log), c.ran) << c.what;
        if (!c.ran) {
            EXPECT_TRUE(driver.reports.empty()) << c.what;
        }
    }
    // The setting lives in the object shared through Instance(), so it is cleared before the next
    // driver looks at it.
    CInstallPublic::Instance()->SetInstallNetframe({});
    CProbeDriver missing(W(downloads + "absent.run"));
    EXPECT_FALSE(missing.Run());
}

} // namespace
