// The effect factory, the shared pixel operations, the random generator and the damped motion curves.
#include "EffectTestSupport.h"
#include "effects/EffectRandom.h"
#include "effects/LineEffects.h"
#include "effects/Motion.h"
#include "effects/PixelEffects.h"
#include "effects/PixelOps.h"
#include "effects/SlideEffects.h"
#include "effects/WarpedEffects.h"
#include "effects/WipeEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <typeinfo>

namespace {

TEST(CreateEffect, RefusesNumbersOutsideTheCatalogue)
{
    // Valid numbers run from 2 to 85, so these are the two values below, the first above and the
    // largest possible one.
    EXPECT_EQ(CreateEffect(0), nullptr);
    EXPECT_EQ(CreateEffect(1), nullptr);
    EXPECT_EQ(CreateEffect(86), nullptr);
    EXPECT_EQ(CreateEffect(0xffffffffu), nullptr);
}

TEST(CreateEffect, MapsEveryNumberToItsClass)
{
    struct _tagRange {
        std::uint32_t first, last;
        const std::type_info& type;
    };
    // The rows must follow each other without gap or overlap, since the loop below derives each
    // row's expected start from the end of the one before.
    const _tagRange table[] = {
        {2, 5, typeid(CFlipEffect)},          {6, 6, typeid(CMosaicEffect)},
        {7, 10, typeid(CSlideEffect)},        {11, 12, typeid(CBandSlideEffect)},
        {13, 14, typeid(CBlindsEffect)},      {15, 16, typeid(CSepcialBlindsEffect)},
        {17, 20, typeid(CScanEffect)},        {21, 24, typeid(CInertiaSlideEffect)},
        {25, 25, typeid(CFadeEffect)},        {26, 26, typeid(CZoomEffect)},
        {27, 27, typeid(CShrinkEffect)},      {28, 28, typeid(CSwingEffect)},
        {29, 29, typeid(CFunnelEffect)},      {30, 30, typeid(CNoiseEffect)},
        {31, 34, typeid(CCubeEffect)},        {35, 38, typeid(CGradualEraseEffect)},
        {39, 42, typeid(CPushEffect)},        {43, 43, typeid(CDissolveEffect)},
        {44, 44, typeid(CCurtainEffect)},     {45, 48, typeid(CTriangularprismEffect)},
        {49, 52, typeid(CCubeInsideEffect)},  {53, 56, typeid(CSpatialmotionEffect)},
        {57, 57, typeid(CPatchFlipEffect)},   {58, 61, typeid(CSpatialRotateEffect)},
        {62, 62, typeid(CDoorEffect)},        {63, 63, typeid(CWhirlPoolEffect)},
        {64, 64, typeid(CScatterEffect)},     {65, 65, typeid(CColorFadeEffect)},
        {66, 73, typeid(CDampSlideEffect)},   {74, 74, typeid(CClockWipeEffect)},
        {75, 75, typeid(CPinWheelEffect)},    {76, 76, typeid(CPagePeelEffect)},
        {77, 77, typeid(CBlurEffect)},        {78, 78, typeid(CWaveEffect)},
        {79, 79, typeid(CZoomBlurEffect)},    {80, 81, typeid(CFoldEffect)},
        {82, 85, typeid(CStackEffect)},
    };
    std::uint32_t expected = 2;
    for (const auto& range : table) {
        // This checks the table, not the factory: a missing or doubled number here would otherwise
        // leave part of the range untested.
        ASSERT_EQ(range.first, expected);
        for (std::uint32_t n = range.first; n <= range.last; ++n) {
            std::unique_ptr<IEffect> effect = CreateEffect(n);
            ASSERT_NE(effect, nullptr) << n;
            // typeid applied to a reference to a polymorphic object yields the class that was
            // really created; applied to the pointer it would yield the pointer's type.
            const IEffect& object = *effect;
            EXPECT_EQ(typeid(object), range.type) << n;
        }
        expected = range.last + 1;
    }
    // The last row ends at 85, the highest number the factory accepts, so the table covers the
    // range to its end.
    EXPECT_EQ(expected, 86u);
}

TEST(PrepareAnimationRecord, RefusesWhatNoEffectCanPlay)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(20, 20);
    // A request that is valid in every field. The cases change copies of it, so a refusal is due
    // to the values in its own row.
    EffectRequest request;
    request.width = 20;
    request.height = 20;
    request.pixels = picture.data();
    request.effectNumber = 7;
    struct _tagCase {
        int width, height;
        std::uint32_t number;
        bool nullPixels;
        // 10 x 10 is accepted while 9 on either side is refused, so 10 is the smallest side. Zero
        // and negative sizes are refused too.
        bool accepted;
    } cases[] = {{20, 20, 7, false, true},  {20, 20, 1, false, false}, {20, 20, 86, false, false},
                 {9, 20, 7, false, false},  {20, 9, 7, false, false},  {10, 10, 7, false, true},
                 {20, 20, 7, true, false},  {0, 20, 7, false, false},  {-5, 20, 7, false, false}};
    for (const auto& c : cases) {
        EffectRequest r = request;
        r.width = c.width;
        r.height = c.height;
        r.effectNumber = c.number;
        if (c.nullPixels)
            r.pixels = nullptr;
        // A fresh record for each case, so an effect left over from an accepted one cannot hide a
        // refusal that fails to leave the pointer null.
        AnimationRecord record;
        EXPECT_EQ(PrepareAnimationRecord(record, r), c.accepted) << c.width << "x" << c.height << " #" << c.number;
        EXPECT_EQ(record.effect != nullptr, c.accepted);
    }
}

