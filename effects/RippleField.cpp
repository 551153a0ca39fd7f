/*
 * Simulates water waves on two height maps. Drop raises a dome in the current map; Step draws the
 * source shifted and shaded by that map's slopes, recomputes the map from the other one and swaps
 * their roles. Repeated calls to Step make the wave travel.
 */
#include "effects/RippleField.h"

#include <algorithm>

RippleField::RippleField(int width, int height)
    : width(width), height(height), mapA(static_cast<std::size_t>(width) * height, 0),
      mapB(static_cast<std::size_t>(width) * height, 0)
{
}

void RippleField::Drop()
{
    if (mapA.empty())
        return;
    std::vector<std::int32_t>& map = current == 0 ? mapA : mapB;
    int cx = width / 2, cy = height / 2;
    int r = std::min(width / 2, height / 2);
    if (r <= 0)
        return;
    long long r2 = static_cast<long long>(r) * r;
    for (int dy = -r; dy <= r; ++dy) {
        int y = cy + dy;
        // Border cells stay zero: Step reads eight neighbours of a cell and so never updates the
        // border.
        if (y < 1 || y > height - 2)
            continue;
        for (int dx = -r; dx <= r; ++dx) {
            int x = cx + dx;
            long long d2 = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
            if (d2 >= r2 || x < 1 || x > width - 2)
                continue;
            // Height falls from 800 at the centre to 0 at the rim: halfway out, where d2 / r2 is
            // 0.25, 600 is added.
            map[static_cast<std::size_t>(y) * width + x] +=
                static_cast<std::int32_t>((1.0 - static_cast<double>(d2) / static_cast<double>(r2)) * 800.0);
        }
    }
}

void RippleField::Step(const std::uint32_t* source, std::uint32_t* output)
{
    if (mapA.empty() || width < 1 || height < 2)
        return;
    const std::vector<std::int32_t>& heights = current == 0 ? mapA : mapB;
    long long total = static_cast<long long>(width) * height;
    // The last row is left out, since gy reads the cell one row below.
    long long drawn = static_cast<long long>(height - 1) * width;
    for (long long i = 0; i < drawn; ++i) {
        int gx = heights[i] - heights[i + 1];
        int gy = heights[i] - heights[i + width];
        // Eight units of slope move the sample by one pixel or row. The shift rounds down, so gx =
        // 20 and gy = -9 give 2 columns right and 2 rows up.
        long long from = i + static_cast<long long>(width) * (gy >> 3) + (gx >> 3);
        // Pixels skipped here keep what the output already held.
        if (from <= 0 || from >= total)
            continue;
        std::uint32_t pixel = source[from];
        std::uint32_t result = 0;
        if (gx < 0) {
            int add = (-gx) & 0xff;
            for (int c = 0; c < 4; ++c)
                result |= static_cast<std::uint32_t>(std::min(255, static_cast<int>((pixel >> (8 * c)) & 0xffu) + add)) << (8 * c);
        } else {
            int sub = gx & 0xff;
            for (int c = 0; c < 4; ++c)
                result |= static_cast<std::uint32_t>(std::max(0, static_cast<int>((pixel >> (8 * c)) & 0xffu) - sub)) << (8 * c);
        }
        output[i] = result;
    }
    // The current map is rewritten from the other one; drawing then moves to the other map.
    std::vector<std::int32_t>& target = current == 0 ? mapA : mapB;
    const std::vector<std::int32_t>& other = current == 0 ? mapB : mapA;
    for (int y = 1; y <= height - 2; ++y) {
        for (int x = 1; x <= width - 2; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * width + x;
            std::size_t up = i - width, down = i + width;
            // A quarter of the neighbours' sum minus the old value is the wave step, and a damping
            // of 6 takes off 1/64: a sum of 800 over an old 72 gives 128, then 126.
            int n = (other[up - 1] + other[up] + other[up + 1] + other[i - 1] + other[i + 1] + other[down - 1] +
                     other[down] + other[down + 1]) >> 2;
            n -= target[i];
            target[i] = n - (n >> damping);
        }
    }
    current = 1 - current;
}

void RippleField::Release()
{
    mapA.clear();
    mapA.shrink_to_fit();
    mapB.clear();
    mapB.shrink_to_fit();
}
