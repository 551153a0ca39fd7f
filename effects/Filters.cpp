#include "effects/Filters.h"

#include "effects/Reciprocal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

inline int Channel(std::uint32_t pixel, int index)
{
    return static_cast<int>((pixel >> (8 * index)) & 0xffu);
}

inline std::uint32_t MakePixel(int b, int g, int r, int a)
{
    return static_cast<std::uint32_t>(b) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(a) << 24);
}

inline int Clamp255(int value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

} // namespace

void AdjustSaturation(std::uint32_t* pixels, int width, int height, int increment)
{
    if (increment == 0)
        return;
    std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t pixel = pixels[i];
        int b = Channel(pixel, 0), g = Channel(pixel, 1), r = Channel(pixel, 2);
        int mx = std::max({b, g, r}), mn = std::min({b, g, r});
        if (mx == mn)
            continue;
        int sum = mx + mn;
        int lightness = sum / 2;
        unsigned divisor = static_cast<unsigned>(lightness < 128 ? sum : 510 - sum);
        unsigned saturation = static_cast<unsigned>(mx - mn) * 255u / divisor;
        int factor;
        if (increment > 0) {
            unsigned q2 = (increment + static_cast<int>(saturation) >= 256) ? saturation
                                                                             : static_cast<unsigned>(255 - increment);
            // q2 is never 0: a pixel with mx != mn has a saturation of at least 1, and i + S >= 256 at i = 255.
            factor = static_cast<int>(65025u / q2) - 255;
        } else {
            factor = increment;
        }
        auto adjust = [&](int c) { return Clamp255(c + (((c - lightness) * factor) >> 8)); };
        pixels[i] = MakePixel(adjust(b), adjust(g), adjust(r), Channel(pixel, 3));
    }
}

namespace {

// The blur's fixed-point taps for offsets 0 .. radius (the window is symmetric). Radius 0 is the single
// tap 65536.
std::vector<std::uint32_t> GaussianTaps(int radius, double sigma)
{
    std::vector<double> weights(2 * static_cast<std::size_t>(radius) + 1);
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k) {
        double ratio = k / sigma;
        weights[static_cast<std::size_t>(k + radius)] = std::exp(-0.5 * ratio * ratio);
        sum += weights[static_cast<std::size_t>(k + radius)];
    }
    std::vector<std::uint32_t> taps(static_cast<std::size_t>(radius) + 1);
    for (int d = 0; d <= radius; ++d)
        taps[static_cast<std::size_t>(d)] =
            static_cast<std::uint32_t>(weights[static_cast<std::size_t>(radius + d)] / sum * 65536.0 + 0.5);
    return taps;
}

// sums[k] += (a[k] + b[k]) * tap over n bytes. The operands are 16-bit and the product 32-bit, which the
// compiler turns into 16-bit vector multiplies.
inline void AddTappedPair(std::uint32_t* sums, const std::uint8_t* a, const std::uint8_t* b, std::size_t n, std::uint16_t tap)
{
    for (std::size_t k = 0; k < n; ++k)
        sums[k] += static_cast<std::uint32_t>(static_cast<std::uint16_t>(a[k] + b[k])) * tap;
}

inline void AddTapped(std::uint32_t* sums, const std::uint8_t* a, std::size_t n, std::uint16_t tap)
{
    for (std::size_t k = 0; k < n; ++k)
        sums[k] += static_cast<std::uint32_t>(static_cast<std::uint16_t>(a[k])) * tap;
}

inline void SetTapped(std::uint32_t* sums, const std::uint8_t* a, std::size_t n, std::uint16_t tap)
{
    for (std::size_t k = 0; k < n; ++k)
        sums[k] = static_cast<std::uint32_t>(static_cast<std::uint16_t>(a[k])) * tap;
}

inline void SumsToBytes(const std::uint32_t* sums, std::uint8_t* bytes, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        bytes[k] = static_cast<std::uint8_t>(std::min(sums[k] >> 16, 255u));
}

// min(c * 255 / a, 255) at [a * 256 + c]: a premultiplied channel c of alpha a turned back into straight
// colour (rows 0 and 255 are not used).
const std::uint8_t* StraightColourTable()
{
    static const std::array<std::uint8_t, 65536> table = [] {
        std::array<std::uint8_t, 65536> values{};
        for (std::uint32_t a = 1; a < 255; ++a)
            for (std::uint32_t c = 0; c < 256; ++c)
                values[a * 256 + c] = static_cast<std::uint8_t>(std::min(c * 255u / a, 255u));
        return values;
    }();
    return table.data();
}

} // namespace

