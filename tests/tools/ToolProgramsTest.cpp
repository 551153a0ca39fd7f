// restorix-tool's two programs: the engine commands run without loading any window library, and the window
// commands, which restorix-tool hands to restorix-tool-window beside it, still answer to "restorix-tool CMD".
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

const std::string kShippedSkin = rsxtest::BinaryDir() + "/bin/skin_anima";

// The file names of the shared libraries a run of the tool initialised, as the dynamic loader reports them
// (LD_DEBUG=libs); also the run itself, with the loader's lines left in its error output.
std::set<std::string> LibrariesLoaded(const std::vector<std::string>& args, rsxtest::ProgramRun& run)
{
    rsxtest::CScopedEnv env;
    env.Set("LD_DEBUG", "libs");
    run = rsxtest::RunTool(args);
    std::set<std::string> names;
    std::istringstream lines(run.err);
    const std::string marker = "calling init: ";
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(marker);
        if (at != std::string::npos)
            names.insert(std::filesystem::path(line.substr(at + marker.size())).filename().string());
    }
    return names;
}

// The first library of `names` that belongs to the window stack, or "" when there is none.
std::string WindowLibraryAmong(const std::set<std::string>& names)
{
    for (const std::string& name : names)
        for (const char* window : {"libSDL2", "libcairo", "libpango", "libX11", "libwayland", "libpulse",
                                   "libharfbuzz", "libfontconfig", "libfreetype", "libpugixml"})
            if (name.rfind(window, 0) == 0)
                return name;
    return {};
}

class ToolPrograms : public ::testing::Test {
protected:
    rsxtest::CIsolatedUser user_;
    rsxtest::CTempFolder work_{"rsx-tool-programs"};
};

TEST_F(ToolPrograms, EngineCommandsLoadNoWindowLibrary)
{
    rsxtest::WriteFile(work_.Folder() + "manifest.ini", "[s]\r\nurl=https://h/a.run\r\n");
    const std::vector<std::vector<std::string>> runs{
        {"--help"},
        {"manifest", work_.Folder() + "manifest.ini"},
        {"config", kShippedSkin},
        {"languages", kShippedSkin},
        {"translate", kShippedSkin, "de", "Install Now"},
        {"verify", kShippedSkin, work_.Folder() + "manifest.ini"},
        {"download"},
        {"install"},
    };
    for (const auto& args : runs) {
        rsxtest::ProgramRun run;
        std::set<std::string> loaded = LibrariesLoaded(args, run);
        SCOPED_TRACE(args[0]);
        // The loader's report is there at all (a run that loads libcurl lists it).
        EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(),
                                [](const std::string& n) { return n.rfind("libcurl", 0) == 0; }))
            << run.err.substr(0, 2000);
        EXPECT_EQ(WindowLibraryAmong(loaded), "");
    }
}

TEST_F(ToolPrograms, WindowCommandsRunThroughTheTool)
{
    rsxtest::ProgramRun run;
    std::set<std::string> loaded = LibrariesLoaded({"check-skin", kShippedSkin}, run);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err.substr(0, 2000);
    // The shipped skin has no findings; the check ran in the window program, which draws text.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(WindowLibraryAmong(loaded), "");

    std::string png = work_.Folder() + "main.png";
    run = rsxtest::RunTool({"render", kShippedSkin, "MainUI.xml", png});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(rsxtest::ReadFile(png).substr(1, 3), "PNG");

    // Their arguments reach them unchanged: a usage error names the command as users call it.
    run = rsxtest::RunTool({"check-skin"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "restorix-tool: usage: restorix-tool check-skin SKIN_DIR\n");
}

TEST_F(ToolPrograms, HelpListsEngineAndWindowCommands)
{
    rsxtest::ProgramRun run = rsxtest::RunTool({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* command : {"\n  manifest ", "\n  download ", "\n  publish ", "\n  render ", "\n  effect ",
                                "\n  check-skin "})
        EXPECT_NE(run.out.find(command), std::string::npos) << command;
    run = rsxtest::RunTool({"no-such-command"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("unknown command 'no-such-command'"), std::string::npos) << run.err;
}

TEST_F(ToolPrograms, WindowCommandWithoutTheWindowProgramFailsClearly)
{
    // restorix-tool copied alone into a folder: its engine commands work, a window command says what is missing.
    std::string lone = work_.Folder() + "restorix-tool";
    std::filesystem::copy_file(rsxtest::ToolPath(), lone);
    rsxtest::ProgramRun run = rsxtest::RunProgram({lone, "--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    run = rsxtest::RunProgram({lone, "check-skin", kShippedSkin});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("restorix-tool: the command 'check-skin' needs " + work_.Folder() + "restorix-tool-window"),
              std::string::npos)
        << run.err;
}

} // namespace
