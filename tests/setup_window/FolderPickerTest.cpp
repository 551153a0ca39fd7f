// PickFolder: runs zenity or kdialog with an argument vector and takes only an absolute folder back.
#include "platform/FolderPicker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test gets its own user folder and its own bin folder, so the scripts and the recorded
// arguments of one test cannot reach another.
class FolderPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bin_ = fs::path(user_.Root()) / "bin";
        fs::create_directories(bin_);
        args_ = fs::path(user_.Root()) / "picker-args";
        // PATH holds this one folder, so a picker installed on the machine is not found through
        // it, and a test that writes no script runs without any picker.
        user_.Env().Set("PATH", bin_.string());
    }
    // A fake picker that records its arguments, prints `answer` and exits with `code`.
    void FakePicker(const std::string& name, const std::string& answer, int code, const std::string& extra = "")
    {
        // The script writes one argument per line and replaces the file on every run, so args_
        // shows the picker that ran last. The answer stands in single quotes and must not contain
        // one itself.
        rsxtest::WriteScript(bin_ / name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args_.string() + "'\n" +
                                     extra + "printf '%s\\n' '" + answer + "'\nexit " + std::to_string(code) + "\n");
    }
    rsxtest::CIsolatedUser user_;
    fs::path bin_, args_;
};

TEST_F(FolderPickerTest, ZenityAnswerIsTheChosenFolder)
{
    FakePicker("zenity", "/data/Mein Ordner", 0);
    FakePicker("kdialog", "/wrong", 0);
    std::wstring chosen = L"unchanged";
    std::string home = user_.Home();
    // The title carries a command substitution and quotes: passed through a shell it would come
    // out changed, while an argument vector hands it over as it is.
    ASSERT_TRUE(PickFolder(L"Pfad wählen: $(x) \"q\"", std::wstring(home.begin(), home.end()), chosen));
    EXPECT_EQ(chosen, L"/data/Mein Ordner");
    EXPECT_EQ(rsxtest::ReadFile(args_), "--file-selection\n--directory\n--title=Pfad wählen: $(x) \"q\"\n--filename=" +
                                   user_.Home() + "/\n");
}

TEST_F(FolderPickerTest, KdialogServesWhenZenityIsMissing)
{
    FakePicker("kdialog", "/srv/apps", 0);
    std::wstring chosen;
    ASSERT_TRUE(PickFolder(L"Select the path:", L"/no/such/folder", chosen));
    EXPECT_EQ(chosen, L"/srv/apps");
    // The start folder does not exist, so the picker is opened at "/" instead.
    EXPECT_EQ(rsxtest::ReadFile(args_), "--title\nSelect the path:\n--getexistingdirectory\n/\n");
}

TEST_F(FolderPickerTest, CancelRelativeAnswerOrNoPickerLeaveTheChoiceAlone)
{
    std::wstring chosen = L"unchanged";
    EXPECT_FALSE(PickFolder(L"t", L"", chosen)) << "no picker installed";
    FakePicker("zenity", "/data", 1);
    EXPECT_FALSE(PickFolder(L"t", L"", chosen)) << "cancelled";
    FakePicker("zenity", "relative/folder", 0);
    EXPECT_FALSE(PickFolder(L"t", L"", chosen)) << "relative answer";
    FakePicker("zenity", "", 0);
    EXPECT_FALSE(PickFolder(L"t", L"", chosen)) << "empty answer";
    EXPECT_EQ(chosen, L"unchanged");
}

TEST_F(FolderPickerTest, IdleRunsWhileThePickerIsOpen)
{
    // The full path is needed because PATH has no sleep in it. The delay keeps the picker alive
    // long enough for idle rounds to happen.
    FakePicker("zenity", "/data", 0, "/bin/sleep 0.3\n");
    int rounds = 0;
    std::wstring chosen;
    ASSERT_TRUE(PickFolder(L"t", L"", chosen, [&] { ++rounds; }));
    EXPECT_GT(rounds, 0);
}

} // namespace
