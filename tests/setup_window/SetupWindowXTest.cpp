// The real program in a real X server with a window manager: screenshots of the setup window in two
// languages and of every dialog (saved in the build folder's "screenshots" folder, each checked for its size
// and for being painted), picking a language from the open list, dialogs that stay with their owner, and
// the program's end on SIGTERM, on SIGINT and without a display, and the window's rounded shape.
#include "common/TextHelpers.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "install_context/InstallPublic.h"
#include "tests/window_common/XServerSession.h"
#include "tests/support/TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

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

    // Waits for the program to end by itself; its exit code, or -1 (after killing it) when it is still
    // running after `seconds`.
    static int WaitForExit(int pid, int seconds = 20)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int code = -1;
        while (!TryWaitProcess(pid, code)) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid, SIGKILL);
                WaitProcess(pid);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return code;
    }

    // The window's id as X tools print it in properties ("0x…").
    static std::string HexId(const std::string& window)
    {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", std::stoul(window));
        return text;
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

// Whether the two pictures differ anywhere inside `area` (x, y, width, height); false when one cannot be read
// or they differ in size.
bool PicturesDiffer(const std::string& first, const std::string& second, int x, int y, int width, int height)
{
    cairo_surface_t* a = cairo_image_surface_create_from_png(first.c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png(second.c_str());
    bool differ = false;
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(a) == cairo_image_surface_get_width(b) &&
        cairo_image_surface_get_height(a) == cairo_image_surface_get_height(b)) {
        int stride = cairo_image_surface_get_stride(a);
        const unsigned char* pa = cairo_image_surface_get_data(a);
        const unsigned char* pb = cairo_image_surface_get_data(b);
        for (int row = y; row < y + height && !differ; ++row)
            differ = std::memcmp(pa + row * stride + x * 4, pb + row * stride + x * 4, size_t(width) * 4) != 0;
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return differ;
}

// The list of the language combo opens above the box in the expanded window, over the window's plain
// background: with a window manager running, a press there used to start a window move and the choice
// was lost.
TEST_F(SetupWindowOnX, ALanguageIsPickedFromTheOpenListWithAWindowManagerRunning)
{
    int pid = StartProgram("restorix-setup", {}, "en_US.UTF-8");
    ASSERT_GT(pid, 0);
    std::string main = x_.WaitForWindow("Online installation");
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(x_.Click(main, 540, 493));  // "Custom Installation"
    std::string english = shots_ + "/language-pick-before.png";
    int w = 0, h = 0;
    for (int attempt = 0; attempt < 50 && h != 640; ++attempt)
        ASSERT_TRUE(x_.Screenshot(main, english, w, h));
    ASSERT_EQ(h, 640);
    ASSERT_TRUE(x_.Click(main, 326, 586));  // the combo box
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The list runs from y 368 to 570 in rows of 28 pixels: the fourth row, "Español", over the background.
    ASSERT_TRUE(x_.Click(main, 326, 369 + 3 * 28 + 14));
    std::string picked = shots_ + "/language-pick-after.png";
    bool retexted = false;
    for (int attempt = 0; attempt < 50 && !retexted; ++attempt) {
        ASSERT_TRUE(x_.Screenshot(main, picked, w, h));
        retexted = PicturesDiffer(english, picked, 200, 288, 250, 52);  // the "Install Now" button
        if (!retexted)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(retexted) << "the press on the list never reached it";
    Quit(main, pid);
}

// The keyboard as a user types on a desktop: Tab walks the window with a visible ring, Space opens the
// custom panel, a folder pasted from the clipboard into the field is where "Install Now" (Return) and the
// warning's "Yes" (Tab, Space) install.
TEST_F(SetupWindowOnX, TabWalksTheWindowAndAFolderPastedIntoTheFieldIsInstalledInto)
{
    std::string pasted = user_.Root() + "/pasted place";
    std::string clip = user_.Root() + "/clipboard.txt";
    std::ofstream(clip) << pasted;
    ASSERT_TRUE(x_.SetClipboard(clip));
    int pid = StartProgram("restorix-setup", {}, "en_US.UTF-8");
    ASSERT_GT(pid, 0);
    std::string main = x_.WaitForWindow("Online installation");
    ASSERT_FALSE(main.empty());
    std::string before = shots_ + "/keyboard-before.png", ring = shots_ + "/keyboard-focus-install-now.png";
    int w = 0, h = 0;
    ASSERT_TRUE(x_.Screenshot(main, before, w, h));
    ASSERT_TRUE(x_.Keys(main, {"Tab", "Tab", "Tab"}));  // minimise, close, "Install Now"
    bool shown = false;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        ASSERT_TRUE(x_.Screenshot(main, ring, w, h));
        shown = PicturesDiffer(before, ring, 190, 281, 270, 4);  // the ring's top edge above the button
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(shown) << "no focus ring around \"Install Now\"";

    ASSERT_TRUE(x_.Keys(main, {"Tab", "Tab", "Tab", "Tab", "space"}));  // on to "Custom Installation"
    for (int attempt = 0; attempt < 50 && h != 640; ++attempt)
        ASSERT_TRUE(x_.Screenshot(main, shots_ + "/keyboard-custom.png", w, h));
    ASSERT_EQ(h, 640);
    ASSERT_TRUE(x_.Keys(main, {"Tab", "ctrl+a", "ctrl+v"}));
    ASSERT_TRUE(x_.Screenshot(main, shots_ + "/keyboard-pasted.png", w, h));
    ASSERT_TRUE(x_.Keys(main, {"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "Return"}));
    std::string dialog = x_.WaitForWindow("CWarnDialog");
    ASSERT_FALSE(dialog.empty());
    ASSERT_TRUE(x_.Keys(dialog, {"Return", "Tab", "Tab"}));
    EXPECT_FALSE(x_.WaitForWindow("CWarnDialog", 1).empty()) << "Return answered the warning";
    ASSERT_TRUE(x_.Keys(dialog, {"space"}));  // "Yes"
    std::string installed = pasted + "/Brindlex Restorix";
    bool made = false;
    for (int attempt = 0; attempt < 200 && !made; ++attempt) {
        made = fs::is_directory(installed);
        if (!made)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(made) << installed;
    // Whatever follows "Install Now" in this build ends with the session.
    kill(pid, SIGTERM);
    EXPECT_NE(WaitForExit(pid), -1);
}

TEST_F(SetupWindowOnX, ADialogStaysAboveItsOwnerTakesTheFocusAndHasNoTaskBarEntry)
{
    int pid = StartProgram("restorix-setup", {}, "en_US.UTF-8");
    ASSERT_GT(pid, 0);
    std::string main = x_.WaitForWindow("Online installation");
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(x_.Click(main, 625, 23));
    std::string dialog = x_.WaitForWindow("CQuitDialog");
    ASSERT_FALSE(dialog.empty());
    EXPECT_NE(x_.Property(dialog, "WM_TRANSIENT_FOR").find(HexId(main)), std::string::npos);
    std::string state = x_.Property(dialog, "_NET_WM_STATE");
    EXPECT_NE(state.find("_NET_WM_STATE_MODAL"), std::string::npos) << state;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_EQ(x_.Property(main, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);

    ASSERT_TRUE(x_.Click(main, 20, 300));  // beside the dialog, on the disabled owner
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<std::string> stacking = x_.StackingOrder();
    auto ownerAt = std::find(stacking.begin(), stacking.end(), main) - stacking.begin();
    auto dialogAt = std::find(stacking.begin(), stacking.end(), dialog) - stacking.begin();
    ASSERT_LT(ownerAt, std::ssize(stacking));
    ASSERT_LT(dialogAt, std::ssize(stacking));
    EXPECT_GT(dialogAt, ownerAt) << "the owner was raised over its open dialog";
    EXPECT_NE(x_.Property("-root", "_NET_ACTIVE_WINDOW").find(HexId(dialog)), std::string::npos);

    ASSERT_TRUE(x_.Click(dialog, 376, 209));  // "Cancelbtn"
    ASSERT_TRUE(x_.WaitUntilGone("CQuitDialog"));
    Quit(main, pid);
}

// SIGTERM and SIGINT end the program as closing its window would, with an open dialog answered by its own
// close button; the program ends on its usual path (exit code 0) and leaves no window behind.
TEST_F(SetupWindowOnX, SigtermAndSigintEndTheProgramWithItsWindowsClosed)
{
    struct Row {
        int signal;
        int openerX, openerY;  // 0: no dialog open
        const char* dialog;
    } rows[] = {
        {SIGTERM, 0, 0, nullptr},
        {SIGINT, 625, 23, "CQuitDialog"},
        {SIGTERM, 325, 316, "CWarnDialog"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(strsignal(row.signal)) + (row.dialog ? std::string(" over ") + row.dialog : ""));
        int pid = StartProgram("restorix-setup", {}, "en_US.UTF-8");
        ASSERT_GT(pid, 0);
        std::string main = x_.WaitForWindow("Online installation");
        ASSERT_FALSE(main.empty());
        if (row.dialog) {
            ASSERT_TRUE(x_.Click(main, row.openerX, row.openerY));
            ASSERT_FALSE(x_.WaitForWindow(row.dialog).empty());
        }
        ASSERT_EQ(kill(pid, row.signal), 0);
        EXPECT_EQ(WaitForExit(pid), 0);
        EXPECT_TRUE(x_.WaitUntilGone("Online installation", 5));
        if (row.dialog) {
            EXPECT_TRUE(x_.WaitUntilGone(row.dialog, 5));
        }
    }
}

// The setup window never transfers anything: libcurl (with its TLS, Kerberos and LDAP libraries) is loaded only
// when the download window needs it, and the setup window runs without it.
TEST_F(SetupWindowOnX, TheSetupWindowRunsWithoutLibcurl)
{
    int pid = StartProgram("restorix-setup", {}, "en_US.UTF-8");
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(x_.WaitForWindow("Online installation").empty());
    std::string maps = rsxtest::ReadFile("/proc/" + std::to_string(pid) + "/maps");
    EXPECT_NE(maps.find("libSDL2"), std::string::npos) << "the map of the running program was not read";
    EXPECT_EQ(maps.find("libcurl"), std::string::npos);
    EXPECT_EQ(maps.find("libgnutls"), std::string::npos);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(pid), 0);
}

TEST_F(SetupWindowOnX, TheRoundCornersAreCutOutOfTheWindowsShape)
{
    int pid = StartProgram("restorix-setup", {}, "en_US.UTF-8");
    ASSERT_GT(pid, 0);
    std::string window = x_.WaitForWindow("Online installation");
    ASSERT_FALSE(window.empty());
    std::vector<CXServerSession::_tagShapeRect> rects;
    ASSERT_TRUE(x_.BoundingShape(window, rects));
    auto inside = [&](int x, int y) {
        return std::any_of(rects.begin(), rects.end(), [&](const CXServerSession::_tagShapeRect& r) {
            return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
        });
    };
    // The layout's corners are rounded with a radius of 10 pixels.
    for (auto [x, y] : {std::pair{0, 0}, {649, 0}, {0, 519}, {649, 519}, {2, 1}, {1, 2}})
        EXPECT_FALSE(inside(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{325, 260}, {0, 260}, {325, 0}, {10, 0}, {0, 10}, {640, 515}})
        EXPECT_TRUE(inside(x, y)) << x << "," << y;
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(pid), 0);
}

TEST(SetupProgram, WithoutADisplayItSaysSoOnOneLineAndFails)
{
    rsxtest::CIsolatedUser user;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        user.Env().Set(name, std::nullopt);
    rsxtest::ProgramRun run = rsxtest::RunProgram({rsxtest::BinaryDir() + "/bin/restorix-setup"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.exitCode, -1) << "the program did not start";
    EXPECT_EQ(run.err, "restorix-setup: no graphical display to show windows on (DISPLAY is not set)\n");
    EXPECT_EQ(run.out, "");
}

} // namespace
