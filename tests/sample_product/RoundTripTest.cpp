// The publisher's and the user's path end to end on a loopback server: scripts/sample-server publishes the
// sample product with `restorix-tool publish` and serves it with nginx; `check-server` finds nothing to
// fault, `download` fetches both installers, `install` runs them with the drivers the skin names, and the
// installed program starts and says where it lives.
#include "common/TextHelpers.h"
#include "install_context/InstallPublic.h"
#include "installation/InnosetupOLInteract.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

using rsxtest::ProgramRun;
using rsxtest::RunProgram;
using rsxtest::RunTool;

std::map<std::string, std::string> ReadEnvFile(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

class SampleServerRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramRun started = RunProgram({Script(), "start", state_.Path(), rsxtest::BinaryDir()});
        ASSERT_EQ(started.exitCode, 0) << started.err;
        serverUp_ = true;
        env_ = ReadEnvFile(state_.Folder() + "sample-server.env");
        ASSERT_FALSE(env_["RESTORIX_SKIN_DIR"].empty());
    }
    void TearDown() override
    {
        if (serverUp_)
            RunProgram({Script(), "stop", state_.Path(), rsxtest::BinaryDir()});
    }
    static std::string Script() { return rsxtest::SourceDir() + "/scripts/sample-server"; }

    rsxtest::CIsolatedUser user_;
    rsxtest::CTempFolder state_{"rsx-sample-server"}, programs_{"rsx-programs"};
    std::map<std::string, std::string> env_;
    bool serverUp_ = false;
};

TEST_F(SampleServerRoundTrip, PublishCheckServerDownloadInstallAndStart)
{
    const std::string skin = env_["RESTORIX_SKIN_DIR"];
    EXPECT_NE(rsxtest::ReadFile(state_.Folder() + "logs/publish.out").find("published 2 installer(s)"),
              std::string::npos);

    ProgramRun check = RunTool({"check-server", skin});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out.find("FAIL"), std::string::npos) << check.out;

    ProgramRun download = RunTool({"download", skin});
    ASSERT_EQ(download.exitCode, 0) << download.out << download.err;
    const std::string downloads = user_.Home() + "/Downloads/";
    const std::string product = downloads + "BrindlexRestorixSetup.run";
    const std::string prerequisite = downloads + "NDP452-Prerequisite.run";
    ASSERT_TRUE(fs::exists(product)) << download.out;
    ASSERT_TRUE(fs::exists(prerequisite)) << download.out;

    const std::string folder = programs_.Folder() + "Brindlex Restorix";
    user_.Env().Set("RSX_SAMPLE_INSTALL_MS", "200");
    ProgramRun install = RunTool({"install", "--dir", folder, skin, prerequisite, product});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    EXPECT_NE(install.out.find(prerequisite + ": 100.0%"), std::string::npos) << install.out;
    EXPECT_NE(install.out.find("\nBrindlex Restorix: "), std::string::npos) << "the product's progress\n" << install.out;
    EXPECT_NE(install.out.find(folder + "/Brindlex Restorix: installed"), std::string::npos) << install.out;

    EXPECT_EQ(CRegistry::QueryString(HKEY_LOCAL_MACHINE, kUninstallKey, kInstallLocationValue).value_or(L""),
              Utf8ToWide(folder));
    EXPECT_EQ(CRegistry::QueryDword(HKEY_LOCAL_MACHINE, kNetFrameworkKey, L"Release").value_or(0), kFirstRelease452);
    const std::string record = rsxtest::ReadFile(folder + "/install-record.txt");
    EXPECT_NE(record.find("folder=" + folder + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("installer=" + product + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("language=english\n"), std::string::npos) << record;
    EXPECT_NE(rsxtest::ReadFile(folder + "/Innosetuplog.txt").find("/DIR=" + folder), std::string::npos);

    // The installed program is the real one: it starts (off screen), says where it lives and ends by itself.
    user_.Env().Set("SDL_VIDEODRIVER", "offscreen");
    user_.Env().Set("RSX_SAMPLE_PRODUCT_SECONDS", "1");
    // Started through a second name for the same file: the product driver of a test running in parallel ends
    // every process whose program file is named like the product.
    fs::create_hard_link(folder + "/Brindlex Restorix", folder + "/round-trip-run");
    ProgramRun started = RunProgram({folder + "/round-trip-run"});
    EXPECT_EQ(started.exitCode, 0) << started.err;
    EXPECT_EQ(started.out, "Brindlex Restorix 8.0.0 (sample) started in " + folder + "\n");
}

} // namespace
