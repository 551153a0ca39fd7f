// The fast filters against plain references: the blur and the zoom blur written straight from their
// definitions (integer arithmetic, so the results must be equal), and the whirl as it was computed with a
// double-precision sine and cosine per pixel (the fast whirl may differ by rounding, at most one level per
// channel, over every frame of the whirlpool effect).
#include "EffectTestSupport.h"
#include "effects/Filters.h"
#include "effects/PixelOps.h"
#include "effects/Reciprocal.h"
#include "effects/Rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Picture = std::vector<std::uint32_t>;

// Channels are numbered from the lowest byte, so c = 3 is alpha. The result is signed so that
// LargestChannelDifference can subtract two of them; the blurs cast it back before they multiply.
int Channel(std::uint32_t pixel, int c)
{
    return static_cast<int>((pixel >> (8 * c)) & 0xffu);
}

// The inverse of Channel. Nothing is masked here, so a value above 255 would spill into the next
// channel. Callers must clamp first or pass averages that cannot exceed 255.
std::uint32_t Pack(const std::uint32_t channels[4])
{
    return channels[0] | channels[1] << 8 | channels[2] << 16 | channels[3] << 24;
}

// Random bytes with alpha drawn from 0, 255 and partial values, colour sometimes above alpha: every branch
// of the divisions is reached.
Picture RandomPicture(int width, int height, std::uint32_t seed)
{
    // The standard fixes the output of mt19937 for a given seed, so a failing picture can be
    // rebuilt from its size and seed alone.
    std::mt19937 random(seed);
    Picture picture(static_cast<std::size_t>(width) * height);
    for (std::uint32_t& pixel : picture) {
        // Kind 0 gives alpha 0, kind 1 gives 255, and kinds 2 and 3 draw any value, so about half
        // of the pixels go through the divisions by a partial alpha.
        std::uint32_t kind = random() % 4;
        std::uint32_t alpha = kind == 0 ? 0u : kind == 1 ? 255u : random() % 256;
        pixel = (random() & 0x00ffffffu) | alpha << 24;
    }
    return picture;
}

// ---- blur ----

