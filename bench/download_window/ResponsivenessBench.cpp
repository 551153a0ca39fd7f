// How the download window's thread keeps up during a large download: the real window (shipped skin, SDL
// offscreen) downloads a file from nginx over loopback HTTPS while the longest busy stretch of its thread is
// measured (the time between two moments at which its message loop had nothing left to do, its own short idle
// wait included: no message posted meanwhile waited longer than that). Each round uses a fresh file name and a fresh Downloads folder; prints every round and
// the median and range over the rounds.
// Usage: rsx_download_window_responsiveness STATE_DIR [MIB] [ROUNDS]
//   STATE_DIR: the folder tests/acquisition/servers/start-servers.sh filled (nginx's port, CA and root).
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace DuiLib;
using Clock = std::chrono::steady_clock;

namespace {

struct _tagRound {
    double seconds = 0;     // manifest request to the result page
    double maxBusyMs = 0;   // longest stretch without an idle moment
    double p99BusyMs = 0;
};

_tagRound RunRound(const std::string& state, int port, uint64_t bytes, int round)
{
    _tagRound result;
    std::string root = fs::temp_directory_path().string() + "/rsx-window-bench-" + std::to_string(round);
    fs::remove_all(root);
    fs::create_directories(root + "/home");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);

    std::string name = "bench-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + ".run";
    fs::create_directories(state + "/www/download/rsx8");
    {
        std::ofstream(state + "/www/" + name, std::ios::binary);
        fs::resize_file(state + "/www/" + name, bytes);
    }
    std::string manifest = IsNative64BitSystem() ? "rsx_setup_trial_x64.ini" : "rsx_setup_trial_x86.ini";
    std::ofstream(state + "/www/download/rsx8/" + manifest, std::ios::trunc)
        << "[setup]\r\nurl=https://127.0.0.1:" << port << "/" << name;

    CInstallPublic* context = CInstallPublic::Instance();
    context->SetConfigPath({});
    context->ClearConfigExtras();  // no driver: the run ends on the result page right after the merge
    context->SetInstallDir(Utf8ToWide(root));
    context->SetRunPhase(1);
    CDownloadSettings::Instance()->SetServerHost("127.0.0.1:" + std::to_string(port));
    CDownloadSettings::Instance()->SetCaBundle(state + "/certs/ca.pem");

    auto frame = std::make_unique<CDownloadFrame>(*CMsgManager::Instance(), *CDownloadSettings::Instance(),
                                                  *CInstallPublic::Instance());
    HWND hWnd = frame->Create(nullptr, L"Online Download", kSetupDialogStyle, 0, 0, 0, 650, 520);
    if (!hWnd)
        return result;
    ShowWindow(hWnd, SW_SHOW);
    std::vector<double> busy;
    Clock::time_point lastIdle = Clock::now();
    Clock::time_point start = Clock::now();
    CControlUI* error = frame->GetPaintManager().FindControl(L"Download_Page_Error");
    CControlUI* over = frame->GetPaintManager().FindControl(L"Download_Page_Over");
    // The loop asks whether it is done each time its queue is empty: the time between two asks is the
    // longest any message posted in between could have waited (the loop's own short idle wait included).
    UITesting::PumpUntil(
        [&] {
            Clock::time_point now = Clock::now();
            busy.push_back(std::chrono::duration<double, std::milli>(now - lastIdle).count());
            lastIdle = now;
            return (error && error->IsVisible()) || (over && over->IsVisible());
        },
        100000000);
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(busy.begin(), busy.end());
    if (!busy.empty()) {
        result.maxBusyMs = busy.back();
        result.p99BusyMs = busy[busy.size() * 99 / 100];
    }
    DestroyWindow(hWnd);
    CPaintManagerUI::ProcessPendingMessages();
    UITesting::TakeQuit();
    CMsgManager::DestroyInstance();
    CFStream::DestroyInstance();
    frame.reset();
    fs::remove(state + "/www/" + name);
    fs::remove_all(root);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s STATE_DIR [MIB] [ROUNDS]\n", argv[0]);
        return 2;
    }
    std::string state = argv[1];
    uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 300;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    int port = ServerPort(state, "NGINX_PORT");
    if (port == 0) {
        std::fprintf(stderr, "no servers.env with NGINX_PORT in %s\n", state.c_str());
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + L"skin_anima/");
    RegisterDownloadWindowControls(CToolkitContext::Current().Controls());
    std::vector<double> seconds, maxBusy, p99;
    for (int round = 0; round < rounds; ++round) {
        _tagRound r = RunRound(state, port, mib << 20, round);
        std::printf("round %d: %llu MiB in %.2f s, longest busy stretch %.1f ms, 99th percentile %.1f ms\n", round + 1,
                    static_cast<unsigned long long>(mib), r.seconds, r.maxBusyMs, r.p99BusyMs);
        seconds.push_back(r.seconds);
        maxBusy.push_back(r.maxBusyMs);
        p99.push_back(r.p99BusyMs);
    }
    auto range = [](const std::vector<double>& v) {
        auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return std::make_pair(*lo, *hi);
    };
    std::printf("median over %d rounds: %.2f s (%.2f-%.2f), longest busy stretch %.1f ms (%.1f-%.1f), 99th %.1f ms\n",
                rounds, Median(seconds), range(seconds).first, range(seconds).second, Median(maxBusy),
                range(maxBusy).first, range(maxBusy).second, Median(p99));
    return 0;
}
