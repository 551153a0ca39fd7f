// The whole run in the real program, in a real X server with a window manager, driven by clicks and keys as
// a user would: the setup window's "Install Now", then the download window against the loopback HTTPS nginx,
// with signed installer fixtures run by the real drivers. Screenshots of every page in two languages land in
// the build folder's "screenshots" folder; each page's text area is compared with the same page drawn from
// the catalogue by restorix-tool render.
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "install_context/InstallPublic.h"
#include "platform/CodeSignature.h"
#include "platform/FindProgram.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "tests/acquisition/ServerFixture.h"
#include "tests/installation/TestPki.h"
#include "tests/window_common/XServerSession.h"

#include <arpa/inet.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace acqtest;

namespace {

struct _tagLanguage {
    const char* locale;    // LANG of the program
    const char* code;      // catalogue code for the review tool, empty for the layouts' own English
    const char* suffix;    // of the screenshots
};
constexpr _tagLanguage kEnglish{"en_US.UTF-8", "", "en"};
constexpr _tagLanguage kGerman{"de_DE.UTF-8", "de", "de"};

// The text areas of the result pages (Download_Page_*), where each page shows its heading and message.
constexpr int kTextLeft = 65, kTextTop = 256, kTextWidth = 520, kTextHeight = 100;

std::string ManifestName() { return IsNative64BitSystem() ? "rsx_setup_trial_x64.ini" : "rsx_setup_trial_x86.ini"; }

// How many pixels differ in colour inside the area (alpha ignored); -1 when a picture cannot be read or the
// area does not fit.
long DifferingPixels(const std::string& first, const std::string& second, int x, int y, int width, int height)
{
    cairo_surface_t* a = cairo_image_surface_create_from_png(first.c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png(second.c_str());
    long differing = -1;
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(a) >= x + width && cairo_image_surface_get_width(b) >= x + width &&
        cairo_image_surface_get_height(a) >= y + height && cairo_image_surface_get_height(b) >= y + height) {
        differing = 0;
        int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
        const unsigned char* pa = cairo_image_surface_get_data(a);
        const unsigned char* pb = cairo_image_surface_get_data(b);
        for (int row = y; row < y + height; ++row)
            for (int col = x; col < x + width; ++col) {
                const unsigned char* ca = pa + row * sa + col * 4;
                const unsigned char* cb = pb + row * sb + col * 4;
                differing += ca[0] != cb[0] || ca[1] != cb[1] || ca[2] != cb[2];
            }
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return differing;
}

// A picture read from a PNG file, as cairo holds it: premultiplied 0xAARRGGBB, rows top to bottom.
struct _tagPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool LoadPicture(const std::string& path, _tagPicture& picture)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(surface);
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(&picture.pixels[static_cast<size_t>(y) * picture.width], data + y * stride,
                        static_cast<size_t>(picture.width) * 4);
    }
    cairo_surface_destroy(surface);
    return ok;
}

// The slide picture as the window shows it: laid over the page's white background.
_tagPicture OverWhite(_tagPicture picture)
{
    for (std::uint32_t& pixel : picture.pixels) {
        std::uint32_t clear = 255 - (pixel >> 24);
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= std::min<std::uint32_t>(255, ((pixel >> shift) & 0xFF) + clear) << shift;
        pixel = out;
    }
    return picture;
}

