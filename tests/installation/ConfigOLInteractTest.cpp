/*
 * Exercises the installer driver at three levels: the parameter text it builds, the progress file
 * it reads and whole runs of a signed fixture installer. In a run, progress goes from the text
 * file the installer writes through the driver's polling into a callback, where a locked collector
 * keeps it. The tests call Run and then WaitFinished before they judge the outcome. Mark and hold
 * files, named in environment variables, show whether the installer started and keep it alive at a
 * chosen point.
 */
#include "install_context/InstallPublic.h"
#include "common/TextHelpers.h"
#include "installation/ConfigOLInteract.h"
#include "platform/CommandLine.h"
#include "tests/installation/InstallerFixtures.h"
#include "tests/support/NonRegularFiles.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using rsxtest::ReadText;
using rsxtest::W;

// Collects progress reports from any thread.
struct CReports {
    // Guards items, since reports may arrive on another thread while the test reads them.
    std::mutex lock;
    std::vector<std::pair<std::wstring, double>> items;
    ProgressCallback Callback()
    {
        // The lambda keeps a pointer to this object, so the collector must outlive the driver. The
        // tests declare it first, which makes it the last of the two to be destroyed.
        return [this](const std::wstring& name, const double& value) {
            std::lock_guard<std::mutex> guard(lock);
            items.emplace_back(name, value);
        };
    }
    // Returns a copy, so a test can walk through the reports without holding the lock.
    std::vector<std::pair<std::wstring, double>> Snapshot()
    {
        std::lock_guard<std::mutex> guard(lock);
        return items;
    }
};

// Opens the inherited finished flag to the test, which watches polling end while Run is still busy
// on another thread.
class CFinishedProbe : public CConfigOLInteract {
public:
    using CConfigOLInteract::CConfigOLInteract;
    bool Finished() const { return finished; }
};

TEST(ConfigOLInteractParameters, Text)
{
    // The work folder brings its own trailing slash, while one is inserted between the install
    // folder and the log name. The language is lower-cased, and false becomes /agreeImprove=0.
    std::wstring text = CConfigOLInteract::BuildParameters(L"/tmp/restorix-setup-1000/", L"/opt/Brindlex Restorix",
                                                           L"English", false);
    EXPECT_EQ(text, L"/progress=\"/tmp/restorix-setup-1000/progress.txt\" /VERYSILENT "
                    L"/LOG=\"/opt/Brindlex Restorix/Innosetuplog.txt\" /NORESTART /DIR=\"/opt/Brindlex Restorix\" "
                    L"/LANG=english /agreeImprove=0 /online");
    EXPECT_NE(CConfigOLInteract::BuildParameters(L"/w/", L"/d", L"ChineseSimplified", true)
                  .find(L"/LANG=chinesesimplified /agreeImprove=1 /online"),
              std::wstring::npos);
}

TEST(ConfigOLInteractParameters, AFolderWithQuotesStaysOneArgument)
{
    // The quotes would close the argument early and add switches, and the final backslash would
    // escape the closing quote. Both must come back as plain characters of the folder.
    const std::wstring folder = L"/opt/x\" /SUPPRESSMSGBOXES /DIR=\"/etc\\";
    auto args = SplitCommandLine(CConfigOLInteract::BuildParameters(L"/w/", folder, L"english", true));
    // The eight are /progress, /VERYSILENT, /LOG, /NORESTART, /DIR, /LANG, /agreeImprove and
    // /online, hence the indexes 2 and 4 below.
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[2], L"/LOG=" + folder + L"/Innosetuplog.txt");
    EXPECT_EQ(args[4], L"/DIR=" + folder);
}

TEST(ConfigOLInteractParameters, TextThatWouldBeCutIsRefused)
{
    // Built with an empty folder to measure the fixed text. What is left up to the limit is shared
    // by the two copies of the folder.
    const std::wstring base = CConfigOLInteract::BuildParameters(L"/w/", L"", L"english", true);
    // The folder appears twice, plus the log name once.
    size_t room = kMaxParameterChars - base.size();
    std::wstring fits(room / 2, L'a');
    std::wstring text = CConfigOLInteract::BuildParameters(L"/w/", fits, L"english", true);
    EXPECT_LE(text.size(), kMaxParameterChars);
    EXPECT_FALSE(text.empty());
    // Halving the room leaves at most one character unused. Two more characters in the folder add
    // four to the text, so it must pass the limit, and the answer is an empty string rather than a
    // shortened text.
    EXPECT_TRUE(CConfigOLInteract::BuildParameters(L"/w/", fits + L"aa", L"english", true).empty());
}

