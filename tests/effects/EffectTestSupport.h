#pragma once
// Pictures and a frame-by-frame player for the effect tests.
#include "effects/Effect.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace rsxtest {

// An opaque picture whose pixels all differ from their neighbours: colour from the position.
inline std::vector<std::uint32_t> MakePicture(int width, int height)
{
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t b = static_cast<std::uint32_t>(x * 7 + y * 3) & 0xffu;
            std::uint32_t g = static_cast<std::uint32_t>(x * 13 + y * 29 + 1) & 0xffu;
            std::uint32_t r = static_cast<std::uint32_t>((x ^ y) * 5 + 2) & 0xffu;
            picture[static_cast<std::size_t>(y) * width + x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    return picture;
}

inline std::uint32_t At(const std::vector<std::uint32_t>& picture, int width, int x, int y)
{
    return picture[static_cast<std::size_t>(y) * width + x];
}

// Plays one effect directly (without the manager), one frame per Next().
class CEffectRun {
public:
    CEffectRun(std::uint32_t number, bool entering, int width, int height)
        : CEffectRun(number, entering, width, height, MakePicture(width, height))
    {
    }
    // Plays on a picture of the caller's, width x height pixels.
    CEffectRun(std::uint32_t number, bool entering, int width, int height, std::vector<std::uint32_t> start)
        : width(width), height(height), picture(std::move(start)), output(picture)
    {
        EffectRequest request;
        request.width = width;
        request.height = height;
        request.pixels = output.data();
        request.effectNumber = number;
        request.entering = entering ? 1 : 0;
        prepared = PrepareAnimationRecord(record, request);
    }
    ~CEffectRun()
    {
        if (record.effect)
            record.effect->ReleaseEffect();
    }
    // Computes the next frame; returns false once the effect had already finished.
    bool Next()
    {
        if (!prepared || record.finished)
            return false;
        ++record.frameIndex;
        record.effect->ComputeFrame(record);
        return true;
    }
    // Plays to the given frame (1-based).
    void To(std::uint32_t frame)
    {
        while (record.frameIndex < frame && Next()) {
        }
    }
    // Plays to the end, at most `limit` frames; the number of frames played.
    int ToEnd(int limit = 1000)
    {
        while (!record.finished && static_cast<int>(record.frameIndex) < limit)
            Next();
        return static_cast<int>(record.frameIndex);
    }
    template <typename T>
    T* Effect()
    {
        return dynamic_cast<T*>(record.effect.get());
    }
    std::uint32_t Out(int x, int y) const { return At(output, width, x, y); }
    std::uint32_t Src(int x, int y) const { return At(picture, width, x, y); }
    bool ShowsSource() const { return output == picture; }
    bool ShowsNothing() const
    {
        for (std::uint32_t p : output)
            if (p != 0)
                return false;
        return true;
    }

    int width;
    int height;
    std::vector<std::uint32_t> picture;
    std::vector<std::uint32_t> output;
    AnimationRecord record;
    bool prepared = false;
};

} // namespace rsxtest
