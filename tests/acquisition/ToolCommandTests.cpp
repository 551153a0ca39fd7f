// restorix-tool's manifest, download and check-server commands, run as a publisher would run them.
#include "tests/acquisition/ServerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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
