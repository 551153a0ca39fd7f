// Costs of the toolkit's per-frame work: painting a whole window, measuring a text, capturing a control,
// and a message's trip through the queue.
#include "common/TextHelpers.h"
#include "toolkit/UIlib.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

using namespace DuiLib;

namespace {

// Windows of the benchmark live on SDL's offscreen driver.
const bool kOffscreen = [] { return setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0; }();

struct _tagLoaded {
    CPaintManagerUI pm;
    _tagLoaded()
    {
        CPaintManagerUI::SetResourcePath(Utf8ToWide(RSX_TOOLKIT_LAYOUTS));
        CDialogBuilder builder(CToolkitContext::Current().Controls());
        pm.AttachDialog(builder.Create(L"ToolkitTestUI.xml", nullptr, nullptr, &pm));
    }
};

void BM_PaintWholeWindow(benchmark::State& state)
{
    _tagLoaded loaded;
    for (auto _ : state) {
        loaded.pm.NeedUpdate();
        benchmark::DoNotOptimize(loaded.pm.PaintNow());
    }
}
BENCHMARK(BM_PaintWholeWindow)->Unit(benchmark::kMicrosecond);

void BM_MeasureText(benchmark::State& state)
{
    _tagLoaded loaded;
    for (auto _ : state)
        benchmark::DoNotOptimize(CRenderEngine::GetTextSize(nullptr, &loaded.pm, L"I have read and accept", 1));
}
BENCHMARK(BM_MeasureText)->Unit(benchmark::kMicrosecond);

void BM_GenerateBitmap(benchmark::State& state)
{
    _tagLoaded loaded;
    loaded.pm.UpdateLayout();
    CControlUI* root = loaded.pm.GetRoot();
    for (auto _ : state) {
        HBITMAP bmp = CRenderEngine::GenerateBitmap(&loaded.pm, root, root->GetPos());
        DeleteObject(bmp);
    }
}
BENCHMARK(BM_GenerateBitmap)->Unit(benchmark::kMicrosecond);

void BM_LayoutBuild(benchmark::State& state)
{
    CPaintManagerUI::SetResourcePath(Utf8ToWide(RSX_TOOLKIT_LAYOUTS));
    for (auto _ : state) {
        CPaintManagerUI pm;
        CDialogBuilder builder(CToolkitContext::Current().Controls());
        pm.AttachDialog(builder.Create(L"ToolkitTestUI.xml", nullptr, nullptr, &pm));
        pm.UpdateLayout();
    }
}
BENCHMARK(BM_LayoutBuild)->Unit(benchmark::kMicrosecond);

// A window that counts the messages a worker posts to it.
class CCountingWindow : public CWindowWnd {
public:
    static constexpr UINT kCounted = WM_USER + 1;
    LPCTSTR GetWindowClassName() const override { return L"CountingWindow"; }
    int counted = 0;

protected:
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == kCounted) {
            ++counted;
            return 0;
        }
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
};

// A message's trip through the queue: a worker thread posts a batch, the window's thread takes and
// dispatches each one. Every round posts fresh messages; the figure is messages per second.
void BM_PostedMessageReachesItsWindow(benchmark::State& state)
{
    constexpr int kBatch = 1000;
    CCountingWindow window;
    if (!kOffscreen || !window.Create(nullptr, L"bench", 0, 0, 0, 0, 10, 10)) {
        state.SkipWithError("no window");
        return;
    }
    HWND target = window.GetHWND();
    for (auto _ : state) {
        window.counted = 0;
        std::thread worker([target] {
            for (int i = 0; i < kBatch; ++i)
                PostMessage(target, CCountingWindow::kCounted, static_cast<WPARAM>(i), 0);
        });
        MSG msg;
        while (window.counted < kBatch && GetMessage(&msg))
            DispatchMessage(&msg);
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostedMessageReachesItsWindow)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
