/*
 * Tests the install context: its starting values, the shared instance, concurrent access, the
 * lookup of configuration values, the private work folder and the probe for an earlier
 * installation. Most tests build a local context, so nothing carries over between them; the
 * shared-instance test instead destroys the instance before it starts. Tests that reach the
 * temporary folder or the registry create an isolated user before the context, because the context
 * reads that environment when its methods are called. Expected results are mostly laid out in
 * tables, with a new context for each row.
 */
#include "install_context/InstallPublic.h"

#include "common/TextHelpers.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(InstallPublic, FreshContext)
{
    CInstallPublic context;
    EXPECT_EQ(context.GetChoice(), 0);
    EXPECT_EQ(context.GetRunPhase(), 1);
    EXPECT_EQ(context.GetWindowPos().left, 0);
    EXPECT_EQ(context.GetWindowPos().top, 0);
    EXPECT_EQ(context.GetInstallDir(), L"/opt");
    // Stays empty until LoadConfig runs, which sets this folder and the install folder to the same
    // program folder.
    EXPECT_TRUE(context.GetProgramFilesDir().empty());
    EXPECT_TRUE(context.GetAgreeImprove());
    EXPECT_EQ(context.GetInstallerLanguage(), L"english");
    EXPECT_TRUE(context.GetConfigExtras().empty());
    // Zero is the answer for a name that was never stored, so callers that must tell the cases
    // apart use HasRemoteFileTime.
    EXPECT_EQ(context.GetRemoteFileTime("setup.run"), 0);
    EXPECT_EQ(context.GetSharedView(), nullptr);
}

TEST(InstallPublic, InstanceIsSharedAndStartsFresh)
{
    // An earlier test in the same process may have left an instance behind. Existing only reports
    // one, whereas Instance creates it when there is none.
    CInstallPublic::DestroyInstance();
    EXPECT_EQ(CInstallPublic::Existing(), nullptr);
    CInstallPublic* shared = CInstallPublic::Instance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(CInstallPublic::Instance(), shared);
    EXPECT_EQ(CInstallPublic::Existing().get(), shared);
    EXPECT_EQ(shared->GetInstallDir(), L"/opt");
    EXPECT_EQ(shared->GetInstallerLanguage(), L"english");
    // A value other than the default marks this instance; reading 0 after the destruction shows
    // that a new one was built. The old pointer must not be used past that point.
    shared->SetChoice(2);
    CInstallPublic::DestroyInstance();
    EXPECT_EQ(CInstallPublic::Instance()->GetChoice(), 0);
}

// The fields workers write are written and read from several threads at once (the segment probes store
// file times while the window reads the offline link); each keeps every write (run under the thread checker).
TEST(InstallPublic, WorkerWrittenFieldsTakeTheirOwnLocks)
{
    CInstallPublic context;
    constexpr int kWriters = 4, kNames = 200;
    std::atomic<bool> done{false};
    // Reads without pause while the writers run, including a name that one of them stores and
    // later forgets, so reads overlap with both insertion and removal.
    std::thread reader([&] {
        while (!done) {
            context.GetOfflineLink();
            context.GetRemoteFileTime("w0-0");
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&context, w] {
            for (int i = 0; i < kNames; ++i) {
                context.SetRemoteFileTime("w" + std::to_string(w) + "-" + std::to_string(i), 1000 + i);
                context.SetOfflineLink(L"https://www.brindlex.example/" + std::to_wstring(w));
            }
            // Done after the loop, so each writer drops exactly one of its 200 names and 796 of
            // the 800 remain.
            context.ForgetRemoteFileTime("w" + std::to_string(w) + "-0");
        });
    for (std::thread& writer : writers)
        writer.join();
    // Set after the writers are joined so that the reader overlaps them all, and before its own
    // join, which would otherwise wait forever.
    done = true;
    reader.join();
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_FALSE(context.HasRemoteFileTime("w" + std::to_string(w) + "-0"));
        // The stored times start at 1000, so a lost write, which reads as 0, cannot pass for a
        // stored one.
        for (int i = 1; i < kNames; ++i)
            ASSERT_EQ(context.GetRemoteFileTime("w" + std::to_string(w) + "-" + std::to_string(i)), 1000 + i);
    }
    // Which writer set the link last is undetermined, so only the part common to all of them is
    // compared.
    EXPECT_EQ(context.GetOfflineLink().rfind(L"https://www.brindlex.example/", 0), 0u);
}

