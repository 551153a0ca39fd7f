// Cost of one progress update in the download window: a record handed to the window's slot, through the
// message queue, into the progress panel and onto the painted window. The real window with the shipped skin,
// on SDL's offscreen driver; nothing is fetched (the manifest timer is stopped). Run with
// --benchmark_repetitions=N for the median and spread over rounds.
#include "acquisition/DownloadSettings.h"
#include "acquisition/MsgManager.h"
#include "download_window/DownloadFrame.h"
#include "download_window/DownloadUI.h"
#include "install_context/InstallPublic.h"
#include "window_common/WindowFrame.h"
#include "toolkit/UIlib.h"
#include "toolkit/UITesting.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace DuiLib;

namespace {

void BM_ProgressRecordToPaintedWindow(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetInstancePath() + L"skin_anima/");
    RegisterDownloadWindowControls(CToolkitContext::Current().Controls());
    CInstallPublic::Instance()->SetConfigPath({});
    auto frame = std::make_unique<CDownloadFrame>(*CMsgManager::Instance(), *CDownloadSettings::Instance(),
                                                  *CInstallPublic::Instance());
    HWND hWnd = frame->Create(nullptr, L"Online Download", kSetupDialogStyle, 0, 0, 0, 650, 520);
    if (!hWnd) {
        state.SkipWithError("the download window cannot be created");
        return;
    }
    KillTimer(hWnd, CDownloadFrame::TIMER_FETCH_MANIFEST);
    KillTimer(hWnd, CDownloadFrame::TIMER_FIRST_SLIDE);
    ShowWindow(hWnd, SW_SHOW);
    CPaintManagerUI::ProcessPendingMessages();
    _tagDownloadInfo record;
    record.kind = INFO_KIND_DOWNLOAD;
    int step = 0;
    for (auto _ : state) {
        record.percent = (step++ % 1000) / 10.0;
        record.speedText = std::to_string(step % 97) + ".25MB/s";
        record.timeLeftText = "00:0" + std::to_string(step % 10) + ":12";
        frame->GetSession().OnDownloadInfo(record);
        CPaintManagerUI::ProcessPendingMessages();
        benchmark::DoNotOptimize(UITesting::GetPixel(hWnd, 300, 470));
    }
    DestroyWindow(hWnd);
    CPaintManagerUI::ProcessPendingMessages();
    UITesting::TakeQuit();
    CMsgManager::DestroyInstance();
    frame.reset();
}
BENCHMARK(BM_ProgressRecordToPaintedWindow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