void ReferenceGaussianBlur(std::uint32_t* pixels, int width, int height, int radius, double sigma)
{
    // The one-dimensional bell curve serves for both directions. Radius 0 leaves the single weight
    // exp(0) = 1, which becomes a tap of 65536 and returns each premultiplied level unchanged.
    std::vector<double> weights;
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k) {
        weights.push_back(std::exp(-0.5 * (k / sigma) * (k / sigma)));
        sum += weights.back();
    }
    std::vector<std::uint32_t> taps;
    // Taps are 16.16 fractions, rounded one by one, so their sum can miss 65536 by a little. Since
    // the passes cut off the fraction, a sum of 65535 would turn a flat 255 into 254; the fast
    // blur has to round its taps in the same way to come out equal.
    for (double w : weights)
        taps.push_back(static_cast<std::uint32_t>(w / sum * 65536.0 + 0.5));
    auto at = [&](int x, int y) -> std::uint32_t& { return pixels[static_cast<std::size_t>(y) * width + x]; };
    // Premultiply, then blur along `length` lines of `count` values read and written through `cell`.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Colour is weighted by alpha so that transparent pixels do not bleed their hidden
            // colour into neighbours. The division truncates: level 200 at alpha 128 becomes 25600
            // / 255 = 100, and the last loop turns that back into 25500 / 128 = 199.
            std::uint32_t channels[4];
            std::uint32_t a = at(x, y) >> 24;
            for (int c = 0; c < 3; ++c)
                channels[c] = static_cast<std::uint32_t>(Channel(at(x, y), c)) * a / 255u;
            channels[3] = a;
            at(x, y) = Pack(channels);
        }
    // One pass blurs along the second argument of `cell` while the first stays fixed, so the same
    // code serves columns and rows.
    auto pass = [&](int lines, int count, auto cell) {
        for (int line = 0; line < lines; ++line) {
            // The line is collected here and written back only when it is complete. Writing in
            // place would feed blurred values into the sums of the following pixels.
            std::vector<std::uint32_t> result(count);
            for (int j = 0; j < count; ++j) {
                std::uint32_t channels[4];
                for (int c = 0; c < 4; ++c) {
                    std::uint32_t total = 0;
                    for (int m = 0; m <= 2 * radius; ++m) {
                        int i = j - radius + m;
                        // Taps outside the picture add nothing and the rest are not scaled up, so
                        // colour and alpha both fade towards the borders as if the surroundings
                        // were transparent.
                        if (i >= 0 && i < count)
                            total += static_cast<std::uint32_t>(Channel(cell(line, i), c)) * taps[m];
                    }
                    channels[c] = std::min(total >> 16, 255u);
                }
                result[j] = Pack(channels);
            }
            for (int j = 0; j < count; ++j)
                cell(line, j) = result[j];
        }
    };
    // Columns come first, then rows with the arguments swapped. The order matters for equality,
    // because the first pass already cuts its results to 8 bits and the other order can truncate
    // differently.
    pass(width, height, [&](int x, int y) -> std::uint32_t& { return at(x, y); });
    pass(height, width, [&](int y, int x) -> std::uint32_t& { return at(x, y); });
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        std::uint32_t a = pixels[i] >> 24;
        // Alpha 0 would divide by zero, and its premultiplied colour is 0 anyway. At alpha 255 the
        // division would change nothing.
        if (a == 0 || a == 255)
            continue;
        std::uint32_t channels[4] = {0, 0, 0, a};
        for (int c = 0; c < 3; ++c)
            channels[c] = std::min(static_cast<std::uint32_t>(Channel(pixels[i], c)) * 255u / a, 255u);
        pixels[i] = Pack(channels);
    }
}

TEST(GaussianBlurReference, EqualForEveryRadiusTheBlurEffectUses)
{
    // In the small sizes the kernel is wider than the picture: at radius 9 there are 19 taps for a
    // line of 5, 3 or 1 pixels, so they run out at both ends.
    struct _tagSize {
        int width, height;
    } sizes[] = {{37, 23}, {5, 3}, {1, 12}, {120, 70}};
    std::uint32_t seed = 1;
    for (const _tagSize& size : sizes)
        for (int radius = 0; radius <= 9; ++radius) {
            Picture picture = RandomPicture(size.width, size.height, seed++);
            Picture expected = picture, actual = picture;
            ReferenceGaussianBlur(expected.data(), size.width, size.height, radius, 2.0);
            GaussianBlur(actual.data(), size.width, size.height, radius, 2.0);
            ASSERT_EQ(actual, expected) << size.width << "x" << size.height << " radius " << radius;
        }
}

// ---- zoom blur ----

TEST(Reciprocal, DividesEveryNumberBelow65536ByEveryZoomSampleCountExactly)
{
    // With at most 257 samples, as in the reference below, a channel sum reaches 255 * 257 =
    // 65535, so numerators below 65536 cover the sums. The pictures are compared for equality, so
    // the quotient has to be exact, not merely close.
    for (std::uint32_t divisor = 1; divisor <= static_cast<std::uint32_t>(kMaxZoomSamples); ++divisor) {
        std::uint64_t reciprocal = ReciprocalOf(divisor);
        for (std::uint32_t n = 0; n < 65536; ++n)
            ASSERT_EQ(DivideByReciprocal(n, reciprocal), n / divisor) << n << " / " << divisor;
    }
}

