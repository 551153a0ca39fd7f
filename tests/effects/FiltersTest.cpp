// The five pixel filters: their identities and the saturation arithmetic.
#include "EffectTestSupport.h"
#include "effects/Filters.h"
#include "effects/RippleField.h"

#include <gtest/gtest.h>

namespace {

// The casts come before the shifts because an alpha of 128 or more, shifted by 24, does not fit a
// signed int. Arguments must lie in 0 to 255, as nothing masks them.
std::uint32_t Bgra(int b, int g, int r, int a)
{
    return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(a) << 24);
}

TEST(AdjustSaturation, FollowsTheLightnessArithmetic)
{
    // In the fifth row the lightness is (2 + 252) / 2 = 127. Red lies 125 above it and gains 125 *
    // 5 / 255 = 2, ending at 254; green lies 27 below and still loses a level, though 27 * 5 / 255
    // is only about a half. Blue would fall below 0 and stops there.
    struct _tagCase {
        std::uint32_t before;
        int increment;
        std::uint32_t after;
    } cases[] = {
        {Bgra(0, 100, 200, 255), 0, Bgra(0, 100, 200, 255)},      // no change at 0
        {Bgra(0, 100, 200, 255), -255, Bgra(99, 100, 100, 255)},  // about its lightness (100)
        {Bgra(77, 77, 77, 255), 100, Bgra(77, 77, 77, 255)},      // grey never changes
        {Bgra(77, 77, 77, 40), -200, Bgra(77, 77, 77, 40)},
        {Bgra(2, 100, 252, 255), 60, Bgra(0, 99, 254, 255)},      // S = 250: divisor S, factor 5
        {Bgra(2, 100, 252, 128), 60, Bgra(0, 99, 254, 128)},      // alpha untouched
    };
    for (const auto& c : cases) {
        std::uint32_t pixel = c.before;
        AdjustSaturation(&pixel, 1, 1, c.increment);
        EXPECT_EQ(pixel, c.after) << std::hex << c.before << " by " << std::dec << c.increment;
    }
}

// The divisor switches from mx + mn to 510 - (mx + mn) at lightness 128; the two give different saturations
// there, and a positive increment's factor follows the saturation. Each row's colour sits on the boundary.
TEST(AdjustSaturation, DivisorSwitchesAtLightness128)
{
    // In the third row S = 144 * 255 / 254 = 144, the factor is 65025 / 144 - 255 = 196, and green
    // becomes 180 + 52 * 196 / 255 = 219. The other divisor, 256, would give S = 143, factor 199
    // and green 220, so the row tells the two apart.
    struct _tagCase {
        int b, g, r, increment;
        int afterB, afterG, afterR;
        const char* why;
    } cases[] = {
        {1, 128, 255, 1, 1, 128, 255, "L 128: S = 255, factor 0 keeps the pixel"},
        {2, 128, 255, 1, 2, 128, 255, "L 128 from an odd sum: S = 255, factor 0"},
        {56, 180, 200, 200, 0, 219, 255, "L 128: S = 144, factor 196"},
        {14, 127, 240, 32, 0, 127, 254, "L 127: divisor mx + mn, S = 226, factor 32"},
    };
    for (const auto& c : cases) {
        std::uint32_t pixel = Bgra(c.b, c.g, c.r, 255);
        AdjustSaturation(&pixel, 1, 1, c.increment);
        EXPECT_EQ(pixel, Bgra(c.afterB, c.afterG, c.afterR, 255)) << c.why;
    }
}

