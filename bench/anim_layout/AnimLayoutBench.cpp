// Whole frames of the carousel's transitions inside a real window: one pass of the play loop (the effect's
// step, the synchronous repaint of the control's rectangle with the frame blended over what lies beneath,
// and the window's present), at the download window's sizes (AnimLayout 650 x 396 in a 650 x 520 window),
// on SDL's offscreen driver, pinned to one core.
//
// A round plays every carousel number (2 to 79 but 25, 77, 78) once, in an order rotated from round to
// round, on a fresh slide picture each round (new file, so no cached image is reused). The manager's clock
// moves one frame interval per reading, so every pass computes one frame; a pass is timed by the processor
// time of this thread between two clock readings. Per number and round the bench keeps the median and the
// slowest pass; per effect family it reports the largest median and the largest slowest pass (median over
// the rounds, with the spread), against two floors: a plain copy of one frame (memcpy of 650 x 396 pixels)
// and a plain window frame (the same repaint and present with the control idle). It also reports the peak
// resident memory a play adds (VmHWM reset before each play) and, once, a play on the real clock: its wall
// time and processor time, the processor time a transition costs the window's thread.
//
// Usage: rsx_anim_layout_bench [--rounds N]
#include "anim_layout/AnimLayout.h"
#include "effects/Effect.h"
#include "effects/WndEffect.h"
#include "tests/support/TestSupport.h"
#include "toolkit/UIlib.h"
#include "toolkit/UITesting.h"

#include <cairo.h>
#include <cxxabi.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

using namespace DuiLib;

namespace {

constexpr int kWidth = 650, kHeight = 396;

double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ProcessMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// kB of a field of /proc/self/status ("VmHWM", "VmRSS").
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return 0;
}

void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// An opaque slide: gradients, a hard-edged box and fine noise, different for every seed.
void WriteSlide(const std::string& path, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(0, 15), offset(0, 255);
    int baseR = offset(random), baseG = offset(random), baseB = offset(random);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    int stride = cairo_image_surface_get_stride(surface) / 4;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool inBox = x > 160 && x < 380 && y > 100 && y < 230;
            int r = inBox ? 240 : (baseR + x * 255 / kWidth + noise(random)) & 0xff;
            int g = inBox ? 240 : (baseG + y * 255 / kHeight + noise(random)) & 0xff;
            int b = inBox ? 250 : (baseB + (x + y) * 127 / (kWidth + kHeight) + noise(random)) & 0xff;
            pixels[y * stride + x] = 0xff000000u | static_cast<std::uint32_t>(r) << 16 |
                                     static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
        }
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

const wchar_t* const kLayout =
    L"<Window size=\"650,520\" roundcorner=\"20,20\">"
    L"<Font id=\"0\" name=\"DejaVu Sans\" size=\"13\" default=\"true\"/>"
    L"<VerticalLayout bkcolor=\"#FFFFFFFF\" borderround=\"20,20\"><Container height=\"520\">"
    L"<AnimLayout name=\"AnimLayout\" float=\"true\" pos=\"0,0,650,396\">"
    L"<Label float=\"true\" pos=\"264,95,608,114\" text=\"Powerful Data Recovery\"/></AnimLayout>"
    L"<HorizontalLayout float=\"true\" pos=\"0,396,650,520\" bkcolor=\"#FFE5E7EB\"/>"
    L"</Container></VerticalLayout></Window>";


std::string FamilyOf(std::uint32_t number)
{
    std::unique_ptr<IEffect> effect = CreateEffect(number);
    const IEffect& object = *effect;
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string family = status == 0 && name ? name : typeid(object).name();
    std::free(name);
    return family;
}

struct _tagRound {
    double medianPass = 0.0;
    double slowestPass = 0.0;
    int passes = 0;
    long peakAddedKb = 0;
};

