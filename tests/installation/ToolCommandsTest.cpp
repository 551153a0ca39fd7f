#include "tests/installation/InstallerFixtures.h"

#include <sys/stat.h>


namespace {

using rsxtest::ReadText;

// Runs restorix-tool with `args`; its standard output lands in `out`. Returns the exit code.
int RunTool(const std::vector<std::string>& args, std::string& out)
{
    rsxtest::ProgramRun run = rsxtest::RunTool(args);
    out = run.out;
    return run.exitCode;
}

class ToolCommands : public rsxtest::CInstallerTestBase {};

TEST_F(ToolCommands, SignAndVerify)
{
    std::string file = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run", false);
    std::string out;
    EXPECT_EQ(RunTool({"verify", skinFolder, file}, out), 1);
    EXPECT_NE(out.find("not trusted (the file carries no signature)"), std::string::npos) << out;
    EXPECT_EQ(RunTool({"sign", "--key", signer + ".key", "--cert", signer + ".crt", file}, out), 0) << out;
    EXPECT_EQ(RunTool({"verify", skinFolder, file}, out), 0);
    EXPECT_NE(out.find(": trusted ("), std::string::npos) << out;
    Tamper(file);
    EXPECT_EQ(RunTool({"verify", skinFolder, file}, out), 1);
    EXPECT_NE(out.find("does not match"), std::string::npos) << out;
    EXPECT_EQ(RunTool({"sign", file}, out), 2);
}

TEST_F(ToolCommands, InstallRunsEachDriverAndChecksTheProgramFile)
{
    std::string prerequisite = SignedCopy(RSX_PREREQUISITE_FIXTURE, "NDP452-Prerequisite.run");
    std::string product = SignedCopy(RSX_PRODUCT_FIXTURE, "BrindlexRestorixSetup.run");
    std::string target = folder.Folder() + "target dir";
    std::string out;
    EXPECT_EQ(RunTool({"install", "--dir", target, skinFolder, prerequisite, product}, out), 0) << out;
    EXPECT_NE(out.find(prerequisite + ": started\n"), std::string::npos) << out;
    EXPECT_NE(out.find(product + ": started\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Brindlex Restorix: "), std::string::npos) << out;
    EXPECT_NE(out.find(target + "/Brindlex Restorix: installed\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(target + "/Brindlex Restorix"));

    // Untrusted: nothing is installed and the tool says so.
    std::string other = folder.Folder() + "other dir";
    Tamper(product);
    EXPECT_EQ(RunTool({"install", "--dir", other, skinFolder, product}, out), 1) << out;
    EXPECT_NE(out.find(other + "/Brindlex Restorix: missing\n"), std::string::npos) << out;
    EXPECT_NE(out.find(product + ": refused: "), std::string::npos) << out;
}

// A FIFO given as the installer is not waited on: verify and install refuse it at once.
TEST_F(ToolCommands, AFifoAsTheInstallerIsRefusedAtOnce)
{
    std::string fifo = downloads + "BrindlexRestorixSetup.run";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0700), 0);
    std::string out;
    EXPECT_EQ(RunTool({"verify", skinFolder, fifo}, out), 1);
    EXPECT_NE(out.find("not trusted (the file cannot be read (" + fifo + ": not a regular file))"), std::string::npos)
        << out;
    std::string target = folder.Folder() + "target dir";
    EXPECT_EQ(RunTool({"install", "--dir", target, skinFolder, fifo}, out), 1) << out;
    EXPECT_NE(out.find(target + "/Brindlex Restorix: missing\n"), std::string::npos) << out;
}

} // namespace