void CBlurScratch::Reserve(int width, int height)
{
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (premultiplied.size() < count)
        premultiplied.resize(count);
    if (sums.size() < 4 * static_cast<std::size_t>(width))
        sums.resize(4 * static_cast<std::size_t>(width));
}

void GaussianBlur(std::uint32_t* pixels, int width, int height, int radius, double sigma)
{
    CBlurScratch scratch;
    GaussianBlur(pixels, width, height, radius, sigma, scratch);
}

void GaussianBlur(std::uint32_t* pixels, int width, int height, int radius, double sigma, CBlurScratch& scratch)
{
    if (width <= 0 || height <= 0 || radius < 0)
        return;
    scratch.Reserve(width, height);
    std::vector<std::uint32_t> taps = GaussianTaps(radius, sigma);
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::size_t line = 4 * static_cast<std::size_t>(width); // bytes of a row, the four channels interleaved
    std::uint32_t* premultiplied = scratch.premultiplied.data();
    std::uint32_t* sums = scratch.sums.data();
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);

    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t pixel = pixels[i];
        std::uint32_t a = pixel >> 24;
        if (a == 255) {
            premultiplied[i] = pixel;
            continue;
        }
        premultiplied[i] = (pixel & 0xffu) * a / 255u | ((pixel >> 8) & 0xffu) * a / 255u << 8 |
                           ((pixel >> 16) & 0xffu) * a / 255u << 16 | a << 24;
    }
    const auto* premultipliedBytes = reinterpret_cast<const std::uint8_t*>(premultiplied);

    if (radius == 0) {
        // A single tap of 65536 keeps every value: only the premultiplication is left.
        std::copy(premultiplied, premultiplied + count, pixels);
    } else {
        // Every tap but the single one of radius 0 is below 65536, so the multiplies stay 16-bit.
        std::vector<std::uint16_t> tap16(taps.begin(), taps.end());
        // Vertical pass: row j sums rows j - r .. j + r that exist, from the premultiplied copy into the
        // picture.
        for (int j = 0; j < height; ++j) {
            SetTapped(sums, premultipliedBytes + static_cast<std::size_t>(j) * line, line, tap16[0]);
            for (int d = 1; d <= radius; ++d) {
                const std::uint8_t* up = j - d >= 0 ? premultipliedBytes + static_cast<std::size_t>(j - d) * line : nullptr;
                const std::uint8_t* down = j + d < height ? premultipliedBytes + static_cast<std::size_t>(j + d) * line : nullptr;
                if (up && down)
                    AddTappedPair(sums, up, down, line, tap16[static_cast<std::size_t>(d)]);
                else if (up || down)
                    AddTapped(sums, up ? up : down, line, tap16[static_cast<std::size_t>(d)]);
            }
            SumsToBytes(sums, bytes + static_cast<std::size_t>(j) * line, line);
        }
        // Horizontal pass, in place row by row: a row's sums are complete before the row is written.
        for (int j = 0; j < height; ++j) {
            std::uint8_t* row = bytes + static_cast<std::size_t>(j) * line;
            SetTapped(sums, row, line, tap16[0]);
            for (int d = 1; d <= radius; ++d) {
                std::uint16_t tap = tap16[static_cast<std::size_t>(d)];
                std::size_t shift = 4 * static_cast<std::size_t>(d);
                // Columns with both neighbours at distance d, then those missing the left or the right one.
                std::size_t both0 = std::min(shift, line), both1 = line > shift ? std::max(both0, line - shift) : both0;
                if (both1 > both0)
                    AddTappedPair(sums + both0, row + both0 - shift, row + both0 + shift, both1 - both0, tap);
                if (line > shift) {
                    std::size_t rightOnlyEnd = std::min(both0, line - shift);
                    AddTapped(sums, row + shift, rightOnlyEnd, tap);
                }
                std::size_t leftOnlyStart = std::max(both1, shift);
                if (leftOnlyStart < line)
                    AddTapped(sums + leftOnlyStart, row + leftOnlyStart - shift, line - leftOnlyStart, tap);
            }
            SumsToBytes(sums, row, line);
        }
    }

    // Back to straight colour where alpha is partial. The window's taps add up to a little less than 65536
    // for some radii, so an opaque picture comes out with alpha 253 or 254 and takes this path everywhere.
    const std::uint8_t* straight = StraightColourTable();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t pixel = pixels[i];
        std::uint32_t a = pixel >> 24;
        if (a == 0 || a == 255)
            continue;
        const std::uint8_t* row = straight + (a << 8);
        pixels[i] = row[pixel & 0xffu] | static_cast<std::uint32_t>(row[(pixel >> 8) & 0xffu]) << 8 |
                    static_cast<std::uint32_t>(row[(pixel >> 16) & 0xffu]) << 16 | a << 24;
    }
}