// Plays `number` with a stepping clock; times every pass by this thread's processor time.
_tagRound PlayOnce(AnimLayout* anim, std::uint32_t number)
{
    std::vector<double> readings;
    auto now = std::make_shared<std::uint64_t>(0);
    anim->SetEffectManager(std::make_unique<CWndEffect>(
        [now, &readings] {
            readings.push_back(ThreadMilliseconds());
            return *now += 50;
        },
        [](std::uint32_t) {}));
    long before = StatusKb("VmRSS");
    ResetPeakRss();
    if (!anim->StartEffect(number)) {
        std::fprintf(stderr, "effect %u did not play\n", number);
        std::exit(1);
    }
    _tagRound round;
    round.peakAddedKb = StatusKb("VmHWM") - before;
    std::vector<double> passes;
    for (std::size_t i = 1; i < readings.size(); ++i)
        passes.push_back(readings[i] - readings[i - 1]);
    round.passes = static_cast<int>(passes.size());
    round.medianPass = Median(passes);
    round.slowestPass = passes.empty() ? 0.0 : *std::max_element(passes.begin(), passes.end());
    return round;
}

// The floors: a memcpy of one frame, and a repaint of the idle control's rectangle with its present.
void Floors(HWND hWnd, const RECT& control, double& copyMs, double& windowFrameMs)
{
    std::vector<std::uint32_t> from(static_cast<std::size_t>(kWidth) * kHeight, 0xff336699u), to(from.size());
    std::vector<double> copies, frames;
    for (int i = 0; i < 200; ++i) {
        from[static_cast<std::size_t>(i) * 131 % from.size()] = static_cast<std::uint32_t>(i);
        double start = ThreadMilliseconds();
        std::memcpy(to.data(), from.data(), from.size() * 4);
        copies.push_back(ThreadMilliseconds() - start);
        if (to[static_cast<std::size_t>(i) * 131 % to.size()] != static_cast<std::uint32_t>(i))
            std::abort();
        RECT rc = control;
        start = ThreadMilliseconds();
        RedrawWindow(hWnd, &rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        frames.push_back(ThreadMilliseconds() - start);
    }
    copyMs = Median(copies);
    windowFrameMs = Median(frames);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
            return 2;
        }
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);

    rsxtest::CTempFolder slides{"rsx-anim-bench"};
    CPaintManagerUI::SetResourcePath(slides.WFolder());
    RegisterAnimLayout(CToolkitContext::Current().Controls());
    CLayoutWindow window(kLayout, L"AnimLayoutBench");
    if (!window.Create(nullptr, L"bench", UI_WNDSTYLE_DIALOG, 0, 20, 20, 650, 520)) {
        std::fprintf(stderr, "cannot open the window\n");
        return 1;
    }
    HRGN region = CreateRoundRectRgn(0, 0, 651, 521, 20, 20);
    SetWindowRgn(window.GetHWND(), region, true);
    DeleteObject(region);
    window.ShowWindow(true);
    UITesting::PumpUntil([] { return false; }, 3);
    auto* anim = static_cast<AnimLayout*>(window.pm.FindControl(L"AnimLayout"));

    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = 2; n <= 79; ++n)
        if (n != 25 && n != 77 && n != 78)
            numbers.push_back(n);
    std::map<std::uint32_t, std::vector<_tagRound>> results;
    std::vector<double> copyFloors, frameFloors;
    for (int round = 0; round < rounds; ++round) {
        std::string name = "slide-" + std::to_string(round) + ".png";
        WriteSlide(slides.Folder() + name, static_cast<std::uint32_t>(round * 7919 + 17));
        anim->SetBkImage(L"file='" + std::wstring(name.begin(), name.end()) + L"'");
        UITesting::PumpUntil([] { return false; }, 3);
        double copyMs = 0, frameMs = 0;
        Floors(window.GetHWND(), anim->GetPos(), copyMs, frameMs);
        copyFloors.push_back(copyMs);
        frameFloors.push_back(frameMs);
        std::size_t shift = numbers.size() * static_cast<std::size_t>(round) / static_cast<std::size_t>(rounds);
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            std::uint32_t number = numbers[(k + shift) % numbers.size()];
            results[number].push_back(PlayOnce(anim, number));
            UITesting::PumpUntil([] { return false; }, 1);
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }

    double copyFloor = Median(copyFloors), frameFloor = Median(frameFloors);
    std::printf("## Whole frames in the window, AnimLayout 650x396 in 650x520, one core, %d rounds "
                "(ms of thread CPU time)\n\n", rounds);
    std::printf("plain copy of a frame (memcpy 650x396x4): %.3f ms; plain window frame (idle repaint of the "
                "control + present): %.3f ms\n\n", copyFloor, frameFloor);
    std::printf("| family | numbers | median pass | slowest pass (median) | slowest (min-max) | x copy | "
                "x window frame | peak RSS added (MiB) |\n|---|---|---|---|---|---|---|---|\n");
    struct _tagFamily {
        std::string numbers;
        double median = 0, slowest = 0, low = 1e9, high = 0;
        long peakKb = 0;
    };
    std::vector<std::pair<std::string, _tagFamily>> families;
    for (std::uint32_t number : numbers) {
        std::string family = FamilyOf(number);
        auto it = std::find_if(families.begin(), families.end(), [&](const auto& f) { return f.first == family; });
        if (it == families.end()) {
            families.push_back({family, {}});
            it = families.end() - 1;
        }
        _tagFamily& f = it->second;
        f.numbers += (f.numbers.empty() ? "" : ",") + std::to_string(number);
        std::vector<double> medians, slowest;
        for (const _tagRound& r : results[number]) {
            medians.push_back(r.medianPass);
            slowest.push_back(r.slowestPass);
            f.peakKb = std::max(f.peakKb, r.peakAddedKb);
        }
        double s = Median(slowest);
        f.median = std::max(f.median, Median(medians));
        if (s > f.slowest) {
            f.slowest = s;
            f.low = *std::min_element(slowest.begin(), slowest.end());
            f.high = *std::max_element(slowest.begin(), slowest.end());
        }
    }
    double worst = 0;
    long worstPeak = 0;
    for (const auto& [family, f] : families) {
        std::printf("| %s | %s | %.3f | %.3f | %.3f-%.3f | %.1f | %.1f | %.1f |\n", family.c_str(), f.numbers.c_str(),
                    f.median, f.slowest, f.low, f.high, f.slowest / copyFloor, f.slowest / frameFloor,
                    f.peakKb / 1024.0);
        worst = std::max(worst, f.slowest);
        worstPeak = std::max(worstPeak, f.peakKb);
    }
    std::printf("\nslowest whole frame of all families: %.3f ms (%.1f x a plain copy, %.1f x a plain window frame); "
                "largest peak RSS a play added: %.1f MiB; VmHWM of the process: %.1f MiB\n",
                worst, worst / copyFloor, worst / frameFloor, worstPeak / 1024.0, StatusKb("VmHWM") / 1024.0);

    // One transition on the real clock, as the carousel plays it: wall time against processor time.
    anim->SetEffectManager(std::make_unique<CWndEffect>());
    for (std::uint32_t number : {7u, 26u, 63u}) {
        int presents = 0;
        UITesting::SetPresentHook([&presents](HWND, HBITMAP) { ++presents; });
        auto wallStart = std::chrono::steady_clock::now();
        double cpuStart = ProcessMilliseconds();
        anim->StartEffect(number);
        double cpu = ProcessMilliseconds() - cpuStart;
        double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
        UITesting::SetPresentHook(nullptr);
        std::printf("real clock, effect %u: %.0f ms wall, %.0f ms CPU (%.0f%% of a core), %d window presents\n", number,
                    wall, cpu, 100.0 * cpu / wall, presents);
        UITesting::PumpUntil([] { return false; }, 1);
    }
    DestroyWindow(window.GetHWND());
    return 0;
}
