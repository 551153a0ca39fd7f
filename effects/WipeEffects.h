#pragma once
// Wipes drawn through a path clip: the clock hand (74), the pin wheel (75) and the page peel (76).
#include "effects/CairoSurface.h"
#include "effects/Effect.h"
#include "effects/Geometry.h"

#include <vector>

class CClockWipeEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    CairoSurfacePtr sourceImage; // over the record's source
    std::vector<std::uint32_t> scratch;
};

class CPinWheelEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    CairoSurfacePtr sourceImage; // over the record's source
    std::vector<std::uint32_t> scratch;
};

class CPagePeelEffect : public CEffect {
public:
    void InitEffect(AnimationRecord& record) override;
    void ComputeFrame(AnimationRecord& record) override;
    void ReleaseEffect() override;
    CairoSurfacePtr sourceImage; // over the record's source
    std::vector<std::uint32_t> scratch;
    float speed = 2.0f;
    bool foldFlag = false;
};
