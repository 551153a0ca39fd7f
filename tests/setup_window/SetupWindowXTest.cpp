// The real program in a real X server: screenshots of the setup window in two languages and of every
// dialog, saved in the build folder's "screenshots" folder, each checked for its size and for being painted.
#include "common/TextHelpers.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "install_context/InstallPublic.h"
#include "tests/setup_window/XServerSession.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class SetupWindowOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(x_.Start(error)) << error;
        env_.Set("DISPLAY", x_.Display());
        env_.Set("SDL_VIDEODRIVER", "x11");
        env_.Set("LC_ALL", std::nullopt);
        env_.Set("LC_MESSAGES", std::nullopt);
        shots_ = rsxtest::BinaryDir() + "/screenshots";
        fs::create_directories(shots_);
        bin_ = rsxtest::BinaryDir() + "/bin/";
    }

    int StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& lang)
    {
        env_.Set("LANG", lang);
        _tagProcessStart start;
        start.argv = {bin_ + program};
        start.argv.insert(start.argv.end(), args.begin(), args.end());
        return StartProcess(start);
    }

    // Takes the screenshot `name` of the window titled `title` and checks its size.
    std::string Shoot(const std::string& title, const std::string& name, int width, int height)
    {
        std::string window = x_.WaitForWindow(title);
        EXPECT_FALSE(window.empty()) << "no window \"" << title << "\"";
        if (window.empty())
            return {};
        int w = 0, h = 0;
        std::string png = shots_ + "/" + name;
        EXPECT_TRUE(x_.Screenshot(window, png, w, h)) << name << " stays blank";
        EXPECT_EQ(w, width) << name;
        EXPECT_EQ(h, height) << name;
        return window;
    }

    // Opens a dialog from the setup window, takes its picture and answers it with a click at (x, y).
    void ShootDialog(const std::string& main, int openX, int openY, const std::string& title, const std::string& name,
                     int answerX, int answerY)
    {
        ASSERT_TRUE(x_.Click(main, openX, openY));
        std::string dialog = Shoot(title, name, 454, 242);
        ASSERT_FALSE(dialog.empty());
        ASSERT_TRUE(x_.Click(dialog, answerX, answerY));
        ASSERT_TRUE(x_.WaitUntilGone(title)) << title << " stays open";
    }

    // Quits the setup window through its quit dialog and checks the program's exit.
    void Quit(const std::string& main, int pid)
    {
        ASSERT_TRUE(x_.Click(main, 625, 23));
        std::string dialog = x_.WaitForWindow("CQuitDialog");
        ASSERT_FALSE(dialog.empty());
        ASSERT_TRUE(x_.Click(dialog, 240, 209));
        EXPECT_EQ(WaitProcess(pid), 0);
    }

    rsxtest::CIsolatedUser user_;
    rsxtest::CScopedEnv env_;
    CXServerSession x_;
    std::string shots_, bin_;
};

TEST_F(SetupWindowOnX, ScreenshotsOfTheSetupWindowInTwoLanguagesAndOfEveryDialog)
{
    // English, product not installed: the quit and warning dialogs.
    int pid = StartProgram("restorix-setup", {}, "en_US.UTF-8");
    ASSERT_GT(pid, 0);
    std::string main = Shoot("Online installation", "setup-window-en.png", 650, 520);
    ASSERT_FALSE(main.empty());
    ShootDialog(main, 625, 23, "CQuitDialog", "quit-dialog.png", 376, 209);
    ShootDialog(main, 325, 316, "CWarnDialog", "warn-dialog.png", 376, 209);
    ASSERT_TRUE(x_.Click(main, 540, 493));
    Shoot("Online installation", "setup-window-en-custom.png", 650, 640);
    Quit(main, pid);

    // German, product installed: the already-installed dialog, answered with its own close button.
    ASSERT_TRUE(CRegistry::SetString(HKEY_LOCAL_MACHINE, kUninstallKey, kInstallLocationValue,
                                     Utf8ToWide(user_.Root() + "/installed/")));
    pid = StartProgram("restorix-setup", {}, "de_DE.UTF-8");
    ASSERT_GT(pid, 0);
    main = Shoot("Online installation", "setup-window-de.png", 650, 520);
    ASSERT_FALSE(main.empty());
    ShootDialog(main, 325, 316, "CInstallCheckDialog", "install-check-dialog.png", 429, 21);
    ASSERT_TRUE(x_.Click(main, 540, 493));
    Shoot("Online installation", "setup-window-de-custom.png", 650, 640);
    Quit(main, pid);

    // The close dialog belongs to the download window; it is shown here on its own.
    pid = StartProgram("rsx-show-dialog", {"close"}, "en_US.UTF-8");
    ASSERT_GT(pid, 0);
    std::string dialog = Shoot("CCloseDialog", "close-dialog.png", 454, 242);
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(x_.Click(dialog, 376, 209));
    EXPECT_EQ(WaitProcess(pid), 2) << "\"Cancelbtn\" answers 2";
}

} // namespace
