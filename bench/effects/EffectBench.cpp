// Frame times of every effect number 2 to 85, entering (as the animated layout plays them), on one core.
//
// A round plays every effect once from a fresh picture: the picture is drawn anew for each round, the effect
// object is new (as it is for every transition in the window) and the effects run in an order rotated from
// round to round, together with a plain copy of the frame as the floor. Frames are timed by the processor
// time of this thread, which counts the page faults a frame causes but not other processes on a busy
// machine. Per effect and round the bench keeps the median frame and the slowest frame; the table gives,
// over the rounds, the median of both, the spread (lowest and highest) of the slowest frame, and the time of
// InitEffect, which the window spends before the first frame.
//
// Usage: rsx_effects_bench [--rounds N] [--size WxH]... [--effects FIRST[-LAST]]... [--leaving]
// Defaults: 7 rounds, sizes 650x520 (the download window's animated area) and 650x300, effects 2-85.
#include "effects/Effect.h"
#include "effects/PixelOps.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

struct _tagSize {
    int width;
    int height;
};

struct _tagOptions {
    int rounds = 7;
    std::vector<_tagSize> sizes;
    std::vector<std::uint32_t> effects;
    bool entering = true;
};

// Processor time of this thread in milliseconds.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// An opaque picture like a slide: smooth gradients, a few solid shapes with hard edges and fine noise,
// different in every round.
std::vector<std::uint32_t> FreshPicture(int width, int height, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(0, 15), offset(0, 255);
    int baseR = offset(random), baseG = offset(random), baseB = offset(random);
    int boxX = width / 4 + offset(random) % (width / 4 + 1), boxY = height / 4 + offset(random) % (height / 4 + 1);
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool inBox = x > boxX && x < boxX + width / 3 && y > boxY && y < boxY + height / 3;
            int r = inBox ? 240 : (baseR + x * 255 / width + noise(random)) & 0xff;
            int g = inBox ? 240 : (baseG + y * 255 / height + noise(random)) & 0xff;
            int b = inBox ? 250 : (baseB + (x + y) * 127 / (width + height) + noise(random)) & 0xff;
            picture[static_cast<std::size_t>(y) * width + x] = 0xff000000u | static_cast<std::uint32_t>(r) << 16 |
                                                              static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
        }
    return picture;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// What one round measured of one entry.
struct _tagRound {
    double medianFrame = 0.0;
    double slowestFrame = 0.0;
    double init = 0.0;
    int frames = 0;
};

// The frames of one entry at one size over all rounds.
struct _tagResult {
    std::vector<_tagRound> rounds;
};

// Number 0 stands for the plain copy of a frame.
constexpr std::uint32_t kPlainCopy = 0;
constexpr int kPlainCopyFrames = 25;
constexpr int kFrameLimit = 1000;

_tagRound PlayOnce(std::uint32_t number, const _tagSize& size, const std::vector<std::uint32_t>& picture, bool entering,
                   std::uint64_t& checksum)
{
    _tagRound round;
    std::vector<std::uint32_t> pixels = picture;
    std::vector<double> times;
    if (number == kPlainCopy) {
        std::vector<std::uint32_t> output(picture.size());
        for (int i = 0; i < kPlainCopyFrames; ++i) {
            double start = ThreadMilliseconds();
            CopyPicture(output.data(), picture.data(), size.width, size.height);
            times.push_back(ThreadMilliseconds() - start);
            checksum += output[static_cast<std::size_t>(i) * 97 % output.size()];
        }
    } else {
        EffectRequest request;
        request.width = size.width;
        request.height = size.height;
        request.pixels = pixels.data();
        request.effectNumber = number;
        request.entering = entering ? 1 : 0;
        AnimationRecord record;
        double start = ThreadMilliseconds();
        if (!PrepareAnimationRecord(record, request)) {
            std::fprintf(stderr, "effect %u refused %dx%d\n", number, size.width, size.height);
            std::exit(1);
        }
        round.init = ThreadMilliseconds() - start;
        while (!record.finished && record.frameIndex < kFrameLimit) {
            ++record.frameIndex;
            start = ThreadMilliseconds();
            record.effect->ComputeFrame(record);
            times.push_back(ThreadMilliseconds() - start);
            // Reading the frame keeps it from being optimised away, as the blend to the screen would.
            checksum += pixels[record.frameIndex * 7919u % pixels.size()];
        }
        record.effect->ReleaseEffect();
    }
    round.frames = static_cast<int>(times.size());
    round.medianFrame = Median(times);
    round.slowestFrame = *std::max_element(times.begin(), times.end());
    return round;
}

std::string FamilyOf(std::uint32_t number)
{
    if (number == kPlainCopy)
        return "plain copy";
    std::unique_ptr<IEffect> effect = CreateEffect(number);
    const IEffect& object = *effect;
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string family = status == 0 && name ? name : typeid(object).name();
    std::free(name);
    return family;
}

std::vector<double> Column(const _tagResult& result, double _tagRound::*field)
{
    std::vector<double> values;
    for (const _tagRound& round : result.rounds)
        values.push_back(round.*field);
    return values;
}

