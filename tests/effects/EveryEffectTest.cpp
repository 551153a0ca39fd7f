// Every effect number, entering and leaving, on a wide picture, a small odd one and one of the smallest
// accepted size (10 pixels a side, which cuts 13 rows into 13 strips of one): the effect finishes
// within a bounded number of frames, writes nothing outside the picture, and entering effects whose last
// frame shows the picture end on it exactly.
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

namespace {

struct _tagSize {
    int width;
    int height;
};

constexpr int kGuardPixels = 4096;
constexpr std::uint32_t kGuard = 0x5a5a5a5au;
constexpr int kFrameLimit = 400;

// Entering effects whose last frame shows the whole picture unchanged.
const std::set<std::uint32_t> kEndsOnSource = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 26, 27, 28, 29, 30, 39,
    40, 41, 42, 43, 44, 57, 58, 59, 60, 61, 62, 64, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    80, 81, 82, 83, 84, 85};

// Leaving effects whose last frame clears the picture or moves all of it out.
const std::set<std::uint32_t> kLeavesNothing = {
    6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 27, 28, 29, 35, 36, 37, 38,
    39, 40, 41, 42, 43, 44, 62, 63, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83,
    84, 85};

class EveryEffect : public ::testing::TestWithParam<std::tuple<std::uint32_t, bool, _tagSize>> {};

TEST_P(EveryEffect, FinishesInsideThePicture)
{
    auto [number, entering, size] = GetParam();
    std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(size.width, size.height);
    std::vector<std::uint32_t> buffer(count + 2 * kGuardPixels, kGuard);
    std::copy(picture.begin(), picture.end(), buffer.begin() + kGuardPixels);
    std::uint32_t* pixels = buffer.data() + kGuardPixels;

    EffectRequest request;
    request.width = size.width;
    request.height = size.height;
    request.pixels = pixels;
    request.effectNumber = number;
    request.entering = entering ? 1 : 0;
    AnimationRecord record;
    ASSERT_TRUE(PrepareAnimationRecord(record, request));
    while (!record.finished && record.frameIndex < static_cast<std::uint32_t>(kFrameLimit)) {
        ++record.frameIndex;
        record.effect->ComputeFrame(record);
    }
    record.effect->ReleaseEffect();
    EXPECT_TRUE(record.finished) << "no end after " << kFrameLimit << " frames";
    for (int i = 0; i < kGuardPixels; ++i) {
        ASSERT_EQ(buffer[i], kGuard) << "written before the picture";
        ASSERT_EQ(buffer[kGuardPixels + count + i], kGuard) << "written after the picture";
    }
    if (entering && kEndsOnSource.count(number)) {
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), pixels)) << "last frame is not the picture";
    }
    if (!entering && kLeavesNothing.count(number)) {
        EXPECT_TRUE(std::all_of(pixels, pixels + count, [](std::uint32_t p) { return p == 0; }))
            << "last leaving frame is not clear";
    }
}

std::string Name(const ::testing::TestParamInfo<EveryEffect::ParamType>& info)
{
    auto [number, entering, size] = info.param;
    return "n" + std::to_string(number) + (entering ? "_in_" : "_out_") + std::to_string(size.width) + "x" +
           std::to_string(size.height);
}

std::vector<std::uint32_t> AllNumbers()
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = 2; n <= 85; ++n)
        numbers.push_back(n);
    return numbers;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryEffect,
                         ::testing::Combine(::testing::ValuesIn(AllNumbers()), ::testing::Bool(),
                                            ::testing::Values(_tagSize{650, 300}, _tagSize{131, 97}, _tagSize{10, 13})),
                         Name);

} // namespace