TEST(ConfigOLInteractProgress, FirstLines)
{
    struct _tagCase {
        const char* content;  // null: no file
        double percent;
        bool reported;
    };
    // The leading number of the first line counts and is held within 0 to 100: -3 gives 0, and 150
    // and 1e999 give 100. Text without a number and nan are reported as 0, while an empty or
    // absent file gives 0 with no report.
    const _tagCase cases[] = {
        {"42.5\n", 42.5, true},    {"abc\n", 0, true},       {"100", 100, true},   {"  7 percent\n50\n", 7, true},
        {"1e2\n", 100, true},      {"-3\n", 0, true},        {"150\n", 100, true}, {"", 0, false},
        {nullptr, 0, false},       {"nan\n", 0, true},       {"inf\n", 100, true}, {"-inf\n", 0, true},
        {"1e999\n", 100, true},    {"-0.5\n", 0, true},
    };
    rsxtest::CTempFolder folder;
    for (const auto& c : cases) {
        std::string progress = folder.Folder() + "progress.txt";
        // The folder is shared by the cases, so the file of the previous one has to go before the
        // case that wants no file.
        std::remove(progress.c_str());
        if (c.content)
            std::ofstream(progress) << c.content;
        CReports reports;
        CConfigOLInteract driver(*CInstallPublic::Instance(), L"/d/setup.run", W(progress), L"",
                                 reports.Callback());
        EXPECT_DOUBLE_EQ(driver.GetPercent(), c.percent) << (c.content ? c.content : "(no file)");
        auto items = reports.Snapshot();
        // An ASSERT, because items[0] is read next.
        ASSERT_EQ(items.size(), c.reported ? 1u : 0u) << (c.content ? c.content : "(no file)");
        if (c.reported) {
            EXPECT_EQ(items[0].first, L"/d/setup.run");
            EXPECT_DOUBLE_EQ(items[0].second, c.percent);
        }
        if (c.content) {
            // The copy lies beside the original with a 1 added to its name, progress.txt1.
            EXPECT_EQ(ReadText(progress + "1"), c.content) << "read through the copy";
        }
    }
    // Without a progress path the answer is 0, even when no callback is given.
    CConfigOLInteract noFile(*CInstallPublic::Instance(), L"/d/setup.run", L"", L"", {});
    EXPECT_EQ(noFile.GetPercent(), 0);
}

// What sits at the progress file's name is planted by anyone who can write there: it is read only as a
// small regular file, so nothing blocks, nothing is copied without end and nothing is reported.
TEST(ConfigOLInteractProgress, OnlySmallRegularFilesAreRead)
{
    struct _tagCase {
        const char* what;
        std::function<void(const std::string&)> plant;
    };
    std::vector<_tagCase> cases = {
        {"oversized", [](const std::string& path) { std::ofstream(path) << "50\n" << std::string(1 << 20, 'x'); }},
    };
    for (const auto& kind : rsxtest::kNonRegularFiles)
        cases.push_back({kind.what, kind.plant});
    for (const auto& c : cases) {
        // A new folder per case, so that nothing planted earlier is in the way of the next plant.
        rsxtest::CTempFolder folder;
        std::string progress = folder.Folder() + "progress.txt";
        c.plant(progress);
        CReports reports;
        CConfigOLInteract driver(*CInstallPublic::Instance(), L"/d/setup.run", W(progress), L"",
                                 reports.Callback());
        EXPECT_EQ(driver.GetPercent(), 0) << c.what;
        EXPECT_TRUE(reports.Snapshot().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(progress + "1")) << c.what << ": no copy is left";
    }
}

class ConfigOLInteractRun : public rsxtest::CInstallerTestBase {
protected:
    // Must name the file that the parameters pass as /progress, which is progress.txt in the work
    // folder. With another path the driver would poll a file that the installer does not write.
    std::wstring ProgressFile() { return CInstallPublic::Instance()->GetWorkDir() + L"progress.txt"; }
    std::string InstallDir() { return WideToUtf8(CInstallPublic::Instance()->GetInstallDir()); }
};

