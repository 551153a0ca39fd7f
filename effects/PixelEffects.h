/*
 * Declares effects that each work on an AnimationRecord through the hooks of CEffect. State that
 * has to last from one frame to the next sits in the effect object, so an object serves one
 * running animation at a time. The classes that keep a vector, a scratch object or a ripple field
 * also override ReleaseEffect; noise, fade, colour fade and whirlpool declare no such buffer and
 * don't.
 */
#pragma once
// Effects that work on single pixels, tiles or the whole picture's colours: mosaic (6), dissolve (43),
// noise (30), fade (25), colour fade (65), blur (77), zoom blur (79), whirlpool (63) and wave (78).
#include "effects/Effect.h"
#include "effects/Filters.h"
#include "effects/RippleField.h"

#include <memory>
#include <vector>

class CMosaicEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    std::int32_t tileWidth = 0, tileHeight = 0, columns = 0, rows = 0;
    std::vector<std::int32_t> usedTiles;
};

class CDissolveEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    // Takes one byte an entry, against four for the mosaic's usedTiles.
    std::vector<std::uint8_t> usedPixels;
    std::int32_t pixelCount = 0;
    std::int32_t pixelsPerFrame = 0;
};

class CNoiseEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    std::int32_t amplitude = 0;
};

class CFadeEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CColorFadeEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CBlurEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    // Kept as a member so that it outlives a single ComputeFrame call.
    CBlurScratch scratch;
};

class CZoomBlurEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    CRadialZoomBlur blur; // over the record's source
};

class CWhirlPoolEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
};

class CWaveEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    // Held by pointer because RippleField has no default constructor: its maps are sized from a
    // width and height that the record supplies. Resetting the pointer frees both maps.
    std::unique_ptr<RippleField> ripple;
};
