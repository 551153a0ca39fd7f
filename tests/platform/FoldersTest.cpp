/*
 * Runs the folder lookups as a test user with its own home and environment and compares the
 * results with paths built from that user's root. The folder of the running program does not
 * depend on a user and is checked on its own.
 */
#include "platform/Folders.h"

#include "common/FileHelpers.h"
#include "tests/support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Widens byte by byte, so it is right for ASCII paths only.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(Folders, DownloadsFollowsUserDirsAndIsCreated)
{
    struct Case {
        const char* name;
        std::string userDirsLine;  // empty: no user-dirs.dirs file
        std::string expectedUnderHome;
    } cases[] = {
        {"no file", "", "/Downloads/"},
        {"home-relative", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"", "/Telechargements/"},
        {"absolute", "XDG_DOWNLOAD_DIR=\"@ROOT@/elsewhere/dl\"", "@ROOT@/elsewhere/dl/"},
        {"relative value ignored", "XDG_DOWNLOAD_DIR=\"dl\"", "/Downloads/"},
    };
    for (const auto& c : cases) {
        // A new user for each case keeps one case's user-dirs.dirs out of the next.
        rsxtest::CIsolatedUser user;
        std::string expected = c.expectedUnderHome;
        // With the root /tmp/r, "@ROOT@/elsewhere/dl/" loses its six-character mark and becomes
        // "/tmp/r/elsewhere/dl/"; "/Downloads/" is put after the home folder instead.
        if (expected.rfind("@ROOT@", 0) == 0)
            expected = user.Root() + expected.substr(6);
        else
            expected = user.Home() + expected;
        if (!c.userDirsLine.empty()) {
            std::string line = c.userDirsLine;
            if (auto at = line.find("@ROOT@"); at != std::string::npos)
                line.replace(at, 6, user.Root());
            std::ofstream(user.Home() + "/.config/user-dirs.dirs") << "# comment\n" << line << "\n";
        }
        EXPECT_EQ(GetUserDownloadsFolder(), W(expected)) << c.name;
        EXPECT_TRUE(IsExistingFolder(W(expected))) << c.name;
    }
}

TEST(Folders, TempFolderEndsWithSlashAndFallsBack)
{
    rsxtest::CIsolatedUser user;
    std::wstring temp;
    ASSERT_TRUE(GetTempFolder(temp));
    EXPECT_EQ(temp, W(user.Root() + "/tmp/"));
    user.Env().Set("TMPDIR", user.Root() + "/does-not-exist");
    ASSERT_TRUE(GetTempFolder(temp));
    EXPECT_EQ(temp, L"/tmp/");
}

TEST(Folders, ProgramFolderDependsOnTheUser)
{
    rsxtest::CIsolatedUser user;
    std::wstring folder;
    ASSERT_TRUE(GetProgramFolder(folder));
    // The answer depends on the account that runs the tests. It has no slash at the end, unlike
    // the downloads and temporary folders.
    EXPECT_EQ(folder, geteuid() == 0 ? std::wstring(L"/opt") : W(user.Home() + "/.local/opt"));
}

TEST(Folders, ExecutableFolderHoldsTheTestProgram)
{
    std::wstring folder = GetExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'/');
    EXPECT_TRUE(IsExistingFile(GetExecutablePath()));
    // Finding the folder at position 0 means that the executable's path starts with it.
    EXPECT_EQ(GetExecutablePath().rfind(folder, 0), 0u);
}

} // namespace
