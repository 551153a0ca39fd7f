// What the download window's thread costs between two slides of the carousel while a download runs: the real
// window (shipped skin, SDL offscreen) in its real message loop, its first slide played and the manifest
// accepted, downloading a file that the fault server hands out slowly (so reports keep coming twice a second
// and nothing ends the run). The window thread's processor time over the sample, read from
// /proc/self/task/<tid>/stat and from the thread's CPU clock, as a share of one core. The carousel's interval is
// set past the sample's end, so no transition falls inside it. Each round uses a fresh file name and home.
// Usage: [SDL_VIDEODRIVER=x11 xvfb-run -a] rsx_download_window_carousel_idle STATE_DIR [SECONDS] [ROUNDS]
//   STATE_DIR: the folder tests/acquisition/servers/start-servers.sh filled (ports, CA and nginx's root).
#include "acquisition/DownloadSettings.h"
#include "bench/download_window/BenchServers.h"
#include "acquisition/FStream.h"
#include "acquisition/MsgManager.h"
#include "common/TextHelpers.h"
#include "download_window/DownloadFrame.h"
#include "download_window/DownloadUI.h"
#include "install_context/InstallPublic.h"
#include "platform/SystemInfo.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIlib.h"
#include "toolkit/UITesting.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace DuiLib;

namespace {

struct _tagRound {
    double statShare = 0;       // window thread, from /proc (10 ms ticks)
    double clockShare = 0;      // window thread, from its CPU clock
    double processShare = 0;    // the whole process (download workers and report thread included)
    long partGrowth = 0;        // bytes the download added during the sample
};

// utime + stime in seconds from a /proc stat line (fields 14 and 15, after the command in parentheses).
double StatSeconds(const std::string& path)
{
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        if (index == 15) {
            stime = std::strtoull(field.c_str(), nullptr, 10);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ClockSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

long FileSize(const std::string& path)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long>(size);
}

_tagRound RunRound(const std::string& state, int nginxPort, int faultPort, double seconds, int round)
{
    _tagRound result;
    std::string root = fs::temp_directory_path().string() + "/rsx-carousel-idle-" + std::to_string(getpid()) + "-" +
                       std::to_string(round);
    fs::remove_all(root);
    fs::create_directories(root + "/home");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
    setenv("XDG_DOWNLOAD_DIR", (root + "/home/Downloads").c_str(), 1);

    std::string name = "idle-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + ".run";
    std::string manifest = IsNative64BitSystem() ? "rsx_setup_trial_x64.ini" : "rsx_setup_trial_x86.ini";
    fs::create_directories(state + "/www/download/rsx8");
    std::ofstream(state + "/www/download/rsx8/" + manifest, std::ios::trunc)
        << "[setup]\r\nurl=https://127.0.0.1:" << faultPort << "/crawl/3000000/" << name;

    CInstallPublic* context = CInstallPublic::Instance();
    context->SetConfigPath({});
    context->ClearConfigExtras();
    context->SetInstallDir(Utf8ToWide(root));
    context->SetRunPhase(1);
    CDownloadSettings::Instance()->SetServerHost("127.0.0.1:" + std::to_string(nginxPort));
    CDownloadSettings::Instance()->SetCaBundle(state + "/certs/ca.pem");

    auto frame = std::make_unique<CDownloadFrame>(*CMsgManager::Instance(), *CDownloadSettings::Instance(),
                                                  *CInstallPublic::Instance());
    HWND hWnd = frame->Create(nullptr, L"Online Download", kSetupDialogStyle, 0, 0, 0, 650, 520);
    if (!hWnd)
        return result;
    ShowWindow(hWnd, SW_SHOW);
    std::string part = WideToUtf8(GetDownloadsDir()) + name + "_0";

    pid_t windowThread = static_cast<pid_t>(syscall(SYS_gettid));
    clockid_t windowClock{};
    pthread_getcpuclockid(pthread_self(), &windowClock);
    std::string threadStat = "/proc/self/task/" + std::to_string(windowThread) + "/stat";
    // The first slide has played and the manifest is in after three seconds; the sample ends long before the
    // next slide is due.
    std::thread sampler([&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        long partBefore = FileSize(part);
        double stat0 = StatSeconds(threadStat), clock0 = ClockSeconds(windowClock);
        double process0 = StatSeconds("/proc/self/stat");
        auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        result.statShare = (StatSeconds(threadStat) - stat0) / wall;
        result.clockShare = (ClockSeconds(windowClock) - clock0) / wall;
        result.processShare = (StatSeconds("/proc/self/stat") - process0) / wall;
        result.partGrowth = FileSize(part) - partBefore;
        // The failure page stops the jobs and lets the window close; its end ends the loop.
        PostMessage(hWnd, WM_DOWNLOAD_FAILED, WM_DOWNLOAD_FAILED, 0);
        PostMessage(hWnd, WM_CLOSE, 0, 0);
    });
    CPaintManagerUI::MessageLoop();
    sampler.join();
    CPaintManagerUI::ProcessPendingMessages();
    UITesting::TakeQuit();
    CMsgManager::DestroyInstance();
    CFStream::DestroyInstance();
    frame.reset();
    fs::remove_all(root);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s STATE_DIR [SECONDS] [ROUNDS]\n", argv[0]);
        return 2;
    }
    std::string state = argv[1];
    double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    int nginxPort = ServerPort(state, "NGINX_PORT"), faultPort = ServerPort(state, "FAULT_PORT");
    if (nginxPort == 0 || faultPort == 0) {
        std::fprintf(stderr, "no servers.env with NGINX_PORT and FAULT_PORT in %s\n", state.c_str());
        return 1;
    }
    // SDL's offscreen driver unless the caller names another (x11 under Xvfb, as the program runs).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + L"skin_anima/");
    RegisterDownloadWindowControls(CToolkitContext::Current().Controls());
    CDownloadFrame::SetCarouselIntervalForTests(static_cast<UINT>((3 + seconds + 30) * 1000));
    std::vector<double> stat, clock, process;
    for (int round = 0; round < rounds; ++round) {
        _tagRound r = RunRound(state, nginxPort, faultPort, seconds, round);
        std::printf("round %d: window thread %.2f%% of a core (/proc stat), %.3f%% (thread clock); whole process "
                    "%.2f%%; the download added %ld bytes meanwhile\n",
                    round + 1, 100 * r.statShare, 100 * r.clockShare, 100 * r.processShare, r.partGrowth);
        stat.push_back(r.statShare);
        clock.push_back(r.clockShare);
        process.push_back(r.processShare);
    }
    auto lo = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    auto hi = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("median over %d rounds of %.1f s: window thread %.3f%% of a core (%.3f-%.3f, thread clock), "
                "%.2f%% (/proc stat); whole process %.2f%% (%.2f-%.2f)\n",
                rounds, seconds, 100 * Median(clock), 100 * lo(clock), 100 * hi(clock), 100 * Median(stat),
                100 * Median(process), 100 * lo(process), 100 * hi(process));
    return 0;
}