void RadialZoomBlur(std::uint32_t* output, const std::uint32_t* source, int width, int height, int sampleCount)
{
    CRadialZoomBlur blur;
    blur.SetSource(source, width, height);
    blur.Apply(output, sampleCount);
}

void CRadialZoomBlur::SetSource(const std::uint32_t* source, int width, int height)
{
    source_ = source;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    tabulated_ = 0;
    samples_.resize(static_cast<std::size_t>(width_));
}

void CRadialZoomBlur::Tabulate(int sampleCount)
{
    sampleCount = std::min(sampleCount, kMaxZoomSamples);
    if (sampleCount <= tabulated_)
        return;
    int cx = width_ / 2, cy = height_ / 2;
    std::size_t w = static_cast<std::size_t>(width_), h = static_cast<std::size_t>(height_);
    std::size_t scales = static_cast<std::size_t>(sampleCount);
    // Sample columns and rows per scale, and for each column and row the first scale that leaves the
    // picture: a pixel's samples stop at the first one outside, and a sample that is outside stays outside
    // at every larger scale. A column's samples lie side by side, in the order the pixel takes them.
    columns_.assign(scales * w, 0);
    rows_.assign(scales * h, 0);
    columnLimit_.assign(w, kMaxZoomSamples);
    rowLimit_.assign(h, kMaxZoomSamples);
    for (std::size_t k = 0; k < scales; ++k) {
        float scale = 1.0f + 0.02f * static_cast<float>(k);
        for (std::size_t x = 0; x < w; ++x) {
            int sx = static_cast<int>(std::nearbyint(scale * static_cast<float>(static_cast<int>(x) - cx))) + cx;
            columns_[x * scales + k] = sx;
            if ((sx < 0 || sx >= width_) && columnLimit_[x] == kMaxZoomSamples)
                columnLimit_[x] = static_cast<int>(k);
        }
        for (std::size_t y = 0; y < h; ++y) {
            int sy = static_cast<int>(std::nearbyint(scale * static_cast<float>(static_cast<int>(y) - cy))) + cy;
            rows_[k * h + y] = sy;
            if ((sy < 0 || sy >= height_) && rowLimit_[y] == kMaxZoomSamples)
                rowLimit_[y] = static_cast<int>(k);
        }
    }
    tabulated_ = sampleCount;
}