TEST_F(ConfigOLInteractRun, InstallsTheProductWithProgress)
{
    std::string installer = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
    CReports reports;
    CConfigOLInteract driver(*CInstallPublic::Instance(), W(installer), ProgressFile(), L"Brindlex Restorix",
                             reports.Callback());
    EXPECT_TRUE(driver.Run());
    // Comes before the log and reports are read, so that the run is over by then.
    driver.WaitFinished();

    EXPECT_TRUE(std::filesystem::exists(InstallDir() + "/Brindlex Restorix"));
    std::string log = ReadText(InstallDir() + "/Innosetuplog.txt");
    // The newline in the search text pins the whole value. Without it a longer folder that begins
    // the same way would match too.
    EXPECT_NE(log.find("/DIR=" + InstallDir() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("/LANG=english\n"), std::string::npos) << log;
    EXPECT_NE(log.find("/agreeImprove=0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("/progress=" + WideToUtf8(ProgressFile()) + "\n"), std::string::npos) << log;
    EXPECT_EQ(ReadInstalledLocation(), W(InstallDir()));

    auto items = reports.Snapshot();
    ASSERT_FALSE(items.empty());
    double last = -1;
    for (const auto& [name, value] : items) {
        EXPECT_EQ(name, L"Brindlex Restorix");
        EXPECT_GE(value, last) << "progress never goes back";
        EXPECT_LE(value, 100);
        last = value;
    }
}

TEST_F(ConfigOLInteractRun, ProgressOf100EndsPollingBeforeTheProcess)
{
    std::string installer = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
    std::string hold = folder.Folder() + "release";
    // Has to be set before Run, because a child process gets its environment when it starts.
    user.Env().Set("RSX_PRODUCT_HOLD_FILE", hold);
    CReports reports;
    CFinishedProbe driver(*CInstallPublic::Instance(), W(installer), ProgressFile(), L"", reports.Callback());
    // Atomic, since the runner thread writes it while this thread reads it.
    std::atomic<bool> returned{false};
    std::thread runner([&] {
        driver.Run();
        returned = true;
    });
    // The installer holds on after writing 100 until the release file appears.
    while (!driver.Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // No race here: the installer cannot exit before the release file exists, so Run cannot have
    // returned although polling has already ended at 100.
    EXPECT_FALSE(returned.load()) << "the installer is still running";
    auto items = reports.Snapshot();
    ASSERT_FALSE(items.empty());
    EXPECT_DOUBLE_EQ(items.back().second, 100);
    // Must come before the join, which would otherwise wait for an installer that is itself
    // waiting for this file.
    std::ofstream(hold) << "go";
    runner.join();
    driver.WaitFinished();
    EXPECT_TRUE(returned.load());
}

TEST_F(ConfigOLInteractRun, UntrustedInstallersAreNotStarted)
{
    std::string mark = folder.Folder() + "started";
    // The fixture creates this file when it runs, so its absence proves that a refused installer
    // was not executed.
    user.Env().Set("RSX_PRODUCT_MARK_FILE", mark);
    struct _tagCase {
        const char* what;
        bool sign;
        bool tamper;
        bool trustSection;
    };
    const _tagCase cases[] = {
        {"tampered", true, true, true},
        {"unsigned", false, false, true},
        {"publisher not named by the skin", true, false, false},
    };
    for (const auto& c : cases) {
        WriteConfig(c.trustSection);
        // Each case gets a new copy and a newly written configuration, so the damage or missing
        // trust of one case does not carry over.
        std::string installer = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run", c.sign);
        if (c.tamper)
            Tamper(installer);
        CConfigOLInteract driver(*CInstallPublic::Instance(), W(installer), ProgressFile(), L"", {});
        EXPECT_FALSE(driver.Run()) << c.what << ": a refused installer is no success";
        driver.WaitFinished();
        EXPECT_EQ(driver.GetStartOutcome(), START_REFUSED) << c.what;
        EXPECT_FALSE(driver.GetStartReason().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(mark)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(InstallDir() + "/Brindlex Restorix")) << c.what;
    }
    // The same installer, trusted, does start.
    WriteConfig(true);
    std::string installer = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
    CConfigOLInteract driver(*CInstallPublic::Instance(), W(installer), ProgressFile(), L"", {});
    EXPECT_TRUE(driver.Run());
    driver.WaitFinished();
    EXPECT_EQ(driver.GetStartOutcome(), START_STARTED);
    // Shows that a start does leave the mark, which gives the absence checks above their meaning.
    EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST_F(ConfigOLInteractRun, FolderTooLongForTheParameterTextIsNotInstalled)
{
    std::string mark = folder.Folder() + "started";
    user.Env().Set("RSX_PRODUCT_MARK_FILE", mark);
    std::string installer = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
    std::string deep = folder.Folder() + "programs";
    // Four names of 150 characters with their slashes add 604 characters, and the parameter text
    // carries the folder twice, so over 1208. Each single name stays below the usual Linux limit
    // of 255 bytes, so the length of the text is what stops the run.
    for (int i = 0; i < 4; ++i)
        deep += "/" + std::string(150, char('a' + i));
    CInstallPublic::Instance()->SetInstallDir(W(deep));
    CConfigOLInteract driver(*CInstallPublic::Instance(), W(installer), ProgressFile(), L"", {});
    EXPECT_FALSE(driver.Run());
    driver.WaitFinished();
    // A failure and not a refusal, as the installer is signed and its publisher is not in
    // question.
    EXPECT_EQ(driver.GetStartOutcome(), START_FAILED);
    EXPECT_FALSE(std::filesystem::exists(mark));
    EXPECT_FALSE(std::filesystem::exists(deep + "/Brindlex Restorix"));
}

TEST_F(ConfigOLInteractRun, MissingInstallerEndsAtOnce)
{
    CConfigOLInteract driver(*CInstallPublic::Instance(), W(downloads + "absent.run"), ProgressFile(), L"", {});
    EXPECT_FALSE(driver.Run());
    // Rules out a start without fixing which of the other outcomes is given.
    EXPECT_NE(driver.GetStartOutcome(), START_STARTED);
    driver.WaitFinished();
    EXPECT_TRUE(std::filesystem::is_directory(InstallDir())) << "the folder is made before the start";
}

} // namespace
