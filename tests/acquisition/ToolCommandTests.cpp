// restorix-tool's manifest, download and check-server commands, run as a publisher would run them.
#include "tests/acquisition/ServerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

using namespace acqtest;

namespace {

// Runs the tool with `args`; returns its exit code and everything it printed.
int RunTool(const std::vector<std::string>& args, std::string& output)
{
    rsxtest::ProgramRun run = rsxtest::RunTool(args);
    output = run.out + run.err;
    return run.exitCode;
}

// True when a line starting with "FAIL" holds `finding`.
bool HasFailLine(const std::string& out, const std::string& finding)
{
    for (size_t at = out.find(finding); at != std::string::npos; at = out.find(finding, at + 1)) {
        size_t lineStart = out.rfind('\n', at);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        if (out.compare(lineStart, 4, "FAIL") == 0)
            return true;
    }
    return false;
}

// Runs the tool's download of `skin` until the part file `part` holds at least `bytes` (30 s at most), then
// ends it with `signal` and waits for it; returns what the part file holds then.
int64_t DownloadUntil(const std::string& skin, const std::string& part, int64_t bytes, int signal)
{
    rsxtest::CTempFolder capture{"rsx-resume-out"};
    pid_t pid = rsxtest::SpawnProgram({rsxtest::ToolPath(), "download", skin}, capture.Folder() + "out",
                                      capture.Folder() + "err");
    if (pid < 0)
        return -1;
    auto held = [&part] {
        std::error_code error;
        auto size = std::filesystem::file_size(part, error);
        return error ? int64_t(-1) : static_cast<int64_t>(size);
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (held() < bytes && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    return held();
}

class AcquisitionTool : public CServerTest {
protected:
    // Both architectures' manifests on nginx get `body`; returns the skin folder that points there.
    std::string PublishManifest(const std::string& body)
    {
        for (const char* arch : {"x86", "x64"})
            ServeFromNginx(std::string("download/rsx8/rsx_setup_trial_") + arch + ".ini", body);
        std::string skin = user_->Root() + "/skin";
        std::filesystem::create_directories(skin);
        WriteFile(skin + "/Config.ini", "[Config]\r\nexe=CConfigOLInteract\r\n[Download]\r\nserver_host=127.0.0.1:" +
                                            std::to_string(Servers().nginxPort) + "\r\nca_bundle=" + CaBundle() + "\r\n");
        return skin;
    }
};

} // namespace

TEST(AcquisitionToolManifest, PrintsAddressesAndOfflineLinkAsJson)
{
    rsxtest::CTempFolder dir;
    WriteFile(dir.Folder() + "with.ini", "[s]\r\nurl=https://h/b.run,https://h/a.run\r\noff=https://h/full.zip");
    WriteFile(dir.Folder() + "without.ini", "x=A\"B");
    std::string out;
    EXPECT_EQ(RunTool({"manifest", dir.Folder() + "with.ini"}, out), 0);
    EXPECT_EQ(out, "{\"addresses\": [\"https://h/a.run\", \"https://h/b.run\"], \"offline\": \"https://h/full.zip\"}\n");
    EXPECT_EQ(RunTool({"manifest", dir.Folder() + "without.ini"}, out), 0);
    EXPECT_EQ(out, "{\"addresses\": [\"A\\\"B\"], \"offline\": null}\n");
    EXPECT_NE(RunTool({"manifest", dir.Folder() + "missing.ini"}, out), 0);
}

// One test for every command that needs the fixed manifest address, so no two runs share it at once.
TEST_F(AcquisitionTool, DownloadsChecksAndNamesWhatFailed)
{
    std::string name = UniqueName("tool") + ".run";
    std::string bytes = RandomBytes(1500000);
    std::string url = ServeFromNginx(name, bytes, 1705555555);
    std::string skin = PublishManifest("[setup]\r\nurl=" + url + "\r\noff=https://www.brindlex.example/full.zip");
    std::string out;
    ASSERT_EQ(RunTool({"download", skin}, out), 0) << out;
    std::string target = user_->Home() + "/Downloads/" + name;
    EXPECT_NE(out.find("complete: " + target), std::string::npos) << out;
    EXPECT_EQ(FileSha256(target), Sha256(bytes));

    EXPECT_EQ(RunTool({"check-server", skin}, out), 0) << out;
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;

    std::string unverified = WrongHostUrl("ok/100/" + UniqueName("other") + ".run");
    skin = PublishManifest("url=" + unverified + "\r\n");
    EXPECT_EQ(RunTool({"download", skin}, out), 1);
    EXPECT_NE(out.find("no usable size for " + unverified), std::string::npos) << out;

    skin = PublishManifest("url=" + FaultUrl("error503/5000/" + UniqueName("busy") + ".run") + "\r\n");
    EXPECT_EQ(RunTool({"download", skin}, out), 1);
    EXPECT_NE(out.find("download failed: "), std::string::npos) << out;
    EXPECT_NE(out.find("HTTP response code said error"), std::string::npos) << out;

    std::string moved = FaultUrl("redirecthead/100/" + UniqueName("moved") + ".run");
    std::string undated = FaultUrl("nolastmod/100/" + UniqueName("undated") + ".run");
    std::string whole = FaultUrl("ignorerange/100/" + UniqueName("whole") + ".run");
    skin = PublishManifest("[setup]\nurl=" + moved + "," + undated + "," + whole + "\r\n");
    EXPECT_EQ(RunTool({"check-server", skin}, out), 1);
    // Each finding is on a FAIL line of its own.
    for (const std::string& finding :
         {std::string("rsx_setup_trial_x64.ini: every line ends in CR LF"), moved + ": HEAD answers 302", undated + ": modification time missing",
          whole + ": range request answers 200"})
        EXPECT_TRUE(HasFailLine(out, finding)) << finding << "\n" << out;
    EXPECT_EQ(out.find("FAIL  " + undated + ": range"), std::string::npos) << out;
}

// The windowless run holds a bounded number of transfers open, so a long manifest completes even where the
// program cannot raise its descriptor limit (soft and hard both low).
TEST_F(AcquisitionTool, ManyFilesArriveUnderALowDescriptorLimit)
{
    const int files = 100;
    std::string list;
    std::vector<std::pair<std::string, std::string>> served;  // name, bytes
    for (int i = 0; i < files; ++i) {
        std::string name = UniqueName("many") + ".run";
        std::string bytes = RandomBytes(1000 + i);
        list += (i ? "," : "") + ServeFromNginx(name, bytes);
        served.emplace_back(name, bytes);
    }
    std::string skin = PublishManifest("url=" + list + "\r\n");
    rsxtest::ProgramRun run = rsxtest::RunProgram({RSX_FD_LIMIT_LAUNCHER, "64", rsxtest::ToolPath(), "download", skin});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const auto& [name, bytes] : served)
        EXPECT_EQ(FileSha256(user_->Home() + "/Downloads/" + name), Sha256(bytes)) << name;
}

// A failed run names the segments that were tried and only counts those that were still waiting for their turn.
TEST_F(AcquisitionTool, FailureCountsTheSegmentsThatNeverStarted)
{
    // In address order: seven files that keep their places busy, the failing one in the eighth place, and three
    // that wait behind them.
    std::string list;
    for (int i = 0; i < 7; ++i)
        list += FaultUrl("crawl/30000/" + UniqueName("busy") + ".run") + ",";
    std::string failing = FaultUrl("error503/5000/" + UniqueName("failing") + ".run");
    list += failing;
    for (int i = 0; i < 3; ++i)
        list += "," + FaultUrl("ok/5000/" + UniqueName("queued") + ".run");
    std::string skin = PublishManifest("url=" + list + "\r\n");
    std::string out;
    EXPECT_EQ(RunTool({"download", skin}, out), 1);
    EXPECT_NE(out.find("download failed: "), std::string::npos) << out;
    EXPECT_NE(out.find(failing + " (segment 0)"), std::string::npos) << out;
    EXPECT_NE(out.find("more segment(s) not started"), std::string::npos) << out;
}

// A run cut off part way leaves its part file and record; the next run asks only for the bytes that are
// missing, unless the server's file changed since, which is then fetched whole.
TEST_F(AcquisitionTool, NextRunResumesThePartFileWhileTheServersFileIsUnchanged)
{
    struct _tagCase {
        const char* mode;  // crawl: the same file on the second run; touched: a newer file by then
        int signal;
        int64_t pastFirstBlock;  // bytes beyond the first block the server sends at once
        bool resumes;
    };
    const _tagCase cases[] = {{"crawl", SIGKILL, 0, true}, {"crawl", SIGTERM, 3, true}, {"touched", SIGKILL, 0, false}};
    const int64_t size = 300000, firstBlock = size / 3;
    for (const _tagCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " signal " + std::to_string(c.signal));
        std::string name = UniqueName("resume") + ".run";
        std::string skin =
            PublishManifest("url=" + FaultUrl(std::string(c.mode) + "/" + std::to_string(size) + "/" + name) + "\r\n");
        std::string target = user_->Home() + "/Downloads/" + name;
        int64_t held = DownloadUntil(skin, target + "_0", firstBlock + c.pastFirstBlock, c.signal);
        ASSERT_GE(held, firstBlock + c.pastFirstBlock);
        ASSERT_TRUE(std::filesystem::exists(target + "_p"));

        std::string out;
        ASSERT_EQ(RunTool({"download", skin}, out), 0) << out;
        EXPECT_EQ(ReadFile(target), PatternBytes(0, size));
        std::vector<std::string> gets;
        for (const std::string& line : FaultLog(name)) {
            if (line.rfind("GET ", 0) == 0)
                gets.push_back(line);
        }
        const std::string last = "-" + std::to_string(size - 1) + " ";
        ASSERT_EQ(gets.size(), 2u) << ::testing::PrintToString(gets);
        EXPECT_NE(gets[0].find(" bytes=0" + last), std::string::npos) << gets[0];
        EXPECT_NE(gets[1].find(" bytes=" + std::to_string(c.resumes ? held : 0) + last), std::string::npos)
            << gets[1];
        EXPECT_FALSE(std::filesystem::exists(target + "_0"));
        EXPECT_FALSE(std::filesystem::exists(target + "_p"));
    }
}