void CRadialZoomBlur::Apply(std::uint32_t* output, int sampleCount)
{
    std::size_t w = static_cast<std::size_t>(width_);
    if (sampleCount <= 0) {
        std::copy(source_, source_ + w * static_cast<std::size_t>(height_), output);
        return;
    }
    sampleCount = std::min(sampleCount, kMaxZoomSamples);
    Tabulate(sampleCount);
    std::uint64_t reciprocals[kMaxZoomSamples + 1] = {};
    for (int m = 1; m <= sampleCount; ++m)
        reciprocals[m] = ReciprocalOf(static_cast<std::uint32_t>(m));
    for (int y = 0; y < height_; ++y) {
        // The first sample is the pixel itself, always inside.
        int rowSamples = std::max(1, std::min(rowLimit_[static_cast<std::size_t>(y)], sampleCount));
        for (std::size_t x = 0; x < w; ++x)
            samples_[x] = std::max(1, std::min(columnLimit_[x], rowSamples));
        // Each pixel adds its samples up in a register, scale by scale.
        const std::uint32_t* bases[kMaxZoomSamples];
        for (int k = 0; k < rowSamples; ++k)
            bases[k] = source_ + static_cast<std::size_t>(rows_[static_cast<std::size_t>(k) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y)]) * w;
        std::uint32_t* line = output + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t m = static_cast<std::uint32_t>(samples_[x]);
            // Blue and red add up in the 16-bit lanes of one word, green and alpha in those of another: a sum of
            // up to 257 bytes fits a lane.
            std::uint32_t blueRed = 0, greenAlpha = 0;
            const int* column = columns_.data() + x * static_cast<std::size_t>(tabulated_);
            for (std::uint32_t k = 0; k < m; ++k) {
                std::uint32_t pixel = bases[k][column[k]];
                blueRed += pixel & 0x00ff00ffu;
                greenAlpha += (pixel >> 8) & 0x00ff00ffu;
            }
            std::uint32_t sb = blueRed & 0xffffu, sr = blueRed >> 16;
            std::uint32_t sg = greenAlpha & 0xffffu, sa = greenAlpha >> 16;
            std::uint32_t alpha = DivideByReciprocal(sa, reciprocals[m]);
            if (alpha == 0) {
                line[x] &= 0x00ffffffu;
                continue;
            }
            if (alpha == 255) {
                // sum * 255 / (m * 255) is sum / m, at most 255.
                line[x] = DivideByReciprocal(sb, reciprocals[m]) | DivideByReciprocal(sg, reciprocals[m]) << 8 |
                          DivideByReciprocal(sr, reciprocals[m]) << 16 | 0xff000000u;
                continue;
            }
            std::uint32_t divisor = m * alpha;
            line[x] = MakePixel(Clamp255(static_cast<int>(sb * 255u / divisor)), Clamp255(static_cast<int>(sg * 255u / divisor)),
                                Clamp255(static_cast<int>(sr * 255u / divisor)), static_cast<int>(alpha));
        }
    }
}

