#include "install_context/InstallPublic.h"

#include "common/TextHelpers.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(InstallPublic, FreshContext)
{
    CInstallPublic context;
    EXPECT_EQ(context.choice, 0);
    EXPECT_EQ(context.runPhase, 1);
    EXPECT_EQ(context.windowPos.left, 0);
    EXPECT_EQ(context.windowPos.top, 0);
    EXPECT_EQ(context.installDir, L"/opt");
    EXPECT_TRUE(context.programFilesDir.empty());
    EXPECT_TRUE(context.agreeImprove);
    EXPECT_EQ(context.installerLanguage, L"english");
    EXPECT_TRUE(context.configExtras.empty());
    EXPECT_TRUE(context.remoteFileTimes.empty());
    EXPECT_TRUE(context.workDir.empty());
    EXPECT_EQ(context.sharedView, nullptr);
}

TEST(InstallPublic, InstanceIsSharedAndStartsFresh)
{
    CInstallPublic::DestroyInstance();
    EXPECT_EQ(CInstallPublic::Existing(), nullptr);
    CInstallPublic* shared = CInstallPublic::Instance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(CInstallPublic::Instance(), shared);
    EXPECT_EQ(CInstallPublic::Existing().get(), shared);
    EXPECT_EQ(shared->installDir, L"/opt");
    EXPECT_EQ(shared->installerLanguage, L"english");
    shared->choice = 2;
    CInstallPublic::DestroyInstance();
    EXPECT_EQ(CInstallPublic::Instance()->choice, 0);
}

TEST(InstallPublic, ConfigValueFallsBackToExe)
{
    struct {
        std::map<std::wstring, std::wstring> extras;
        std::wstring name;
        std::wstring value;
    } cases[] = {
        {{{L"a.run", L"A"}, {L"exe", L"E"}}, L"a.run", L"A"},
        {{{L"a.run", L"A"}, {L"exe", L"E"}}, L"b.run", L"E"},
        {{{L"a.run", L"A"}, {L"exe", L"E"}}, L"A.RUN", L"E"},  // exact, case-sensitive match
        {{{L"a.run", L"A"}, {L"exe", L"E"}}, L"", L"E"},
        {{{L"a.run", L"A"}}, L"b.run", L""},
        {{{L"a.run", L"A"}}, L"EXE", L""},
        {{}, L"exe", L""},
    };
    for (const auto& c : cases) {
        CInstallPublic context;
        context.configExtras = c.extras;
        EXPECT_EQ(context.GetConfigValue(c.name), c.value) << WideToUtf8(c.name);
    }
}

TEST(InstallPublic, WorkDirIsKeptWhenTheTemporaryFolderChanges)
{
    rsxtest::CIsolatedUser user;
    rsxtest::CTempFolder otherTemp{"rsx-othertmp"};
    CInstallPublic context;
    std::wstring& first = context.GetWorkDir();
    std::wstring firstValue = first;
    ASSERT_FALSE(firstValue.empty());
    EXPECT_EQ(firstValue.back(), L'/');
    EXPECT_EQ(firstValue.rfind(Utf8ToWide(user.Root() + "/tmp/"), 0), 0u) << WideToUtf8(firstValue);
    struct stat st {};
    ASSERT_EQ(stat(WideToUtf8(firstValue).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);  // private: the temporary folder is shared between users

    user.Env().Set("TMPDIR", otherTemp.Path());
    std::wstring& second = context.GetWorkDir();
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second, firstValue);
}

// The work folder is a per-user folder below the shared temporary folder; one that someone else prepared
// there is not used, and the Downloads folder takes its place.
TEST(InstallPublic, WorkDirIsPrivate)
{
    enum E_PREPARED { E_NOTHING, E_OPEN_OWN_FOLDER, E_SYMLINK, E_FOREIGN_FOLDER };
    struct {
        const char* name;
        E_PREPARED prepared;
        bool inTemp;
    } cases[] = {
        {"nothing there", E_NOTHING, true},
        {"own folder open to all", E_OPEN_OWN_FOLDER, true},
        {"link to another folder", E_SYMLINK, false},
        {"folder of another user", E_FOREIGN_FOLDER, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rsxtest::CIsolatedUser user;
        std::string mine = user.Root() + "/tmp/restorix-setup-" + std::to_string(geteuid());
        std::string elsewhere = user.Root() + "/elsewhere";
        std::filesystem::create_directories(elsewhere);
        if (c.prepared == E_OPEN_OWN_FOLDER) {
            ASSERT_EQ(mkdir(mine.c_str(), 0777), 0);
            ASSERT_EQ(chmod(mine.c_str(), 0777), 0);
        } else if (c.prepared == E_SYMLINK) {
            std::filesystem::create_directory_symlink(elsewhere, mine);
        } else if (c.prepared == E_FOREIGN_FOLDER) {
            if (geteuid() != 0)
                continue;  // only root can give a folder away
            ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
            ASSERT_EQ(chown(mine.c_str(), 65534, 65534), 0);
        }
        CInstallPublic context;
        std::wstring work = context.GetWorkDir();
        if (c.inTemp) {
            EXPECT_EQ(work, Utf8ToWide(mine + "/"));
            struct stat st {};
            ASSERT_EQ(stat(mine.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u);
        } else {
            EXPECT_EQ(work, Utf8ToWide(user.Home() + "/Downloads/"));
        }
    }
}

TEST(InstallPublic, InstalledLocationLengthLimit)
{
    struct {
        const char* name;
        E_REG_HIVE hive;
        std::optional<std::wstring> stored;  // nothing: no value
        bool found;
    } cases[] = {
        {"absent", HKEY_LOCAL_MACHINE, std::nullopt, false},
        {"usual", HKEY_LOCAL_MACHINE, L"/opt/Brindlex Restorix/", true},
        {"126 characters", HKEY_LOCAL_MACHINE, L"/" + std::wstring(125, L'x'), true},
        {"127 characters", HKEY_LOCAL_MACHINE, L"/" + std::wstring(126, L'x'), false},
        {"63 characters beyond the BMP", HKEY_LOCAL_MACHINE, std::wstring(63, L'\U0001F600'), true},
        {"64 characters beyond the BMP", HKEY_LOCAL_MACHINE, std::wstring(64, L'\U0001F600'), false},
        {"user hive does not count", HKEY_CURRENT_USER, L"/opt/Brindlex Restorix", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rsxtest::CIsolatedUser user;
        if (c.stored) {
            ASSERT_TRUE(CRegistry::SetString(c.hive, kUninstallKey, kInstallLocationValue, *c.stored));
        }
        CInstallPublic context;
        EXPECT_EQ(context.ProbeInstalledLocation(), c.found);
        EXPECT_EQ(context.installDir, c.found ? *c.stored : L"/opt");
        EXPECT_EQ(ReadInstalledLocation(), c.found ? *c.stored : L"");
    }
}

} // namespace