void ReferenceRadialZoomBlur(std::uint32_t* output, const std::uint32_t* source, int width, int height, int samples)
{
    // Zero samples mean a plain copy. This also keeps the averages below from dividing by zero.
    if (samples <= 0) {
        std::copy(source, source + static_cast<std::size_t>(width) * height, output);
        return;
    }
    // The cap keeps a channel sum within 255 * 257 = 65535. Multiplied by 255 that still fits
    // easily into 32 bits.
    samples = std::min(samples, 257);
    int cx = width / 2, cy = height / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // `m` counts the samples that were really taken. Sample k = 0 has scale 1 and hits the
            // pixel itself, so m is at least 1 and can be divided by.
            std::uint32_t sums[4] = {0, 0, 0, 0}, m = 0;
            for (int k = 0; k < samples; ++k) {
                float scale = 1.0f + 0.02f * static_cast<float>(k);
                // Under the default rounding mode nearbyint rounds to the nearest integer, ties to
                // even. An offset of 10 from the centre gives 10.2 and thus 10 at k = 1, but 10.6
                // and thus 11 at k = 3.
                int sx = static_cast<int>(std::nearbyint(scale * static_cast<float>(x - cx))) + cx;
                int sy = static_cast<int>(std::nearbyint(scale * static_cast<float>(y - cy))) + cy;
                // The scale only grows with k, so a ray that has left the picture cannot come back
                // and the loop may stop instead of skipping.
                if (sx < 0 || sx >= width || sy < 0 || sy >= height)
                    break;
                for (int c = 0; c < 4; ++c)
                    sums[c] += static_cast<std::uint32_t>(Channel(source[static_cast<std::size_t>(sy) * width + sx], c));
                ++m;
            }
            std::uint32_t& out = output[static_cast<std::size_t>(y) * width + x];
            std::uint32_t alpha = sums[3] / m;
            if (alpha == 0) {
                // Only the alpha byte is cleared; the colour already in the output stays. The
                // result therefore depends on the output's earlier content, which is why the test
                // fills it with random pixels first.
                out &= 0x00ffffffu;
                continue;
            }
            std::uint32_t channels[4] = {0, 0, 0, alpha};
            // The mean colour is divided by the mean alpha. Two samples with colour sum 100 and
            // alpha sum 200 give 100 * 255 / (2 * 100) = 127. Colour can exceed alpha in these
            // pictures, so the clamp is needed: a colour sum of 400 would give 510.
            for (int c = 0; c < 3; ++c)
                channels[c] = std::min(sums[c] * 255u / (m * alpha), 255u);
            out = Pack(channels);
        }
}

TEST(RadialZoomBlurReference, EqualForEverySampleCountTheZoomBlurUses)
{
    struct _tagSize {
        int width, height;
    } sizes[] = {{41, 29}, {10, 10}, {131, 97}};
    std::uint32_t seed = 100;
    // The list includes the plain copy at 0, the multiples of 9 that the effect plays, and 300,
    // which lies above the cap of 257.
    for (const _tagSize& size : sizes)
        for (int samples : {0, 1, 2, 9, 18, 27, 60, 300}) {
            Picture source = RandomPicture(size.width, size.height, seed++);
            Picture before = RandomPicture(size.width, size.height, seed++);
            Picture expected = before, actual = before;
            ReferenceRadialZoomBlur(expected.data(), source.data(), size.width, size.height, samples);
            RadialZoomBlur(actual.data(), source.data(), size.width, size.height, samples);
            ASSERT_EQ(actual, expected) << size.width << "x" << size.height << " samples " << samples;
        }
}

// ---- the effects, whose working memory lives from frame to frame ----

