// Joining part files: our merger against `cat` of the same parts. The total size comes from
// RSX_BENCH_MERGE_MIB (default 256) and the part count from RSX_BENCH_MERGE_PARTS (default: the processors).
#include "acquisition/FStream.h"
#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "platform/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

namespace {

struct _tagParts {
    std::string folder;
    std::vector<std::string> paths;  // prepared copies, never consumed
    uint64_t totalBytes = 0;
};

const _tagParts& Parts()
{
    static const _tagParts parts = [] {
        _tagParts p;
        const char* mib = std::getenv("RSX_BENCH_MERGE_MIB");
        const char* count = std::getenv("RSX_BENCH_MERGE_PARTS");
        uint64_t total = (mib ? std::strtoull(mib, nullptr, 10) : 256) << 20;
        unsigned n = count ? static_cast<unsigned>(std::atoi(count)) : GetLogicalProcessorCount();
        if (n == 0)
            n = 1;
        const char* base = std::getenv("RSX_BENCH_DIR");
        p.folder = (base ? std::string(base) : std::filesystem::temp_directory_path().string()) + "/rsx-merge-bench";
        std::filesystem::create_directories(p.folder);
        std::mt19937_64 random(42);
        std::string block(1 << 20, '\0');
        for (unsigned i = 0; i < n; ++i) {
            std::string path = p.folder + "/source_" + std::to_string(i);
            std::ofstream out(path, std::ios::binary);
            for (uint64_t done = 0; done < total / n; done += block.size()) {
                for (size_t j = 0; j < block.size(); j += 8)
                    *reinterpret_cast<uint64_t*>(&block[j]) = random();
                out.write(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(block.size(), total / n - done)));
            }
            p.paths.push_back(path);
        }
        p.totalBytes = total / n * n;
        return p;
    }();
    return parts;
}

// Fresh part files for one merge (the merger deletes its parts); made by hard links so no copy is timed.
std::multimap<std::wstring, std::wstring> LinkParts(const std::string& target)
{
    std::multimap<std::wstring, std::wstring> parts;
    for (size_t i = 0; i < Parts().paths.size(); ++i) {
        std::string part = target + "_" + std::to_string(i);
        std::filesystem::remove(part);
        std::filesystem::create_hard_link(Parts().paths[i], part);
        parts.emplace(Utf8ToWide(target), Utf8ToWide(part));
    }
    return parts;
}

void BM_MergeParts(benchmark::State& state)
{
    std::string target = Parts().folder + "/merged.run";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFile(Utf8ToWide(target));
        auto parts = LinkParts(target);
        state.ResumeTiming();
        std::promise<void> done;
        CFStream::Instance()->Merge(parts, [&](const MergedFiles&) { done.set_value(); });
        done.get_future().wait();
        CFStream::Instance()->WaitMerge();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Parts().totalBytes));
    RemoveFile(Utf8ToWide(target));
}

void BM_CatParts(benchmark::State& state)
{
    std::string target = Parts().folder + "/catted.run";
    std::string command = "cat";
    for (const auto& path : Parts().paths)
        command += " '" + path + "'";
    command += " > '" + target + "'";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFile(Utf8ToWide(target));
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cat failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Parts().totalBytes));
    RemoveFile(Utf8ToWide(target));
}

BENCHMARK(BM_MergeParts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CatParts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
