#pragma once
// Helpers the effect classes share: picture access through the record and whole-row and whole-column
// copies. Internal to the effects library.
#include "effects/Effect.h"
#include "effects/PixelOps.h"

#include <algorithm>

namespace effects {

constexpr float kPi = 3.14159265358979323846f;

struct _tagPicture {
    int width;
    int height;
    std::uint32_t* out;
    const std::uint32_t* src;
    int stride; // bytes
};

inline _tagPicture PictureOf(const AnimationRecord& record)
{
    return {record.width, record.height, record.pixels, record.source.get(), record.width * 4};
}

inline bool IsEntering(const AnimationRecord& record)
{
    return record.entering != 0;
}

inline int FrameOf(const AnimationRecord& record)
{
    return static_cast<int>(record.frameIndex);
}

// Sets finished when the frame being computed is the planned last one.
inline void FinishAt(AnimationRecord& record, int frameCount)
{
    if (FrameOf(record) >= frameCount)
        record.finished = 1;
}

inline void ClearAll(const _tagPicture& p)
{
    ClearPicture(p.out, p.width, p.height);
}

inline void CopyAll(const _tagPicture& p)
{
    CopyPicture(p.out, p.src, p.width, p.height);
}

// Past the last planned frame an entering effect shows the whole source and a leaving one a clear picture,
// and the record finishes. True when that happened.
inline bool EndPastLastFrame(AnimationRecord& record, const _tagPicture& p, int frameCount)
{
    if (FrameOf(record) < frameCount)
        return false;
    if (IsEntering(record))
        CopyAll(p);
    else
        ClearAll(p);
    FinishAt(record, frameCount);
    return true;
}

// Source columns [sx, sx + (x1 - x0)) of rows [y0, y1) to output columns [x0, x1) of the same rows;
// the range is clipped to the picture.
inline void CopyColumns(const _tagPicture& p, int x0, int x1, int sx, int y0, int y1)
{
    if (x0 < 0) {
        sx -= x0;
        x0 = 0;
    }
    if (sx < 0) {
        x0 -= sx;
        sx = 0;
    }
    x1 = std::min({x1, p.width, x0 + (p.width - sx)});
    y0 = std::max(y0, 0);
    y1 = std::min(y1, p.height);
    CopyRect(p.out, p.stride, x0, y0, x1, y1, p.src, p.stride, sx, y0);
}

// Source rows [sy, sy + (y1 - y0)) of columns [x0, x1) to output rows [y0, y1) of the same columns.
inline void CopyRows(const _tagPicture& p, int y0, int y1, int sy, int x0, int x1)
{
    if (y0 < 0) {
        sy -= y0;
        y0 = 0;
    }
    if (sy < 0) {
        y0 -= sy;
        sy = 0;
    }
    y1 = std::min({y1, p.height, y0 + (p.height - sy)});
    x0 = std::max(x0, 0);
    x1 = std::min(x1, p.width);
    CopyRect(p.out, p.stride, x0, y0, x1, y1, p.src, p.stride, x0, sy);
}

inline void ClearBox(const _tagPicture& p, int x0, int y0, int x1, int y1)
{
    ClearRect(p.out, p.stride, std::max(x0, 0), std::max(y0, 0), std::min(x1, p.width), std::min(y1, p.height));
}

// Draws the whole source displaced by (dx, dy); the part outside the picture is cut off, the rest of the
// output is left as it is.
inline void DrawDisplaced(const _tagPicture& p, long long dx, long long dy)
{
    if (dx >= p.width || dx <= -p.width || dy >= p.height || dy <= -p.height)
        return;
    int ix = static_cast<int>(dx), iy = static_cast<int>(dy);
    int x0 = std::max(0, ix), x1 = std::min(p.width, p.width + ix);
    int y0 = std::max(0, iy), y1 = std::min(p.height, p.height + iy);
    CopyRect(p.out, p.stride, x0, y0, x1, y1, p.src, p.stride, x0 - ix, y0 - iy);
}

inline int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

} // namespace effects