// The smallest saturation a coloured pixel has is 1 (never 0), so the largest increment gives the largest
// factor, 65025 - 255: every channel away from the lightness goes to its end of the range.
TEST(AdjustSaturation, LargestIncrementOnANearlyGreyPixelSaturatesFully)
{
    // Lightness is 301 / 2 = 150 after truncation, so blue and red sit exactly on it and do not
    // move. Green is 1 above and gains 64770 / 255 = 254, which the clamp cuts to 255.
    std::uint32_t pixel = Bgra(150, 151, 150, 255); // S = 255 / 209 = 1
    AdjustSaturation(&pixel, 1, 1, 255);
    EXPECT_EQ(pixel, Bgra(150, 255, 150, 255));
    pixel = Bgra(99, 100, 99, 7); // L 99, S = 255 / 199 = 1; alpha stays
    AdjustSaturation(&pixel, 1, 1, 255);
    EXPECT_EQ(pixel, Bgra(99, 255, 99, 7));
}

TEST(GaussianBlur, RadiusZeroKeepsOpaquePixels)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(37, 23);
    std::vector<std::uint32_t> blurred = picture;
    // The single tap has the full weight 65536, so opaque levels come back exactly. With a partial
    // alpha, multiplying and dividing by it could lose a level.
    GaussianBlur(blurred.data(), 37, 23, 0, 2.0);
    EXPECT_EQ(blurred, picture);
}

TEST(GaussianBlur, SpreadsAPointEvenlyAndKeepsAFlatInterior)
{
    // The point is 10 pixels from the borders, so no tap of radius 4 that touches it is cut off
    // and the symmetry checks are not disturbed by the edge.
    std::vector<std::uint32_t> picture(21 * 21, Bgra(0, 0, 0, 255));
    picture[10 * 21 + 10] = Bgra(255, 255, 255, 255);
    GaussianBlur(picture.data(), 21, 21, 4, 2.0);
    std::uint32_t centre = picture[10 * 21 + 10] & 0xffu;
    EXPECT_GT(centre, 0u);
    EXPECT_LT(centre, 255u);
    for (int d = 1; d <= 4; ++d) {
        std::uint32_t left = picture[10 * 21 + 10 - d] & 0xffu, right = picture[10 * 21 + 10 + d] & 0xffu;
        std::uint32_t up = picture[(10 - d) * 21 + 10] & 0xffu;
        EXPECT_EQ(left, right) << d;
        EXPECT_EQ(left, up) << d;
        EXPECT_LE(left, centre);
    }
    // Column 15 is 5 away from the point, one past the last tap.
    EXPECT_EQ(picture[10 * 21 + 15] & 0xffu, 0u) << "beyond the radius";
}

TEST(RadialZoomBlur, OneSampleCopiesAndZeroSamplesCopyExactly)
{
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(41, 29);
    std::vector<std::uint32_t> output(picture.size(), 0);
    RadialZoomBlur(output.data(), picture.data(), 41, 29, 1);
    EXPECT_EQ(output, picture);
    // This pixel shows the difference between the two counts: one sample would divide colour by
    // alpha and turn blue 1 into 1 * 255 / 4 = 63, while zero samples must copy it untouched.
    picture[5] = Bgra(1, 2, 3, 4);
    RadialZoomBlur(output.data(), picture.data(), 41, 29, 0);
    EXPECT_EQ(output, picture);
}

TEST(RadialZoomBlur, AveragesAlongTheRayAndStopsAtTheEdge)
{
    // A picture whose left half is black and right half white: pixels near the boundary, on the ray
    // from the centre, mix both.
    const int w = 40, h = 20;
    std::vector<std::uint32_t> picture(w * h);
    // White starts at column 30, while the centre of the rays is (20, 10).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture[y * w + x] = x < 30 ? Bgra(0, 0, 0, 255) : Bgra(255, 255, 255, 255);
    std::vector<std::uint32_t> output(picture.size(), 0);
    RadialZoomBlur(output.data(), picture.data(), w, h, 27);
    EXPECT_EQ(output[10 * w + 20], picture[10 * w + 20]) << "the centre's samples all stay at the centre";
    // Column 28 has offset 8 from the centre. Samples 0 to 9 round to column 29 at most and are
    // black; from k = 10 on, 1.2 * 8 = 9.6 reaches column 30. That makes 17 white samples of 27, a
    // level of about 160.
    std::uint32_t mixed = output[10 * w + 28] & 0xffu;
    EXPECT_GT(mixed, 0u);
    EXPECT_LT(mixed, 255u);
    // Offset 19 gives 19, 19.38 and 19.76. The first two round to the pixel itself and the third
    // to column 40, past the edge, so the average is the pixel's own colour.
    EXPECT_EQ(output[10 * w + 39], picture[10 * w + 39]) << "the edge pixel's second sample is outside";
}

