// ShellOpen: programs start directly in their folder, links and documents go to the desktop opener as one
// argument, and anything the opener could misread is refused.
#include "platform/Shell.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Waits for a started helper to leave its record; the helper runs asynchronously.
std::string AwaitFile(const fs::path& path)
{
    // Polls every 10 ms for up to about ten seconds. On a timeout the open below fails and the
    // result is an empty string, so the caller's comparison reports it.
    for (int i = 0; i < 1000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the file before its commands have written to it, and the program's script
    // appends a second part, so a file that exists may still be incomplete.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Widens byte by byte, which is right only for ASCII text.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bin_ = fs::path(user_.Root()) / "bin";
        record_ = fs::path(user_.Root()) / "opener-args";
        // The fake opener writes each argument on a line of its own.
        rsxtest::WriteScript(bin_ / "xdg-open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record_.string() + "'\n");
        // PATH holds this one folder, so the machine's own opener cannot be found through it. The
        // scripts get by with what the shell has built in.
        user_.Env().Set("PATH", bin_.string());
    }
    rsxtest::CIsolatedUser user_;
    fs::path bin_, record_;
};

TEST_F(ShellOpenTest, ProgramStartsDirectlyInItsOwnFolderOrTheGivenOne)
{
    fs::path app = fs::path(user_.Root()) / "My Apps" / "tool";
    fs::path marker = fs::path(user_.Root()) / "ran";
    // Records the working folder on one line, then the argument count without a line end, hence
    // the expected folder + "\n0".
    rsxtest::WriteScript(app, "pwd > '" + marker.string() + "'\nprintf '%s' \"$#\" >> '" + marker.string() + "'\n");
    ASSERT_TRUE(ShellOpen(W(app.string())));
    EXPECT_EQ(AwaitFile(marker), app.parent_path().string() + "\n0");
    EXPECT_FALSE(fs::exists(record_)) << "a program must not go through the opener";

    // Without this, AwaitFile would return at once with the first run's record.
    fs::remove(marker);
    ASSERT_TRUE(ShellOpen(W(app.string()), W(user_.Root())));
    EXPECT_EQ(AwaitFile(marker), user_.Root() + "\n0");
}

TEST_F(ShellOpenTest, LinksAndDocumentsReachTheOpenerAsOneVerbatimArgument)
{
    // A shell would act on the &, the $( ), the blank and the semicolon. The fake opener writes a
    // line per argument, so a single line equal to the link proves it was neither split nor
    // expanded.
    const std::string link = "https://www.brindlex.example/eula.html?a=1&b=$(touch pwned);x";
    ASSERT_TRUE(ShellOpen(W(link)));
    EXPECT_EQ(AwaitFile(record_), link + "\n");
    EXPECT_FALSE(fs::exists(fs::path(user_.Root()) / "pwned"));

    fs::remove(record_);
    // The blank in the name would give two lines in the record if the path were split.
    fs::path document = fs::path(user_.Root()) / "read me.txt";
    std::ofstream(document) << "text";
    ASSERT_TRUE(ShellOpen(W(document.string())));
    EXPECT_EQ(AwaitFile(record_), document.string() + "\n");
}

TEST_F(ShellOpenTest, RefusesWhatTheOpenerCouldMisread)
{
    for (const char* target : {"", "eula.html", "--help", "-v", "file:///etc/passwd", "javascript:alert(1)",
                               "ftp://host/file", "/no/such/file"}) {
        EXPECT_FALSE(ShellOpen(W(target))) << target;
    }
    // A helper started by mistake would run asynchronously, so it gets time to leave its record
    // before the absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(ShellOpenTest, WithoutAnOpenerNothingStarts)
{
    // PATH now leads to an empty folder, and the call must report that instead of claiming a
    // start.
    fs::remove(bin_ / "xdg-open");
    EXPECT_FALSE(ShellOpen(L"https://www.brindlex.example/"));
}

} // namespace