TEST(InstallPublic, ConfigValueFallsBackToExe)
{
    // The lookup tries the exact name, then the "exe" entry, then gives an empty string. With
    // a.run=A and exe=E, b.run yields E; without the exe entry it yields nothing. The fallback key
    // is case-sensitive too, so asking for "EXE" does not find anything in a table holding only
    // a.run.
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
        for (const auto& [name, spec] : c.extras)
            context.SetConfigExtra(name, spec);
        EXPECT_EQ(context.GetConfigValue(c.name), c.value) << WideToUtf8(c.name);
    }
}

TEST(InstallPublic, WorkDirIsKeptWhenTheTemporaryFolderChanges)
{
    rsxtest::CIsolatedUser user;
    rsxtest::CTempFolder otherTemp{"rsx-othertmp"};
    CInstallPublic context;
    const std::wstring& first = context.GetWorkDir();
    // The copy preserves the text, while the reference above preserves the address; both are
    // compared after the environment changes.
    std::wstring firstValue = first;
    ASSERT_FALSE(firstValue.empty());
    EXPECT_EQ(firstValue.back(), L'/');
    EXPECT_EQ(firstValue.rfind(Utf8ToWide(user.Root() + "/tmp/"), 0), 0u) << WideToUtf8(firstValue);
    struct stat st {};
    // The folder must already exist at this point, so asking for the path also creates it.
    ASSERT_EQ(stat(WideToUtf8(firstValue).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);  // private: the temporary folder is shared between users

    user.Env().Set("TMPDIR", otherTemp.Path());
    const std::wstring& second = context.GetWorkDir();
    // Equal addresses show that the context hands out its stored string; the new temporary folder
    // is not consulted once a work folder has been chosen.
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
        // The effective user id is part of the name: user 1000 gets restorix-setup-1000, so users
        // sharing the temporary folder do not collide.
        std::string mine = user.Root() + "/tmp/restorix-setup-" + std::to_string(geteuid());
        std::string elsewhere = user.Root() + "/elsewhere";
        std::filesystem::create_directories(elsewhere);
        if (c.prepared == E_OPEN_OWN_FOLDER) {
            ASSERT_EQ(mkdir(mine.c_str(), 0777), 0);
            // mkdir is subject to the umask, for example 0777 becomes 0755 under 022, so the mode
            // is set again explicitly.
            ASSERT_EQ(chmod(mine.c_str(), 0777), 0);
        } else if (c.prepared == E_SYMLINK) {
            std::filesystem::create_directory_symlink(elsewhere, mine);
        } else if (c.prepared == E_FOREIGN_FOLDER) {
            if (geteuid() != 0)
                continue;  // only root can give a folder away
            // The mode is already private, which leaves the owner as the only reason to reject
            // this folder.
            ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
            ASSERT_EQ(chown(mine.c_str(), 65534, 65534), 0);
        }
        CInstallPublic context;
        std::wstring work = context.GetWorkDir();
        if (c.inTemp) {
            EXPECT_EQ(work, Utf8ToWide(mine + "/"));
            struct stat st {};
            ASSERT_EQ(stat(mine.c_str(), &st), 0);
            // For the folder that was open to all, this shows that it is kept but its group and
            // other permissions are taken away.
            EXPECT_EQ(st.st_mode & 077, 0u);
        } else {
            EXPECT_EQ(work, Utf8ToWide(user.Home() + "/Downloads/"));
        }
    }
}

TEST(InstallPublic, InstalledLocationLengthLimit)
{
    // The limit is 126 UTF-16 units, not characters: a character beyond the BMP takes two, so 63
    // of them make 126 and fit, while 64 make 128 and do not. A longer path is ignored as a whole,
    // not shortened.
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
        // The probe both reports the result and, on success, copies the stored path into the
        // install folder unchanged, trailing slash included. On failure the default stays.
        EXPECT_EQ(context.ProbeInstalledLocation(), c.found);
        EXPECT_EQ(context.GetInstallDir(), c.found ? *c.stored : L"/opt");
        EXPECT_EQ(ReadInstalledLocation(), c.found ? *c.stored : L"");
    }
}

} // namespace