// Colours within `tolerance` per channel (alpha ignored).
bool SameColour(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

struct _tagArea {
    int left, top, right, bottom;
};
// Inside the carousel's picture area ("AnimLayout", 650 × 396 at the window's top), away from the round
// corners and the title bar's buttons.
constexpr _tagArea kCarouselArea{20, 45, 630, 390};
// Left of the caption (whose controls start at x 264): only the slide's picture shows there.
constexpr _tagArea kPictureOnly{20, 45, 250, 390};
// The caption's column, right-aligned at x 608 from y 95 down.
constexpr _tagArea kCaptionColumn{264, 90, 608, 390};

// Pixels of the area whose colours differ by more than `tolerance`; -1 when either picture is too small.
long Differing(const _tagPicture& a, const _tagPicture& b, _tagArea area, int tolerance = 0)
{
    if (a.width < area.right || b.width < area.right || a.height < area.bottom || b.height < area.bottom)
        return -1;
    long differing = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            differing += !SameColour(a.At(x, y), b.At(x, y), tolerance);
    return differing;
}

// What the window draws over the slide's picture in the caption's column: the colour of every pixel that
// differs from the picture, 0 elsewhere. Two captions are the same text in the same place when these agree.
std::vector<std::uint32_t> CaptionLayer(const _tagPicture& shot, const _tagPicture& slide)
{
    std::vector<std::uint32_t> layer;
    for (int y = kCaptionColumn.top; y < kCaptionColumn.bottom; ++y)
        for (int x = kCaptionColumn.left; x < kCaptionColumn.right; ++x)
            layer.push_back(SameColour(shot.At(x, y), slide.At(x, y), 3) ? 0u : (shot.At(x, y) | 0xFF000000u));
    return layer;
}

size_t Marked(const std::vector<std::uint32_t>& layer)
{
    return static_cast<size_t>(std::count_if(layer.begin(), layer.end(), [](std::uint32_t p) { return p != 0; }));
}

// A loopback port that accepts connections and never answers: a request to it waits until its own time
// limit.
class CSilentServer {
public:
    CSilentServer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 16) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~CSilentServer()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class DownloadWindowOnX : public CServerTest {
protected:
    void SetUp() override
    {
        CServerTest::SetUp();
        if (IsSkipped())
            return;
        std::string error;
        ASSERT_TRUE(x_.Start(error)) << error;
        Env().Set("DISPLAY", x_.Display());
        Env().Set("SDL_VIDEODRIVER", "x11");
        Env().Set("LC_ALL", std::nullopt);
        Env().Set("LC_MESSAGES", std::nullopt);
        Env().Set("RSX_PRODUCT_PROGRAM_MARK", Path("program-started"));
        xdotool_ = FindProgramInPath("xdotool");
        ASSERT_FALSE(xdotool_.empty());
        shots_ = rsxtest::BinaryDir() + "/screenshots";
        fs::create_directories(shots_);

        // The program as it ships, in a folder of its own whose settings point at the test servers.
        app_ = Path("app/");
        fs::create_directories(app_);
        fs::copy_file(rsxtest::BinaryDir() + "/bin/restorix-setup", app_ + "restorix-setup");
        fs::copy(rsxtest::BinaryDir() + "/bin/skin_anima", app_ + "skin_anima", fs::copy_options::recursive);
        pki_ = std::make_unique<rsxtest::CTestPki>(Path(""));
        signer_ = pki_->MakeLeaf("publisher", rsxtest::CTestPki::LEAF_CODE_SIGNING);
        fs::copy_file(pki_->CaFile(), app_ + "skin_anima/publisher-ca.pem", fs::copy_options::overwrite_existing);
        fs::copy_file(CaBundle(), app_ + "skin_anima/server-ca.pem");
        WriteConfig("127.0.0.1:" + std::to_string(Servers().nginxPort));
        programs_ = Path("programs");
        fs::create_directories(programs_);
        RemoveManifest();
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitProcess(pid_);
        }
        RemoveManifest();
        CServerTest::TearDown();
    }

    // The program's settings; `host` ("address:port") serves the manifests and the files.
    void WriteConfig(const std::string& host)
    {
        std::ofstream(app_ + "skin_anima/Config.ini", std::ios::trunc)
            << "[Config]\ninstall_software_defaultdir_name=/Brindlex Restorix\n"
               "install_software_defaultexe_name=/Brindlex Restorix\n"
               "license_link_http=https://www.brindlex.example/restorix/eula.html\n"
               "privacy_link_http=https://www.brindlex.example/restorix/privacy.html\n"
               "install_netframe=0\n"
               "exe=CConfigOLInteract,Brindlex Restorix\n"
               "[Download]\nserver_host="
            << host << "\nca_bundle=server-ca.pem\n[Trust]\npublisher_ca=publisher-ca.pem\n";
    }

    rsxtest::CScopedEnv& Env() { return user_->Env(); }
    std::string Path(const std::string& relative) const { return user_->Root() + "/" + relative; }
    std::string InstalledProgram() const { return programs_ + "/Brindlex Restorix/Brindlex Restorix"; }
    std::string DownloadsFolder() const { return WideToUtf8(DownloadsDir()); }
    // Back to a machine without the product: no program folder, no registered install location.
    void ForgetInstallation()
    {
        fs::remove_all(programs_ + "/Brindlex Restorix");
        fs::remove_all(user_->Root() + "/etc-xdg/brindlex-restorix");
        fs::remove(Path("program-started"));
    }

    // A copy of the product installer fixture on nginx, signed by the test publisher unless `signed_` is
    // false; returns its address.
    std::string ServeInstaller(bool signed_ = true)
    {
        std::string local = Path("BrindlexRestorixSetup.run");
        fs::copy_file(rsxtest::BinaryDir() + "/bin/fixtures/BrindlexRestorixSetup.run", local,
                      fs::copy_options::overwrite_existing);
        if (signed_) {
            std::string error;
            EXPECT_TRUE(SignFile(Utf8ToWide(local), Utf8ToWide(signer_ + ".key"), Utf8ToWide(signer_ + ".crt"), error))
                << error;
        }
        installerName_ = UniqueName("rsx") + "/BrindlexRestorixSetup.run";
        return ServeFromNginx(installerName_, rsxtest::ReadFile(local), 1744444444);
    }
    void ServeManifest(const std::vector<std::string>& urls)
    {
        std::string text = "[setup]\r\nurl=";
        for (size_t i = 0; i < urls.size(); ++i)
            text += (i ? "," : "") + urls[i];
        text += "\r\noffline=https://www.brindlex.example/restorix/full.zip";
        ServeFromNginx("download/rsx8/" + ManifestName(), text);
    }
    void RemoveManifest()
    {
        std::error_code ec;
        fs::remove(DocRoot() + "download/rsx8/" + ManifestName(), ec);
    }

    int Xdotool(const std::vector<std::string>& args, std::string* out = nullptr) const
    {
        std::vector<std::string> argv{xdotool_};
        argv.insert(argv.end(), args.begin(), args.end());
        return x_.Run(argv, out);
    }
    // The window's top-left corner on the screen.
    std::pair<int, int> Position(const std::string& window) const
    {
        std::string out;
        Xdotool({"getwindowgeometry", "--shell", window}, &out);
        int x = -1, y = -1;
        size_t px = out.find("X="), py = out.find("Y=");
        if (px != std::string::npos && py != std::string::npos) {
            x = std::atoi(out.c_str() + px + 2);
            y = std::atoi(out.c_str() + py + 2);
        }
        return {x, y};
    }

    // Clicks (x, y) in the window once it has painted its first picture (a window that is mapped but not
    // yet drawn may not take the press).
    bool ClickWhenPainted(const std::string& window, int x, int y)
    {
        int w = 0, h = 0;
        x_.Screenshot(window, Path("painted.png"), w, h);
        return x_.Click(window, x, y);
    }

    // Starts the program, types the install folder into the setup window, presses "Install Now" and
    // answers the caution with "Yes"; returns the download window, which must open where the setup window was.
    std::string InstallNow(const _tagLanguage& language)
    {
        Env().Set("LANG", language.locale);
        _tagProcessStart start;
        start.argv = {app_ + "restorix-setup"};
        pid_ = StartProcess(start);
        EXPECT_GT(pid_, 0);
        std::string setup = x_.WaitForWindow("Online installation");
        EXPECT_FALSE(setup.empty());
        if (setup.empty())
            return {};
        EXPECT_TRUE(ClickWhenPainted(setup, 540, 493));  // "Custom Installation"
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(x_.Click(setup, 383, 548));  // the folder field
        Xdotool({"key", "End"});
        Xdotool({"key", "--repeat", "80", "--delay", "5", "BackSpace"});
        Xdotool({"type", "--delay", "5", programs_});
        auto setupAt = Position(setup);
        EXPECT_TRUE(x_.Click(setup, 325, 316));  // "Install Now"
        std::string warn = x_.WaitForWindow("CWarnDialog");
        EXPECT_FALSE(warn.empty());
        if (warn.empty())
            return {};
        EXPECT_TRUE(ClickWhenPainted(warn, 240, 209));  // "Yesbtn"
        std::string download = x_.WaitForWindow("Online Download");
        EXPECT_FALSE(download.empty());
        EXPECT_TRUE(x_.WaitUntilGone("Online installation", 10));
        // Created at (0, 0) and then moved, as the setup window is: the desktop may report the first place.
        if (!download.empty()) {
            EXPECT_TRUE(Eventually([&] { return Position(download) == setupAt; }, 5))
                << "the download window opens where the setup window was";
        }
        return download;
    }

    // The page as restorix-tool draws it from the catalogue of `language`.
    std::string Reference(const char* page, const _tagLanguage& language)
    {
        std::string reference = Path(std::string("reference-") + page + "-" + language.suffix + ".png");
        if (fs::exists(reference))
            return reference;
        std::vector<std::string> args{"render", app_ + "skin_anima", "DownloadUI.xml", reference, "--page", page};
        if (*language.code) {
            args.push_back("--lang");
            args.push_back(language.code);
        }
        rsxtest::ProgramRun render = rsxtest::RunTool(args);
        EXPECT_EQ(render.exitCode, 0) << render.err;
        return reference;
    }

    // Waits until the window shows `page` as restorix-tool draws it from the catalogue of `language` (its
    // text area, pixel for pixel) and keeps the screenshot; false when it never does within a minute, or at
    // once when the run ends on the other result page instead.
    bool WaitForPage(const std::string& window, const char* page, const _tagLanguage& language)
    {
        std::string reference = Reference(page, language);
        const char* other = std::string(page) == "complete" ? "installfailed"
                            : std::string(page) == "installfailed" ? "complete" : nullptr;
        std::string otherReference = other ? Reference(other, language) : std::string();
        std::string shot = shots_ + "/download-" + page + "-" + language.suffix + ".png";
        long differing = -1;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            int w = 0, h = 0;
            if (x_.Screenshot(window, shot, w, h) && w == 650 && h == 520) {
                differing = DifferingPixels(shot, reference, kTextLeft, kTextTop, kTextWidth, kTextHeight);
                if (differing == 0)
                    return true;
                if (other && DifferingPixels(shot, otherReference, kTextLeft, kTextTop, kTextWidth, kTextHeight) == 0) {
                    ADD_FAILURE() << "the run ended on the " << other << " page instead of " << page << " (" << shot << ")";
                    return false;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "page " << page << " (" << language.suffix << ") never showed; " << differing
                      << " pixels of its text area differ from the catalogue's drawing (" << shot << ")";
        return false;
    }

    // The downloading page while the panel is under way.
    void ShootDownloadingPage(const std::string& window, const _tagLanguage& language, const char* name = "downloading")
    {
        int w = 0, h = 0;
        EXPECT_TRUE(x_.Screenshot(window, shots_ + "/download-" + name + "-" + language.suffix + ".png", w, h));
        EXPECT_EQ(w, 650);
        EXPECT_EQ(h, 520);
    }

    int WaitForExit(int seconds = 30)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int code = -1;
        while (!TryWaitProcess(pid_, code)) {
            if (std::chrono::steady_clock::now() > until)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        return code;
    }
    bool Eventually(const std::function<bool()>& done, int seconds = 30)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    size_t InstallerGets()
    {
        size_t n = 0;
        for (const auto& line : AccessLog(installerName_))
            n += line.rfind("GET ", 0) == 0;
        return n;
    }

    // The four slide pictures of the shipped skin as the window shows them.
    const std::vector<_tagPicture>& Slides()
    {
        if (slides_.empty())
            for (int slide = 1; slide <= 4; ++slide) {
                _tagPicture picture;
                EXPECT_TRUE(LoadPicture(app_ + "skin_anima/Download_Pic" + std::to_string(slide) + ".png", picture));
                slides_.push_back(OverWhite(picture));
            }
        return slides_;
    }
    // The slides the program's carousel trace names, in the order they started.
    static std::vector<int> TracedSlides(const std::string& trace)
    {
        std::vector<int> slides;
        std::istringstream lines(rsxtest::ReadFile(trace));
        std::string word;
        int slide = 0;
        while (lines >> word >> slide)
            slides.push_back(slide);
        return slides;
    }
    // True when `slides` runs 1, 2, 3, 4, 1, ... from its start.
    static bool InTurn(const std::vector<int>& slides)
    {
        for (size_t i = 0; i < slides.size(); ++i)
            if (slides[i] != static_cast<int>(i % 4) + 1)
                return false;
        return true;
    }
    bool Shoot(const std::string& window, const std::string& path, _tagPicture& shot)
    {
        int w = 0, h = 0;
        return x_.Screenshot(window, path, w, h) && w == 650 && h == 520 && LoadPicture(path, shot);
    }
    // The slide the carousel shows at rest: two screenshots in a row agree in the carousel's area and the
    // part left of the caption is that slide's picture. 0 while a transition plays or another page is up.
    int SettledSlide(const std::string& window, _tagPicture& shot)
    {
        _tagPicture first;
        std::string path = Path("carousel-shot.png");
        if (!Shoot(window, path, first) || !Shoot(window, path, shot) || Differing(first, shot, kCarouselArea) != 0)
            return 0;
        for (int slide = 1; slide <= 4; ++slide)
            if (Differing(shot, Slides()[slide - 1], kPictureOnly, 3) == 0)
                return slide;
        return 0;
    }

    CXServerSession x_;
    std::string xdotool_, shots_, app_, programs_, signer_, installerName_;
    std::unique_ptr<rsxtest::CTestPki> pki_;
    std::vector<_tagPicture> slides_;
    int pid_ = -1;
};

// (1) Install Now, Yes, the download and installation with rising progress, the complete page, and "Start Now"
// starts the installed program and ends the setup.
TEST_F(DownloadWindowOnX, InstallNowDownloadsInstallsAndStartNowStartsTheProgram)
{
    for (const _tagLanguage& language : {kEnglish, kGerman}) {
        SCOPED_TRACE(language.suffix);
        ForgetInstallation();
        fs::remove_all(DownloadsFolder());
        ServeManifest({ServeInstaller()});
        std::string window = InstallNow(language);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(WaitForPage(window, "complete", language));
        EXPECT_TRUE(IsExistingFile(Utf8ToWide(InstalledProgram())));
        EXPECT_TRUE(x_.Click(window, 325, 406));  // "StartNow"
        EXPECT_EQ(WaitForExit(), 0);
        EXPECT_TRUE(x_.WaitUntilGone("Online Download", 10));
        EXPECT_TRUE(Eventually([&] { return rsxtest::ReadFile(Path("program-started")) == "started\n"; }));
    }
}

// (2) No manifest to be had: the download-failed page; once the server has it, "Restartdownload" fetches it
// again and the run completes.
TEST_F(DownloadWindowOnX, UnavailableManifestShowsTheFailurePageAndRetryCompletesTheRun)
{
    for (const _tagLanguage& language : {kEnglish, kGerman}) {
        SCOPED_TRACE(language.suffix);
        RemoveManifest();
        ForgetInstallation();
        std::string window = InstallNow(language);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(WaitForPage(window, "offline", language));
        ServeManifest({ServeInstaller()});
        EXPECT_TRUE(x_.Click(window, 447, 405));  // "Restartdownload"
        ASSERT_TRUE(WaitForPage(window, "complete", language));
        EXPECT_TRUE(IsExistingFile(Utf8ToWide(InstalledProgram())));
        EXPECT_TRUE(x_.Click(window, 625, 23));  // "closebtn": the close dialog
        std::string dialog = x_.WaitForWindow("CCloseDialog");
        ASSERT_FALSE(dialog.empty());
        EXPECT_TRUE(ClickWhenPainted(dialog, 240, 209));  // "Quitbtn": close without starting
        EXPECT_EQ(WaitForExit(), 0);
        EXPECT_TRUE(rsxtest::ReadFile(Path("program-started")).empty());
    }
}

// (3) An installer without the publisher's signature is not run, and one that fails (exit status 1) over an
// earlier installation is no success although the program file exists: the installation-failed page, and
// "RestartInstall" ends the program.
TEST_F(DownloadWindowOnX, UntrustedOrFailingInstallerShowsTheInstallationFailedPage)
{
    struct _tagCase {
        const char* what;
        const _tagLanguage* language;
        bool signed_;
        const char* exitCode;      // RSX_PRODUCT_EXIT_CODE of the installer; null: it succeeds
        bool earlierInstallation;  // the program file is there before the run
    };
    const _tagCase cases[] = {
        {"untrusted", &kEnglish, false, nullptr, false},
        {"untrusted", &kGerman, false, nullptr, false},
        {"failing over an earlier installation", &kEnglish, true, "1", true},
    };
    for (const _tagCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.language->suffix);
        ForgetInstallation();
        fs::remove_all(DownloadsFolder());
        if (c.earlierInstallation) {
            fs::create_directories(fs::path(InstalledProgram()).parent_path());
            rsxtest::WriteFile(InstalledProgram(), "#!/bin/sh\n");
        }
        Env().Set("RSX_PRODUCT_EXIT_CODE", c.exitCode ? std::optional<std::string>(c.exitCode) : std::nullopt);
        ServeManifest({ServeInstaller(c.signed_)});
        std::string window = InstallNow(*c.language);
        ASSERT_FALSE(window.empty());
        if (!c.signed_)
            ShootDownloadingPage(window, *c.language);
        ASSERT_TRUE(WaitForPage(window, "installfailed", *c.language));
        EXPECT_EQ(fs::exists(InstalledProgram()), c.earlierInstallation);
        EXPECT_TRUE(x_.Click(window, 447, 405));  // "RestartInstall"
        EXPECT_EQ(WaitForExit(), 0);
        EXPECT_TRUE(x_.WaitUntilGone("Online Download", 10));
    }
    Env().Set("RSX_PRODUCT_EXIT_CODE", std::nullopt);
}

// (4) Alt+F4 while the installer runs does nothing; the close button on the complete page asks first: its
// own close button keeps the window, "Cancelbtn" starts the program and ends the setup.
TEST_F(DownloadWindowOnX, AltF4WaitsForTheRunAndTheCloseDialogAnswersAsItsButtonsSay)
{
    std::string hold = Path("installer-may-end");
    Env().Set("RSX_PRODUCT_HOLD_FILE", hold);
    ServeManifest({ServeInstaller()});
    std::string window = InstallNow(kEnglish);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Eventually([&] { return fs::exists(InstalledProgram()); })) << "the installer never ran";
    Xdotool({"key", "alt+F4"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(x_.WaitForWindow("Online Download", 1).empty()) << "Alt+F4 closed the window while installing";
    rsxtest::WriteFile(hold, "");
    ASSERT_TRUE(WaitForPage(window, "complete", kEnglish));

    EXPECT_TRUE(x_.Click(window, 625, 23));
    std::string dialog = x_.WaitForWindow("CCloseDialog");
    ASSERT_FALSE(dialog.empty());
    EXPECT_TRUE(ClickWhenPainted(dialog, 429, 21));  // the dialog's own close button: nothing happens
    EXPECT_TRUE(x_.WaitUntilGone("CCloseDialog", 10));
    EXPECT_FALSE(x_.WaitForWindow("Online Download", 2).empty());

    EXPECT_TRUE(x_.Click(window, 625, 23));
    dialog = x_.WaitForWindow("CCloseDialog");
    ASSERT_FALSE(dialog.empty());
    EXPECT_TRUE(ClickWhenPainted(dialog, 376, 209));  // "Cancelbtn": start the program, then close
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_TRUE(Eventually([&] { return rsxtest::ReadFile(Path("program-started")) == "started\n"; }));
}

// (5) An installer that an earlier run downloaded completely is not fetched again: straight to installing.
TEST_F(DownloadWindowOnX, InstallerAlreadyInTheDownloadsFolderIsNotFetchedAgain)
{
    ServeManifest({ServeInstaller()});
    // As an earlier run left it: the server's bytes with the server's time stamp.
    std::string cached = DownloadsFolder() + "BrindlexRestorixSetup.run";
    fs::create_directories(DownloadsFolder());
    fs::copy_file(Path("BrindlexRestorixSetup.run"), cached, fs::copy_options::overwrite_existing);
    fs::permissions(cached, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    SetFileWriteTime(Utf8ToWide(cached), 1744444444);
    std::string window = InstallNow(kEnglish);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WaitForPage(window, "complete", kEnglish));
    EXPECT_EQ(InstallerGets(), 0u);
    EXPECT_TRUE(fs::exists(InstalledProgram()));
    EXPECT_TRUE(x_.Click(window, 625, 23));
    std::string dialog = x_.WaitForWindow("CCloseDialog");
    ASSERT_FALSE(dialog.empty());
    EXPECT_TRUE(ClickWhenPainted(dialog, 240, 209));
    EXPECT_EQ(WaitForExit(), 0);
}

// SIGTERM while a download runs ends the program as its close button would, at once: the jobs stop, their
// part files stay for the next run, and nothing counts as downloaded.
TEST_F(DownloadWindowOnX, SigtermDuringTheDownloadStopsTheJobsAndEnds)
{
    std::string stalled = UniqueName("held") + ".run";
    ServeManifest({FaultUrl("stall/3000000/" + stalled)});
    std::string window = InstallNow(kEnglish);
    ASSERT_FALSE(window.empty());
    std::string part = DownloadsFolder() + stalled + "_0";
    ASSERT_TRUE(Eventually([&] { return fs::exists(part) && fs::file_size(part) > 0; })) << "no download under way";
    // The panel's percentage (its last item, right of the status line) leaves "0%" with the first report.
    std::string idle = Reference("downloading", kEnglish), shot = shots_ + "/download-progress-en.png";
    EXPECT_TRUE(Eventually([&] {
        int w = 0, h = 0;
        return x_.Screenshot(window, shot, w, h) && DifferingPixels(shot, idle, 468, 420, 140, 20) > 0;
    })) << "the panel never showed progress";
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(10), 0);
    EXPECT_TRUE(x_.WaitUntilGone("Online Download", 5));
    EXPECT_TRUE(fs::exists(part));
    EXPECT_FALSE(fs::exists(DownloadsFolder() + stalled));
}

// SIGTERM or SIGINT while an installer runs that never ends: the program ends the installer's process group
// (SIGKILL after the grace when it ignores SIGTERM) and ends; the single instance is released, so the next
// start shows its setup window.
TEST_F(DownloadWindowOnX, SigtermDuringTheInstallationEndsTheInstallerAndTheProgram)
{
    struct _tagCase {
        int signal;
        bool ignoresTerm;
        const char* name;
    };
    const _tagCase cases[] = {{SIGTERM, false, "SIGTERM"}, {SIGINT, true, "SIGINT"}};
    const std::string pids = Path("installer-pids");
    Env().Set("RSX_PRODUCT_PID_FILE", pids);
    Env().Set("RSX_PRODUCT_HOLD_FILE", Path("never-made"));
    ServeManifest({ServeInstaller()});
    for (const _tagCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(pids);
        ForgetInstallation();
        Env().Set("RSX_PRODUCT_IGNORE_TERM", c.ignoresTerm ? "1" : "0");
        std::string window = InstallNow(kEnglish);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(Eventually([&] { return std::atoi(rsxtest::ReadFile(pids).c_str()) > 0; }))
            << "the installer never started";
        const int installer = std::atoi(rsxtest::ReadFile(pids).c_str());
        // Whatever happens below, no installer of this test is left behind.
        std::shared_ptr<void> cleanUp(nullptr, [installer](void*) { kill(installer, SIGKILL); });
        ASSERT_EQ(kill(pid_, c.signal), 0);
        ASSERT_EQ(WaitForExit(60), 0) << "the program did not end";
        EXPECT_TRUE(x_.WaitUntilGone("Online Download", 5));
        EXPECT_NE(kill(installer, 0), 0) << "the installer outlived the program";

        _tagProcessStart start;
        start.argv = {app_ + "restorix-setup"};
        pid_ = StartProcess(start);
        EXPECT_FALSE(x_.WaitForWindow("Online installation").empty()) << "the next start shows no window";
        kill(pid_, SIGTERM);
        EXPECT_EQ(WaitForExit(), 0);
    }
    Env().Set("RSX_PRODUCT_HOLD_FILE", std::nullopt);
    Env().Set("RSX_PRODUCT_IGNORE_TERM", std::nullopt);
}

// The first slide comes in shortly after the window opens, on its own timer. Here the manifest never arrives
// (its server accepts the connection and stays silent until the request's time limit), so the carousel's
// interval never starts; slide 1 shows all the same, as restorix-tool draws it in the user's language, and no
// other slide follows, not even after the failure page.
TEST_F(DownloadWindowOnX, TheFirstSlideComesInBeforeAnyManifestArrives)
{
    CSilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    WriteConfig("127.0.0.1:" + std::to_string(silent.Port()));
    std::map<std::string, std::vector<std::uint32_t>> captions;
    for (const _tagLanguage& language : {kEnglish, kGerman}) {
        SCOPED_TRACE(language.suffix);
        ForgetInstallation();
        std::string trace = Path(std::string("first-slide-") + language.suffix + ".txt");
        Env().Set("RSX_TEST_CAROUSEL_TRACE", trace);
        std::string window = InstallNow(language);
        ASSERT_FALSE(window.empty());
        _tagPicture reference, shot;
        ASSERT_TRUE(LoadPicture(Reference("downloading", language), reference));
        std::string shotPath = shots_ + "/carousel-slide1-" + language.suffix + ".png";
        EXPECT_TRUE(Eventually([&] { return Shoot(window, shotPath, shot) && Differing(shot, reference, kCarouselArea) == 0; }))
            << "slide 1 never showed as restorix-tool draws it (" << shotPath << ")";
        EXPECT_EQ(TracedSlides(trace), std::vector<int>{1});
        captions[language.suffix] = CaptionLayer(shot, Slides()[0]);
        EXPECT_GT(Marked(captions[language.suffix]), 200u) << "no caption over the picture";
        ASSERT_TRUE(WaitForPage(window, "offline", language));
        EXPECT_EQ(TracedSlides(trace), std::vector<int>{1}) << "a slide came without an accepted manifest";
        EXPECT_TRUE(x_.Click(window, 625, 23));  // "closebtn": no question on the failure page
        EXPECT_EQ(WaitForExit(), 0);
    }
    EXPECT_NE(captions["en"], captions["de"]) << "the caption is the same in both languages";
}

// The carousel through a whole run: no manifest at first (the failure page), then "Restartdownload" with the
// server serving the installer. While the installer runs, the slides come one after another, 1, 2, 3, 4, 1,
// each settling on its own picture under its own caption in the user's language; the complete page stops it.
TEST_F(DownloadWindowOnX, TheCarouselPlaysItsSlidesInTurnAfterTheRetryAndStopsOnTheCompletePage)
{
    std::string hold = Path("installer-may-end");
    Env().Set("RSX_PRODUCT_HOLD_FILE", hold);
    // Long enough for every slide to rest on the screen after its transition.
    Env().Set("RSX_TEST_CAROUSEL_INTERVAL_MS", "2500");
    std::map<std::string, std::vector<std::vector<std::uint32_t>>> captions;
    for (const _tagLanguage& language : {kEnglish, kGerman}) {
        SCOPED_TRACE(language.suffix);
        fs::remove(hold);
        RemoveManifest();
        ForgetInstallation();
        fs::remove_all(DownloadsFolder());
        std::string trace = Path(std::string("slides-") + language.suffix + ".txt");
        Env().Set("RSX_TEST_CAROUSEL_TRACE", trace);
        std::string window = InstallNow(language);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(WaitForPage(window, "offline", language));
        EXPECT_EQ(TracedSlides(trace), std::vector<int>{1}) << "without a manifest only the first slide comes";
        ServeManifest({ServeInstaller()});
        EXPECT_TRUE(x_.Click(window, 447, 405));  // "Restartdownload"
        ASSERT_TRUE(Eventually([&] { return fs::exists(InstalledProgram()); })) << "the installer never ran";

        _tagPicture reference;
        ASSERT_TRUE(LoadPicture(Reference("downloading", language), reference));
        std::vector<int> settled;
        std::vector<std::vector<std::uint32_t>> layers(4);
        EXPECT_TRUE(Eventually(
            [&] {
                _tagPicture shot;
                int slide = SettledSlide(window, shot);
                if (slide == 0 || (!settled.empty() && settled.back() == slide))
                    return false;
                // What rests on the screen is the slide the program started last, or the one before when the
                // next one started just after the pictures were taken. A loaded machine may miss a slide's rest.
                std::vector<int> traced = TracedSlides(trace);
                EXPECT_TRUE(!traced.empty() && (traced.back() == slide ||
                                                (traced.size() >= 2 && traced[traced.size() - 2] == slide)))
                    << "slide " << slide << " rests on the screen, the program started " << ::testing::PrintToString(traced);
                settled.push_back(slide);
                layers[slide - 1] = CaptionLayer(shot, Slides()[slide - 1]);
                if (slide == 1) {
                    EXPECT_EQ(Differing(shot, reference, kCarouselArea), 0) << "slide 1 differs from restorix-tool's";
                }
                return settled.size() >= 5 &&
                       std::none_of(layers.begin(), layers.end(), [](const auto& layer) { return layer.empty(); });
            },
            90))
            << "the slides stopped coming: " << ::testing::PrintToString(settled);
        EXPECT_TRUE(InTurn(TracedSlides(trace))) << "the slides started out of turn";
        for (int slide = 0; slide < 4; ++slide) {
            EXPECT_GT(Marked(layers[slide]), 200u) << "slide " << slide + 1 << " shows no caption";
            for (int other = 0; other < slide; ++other)
                EXPECT_NE(layers[slide], layers[other]) << "slides " << other + 1 << " and " << slide + 1 << " share a caption";
        }
        captions[language.suffix] = layers;

        rsxtest::WriteFile(hold, "");
        ASSERT_TRUE(WaitForPage(window, "complete", language));
        std::vector<int> atComplete = TracedSlides(trace);
        EXPECT_TRUE(InTurn(atComplete)) << ::testing::PrintToString(atComplete);
        EXPECT_TRUE(x_.Click(window, 625, 23));  // "closebtn": the close dialog
        std::string dialog = x_.WaitForWindow("CCloseDialog");
        ASSERT_FALSE(dialog.empty());
        EXPECT_TRUE(ClickWhenPainted(dialog, 240, 209));  // "Quitbtn"
        EXPECT_EQ(WaitForExit(), 0);
        EXPECT_EQ(TracedSlides(trace), atComplete) << "a slide started after the complete page showed";
    }
    for (int slide = 0; slide < 4; ++slide)
        EXPECT_NE(captions["en"][slide], captions["de"][slide]) << "slide " << slide + 1 << "'s caption is not translated";
}

// The download-failed page stops the carousel and "Restartdownload" starts it again. With a 50 ms interval the
// slides come back to back while the download runs; once the page shows, no slide starts during ten intervals;
// the retry starts them again where they left off, and the second failure stops them again.
TEST_F(DownloadWindowOnX, TheFailurePageStopsTheCarouselAndTheRetryStartsItAgain)
{
    Env().Set("RSX_TEST_CAROUSEL_INTERVAL_MS", "50");
    std::string trace = Path("slides.txt");
    Env().Set("RSX_TEST_CAROUSEL_TRACE", trace);
    ServeManifest({FaultUrl("error503/300000/" + UniqueName("busy") + ".run")});
    std::string window = InstallNow(kEnglish);
    ASSERT_FALSE(window.empty());
    for (int failure = 1; failure <= 2; ++failure) {
        SCOPED_TRACE(failure);
        ASSERT_TRUE(WaitForPage(window, "offline", kEnglish));
        std::vector<int> atFailure = TracedSlides(trace);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(TracedSlides(trace), atFailure) << "a slide started after the failure page showed";
        if (failure == 2)
            break;
        EXPECT_TRUE(x_.Click(window, 447, 405));  // "Restartdownload": the job is tried again, and fails again
        EXPECT_TRUE(Eventually([&] { return TracedSlides(trace).size() > atFailure.size(); }))
            << "the retry did not start the carousel again";
    }
    std::vector<int> slides = TracedSlides(trace);
    EXPECT_TRUE(InTurn(slides)) << ::testing::PrintToString(slides);
    EXPECT_TRUE(x_.Click(window, 625, 23));  // "closebtn"
    EXPECT_EQ(WaitForExit(), 0);
}

// SIGTERM while a transition plays: the transition ends, and the program ends as its close button would. With a
// 50 ms interval the slides come back to back; the signal goes out as soon as a new slide has started.
TEST_F(DownloadWindowOnX, SigtermWhileATransitionPlaysEndsTheProgram)
{
    Env().Set("RSX_TEST_CAROUSEL_INTERVAL_MS", "50");
    std::string trace = Path("slides.txt");
    Env().Set("RSX_TEST_CAROUSEL_TRACE", trace);
    std::string stalled = UniqueName("held") + ".run";
    ServeManifest({FaultUrl("stall/3000000/" + stalled)});
    std::string window = InstallNow(kEnglish);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Eventually([&] { return TracedSlides(trace).size() >= 3; })) << "the carousel does not run";
    size_t started = TracedSlides(trace).size();
    ASSERT_TRUE(Eventually([&] { return TracedSlides(trace).size() > started; }));
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(10), 0);
    EXPECT_TRUE(x_.WaitUntilGone("Online Download", 5));
    EXPECT_FALSE(fs::exists(DownloadsFolder() + stalled));
}

} // namespace