// Plays an effect on `picture` and checks every frame against `reference`, which computes frame f from the
// source and the previous frame.
template <typename Reference>
void ExpectFramesOfReference(std::uint32_t number, bool entering, int width, int height, const Picture& picture,
                             Reference reference)
{
    // The run holds the effect's output between frames, so memory that an effect keeps and reuses
    // wrongly shows up in a later frame even when the first one is right.
    rsxtest::CEffectRun run(number, entering, width, height, picture);
    ASSERT_TRUE(run.prepared);
    for (;;) {
        // An effect that never finishes fails here instead of looping forever.
        ASSERT_LT(run.record.frameIndex, 100u) << "no end";
        // The copy is taken before Next draws, so the reference starts from the previous frame, as
        // the effect does.
        Picture expected = run.output;
        if (!run.Next())
            break;
        reference(static_cast<int>(run.record.frameIndex), expected);
        ASSERT_EQ(run.output, expected) << number << (entering ? " entering" : " leaving") << " frame "
                                        << run.record.frameIndex;
    }
    EXPECT_TRUE(run.record.finished);
}

TEST(BlurEffectReference, EveryFrameEqualsTheReferenceBlur)
{
    const int w = 97, h = 61;
    Picture picture = RandomPicture(w, h, 7);
    for (bool entering : {true, false})
        ExpectFramesOfReference(77, entering, w, h, picture, [&](int f, Picture& frame) {
            // The reference blurs in place, so each frame starts again from the source and not
            // from the blurred previous frame.
            frame = picture;
            // The last frame is neither blurred nor scaled: entering shows the source itself,
            // leaving shows nothing.
            if (f == 10) {
                if (!entering)
                    std::fill(frame.begin(), frame.end(), 0u);
                return;
            }
            // Entering sharpens and leaving softens. Frame 3 has radius 7 and alpha 215/255 when
            // entering, but radius 2 and alpha 245/255 when leaving.
            ReferenceGaussianBlur(frame.data(), w, h, entering ? 10 - f : f - 1, 2.0);
            ScalePictureAlpha(frame.data(), w, h, entering ? (5.0 * f + 200.0) / 255.0 : (260.0 - 5.0 * f) / 255.0);
        });
}

TEST(ZoomBlurEffectReference, EveryFrameEqualsTheReferenceZoomBlur)
{
    const int w = 97, h = 61;
    Picture picture = RandomPicture(w, h, 8);
    for (bool entering : {true, false})
        ExpectFramesOfReference(79, entering, w, h, picture, [&](int f, Picture& frame) {
            if (!entering && f == 4) {
                std::fill(frame.begin(), frame.end(), 0u);
                return;
            }
            // `frame` is not reset here, because the zoom blur keeps the old colour where the mean
            // alpha is 0. Entering frame 4 has 36 - 36 = 0 samples and factor 255/255, so it is
            // the source itself.
            ReferenceRadialZoomBlur(frame.data(), picture.data(), w, h, entering ? 36 - 9 * f : 9 * f);
            ScalePictureAlpha(frame.data(), w, h, entering ? (25.0 * f + 155.0) / 255.0 : (255.0 - 25.0 * f) / 255.0);
        });
}

// ---- whirl ----

