// Frame times of every effect on the download window's size (650 x 520) and on the carousel picture size
// (650 x 300), one core. After the Google Benchmark runs, prints a table of the median and the slowest
// frame per effect next to the time of one plain copy of a frame (the floor).
#include "effects/Effect.h"
#include "effects/PixelOps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

// Processor time of this thread in milliseconds: frames are timed by the work they do, so that other
// processes on a busy machine do not show up as slow frames.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct _tagSize {
    int width;
    int height;
};

const _tagSize kSizes[] = {{650, 520}, {650, 300}};

std::vector<std::uint32_t> Picture(int width, int height)
{
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[static_cast<std::size_t>(y) * width + x] =
                0xff000000u | (static_cast<std::uint32_t>(x * 3) & 0xff) << 16 | (static_cast<std::uint32_t>(y * 5) & 0xff) << 8 |
                static_cast<std::uint32_t>(x ^ y);
    return picture;
}

// Frame times in milliseconds, per (effect, size index): for each frame the best of the runs, so that
// a frame which happened to be interrupted by the system does not count as slow.
std::map<std::pair<std::uint32_t, int>, std::vector<double>> g_frames;
std::map<int, std::vector<double>> g_copies;

// Effects that only move rows, columns and tiles.
const std::set<std::uint32_t> kMovers = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                         66, 67, 68, 69, 70, 71, 72, 73, 82, 83, 84, 85};

void PlayEffect(benchmark::State& state, std::uint32_t number, int sizeIndex)
{
    _tagSize size = kSizes[sizeIndex];
    std::vector<std::uint32_t> picture = Picture(size.width, size.height);
    std::vector<double>& times = g_frames[{number, sizeIndex}];
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::uint32_t> pixels = picture;
        EffectRequest request;
        request.width = size.width;
        request.height = size.height;
        request.pixels = pixels.data();
        request.effectNumber = number;
        request.entering = 1;
        AnimationRecord record;
        if (!PrepareAnimationRecord(record, request)) {
            state.SkipWithError("effect refused");
            break;
        }
        state.ResumeTiming();
        while (!record.finished && record.frameIndex < 1000) {
            ++record.frameIndex;
            double start = ThreadMilliseconds();
            record.effect->ComputeFrame(record);
            double ms = ThreadMilliseconds() - start;
            std::size_t index = record.frameIndex - 1;
            if (index < times.size())
                times[index] = std::min(times[index], ms);
            else
                times.push_back(ms);
        }
        benchmark::DoNotOptimize(pixels.data());
        state.PauseTiming();
        record.effect->ReleaseEffect();
        state.ResumeTiming();
    }
}

void PlainCopy(benchmark::State& state, int sizeIndex)
{
    _tagSize size = kSizes[sizeIndex];
    std::vector<std::uint32_t> picture = Picture(size.width, size.height), output(picture.size());
    for (auto _ : state) {
        double start = ThreadMilliseconds();
        CopyPicture(output.data(), picture.data(), size.width, size.height);
        benchmark::ClobberMemory();
        g_copies[sizeIndex].push_back(ThreadMilliseconds() - start);
    }
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PrintTable()
{
    double copy[2] = {Median(g_copies[0]), Median(g_copies[1])};
    std::printf("\nPlain copy of one frame (floor): 650x520 %.3f ms, 650x300 %.3f ms\n", copy[0], copy[1]);
    std::printf("\n| effect | frames | 650x520 median ms | 650x520 slowest ms | 650x300 median ms | 650x300 slowest ms "
                "| median / copy (movers) |\n|---|---|---|---|---|---|---|\n");
    int over10 = 0, moversOver4 = 0;
    for (std::uint32_t n = 2; n <= 85; ++n) {
        double median[2], slowest[2];
        std::size_t frames = 0;
        for (int s = 0; s < 2; ++s) {
            const std::vector<double>& times = g_frames[{n, s}];
            median[s] = Median(times);
            slowest[s] = times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
            over10 += slowest[s] >= 10.0;
        }
        const std::vector<double>& first = g_frames[{n, 0}];
        frames = first.size();
        char ratio[32] = "";
        if (kMovers.count(n)) {
            double r = std::max(median[0] / copy[0], median[1] / copy[1]);
            moversOver4 += r > 4.0;
            std::snprintf(ratio, sizeof ratio, "%.1f", r);
        }
        std::printf("| %u | %zu | %.3f | %.3f | %.3f | %.3f | %s |\n", n, frames, median[0], slowest[0], median[1],
                    slowest[1], ratio);
    }
    std::printf("\nslowest frames at or over 10 ms: %d; movers whose median is over 4x the copy: %d\n", over10,
                moversOver4);
}

} // namespace

int main(int argc, char** argv)
{
    for (int s = 0; s < 2; ++s) {
        char name[64];
        std::snprintf(name, sizeof name, "PlainCopy/%dx%d", kSizes[s].width, kSizes[s].height);
        benchmark::RegisterBenchmark(name, PlainCopy, s)->Iterations(2000);
        for (std::uint32_t n = 2; n <= 85; ++n) {
            std::snprintf(name, sizeof name, "Effect%02u/%dx%d", n, kSizes[s].width, kSizes[s].height);
            benchmark::RegisterBenchmark(name, PlayEffect, n, s)->Iterations(5)->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
