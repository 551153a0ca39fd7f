/*
 * Exercises the CRegistry calls against hives stored as files under an isolated user's folders.
 * The tests write through SetString, SetDword or CreateKey and read back through the query calls,
 * covering value types, case-blind names, length limits and missing entries. One test forks
 * several writers onto a single hive to check that no update is lost.
 */
#include "platform/Registry.h"

#include "tests/support/TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

const std::wstring kKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7A3D5B90-C16E-4F27-9B58-2D0E4C6A81F7}_is1";

// The isolated user exists before a test body runs and lasts until it ends, so CRegistry resolves
// its hive paths inside that user's folders.
class Registry : public testing::Test {
protected:
    rsxtest::CIsolatedUser user;
};

TEST_F(Registry, HivesLiveInTheXdgFolders)
{
    // rfind with position 0 can match only at the start, so a result of 0 means the path begins
    // with this prefix.
    EXPECT_EQ(CRegistry::HiveFile(HKEY_CURRENT_USER).rfind(user.Home() + "/.config/brindlex-restorix/registry/", 0), 0u);
    EXPECT_EQ(CRegistry::HiveFile(HKEY_LOCAL_MACHINE).rfind(user.Root() + "/etc-xdg/brindlex-restorix/registry/", 0), 0u);
    // XDG_CONFIG_DIRS is a colon-separated list; the machine hive goes to its first entry.
    user.Env().Set("XDG_CONFIG_DIRS", "/first/xdg:/second/xdg");
    EXPECT_EQ(CRegistry::HiveFile(HKEY_LOCAL_MACHINE).rfind("/first/xdg/", 0), 0u);
}

TEST_F(Registry, ValuesKeepTheirType)
{
    ASSERT_TRUE(CRegistry::SetString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Release", L"379893"));
    ASSERT_TRUE(CRegistry::SetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Number", 379893));

    // The same digits are stored once as text and once as a number, so a query that converted
    // between types would succeed here and fail the test.
    EXPECT_FALSE(CRegistry::QueryDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Release")) << "text is not a number";
    EXPECT_EQ(CRegistry::QueryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Release"), L"379893");
    EXPECT_EQ(CRegistry::QueryDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Number"), 379893u);
    EXPECT_FALSE(CRegistry::QueryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Test", L"Number"));

    auto any = CRegistry::QueryValue(HKEY_LOCAL_MACHINE, L"software\\test", L"RELEASE");
    ASSERT_TRUE(any) << "names compare without regard to case";
    EXPECT_EQ(any->type, REG_SZ);
}

TEST_F(Registry, MissingKeysValuesAndHives)
{
    EXPECT_FALSE(CRegistry::KeyExists(HKEY_CURRENT_USER, L"Software\\Nothing"));
    EXPECT_FALSE(CRegistry::QueryValue(HKEY_CURRENT_USER, L"Software\\Nothing", L"x"));
    // The last argument turns off key creation. The refused write must not leave the key behind
    // either, which the next check confirms.
    EXPECT_FALSE(CRegistry::SetDword(HKEY_CURRENT_USER, L"Software\\Nothing", L"x", 1, false))
        << "a write without creation needs the key";
    EXPECT_FALSE(CRegistry::KeyExists(HKEY_CURRENT_USER, L"Software\\Nothing"));
    ASSERT_TRUE(CRegistry::CreateKey(HKEY_CURRENT_USER, L"Software\\Nothing"));
    EXPECT_TRUE(CRegistry::KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\NOTHING"));
    // The key now exists but holds no value, which is a different case from the missing key above.
    EXPECT_FALSE(CRegistry::QueryValue(HKEY_CURRENT_USER, L"Software\\Nothing", L"x"));
    EXPECT_TRUE(CRegistry::SetDword(HKEY_CURRENT_USER, L"Software\\Nothing", L"x", 1, false));
    EXPECT_FALSE(CRegistry::QueryValue(HKEY_LOCAL_MACHINE, L"Software\\Nothing", L"x")) << "hives are separate";
}

TEST_F(Registry, StringLengthLimitCountsUtf16BytesWithTerminator)
{
    struct Case {
        std::wstring text;
        bool fits;
    } cases[] = {
        {std::wstring(126, L'a'), true},   // 127 units = 254 bytes
        {std::wstring(127, L'a'), false},  // 128 units = 256 bytes
        {std::wstring(125, L'a') + wchar_t(0x1F600), false},  // a surrogate pair counts twice
        {L"", true},
    };
    // The limit is 255 bytes. 126 letters plus the terminator take 127 * 2 = 254 and fit; 125
    // letters, a surrogate pair and the terminator take 128 * 2 = 256 and do not. Storing succeeds
    // in all cases, as the limit applies to the read.
    for (const auto& c : cases) {
        ASSERT_TRUE(CRegistry::SetString(HKEY_LOCAL_MACHINE, kKey, L"InstallLocation", c.text));
        EXPECT_EQ(CRegistry::QueryString(HKEY_LOCAL_MACHINE, kKey, L"InstallLocation", 255).has_value(), c.fits)
            << c.text.size();
    }
}

TEST_F(Registry, TextsWithSeparatorsSurvive)
{
    // Line breaks, tabs, backslashes and "=" could be taken for structure in a text file, so they
    // must come back exactly, in the value as well as in the key and value names.
    const std::wstring tricky = L"line1\nline2\ttab\\back\rcr=\u00E9";
    ASSERT_TRUE(CRegistry::SetString(HKEY_CURRENT_USER, L"Software\\A\tB", L"/opt/x y\\z", tricky));
    EXPECT_EQ(CRegistry::QueryString(HKEY_CURRENT_USER, L"Software\\A\tB", L"/opt/x y\\z"), tricky);
}

TEST_F(Registry, ReplaceIsAtomicAndConcurrentWritersLoseNothing)
{
    // Writers in several processes, each adding its own values: the hive keeps every one of them.
    constexpr int kProcesses = 4, kValues = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            // The names do not overlap between writers: process 0 writes 0 to 24 and process 3
            // writes 300 to 324. All 100 must be there afterwards, so a writer that saved an
            // outdated copy of the hive would show up as missing values.
            for (int v = 0; v < kValues; ++v)
                CRegistry::SetDword(HKEY_CURRENT_USER, L"Software\\Race", std::to_wstring(p * 100 + v), v);
            // The child must leave here, or it would go on with the loop and fork children of its
            // own. _exit also skips the exit handlers inherited from the test program.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0);
    }
    for (int p = 0; p < kProcesses; ++p)
        for (int v = 0; v < kValues; ++v)
            EXPECT_EQ(CRegistry::QueryDword(HKEY_CURRENT_USER, L"Software\\Race", std::to_wstring(p * 100 + v)),
                      static_cast<uint32_t>(v));
    // No temporary file is left beside the hive.
    std::string folder = CRegistry::HiveFile(HKEY_CURRENT_USER);
    // Cuts off the file name to get the folder that holds the hive.
    folder = folder.substr(0, folder.rfind('/'));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(Registry, DeleteValue)
{
    ASSERT_TRUE(CRegistry::SetDword(HKEY_CURRENT_USER, L"K", L"v", 7));
    // The value was stored as "v"; deleting it as "V" works too, and the key outlives its last
    // value.
    EXPECT_TRUE(CRegistry::DeleteValue(HKEY_CURRENT_USER, L"K", L"V"));
    EXPECT_FALSE(CRegistry::QueryDword(HKEY_CURRENT_USER, L"K", L"v"));
    EXPECT_TRUE(CRegistry::KeyExists(HKEY_CURRENT_USER, L"K"));
}

} // namespace
