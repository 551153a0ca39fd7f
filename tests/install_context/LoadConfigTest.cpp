/*
 * Checks how LoadConfig turns the [Config] section of a settings file into context fields. A table
 * of file contents covers parsing, the length limit and encodings, and one shared test body writes
 * each file, loads it and compares every resulting field. Further tests load the shipped settings,
 * redirect the skin folder and put something other than a regular file in the settings file's
 * place. Keys with a field of their own go there, and the remaining ones end up in the driver
 * table returned by GetConfigExtras. Each load works on an isolated user and a new context.
 */
#include "install_context/InstallPublic.h"

#include "platform/Folders.h"
#include "tests/settings/TestFiles.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Extras = std::map<std::wstring, std::wstring>;

struct ConfigCase {
    const char* name;
    std::string file;  // bytes of skin_anima/Config.ini; "-" for no file at all
    // Expected field values; an empty string covers both an absent key and one with a blank value.
    std::wstring dir, exe, license, privacy, netframe;
    Extras extras;
};

// The test framework finds this overload through the argument's type and prints the short name in
// place of the raw bytes of the structure.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

// A [Config] section of 23 lines of 45 characters: the 23rd needs 1,058 characters with the NULs, more than
// the 1,024 of the buffer, so it arrives cut to its first 10 characters and the lines after it not at all.
std::string LongSection()
{
    std::string text = "[Config]\r\n";
    // Writes k00 to k24, two lines beyond the one that is cut, so that the test can also show that
    // later lines are lost.
    for (int i = 0; i < 25; ++i) {
        char key[8];
        std::snprintf(key, sizeof(key), "k%02d=", i);
        // Four characters of key and equals sign plus 41 letters make 45, or 46 with the
        // terminating NUL.
        text += key + std::string(41, static_cast<char>('a' + i % 26)) + "\r\n";
    }
    return text;
}

Extras LongSectionExtras()
{
    Extras extras;
    // The 22 whole lines use 22 * 46 = 1012 of the 1024 characters.
    for (int i = 0; i < 22; ++i) {
        wchar_t key[8];
        std::swprintf(key, 8, L"k%02d", i);
        extras[key] = std::wstring(41, static_cast<wchar_t>(L'a' + i));
    }
    // Twelve characters remain, two of them for the closing NULs. The ten left hold "k22=" and six
    // letters, and letter number 22 counted from 'a' at zero is 'w'.
    extras[L"k22"] = std::wstring(6, L'w');
    return extras;
}

// Mixes characters that take two, three and four bytes in UTF-8, the last of which needs a
// surrogate pair in UTF-16, so a decoder that handles only the simple ranges would not reproduce
// the text.
const std::wstring kAccented = L"/Brindlex R\u00e9storix \u65e5\u672c \U0001F600";

class LoadConfigTest : public ::testing::TestWithParam<ConfigCase> {
protected:
    rsxtest::CIsolatedUser user_;
    // Belongs to the fixture, so every case gets its own folder and the missing-file case cannot
    // find a file written by another.
    rsxtest::CTempFolder exe_{"rsx-exe"};
};

TEST_P(LoadConfigTest, FillsTheContext)
{
    const ConfigCase& c = GetParam();
    // No file and an empty file are separate cases: "-" skips the writing, while an empty string
    // creates a file of zero bytes.
    if (c.file != "-")
        rsxtest::WriteBytes(exe_.Folder() + "skin_anima/Config.ini", c.file);

    CInstallPublic context;
    // A folder that no case expects, so the check at the end proves that loading replaced it.
    context.SetInstallDir(L"/somewhere/else");
    // Loading succeeds in every case here, even when the file or the section is missing.
    EXPECT_TRUE(context.LoadConfig(exe_.WFolder()));

    // The path is recorded whether or not a file exists there.
    EXPECT_EQ(context.GetConfigPath(), exe_.WFolder() + L"skin_anima/Config.ini");
    EXPECT_EQ(context.GetDefaultDirName(), c.dir);
    EXPECT_EQ(context.GetDefaultExeName(), c.exe);
    EXPECT_EQ(context.GetLicenseLink(), c.license);
    EXPECT_EQ(context.GetPrivacyLink(), c.privacy);
    EXPECT_EQ(context.GetInstallNetframe(), c.netframe);
    EXPECT_EQ(context.GetConfigExtras(), c.extras);
    // In every case the install folder becomes the program folder.
    std::wstring programFolder;
    ASSERT_TRUE(GetProgramFolder(programFolder));
    EXPECT_EQ(context.GetInstallDir(), programFolder);
    EXPECT_EQ(context.GetProgramFilesDir(), programFolder);
}

