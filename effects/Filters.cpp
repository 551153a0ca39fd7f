#include "effects/Filters.h"

#include <algorithm>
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

    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(width, height)));
    std::vector<std::uint32_t> result(line.size());

    // Convolves `count` pixels of `line` into `result`.
    auto convolve = [&](int count) {
        for (int j = 0; j < count; ++j) {
            int first = std::max(0, j - radius);
            int last = std::min(count - 1, j + radius);
            std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int row = first; row <= last; ++row) {
                std::uint32_t tap = taps[row - (j - radius)];
                std::uint32_t pixel = line[row];
                s0 += (pixel & 0xffu) * tap;
                s1 += ((pixel >> 8) & 0xffu) * tap;
                s2 += ((pixel >> 16) & 0xffu) * tap;
                s3 += (pixel >> 24) * tap;
            }
            result[j] = MakePixel(Clamp255(static_cast<int>(s0 >> 16)), Clamp255(static_cast<int>(s1 >> 16)),
                                  Clamp255(static_cast<int>(s2 >> 16)), Clamp255(static_cast<int>(s3 >> 16)));
        }
    };

    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            int a = Channel(pixel, 3);
            line[y] = MakePixel(Channel(pixel, 0) * a / 255, Channel(pixel, 1) * a / 255, Channel(pixel, 2) * a / 255, a);
        }
        convolve(height);
        for (int y = 0; y < height; ++y)
            pixels[static_cast<std::size_t>(y) * width + x] = result[y];
    }
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
        std::copy(row, row + width, line.begin());
        convolve(width);
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = result[x];
            int a = Channel(pixel, 3);
            if (a > 0 && a < 255)
                pixel = MakePixel(Clamp255(Channel(pixel, 0) * 255 / a), Clamp255(Channel(pixel, 1) * 255 / a),
                                  Clamp255(Channel(pixel, 2) * 255 / a), a);
            row[x] = pixel;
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
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int m = std::max(1, std::min(columnLimit[x], rowLimit[y]));
            std::uint32_t sb = 0, sg = 0, sr = 0, sa = 0;
            for (int k = 0; k < m; ++k) {
                std::uint32_t pixel = source[static_cast<std::size_t>(rows[static_cast<std::size_t>(k) * height + y]) * width +
                                             columns[static_cast<std::size_t>(k) * width + x]];
                sb += pixel & 0xffu;
                sg += (pixel >> 8) & 0xffu;
                sr += (pixel >> 16) & 0xffu;
                sa += pixel >> 24;
            }
            std::uint32_t& out = output[static_cast<std::size_t>(y) * width + x];
            std::uint32_t alpha = sa / static_cast<std::uint32_t>(m);
            if (alpha == 0) {
                out &= 0x00ffffffu;
                continue;
            }
            std::uint32_t divisor = static_cast<std::uint32_t>(m) * alpha;
            out = MakePixel(Clamp255(static_cast<int>(sb * 255u / divisor)), Clamp255(static_cast<int>(sg * 255u / divisor)),
                            Clamp255(static_cast<int>(sr * 255u / divisor)), static_cast<int>(alpha));
        }
    }
}

void Whirl(const std::uint32_t* source, int width, int height, std::uint32_t* output, float strength)
{
    float stepX = 2.0f / static_cast<float>(width);
    float stepY = 2.0f / static_cast<float>(height);
    float y = -1.0f;
    for (int j = 0; j < height; ++j, y += stepY) {
        float x = -1.0f;
        for (int i = 0; i < width; ++i, x += stepX) {
            float g = (1.0f - strength * (x * x + y * y)) / (1.0f - strength);
            double xg = static_cast<double>(x * g), yg = static_cast<double>(y * g);
            double r = std::sqrt(xg * xg + yg * yg);
            double sinPhi = 0.0, cosPhi = 0.0;
            // At the exact centre the angle is undefined (s / 0); the point maps to the centre itself.
            if (r > 0.0) {
                double phi = static_cast<double>(strength) / r + std::atan2(static_cast<double>(y), static_cast<double>(x));
                sinPhi = std::sin(phi);
                cosPhi = std::cos(phi);
            }
            double row = std::nearbyint((r * sinPhi + 1.0) * height / 2.0);
            double column = std::nearbyint((r * cosPhi + 1.0) * width / 2.0);
            if (row >= 0.0 && row < height && column >= 0.0 && column < width)
                output[static_cast<std::size_t>(j) * width + i] =
                    source[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)];
        }
    }
}