namespace {

// sin and cos of t for 0 <= t < kSinCosLimit, within about an ulp of the library's: t is reduced by the
// nearest multiple k of pi/2 (pi/2 split in two parts, the first with 33 bits so that k times it is exact),
// and the remainder, at most pi/4 in size, goes through minimax polynomials. Written without branches or
// calls so that a loop over it vectorises.
constexpr double kSinCosLimit = 1.0e6;

inline void SinCosReduced(double t, double& sine, double& cosine)
{
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kPiOver2Head = 1.57079632673412561417e+00;
    constexpr double kPiOver2Tail = 6.07710050650619224932e-11;
    constexpr double kShift = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer, halves to even
    double k = (t * kTwoOverPi + kShift) - kShift;
    double y = (t - k * kPiOver2Head) - k * kPiOver2Tail;
    double z = y * y;
    double sinY = y + y * z * (-1.66666666666666324348e-01 +
                               z * (8.33333333332248946124e-03 +
                                    z * (-1.98412698298579493134e-04 +
                                         z * (2.75573137070700676789e-06 +
                                              z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    double half = 0.5 * z, w = 1.0 - half;
    double cosY = w + (((1.0 - w) - half) +
                       z * z * (4.16666666666666019037e-02 +
                                z * (-1.38888888888741095749e-03 +
                                     z * (2.48015872894767294178e-05 +
                                          z * (-2.75573143513906633035e-07 +
                                               z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))))));
    // Quadrant k mod 4: 0 (sin y, cos y), 1 (cos y, -sin y), 2 (-sin y, -cos y), 3 (-cos y, sin y).
    int quadrant = static_cast<int>(k) & 3;
    double a = (quadrant & 1) ? cosY : sinY;
    double b = (quadrant & 1) ? sinY : cosY;
    sine = (quadrant & 2) ? -a : a;
    cosine = ((quadrant + 1) & 2) ? -b : b;
}

// A pixel at normalised (x, y) in double precision, with the radius r it is taken from and its own
// radius rho.
struct _tagWhirlPoint {
    double px;
    double py;
    double r;
    double rho;
};

inline _tagWhirlPoint WhirlPoint(float x, float y, float strength)
{
    float g = (1.0f - strength * (x * x + y * y)) / (1.0f - strength);
    double xg = static_cast<double>(x * g), yg = static_cast<double>(y * g);
    double px = static_cast<double>(x), py = static_cast<double>(y);
    return {px, py, std::sqrt(xg * xg + yg * yg), std::sqrt(px * px + py * py)};
}

// The source row and column (before rounding) of the point turned by an angle of the given sine and
// cosine: r sin(turn + own angle) and r cos(...) by the angle-sum rule, the own angle's sine and cosine
// being y / rho and x / rho, with scale = r / rho.
inline void WhirlTurned(const _tagWhirlPoint& p, double scale, double sinTurn, double cosTurn, int width, int height,
                        double& row, double& column)
{
    row = (scale * (sinTurn * p.px + cosTurn * p.py) + 1.0) * height / 2.0;
    column = (scale * (cosTurn * p.px - sinTurn * p.py) + 1.0) * width / 2.0;
}

// Marks a pixel whose turn is beyond the reduced sine's range.
constexpr std::int32_t kWhirlByLibrary = -2;

// The source index of a rounded row and column, or -1 outside the picture. The values are far below 2^51,
// where adding and removing 1.5 x 2^52 rounds halves to even like RoundHalfEven.
inline std::int32_t WhirlSourceIndex(double row, double column, int width, int height)
{
    constexpr double kShift = 6755399441055744.0;
    row = (row + kShift) - kShift;
    column = (column + kShift) - kShift;
    bool inside = (row >= 0.0) & (row < height) & (column >= 0.0) & (column < width);
    return inside ? static_cast<std::int32_t>(row) * width + static_cast<std::int32_t>(column) : -1;
}

// Where the whirl takes the output pixels of row y from: for each column i, the index of the source pixel,
// -1 for none, or kWhirlByLibrary where the caller maps the pixel with WhirlSampleByLibrary. Written
// branch-free so that it vectorises.
void WhirlRowSamples(const float* xs, int width, float y, float strength, int height, std::int32_t* indices)
{
    for (int i = 0; i < width; ++i) {
        _tagWhirlPoint p = WhirlPoint(xs[i], y, strength);
        // At the exact centre the angle is undefined (s / 0); the point maps to the centre itself.
        bool moved = p.r > 0.0;
        double turn = static_cast<double>(strength) / (moved ? p.r : 1.0);
        bool reducible = turn < kSinCosLimit;
        double sinTurn, cosTurn, row, column;
        SinCosReduced(reducible ? turn : 0.0, sinTurn, cosTurn);
        WhirlTurned(p, moved ? p.r / p.rho : 0.0, sinTurn, cosTurn, width, height, row, column);
        indices[i] = reducible ? WhirlSourceIndex(row, column, width, height) : kWhirlByLibrary;
    }
}

// The same for one pixel with the library's sine and cosine, for turns beyond the reduced range (which
// only pixels that move reach).
void WhirlSampleByLibrary(float x, float y, float strength, int width, int height, double& row, double& column)
{
    _tagWhirlPoint p = WhirlPoint(x, y, strength);
    double turn = static_cast<double>(strength) / p.r;
    WhirlTurned(p, p.r / p.rho, std::sin(turn), std::cos(turn), width, height, row, column);
}

} // namespace

void Whirl(const std::uint32_t* source, int width, int height, std::uint32_t* output, float strength)
{
    if (width <= 0 || height <= 0)
        return;
    // The normalised coordinates are accumulated step by step in single precision, as the whirl is defined;
    // the columns' values are the same on every row.
    std::size_t w = static_cast<std::size_t>(width);
    std::vector<float> xs(w);
    std::vector<std::int32_t> indices(w);
    float stepX = 2.0f / static_cast<float>(width);
    float stepY = 2.0f / static_cast<float>(height);
    float x = -1.0f;
    for (std::size_t i = 0; i < w; ++i, x += stepX)
        xs[i] = x;
    float y = -1.0f;
    for (int j = 0; j < height; ++j, y += stepY) {
        WhirlRowSamples(xs.data(), width, y, strength, height, indices.data());
        std::uint32_t* line = output + static_cast<std::size_t>(j) * w;
        for (std::size_t i = 0; i < w; ++i) {
            std::int32_t index = indices[i];
            if (index == kWhirlByLibrary) {
                double row = 0.0, column = 0.0;
                WhirlSampleByLibrary(xs[i], y, strength, width, height, row, column);
                index = WhirlSourceIndex(row, column, width, height);
            }
            if (index >= 0)
                line[i] = source[index];
        }
    }
}