// Rules fixed by the cases: a line is split at its first equals sign, so "file.run=a=b" gives the
// value "a=b"; a line without one, or with nothing before it, is dropped, but "k=" is kept with an
// empty value. For keys with their own field the last line wins, even a blank one, whereas the
// driver table keeps the first. Section names ignore case, keys do not: a differently spelled key
// is treated as a driver entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadConfigTest,
    ::testing::Values(
        ConfigCase{"AllKeys",
                   "[Config]\r\ninstall_software_defaultdir_name=/Brindlex Restorix\r\n"
                   "install_software_defaultexe_name=/Brindlex Restorix\r\n"
                   "license_link_http=https://a.example/eula\r\nprivacy_link_http=https://a.example/privacy\r\n"
                   "install_netframe=0\r\nBrindlexRestorixSetup.run=CConfigOLInteract,Brindlex Restorix\r\n"
                   "exe=CConfigOLInteract\r\n",
                   L"/Brindlex Restorix", L"/Brindlex Restorix", L"https://a.example/eula", L"https://a.example/privacy",
                   L"0",
                   {{L"BrindlexRestorixSetup.run", L"CConfigOLInteract,Brindlex Restorix"}, {L"exe", L"CConfigOLInteract"}}},
        ConfigCase{"EqualsInsideAValueBelongsToIt",
                   "[Config]\r\nlicense_link_http=https://a.example/eula?lang=de&x==y\r\nfile.run=a=b\r\n", L"", L"",
                   L"https://a.example/eula?lang=de&x==y", L"", L"", {{L"file.run", L"a=b"}}},
        ConfigCase{"LaterLineWinsForTheNamedKeys",
                   "[Config]\r\ninstall_netframe=0\r\ninstall_netframe=1\r\ninstall_software_defaultdir_name=/A\r\n"
                   "install_software_defaultdir_name=/B\r\ninstall_software_defaultexe_name=/a\r\n"
                   "install_software_defaultexe_name=/b\r\nlicense_link_http=l1\r\nlicense_link_http=l2\r\n"
                   "privacy_link_http=p1\r\nprivacy_link_http=\r\n",
                   L"/B", L"/b", L"l2", L"", L"1", {}},
        ConfigCase{"FirstLineWinsInTheDriverTable", "[Config]\r\nx.run=First\r\nx.run=Second\r\nexe=E1\r\nexe=E2\r\n",
                   L"", L"", L"", L"", L"", {{L"x.run", L"First"}, {L"exe", L"E1"}}},
        ConfigCase{"KeysCompareWithRegardToCase", "[Config]\r\nInstall_Netframe=1\r\nLICENSE_LINK_HTTP=x\r\n", L"", L"",
                   L"", L"", L"", {{L"Install_Netframe", L"1"}, {L"LICENSE_LINK_HTTP", L"x"}}},
        ConfigCase{"MalformedLinesSkipped", "[Config]\r\nno equals here\r\n=value\r\ninstall_netframe=1\r\nk=\r\n",
                   L"", L"", L"", L"", L"1", {{L"k", L""}}},
        ConfigCase{"OnlyTheConfigSection",
                   "install_netframe=7\r\n[Download]\r\nserver_host=h\r\n[config]\r\ninstall_netframe=1\r\n"
                   "[Trust]\r\npublisher_ca=c.pem\r\n",
                   L"", L"", L"", L"", L"1", {}},
        ConfigCase{"SectionCutAt1024Characters", LongSection(), L"", L"", L"", L"", L"", LongSectionExtras()},
        ConfigCase{"MissingFile", "-", L"", L"", L"", L"", L"", {}},
        ConfigCase{"MissingSection", "[Download]\r\nserver_host=h\r\n", L"", L"", L"", L"", L"", {}},
        ConfigCase{"EmptyFile", "", L"", L"", L"", L"", L"", {}},
        ConfigCase{"Utf8WithoutBom", "[Config]\ninstall_software_defaultdir_name=" + WideToUtf8(kAccented) + "\n",
                   kAccented, L"", L"", L"", L"", {}},
        ConfigCase{"Utf8WithBom",
                   "\xEF\xBB\xBF[Config]\r\ninstall_software_defaultdir_name=" + WideToUtf8(kAccented) + "\r\n",
                   kAccented, L"", L"", L"", L"", {}},
        ConfigCase{"Utf16leWithBom",
                   rsxtest::Utf16le(L"[Config]\r\ninstall_software_defaultdir_name=" + kAccented +
                                    L"\r\nd\u00e9j\u00e0.run=CCInnosetupOLInteract\r\n"),
                   kAccented, L"", L"", L"", L"", {{L"d\u00e9j\u00e0.run", L"CCInnosetupOLInteract"}}}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST(LoadConfig, ShippedSettings)
{
    rsxtest::CIsolatedUser user;
    CInstallPublic context;
    // The slash is needed because LoadConfig appends "skin_anima/Config.ini" directly to the
    // folder it is given.
    context.LoadConfig(Utf8ToWide(rsxtest::SourceDir() + "/"));
    EXPECT_EQ(context.GetDefaultDirName(), L"/Brindlex Restorix");
    EXPECT_EQ(context.GetDefaultExeName(), L"/Brindlex Restorix");
    EXPECT_EQ(context.GetInstallNetframe(), L"0");
    EXPECT_EQ(context.GetConfigValue(L"BrindlexRestorixSetup.run"), L"CConfigOLInteract,Brindlex Restorix");
    EXPECT_EQ(context.GetConfigValue(L"NDP452-Prerequisite.run"), L"CCInnosetupOLInteract");
    // This name is not in the table, so the value comes from the "exe" entry, the third one
    // counted below.
    EXPECT_EQ(context.GetConfigValue(L"other.run"), L"CConfigOLInteract,Brindlex Restorix");
    // Our own sections never land in the driver table.
    EXPECT_EQ(context.GetConfigExtras().size(), 3u);
}

// A skin folder named at start-up (the program's RESTORIX_SKIN_DIR) is read in place of the one beside the
// executable; clearing the name goes back to that one.
TEST(LoadConfig, ReadsTheSkinFolderNamedAtStartUp)
{
    rsxtest::CIsolatedUser user;
    rsxtest::CTempFolder exe{"rsx-exe"}, other{"rsx-skin"};
    rsxtest::WriteBytes(exe.Folder() + "skin_anima/Config.ini", "[Config]\r\nlicense_link_http=beside\r\n");
    // The named folder is the skin folder itself, so the file lies directly in it with no
    // skin_anima level.
    rsxtest::WriteBytes(other.Folder() + "Config.ini", "[Config]\r\nlicense_link_http=named\r\n");
    SetSkinFolderOverride(Utf8ToWide(other.Path()));
    CInstallPublic named;
    named.LoadConfig(exe.WFolder());
    // The override is process-wide and would redirect every later load, so it is cleared before
    // any check. The first context keeps the path and values it has already read.
    SetSkinFolderOverride(L"");
    CInstallPublic beside;
    beside.LoadConfig(exe.WFolder());
    EXPECT_EQ(named.GetLicenseLink(), L"named");
    EXPECT_EQ(named.GetConfigPath(), Utf8ToWide(other.Folder() + "Config.ini"));
    EXPECT_EQ(beside.GetLicenseLink(), L"beside");
}

// Something other than a regular settings file is refused with a reason that names it, and the defaults hold;
// a missing file is no fault.
TEST(LoadConfig, ASettingsFileThatIsNoRegularFileLeavesTheDefaults)
{
    rsxtest::CIsolatedUser user;
    struct _tagCase {
        const char* what;
        std::function<void(const std::string&)> plant;
        bool loaded;
        // A piece of text that the error message must contain; unused for the case that loads.
        const char* reason;
    };
    // The missing file is the counterexample: nothing is planted, and loading must succeed without
    // an error text.
    std::vector<_tagCase> cases = {{"missing", [](const std::string&) {}, true, ""}};
    for (const auto& kind : rsxtest::kNonRegularFiles)
        cases.push_back({kind.what, kind.plant, false, kind.reason});
    for (const auto& c : cases) {
        rsxtest::CTempFolder exe{"rsx-exe"};
        // Only the folder is created, leaving the settings path itself free for whatever the case
        // plants there.
        std::filesystem::create_directories(exe.Folder() + "skin_anima");
        std::string path = exe.Folder() + "skin_anima/Config.ini";
        c.plant(path);
        CInstallPublic context;
        EXPECT_EQ(context.LoadConfig(Utf8ToWide(exe.Folder())), c.loaded) << c.what;
        // Holds for both outcomes: a refused file must not leave any default folder name behind.
        EXPECT_EQ(context.GetDefaultDirName(), L"") << c.what;
        if (c.loaded) {
            EXPECT_EQ(context.GetConfigError(), "") << c.what;
        } else {
            // The message has to give the full path followed by a colon, so that the reader knows
            // which file was refused; the reason is looked for separately.
            EXPECT_NE(context.GetConfigError().find(path + ": "), std::string::npos) << c.what << ": " << context.GetConfigError();
            EXPECT_NE(context.GetConfigError().find(c.reason), std::string::npos) << c.what << ": " << context.GetConfigError();
        }
    }
}

} // namespace