TEST(PixelOps, ScaleAlphaScalesOnlyAlphaInFixedPoint)
{
    std::uint32_t pixels[4] = {0xff102030u, 0xff405060u, 0x80a0b0c0u, 0x00010203u};
    // The row pitch is given in bytes, so 8 means two pixels per row. The rectangle is left, top,
    // right, bottom with the last two excluded, which makes this call cover the first row only.
    ScaleAlpha(pixels, 8, 0, 0, 2, 1, 0.5);
    EXPECT_EQ(pixels[0], 0x7f102030u); // 255 * 32768 >> 16 = 127
    EXPECT_EQ(pixels[1], 0x7f405060u);
    EXPECT_EQ(pixels[2], 0x80a0b0c0u) << "outside the rectangle";
    // Factor 1.0 is 65536 in fixed point and must give alpha back unchanged: 0x80 * 65536 >> 16 =
    // 0x80.
    ScaleAlpha(pixels, 8, 0, 1, 2, 2, 1.0);
    EXPECT_EQ(pixels[2], 0x80a0b0c0u);
    std::uint32_t opaque = 0xff123456u;
    ScalePictureAlpha(&opaque, 1, 1, 1.0);
    EXPECT_EQ(opaque, 0xff123456u);
    // 0.1 * 65536 is cut to 6553, so the alpha becomes 6553 * 255 >> 16 = 25.
    ScalePictureAlpha(&opaque, 1, 1, 0.1);
    EXPECT_EQ(opaque >> 24, (6553u * 255u) >> 16);
}