TEST(Whirl, StrengthZeroMapsEveryPixelToItself)
{
    // A step of 2 / 64 is exact in float, but 2 / 131 and 2 / 97 are not. The odd size checks that
    // the summed rounding error does not tip a pixel over to its neighbour.
    for (auto [w, h] : {std::pair{64, 48}, std::pair{131, 97}}) {
        std::vector<std::uint32_t> picture = rsxtest::MakePicture(w, h);
        std::vector<std::uint32_t> output(picture.size(), 0);
        Whirl(picture.data(), w, h, output.data(), 0.0f);
        EXPECT_EQ(output, picture) << w << "x" << h;
    }
}

TEST(Whirl, TwistsAndLeavesUnreachedPixels)
{
    const int w = 64, h = 48;
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(w, h);
    // The marker value makes pixels that Whirl skips recognisable.
    std::vector<std::uint32_t> output(picture.size(), 0x12345678u);
    Whirl(picture.data(), w, h, output.data(), 0.9f);
    EXPECT_NE(output, picture);
    // At (0.6, 0) in normalised units the source radius is 0.6 * (1 - 0.9 * 0.36) / 0.1, far outside.
    EXPECT_EQ(output[(h / 2) * w + 51], 0x12345678u);
    // Column 32 of 64 is x = 0, so the source radius is practically 0 and the target falls in the
    // middle of the source.
    EXPECT_NE(output[(h / 2) * w + 32], 0x12345678u) << "the centre is always reached";
}

TEST(RippleField, FlatStepCopiesAllButTheFirstPixelAndTheLastRow)
{
    const int w = 23, h = 17;
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(w, h);
    std::vector<std::uint32_t> output(picture.size(), 0xabcdef01u);
    RippleField field(w, h);
    // Without a drop the surface is flat and nothing is displaced, so a written pixel must equal
    // its source. The marker shows which ones the step leaves alone: index 0 and, with 23 columns,
    // those from 16 * 23 = 368 on.
    field.Step(picture.data(), output.data());
    EXPECT_EQ(field.current, 1);
    for (int i = 0; i < w * h; ++i) {
        bool kept = i == 0 || i >= (h - 1) * w;
        EXPECT_EQ(output[i], kept ? 0xabcdef01u : picture[i]) << i;
    }
}

TEST(RippleField, DropRaisesTheCentreAndSpreads)
{
    const int w = 40, h = 30;
    RippleField field(w, h);
    field.Drop();
    EXPECT_EQ(field.mapA[15 * w + 20], 800);
    // The drop is a bowl of radius 15 and height 800. At distance 14 the height is (1 - 196 / 225)
    // * 800 = 103.1, stored as 103. Index 0 is 25 away from the centre and stays flat.
    EXPECT_EQ(field.mapA[15 * w + 20 + 14], static_cast<int>((1.0 - 196.0 / 225.0) * 800));
    EXPECT_EQ(field.mapA[0], 0);
    std::vector<std::uint32_t> picture = rsxtest::MakePicture(w, h), output(picture.size());
    // Several steps let the wave travel before the picture is compared.
    for (int i = 0; i < 4; ++i)
        field.Step(picture.data(), output.data());
    EXPECT_NE(output, picture) << "the ripple refracts the picture";
    field.Release();
    EXPECT_TRUE(field.mapA.empty());
}

} // namespace
