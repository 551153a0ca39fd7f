#include "effects/Filters.h"

#include "effects/Rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Sums of this many bytes still fit the 16-bit lanes of the zoom blur.
constexpr int kMaxZoomSamples = 257;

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
            // A fully grey-looking pixel at the largest increment would divide by zero.
            if (q2 == 0)
                q2 = 1;
            factor = static_cast<int>(65025u / q2) - 255;
        } else {
            factor = increment;
        }
        auto adjust = [&](int c) { return Clamp255(c + (((c - lightness) * factor) >> 8)); };
        pixels[i] = MakePixel(adjust(b), adjust(g), adjust(r), Channel(pixel, 3));
    }
}

void GaussianBlur(std::uint32_t* pixels, int width, int height, int radius, double sigma)
{
    if (width <= 0 || height <= 0 || radius < 0)
        return;
    std::vector<double> weights(2 * radius + 1);
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k) {
        double ratio = k / sigma;
        weights[k + radius] = std::exp(-0.5 * ratio * ratio);
        sum += weights[k + radius];
    }
    std::vector<std::uint32_t> taps(weights.size());
    for (std::size_t m = 0; m < weights.size(); ++m)
        taps[m] = static_cast<std::uint32_t>(weights[m] / sum * 65536.0 + 0.5);

    // The passes run on one plane per channel so that the sums over the window vectorise; integer sums
    // make the result independent of the order in which the window is added up.
    std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<std::uint32_t> planes(4 * count), sums(4 * static_cast<std::size_t>(std::max(width, height)));
    std::uint32_t* plane[4] = {planes.data(), planes.data() + count, planes.data() + 2 * count, planes.data() + 3 * count};
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t pixel = pixels[i];
        std::uint32_t a = pixel >> 24;
        plane[0][i] = (pixel & 0xffu) * a / 255u;
        plane[1][i] = ((pixel >> 8) & 0xffu) * a / 255u;
        plane[2][i] = ((pixel >> 16) & 0xffu) * a / 255u;
        plane[3][i] = a;
    }

    // Vertical pass: row j of the result sums rows j - r .. j + r that exist, row j - r + m with tap m.
    // The taps are symmetric, so rows at the same distance above and below share one multiplication.
    std::vector<std::uint32_t> column(static_cast<std::size_t>(height) * width);
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t* in = plane[c];
        for (int j = 0; j < height; ++j) {
            std::uint32_t* acc = sums.data();
            const std::uint32_t* centre = in + static_cast<std::size_t>(j) * width;
            std::uint32_t centreTap = taps[radius];
            for (int x = 0; x < width; ++x)
                acc[x] = centre[x] * centreTap;
            for (int d = 1; d <= radius; ++d) {
                std::uint32_t tap = taps[radius - d];
                bool hasUp = j - d >= 0, hasDown = j + d < height;
                const std::uint32_t* up = hasUp ? in + static_cast<std::size_t>(j - d) * width : nullptr;
                const std::uint32_t* down = hasDown ? in + static_cast<std::size_t>(j + d) * width : nullptr;
                if (up && down) {
                    for (int x = 0; x < width; ++x)
                        acc[x] += (up[x] + down[x]) * tap;
                } else if (up || down) {
                    const std::uint32_t* line = up ? up : down;
                    for (int x = 0; x < width; ++x)
                        acc[x] += line[x] * tap;
                }
            }
            std::uint32_t* out = column.data() + static_cast<std::size_t>(j) * width;
            for (int x = 0; x < width; ++x)
                out[x] = std::min(acc[x] >> 16, 255u);
        }
        std::copy(column.begin(), column.end(), plane[c]);
    }

    // Horizontal pass, then back to straight colour where alpha is partial.
    for (int y = 0; y < height; ++y) {
        std::size_t rowStart = static_cast<std::size_t>(y) * width;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t* line = plane[c] + rowStart;
            std::uint32_t* acc = sums.data() + static_cast<std::size_t>(c) * width;
            std::uint32_t centreTap = taps[radius];
            for (int x = 0; x < width; ++x)
                acc[x] = line[x] * centreTap;
            for (int d = 1; d <= radius; ++d) {
                std::uint32_t tap = taps[radius - d];
                // Columns with both neighbours at distance d, then those missing the left or the right one.
                int both0 = std::min(d, width), both1 = std::max(both0, width - d);
                for (int x = both0; x < both1; ++x)
                    acc[x] += (line[x - d] + line[x + d]) * tap;
                for (int x = 0; x < both0; ++x)
                    if (x + d < width)
                        acc[x] += line[x + d] * tap;
                for (int x = std::max(both1, both0); x < width; ++x)
                    if (x - d >= 0 && !(x >= d && x + d < width))
                        acc[x] += line[x - d] * tap;
            }
        }
        std::uint32_t* row = pixels + rowStart;
        for (int x = 0; x < width; ++x) {
            std::uint32_t b = std::min(sums[x] >> 16, 255u);
            std::uint32_t g = std::min(sums[width + x] >> 16, 255u);
            std::uint32_t r = std::min(sums[2 * static_cast<std::size_t>(width) + x] >> 16, 255u);
            std::uint32_t a = std::min(sums[3 * static_cast<std::size_t>(width) + x] >> 16, 255u);
            if (a > 0 && a < 255) {
                b = std::min(b * 255u / a, 255u);
                g = std::min(g * 255u / a, 255u);
                r = std::min(r * 255u / a, 255u);
            }
            row[x] = b | (g << 8) | (r << 16) | (a << 24);
        }
    }
}