TEST(PixelOps, CopyAndClearRectsAreHalfOpen)
{
    std::vector<std::uint32_t> source = rsxtest::MakePicture(6, 5);
    std::vector<std::uint32_t> target(30, 0xdeadbeefu);
    // Both calls describe empty rectangles, the first with left equal to right and the second with
    // top equal to bottom, so the target must not change.
    CopyRect(target.data(), 24, 2, 1, 2, 4, source.data(), 24, 0, 0);
    CopyRect(target.data(), 24, 1, 3, 5, 3, source.data(), 24, 0, 0);
    EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](std::uint32_t p) { return p == 0xdeadbeefu; }));

    // Target corner (1, 1) takes source pixel (2, 2), so a pixel inside reads one column and one
    // row further on, hence the + 1 in both places below.
    CopyRect(target.data(), 24, 1, 1, 4, 3, source.data(), 24, 2, 2);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(target[y * 6 + x], inside ? source[(y + 1) * 6 + x + 1] : 0xdeadbeefu) << x << "," << y;
        }
    ClearRect(target.data(), 24, 0, 0, 6, 1);
    // Left equals right, so nothing may be cleared. Pixel (3, 4) is the one that would be hit if
    // the right edge counted as inside.
    ClearRect(target.data(), 24, 3, 4, 3, 5);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(target[x], 0u);
    EXPECT_EQ(target[4 * 6 + 3], 0xdeadbeefu);
}

TEST(EffectRandom, StaysWithin15BitsAndRepeatsForASeed)
{
    // EffectSrand sets the state that later EffectRand calls draw from, so a test has to seed it
    // before relying on a sequence.
    EffectSrand(12345);
    std::vector<int> first;
    int largest = 0;
    for (int i = 0; i < 100000; ++i) {
        int value = EffectRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, kEffectRandMax);
        largest = std::max(largest, value);
        if (i < 16)
            first.push_back(value);
    }
    // Shows that the values really reach the upper end of the range and do not just stay below the
    // limit.
    EXPECT_GT(largest, 32000);
    EffectSrand(12345);
    for (int value : first)
        EXPECT_EQ(EffectRand(), value);
    EffectSrand(1);
    EXPECT_EQ(EffectRand(), 41); // the classic sequence for seed 1
    EXPECT_EQ(EffectRand(), 18467);
}

TEST(EffectRandom, TransitionNumbersCoverTheLayoutsChoice)
{
    EffectSrand(7);
    std::set<std::uint32_t> seen;
    // 75 numbers share 20000 draws, about 266 each if they are evenly spread, so a number that can
    // be picked is practically certain to appear.
    for (int i = 0; i < 20000; ++i)
        seen.insert(PickTransitionNumber());
    // Comparing whole sets checks both directions: no excluded number is drawn and no allowed one
    // is missing. 78 numbers less the three exceptions make 75.
    std::set<std::uint32_t> expected;
    for (std::uint32_t n = 2; n <= 79; ++n)
        if (n != 25 && n != 77 && n != 78)
            expected.insert(n);
    EXPECT_EQ(seen, expected);
}

TEST(Motion, DampedCurvesGiveTheirValues)
{
    const float step = 3.14159265f / 12.0f;
    Motion::CUnderDamp under(65.0f, 0.9f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(under.Evaluate(0.0f), 65.0f);
    // This fits 65 * exp(-0.9 t) * cos(w t) with w = sqrt(2 * 2 - 0.9 * 0.9) = 1.786. At t =
    // 0.2618 that is 65 * 0.790 * 0.893 = 45.8; using 2 as the frequency would give 44.5.
    EXPECT_NEAR(under.Evaluate(step), 45.8f, 0.1f);
    Motion::CCriticalDamp critical(0.9f, 2.0f, 400.0f, 0.0f);
    EXPECT_FLOAT_EQ(critical.Evaluate(0.0f), 400.0f);
    // 400 * exp(-0.9 * 0.2618) = 316.0. The last argument is 0, so the linear term plays no part
    // here.
    EXPECT_NEAR(critical.Evaluate(step), 316.0f, 0.5f);
    // With the constant part at 0 only the linear term is left: 10 t * exp(-0.9 t), taken at t =
    // 1.
    Motion::CCriticalDamp linear(0.9f, 2.0f, 0.0f, 10.0f);
    EXPECT_NEAR(linear.Evaluate(1.0f), 10.0f * std::exp(-0.9f), 1e-4f);
}

} // namespace
