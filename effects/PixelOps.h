#pragma once
// Pixel operations shared by the effects. Rectangles are half-open (x0 <= x < x1, y0 <= y < y1); stride is
// the row length in bytes. Callers keep rectangles inside their buffers; empty rectangles do nothing.
#include <cstdint>

// Writes zero (fully transparent) pixels over the rectangle.
void ClearRect(std::uint32_t* buffer, int stride, int x0, int y0, int x1, int y1);
// For each row y in [y0, y1) copies x1 - x0 pixels from source row sy + (y - y0), column sx, to
// destination row y, column x0.
void CopyRect(std::uint32_t* destination, int destinationStride, int x0, int y0, int x1, int y1,
              const std::uint32_t* source, int sourceStride, int sx, int sy);
// Every pixel's alpha becomes (k * alpha) >> 16 with k = factor * 65536 truncated; colour bytes stay.
void ScaleAlpha(std::uint32_t* buffer, int stride, int x0, int y0, int x1, int y1, double factor);

// Whole-picture forms.
void ClearPicture(std::uint32_t* buffer, int width, int height);
void CopyPicture(std::uint32_t* destination, const std::uint32_t* source, int width, int height);
void ScalePictureAlpha(std::uint32_t* buffer, int width, int height, double factor);

// The 16.16 fixed-point form of an alpha factor.
inline int AlphaFactorToFixed(double factor)
{
    return static_cast<int>(factor * 65536.0);
}
inline std::uint32_t ScalePixelAlpha(std::uint32_t pixel, int k)
{
    int alpha = static_cast<int>(pixel >> 24);
    std::uint32_t scaled = static_cast<std::uint32_t>((k * alpha) >> 16) & 0xffu;
    return (pixel & 0x00ffffffu) | (scaled << 24);
}