// The whirl with one double-precision sine and cosine per pixel.
void ReferenceWhirl(const std::uint32_t* source, int width, int height, std::uint32_t* output, float strength)
{
    // Coordinates run from -1 upwards and are summed up in float. Computing -1 + i * step instead
    // would round differently and could pick another source pixel.
    float stepX = 2.0f / static_cast<float>(width);
    float stepY = 2.0f / static_cast<float>(height);
    float y = -1.0f;
    for (int j = 0; j < height; ++j, y += stepY) {
        float x = -1.0f;
        for (int i = 0; i < width; ++i, x += stepX) {
            // The factor is 1 at distance 1 and 1 / (1 - strength) at the centre, so strength must
            // stay below 1. It can turn negative near the corners: strength 0.9 at squared
            // distance 2 gives -0.8 / 0.1 = -8. Only its size enters r; the direction still comes
            // from x and y.
            float g = (1.0f - strength * (x * x + y * y)) / (1.0f - strength);
            double xg = static_cast<double>(x * g), yg = static_cast<double>(y * g);
            double r = std::sqrt(xg * xg + yg * yg);
            double sinPhi = 0.0, cosPhi = 0.0;
            // At r = 0 the turn would divide by zero, so sine and cosine stay 0 and the source's
            // centre is taken. A positive r also means that x or y is not 0, so rho can be divided
            // by.
            if (r > 0.0) {
                double px = static_cast<double>(x), py = static_cast<double>(y);
                double rho = std::sqrt(px * px + py * py);
                double turn = static_cast<double>(strength) / r;
                double sinTurn = std::sin(turn), cosTurn = std::cos(turn);
                double sinOwn = py / rho, cosOwn = px / rho;
                // The addition formulas give sine and cosine of turn plus the pixel's own angle
                // without computing that angle.
                sinPhi = sinTurn * cosOwn + cosTurn * sinOwn;
                cosPhi = cosTurn * cosOwn - sinTurn * sinOwn;
            }
            double row = RoundHalfEven((r * sinPhi + 1.0) * height / 2.0);
            double column = RoundHalfEven((r * cosPhi + 1.0) * width / 2.0);
            // Targets outside the source leave the output pixel as it was, so both pictures
            // compared must start from the same background.
            if (row >= 0.0 && row < height && column >= 0.0 && column < width)
                output[static_cast<std::size_t>(j) * width + i] =
                    source[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)];
        }
    }
}

// The largest difference of one channel between two pictures.
int LargestChannelDifference(const Picture& a, const Picture& b)
{
    // The loop follows the length of `a`, so `b` must be at least as long. Alpha counts like a
    // colour.
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(Channel(a[i], c) - Channel(b[i], c)));
    return largest;
}

TEST(WhirlReference, EveryWhirlpoolFrameWithinOneLevelOfTheReference)
{
    struct _tagSize {
        int width, height;
    } sizes[] = {{650, 520}, {650, 300}, {131, 97}, {10, 13}};
    for (const _tagSize& size : sizes)
        for (bool entering : {true, false}) {
            // Neighbouring pixels of this picture differ in every channel, so a pixel taken from another
            // place shows as a difference of more than one level. At 650 x 300 one pixel lies so close to
            // where the source radius vanishes that its turn needs the library's sine and cosine.
            rsxtest::CEffectRun run(63, entering, size.width, size.height);
            ASSERT_TRUE(run.prepared);
            while (run.Next()) {
                int f = static_cast<int>(run.record.frameIndex);
                // Pixels that the whirl does not reach are expected to be 0, so the effect has to
                // start each frame from a cleared picture.
                Picture expected(run.picture.size(), 0);
                // The product is formed in double and then narrowed. Frame 3 gives 0.7 when
                // entering and 0.2 when leaving.
                float strength = static_cast<float>((entering ? 10 - f : f - 1) * 0.1);
                // Leaving ends on a cleared frame.
                if (entering || !run.record.finished)
                    ReferenceWhirl(run.picture.data(), size.width, size.height, expected.data(), strength);
                ASSERT_LE(LargestChannelDifference(run.output, expected), 1)
                    << size.width << "x" << size.height << (entering ? " entering" : " leaving") << " frame " << f;
            }
        }
}

TEST(WhirlReference, StrengthsBetweenTheFramesWithinOneLevel)
{
    const int w = 211, h = 157;
    Picture picture = rsxtest::MakePicture(w, h);
    // The list goes up to 0.99, where the divisor 1 - strength is only 0.01 and the factor at the
    // centre reaches 100.
    for (float strength : {0.05f, 0.33f, 0.5f, 0.77f, 0.95f, 0.99f}) {
        // Both start from the same background, which is not 0, so a pixel that just one of them
        // writes stands out.
        Picture expected(picture.size(), 0x01020304u), actual = expected;
        ReferenceWhirl(picture.data(), w, h, expected.data(), strength);
        Whirl(picture.data(), w, h, actual.data(), strength);
        ASSERT_LE(LargestChannelDifference(actual, expected), 1) << strength;
    }
}

} // namespace