void RadialZoomBlur(std::uint32_t* output, const std::uint32_t* source, int width, int height, int sampleCount)
{
    std::size_t count = static_cast<std::size_t>(width) * height;
    if (sampleCount <= 0) {
        std::copy(source, source + count, output);
        return;
    }
    sampleCount = std::min(sampleCount, kMaxZoomSamples);
    int cx = width / 2, cy = height / 2;
    // Sample columns and rows per scale, and for each column and row the first scale that leaves the
    // picture: a pixel's samples stop at the first one outside.
    std::vector<int> columns(static_cast<std::size_t>(sampleCount) * width);
    std::vector<int> rows(static_cast<std::size_t>(sampleCount) * height);
    std::vector<int> columnLimit(width, sampleCount), rowLimit(height, sampleCount);
    for (int k = 0; k < sampleCount; ++k) {
        float scale = 1.0f + 0.02f * static_cast<float>(k);
        for (int x = 0; x < width; ++x) {
            int sx = static_cast<int>(std::nearbyint(scale * static_cast<float>(x - cx))) + cx;
            columns[static_cast<std::size_t>(k) * width + x] = sx;
            if ((sx < 0 || sx >= width) && columnLimit[x] == sampleCount)
                columnLimit[x] = k;
        }
        for (int y = 0; y < height; ++y) {
            int sy = static_cast<int>(std::nearbyint(scale * static_cast<float>(y - cy))) + cy;
            rows[static_cast<std::size_t>(k) * height + y] = sy;
            if ((sy < 0 || sy >= height) && rowLimit[y] == sampleCount)
                rowLimit[y] = k;
        }
    }
    // Each source pixel widened to four 16-bit lanes: a sum of up to 256 samples fits every lane.
    std::vector<std::uint64_t> wide(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t p = source[i];
        wide[i] = (p & 0xffu) | ((p & 0xff00u) << 8) | ((p & 0xff0000u) << 16) | ((p & 0xff000000u) << 24);
    }
    std::vector<std::uint64_t> sums(width);
    std::vector<int> samples(width);
    for (int y = 0; y < height; ++y) {
        int rowLimit_y = std::max(1, rowLimit[y]);
        for (int x = 0; x < width; ++x)
            samples[x] = std::max(1, std::min(columnLimit[x], rowLimit[y]));
        std::fill(sums.begin(), sums.end(), 0u);
        for (int k = 0; k < rowLimit_y && k < sampleCount; ++k) {
            const std::uint64_t* sourceRow = wide.data() + static_cast<std::size_t>(rows[static_cast<std::size_t>(k) * height + y]) * width;
            const int* sampleColumns = columns.data() + static_cast<std::size_t>(k) * width;
            for (int x = 0; x < width; ++x)
                if (k < samples[x])
                    sums[x] += sourceRow[sampleColumns[x]];
        }
        for (int x = 0; x < width; ++x) {
            std::uint32_t m = static_cast<std::uint32_t>(samples[x]);
            std::uint64_t total = sums[x];
            std::uint32_t sb = static_cast<std::uint32_t>(total & 0xffffu), sg = static_cast<std::uint32_t>((total >> 16) & 0xffffu);
            std::uint32_t sr = static_cast<std::uint32_t>((total >> 32) & 0xffffu), sa = static_cast<std::uint32_t>(total >> 48);
            std::uint32_t& out = output[static_cast<std::size_t>(y) * width + x];
            std::uint32_t alpha = sa / m;
            if (alpha == 0) {
                out &= 0x00ffffffu;
                continue;
            }
            std::uint32_t divisor = m * alpha;
            out = MakePixel(Clamp255(static_cast<int>(sb * 255u / divisor)), Clamp255(static_cast<int>(sg * 255u / divisor)),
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

// Where the whirl takes the output pixels of row y from: for each column i, the row and the column in the
// source as doubles before rounding. A turn beyond the reduced sine's range gives a NaN row; the caller
// maps that pixel with the library's sine and cosine. Written branch-free so that it vectorises.
void WhirlRowSamples(const float* xs, int width, float y, float strength, int height, double* rows, double* columns)
{
    for (int i = 0; i < width; ++i) {
        float x = xs[i];
        float g = (1.0f - strength * (x * x + y * y)) / (1.0f - strength);
        double xg = static_cast<double>(x * g), yg = static_cast<double>(y * g);
        double r = std::sqrt(xg * xg + yg * yg);
        double px = static_cast<double>(x), py = static_cast<double>(y);
        double rho = std::sqrt(px * px + py * py);
        // At the exact centre the angle is undefined (s / 0); the point maps to the centre itself.
        bool moved = r > 0.0;
        double turn = static_cast<double>(strength) / (moved ? r : 1.0);
        bool reducible = turn < kSinCosLimit;
        double sinTurn, cosTurn;
        SinCosReduced(reducible ? turn : 0.0, sinTurn, cosTurn);
        // r sin(turn + own angle) and r cos(...) by the angle-sum rule, the own angle's sine and cosine
        // being y / rho and x / rho.
        double scale = moved ? r / rho : 0.0;
        double rSin = scale * (sinTurn * px + cosTurn * py);
        double rCos = scale * (cosTurn * px - sinTurn * py);
        rows[i] = reducible ? (rSin + 1.0) * height / 2.0 : std::numeric_limits<double>::quiet_NaN();
        columns[i] = (rCos + 1.0) * width / 2.0;
    }
}

// The same for one pixel with the library's sine and cosine, for turns beyond the reduced range.
void WhirlSampleByLibrary(float x, float y, float strength, int width, int height, double& row, double& column)
{
    float g = (1.0f - strength * (x * x + y * y)) / (1.0f - strength);
    double xg = static_cast<double>(x * g), yg = static_cast<double>(y * g);
    double r = std::sqrt(xg * xg + yg * yg);
    double px = static_cast<double>(x), py = static_cast<double>(y);
    double turn = static_cast<double>(strength) / r;
    double scale = r / std::sqrt(px * px + py * py);
    double sinTurn = std::sin(turn), cosTurn = std::cos(turn);
    row = (scale * (sinTurn * px + cosTurn * py) + 1.0) * height / 2.0;
    column = (scale * (cosTurn * px - sinTurn * py) + 1.0) * width / 2.0;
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
    std::vector<double> rows(w), columns(w);
    float stepX = 2.0f / static_cast<float>(width);
    float stepY = 2.0f / static_cast<float>(height);
    float x = -1.0f;
    for (std::size_t i = 0; i < w; ++i, x += stepX)
        xs[i] = x;
    float y = -1.0f;
    for (int j = 0; j < height; ++j, y += stepY) {
        WhirlRowSamples(xs.data(), width, y, strength, height, rows.data(), columns.data());
        std::uint32_t* line = output + static_cast<std::size_t>(j) * w;
        for (std::size_t i = 0; i < w; ++i) {
            if (std::isnan(rows[i]))
                WhirlSampleByLibrary(xs[i], y, strength, width, height, rows[i], columns[i]);
            double row = RoundHalfEven(rows[i]), column = RoundHalfEven(columns[i]);
            if (row >= 0.0 && row < height && column >= 0.0 && column < width)
                line[i] = source[static_cast<std::size_t>(row) * w + static_cast<std::size_t>(column)];
        }
    }
}
