/*
 * Clears, copies and fades 32-bit pixels, in a rectangle or across a whole picture. The rectangle
 * functions find each row through Row, using a byte stride; the whole-picture ones treat the
 * buffer as a single run of width * height pixels, so they need rows without padding.
 */
#include "effects/PixelOps.h"

#include <cstring>

namespace {
std::uint32_t* Row(std::uint32_t* buffer, int stride, int y)
{
    // The stride counts bytes, so a byte pointer does the move. Widening to ptrdiff_t before
    // multiplying keeps large offsets from overflowing int.
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(buffer) +
                                            static_cast<std::ptrdiff_t>(stride) * y);
}
const std::uint32_t* Row(const std::uint32_t* buffer, int stride, int y)
{
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(buffer) +
                                                  static_cast<std::ptrdiff_t>(stride) * y);
}
}

void ClearRect(std::uint32_t* buffer, int stride, int x0, int y0, int x1, int y1)
{
    // A negative width would turn into a huge size_t below.
    if (x1 <= x0 || y1 <= y0)
        return;
    for (int y = y0; y < y1; ++y)
        std::memset(Row(buffer, stride, y) + x0, 0, static_cast<std::size_t>(x1 - x0) * 4);
}

void CopyRect(std::uint32_t* destination, int destinationStride, int x0, int y0, int x1, int y1,
              const std::uint32_t* source, int sourceStride, int sx, int sy)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    // memmove allows overlap within a row, but rows go top down: moving pixels to lower rows of
    // the same buffer would read rows already overwritten.
    for (int y = y0; y < y1; ++y)
        std::memmove(Row(destination, destinationStride, y) + x0, Row(source, sourceStride, sy + (y - y0)) + sx,
                     static_cast<std::size_t>(x1 - x0) * 4);
}

void ScaleAlpha(std::uint32_t* buffer, int stride, int x0, int y0, int x1, int y1, double factor)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    int k = AlphaFactorToFixed(factor);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = Row(buffer, stride, y);
        for (int x = x0; x < x1; ++x)
            row[x] = ScalePixelAlpha(row[x], k);
    }
}

void ClearPicture(std::uint32_t* buffer, int width, int height)
{
    std::memset(buffer, 0, static_cast<std::size_t>(width) * height * 4);
}

void CopyPicture(std::uint32_t* destination, const std::uint32_t* source, int width, int height)
{
    std::memcpy(destination, source, static_cast<std::size_t>(width) * height * 4);
}

void ScalePictureAlpha(std::uint32_t* buffer, int width, int height, double factor)
{
    // A factor of 0.5 gives k = 32768, which turns alpha 255 into 127; 1.0 leaves alpha as it is.
    int k = AlphaFactorToFixed(factor);
    std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = ScalePixelAlpha(buffer[i], k);
}
