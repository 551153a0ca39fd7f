// Costs of the toolkit's per-frame work: painting a whole window, measuring a text, capturing a control,
// and a message's trip through the queue.
#include "common/TextHelpers.h"
#include "toolkit/UIlib.h"

#include <benchmark/benchmark.h>

using namespace DuiLib;

namespace {

struct _tagLoaded {
    CPaintManagerUI pm;
    _tagLoaded()
    {
        CPaintManagerUI::SetResourcePath(Utf8ToWide(RSX_TOOLKIT_LAYOUTS));
        CDialogBuilder builder;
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
        CDialogBuilder builder;
        pm.AttachDialog(builder.Create(L"ToolkitTestUI.xml", nullptr, nullptr, &pm));
        pm.UpdateLayout();
    }
}
BENCHMARK(BM_LayoutBuild)->Unit(benchmark::kMicrosecond);

} // namespace