void PrintTables(const _tagOptions& options, const std::vector<std::uint32_t>& entries,
                 const std::map<std::pair<std::uint32_t, int>, _tagResult>& results)
{
    for (std::size_t s = 0; s < options.sizes.size(); ++s) {
        const _tagSize& size = options.sizes[s];
        std::printf("\n## %dx%d, %s, %d rounds (milliseconds of thread CPU time)\n\n", size.width, size.height,
                    options.entering ? "entering" : "leaving", options.rounds);
        std::printf("| effect | class | frames | median frame | slowest frame (median) | slowest frame (min-max) | "
                    "init |\n|---|---|---|---|---|---|---|\n");
        // Per family: the largest median and the largest slowest frame of its numbers.
        std::vector<std::pair<std::string, std::pair<double, double>>> families;
        double worst = 0.0;
        std::uint32_t worstNumber = 0;
        for (std::uint32_t number : entries) {
            const _tagResult& result = results.at({number, static_cast<int>(s)});
            std::vector<double> slowest = Column(result, &_tagRound::slowestFrame);
            double median = Median(Column(result, &_tagRound::medianFrame));
            double slowestMedian = Median(slowest);
            std::string family = FamilyOf(number);
            std::printf("| %s | %s | %d | %.3f | %.3f | %.3f-%.3f | %.3f |\n",
                        number == kPlainCopy ? "copy" : std::to_string(number).c_str(), family.c_str(),
                        result.rounds.front().frames, median, slowestMedian,
                        *std::min_element(slowest.begin(), slowest.end()),
                        *std::max_element(slowest.begin(), slowest.end()), Median(Column(result, &_tagRound::init)));
            auto it = std::find_if(families.begin(), families.end(), [&](const auto& f) { return f.first == family; });
            if (it == families.end())
                families.push_back({family, {median, slowestMedian}});
            else
                it->second = {std::max(it->second.first, median), std::max(it->second.second, slowestMedian)};
            if (number != kPlainCopy && slowestMedian > worst) {
                worst = slowestMedian;
                worstNumber = number;
            }
        }
        std::printf("\n| family | median frame | slowest frame |\n|---|---|---|\n");
        for (const auto& [family, times] : families)
            std::printf("| %s | %.3f | %.3f |\n", family.c_str(), times.first, times.second);
        std::printf("\nslowest frame of all effects at %dx%d: %.3f ms (effect %u)\n", size.width, size.height, worst,
                    worstNumber);
    }
}

bool ParseOptions(int argc, char** argv, _tagOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--rounds" && value) {
            options.rounds = std::max(1, std::atoi(value));
            ++i;
        } else if (arg == "--size" && value) {
            _tagSize size{};
            if (std::sscanf(value, "%dx%d", &size.width, &size.height) != 2 || size.width < kMinEffectSide ||
                size.height < kMinEffectSide)
                return false;
            options.sizes.push_back(size);
            ++i;
        } else if (arg == "--effects" && value) {
            unsigned first = 0, last = 0;
            int read = std::sscanf(value, "%u-%u", &first, &last);
            if (read < 1)
                return false;
            if (read == 1)
                last = first;
            for (unsigned n = std::max(first, 2u); n <= std::min(last, 85u); ++n)
                options.effects.push_back(n);
            ++i;
        } else if (arg == "--leaving") {
            options.entering = false;
        } else {
            return false;
        }
    }
    if (options.sizes.empty())
        options.sizes = {{650, 520}, {650, 300}};
    if (options.effects.empty())
        for (std::uint32_t n = 2; n <= 85; ++n)
            options.effects.push_back(n);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    _tagOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--size WxH]... [--effects FIRST[-LAST]]... [--leaving]\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::uint32_t> entries = {kPlainCopy};
    entries.insert(entries.end(), options.effects.begin(), options.effects.end());

    std::map<std::pair<std::uint32_t, int>, _tagResult> results;
    std::uint64_t checksum = 0;
    int sizeCount = static_cast<int>(options.sizes.size());
    for (int round = 0; round < options.rounds; ++round) {
        // Rotate the order so that every entry runs early and late, after different neighbours.
        std::size_t shift = entries.size() * static_cast<std::size_t>(round) / static_cast<std::size_t>(options.rounds);
        std::vector<std::uint32_t> order(entries.begin() + static_cast<std::ptrdiff_t>(shift), entries.end());
        order.insert(order.end(), entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(shift));
        for (int k = 0; k < sizeCount; ++k) {
            int s = (k + round) % sizeCount;
            const _tagSize& size = options.sizes[static_cast<std::size_t>(s)];
            std::vector<std::uint32_t> picture =
                FreshPicture(size.width, size.height, static_cast<std::uint32_t>(round * 131 + s));
            for (std::uint32_t number : order)
                results[{number, s}].rounds.push_back(PlayOnce(number, size, picture, options.entering, checksum));
        }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, options.rounds);
    }
    PrintTables(options, entries, results);
    std::printf("\n(checksum %llu)\n", static_cast<unsigned long long>(checksum));
    return 0;
}
